#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "appframe/quorvel_registry.h"
#include "runtime/message_catalogue.h"
#include "runtime/resources.h"
#include "temp_dir.h"

namespace quorvel_registry_test {

namespace {

std::string U8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The settings file inside the test's folder; the line reader reachable.
class TestRegistry : public FXQRegistry {
public:
    explicit TestRegistry(std::string path) : FXQRegistry(FXWString(u"app"), FXWString(u"vendor")), path_(std::move(path)) {}
    FXWString settingsPath() override { return FXWString::fromUTF8(path_); }
    FXWString defaultPath() { return FXQRegistry::settingsPath(); }

    using FXQRegistry::closeFile;
    using FXQRegistry::openForReading;
    using FXQRegistry::readLine;

private:
    std::string path_;
};

class QuorvelRegistryTest : public testing::Test {
protected:
    std::string Path() const { return dir_.file("app.ini"); }
    wipertest::TempDir dir_;
};

// The variable as the test found it comes back at the end.
class SettingsVariable {
public:
    SettingsVariable() {
        if (const char* value = std::getenv("WIPER_SETTINGS")) saved_ = value;
    }
    ~SettingsVariable() {
        if (saved_) ::setenv("WIPER_SETTINGS", saved_->c_str(), 1);
        else ::unsetenv("WIPER_SETTINGS");
    }

private:
    std::optional<std::string> saved_;
};

// Beside the executable, unless WIPER_SETTINGS names a file (an empty value
// names none).
TEST_F(QuorvelRegistryTest, SettingsLieBesideTheExecutableUnlessTheRunNamesAFile) {
    SettingsVariable keep;
    TestRegistry registry(Path());
    ::unsetenv("WIPER_SETTINGS");
    EXPECT_EQ(U8(registry.defaultPath()), U8(FXWString(exe_path_w())) + ".ini");
    ::setenv("WIPER_SETTINGS", "", 1);
    EXPECT_EQ(U8(registry.defaultPath()), U8(FXWString(exe_path_w())) + ".ini");
    const std::string own = dir_.file("own \xC3\xA9\xFF.ini");
    ::setenv("WIPER_SETTINGS", own.c_str(), 1);
    FXQRegistry plain(FXWString(u"app"), FXWString(u"vendor"));
    plain.writeStringEntry(u"SETTINGS", u"made", u"here");
    ASSERT_TRUE(plain.writeUser());
    EXPECT_NE(ReadFile(own).find("MADE=here"), std::string::npos) << ReadFile(own);
    FXQRegistry again(FXWString(u"app"), FXWString(u"vendor"));
    ASSERT_TRUE(again.readAll());
    EXPECT_STREQ(U8(FXWString(again.readStringEntry(u"SETTINGS", u"made", u""))).c_str(), "here");
}

// CR LF and LF read alike; the file written back has LF only, and entries
// nobody touched survive a run.
TEST_F(QuorvelRegistryTest, ReadsEveryLineEndWritesLineFeedsAndKeepsUntouchedEntries) {
    WriteFile(Path(), "[SETTINGS]\r\nforecolor=#ff0000\r\n\r\n[Hand]\nmade=kept\r\n");
    {
        TestRegistry registry(Path());
        ASSERT_TRUE(registry.readAll());
        EXPECT_STREQ(U8(FXWString(registry.readStringEntry(u"SETTINGS", u"forecolor", u""))).c_str(), "#ff0000");
        EXPECT_STREQ(U8(FXWString(registry.readStringEntry(u"Hand", u"made", u""))).c_str(), "kept");
        EXPECT_FALSE(registry.isModified());
        // Nothing changed, and the file is written all the same.
        ::unlink(Path().c_str());
        ASSERT_TRUE(registry.writeUser());
    }
    const std::string written = ReadFile(Path());
    EXPECT_EQ(written.find('\r'), std::string::npos);
    // The toolkit's dictionary keeps names in upper case, in its own order.
    EXPECT_NE(written.find("[SETTINGS]\nFORECOLOR=#ff0000\n\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[HAND]\nMADE=kept\n\n"), std::string::npos) << written;
}

// Lines longer than the line buffer, as the program writes them at
// shut-down, read back whole at the next start; the tail of a long line
// never becomes an entry of its own.
TEST_F(QuorvelRegistryTest, LongLinesReadBackWhole) {
    for (const size_t length : {size_t{3000}, size_t{100000}}) {
        SCOPED_TRACE(length);
        std::u16string value(length, u'x');
        value.replace(FXSettings::kLineCapacity - 1 - 5, 6, u"evil=1");
        value[length / 2] = u' ';
        {
            TestRegistry registry(Path());
            registry.writeStringEntry(u"S", u"long", value.c_str());
            registry.writeStringEntry(u"S", u"next", u"2");
            ASSERT_TRUE(registry.writeUser());
        }
        TestRegistry registry(Path());
        ASSERT_TRUE(registry.readAll());
        EXPECT_TRUE(FXWString(registry.readStringEntry(u"S", u"long", u"")) == FXWString(value.c_str()));
        EXPECT_FALSE(registry.existingEntry(u"S", u"evil"));
        EXPECT_EQ(registry.readIntEntry(u"S", u"next", 0), 2);
    }
}

TEST_F(QuorvelRegistryTest, ReadLineGivesEmptyLinesAndEndsAtTheEnd) {
    WriteFile(Path(), "a\r\n\nb\rc");
    TestRegistry registry(Path());
    FXSettingsHandle handle = 0;
    registry.openForReading(handle, registry.settingsPath());
    ASSERT_NE(handle, 0u);
    char buffer[16];
    struct Step {
        bool result;
        const char* text;
    };
    for (const Step& step : {Step{true, "a"}, Step{true, ""}, Step{true, "bc"}, Step{false, ""}}) {
        EXPECT_EQ(registry.readLine(buffer, sizeof buffer, handle), step.result);
        EXPECT_STREQ(buffer, step.text);
    }
    EXPECT_FALSE(registry.readLine(buffer, 0, handle));
    registry.closeFile(handle, true);
}

// For its scope this thread opens and makes files as the user "nobody", as
// a program started by a normal user would; root reads a file of mode 000.
// Nothing to do when the tests run as a normal user already.
class AsNormalUser {
public:
    AsNormalUser() {
        if (::geteuid() != 0) return;
        const passwd* user = ::getpwnam("nobody");
        if (!user) return;
        ::setfsgid(user->pw_gid);
        ::setfsuid(user->pw_uid);
        switched_ = true;
    }
    ~AsNormalUser() {
        if (!switched_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    // False when the file system still lets this thread read anything.
    bool active() const { return ::geteuid() != 0 || (switched_ && ::setfsuid(static_cast<uid_t>(-1)) != 0); }

private:
    bool switched_ = false;
};

// What is at the path, as lstat and a read tell it.
std::string Snapshot(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return "missing";
    std::string kind = std::to_string(status.st_mode) + " " + std::to_string(status.st_size);
    if (S_ISREG(status.st_mode)) return kind + " " + ReadFile(path);
    if (S_ISLNK(status.st_mode)) {
        char target[256] = {};
        return kind + " " + std::string(target, std::max<ssize_t>(0, ::readlink(path.c_str(), target, sizeof target)));
    }
    return kind;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

std::string Warning(int number, const std::string& path) {
    std::string text;
    const icu::UnicodeString name = icu::UnicodeString::fromUTF8(path);
    (number == 1661 ? Processor::format_message_text(1661, name) : Processor::format_message_text(1662, name))
        .toUTF8String(text);
    return text + "\n";
}

// Only a missing file starts from the defaults. A file there that cannot
// be read, or anything else in its place, is the user's: one warning, and
// neither the run's settings nor a new file are written over it, though
// the folder would let a new file in.
TEST_F(QuorvelRegistryTest, WhatCannotBeReadIsLeftAsItIs) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    const std::string kept = "[Keep]\nthis=1\n\n";
    // A file at the mode, or what else stands in its place.
    enum class Made { kFile, kFolder, kPipe, kLinkToNothing };
    const struct {
        const char* name;
        Made made;
        mode_t mode;
        int warning;
    } cases[] = {
        {"mode 000", Made::kFile, 0, 1661},
        {"mode 0200", Made::kFile, 0200, 1661},
        {"a folder", Made::kFolder, 0755, 1662},
        // Opened for reading, it would hold the start up until a writer came.
        {"a pipe", Made::kPipe, 0644, 1662},
        {"a link to nothing", Made::kLinkToNothing, 0, 1662},
    };
    std::set<std::string> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(std::string(c.name) + ".ini");
        switch (c.made) {
            case Made::kFile:
                WriteFile(path, kept);
                ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
                break;
            case Made::kFolder:
                ASSERT_EQ(::mkdir(path.c_str(), c.mode), 0);
                break;
            case Made::kPipe:
                ASSERT_EQ(::mkfifo(path.c_str(), c.mode), 0);
                break;
            case Made::kLinkToNothing:
                ASSERT_EQ(::symlink("nowhere.ini", path.c_str()), 0);
                break;
        }
        made.insert(std::string(c.name) + ".ini");
        const std::string before = Snapshot(path);
        testing::internal::CaptureStderr();
        {
            AsNormalUser user;
            if (!user.active()) {
                testing::internal::GetCapturedStderr();
                GTEST_SKIP() << "no user \"nobody\" to read files as";
            }
            TestRegistry registry(path);
            EXPECT_FALSE(registry.readAll());
            EXPECT_EQ(registry.readIntEntry(u"Keep", u"this", 7), 7);
            registry.writeIntEntry(u"Keep", u"more", 2);
            EXPECT_FALSE(registry.writeUser());
            // What this run set stays in memory.
            EXPECT_EQ(registry.readIntEntry(u"Keep", u"more", 0), 2);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), Warning(c.warning, path));
        EXPECT_EQ(Snapshot(path), before);
    }
    EXPECT_EQ(Names(dir_.path()), made);
}

// A file written back keeps the permissions of the one it replaces: the
// settings of a user who keeps them private stay private.
TEST_F(QuorvelRegistryTest, TheFileWrittenBackKeepsItsPermissions) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        SCOPED_TRACE(mode);
        WriteFile(Path(), "[Keep]\nthis=1\n");
        ASSERT_EQ(::chmod(Path().c_str(), mode), 0);
        TestRegistry registry(Path());
        ASSERT_TRUE(registry.readAll());
        registry.writeIntEntry(u"Keep", u"more", 2);
        ASSERT_TRUE(registry.writeUser());
        struct stat status;
        ASSERT_EQ(::stat(Path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_NE(ReadFile(Path()).find("MORE=2"), std::string::npos);
    }
}

// The new file is made where nothing stands: a link left at its name (in a
// folder others may write) is neither written through nor renamed over
// the settings.
TEST_F(QuorvelRegistryTest, TheNewFileIsNeverWrittenThroughALinkAtItsName) {
    WriteFile(Path(), "[Keep]\nthis=1\n");
    const std::string victim = dir_.file("victim");
    WriteFile(victim, "someone else's\n");
    const std::string temporary = Path() + ".new" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), temporary.c_str()), 0);
    TestRegistry registry(Path());
    ASSERT_TRUE(registry.readAll());
    registry.writeIntEntry(u"Keep", u"more", 2);
    EXPECT_TRUE(registry.writeUser());
    EXPECT_EQ(ReadFile(victim), "someone else's\n");
    struct stat status;
    ASSERT_EQ(::lstat(Path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_NE(ReadFile(Path()).find("MORE=2"), std::string::npos);
}

constexpr uid_t kOtherUser = 4242;

uid_t NobodyId() {
    const passwd* user = ::getpwnam("nobody");
    return wipertest::is_root() && user ? user->pw_uid : 0;
}

// A file of that owner, mode and bytes.
std::string Planted(const std::string& path, uid_t owner, mode_t mode, const std::string& bytes) {
    WriteFile(path, bytes);
    ::chown(path.c_str(), owner, owner);
    ::chmod(path.c_str(), mode);
    return path;
}

std::string SavedWarning(const std::string& path, const char* reason) {
    std::string text;
    Processor::format_message_text(1041, icu::UnicodeString::fromUTF8(path), icu::UnicodeString::fromUTF8(reason))
        .toUTF8String(text);
    return text + "\n";
}

// In a folder others may write too (sticky, as shared ones are), another
// user planted, at the name the new file once had, a link to the user's
// private file or a file anyone may write: the settings are saved all the
// same, and neither is written through.
TEST_F(QuorvelRegistryTest, NothingPlantedAtTheNewFilesNameIsWrittenThrough) {
    const uid_t nobody = NobodyId();
    if (!nobody) GTEST_SKIP() << "needs root and the user nobody to plant another user's files";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 01777), 0);
    const std::string old_name = Path() + ".new" + std::to_string(::getpid());
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to the user's private file" : "another user's file anyone may write");
        ::unlink(Path().c_str());
        ::unlink(old_name.c_str());
        const std::string victim = Planted(dir_.file("private"), nobody, 0600, "[Mine]\nsecret=1\n\n");
        if (link) {
            ASSERT_EQ(::symlink(victim.c_str(), old_name.c_str()), 0);
            ASSERT_EQ(::lchown(old_name.c_str(), kOtherUser, kOtherUser), 0);
        } else {
            Planted(old_name, kOtherUser, 0666, "theirs\n");
        }
        const std::string victim_before = Snapshot(victim), planted_before = Snapshot(old_name);
        {
            AsNormalUser user;
            const mode_t mask = ::umask(022);
            TestRegistry registry(Path());
            registry.writeIntEntry(u"Keep", u"more", 2);
            EXPECT_TRUE(registry.writeUser());
            ::umask(mask);
        }
        EXPECT_EQ(Snapshot(victim), victim_before);
        EXPECT_EQ(Snapshot(old_name), planted_before);
        struct stat status;
        ASSERT_EQ(::lstat(Path().c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, nobody);
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        EXPECT_EQ(ReadFile(Path()), "[KEEP]\nMORE=2\n\n");
    }
}

