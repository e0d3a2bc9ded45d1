/*
 * Looks up message records by code, giving null for an unknown one, and swaps the process-wide new
 * handler for one that throws.
 */
#include "resizer/errors.h"

namespace resizer {

const MessageRecord* UserMessage(std::uint8_t code) {
    for (const MessageRecord& record : kUserMessages)
        if (record.code == code) return &record;
    return nullptr;
}

namespace {
[[noreturn]] void ThrowOutOfMemory() { throw OutOfMemoryError(); }
}  // namespace

// The returned handler must be kept and given to RestoreOutOfMemoryHandler, or the earlier one is
// lost.
std::new_handler InstallOutOfMemoryHandler() { return std::set_new_handler(ThrowOutOfMemory); }

void RestoreOutOfMemoryHandler(std::new_handler previous) { std::set_new_handler(previous); }

}  // namespace resizer
