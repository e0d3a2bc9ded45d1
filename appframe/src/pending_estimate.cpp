// The remaining-time arithmetic of the pending-operations dialog.
#include "appframe/pending_estimate.h"

namespace {
// No estimate is given through second 10; the first can come at 11.
constexpr int64_t kPendingFirstEstimate = 11;
}  // namespace

std::optional<int64_t> pendingEstimateSeconds(int64_t elapsed, int64_t progress, int64_t total) {
    // Zero progress would also divide by zero below.
    if (elapsed < kPendingFirstEstimate || progress <= 0) return std::nullopt;
    const int64_t left = total > progress ? total - progress : 0;
    int64_t product = 0;
    if (__builtin_mul_overflow(elapsed, left, &product)) return -1;
    // Ceiling of a non-negative quotient.
    return (product + progress - 1) / progress;
}

int32_t pluralForm(int64_t n) {
    if (n < 0) n = -n;
    const int64_t hundreds = n % 100;
    // Tested before the last digit, so 11 and 112 give 2, while 21 gives 0 and 24 gives 1.
    if (hundreds >= 5 && hundreds <= 20) return 2;
    const int64_t tens = n % 10;
    if (tens == 1) return 0;
    if (tens >= 2 && tens <= 4) return 1;
    return 2;
}

FXQPendingTimeParts pendingTimeParts(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    FXQPendingTimeParts parts;
    // 93784 seconds become 1 day, 2 hours, 3 minutes and 4 seconds.
    parts.days = seconds / 86400;
    parts.hours = seconds / 3600 % 24;
    parts.minutes = seconds / 60 % 60;
    parts.seconds = seconds % 60;
    return parts;
}