// A link at the settings file is replaced by the new file, never written
// through; the new file takes the mode of what the link led to only when
// that is the user's own. Another user's link, planted in a shared folder,
// is left, and the user hears once that the settings are not saved.
TEST_F(QuorvelRegistryTest, ALinkAtTheSettingsFileIsNeverWrittenThrough) {
    const uid_t nobody = NobodyId();
    if (!nobody) GTEST_SKIP() << "needs root and the user nobody to plant another user's files";
    for (const uid_t link_owner : {nobody, kOtherUser}) {
        const bool own = link_owner == nobody;
        SCOPED_TRACE(own ? "the user's own link to another user's file" : "another user's link in a shared folder");
        ::unlink(Path().c_str());
        ASSERT_EQ(::chown(dir_.path().c_str(), own ? nobody : 0, 0), 0);
        ASSERT_EQ(::chmod(dir_.path().c_str(), own ? 0755 : 01777), 0);
        const std::string theirs = Planted(dir_.file("theirs"), kOtherUser, 0666, "[Keep]\nthis=1\n\n");
        ASSERT_EQ(::symlink(theirs.c_str(), Path().c_str()), 0);
        ASSERT_EQ(::lchown(Path().c_str(), link_owner, 0), 0);
        const std::string before = Snapshot(theirs);
        std::string said;
        {
            AsNormalUser user;
            const mode_t mask = ::umask(022);
            TestRegistry registry(Path());
            registry.readAll();
            registry.writeIntEntry(u"Keep", u"more", 2);
            testing::internal::CaptureStderr();
            EXPECT_EQ(registry.writeUser(), own);
            said = testing::internal::GetCapturedStderr();
            ::umask(mask);
        }
        EXPECT_EQ(Snapshot(theirs), before);
        struct stat status;
        ASSERT_EQ(::lstat(Path().c_str(), &status), 0);
        if (own) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, 0644u);
            EXPECT_NE(ReadFile(Path()).find("THIS=1\n"), std::string::npos);
            EXPECT_NE(ReadFile(Path()).find("MORE=2\n"), std::string::npos);
        } else {
            EXPECT_EQ(said, SavedWarning(Path(), "Operation not permitted"));
            EXPECT_TRUE(S_ISLNK(status.st_mode));
            EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"app.ini", "theirs"}));
        }
    }
    ::chown(dir_.path().c_str(), 0, 0);
}

