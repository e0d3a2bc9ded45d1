#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "toolkit/codepage.h"
#include "toolkit/wstring.h"

namespace wstring_test {

namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

FXWString W(const char* text) { return FXWString(icu::UnicodeString::fromUTF8(text)); }

TEST(WStringFields, SectionsAndSplits) {
    FXWString tabs = W("a\tb\tc");
    // Sections count from 0, and an index outside the text, negative ones included, gives an empty
    // string.
    EXPECT_EQ(utf8(tabs.section(0, u'\t')), "a");
    EXPECT_EQ(utf8(tabs.section(2, u'\t')), "c");
    EXPECT_EQ(utf8(tabs.section(3, u'\t')), "");
    EXPECT_EQ(utf8(tabs.section(-1, u'\t')), "");
    // The section is cut out first, giving "&Open", and the marker is then removed from it.
    EXPECT_EQ(utf8(W("&Open\tOpen a file").sectionWithout(0, u'\t', u'&')), "Open");

    FXWString path = W("a/b/c");
    struct Case {
        int32_t n;
        const char* before;
        const char* after;
    };
    // A positive n counts separators from the left, a negative one from the right, so -1 splits at
    // the last slash. When there are too few, the whole text falls on one side: 5 gives it to
    // before, -5 to after. Zero gives nothing on either side. INT32_MIN has no positive
    // counterpart, so it checks that n is not simply negated.
    const Case cases[] = {
        {1, "a", "b/c"}, {-1, "a/b", "c"}, {5, "a/b/c", ""}, {-5, "", "a/b/c"}, {0, "", ""},
        {INT32_MIN, "", "a/b/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(utf8(path.before(u'/', c.n)), c.before);
        EXPECT_EQ(utf8(path.after(u'/', c.n)), c.after);
    }
}

TEST(WStringFields, Searches) {
    FXWString s = W("abcabc");
    EXPECT_EQ(s.find(u'b'), 1);
    EXPECT_EQ(s.find(u'b', 2), 4);
    EXPECT_EQ(s.find(u'a', -7), 0);    // a negative start searches from 0
    EXPECT_EQ(s.find(u'a', 6), -1);
    EXPECT_EQ(s.find(u'a', 100), -1);  // past the end searches nothing
    EXPECT_EQ(s.findLast(u'a'), 3);
    // The limit is exclusive: the match at 3 itself does not count, so the one at 0 is found.
    EXPECT_EQ(s.findLast(u'a', 3), 0);
    EXPECT_EQ(s.findLast(u'a', -1), -1);
    EXPECT_EQ(s.findText(u"ca"), 2);
    EXPECT_EQ(s.findText(u"bc", 3), 4);
    // An empty or null text matches nowhere, not at position 0.
    EXPECT_EQ(s.findText(u""), -1);
    EXPECT_EQ(s.findText(nullptr), -1);
    EXPECT_EQ(s.findText(u"bc", 99), -1);
    // The arguments after the text are its length and the limit. With a length of 2 the X is not
    // compared, so "bc" is found at 4.
    EXPECT_EQ(s.findLastText(u"bcX", 2, 6), 4);
    EXPECT_EQ(s.findLastText(u"bc", 2, 5), 1);  // must lie wholly before the limit
    // Length and limit may both exceed the texts; they are cut down to 2 and 6.
    EXPECT_EQ(s.findLastText(u"bc", 9, 99), 4);
    EXPECT_EQ(s.findLastText(u"bc", 0, 6), -1);
}

TEST(WStringBuilding, PrependAndConcatenate) {
    FXWString s = W("b");
    // Each call works on the result of the one before: "ab", ">ab", "-->ab". A negative count adds
    // nothing.
    s.prepend(W("a")).prependChar(u'>').prependChars(u'-', 2).prependChars(u'x', -1);
    EXPECT_EQ(utf8(s), "-->ab");
    EXPECT_EQ(utf8(FXWString::concat(W("a"), W("b"))), "ab");
    EXPECT_EQ(utf8(FXWString::concatText(W("a"), u"bc")), "abc");
    EXPECT_EQ(utf8(FXWString::concatText(W("a"), nullptr)), "a");
    EXPECT_EQ(utf8(FXWString::concatTextFirst(u"ab", W("c"))), "abc");
    EXPECT_EQ(utf8(FXWString::concatChar(W("a"), u'b')), "ab");
    EXPECT_EQ(utf8(FXWString::concatCharFirst(u'a', W("b"))), "ab");
}

TEST(WStringCompare, UnitOrderAndCase) {
    EXPECT_EQ(FXWString::compare(W("abc"), W("abc")), 0);
    EXPECT_EQ(FXWString::compare(W("ab"), W("abc")), -1);
    EXPECT_EQ(FXWString::compare(W("b"), W("abc")), 1);
    // Unit order, not code-point order: U+FF5E sorts after a surrogate.
    EXPECT_EQ(FXWString::compare(FXWString(u"\uFF5E"), FXWString(u"\U0001F600")), 1);
    EXPECT_GT(FXWString::compareText(u"b", u"abc"), 0);
    // Two raw texts return the difference of the first unlike units, here -2, while comparisons of
    // FXWString objects above return only -1, 0 or 1.
    EXPECT_EQ(FXWString::compareText(u"ab", u"ad"), u'b' - u'd');
    EXPECT_LT(FXWString::compareText(u"ab", W("abc")), 0);
    EXPECT_EQ(FXWString::compareText(W("abd"), u"abc"), 1);
    // A null text compares like an empty one.
    EXPECT_EQ(FXWString::compareText(nullptr, u""), 0);
    EXPECT_EQ(FXWString::compareN(W("abcX"), W("abcY"), 3), 0);
    EXPECT_LT(FXWString::compareN(W("abcX"), W("abcY"), 4), 0);
    EXPECT_EQ(FXWString::compareN(u"abX", u"abY", 2), 0);
    EXPECT_EQ(FXWString::compareN(u"ab", W("abc"), 2), 0);
    // A count far beyond both texts must stop at the end of the shorter one, which then sorts
    // first.
    EXPECT_LT(FXWString::compareN(W("ab"), u"abc", 0x7fffffff), 0);
    EXPECT_EQ(FXWString::compareNoCase(W("HeLLo"), W("hello")), 0);
    // Case folding covers letters outside ASCII: the first letters are equal, so b against c
    // decides.
    EXPECT_EQ(FXWString::compareNoCase(W("ÄB"), W("äc")), -1);
    EXPECT_EQ(FXWString::compareNoCaseText(u"ABC", u"abd"), -1);
    EXPECT_EQ(FXWString::compareNoCaseText(u"b", W("A")), 1);
    EXPECT_EQ(FXWString::compareNoCaseN(W("ABCx"), u"abcy", 3), 0);
    EXPECT_EQ(FXWString::compareNoCaseN(u"ABCx", W("abcy"), 4), -1);
    FXWString unchanged = W("MiXed");
    // Folding has to work on copies, since the caller's string must keep its case.
    FXWString::compareNoCase(unchanged, W("mixed"));
    EXPECT_EQ(utf8(unchanged), "MiXed");
}

// The UTF-16 form swaps "%s" for "%ls" as plain text before formatting. This also reaches into
// "%%s", which becomes "%%ls" and prints as "%ls".
TEST(WStringFormat, WideAndUtf16Patterns) {
    FXWString s;
    // The copy is owned by this variable and has to outlive the format calls, which get only its
    // bare pointer.
    auto name = fxwidecopy(W("disk"));
    EXPECT_EQ(utf8(s.format(L"%ls %d%%", name.get(), 7)), "disk 7%");
    // The pattern's leading "%s" reads a wide text.
    EXPECT_EQ(utf8(s.formatUTF16(u"%s=%d", name.get(), 3)), "disk=3");
    // An empty string prints nothing, never "(null)".
    auto empty = fxwidecopy(FXWString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(utf8(s.formatUTF16(u"[%s]", empty.get())), "[]");
    // Only the low 16 bits of a character above U+FFFF are kept.
    s.format(L"%lc", static_cast<wint_t>(0x1F600));
    ASSERT_EQ(s.length(), 1);
    EXPECT_EQ(s.charAt(0), 0xF600);
    // Previous contents are replaced; "%%s" stays a literal.
    EXPECT_EQ(utf8(s.formatUTF16(u"%%s")), "%ls");
}

TEST(WStringFormat, OutputBeyondTheLimitKeepsWhatFits) {
    FXWString s = W("old");
    // The number is padded on the left to 40000 characters, so the 32766 that are kept are all
    // spaces and the digit is lost.
    s.format(L"%40000d", 1);
    EXPECT_EQ(s.length(), 32766);
    EXPECT_EQ(s.charAt(0), u' ');
    // A failed conversion keeps the text before it.
    s.format(L"ab%s", "\xff\xfe");
    // In a wide pattern "%s" reads multibyte text, and these two bytes are not valid UTF-8. The
    // conversion stops there with "ab" already written.
    EXPECT_EQ(utf8(s), "ab");
    // A null pattern empties the string and does not keep the earlier text.
    s.format(nullptr);
    EXPECT_TRUE(s.isEmpty());
}

TEST(WStringNumbers, CLibraryParsing) {
    struct Case {
        const char* text;
        int base;
        int32_t value;
        bool ok;
    };
    // Blanks are dropped before parsing, even between digits, so "1 2" reads as 12. Trailing
    // letters keep the value read so far but clear the flag, and a value out of range is held at
    // the nearest limit. Base 0 takes the base from the prefix: 0x1F is 31 and 017 is 15.
    const Case cases[] = {
        {" 12 ", 10, 12, true},   {"12x", 10, 12, false},   {"", 10, 0, false},
        {"0x1F", 0, 31, true},    {"017", 0, 15, true},     {"-5", 10, -5, true},
        {"1 2", 10, 12, true},    {"   ", 10, 0, false},    {"99999999999", 10, INT32_MAX, false},
        {"-99999999999", 10, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected flag, so a call that failed to set it would be
        // noticed.
        bool ok = !c.ok;
        EXPECT_EQ(W(c.text).toLong(c.base, &ok), c.value);
        EXPECT_EQ(ok, c.ok);
    }
    bool ok = true;
    // One such unit rejects the whole text: the result is 0, not the leading 1.
    EXPECT_EQ(FXWString(u"1\u01002").toLong(10, &ok), 0);  // a unit above 255
    EXPECT_FALSE(ok);
    EXPECT_EQ(W("7").toLong(), 7);  // no place for ok

    struct UCase {
        const char* text;
        uint32_t value;
        bool ok;
    };
    // The largest value appears three times and the flag tells the cases apart: 4294967296 is too
    // large and fails, while -1 wraps around and succeeds, as strtoul does.
    const UCase unsigned_cases[] = {
        {"4294967295", 4294967295u, true}, {"4294967296", 4294967295u, false}, {"-1", 4294967295u, true},
        {"ff", 0, false},
    };
    for (const UCase& c : unsigned_cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(W(c.text).toULong(10, &ok), c.value);
        EXPECT_EQ(ok, c.ok);
    }
    EXPECT_EQ(W("ff").toULong(16, &ok), 255u);
    EXPECT_TRUE(ok);
}

TEST(WStringNumbers, LocaleParsing) {
    EXPECT_EQ(W("abc").toInt(), 0);
    EXPECT_EQ(W("7").toInt(), 7);  // a failed parse does not stick
    EXPECT_EQ(W("1,234").toInt(), 1234);
    // The fraction is cut off towards zero; rounding would give -3.
    EXPECT_EQ(W("-2.9").toInt(), -2);
    EXPECT_EQ(W("1e20").toInt(), INT32_MAX);
    EXPECT_EQ(W("4,294,967,295").toUInt(), 4294967295u);
    // A negative number becomes 0 here, unlike in toULong, where it wraps.
    EXPECT_EQ(W("-3").toUInt(), 0u);
    EXPECT_DOUBLE_EQ(W("3").toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(W("1,234.5").toDouble(), 1234.5);
    EXPECT_FLOAT_EQ(W("0.25").toFloat(), 0.25f);
    EXPECT_DOUBLE_EQ(W("").toDouble(), 0.0);
}

TEST(WStringNumbers, Output) {
    struct Case {
        FXWString text;
        const char* expected;
    };
    // Only base 10 gets a sign and grouping; other bases print the 32 bits as unsigned, so -1
    // becomes FFFFFFFF, and base 17 is refused with an empty string. For fractions the last
    // argument picks the style: 0 fixed digits, 1 without trailing zeros, 2 with an exponent, and
    // 3 gives an empty string.
    const Case cases[] = {
        {FXWString::fromUInt(255, 16), "FF"},
        {FXWString::fromUInt(0, 2), "0"},
        {FXWString::fromUInt(5, 2), "101"},
        {FXWString::fromUInt(4294967295u, 10), "4,294,967,295"},
        {FXWString::fromInt(-1, 16), "FFFFFFFF"},
        {FXWString::fromInt(-1234, 10), "-1,234"},
        {FXWString::fromInt(5, 17), ""},
        {FXWString::fromDouble(1.5, 6, 2), "1.500000E+00"},
        {FXWString::fromDouble(1.5, 2, 0), "1.50"},
        {FXWString::fromFloat(0.5f, 3, 1), "0.5"},
        {FXWString::fromDouble(1.5, 2, 3), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(c.text), c.expected);
}

TEST(WStringCompare, Suffix) {
    // The suffix comes first and is compared with the end of the second text, so 0 means that the
    // text ends with it. An empty suffix fits any text.
    EXPECT_EQ(fxcomparesuffix(W(".txt"), W("file.txt")), 0);
    EXPECT_NE(fxcomparesuffix(W(".txt"), W("file.log")), 0);
    EXPECT_EQ(fxcomparesuffix(W(""), W("x")), 0);
    // A longer text never reads before the other.
    EXPECT_NE(fxcomparesuffix(W("long.txt"), W(".txt")), 0);
}

}  // namespace

}  // namespace wstring_test
