#pragma once
// Formatter objects for single values: hexadecimal (or any radix) digits,
// and numbers in the default locale.
#include <unicode/fmtable.h>
#include <unicode/numfmt.h>

#include <cstdint>
#include <memory>

#include "runtime/string.h"

namespace Processor {

// One value to format: a date, a double, a 32-bit integer, a text, or an
// unsigned 64-bit integer.
struct FormatValue {
    enum Type : std::uint32_t { date = 0, real = 1, int32 = 2, text = 3, uint64 = 4 };

    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t type = int32;
    // The text of a type-3 value (not owned; a pointer does not fit the
    // low word).
    const String* string = nullptr;

    static FormatValue Date(double milliseconds);
    static FormatValue Double(double value);
    static FormatValue Int32(std::int32_t value);
    static FormatValue Text(const String* value);
    static FormatValue UInt64(std::uint64_t value);

    // The two words as one 64-bit value, and as the bits of a double.
    std::uint64_t Bits() const { return static_cast<std::uint64_t>(high) << 32 | low; }
    double AsDouble() const;
};

// The value as an ICU formattable: a date, a double, an integer or a text;
// an unsigned 64-bit value as its decimal digits (a text). Other types give
// an empty text.
icu::Formattable to_formattable(const FormatValue& value);

class NumberFormat {
public:
    virtual ~NumberFormat() = default;
    // Writes the text into buffer up to its capacity, unterminated; returns
    // the text's full length in units.
    virtual std::int32_t FormatToBuffer(char16_t* buffer, std::int32_t capacity, const FormatValue& value,
                                        std::int32_t unused = 0) = 0;
    // Replaces the string's content with the text; returns its length.
    virtual std::int32_t Format(String& out, const FormatValue& value, std::int32_t unused = 0) = 0;
};

// Digits of 32-bit (type 2, unsigned) and 64-bit (type 4) values in a
// radix of 2 to 16: upper case, no sign, no prefix. Other types give no
// text.
class NumberFormatHEX : public NumberFormat {
public:
    explicit NumberFormatHEX(std::uint32_t radix = 16);
    std::int32_t FormatToBuffer(char16_t* buffer, std::int32_t capacity, const FormatValue& value,
                                std::int32_t unused = 0) override;
    std::int32_t Format(String& out, const FormatValue& value, std::int32_t unused = 0) override;

private:
    std::uint32_t radix_;
};

// The default locale's number format. Unsigned 64-bit values are written
// as plain decimal digits (no grouping), types above 4 give no text.
class NumberFormatICU : public NumberFormat {
public:
    NumberFormatICU();
    std::int32_t FormatToBuffer(char16_t* buffer, std::int32_t capacity, const FormatValue& value,
                                std::int32_t unused = 0) override;
    std::int32_t Format(String& out, const FormatValue& value, std::int32_t unused = 0) override;

private:
    std::unique_ptr<icu::NumberFormat> format_;
};

// A NumberFormatHEX of radix 16 when hex is set, else a NumberFormatICU.
std::unique_ptr<NumberFormat> CreateNumberFormat(bool hex);

}  // namespace Processor