// However the settings cannot be saved, the user hears of it once, the
// reason named, and this run's settings stay marked as changed.
TEST_F(QuorvelRegistryTest, SettingsThatCannotBeSavedAreWarnedOfOnce) {
    const std::string mount_point = dir_.file("mounted");
    struct Case {
        const char* name;
        const char* mount_options;  // a tmpfs at the folder; none: no mount
        unsigned long flags;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder that is missing", nullptr, 0, "No such file or directory"},
        {"a read-only mount", "size=64k", MS_RDONLY, "Read-only file system"},
        {"no inodes left", "size=64k,nr_inodes=1", 0, "No space left on device"},
        {"no space left", "size=4k", 0, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mount_point + "/app.ini";
        if (c.mount_options) {
            ::mkdir(mount_point.c_str(), 0755);
            if (::mount("tmpfs", mount_point.c_str(), "tmpfs", c.flags, c.mount_options) != 0) {
                std::cout << "skipped: " << c.name << ": tmpfs cannot be mounted here\n";
                continue;
            }
            // A full one: a filler takes every block.
            if (std::string(c.name) == "no space left") WriteFile(mount_point + "/filler", std::string(8192, 'f'));
        }
        std::string said;
        bool saved = true, modified = false;
        {
            TestRegistry registry(path);
            registry.writeIntEntry(u"Keep", u"more", 2);
            registry.writeStringEntry(u"Keep", u"long", std::u16string(5000, u'l').c_str());
            testing::internal::CaptureStderr();
            saved = registry.writeUser();
            said = testing::internal::GetCapturedStderr();
            modified = registry.isModified();
        }
        if (c.mount_options) {
            // Nothing is left behind: no settings, no new file.
            const std::set<std::string> left = Names(mount_point);
            EXPECT_EQ(left.size(), left.count("filler"));
            ::umount2(mount_point.c_str(), MNT_DETACH);
            ::rmdir(mount_point.c_str());
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(modified);
        EXPECT_EQ(said, SavedWarning(path, c.reason));
    }
}

// The read system calls this process made so far; -1 where the kernel does
// not count them.
long long ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "syscr:") return value;
    return -1;
}

