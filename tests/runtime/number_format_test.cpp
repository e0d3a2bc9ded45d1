/*
 * Checks how sizes and numbers become text: the choice of unit, the fraction digits, the locale's
 * separators and plain hex or decimal digits. The formats are shared globals made from ICU's
 * default locale, so a change of locale takes effect only after they are made again. Unit names
 * are read from the message catalogue, which keeps the expected texts independent of their
 * wording. The format objects return the length of the full text, even where a buffer holds less.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <clocale>
#include <cmath>
#include <string>

#include "runtime/format_globals.h"
#include "runtime/message_catalogue.h"
#include "runtime/number_format.h"
#include "runtime/size_format.h"

namespace number_format_test {

using namespace Processor;

namespace {

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

String unit_text(int number) { return String(message_text(number)); }

constexpr double KiB = 1024.0;
constexpr double MiB = KiB * 1024;
constexpr double GiB = MiB * 1024;
constexpr double TiB = GiB * 1024;
constexpr double PiB = TiB * 1024;

TEST(SizeFormat, UnitIndexAndFractionDigits)
{
    // A unit is kept up to and including 999 of it: 999 KiB stays in unit 1, and one byte more
    // moves to unit 2. The search starts at the minimum, so 10 bytes from unit 2 stay there, and
    // it ends at unit 4 however large the value.
    struct Unit {
        double value;
        int minimum;
        int unit;
    } units[] = {
        {0, 0, 0},           {999, 0, 0},          {1000, 0, 1},     {999 * KiB, 0, 1}, {999 * KiB + 1, 0, 2},
        {999 * MiB, 0, 2},   {999 * MiB + 1, 0, 3}, {999 * GiB + 1, 0, 4}, {999 * TiB, 0, 4}, {5 * PiB, 0, 4},   {10, 2, 2},
        {5 * GiB, 1, 3},
    };
    for (const Unit& u : units)
        EXPECT_EQ(size_unit_index(u.value, u.minimum), u.unit) << u.value << " from unit " << u.minimum;

    // Fewer fraction digits are given as the scaled number grows: 1.5 allows three, 15 two and 150
    // one. The maximum caps this, so 1536 with a maximum of 1 gets one digit.
    struct Digits {
        double value;
        int unit;
        int maximum;
        int digits;
    } digits[] = {
        {1536, size_unit_auto, 1000, 3}, {1536, size_unit_auto, 1, 1}, {1536, 0, 1000, 0},
        {150 * KiB, 1, 1000, 1},         {15 * KiB, 1, 1000, 2},       {1000, 0, 1000, 0},
        {999, 0, 1000, 1},               {0, size_unit_auto, 1000, 3}, {5 * PiB, 4, 1000, 0},
    };
    for (const Digits& d : digits)
        EXPECT_EQ(size_fraction_digits(d.value, d.unit, d.maximum), d.digits)
            << d.value << " in unit " << d.unit << " at most " << d.maximum;
}

TEST(SizeFormat, TextIsTheScaledNumberAndTheUnitText)
{
    init_format_globals();
    // The number is the size divided by 1024 to the power of the unit. 1000 bytes pass the limit
    // of 999 and become 1000 / 1024 = 0.9765625, shown with three digits as 0.977. Beyond the last
    // unit the number itself grows: 5 PiB is 5,120 of unit 4.
    struct Case {
        double value;
        int unit;
        int digits;
        const char16_t* number;
        int unit_message;
    } cases[] = {
        {1536, size_unit_auto, size_digits_auto, u"1.5", 364},
        {0, size_unit_auto, size_digits_auto, u"0", 362},
        {999, size_unit_auto, size_digits_auto, u"999", 362},
        {1000, size_unit_auto, size_digits_auto, u"0.977", 364},
        {1536, 0, size_digits_auto, u"1,536", 362},
        {1.75 * MiB, 2, 1, u"1.8", 365},
        {1.75 * MiB, 2, 0, u"2", 365},
        {2.5 * GiB, size_unit_auto, size_digits_auto, u"2.5", 363},
        {4 * TiB, size_unit_auto, size_digits_auto, u"4", 366},
        {5 * PiB, size_unit_auto, size_digits_auto, u"5,120", 366},
        {512 * KiB, 1, size_digits_auto, u"512", 364},
        // A block size shown in unit 1 whatever its size.
        {512, 1, size_digits_auto, u"0.5", 364},
        // Out-of-range unit and digits count as automatic.
        {1536, 9, 7, u"1.5", 364},
    };
    for (const Case& c : cases) {
        String expected(c.number);
        expected += unit_text(c.unit_message);
        EXPECT_EQ(utf8(format_size(c.value, c.unit, c.digits)), utf8(expected))
            << c.value << " unit " << c.unit << " digits " << c.digits;
    }
}

TEST(SizeFormat, UnitTablesAndTexts)
{
    // Message numbers in unit order, which is not their numeric order: 363 belongs to unit 3 and
    // comes after 365.
    const int messages[] = {362, 364, 365, 363, 366};
    for (int k = 0; k < size_unit_count; ++k) {
        // Exact comparison of doubles works here because powers of 1024, and 999 times them, are
        // represented without rounding.
        EXPECT_EQ(size_unit(k), std::pow(1024.0, k));
        EXPECT_EQ(size_unit_limit(k), 999 * std::pow(1024.0, k));
        EXPECT_EQ(size_unit_text(k), unit_text(messages[k]));
        EXPECT_FALSE(size_unit_text(k).isEmpty()) << "unit " << k << " has no text in the catalogue";
    }
    EXPECT_EQ(size_unit_symbol(2), u'M');
    // Passing false asks for the lower-case letter.
    EXPECT_EQ(size_unit_symbol(4, false), u't');
}

// The formats follow ICU's default locale at the time they are made, not
// the machine's: the test main pins en_US; here another is pinned for a while.
TEST(FormatGlobals, FollowIcuDefaultLocale)
{
    // Making the globals sets the C library's locale from the environment;
    // the rest of the run keeps the one it had.
    std::string c_locale = std::setlocale(LC_ALL, nullptr);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_TRUE(init_format_globals());
    std::string german = utf8(format_size(1536));
    std::string grouped = utf8(format_number(1234567.25));
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // The formats made above still follow German rules after the default is switched back, so they
    // have to be made once more for this test's last checks and for later tests.
    EXPECT_TRUE(init_format_globals());
    std::setlocale(LC_ALL, c_locale.c_str());

    EXPECT_EQ(german, "1,5" + utf8(unit_text(364)));
    // German swaps the two separators: dots group the thousands and a comma starts the fraction.
    EXPECT_EQ(grouped, "1.234.567,25");
    EXPECT_EQ(utf8(format_number(1234567.25)), "1,234,567.25");
    EXPECT_EQ(utf8(format_percent(0.25)), "25%");
}

TEST(FormatGlobals, FreedFormatsAreMadeAgainOnUse)
{
    // No init call follows. The first use has to make the formats itself.
    free_format_globals();
    EXPECT_EQ(utf8(format_size(1536)), "1.5" + utf8(unit_text(364)));
    EXPECT_NE(shared_number_format(), nullptr);
    // A null format gives an empty text and no failure.
    EXPECT_EQ(utf8(format_double(3.5, nullptr)), "");
    EXPECT_EQ(utf8(format_double(2.0 / 3.0, fraction_number_format(2))), "0.67");
    EXPECT_EQ(utf8(format_double(2.0 / 3.0, fraction_number_format(0))), "1");
}

TEST(NumberFormatObjects, HexDigitsOfIntegersOnly)
{
    auto hex = CreateNumberFormat(true);
    String out(u"old");
    // The result is the number of characters, and the earlier content "old" is replaced, not
    // extended.
    EXPECT_EQ(hex->Format(out, FormatValue::Int32(255)), 2);
    EXPECT_EQ(utf8(out), "FF");
    hex->Format(out, FormatValue::Int32(0));
    EXPECT_EQ(utf8(out), "0");
    // A 32-bit value keeps its width: -1 gives eight F digits, not the sixteen of a 64-bit value.
    hex->Format(out, FormatValue::Int32(-1));
    EXPECT_EQ(utf8(out), "FFFFFFFF");
    hex->Format(out, FormatValue::UInt64(0xFEDCBA9876543210ull));
    EXPECT_EQ(utf8(out), "FEDCBA9876543210");
    EXPECT_EQ(hex->Format(out, FormatValue::Double(1.5)), 0);
    EXPECT_TRUE(out.isEmpty());

    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    // A double is refused even when it is whole. The buffer keeps its "#", whereas the string
    // version above empties its output.
    EXPECT_EQ(hex->FormatToBuffer(buffer, 4, FormatValue::Double(255.0)), 0);
    EXPECT_EQ(buffer[0], u'#');
    // Never past the capacity; the full length comes back.
    EXPECT_EQ(hex->FormatToBuffer(buffer, 2, FormatValue::Int32(0x12345)), 5);
    EXPECT_EQ(std::u16string(buffer, 4), u"12##");

    // The same class with base 10 also reads the bits as unsigned, so -1 becomes 2^32 - 1.
    NumberFormatHEX decimal(10);
    decimal.Format(out, FormatValue::Int32(-1));
    EXPECT_EQ(utf8(out), "4294967295");
}

TEST(NumberFormatObjects, LocaleNumbersAndPlainUnsignedDigits)
{
    auto number = CreateNumberFormat(false);
    String out;
    EXPECT_EQ(number->Format(out, FormatValue::Int32(1234567)), 9);
    EXPECT_EQ(utf8(out), "1,234,567");
    number->Format(out, FormatValue::Double(1.5));
    EXPECT_EQ(utf8(out), "1.5");
    // The largest 64-bit value does not fit a signed integer. It comes out as plain digits without
    // the grouping that the Int32 case shows.
    number->Format(out, FormatValue::UInt64(18446744073709551615ull));
    EXPECT_EQ(utf8(out), "18446744073709551615");
    FormatValue unknown;
    // A type the formatter does not know yields length 0.
    unknown.type = 9;
    EXPECT_EQ(number->Format(out, unknown), 0);

    char16_t buffer[3];
    EXPECT_EQ(number->FormatToBuffer(buffer, 3, FormatValue::Int32(1234567)), 9);
    EXPECT_EQ(std::u16string(buffer, 3), u"1,2");
}

}  // namespace

}  // namespace number_format_test
