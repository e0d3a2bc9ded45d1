/*
 * Writes unsigned numbers as decimal or hexadecimal text and reads such text back, with one set of
 * templates for both char and char16_t. The width follows the size of the value: 3, 5 or 10
 * decimal digits, 2, 4 or 8 hexadecimal ones. The writers return the number of characters without
 * the terminator, and the caller must supply room for digits, marks and terminator. parse allows
 * blanks around the number and sets its output only on success.
 */
#include "runtime/number_text.h"

#include <cstddef>
#include <limits>

namespace Processor {

namespace {

template <class C>
int write_decimal(C* buffer, std::uint32_t value, int width, std::uint32_t flags)
{
    // Ten digits are enough for the largest 32-bit value, 4294967295. They are filled from the
    // right with leading zeros: 42 at width 5 is held as 00042.
    C digits[10];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<C>('0' + value % 10);
        value /= 10;
    }
    // Blanks the whole field first, so that 42 at width 5 leaves three blanks behind it. The
    // returned length is still 2, and a terminator would go right after the number.
    if (flags & decimal_fill_field) {
        for (int i = 0; i < width; ++i)
            buffer[i] = ' ';
    }
    int pos = 0;
    bool leading = true;
    for (int i = 0; i < width; ++i) {
        // The last digit never counts as a leading zero, so 0 prints as "0". For 42 at width 5,
        // decimal_blank_zeros puts three blanks in front; without it the zeros are dropped.
        if (leading && digits[i] == '0' && i < width - 1) {
            if (flags & decimal_blank_zeros)
                buffer[pos++] = ' ';
            continue;
        }
        leading = false;
        buffer[pos++] = digits[i];
    }
    if (flags & number_terminate)
        buffer[pos] = 0;
    return pos;
}

template <class C>
int write_hex(C* buffer, std::uint32_t value, int width, std::uint32_t flags)
{
    static const char hex_digits[] = "0123456789ABCDEF";
    bool upper = flags & hex_upper_marks;
    int pos = 0;
    // Prefix and suffix form share this zero: 0x1F at width 2 becomes "0x1F" or "01Fh". In the
    // suffix form it makes the text start with a decimal digit.
    if (flags & (hex_prefix_0x | hex_suffix_h))
        buffer[pos++] = '0';
    if (flags & hex_prefix_0x)
        buffer[pos++] = upper ? 'X' : 'x';
    for (int i = width - 1; i >= 0; --i)
        buffer[pos++] = static_cast<C>(hex_digits[(value >> (4 * i)) & 0xF]);
    if (flags & hex_suffix_h)
        buffer[pos++] = upper ? 'H' : 'h';
    if (flags & number_terminate)
        buffer[pos] = 0;
    return pos;
}

template <class C>
bool is_blank(C c)
{
    return c == ' ' || c == '\t';
}

// The value of a digit or letter; -1 for any other character.
template <class C>
int digit_value(C c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

template <class C>
bool parse(std::uint64_t& out, const C* text, int base)
{
    if (!text || base < 2 || base > 36)
        return false;
    std::size_t length = 0;
    while (text[length])
        ++length;
    std::size_t end = length;
    while (end > 0 && is_blank(text[end - 1]))
        --end;
    std::size_t i = 0;
    while (i < end && is_blank(text[i]))
        ++i;
    // The suffix is looked for in advance because the base must be known before the first digit is
    // converted: "1Fh" is read as hexadecimal even when base is 10. A lone "h" does not count.
    if (end > i + 1 && (text[end - 1] == 'h' || text[end - 1] == 'H'))
        base = 16;

    std::uint64_t value = 0;
    bool digits = false;  // since the start, or since an "x"
    bool seen_x = false;
    bool seen_h = false;
    for (; i < length; ++i) {
        C c = text[i];
        // Once the number has begun, a blank ends it and only blanks may follow, so "12 " passes
        // and "1 2" fails.
        if (is_blank(c)) {
            for (std::size_t j = i; j < length; ++j) {
                if (!is_blank(text[j]))
                    return false;
            }
            break;
        }
        if (seen_h)
            return false;
        // 'h' is taken as the suffix in each base, never as a digit. It cannot be combined with an
        // "x" prefix, and only blanks may come after it.
        if (c == 'h' || c == 'H') {
            if (seen_x)
                return false;
            seen_h = true;
            continue;
        }
        // An "x" needs at least one zero and nothing else before it. Clearing digits makes a bare
        // "0x" fail at the end.
        if (c == 'x' || c == 'X') {
            if (!digits || value != 0 || seen_x)
                return false;
            seen_x = true;
            base = 16;
            digits = false;
            continue;
        }
        int d = digit_value(c);
        if (d < 0 || d >= base)
            return false;
        auto b = static_cast<std::uint64_t>(base);
        // Tested before multiplying, so the sum cannot wrap. In base 10, after 1844674407370955161
        // a further 5 reaches the 64-bit maximum and is accepted, while a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(d)) / b)
            return false;
        value = value * b + static_cast<std::uint64_t>(d);
        digits = true;
    }
    if (!digits)
        return false;
    out = value;
    return true;
}

}  // namespace

int format_decimal_byte_w(char16_t* buffer, std::uint8_t value, std::uint32_t flags) { return write_decimal(buffer, value, 3, flags); }
int format_decimal_word_w(char16_t* buffer, std::uint16_t value, std::uint32_t flags) { return write_decimal(buffer, value, 5, flags); }
int format_decimal_w(char16_t* buffer, std::uint32_t value, std::uint32_t flags) { return write_decimal(buffer, value, 10, flags); }
int format_hex_byte_w(char16_t* buffer, std::uint8_t value, std::uint32_t flags) { return write_hex(buffer, value, 2, flags); }
int format_hex_word_w(char16_t* buffer, std::uint16_t value, std::uint32_t flags) { return write_hex(buffer, value, 4, flags); }
int format_hex_w(char16_t* buffer, std::uint32_t value, std::uint32_t flags) { return write_hex(buffer, value, 8, flags); }

int format_decimal_byte(char* buffer, std::uint8_t value, std::uint32_t flags) { return write_decimal(buffer, value, 3, flags); }
int format_decimal_word(char* buffer, std::uint16_t value, std::uint32_t flags) { return write_decimal(buffer, value, 5, flags); }
int format_decimal(char* buffer, std::uint32_t value, std::uint32_t flags) { return write_decimal(buffer, value, 10, flags); }
int format_hex_byte(char* buffer, std::uint8_t value, std::uint32_t flags) { return write_hex(buffer, value, 2, flags); }
int format_hex_word(char* buffer, std::uint16_t value, std::uint32_t flags) { return write_hex(buffer, value, 4, flags); }
int format_hex(char* buffer, std::uint32_t value, std::uint32_t flags) { return write_hex(buffer, value, 8, flags); }

bool parse_number_w(std::uint64_t& out, const char16_t* text, int base) { return parse(out, text, base); }
bool parse_number(std::uint64_t& out, const char* text, int base) { return parse(out, text, base); }

}  // namespace Processor