// A line as long as the reader takes is read whole, through a buffer: a
// system call a byte would make a mebibyte line a million calls.
TEST_F(QuorvelRegistryTest, ALongestLineIsReadThroughABuffer) {
    const std::string value(FXSettings::kMaxLineLength - 5, 'v');
    WriteFile(Path(), "[S]\nlong=" + value + "\nnext=2\n");
    TestRegistry registry(Path());
    const long long before = ReadCalls();
    ASSERT_TRUE(registry.readAll());
    const long long after = ReadCalls();
    std::string read;
    FXWString(registry.readStringEntry(u"S", u"long", u"")).toUTF8String(read);
    EXPECT_TRUE(read == value) << read.size();
    EXPECT_EQ(registry.readIntEntry(u"S", u"next", 0), 2);
    if (before < 0 || after < 0) GTEST_SKIP() << "/proc/self/io does not count read calls here";
    EXPECT_LT(after - before, 1000);
}

// A NUL byte ends the line's text, as the toolkit's parser ends a value
// there: the bytes after it never join the value from a later piece.
TEST_F(QuorvelRegistryTest, ANulByteEndsItsLine) {
    std::string line = "long=" + std::string(10, 'x') + '\0' + std::string(3000, 'y') + "evil=1";
    WriteFile(Path(), "[S]\r\n" + line + "\r\nnext=2\r\n");
    TestRegistry registry(Path());
    ASSERT_TRUE(registry.readAll());
    std::string read;
    FXWString(registry.readStringEntry(u"S", u"long", u"")).toUTF8String(read);
    EXPECT_EQ(read, std::string(10, 'x'));
    EXPECT_FALSE(registry.existingEntry(u"S", u"evil"));
    EXPECT_EQ(registry.readIntEntry(u"S", u"next", 0), 2);
}

