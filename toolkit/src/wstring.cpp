/*
 * Adds searching, splitting, joining and comparing to a string class built on ICU's UnicodeString.
 * Raw texts and strings are both reduced to a pointer with a length, so one set of helpers serves
 * all the overloads, and a null text counts as an empty one. Two comparison rules exist side by
 * side: one returns the difference of the first differing units and treats a missing unit as 0,
 * the other returns only -1, 0 or 1 and sorts a prefix first. Comparison without case lowers
 * copies of both sides and then uses the second rule.
 */
#include "toolkit/wstring.h"

#include <unicode/ustring.h>

#include <algorithm>

namespace {

// Units of a text, or of a string, with their count.
struct Units {
    const char16_t* data;
    int32_t length;
};

// The result only points at the units and owns nothing, so the text must outlive it.
Units units_of(const char16_t* text) {
    if (!text) return {u"", 0};
    return {text, u_strlen(text)};
}

Units units_of(const FXWString& string) { return {string.getBuffer(), string.length()}; }

int32_t clamp_index(int32_t index, int32_t length) { return std::clamp(index, 0, length); }

// The first n units of each, a missing unit counting as 0: the difference
// of the first differing units, 0 when none differ.
int unit_difference(Units a, Units b, int32_t n) {
    // A negative n compares nothing and gives 0. For "ab" and "abc" the third step yields 0 - 99 =
    // -99, as the unit of c is 99.
    int32_t limit = std::min(std::max(a.length, b.length), std::max(n, 0));
    for (int32_t i = 0; i < limit; ++i) {
        int ca = i < a.length ? a.data[i] : 0;
        int cb = i < b.length ? b.data[i] : 0;
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;  // both ended
    }
    return 0;
}

// A prefix sorts first, even one whose next unit would be 0 in the other.
int unit_order(Units a, Units b, int32_t n) {
    int32_t limit = std::max(n, 0);
    int32_t common = std::min({a.length, b.length, limit});
    for (int32_t i = 0; i < common; ++i)
        if (a.data[i] != b.data[i]) return a.data[i] < b.data[i] ? -1 : 1;
    int32_t la = std::min(a.length, limit);
    int32_t lb = std::min(b.length, limit);
    return la < lb ? -1 : la > lb ? 1 : 0;
}

int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Works on a copy so that the argument stays as it was. ICU's toLower without an argument follows
// the default locale.
FXWString lowered(Units units) {
    FXWString copy(units.data, units.length);
    copy.toLower();
    return copy;
}

// The whole strings are lowered before n is applied, so n counts lowered units; lowering can
// change a string's length.
int no_case_order(Units a, Units b, int32_t n) {
    FXWString la = lowered(a);
    FXWString lb = lowered(b);
    return unit_order(units_of(la), units_of(lb), n);
}

// Position of the n-th c (n >= 1) from the start, or -1.
int32_t nth_from_start(const FXWString& s, char16_t c, int32_t n) {
    int32_t at = -1;
    for (int32_t i = 0; i < s.length() && n > 0; ++i)
        if (s.charAt(i) == c && --n == 0) at = i;
    return at;
}

// Position of the n-th c (n >= 1) from the end, or -1.
int32_t nth_from_end(const FXWString& s, char16_t c, int32_t n) {
    for (int32_t i = s.length() - 1; i >= 0; --i)
        if (s.charAt(i) == c && --n == 0) return i;
    return -1;
}

}  // namespace

FXWString::~FXWString() = default;

FXFormattable::~FXFormattable() = default;

// Fields count from 0. In "a,b,c" index 1 skips one comma, so start is 2, the next comma is at 3,
// and the result is "b". An index past the last field gives an empty string, just as an empty
// field does.
FXWString FXWString::section(int32_t index, char16_t delimiter) const {
    if (index < 0) return {};
    int32_t start = 0;
    for (int32_t i = 0; i < index; ++i) {
        int32_t at = indexOf(delimiter, start);
        if (at < 0) return {};
        start = at + 1;
    }
    int32_t end = indexOf(delimiter, start);
    // The last field has no delimiter behind it and runs to the end of the string.
    if (end < 0) end = length();
    return FXWString(*this, start, end - start);
}

