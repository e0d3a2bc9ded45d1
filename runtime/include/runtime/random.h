#pragma once
// Random bytes for seeds and identifiers.
#include <cstddef>

namespace Processor {

// Fills count bytes from "/dev/urandom". When the device is missing or gives
// fewer bytes, the whole buffer comes from the C library's generator, seeded
// once from the time; no error is reported.
void random_bytes(void* buffer, std::size_t count);

// Where random_bytes reads from: returns the number of bytes read, or -1.
using RandomSource = long (*)(void* buffer, std::size_t count);
// Replaces the device (null puts it back); returns the previous source.
// Tests use it for fixed bytes and to make the device fail.
RandomSource set_random_source(RandomSource source);

}  // namespace Processor
