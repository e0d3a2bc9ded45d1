/*
 * Checks the writers that put decimal and hex numbers into character buffers and the parser that
 * reads them back. Tables of width, value and flags drive the writers, and buffers filled with "#"
 * beforehand reveal which characters were touched. The parser is tested for accepted and refused
 * text, including that a refusal leaves the result alone. The 8-bit functions are compared with
 * the 16-bit ones on the same input.
 */
#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace number_text_test {

using namespace Processor;

namespace {

// The buffer as text up to the first 0 (or the whole used part when the
// writer did not terminate).
std::u16string written(const char16_t* buffer, int used, std::uint32_t flags)
{
    return flags & number_terminate ? std::u16string(buffer) : std::u16string(buffer, static_cast<std::size_t>(used));
}

TEST(NumberText, DecimalFieldsAndFlags)
{
    // Flag 1 aligns the digits to the right of the field, so 42 in ten places has eight blanks
    // before it and a length of 10. Flag 2 keeps the digits at the start, and the returned length
    // counts them alone. Flag 4 ends the text with a zero.
    struct Case {
        int width;  // 3, 5 or 10 digits
        std::uint32_t value;
        std::uint32_t flags;
        std::u16string text;
    } cases[] = {
        {10, 42, 4, u"42"},
        {10, 42, 1 | 4, u"        42"},
        {10, 0, 4, u"0"},
        {10, 0, 1 | 4, u"         0"},
        {10, 4294967295u, 4, u"4294967295"},
        {5, 65535, 4, u"65535"},
        {5, 7, 1 | 4, u"    7"},
        {3, 255, 4, u"255"},
        {3, 9, 1 | 4, u"  9"},
        // Filled with blanks first, then the digits from the start.
        {5, 42, 2 | 4, u"42"},
        {3, 5, 2, u"5"},
    };
    for (const Case& c : cases) {
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        // The width picks the function for 32, 16 or 8 bits. The casts lose nothing, as the
        // table's values fit their type.
        int used = c.width == 10   ? format_decimal_w(buffer, c.value, c.flags)
                   : c.width == 5 ? format_decimal_word_w(buffer, static_cast<std::uint16_t>(c.value), c.flags)
                                  : format_decimal_byte_w(buffer, static_cast<std::uint8_t>(c.value), c.flags);
        EXPECT_EQ(written(buffer, used, c.flags), c.text) << c.width << " digits of " << c.value << " flags " << c.flags;
        EXPECT_EQ(used, static_cast<int>(c.text.size()));
    }
}

TEST(NumberText, FillFlagBlanksTheWholeField)
{
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    format_decimal_word_w(buffer, 42, 2);
    // The field has five places: two digits and three blanks. The sixth character is still "#", so
    // without flag 4 not even a terminating zero is added.
    EXPECT_EQ(std::u16string(buffer, 6), u"42   #");
}

TEST(NumberText, HexFieldsAndMarks)
{
    // Flag 0x20 puts 0x in front, and 0x40 puts a 0 in front and an h behind, so eight digits
    // become ten characters either way. Flag 0x10 affects the letter of the mark alone; the digits
    // A to F are in upper case without it.
    struct Case {
        int width;  // 2, 4 or 8 digits
        std::uint32_t value;
        std::uint32_t flags;
        std::u16string text;
    } cases[] = {
        {8, 0x1F, 0x20 | 0x10 | 4, u"0X0000001F"},
        {8, 0x1F, 0x40 | 4, u"00000001Fh"},
        {8, 0x1F, 0x20 | 4, u"0x0000001F"},
        {8, 0x1F, 0x40 | 0x10 | 4, u"00000001FH"},
        {8, 0xDEADBEEF, 4, u"DEADBEEF"},
        {4, 0xabc, 4, u"0ABC"},
        {2, 0, 4, u"00"},
        {2, 0xF0, 0, u"F0"},
    };
    for (const Case& c : cases) {
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        int used = c.width == 8   ? format_hex_w(buffer, c.value, c.flags)
                   : c.width == 4 ? format_hex_word_w(buffer, static_cast<std::uint16_t>(c.value), c.flags)
                                  : format_hex_byte_w(buffer, static_cast<std::uint8_t>(c.value), c.flags);
        EXPECT_EQ(written(buffer, used, c.flags), c.text) << c.width << " digits of " << c.value;
        EXPECT_EQ(used, static_cast<int>(c.text.size()));
        // Checked for unterminated fields only, because a terminated one has its zero at this
        // position.
        if (!(c.flags & number_terminate)) {
            EXPECT_EQ(buffer[used], u'#') << "wrote past the field";
        }
    }
}

TEST(NumberText, EightBitTwinsWriteTheSameCharacters)
{
    char narrow[16];
    char16_t wide[16];
    for (std::uint32_t value : {0u, 7u, 255u, 65535u, 4000000000u}) {
        for (std::uint32_t flags : {4u, 1u | 4u, 0x20u | 4u, 0x40u | 0x10u | 4u}) {
            format_decimal(narrow, value, flags | 4);
            // Flag 4 is needed in each call here, since the comparisons read both buffers up to
            // the zero.
            format_decimal_w(wide, value, flags | 4);
            EXPECT_EQ(std::u16string(wide), std::u16string(narrow, narrow + std::char_traits<char>::length(narrow)));
            format_hex(narrow, value, flags | 4);
            format_hex_w(wide, value, flags | 4);
            EXPECT_EQ(std::u16string(wide), std::u16string(narrow, narrow + std::char_traits<char>::length(narrow)));
        }
        // The cast keeps the low byte, so 65535 is written as 255. Right alignment makes the
        // length three whatever the value.
        format_decimal_byte(narrow, static_cast<std::uint8_t>(value), 1 | 4);
        EXPECT_EQ(std::char_traits<char>::length(narrow), 3u);
        format_hex_word(narrow, static_cast<std::uint16_t>(value), 4);
        EXPECT_EQ(std::char_traits<char>::length(narrow), 4u);
    }
}

TEST(NumberText, ParseAcceptsDecimalAndBothHexForms)
{
    // The base counts for unmarked text only. A leading 0x or a trailing h means hex even when 10
    // is passed, so "1Fh" is 1 * 16 + 15 = 31. Zeros may stand before the x, which makes "00x10"
    // 16. Blanks at either end are skipped.
    struct Case {
        const char16_t* text;
        int base;
        std::uint64_t value;
    } cases[] = {
        {u" 0x1f ", 10, 31},
        {u"1Fh", 10, 31},
        {u"1fH  ", 10, 31},
        {u"0FFh", 10, 255},
        {u"0XFF", 10, 255},
        {u"00x10", 10, 16},
        {u"12", 10, 12},
        {u"\t 255", 10, 255},
        {u"ff", 16, 255},
        {u"777", 8, 511},
        {u"0", 10, 0},
        {u"18446744073709551615", 10, UINT64_MAX},
        {u"FFFFFFFFFFFFFFFFh", 10, UINT64_MAX},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a parser that returned true without storing a value would be
        // noticed.
        std::uint64_t out = 99;
        EXPECT_TRUE(parse_number_w(out, c.text, c.base)) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(out, c.value);
    }
}

TEST(NumberText, ParseRefusesMalformedText)
{
    // The decimal overflow case is 2^64, exactly one more than the largest value accepted above,
    // so the limit is tested from both sides.
    const char16_t* refused[] = {
        u"0x",     // no digits after the x
        u"1 2",    // blank inside the number
        u"",       // nothing
        u"   ",    // only blanks
        u"h",      // only the mark
        u"1h2",    // something after the h
        u"0x1x2",  // a second x
        u"1x5",    // x after a non-zero value
        u"x5",     // x before any digit
        u"0x1fh",  // both marks
        u"12a",    // a digit beyond the base
        u"1.5",    // not a digit at all
        u"-3",
        u"1,000",
        u"18446744073709551616",  // beyond 64 bits
        u"10000000000000000h",
    };
    for (const char16_t* text : refused) {
        // The result may be written only on success. 77 must still be there after each refusal.
        std::uint64_t out = 77;
        EXPECT_FALSE(parse_number_w(out, text, 10)) << std::string(text, text + std::char_traits<char16_t>::length(text));
        EXPECT_EQ(out, 77u) << "a refused text changed the result";
    }
    std::uint64_t out = 0;
    EXPECT_FALSE(parse_number_w(out, nullptr, 10));
    // Digits and letters together cover bases 2 to 36; 1 and 37 lie just outside.
    EXPECT_FALSE(parse_number_w(out, u"12", 1));
    EXPECT_FALSE(parse_number_w(out, u"12", 37));
}

TEST(NumberText, EightBitParserMatchesTheWideOne)
{
    std::uint64_t out = 0;
    // Samples both outcomes: the two hex forms, then a mark without digits and a blank inside the
    // number.
    EXPECT_TRUE(parse_number(out, " 0x1f ", 10));
    EXPECT_EQ(out, 31u);
    EXPECT_TRUE(parse_number(out, "1Fh", 10));
    EXPECT_EQ(out, 31u);
    EXPECT_FALSE(parse_number(out, "0x", 10));
    EXPECT_FALSE(parse_number(out, "1 2", 10));
}

}  // namespace

}  // namespace number_text_test
