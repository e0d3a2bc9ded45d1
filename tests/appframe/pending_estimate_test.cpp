// The pending dialog's remaining-time arithmetic.
#include "appframe/pending_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>

namespace pending_estimate_test {

// The expected values follow elapsed * (total - progress) / progress, rounded up: 61 * 7 / 3 is
// 142.33 and gives 143. Having no estimate yet (nullopt) is distinct from 0, which means finished,
// and from -1, the overflow answer.
TEST(PendingEstimateTest, Estimates) {
    struct Case {
        int64_t elapsed, progress, total;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {60, 250, 1000, 180},
        {10, 250, 1000, std::nullopt},  // too early
        {11, 250, 1000, 33},
        {60, 0, 1000, std::nullopt},    // nothing done yet
        {61, 3, 10, 143},               // rounded up
        {60, 1000, 1000, 0},
        {INT64_MAX / 2, 1, 1000, -1},   // overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(pendingEstimateSeconds(c.elapsed, c.progress, c.total), c.expected);
    }
}

TEST(PendingEstimateTest, PluralFormsAndParts) {
    const int64_t numbers[] = {1, 3, 11, 21, 112, 25, 0, 104, 1001};
    // The last two digits decide before the last one: 11 and 112 take form 2 although they end in
    // 1 and 2, while 21 and 1001 take form 0 like 1.
    const int32_t forms[] = {0, 1, 2, 0, 2, 2, 2, 1, 0};
    for (size_t i = 0; i < std::size(numbers); ++i) EXPECT_EQ(pluralForm(numbers[i]), forms[i]) << numbers[i];
    const FXQPendingTimeParts parts = pendingTimeParts(2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(parts.days, 2);
    EXPECT_EQ(parts.hours, 3);
    EXPECT_EQ(parts.minutes, 4);
    EXPECT_EQ(parts.seconds, 5);
}

}  // namespace pending_estimate_test
