/*
 * Carries numbers, dates and texts as tagged values and turns them into text. A FormatValue keeps
 * up to 64 bits in two halves beside its type, and doubles pass through it bit for bit.
 * to_formattable makes an ICU argument of it for the formatters. NumberFormatHEX writes the digits
 * of integers in a fixed radix, while NumberFormatICU follows the default locale, except that
 * uint64 values come out as plain digits.
 */
#include "runtime/number_format.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cstring>

namespace Processor {

namespace {

std::uint64_t double_bits(double value)
{
    std::uint64_t bits;
    // memcpy takes over the bit pattern without converting the number and without breaking the
    // aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

FormatValue from_bits(std::uint64_t bits, std::uint32_t type)
{
    // Bits 0x0000000100000002 are stored as low 2 and high 1.
    FormatValue v;
    v.low = static_cast<std::uint32_t>(bits);
    v.high = static_cast<std::uint32_t>(bits >> 32);
    v.type = type;
    return v;
}

// Digits of value in radix, most significant first, into out (64 units
// hold any radix from 2). Returns the count.
int radix_digits(std::uint64_t value, std::uint32_t radix, char16_t* out)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    char16_t reversed[64];
    int n = 0;
    // The loop runs at least once, so that 0 gives the digit "0". Remainders arrive lowest first:
    // 26 in radix 16 yields 'A', then '1', and is turned round to "1A".
    do {
        reversed[n++] = digits[value % radix];
        value /= radix;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
}

// Copies no more than capacity units and adds no terminator. The result is the full length, so a
// caller can measure with a null buffer or notice that the text was cut.
std::int32_t copy_out(char16_t* buffer, std::int32_t capacity, const char16_t* text, std::int32_t length)
{
    if (buffer && capacity > 0)
        std::copy_n(text, std::min(capacity, length), buffer);
    return length;
}

}  // namespace

FormatValue FormatValue::Date(double milliseconds) { return from_bits(double_bits(milliseconds), date); }
FormatValue FormatValue::Double(double value) { return from_bits(double_bits(value), real); }
// Going through uint32 first prevents sign extension: -1 becomes low 0xFFFFFFFF with high 0.
FormatValue FormatValue::Int32(std::int32_t value) { return from_bits(static_cast<std::uint32_t>(value), int32); }
FormatValue FormatValue::UInt64(std::uint64_t value) { return from_bits(value, uint64); }

FormatValue FormatValue::Text(const String* value)
{
    FormatValue v;
    v.type = text;
    // Only the pointer is kept, so the string must outlive the value.
    v.string = value;
    return v;
}

double FormatValue::AsDouble() const
{
    std::uint64_t bits = Bits();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

icu::Formattable to_formattable(const FormatValue& value)
{
    switch (value.type) {
    case FormatValue::date:
        return icu::Formattable(value.AsDouble(), icu::Formattable::kIsDate);
    case FormatValue::real:
        return icu::Formattable(value.AsDouble());
    case FormatValue::int32:
        return icu::Formattable(static_cast<std::int32_t>(value.low));
    case FormatValue::text:
        return icu::Formattable(value.string ? icu::UnicodeString(*value.string) : icu::UnicodeString());
    // Passed as text because ICU's integer argument is signed, and a value above INT64_MAX would
    // turn negative.
    case FormatValue::uint64: {
        char16_t digits[64];
        int n = radix_digits(value.Bits(), 10, digits);
        return icu::Formattable(icu::UnicodeString(digits, n));
    }
    default:
        return icu::Formattable(icu::UnicodeString());
    }
}

// ---- NumberFormatHEX

NumberFormatHEX::NumberFormatHEX(std::uint32_t radix) : radix_(std::clamp<std::uint32_t>(radix, 2, 16)) {}

std::int32_t NumberFormatHEX::FormatToBuffer(char16_t* buffer, std::int32_t capacity, const FormatValue& value,
                                             std::int32_t)
{
    // An int32 is read as unsigned, so -1 in radix 16 gives "FFFFFFFF". Types other than the two
    // integers return 0 and leave the buffer untouched.
    std::uint64_t number;
    if (value.type == FormatValue::int32)
        number = value.low;
    else if (value.type == FormatValue::uint64)
        number = value.Bits();
    else
        return 0;
    char16_t digits[64];
    int n = radix_digits(number, radix_, digits);
    return copy_out(buffer, capacity, digits, n);
}

std::int32_t NumberFormatHEX::Format(String& out, const FormatValue& value, std::int32_t)
{
    // 64 units hold even a 64-bit number in radix 2, so nothing is cut here. An unsupported type
    // leaves out empty.
    char16_t digits[64];
    std::int32_t n = FormatToBuffer(digits, 64, value);
    out.setTo(digits, n);
    return out.length();
}

// ---- NumberFormatICU

NumberFormatICU::NumberFormatICU()
{
    UErrorCode status = U_ZERO_ERROR;
    format_.reset(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    // Without an ICU format, Format still writes uint64 values and gives an empty string for the
    // other types.
    if (U_FAILURE(status))
        format_.reset();
}

std::int32_t NumberFormatICU::Format(String& out, const FormatValue& value, std::int32_t)
{
    // ICU's format call appends to its output, so earlier text must go first.
    out.remove();
    if (value.type == FormatValue::uint64) {
        char16_t digits[64];
        out.setTo(digits, radix_digits(value.Bits(), 10, digits));
    } else if (value.type <= FormatValue::uint64 && format_) {
        UErrorCode status = U_ZERO_ERROR;
        format_->format(to_formattable(value), out, status);
    }
    return out.length();
}

std::int32_t NumberFormatICU::FormatToBuffer(char16_t* buffer, std::int32_t capacity, const FormatValue& value,
                                             std::int32_t)
{
    String text;
    Format(text, value);
    return copy_out(buffer, capacity, text.getBuffer(), text.length());
}

std::unique_ptr<NumberFormat> CreateNumberFormat(bool hex)
{
    if (hex)
        return std::make_unique<NumberFormatHEX>(16);
    return std::make_unique<NumberFormatICU>();
}

}  // namespace Processor
