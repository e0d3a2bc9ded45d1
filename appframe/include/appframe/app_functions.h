#pragma once
// Small text helpers the framework's users share: byte patterns as
// hexadecimal text and back, and a pattern with two numbers.
#include <cstddef>
#include <cstdint>

#include "toolkit/wstring.h"

// Every byte as two upper-case hexadecimal digits; out is emptied first.
void bytesToHex(FXWString& out, const uint8_t* data, size_t count);
// Pairs of characters (each taken by its low 8 bits) read as hexadecimal,
// up to the first character that is no digit ("G1" gives 0); an odd last
// character stands alone. out must hold (length + 1) / 2 bytes.
void hexToBytes(const FXWString& text, uint8_t* out);
// The pattern formatted by the ICU message formatter with a as {0} and b
// as {1}; out is emptied first.
void formatTwoNumbers(FXWString& out, const FXWString& pattern, int32_t a, int32_t b);
