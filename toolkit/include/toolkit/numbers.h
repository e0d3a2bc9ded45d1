#pragma once
// Small number functions: the dictionaries' text hash, IEEE classification
// and one step of the toolkit's pseudo-random generator.
#include <cstdint>

// 28 bits; 0 for an empty or null text. Dictionary tables are indexed by
// it, so it never changes.
uint32_t fxhashtext(const char16_t* text);
// 0 finite, 1 positive infinity, -1 negative infinity, 2 NaN, -2 NaN with
// the sign bit.
int fxclassifyfloat(float value);
int fxclassifydouble(double value);
// state := state * 1664525 + 1013904223 (mod 2^32); answers the new state.
uint32_t fxnextrandom(uint32_t* state);
