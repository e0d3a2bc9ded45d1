#pragma once
// The toolkit's one text type: an ICU string of UTF-16 units with the
// splitting, searching, comparing, formatting and number conversions the
// toolkit uses. Lengths, indices and counts are in UTF-16 units. A "text"
// argument is a NUL-terminated UTF-16 buffer; a null text counts as empty.
#include <unicode/fmtable.h>
#include <unicode/unistr.h>

#include <cstdarg>
#include <cstdint>
#include <utility>

class FXWString : public icu::UnicodeString {
public:
    using icu::UnicodeString::UnicodeString;

    FXWString() = default;
    FXWString(const icu::UnicodeString& other) : icu::UnicodeString(other) {}
    FXWString(icu::UnicodeString&& other) noexcept : icu::UnicodeString(std::move(other)) {}
    FXWString(const FXWString&) = default;
    FXWString(FXWString&&) noexcept = default;
    FXWString& operator=(const FXWString&) = default;
    FXWString& operator=(FXWString&&) noexcept = default;
    ~FXWString() override;

    // Fields and searching; -1 means not found.

    // The index-th field between delimiters (0: before the first); empty
    // when there are fewer fields.
    FXWString section(int32_t index, char16_t delimiter) const;
    // That field with every `removed` unit deleted.
    FXWString sectionWithout(int32_t index, char16_t delimiter, char16_t removed) const;
    // n > 0: before the n-th c from the start (all when fewer); n < 0: before
    // the -n-th c from the end (empty when fewer); n = 0: empty.
    FXWString before(char16_t c, int32_t n = 1) const;
    // n > 0: after the n-th c from the start (empty when fewer); n < 0: after
    // the -n-th c from the end (all when fewer); n = 0: empty.
    FXWString after(char16_t c, int32_t n = 1) const;
    // First c at or after start (clamped to 0..length).
    int32_t find(char16_t c, int32_t start = 0) const;
    // Last c among positions 0..limit-1 (limit clamped to the length).
    int32_t findLast(char16_t c, int32_t limit = INT32_MAX) const;
    // First occurrence of the whole text at or after start; -1 for an empty text.
    int32_t findText(const char16_t* text, int32_t start = 0) const;
    // Last occurrence of the text's first n units lying wholly inside 0..limit-1.
    int32_t findLastText(const char16_t* text, int32_t n, int32_t limit) const;

    // Building.
    FXWString& prepend(const FXWString& other);
    FXWString& prependChar(char16_t c);
    FXWString& prependChars(char16_t c, int32_t n);
    static FXWString concat(const FXWString& a, const FXWString& b);
    static FXWString concatText(const FXWString& a, const char16_t* text);
    static FXWString concatTextFirst(const char16_t* text, const FXWString& b);
    static FXWString concatChar(const FXWString& a, char16_t c);
    static FXWString concatCharFirst(char16_t c, const FXWString& b);

    // Comparison of UTF-16 unit values; a prefix sorts first. The text-first
    // forms answer the difference of the first differing units, the others
    // -1, 0 or 1. The no-case forms compare lower-cased copies (default locale).
    static int compare(const FXWString& a, const FXWString& b);
    static int compareText(const char16_t* a, const char16_t* b);
    static int compareText(const char16_t* a, const FXWString& b);
    static int compareText(const FXWString& a, const char16_t* b);
    static int compareN(const FXWString& a, const FXWString& b, int32_t n);
    static int compareN(const char16_t* a, const char16_t* b, int32_t n);
    static int compareN(const char16_t* a, const FXWString& b, int32_t n);
    static int compareN(const FXWString& a, const char16_t* b, int32_t n);
    static int compareNoCase(const FXWString& a, const FXWString& b);
    static int compareNoCaseText(const char16_t* a, const char16_t* b);
    static int compareNoCaseText(const char16_t* a, const FXWString& b);
    static int compareNoCaseText(const FXWString& a, const char16_t* b);
    static int compareNoCaseN(const FXWString& a, const FXWString& b, int32_t n);
    static int compareNoCaseN(const char16_t* a, const FXWString& b, int32_t n);
    static int compareNoCaseN(const FXWString& a, const char16_t* b, int32_t n);

    // Formatting through the C library's wide output; the contents are
    // replaced. "%ls" takes a wide text (see fxwidecopy), "%s" 8-bit text.
    // Output beyond 32766 characters is cut; a failed conversion keeps what
    // was written before it. Each unit keeps the low 16 bits of its character.
    FXWString& format(const wchar_t* pattern, ...);
    FXWString& vformat(const wchar_t* pattern, va_list args);
    // A UTF-16 pattern, widened, with every "%s" read as "%ls".
    FXWString& formatUTF16(const char16_t* pattern, ...);
    FXWString& vformatUTF16(const char16_t* pattern, va_list args);

    // Numbers. toLong and toULong parse with the C library (white space
    // anywhere is skipped; base 0 reads "0x" and leading-0 prefixes); ok is
    // false unless the whole text is a number of the 32-bit range, whose
    // bound is answered when it is exceeded. The others parse with the
    // shared number format of the default locale: 0 when no number.
    int32_t toLong(int base = 10, bool* ok = nullptr) const;
    uint32_t toULong(int base = 10, bool* ok = nullptr) const;
    // A fraction is cut toward zero; values beyond the type's range are clamped.
    int32_t toInt() const;
    uint32_t toUInt() const;
    float toFloat() const;
    double toDouble() const;
    // Base 10 through the shared number format (with the locale's grouping);
    // bases 2 to 16 as plain upper-case digits (negative values in two's
    // complement). Another base gives an empty string.
    static FXWString fromInt(int32_t value, int base = 10);
    static FXWString fromUInt(uint32_t value, int base = 10);
    // Format index 0 "%.*f", 1 "%.*G", 2 "%.*E"; another index gives an
    // empty string.
    static FXWString fromFloat(float value, int precision, uint8_t formatIndex);
    static FXWString fromDouble(double value, int precision, uint8_t formatIndex);
};

static_assert(sizeof(FXWString) == sizeof(icu::UnicodeString), "FXWString adds no data");

// The ICU value that message formatting takes.
class FXFormattable : public icu::Formattable {
public:
    using icu::Formattable::Formattable;
    FXFormattable() = default;
    ~FXFormattable() override;
};

// 0 when b ends with a; otherwise the order of a against b's last units,
// non-zero (also when a is the longer one).
int fxcomparesuffix(const FXWString& a, const FXWString& b);
