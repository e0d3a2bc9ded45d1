/*
 * Carries a cancel request between threads in relaxed atomics that order no other memory; ending a
 * hold does not itself clear the flag.
 */
#include "disk/cancel_flag.h"

#include <atomic>

namespace {
constinit std::atomic<bool> cancel_flag{false};
constinit std::atomic<bool> held{false};
}

void da_set_cancel(bool on) {
    if (on || !held.load(std::memory_order_relaxed))
        cancel_flag.store(on, std::memory_order_relaxed);
}

bool da_cancel_requested() {
    return cancel_flag.load(std::memory_order_relaxed);
}

void da_cancel_hold(bool on) {
    held.store(on, std::memory_order_relaxed);
}
