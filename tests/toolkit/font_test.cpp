// Fonts, their descriptions, fitting text to a width and word layout.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/app.h"
#include "toolkit/fit_text.h"
#include "toolkit/font.h"
#include "toolkit/font_desc.h"
#include "toolkit/word_layout.h"

namespace font_test {

namespace {

// Every unit 10 pixels wide, lines 13 high: widths the cases can count.
class FixedFont : public FXFont {
public:
    FixedFont() : FXFont(nullptr, FXWString(u"fixed")) {}
    // The characters are never looked at, only their number, so an expected width is ten times the
    // count of units.
    int32_t getTextWidth(const char16_t*, int32_t n) const override { return 10 * n; }
    int32_t getFontHeight() const override { return 13; }
};

TEST(Font, UncreatedFontAndStoredSize) {
    // The constructor takes 9 and stores 90, ten times the size, while the weight is stored as
    // given. Until create() the metrics are placeholders: height and ascent 1, and width 0 for
    // whatever text.
    FXFont font(nullptr, FXWString(u"helvetica"), 9, 700);
    EXPECT_EQ(font.getSize(), 90u);
    EXPECT_EQ(font.getWeight(), 700u);
    EXPECT_EQ(font.getFontHeight(), 1);
    EXPECT_EQ(font.getFontAscent(), 1);
    EXPECT_EQ(font.getTextWidth(FXWString(u"wide text")), 0);
    EXPECT_EQ(font.getMinChar(), 1u);
    EXPECT_EQ(font.getMaxChar(), 255u);

    // This constructor drops FONTHINT_X11 and keeps the other hint.
    FXFont described(nullptr, FXWString(u"x"), 12, 400, 0, 0, 0, FONTHINT_X11 | FONTHINT_SPECIAL);
    EXPECT_EQ(described.getHints(), static_cast<uint32_t>(FONTHINT_SPECIAL));
}

TEST(Font, CreatedFontMeasuresWithTheContainer) {
    FXFont font(nullptr, FXWString(u"helvetica"), 11);
    font.create();
    ASSERT_NE(font.handle(), nullptr);
    EXPECT_GT(font.getFontHeight(), 1);
    const int32_t one = font.getTextWidth(FXWString(u"m"));
    EXPECT_GT(one, 0);
    // Holds only if the widths of single characters simply add up, with nothing taken off between
    // neighbours.
    EXPECT_EQ(font.getTextWidth(FXWString(u"mm")), 2 * one);
    font.destroy();
    EXPECT_EQ(font.handle(), nullptr);
    // destroy() brings back the placeholder metrics of a font that was not created.
    EXPECT_EQ(font.getFontHeight(), 1);
}

TEST(Font, DescriptionRoundTrip) {
    // The three values after the weight are all different, so two fields swapped on the way out or
    // back would show.
    FXFont font(nullptr, FXWString(u"courier"), 10, 400, 1, 2, 3, FONTHINT_SPECIAL);
    FXFontDesc desc;
    font.getFontDesc(desc);
    FXWString text;
    EXPECT_TRUE(fxunparsefontdesc(text, desc));
    EXPECT_EQ(text, FXWString(u"[courier] 100 400 1 2 3 1"));
    FXFontDesc back;
    ASSERT_TRUE(fxparsefontdesc(back, text));
    // A description already holds the stored size, so this constructor must not multiply again:
    // 100 stays 100, where the size 10 given above became 100.
    FXFont copy(nullptr, back);
    EXPECT_EQ(copy.getName(), FXWString(u"courier"));
    EXPECT_EQ(copy.getSize(), 100u);
    EXPECT_EQ(copy.getSlant(), 1u);
    EXPECT_EQ(copy.getSetWidth(), 3u);
}

TEST(Font, ParseDescription) {
    struct Case {
        const char16_t* text;
        bool ok;
    } cases[] = {
        {u"[helvetica] 90 400 1 0 0 0", true},
        {u"[DejaVu Sans] 120 700 0 0 0 1", true},
        {u"helvetica 90 400 1 0 0 0", false},
        {u"[helvetica] 90 400 1 0 0", false},
        {u"", false},
        {u"[] 90 400 1 0 0 0", false},
        // 47 units fit the description, 48 do not.
        {u"[abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstu] 1 2 3 4 5 6", true},
        {u"[abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv] 1 2 3 4 5 6", false},
    };
    // A valid text is a non-empty face in brackets followed by six numbers. The refused rows lack
    // the brackets, the sixth number, the whole text or the face, or have a face one unit too
    // long. The length in the message tells which row failed.
    for (const Case& c : cases) {
        FXFontDesc desc;
        EXPECT_EQ(fxparsefontdesc(desc, FXWString(c.text)), c.ok) << FXWString(c.text).length();
    }
    FXFontDesc desc;
    ASSERT_TRUE(fxparsefontdesc(desc, FXWString(u"[DejaVu Sans] 120 700 0 0 0 1")));
    // The brackets let a face contain a blank without being split.
    EXPECT_EQ(FXWString(desc.face), FXWString(u"DejaVu Sans"));
    EXPECT_EQ(desc.size, 120u);
    EXPECT_EQ(desc.weight, 700u);
    EXPECT_EQ(desc.hints, 1u);
}

// EXPECT_DEATH runs its statement in a child process, so the same font can serve several checks
// here.
TEST(FontDeath, MetricsTheDisplayCannotAnswer) {
    FXFont font(nullptr, FXWString(u"helvetica"));
    EXPECT_DEATH(font.getFontDescent(), "FXFont::getFontDescent called!");
    EXPECT_DEATH(font.getTextWidth(nullptr, 3), "FXFont::getTextWidth: NULL string argument");
    EXPECT_DEATH(font.getTextHeight(u"a", 1), "FXFont::getTextHeight called!");
    FXFont described(nullptr, FXWString(u"x"));
    FXFontDesc desc;
    described.getFontDesc(desc);
    // The hint has to come in through a description, since the constructor would drop it.
    // setFontDesc() accepts it, and the program ends only when create() acts on it.
    desc.hints = FONTHINT_X11;
    described.setFontDesc(desc);
    EXPECT_DEATH(described.create(), "FXFont::create: this method of font selection not supported.");
}

TEST(FitText, FittingAndCutTexts) {
    FixedFont font;
    // Starts as true so that the check for false proves that fitText wrote it.
    bool truncated = true;
    int32_t width = 100;
    // The width goes in as the room available and comes back as the width of the returned text, so
    // it has to be set again before each call.
    EXPECT_EQ(fitText(FXWString(u"abc"), &font, width, true, &truncated), FXWString(u"abc"));
    EXPECT_EQ(width, 30);
    EXPECT_FALSE(truncated);

    // Room for "ab" but not "ab ": the first word alone, at its width.
    width = 25;
    EXPECT_EQ(fitText(FXWString(u"ab cd"), &font, width, false, &truncated), FXWString(u"ab"));
    EXPECT_EQ(width, 20);
    EXPECT_TRUE(truncated);

    // With dots: the prefix narrower than the room left beside them.
    width = 65;
    // The dots take 30 of the 65, which leaves 35: "abc" at 30 fits, "abcd" at 40 does not, and 30
    // + 30 gives the 60 below. The flag for truncation may be null.
    EXPECT_EQ(fitText(FXWString(u"abcdefgh"), &font, width, true, nullptr), FXWString(u"abc..."));
    EXPECT_EQ(width, 60);

    // Not even one unit fits: one unit stays, at its own width.
    width = 5;
    EXPECT_EQ(fitText(FXWString(u"abcd"), &font, width, false, nullptr), FXWString(u"a"));
    // The result can be wider than the room that was given, here 10 against 5, so a caller cannot
    // take the returned width as bounded by what it passed in.
    EXPECT_EQ(width, 10);
}

class WordLayoutTest : public ::testing::Test {
protected:
    // Lines hold only positions, from start up to but not including end, so the text passed here
    // must be the one last given to setText().
    std::vector<FXWString> LineTexts(const FXWString& text, const FXWordLayout& layout) {
        std::vector<FXWString> out;
        for (const FXLayoutLine& line : layout.lines()) out.emplace_back(text, line.start, line.end - line.start);
        return out;
    }
    // The layout keeps to the application and font declared before it, so they are built first and
    // destroyed last.
    FXApp app;
    FixedFont font;
    FXWordLayout layout{&app, &font};
};

TEST_F(WordLayoutTest, WordsAndNaturalSize) {
    const FXWString text(u"one two\nthree");
    layout.setText(text);
    ASSERT_EQ(layout.words().size(), 3u);
    // The width counts the trailing blank: "one " is 4 units, 40, of which blankWidth is 10.
    EXPECT_EQ(layout.words()[0].width, 40);
    EXPECT_EQ(layout.words()[0].blankWidth, 10);
    EXPECT_EQ(layout.words()[0].flags, FXLayoutWord::BLANK);
    EXPECT_EQ(layout.words()[1].end, 7);  // the newline is not part of it
    EXPECT_EQ(layout.words()[1].flags, FXLayoutWord::NEWLINE);
    EXPECT_EQ(layout.hardLines(), 2);
    // The widest hard line decides, "one two" with 7 units against "three" with 5; the height is 2
    // lines of 13.
    EXPECT_EQ(layout.getNaturalWidth(), 70);
    EXPECT_EQ(layout.getNaturalHeight(), 26);
}

TEST_F(WordLayoutTest, OneLinePerWordWhenNothingFits) {
    const FXWString text(u"alpha beta gamma");
    layout.setText(text);
    // Narrower than a single unit, yet no word is split: each gets a line, and 3 lines of 13 make
    // the height of 39.
    layout.layout(3);
    EXPECT_EQ(LineTexts(text, layout), (std::vector<FXWString>{u"alpha ", u"beta ", u"gamma"}));
    EXPECT_EQ(layout.lines()[0].width, 50);  // without the trailing blank
    EXPECT_EQ(layout.getHeight(), 39);
}

TEST_F(WordLayoutTest, HardLines) {
    const FXWString text(u"ab cd\nef");
    layout.setText(text);
    EXPECT_EQ(layout.hardLines(), 2);
    // With this much room only the newline can break the text, and it belongs to neither line.
    layout.layout(1000);
    EXPECT_EQ(LineTexts(text, layout), (std::vector<FXWString>{u"ab cd", u"ef"}));
    EXPECT_EQ(layout.getWidth(), 50);
}

TEST_F(WordLayoutTest, GreedyFill) {
    const FXWString text(u"aa bb cc dd");
    layout.setText(text);
    layout.layout(60);  // "aa bb " is 60 wide with its blank
    // With "cc" the first line would need at least 80, so that word opens the second line.
    EXPECT_EQ(LineTexts(text, layout), (std::vector<FXWString>{u"aa bb ", u"cc dd"}));
    EXPECT_EQ(layout.lines()[0].width, 50);
}

TEST_F(WordLayoutTest, Align) {
    const FXWString text(u"abcd\nabcdefghijkl");
    layout.setText(text);
    layout.layout(1000);
    ASSERT_EQ(layout.lines().size(), 2u);
    struct Case {
        int32_t mode, narrow, wide;
    } cases[] = {{LAYOUT_ALIGN_CENTER, 30, 0}, {LAYOUT_ALIGN_RIGHT, 60, -20}, {LAYOUT_ALIGN_LEFT, 0, 0}, {7, 0, 0}};
    for (const Case& c : cases) {
        layout.align(100, c.mode);
        EXPECT_EQ(layout.lines()[0].x, c.narrow) << c.mode;
        EXPECT_EQ(layout.lines()[1].x, c.wide) << c.mode;
    }
}

TEST_F(WordLayoutTest, HeightForWidthKeepsTheLines) {
    const FXWString text(u"aa bb cc");
    layout.setText(text);
    layout.layout(1000);
    // Only a question: three lines of 13 would be needed, but the single line made by layout(1000)
    // must still be there afterwards, ending at 8, the length of the text.
    EXPECT_EQ(layout.getHeightForWidth(1), 39);
    ASSERT_EQ(layout.lines().size(), 1u);
    EXPECT_EQ(layout.lines()[0].end, 8);
}

}  // namespace

}  // namespace font_test
