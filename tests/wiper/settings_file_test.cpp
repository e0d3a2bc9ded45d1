// The wiper's settings file as a normal user meets it: a scripted run keeps
// its settings in its working folder, and one that cannot read the file
// there leaves it as it found it.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "runtime/message_catalogue.h"
#include "temp_dir.h"
#include "wiper_run.h"

namespace settings_file_test {

// Runs the wiper as the user "nobody" in `dir`, on an 8 MiB image there
// that anyone may read. No events: the run ends as soon as the wizard
// stands.
void RunAsNobody(const wipertest::TempDir& dir, wipertest::CommandOutput& run) {
    std::ofstream(dir.file("disk.img")).close();
    ASSERT_EQ(::truncate(dir.file("disk.img").c_str(), 8 << 20), 0);
    ASSERT_EQ(::chmod(dir.file("disk.img").c_str(), 0644), 0);
    run = wipertest::RunWiper(dir, dir.file("disk.img"), wipertest::Events(), wipertest::kScreen, "",
                              "setpriv --reuid=nobody --regid=nogroup --clear-groups env");
}

// Started by the user "nobody" on a file only root may read or write, in a
// folder anybody may write, the run ends as usual, says once that it keeps
// the file, and writes nothing: the file keeps its bytes, its mode and its
// owner, and no other file is left beside it.
TEST(WiperSettingsFile, AFileANormalUserCannotReadIsLeftAsItIs) {
    if (!wipertest::is_root()) GTEST_SKIP() << "needs root to start the wiper as another user";
    if (!wipertest::have_program("setpriv")) GTEST_SKIP() << "setpriv is missing";
    if (!::getpwnam("nobody") || !::getgrnam("nogroup")) GTEST_SKIP() << "no user nobody or group nogroup";
    const std::string kept = "[Keep]\nthis=1\n";
    for (const mode_t mode : {mode_t{0}, mode_t{0200}}) {
        SCOPED_TRACE(mode);
        wipertest::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string settings = dir.file("wiper.ini");
        std::ofstream(settings, std::ios::binary) << kept;
        ASSERT_EQ(::chmod(settings.c_str(), mode), 0);
        wipertest::CommandOutput run;
        ASSERT_NO_FATAL_FAILURE(RunAsNobody(dir, run));
        EXPECT_EQ(run.status, 0) << run.out;
        std::string warning;
        Processor::format_message_text(1661, icu::UnicodeString::fromUTF8(settings)).toUTF8String(warning);
        EXPECT_EQ(run.out, warning + "\n");

        struct stat status;
        ASSERT_EQ(::stat(settings.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_uid, 0u);
        EXPECT_EQ(wipertest::ReadText(settings), kept);
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"disk.img", "events", "wiper.ini"}));
    }
}

// Started by the user "nobody" in a folder only root may write, the run
// ends as usual and says once that its settings cannot be saved there.
TEST(WiperSettingsFile, SettingsThatCannotBeSavedAreWarnedOfOnce) {
    if (!wipertest::is_root()) GTEST_SKIP() << "needs root to start the wiper as another user";
    if (!wipertest::have_program("setpriv")) GTEST_SKIP() << "setpriv is missing";
    if (!::getpwnam("nobody") || !::getgrnam("nogroup")) GTEST_SKIP() << "no user nobody or group nogroup";
    wipertest::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    wipertest::CommandOutput run;
    ASSERT_NO_FATAL_FAILURE(RunAsNobody(dir, run));
    EXPECT_EQ(run.status, 0) << run.out;
    std::string warning;
    Processor::format_message_text(1041, icu::UnicodeString::fromUTF8(dir.file("wiper.ini")),
                                   icu::UnicodeString::fromUTF8("Permission denied"))
        .toUTF8String(warning);
    EXPECT_EQ(run.out, warning + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("wiper.ini")));
}

}  // namespace settings_file_test
