#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A run of a whole suite tells CTest when none of its cases ran past a
    // skip, so that the suite counts as skipped and not as passed.
    const char* skipped_status = std::getenv("WIPER_SKIPPED_STATUS");
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && skipped_status != nullptr && run.test_to_run_count() > 0 &&
        run.skipped_test_count() == run.test_to_run_count())
        return std::atoi(skipped_status);
    return result;
}
