#pragma once
// Fixed-width decimal and hexadecimal text of bytes, 16-bit and 32-bit
// values, into UTF-16 buffers (the _w forms) and 8-bit buffers, and the
// parser of the numbers users type.
//
// The writers keep no state; each returns the position after the last digit
// or mark, where flag 4 puts the terminator.
#include <cstdint>

namespace Processor {

// Decimal flags. Without either of the first two, leading zeros are left out
// and the number starts at the buffer's start; the last digit is always
// written, so zero is "0".
constexpr std::uint32_t decimal_blank_zeros = 1;  // a leading zero digit becomes a blank
constexpr std::uint32_t decimal_fill_field = 2;   // the whole field is first filled with blanks
constexpr std::uint32_t number_terminate = 4;     // a 0 follows the last character

// Hexadecimal flags. All digits of the field are written, upper case.
constexpr std::uint32_t hex_upper_marks = 0x10;  // "X" and "H" in place of "x" and "h"
constexpr std::uint32_t hex_prefix_0x = 0x20;    // "0x" before the digits
constexpr std::uint32_t hex_suffix_h = 0x40;     // "0" before and "h" after the digits

// Buffers must hold the field (3, 5 or 10 decimal digits; 2, 4 or 8
// hexadecimal digits), the marks the flags ask for and the terminator.
int format_decimal_byte_w(char16_t* buffer, std::uint8_t value, std::uint32_t flags);
int format_decimal_word_w(char16_t* buffer, std::uint16_t value, std::uint32_t flags);
int format_decimal_w(char16_t* buffer, std::uint32_t value, std::uint32_t flags);
int format_hex_byte_w(char16_t* buffer, std::uint8_t value, std::uint32_t flags);
int format_hex_word_w(char16_t* buffer, std::uint16_t value, std::uint32_t flags);
int format_hex_w(char16_t* buffer, std::uint32_t value, std::uint32_t flags);

int format_decimal_byte(char* buffer, std::uint8_t value, std::uint32_t flags);
int format_decimal_word(char* buffer, std::uint16_t value, std::uint32_t flags);
int format_decimal(char* buffer, std::uint32_t value, std::uint32_t flags);
int format_hex_byte(char* buffer, std::uint8_t value, std::uint32_t flags);
int format_hex_word(char* buffer, std::uint16_t value, std::uint32_t flags);
int format_hex(char* buffer, std::uint32_t value, std::uint32_t flags);

// Reads an unsigned number from a zero-terminated text, in `base` (2 to 36)
// unless the text says hexadecimal: a last character "h" or "H" (before
// trailing blanks), or "x"/"X" after leading zeros ("0x1f"). Blanks may
// surround the number, not split it. Digits are 0-9 and letters in either
// case, and must be below the base. False, with `out` unchanged, for a text
// without digits, a stray mark or character, or a value beyond 64 bits.
bool parse_number_w(std::uint64_t& out, const char16_t* text, int base);
bool parse_number(std::uint64_t& out, const char* text, int base);

}  // namespace Processor
