/*
 * Pauses the calling thread for some microseconds and gives the process id as a 32-bit number.
 */
#include "toolkit/process.h"

#include <time.h>
#include <unistd.h>

void fxsleep(uint32_t microseconds) {
    timespec span{};
    span.tv_sec = microseconds / 1000000;
    span.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
    // A signal can end the sleep early; the rest is not slept.
    nanosleep(&span, nullptr);
}

int32_t fxprocessid() { return static_cast<int32_t>(getpid()); }
