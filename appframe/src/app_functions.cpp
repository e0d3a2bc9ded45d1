/*
 * Turns bytes into upper-case hex text and back, and fills a message pattern with two integers;
 * the functions share no state, and those that write a string empty it first.
 */
#include "appframe/app_functions.h"

#include <unicode/fmtable.h>

#include "runtime/message_format.h"

namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

int hex_digit_value(char16_t unit) {
    const unsigned byte = unit & 0xFFu;
    if (byte >= '0' && byte <= '9') return static_cast<int>(byte - '0');
    if (byte >= 'A' && byte <= 'F') return static_cast<int>(byte - 'A' + 10);
    if (byte >= 'a' && byte <= 'f') return static_cast<int>(byte - 'a' + 10);
    return -1;
}

}  // namespace

void bytesToHex(FXWString& out, const uint8_t* data, size_t count) {
    out.remove();
    for (size_t i = 0; i < count; ++i) {
        out.append(static_cast<char16_t>(kUpperHexDigits[data[i] >> 4]));
        out.append(static_cast<char16_t>(kUpperHexDigits[data[i] & 0xF]));
    }
}

// Writes (length + 1) / 2 bytes, so out must have room for them. An odd last digit makes a byte of
// its own: "ABC" gives AB and 0C. A character that is no hex digit ends its pair only, so "4G"
// gives 04 and "G4" gives 00.
void hexToBytes(const FXWString& text, uint8_t* out) {
    const int32_t length = text.length();
    for (int32_t i = 0; i < (length + 1) / 2; ++i) {
        unsigned value = 0;
        for (int32_t at = 2 * i; at < length && at < 2 * i + 2; ++at) {
            const int digit = hex_digit_value(text.charAt(at));
            if (digit < 0) break;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out[i] = static_cast<uint8_t>(value);
    }
}

void formatTwoNumbers(FXWString& out, const FXWString& pattern, int32_t a, int32_t b) {
    out.remove();
    const icu::Formattable args[] = {icu::Formattable(a), icu::Formattable(b)};
    UErrorCode error = U_ZERO_ERROR;
    Processor::format_message(pattern, args, 2, out, error);
}