// The field is cut out first and cleaned afterwards, so removing characters cannot shift the field
// numbers, even when removed equals the delimiter.
FXWString FXWString::sectionWithout(int32_t index, char16_t delimiter, char16_t removed) const {
    FXWString field = section(index, delimiter);
    FXWString result;
    for (int32_t i = 0; i < field.length(); ++i)
        if (field.charAt(i) != removed) result.append(field.charAt(i));
    return result;
}

// A positive n counts from the start and a negative one from the end: for "a.b.c" and a dot, 1
// gives "a" and -1 gives "a.b". With too few matches a positive n returns the whole string and a
// negative one an empty string; 0 gives an empty string.
FXWString FXWString::before(char16_t c, int32_t n) const {
    if (n > 0) {
        int32_t at = nth_from_start(*this, c, n);
        return at < 0 ? *this : FXWString(*this, 0, at);
    }
    if (n < 0) {
        // INT32_MIN has no positive counterpart in 32 bits, so the test is made in 64 bits and
        // INT32_MAX is used instead.
        int32_t at = nth_from_end(*this, c, -static_cast<int64_t>(n) > INT32_MAX ? INT32_MAX : -n);
        return at < 0 ? FXWString() : FXWString(*this, 0, at);
    }
    return {};
}

// The counterpart of before: for "a.b.c", 1 gives "b.c" and -1 gives "c". The results for too few
// matches are swapped: empty for a positive n, the whole string for a negative one.
FXWString FXWString::after(char16_t c, int32_t n) const {
    if (n > 0) {
        int32_t at = nth_from_start(*this, c, n);
        return at < 0 ? FXWString() : FXWString(*this, at + 1);
    }
    if (n < 0) {
        int32_t at = nth_from_end(*this, c, -static_cast<int64_t>(n) > INT32_MAX ? INT32_MAX : -n);
        return at < 0 ? *this : FXWString(*this, at + 1);
    }
    return {};
}

int32_t FXWString::find(char16_t c, int32_t start) const {
    start = clamp_index(start, length());
    for (int32_t i = start; i < length(); ++i)
        if (charAt(i) == c) return i;
    return -1;
}

// The limit is exclusive: in "abca" with limit 3 the search for a starts at index 2 and finds 0.
int32_t FXWString::findLast(char16_t c, int32_t limit) const {
    for (int32_t i = clamp_index(limit, length()) - 1; i >= 0; --i)
        if (charAt(i) == c) return i;
    return -1;
}

int32_t FXWString::findText(const char16_t* text, int32_t start) const {
    Units pattern = units_of(text);
    // An empty or null text is never found, not even at the start position.
    if (pattern.length == 0) return -1;
    start = clamp_index(start, length());
    return indexOf(pattern.data, pattern.length, start);
}

// Only the first n units of the text are sought, and a match must end at or before limit. In
// "abab", "ab" with limit 3 is tried at 1 and then found at 0.
int32_t FXWString::findLastText(const char16_t* text, int32_t n, int32_t limit) const {
    Units pattern = units_of(text);
    n = std::min(n, pattern.length);
    if (n <= 0) return -1;
    limit = clamp_index(limit, length());
    for (int32_t at = limit - n; at >= 0; --at)
        if (icu::UnicodeString::compare(at, n, pattern.data, 0, n) == 0) return at;
    return -1;
}

FXWString& FXWString::prepend(const FXWString& other) {
    insert(0, other);
    return *this;
}

FXWString& FXWString::prependChar(char16_t c) {
    insert(0, c);
    return *this;
}

// The run is built first and inserted once, so the existing text is shifted a single time. An n of
// 0 or less changes nothing.
FXWString& FXWString::prependChars(char16_t c, int32_t n) {
    if (n > 0) {
        FXWString run;
        run.padTrailing(n, c);
        insert(0, run);
    }
    return *this;
}

