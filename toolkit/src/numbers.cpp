/*
 * Hashes UTF-16 text to 28 bits, classifies floating-point values by their bit patterns and steps
 * a caller-held random state.
 */
#include "toolkit/numbers.h"

#include <bit>

uint32_t fxhashtext(const char16_t* text) {
    uint32_t h = 0;
    if (!text) return 0;
    for (const char16_t* p = text; *p; ++p) {
        h = (h << 4) + *p;
        if (uint32_t top = h & 0xF0000000) h ^= static_cast<uint32_t>(static_cast<int32_t>(top) >> 24);
        h &= 0x0FFFFFFF;
    }
    return h;
}

int fxclassifyfloat(float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    // All exponent bits set means infinity (1) or NaN (2), negated by the sign bit; finite values
    // give 0.
    if ((bits & 0x7F800000) != 0x7F800000) return 0;
    int kind = (bits & 0x007FFFFF) == 0 ? 1 : 2;
    return (bits & 0x80000000) ? -kind : kind;
}

int fxclassifydouble(double value) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    if ((bits & 0x7FF0000000000000) != 0x7FF0000000000000) return 0;
    int kind = (bits & 0x000FFFFFFFFFFFFF) == 0 ? 1 : 2;
    return (bits & 0x8000000000000000) ? -kind : kind;
}

// Unsigned arithmetic wraps modulo 2^32, so the overflow is well defined.
uint32_t fxnextrandom(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state;
}
