/*
 * Turns numbers and printf patterns into strings and strings back into numbers. Two routes are
 * kept apart: toLong and toULong use the C library and can report failure through ok, while the
 * other conversions to numbers use the shared ICU number format and give 0 on failure. Formatting
 * runs through one wide-character routine that fills a bounded buffer and copies it into the
 * string; UTF-16 patterns are widened first. Base 10 integers go through the ICU format, other
 * bases through a digit loop.
 */
#include <unicode/numfmt.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "runtime/format_globals.h"
#include "toolkit/wstring.h"

namespace {

// Output limit of one formatting call, terminator included.
constexpr size_t kFormatLimit = 32767;

// formatted_number picks one of these by index. The star takes the precision from the arguments,
// ahead of the value.
const char16_t* const kNumberPatterns[] = {u"%.*f", u"%.*G", u"%.*E"};
const char16_t kDigits[] = u"0123456789ABCDEF";

// The UTF-16 pattern widened unit by unit; "%s" becomes "%ls".
std::vector<wchar_t> widened_pattern(const char16_t* pattern) {
    std::vector<wchar_t> wide;
    if (pattern) {
        for (const char16_t* p = pattern; *p; ++p) {
            wide.push_back(static_cast<wchar_t>(*p));
            // In standard C a plain %s in a wide pattern names a narrow string; with the l added,
            // the matching argument must be a wchar_t string.
            if (*p == u'%' && p[1] == u's') wide.push_back(L'l');
        }
    }
    wide.push_back(L'\0');
    return wide;
}

// The text copied to 8 bits without white space; false at a unit above 255.
bool narrow_number_text(const FXWString& text, std::vector<char>* out) {
    for (int32_t i = 0; i < text.length(); ++i) {
        char16_t unit = text.charAt(i);
        if (unit >= 256) return false;
        // White space is dropped wherever it stands, so "1 000" is later read as 1000. The cast
        // matters because isspace is undefined for negative values other than EOF.
        if (std::isspace(static_cast<unsigned char>(unit))) continue;
        out->push_back(static_cast<char>(unit));
    }
    out->push_back('\0');
    return true;
}

bool parse_formattable(const FXWString& text, icu::Formattable* result) {
    const icu::NumberFormat* format = Processor::shared_number_format();
    if (!format) return false;
    UErrorCode status = U_ZERO_ERROR;
    format->parse(text, *result, status);
    return U_SUCCESS(status);
}

// Casting a double outside the range of T is undefined, so the limits are tested first. NaN gives
// 0 and fractions are cut toward zero: 2.9 becomes 2, and -5 becomes 0 for an unsigned T.
template <class T>
T clamped(double value) {
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

template <class T>
T parsed_integer(const FXWString& text) {
    icu::Formattable number;
    if (!parse_formattable(text, &number)) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU yields a double for numbers with a fraction or too large for its integer types; the rest
    // take the exact 64-bit path below, where 3000000000 becomes 2147483647 for int32_t.
    if (number.getType() == icu::Formattable::kDouble) return clamped<T>(number.getDouble(status));
    int64_t value = number.getInt64(status);
    if (U_FAILURE(status)) return 0;
    if (value < static_cast<int64_t>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value > static_cast<int64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

double parsed_double(const FXWString& text) {
    icu::Formattable number;
    if (!parse_formattable(text, &number)) return 0;
    UErrorCode status = U_ZERO_ERROR;
    double value = number.getDouble(status);
    return U_SUCCESS(status) ? value : 0;
}

FXWString radix_digits(uint32_t value, int base) {
    if (base < 2 || base > 16) return {};
    // Base 2 is the longest case and needs 32 digits for 32 bits.
    char16_t digits[32];
    int count = 0;
    // Digits come out lowest first and are appended in reverse: 26 in base 16 gives A, then 1, and
    // so "1A". Testing at the end lets 0 produce one digit.
    do {
        digits[count++] = kDigits[value % static_cast<uint32_t>(base)];
        value /= static_cast<uint32_t>(base);
    } while (value != 0);
    FXWString result;
    while (count > 0) result.append(digits[--count]);
    return result;
}

FXWString grouped(int64_t value) {
    FXWString result;
    if (const icu::NumberFormat* format = Processor::shared_number_format()) {
        format->format(value, result);
        return result;
    }
    // Without ICU's format: plain digits.
    if (value < 0) result.append(u'-');
    // Negating as unsigned also works for the smallest int64_t, whose magnitude does not fit in
    // the signed type.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char16_t digits[24];
    int count = 0;
    do {
        digits[count++] = kDigits[magnitude % 10];
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) result.append(digits[--count]);
    return result;
}

FXWString formatted_number(double value, int precision, uint8_t formatIndex) {
    FXWString result;
    // An index beyond the table leaves the result empty.
    if (formatIndex < std::size(kNumberPatterns)) result.formatUTF16(kNumberPatterns[formatIndex], precision, value);
    return result;
}

}  // namespace

FXWString& FXWString::format(const wchar_t* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    vformat(pattern, args);
    va_end(args);
    return *this;
}

FXWString& FXWString::vformat(const wchar_t* pattern, va_list args) {
    // The old content is gone even when the call fails, so a null pattern or failed allocation
    // leaves an empty string.
    remove();
    if (!pattern) return *this;
    // Zeroed, so a failed call leaves a terminated prefix behind.
    std::unique_ptr<wchar_t[]> out(new (std::nothrow) wchar_t[kFormatLimit]());
    if (!out) return *this;
    int written = std::vswprintf(out.get(), kFormatLimit, pattern, args);
    // vswprintf returns a negative value when the output does not fit or a character cannot be
    // converted; the text up to the first terminator is then kept, at most 32766 characters.
    size_t count = written >= 0 ? static_cast<size_t>(written) : ::wcsnlen(out.get(), kFormatLimit - 1);
    // ICU opens its buffer for writing here, and the string must not be used until releaseBuffer
    // sets the new length.
    char16_t* buffer = getBuffer(static_cast<int32_t>(count));
    if (!buffer) return *this;
    for (size_t i = 0; i < count; ++i) buffer[i] = static_cast<char16_t>(out[i] & 0xFFFF);
    releaseBuffer(static_cast<int32_t>(count));
    return *this;
}

FXWString& FXWString::formatUTF16(const char16_t* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    vformatUTF16(pattern, args);
    va_end(args);
    return *this;
}

FXWString& FXWString::vformatUTF16(const char16_t* pattern, va_list args) {
    remove();
    if (!pattern) return *this;
    std::vector<wchar_t> wide = widened_pattern(pattern);
    // vformat consumes args, so the caller may only end the list afterwards.
    return vformat(wide.data(), args);
}

// ok is true only if the whole text was a number in range. "12x" returns 12 with ok false, and an
// out-of-range number returns the nearest limit with ok false. An empty text, or one with a unit
// above 255, gives 0 and false.
int32_t FXWString::toLong(int base, bool* ok) const {
    bool good = false;
    int32_t result = 0;
    std::vector<char> text;
    if (!isEmpty() && narrow_number_text(*this, &text)) {
        char* end = nullptr;
        // strtol sets errno only on failure, so an old ERANGE would otherwise be taken for this
        // call's.
        errno = 0;
        long value = std::strtol(text.data(), &end, base);
        // long may have 64 bits, where strtol accepts values that do not fit the result.
        bool range = errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX;
        result = value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
        good = end != text.data() && *end == '\0' && range;
    }
    if (ok) *ok = good;
    return result;
}

uint32_t FXWString::toULong(int base, bool* ok) const {
    bool good = false;
    uint32_t result = 0;
    std::vector<char> text;
    if (!isEmpty() && narrow_number_text(*this, &text)) {
        char* end = nullptr;
        errno = 0;
        unsigned long value = std::strtoul(text.data(), &end, base);
        bool range = errno != ERANGE;
        // A minus sign negates within 32 bits, as with the C library's 32-bit longs.
        bool negative = text[0] == '-';
        // strtoul has already negated the value in the width of long, and this undoes it so that
        // the size can be checked against 32 bits. "-1" gives magnitude 1 and then 4294967295,
        // with ok true.
        unsigned long magnitude = negative ? 0 - value : value;
        if (magnitude > UINT32_MAX) range = false;
        uint32_t low = static_cast<uint32_t>(magnitude);
        result = !range ? UINT32_MAX : negative ? 0 - low : low;
        good = end != text.data() && *end == '\0' && range;
    }
    if (ok) *ok = good;
    return result;
}

// A result of 0 can mean either the number zero or a text that could not be parsed; toLong can
// tell them apart.
int32_t FXWString::toInt() const { return parsed_integer<int32_t>(*this); }

uint32_t FXWString::toUInt() const { return parsed_integer<uint32_t>(*this); }

float FXWString::toFloat() const { return static_cast<float>(parsed_double(*this)); }

double FXWString::toDouble() const { return parsed_double(*this); }

FXWString FXWString::fromInt(int32_t value, int base) {
    if (base == 10) return grouped(value);
    // Other bases show the 32-bit pattern without a sign, so -1 in base 16 is "FFFFFFFF". A base
    // outside 2 to 16 gives an empty string.
    return radix_digits(static_cast<uint32_t>(value), base);
}

FXWString FXWString::fromUInt(uint32_t value, int base) {
    // The value is widened to 64 bits on the way, so numbers above INT32_MAX stay positive.
    if (base == 10) return grouped(value);
    return radix_digits(value, base);
}

FXWString FXWString::fromFloat(float value, int precision, uint8_t formatIndex) {
    return formatted_number(static_cast<double>(value), precision, formatIndex);
}

FXWString FXWString::fromDouble(double value, int precision, uint8_t formatIndex) {
    return formatted_number(value, precision, formatIndex);
}