FXWString FXWString::concat(const FXWString& a, const FXWString& b) {
    FXWString result(a);
    result.append(b);
    return result;
}

FXWString FXWString::concatText(const FXWString& a, const char16_t* text) {
    Units t = units_of(text);
    FXWString result(a);
    result.append(t.data, t.length);
    return result;
}

FXWString FXWString::concatTextFirst(const char16_t* text, const FXWString& b) {
    Units t = units_of(text);
    FXWString result(t.data, t.length);
    result.append(b);
    return result;
}

FXWString FXWString::concatChar(const FXWString& a, char16_t c) {
    FXWString result(a);
    result.append(c);
    return result;
}

FXWString FXWString::concatCharFirst(char16_t c, const FXWString& b) {
    FXWString result(c);
    result.append(b);
    return result;
}

int FXWString::compare(const FXWString& a, const FXWString& b) {
    return unit_order(units_of(a), units_of(b), INT32_MAX);
}

// The size of the result is a unit difference and not a fixed 1 or -1, so callers should test only
// its sign.
int FXWString::compareText(const char16_t* a, const char16_t* b) {
    return unit_difference(units_of(a), units_of(b), INT32_MAX);
}

int FXWString::compareText(const char16_t* a, const FXWString& b) {
    return unit_difference(units_of(a), units_of(b), INT32_MAX);
}

// With the string on the left, length decides too: a string of a and a zero unit sorts after the
// text "a" here, whereas the overload with the text on the left finds the two equal.
int FXWString::compareText(const FXWString& a, const char16_t* b) {
    return sign(unit_order(units_of(a), units_of(b), INT32_MAX));
}

int FXWString::compareN(const FXWString& a, const FXWString& b, int32_t n) {
    return unit_order(units_of(a), units_of(b), n);
}

int FXWString::compareN(const char16_t* a, const char16_t* b, int32_t n) {
    return unit_difference(units_of(a), units_of(b), n);
}

int FXWString::compareN(const char16_t* a, const FXWString& b, int32_t n) {
    return unit_difference(units_of(a), units_of(b), n);
}

int FXWString::compareN(const FXWString& a, const char16_t* b, int32_t n) {
    return unit_order(units_of(a), units_of(b), n);
}

int FXWString::compareNoCase(const FXWString& a, const FXWString& b) {
    return no_case_order(units_of(a), units_of(b), INT32_MAX);
}

int FXWString::compareNoCaseText(const char16_t* a, const char16_t* b) {
    return no_case_order(units_of(a), units_of(b), INT32_MAX);
}

int FXWString::compareNoCaseText(const char16_t* a, const FXWString& b) {
    return no_case_order(units_of(a), units_of(b), INT32_MAX);
}

int FXWString::compareNoCaseText(const FXWString& a, const char16_t* b) {
    return no_case_order(units_of(a), units_of(b), INT32_MAX);
}

int FXWString::compareNoCaseN(const FXWString& a, const FXWString& b, int32_t n) {
    return no_case_order(units_of(a), units_of(b), n);
}

int FXWString::compareNoCaseN(const char16_t* a, const FXWString& b, int32_t n) {
    return no_case_order(units_of(a), units_of(b), n);
}

int FXWString::compareNoCaseN(const FXWString& a, const char16_t* b, int32_t n) {
    return no_case_order(units_of(a), units_of(b), n);
}

// Returns 0 when b ends with a: for "txt" and "a.txt" the comparison starts at 2 and matches. ICU
// compares b's tail with a, so the sign is turned round to give the order of a against that tail.
// An a longer than b returns 1 at once.
int fxcomparesuffix(const FXWString& a, const FXWString& b) {
    if (a.length() > b.length()) return 1;
    int32_t start = b.length() - a.length();
    return -static_cast<int>(b.icu::UnicodeString::compare(start, a.length(), a));
}
