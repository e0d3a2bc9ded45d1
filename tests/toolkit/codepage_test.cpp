/*
 * Checks the conversions between UTF-16 and byte code pages, which run on ICU converters. One pair
 * of functions allocates the result and returns its length with the terminator, or 0 on failure.
 * The other fills the caller's buffer and returns the length without the terminator, or -1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "toolkit/codepage.h"

namespace codepage_test {

namespace {

TEST(CodePage, ConverterOpenedOnceForOneName) {
    UConverter* first = fxgetconverter("ISO-8859-2");
    ASSERT_NE(first, nullptr);
    // A mark on the converter survives only if the second call reuses it.
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(first, "#", 1, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    UConverter* second = fxgetconverter("ISO-8859-2");
    EXPECT_EQ(second, first);
    char subst[4] = {};
    // Carries the buffer's capacity into the call and the used length out of it.
    int8_t length = sizeof subst;
    status = U_ZERO_ERROR;
    ucnv_getSubstChars(second, subst, &length, &status);
    EXPECT_EQ(std::string(subst, length), "#");

    EXPECT_NE(fxgetconverter(nullptr), nullptr);
    EXPECT_EQ(fxgetconverter(nullptr), fxgetconverter(nullptr));
    EXPECT_EQ(fxgetconverter("no-such-code-page"), nullptr);
    // A failed open does not spoil the next one.
    EXPECT_NE(fxgetconverter("UTF-8"), nullptr);
}

TEST(CodePage, WholeTextConversions) {
    std::unique_ptr<char[]> bytes;
    // Three characters, one byte each in this code page, plus the terminator.
    EXPECT_EQ(fxutf16tocodepage(bytes, u"Zo\u0161", "ISO-8859-2"), 4);
    EXPECT_STREQ(bytes.get(), "Zo\xb9");
    EXPECT_EQ(fxutf16tocodepage(bytes, u"\u20ac", "UTF-8"), 4);
    EXPECT_STREQ(bytes.get(), "\xe2\x82\xac");
    EXPECT_EQ(fxutf16tocodepage(bytes, nullptr, "UTF-8"), 0);
    EXPECT_EQ(bytes, nullptr);
    // Both failures return 0, but null text leaves a null pointer, while an unknown code page
    // leaves an empty string that can still be read.
    EXPECT_EQ(fxutf16tocodepage(bytes, u"abc", "no-such-code-page"), 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], '\0');
    // Stateful code pages write escape sequences: more bytes than units.
    EXPECT_GT(fxutf16tocodepage(bytes, u"\u3042\u3044a\u3046", "ISO-2022-JP"), 5);

    std::unique_ptr<char16_t[]> units;
    EXPECT_EQ(fxcodepagetoutf16(units, "Zo\xb9", "ISO-8859-2"), 4);
    EXPECT_EQ(std::u16string(units.get()), u"Zo\u0161");
    EXPECT_EQ(fxcodepagetoutf16(units, "x", "no-such-code-page"), 0);
    EXPECT_EQ(units[0], u'\0');
    EXPECT_EQ(fxcodepagetoutf16(units, nullptr, "UTF-8"), 0);
    EXPECT_EQ(units, nullptr);
}

TEST(CodePage, CallerBuffersAreNeverOverrun) {
    char small[4];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(fxconvertfromutf16(small, 3, u"abcdef", 6, "UTF-8"), -1);
    EXPECT_EQ(small[0], '\0');
    // Lies just past the size of 3 that was passed, so it must keep its mark.
    EXPECT_EQ(small[3], 'x');
    char fits[8];
    EXPECT_EQ(fxconvertfromutf16(fits, sizeof fits, u"ab", 2, "UTF-8"), 2);
    EXPECT_STREQ(fits, "ab");
    char16_t wide[3];
    EXPECT_EQ(fxconverttoutf16(wide, 2, "abc", 3, "UTF-8"), -1);
    // Just enough room: two units and the terminator.
    EXPECT_EQ(fxconverttoutf16(wide, 3, "ab", 2, "UTF-8"), 2);
    EXPECT_EQ(std::u16string(wide), u"ab");
    EXPECT_EQ(fxconverttoutf16(wide, 3, "ab", 2, "no-such-code-page"), -1);
}

TEST(CodePage, WideCopy) {
    // The character beyond U+FFFF takes two UTF-16 units, and the copy keeps them apart even where
    // wchar_t could hold it whole.
    auto wide = fxwidecopy(FXWString(u"a\U0001F600"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_EQ(wide[1], 0xD83D);  // each unit on its own
    EXPECT_EQ(wide[2], 0xDE00);
    EXPECT_EQ(wide[3], L'\0');
}

}  // namespace

}  // namespace codepage_test
