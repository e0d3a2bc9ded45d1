/*
 * Keeps one process-wide cancel request as a relaxed atomic, which orders no other data.
 */
#include "diskaccess/cancel_flag.h"

#include <atomic>

namespace {
constinit std::atomic<bool> cancel_flag{false};
}

void da_set_cancel(bool on) {
    cancel_flag.store(on, std::memory_order_relaxed);
}

bool da_cancel_requested() {
    return cancel_flag.load(std::memory_order_relaxed);
}
