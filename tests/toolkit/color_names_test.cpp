/*
 * Checks the colour table, the reading of names and # forms, the way back from a colour to its
 * name, and the driver commands built on both. An FXColor holds alpha, blue, green and red from
 * the high byte down, so the values look reversed beside the text: #102030 is FF302010. Colour 0
 * stands for "no colour", both for text that names none and for the table's own entry of that
 * kind.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>

#include "temp_dir.h"
#include "toolkit/color_names.h"

namespace color_names_test {

namespace {

std::string utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

TEST(ColorTable, NamesAscendAndNameTheirEntries) {
    const FXNamedColor* table = fxcolortable();
    EXPECT_EQ(utf8(FXWString(table[0].name)), "AliceBlue");
    EXPECT_EQ(table[0].color, 0xFFFFF8F0u);
    // Strictly ascending, which also rules out names that differ only in case. The look-up by
    // halving depends on this order.
    for (int32_t i = 1; i < kColorTableSize; ++i)
        EXPECT_LT(FXWString::compareNoCaseText(table[i - 1].name, table[i].name), 0) << i;
    // Every name finds its own entry's colour, the look-up by halving
    // included.
    for (int32_t i = 0; i < kColorTableSize; ++i)
        EXPECT_EQ(fxcolorbyname(FXWString(table[i].name)), table[i].color) << i;
    for (int32_t i = 0; i < kColorTableSize; ++i)
        EXPECT_EQ(table[i].color == 0, i == kNoColorEntry) << i;
}

TEST(ColorByName, NamesAndForms) {
    struct Case {
        const char16_t* name;
        FXColor color;
    };
    // The digits after # are shared out evenly over three channels, or four with alpha last; five
    // digits fit neither. Twelve are read as three channels of four, not four of three, so
    // #ffff00000000 is opaque red. A single digit is doubled: in #fff0 each f becomes FF and the
    // alpha 00.
    const Case cases[] = {
        {u"LightGoldenrodYellow", 0xFFD2FAFA},
        {u" light GOLDENrod\tyellow ", 0xFFD2FAFA},
        {u"L i g h t B l u e", 0xFFE6D8AD},
        {u"gray100", 0xFFFFFFFF},
        {u"Grey5", 0xFF0D0D0D},
        {u"#fff", 0xFFFFFFFF},
        {u"#fff0", 0x00FFFFFF},
        {u"#12345", 0},
        {u"#ffff00000000", 0xFF0000FF},
        {u"#102030", 0xFF302010},
        {u"#10203040", 0x40302010},
        {u"#FFF000800", 0xFF8000FF},  // 3 digits a channel: divided by 16
        {u"#ffff0000ffff8080", 0x80FF00FF},
        {u"#", 0},
        {u"", 0},
        // Digits that do not scan: that channel and the rest are 0.
        {u"#1g3", 0xFF000011},
        {u"#zzzzzz", 0xFF000000},
        // Between "LightBlue" and "LightBlue1": no colour.
        {u"LightBlue0", 0},
        {u"Aaaa", 0},
        {u"zzzz", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fxcolorbyname(FXWString(c.name)), c.color) << utf8(FXWString(c.name));
}

TEST(ColorByName, LongNamesGiveNoColor) {
    FXWString name(u"LightBlue");
    for (int i = 0; i < 200; ++i) name.append(u' ');
    EXPECT_EQ(fxcolorbyname(name), 0xFFE6D8ADu);  // white space does not count
    FXWString long_name;
    for (int i = 0; i < 104; ++i) long_name.append(u'a');
    EXPECT_EQ(fxcolorbyname(long_name), 0u);
    FXWString long_form(u"#");
    for (int i = 0; i < 500; ++i) long_form.append(u'f');
    EXPECT_EQ(fxcolorbyname(long_form), 0u);
}

TEST(ColorByName, CaseFoldingIgnoresATurkishDefaultLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr_TR"), status);
    const FXColor found = fxcolorbyname(FXWString(u"LIGHTBLUE"));
    // Put back before the check, since the default locale holds for the whole process.
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(found, 0xFFE6D8ADu);
}

TEST(ColorName, ColoursBackToNames) {
    const FXNamedColor* table = fxcolortable();
    // Entries 6 and 7 share one colour, and the lower index wins.
    EXPECT_EQ(fxcolorname(table[7].color), FXWString(table[6].name));  // first entry of the value
    // White, but not opaque, so it gets the digits with alpha at the end instead of a name.
    EXPECT_EQ(utf8(fxcolorname(0x80FFFFFF)), "#ffffff80");
    EXPECT_EQ(utf8(fxcolorname(0xFF030201)), "#010203");
    EXPECT_EQ(utf8(fxcolorname(0xFF0000FF)), "red");
    EXPECT_EQ(utf8(fxcolorname(0xFF000000)), "black");
    const FXWString none = fxcolorname(0);
    EXPECT_EQ(none, FXWString(table[kNoColorEntry].name));
    EXPECT_EQ(fxcolorbyname(none), 0u);
    // Only the full value 0 is "none"; an alpha of 01 is enough to get digits.
    EXPECT_EQ(utf8(fxcolorname(0x01000000)), "#00000001");
}

// The driver, run from a folder without a catalogue: it finds its own.
TEST(ColorDriver, ColourAndColourName) {
    wipertest::TempDir elsewhere;
    struct Case {
        std::string arguments;
        std::string output;
    };
    const Case cases[] = {
        {"colour 'light blue'", "ffe6d8ad\n"},
        {"colour '#fff0'", "00ffffff\n"},
        {"colour nosuchcolour", "00000000\n"},
        {"colour-name ffe6d8ad", "LightBlue\n"},
        {"colour-name 80ffffff", "#ffffff80\n"},
        {"colour-name 00000000", "none\n"},
    };
    // An unknown colour name still ends with status 0 and prints zeros. A malformed value, such as
    // the five digits below, makes the driver fail.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(wipertest::run_captured("cd " + wipertest::shell_quote(elsewhere.path()) + " && " +
                                              std::string(TKCORE_PATH) + " " + c.arguments,
                                          &out),
                  0);
        EXPECT_EQ(out, c.output) << c.arguments;
    }
    EXPECT_NE(wipertest::run_command(std::string(TKCORE_PATH) + " colour-name 12345 2>/dev/null"), 0);
}

}  // namespace

}  // namespace color_names_test
