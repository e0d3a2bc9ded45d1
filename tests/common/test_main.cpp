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

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // The data files lie in the build's testdata folder, wherever the run
    // was started.
    if (::chdir(WIPER_TESTDATA) != 0) std::perror(WIPER_TESTDATA);
    // A death test's child keeps its parent's settings file.
    std::string settings_folder;
    if (!death_test_child(argc, argv)) {
        std::string folder = (std::filesystem::temp_directory_path() / "wipersettings.XXXXXX").string();
        if (::mkdtemp(folder.data())) {
            settings_folder = folder;
            ::setenv("WIPER_SETTINGS", (folder + "/settings.ini").c_str(), 1);
        } else {
            std::perror("settings folder");
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* settings = std::getenv("WIPER_SETTINGS"); settings && !settings_folder.empty())
        ::testing::UnitTest::GetInstance()->listeners().Append(new OwnSettingsFile(settings));
    const int result = RUN_ALL_TESTS();
    if (!settings_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(settings_folder, ignored);
    }
    // A run of a whole suite tells CTest when none of its cases ran past a
    // skip, so that the suite counts as skipped and not as passed.
    const char* skipped_status = std::getenv("WIPER_SKIPPED_STATUS");
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && skipped_status != nullptr && run.test_to_run_count() > 0 &&
        run.skipped_test_count() == run.test_to_run_count())
        return std::atoi(skipped_status);
    return result;
}
