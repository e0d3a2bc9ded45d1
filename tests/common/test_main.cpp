#include <ftw.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Every program built on the application framework that a test runs, this
// executable and the drivers it starts, keeps its settings in a file of the
// test's own, gone before the next test: a file left beside a driver by a
// user's run steers no test, and no test leaves one there.
class OwnSettingsFile : public ::testing::EmptyTestEventListener {
public:
    explicit OwnSettingsFile(std::string path) : path_(std::move(path)) {}
    void OnTestStart(const ::testing::TestInfo&) override { ::unlink(path_.c_str()); }
    void OnTestEnd(const ::testing::TestInfo&) override { ::unlink(path_.c_str()); }

private:
    std::string path_;
};

bool death_test_child(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
    return false;
}

// Removes a folder tree without crossing into a file system mounted below
// it: a mount a test failed to undo is left alone, not emptied.
void remove_tree(const std::string& path) {
    ::nftw(
        path.c_str(),
        [](const char* name, const struct stat*, int type, struct FTW*) {
            if (type == FTW_DP)
                ::rmdir(name);
            else
                ::unlink(name);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // The data files lie in the build's testdata folder, wherever the run
    // was started.
    if (::chdir(WIPER_TESTDATA) != 0) std::perror(WIPER_TESTDATA);
    // Everything a run makes in the temporary folder goes into one folder of
    // its own, removed at the end: a death test's child, which runs its
    // fixture again in a new process and ends without its destructors, and
    // the programs the tests start inherit it. The child also keeps its
    // parent's settings file.
    std::string run_folder;
    if (!death_test_child(argc, argv)) {
        std::string folder = (std::filesystem::temp_directory_path() / "wipertest.XXXXXX").string();
        if (::mkdtemp(folder.data())) {
            run_folder = folder;
            // Tests that act as another user open folders of their own in it.
            ::chmod(folder.c_str(), 0711);
            ::setenv("TMPDIR", folder.c_str(), 1);
            const std::string settings = folder + "/settings";
            if (::mkdir(settings.c_str(), 0700) == 0)
                ::setenv("WIPER_SETTINGS", (settings + "/settings.ini").c_str(), 1);
            else
                std::perror("settings folder");
        } else {
            std::perror("temporary folder");
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* settings = std::getenv("WIPER_SETTINGS"); settings && !run_folder.empty())
        ::testing::UnitTest::GetInstance()->listeners().Append(new OwnSettingsFile(settings));
    const int result = RUN_ALL_TESTS();
    if (!run_folder.empty()) remove_tree(run_folder);
    // A run of a whole suite tells CTest when none of its cases ran past a
    // skip, so that the suite counts as skipped and not as passed.
    const char* skipped_status = std::getenv("WIPER_SKIPPED_STATUS");
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && skipped_status != nullptr && run.test_to_run_count() > 0 &&
        run.skipped_test_count() == run.test_to_run_count())
        return std::atoi(skipped_status);
    return result;
}