TEST_F(QuorvelRegistryTest, MissingFileLeavesTheRegistryEmptyAndIsCreatedOnWrite) {
    TestRegistry registry(Path());
    EXPECT_FALSE(registry.readAll());
    EXPECT_EQ(registry.readIntEntry(u"Gallery", u"Runs", 7), 7);
    registry.writeIntEntry(u"Gallery", u"Runs", 1);
    ASSERT_TRUE(registry.writeUser());
    EXPECT_EQ(ReadFile(Path()), "[GALLERY]\nRUNS=1\n\n");
    EXPECT_FALSE(registry.isModified());
}

// A write that cannot finish leaves the old file as it was and answers
// false: a folder nobody may write, and a full file system.
TEST_F(QuorvelRegistryTest, FailedWriteKeepsTheOldFile) {
    const std::string old_text = "[Keep]\nthis=1\n\n";
    if (!wipertest::is_root()) {
        WriteFile(Path(), old_text);
        ::chmod(dir_.path().c_str(), 0555);
        TestRegistry registry(Path());
        ASSERT_TRUE(registry.readAll());
        registry.writeIntEntry(u"Keep", u"more", 2);
        EXPECT_FALSE(registry.writeUser());
        ::chmod(dir_.path().c_str(), 0755);
        EXPECT_EQ(ReadFile(Path()), old_text);
        return;
    }
    const std::string mount_point = dir_.file("full");
    ASSERT_EQ(::mkdir(mount_point.c_str(), 0755), 0);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    const std::string path = mount_point + "/app.ini";
    WriteFile(path, old_text);
    // Fill the rest of the file system.
    WriteFile(mount_point + "/filler", std::string(256 * 1024, 'f'));
    {
        TestRegistry registry(path);
        ASSERT_TRUE(registry.readAll());
        registry.writeStringEntry(u"Keep", u"big", FXWString(std::u16string(1500, u'z').c_str()).getTerminatedBuffer());
        for (int i = 0; i < 100; ++i)
            registry.writeStringEntry(u"More", FXWString::fromInt(i).getTerminatedBuffer(), std::u16string(1500, u'y').c_str());
        EXPECT_FALSE(registry.writeUser());
    }
    EXPECT_EQ(ReadFile(path), old_text);
    ::umount(mount_point.c_str());
}

}  // namespace

}  // namespace quorvel_registry_test
