/*
 * Small stateless routines: integer arithmetic, a byte pattern search, and the checks that tie a
 * run of FAT long-name entries to the short entry after it.
 */
#include "resizer/helpers.h"

#include <cstring>

namespace resizer {

// Rounds down: 9 shifts to 4, 2, 1 and gives 3. Both 0 and 1 give 0.
unsigned IntLog2(std::uint64_t a) {
    unsigned n = 0;
    while (a > 1) {
        a >>= 1;
        ++n;
    }
    return n;
}

std::uint64_t IntSqrt(std::uint64_t a) {
    // The loop divides by x, which starts at a, so zero has to leave here.
    if (a == 0) return 0;
    std::uint64_t x = a;
    for (;;) {
        std::uint64_t next = (x + a / x) / 2;
        if (next >= x) return next;
        x = next;
    }
}

// memchr jumps to the next place where the first pattern byte occurs, and memcmp then tests the
// whole pattern. An empty pattern matches at the start of the buffer.
const std::uint8_t* FindBytes(const std::uint8_t* buffer, std::size_t length, const std::uint8_t* pattern,
                              std::size_t patternLength) {
    if (patternLength == 0) return buffer;
    if (patternLength > length) return nullptr;
    // Last position where the pattern still fits, which keeps memcmp inside the buffer.
    const std::uint8_t* last = buffer + (length - patternLength);
    for (const std::uint8_t* p = buffer; p <= last; ++p) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, pattern[0], static_cast<std::size_t>(last - p) + 1));
        if (p == nullptr) return nullptr;
        if (std::memcmp(p, pattern, patternLength) == 0) return p;
    }
    return nullptr;
}

std::uint8_t ShortNameChecksum(const std::uint8_t* name11) {
    std::uint8_t c = 0;
    // Rotates the 8-bit sum right by one before adding each byte: 0x03 becomes 0x81.
    for (int i = 0; i < 11; ++i) c = static_cast<std::uint8_t>(((c >> 1) | (c << 7)) + name11[i]);
    return c;
}

namespace {
std::uint16_t FirstCluster(const std::uint8_t* e) { return static_cast<std::uint16_t>(e[26] | e[27] << 8); }
}  // namespace

// Returns the number of long-name entries before the short entry, or 0 if the run is not valid.
// available counts 32-byte entries, and the short entry must be among them.
unsigned CheckLongName(const std::uint8_t* entries, std::size_t available) {
    if (available == 0) return 0;
    const std::uint8_t* first = entries;
    if (!(first[0] & 0x40) || FirstCluster(first) != 0) return 0;
    // Drops only the last-entry mark 0x40, so 0x43 gives 3. Bit 0x80 stays and makes the range
    // check fail.
    unsigned n = first[0] & 0xBF;
    if (n < 1 || n > 20 || n >= available) return 0;
    const std::uint8_t checksum = first[13];
    for (unsigned i = 1; i < n; ++i) {
        const std::uint8_t* e = entries + 32 * i;
        // Sequence numbers count down to 1: after 0x43 come 2 and 1, and each entry repeats the
        // same checksum.
        if (e[0] != n - i || e[11] != 0x0F || FirstCluster(e) != 0 || e[13] != checksum) return 0;
    }
    const std::uint8_t* shortEntry = entries + 32 * n;
    // The short entry must be neither the end mark, nor deleted, nor a volume label.
    if (shortEntry[0] == 0x00 || shortEntry[0] == 0xE5 || (shortEntry[11] & 0x08)) return 0;
    if (ShortNameChecksum(shortEntry) != checksum) return 0;
    return n;
}

}  // namespace resizer
