#pragma once
// The arithmetic of the pending-operations dialog's remaining time: the
// estimate from elapsed time and progress, the split into days, hours,
// minutes and seconds, and the three-form plural index the time texts take.
#include <cstdint>
#include <optional>

// None before 11 s or while nothing is done; -1 when the product overflows.
std::optional<int64_t> pendingEstimateSeconds(int64_t elapsed, int64_t progress, int64_t total);

// 2 when n mod 100 is 5 to 20; else 0 when n mod 10 is 1; else 1 when
// n mod 10 is 2 to 4; else 2.
int32_t pluralForm(int64_t n);

struct FXQPendingTimeParts {
    int64_t days = 0;
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
};
FXQPendingTimeParts pendingTimeParts(int64_t seconds);
