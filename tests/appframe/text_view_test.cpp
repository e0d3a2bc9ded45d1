/*
 * Checks a text view from markup to pixels: what the parser keeps as text and styles, how segments
 * and lines are cut and placed, and how the view answers the mouse, the keys and its hot key. Most
 * tests go through the fixture's View, which parses the markup, creates the window and lays it
 * out, and then look segments up by their text with Find. Expected positions are computed from the
 * toolkit's own font widths, so they hold for whatever font is loaded. The shell owns the views,
 * and a recorder stands as their target to show which messages reach it.
 */
#include "appframe/text_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "graphics/keyboard.h"
#include "quorvel_fixture.h"
#include "runtime/memory_file.h"
#include "runtime/resources.h"
#include "toolkit/accel_table.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "widgets/button.h"
#include "widgets/scrollbar.h"

namespace text_view_test {

using toolkittest::Recorder;

// Copies by length, so control characters inside the text are kept.
std::u16string Units(const FXWString& text) { return std::u16string(text.getBuffer(), text.length()); }

// Holds the shell and the recording target that the views of a test share. A test may make several
// views; they stay in the shell until TearDown deletes it.
class TextViewTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        shell_ = new FXShell(app.get(), 0, 0, 0, 640, 480);
        target_ = std::make_unique<Recorder>(app.get(), 0);
    }
    void TearDown() override {
        delete shell_;
        shell_ = nullptr;
        // Gives the hooks that create installed back.
        app->destroy();
    }

    // A created and laid-out view of that size at (10, 10) with the text.
    FXQTextView* View(const char16_t* markup, int32_t width = 300, int32_t height = 200, uint32_t options = 0) {
        // The first view creates and shows the shell and is created along with it; later ones find
        // the shell created and have to be created on their own. The size is set before the layout
        // because the wrap width follows from it.
        auto* view = new FXQTextView(shell_, target_.get(), kViewId, options, 10, 10, width, height);
        last_result_ = view->setText(FXWString(markup));
        if (!shell_->created()) {
            shell_->create();
            shell_->show();
        } else {
            view->create();
        }
        view->position(10, 10, width, height);
        view->layout();
        return view;
    }

    int32_t W(const char16_t* text, bool bold = false) const {
        const FXFont* font = bold ? app->getBoldFont() : app->getNormalFont();
        return font->getTextWidth(FXWString(text));
    }
    // The measure in which indents, tab stops, table widths and pads are counted: an indent of 3
    // moves text by three times the width of an x.
    int32_t Unit() const { return W(u"x"); }

    static std::u16string SegmentText(const FXQTextView* view, size_t index) {
        const FXQTextSegment& segment = view->getSegments()[index];
        // Start and end are offsets into the parsed text, not into the markup, and the end is
        // exclusive.
        return Units(view->getText()).substr(static_cast<size_t>(segment.start),
                                             static_cast<size_t>(segment.end - segment.start));
    }
    // The segment holding that text, or none.
    static const FXQTextSegment* Find(const FXQTextView* view, const std::u16string& text) {
        // The whole segment must match, trailing blank included, so a word in mid-line is looked
        // up as "bb ". The first match wins. The pointer leads into the view's own list, so look
        // it up again after anything that lays the text out anew.
        for (size_t i = 0; i < view->getSegments().size(); ++i)
            if (SegmentText(view, i) == text) return &view->getSegments()[i];
        return nullptr;
    }
    // The line a segment was laid out on.
    static int32_t LineOf(const FXQTextView* view, const FXQTextSegment* segment) {
        // The index comes from the pointer's distance to the start of the list, so the segment
        // must belong to this very view. A line's first and last are both inclusive.
        const int32_t index = static_cast<int32_t>(segment - view->getSegments().data());
        for (size_t i = 0; i < view->getLines().size(); ++i)
            if (view->getLines()[i].first <= index && index <= view->getLines()[i].last) return static_cast<int32_t>(i);
        return -1;
    }

    FXEvent PointerAt(FXQTextView* view, const FXQTextSegment* segment) {
        FXEvent event;
        event.code = 1;
        event.win_x = static_cast<int16_t>(segment->x + 1 + view->getXPosition());
        event.win_y = static_cast<int16_t>(4 + LineOf(view, segment) * view->getLineHeight() + 2);
        return event;
    }

    static constexpr uint32_t kViewId = 7;
    FXShell* shell_ = nullptr;
    // Outlives the views, which hold a bare pointer to it: TearDown deletes the shell first, and
    // this goes with the fixture.
    std::unique_ptr<Recorder> target_;
    // Starts as -1, which is neither of the results the tests expect from setText, 1 and 0.
    int32_t last_result_ = -1;
};

// An unknown tag is no failure and stays in the text. Only a tag that is never closed makes
// setText return 0, and then the text is left empty, even the part before the tag.
TEST_F(TextViewTest, TagsBecomeControlCharactersOrStayText) {
    struct Case {
        const char16_t* markup;
        std::u16string text;
        int32_t result;
    };
    // The literal with \x03 is split in two because c is a hex digit and would otherwise be read
    // as part of the escape.
    const Case cases[] = {
        {u"a<B>b", u"a<B>b", 1},                  // upper case: no tag
        {u"a<foo>b", u"a<foo>b", 1},              // no such tag: shown whole
        {u"a<", u"a<", 1},                        // '<' last
        {u"<center>x", u"x", 1},                  // at the very start: no line feed
        {u"x<center>y", u"x\ny", 1},
        {u"x\n<center>y", u"x\ny", 1},            // a line feed before it already
        {u"<center><right>x", u"\nx", 1},
        {u"a<tab>b<column>c", u"a\tb\x03" u"c", 1},
        {u"a<b>b</b>c<nowrap>d</nowrap>", u"abcd", 1},
        {u"abc<b", u"", 0},                       // never closed
        {u"x<link url=a", u"", 0},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message. The narrowing is harmless, as the markup is plain
        // ASCII.
        SCOPED_TRACE(std::string(c.markup, c.markup + std::char_traits<char16_t>::length(c.markup)));
        FXQTextView* view = View(c.markup);
        EXPECT_EQ(last_result_, c.result);
        EXPECT_EQ(Units(view->getText()), c.text);
        for (const FXQTextSegment& segment : view->getSegments()) EXPECT_LE(segment.end, view->getText().length());
    }
    // Two alignment bits align nothing.
    FXQTextView* both = View(u"<center><right>x");
    // The text is "\nx", so index 1 is the x, whose style carries both bits at once. It still
    // starts at the left margin of 4.
    EXPECT_EQ(both->styleAt(1).flags & TEXTSTYLE_ALIGN_MASK, uint32_t{TEXTSTYLE_CENTER | TEXTSTYLE_RIGHT});
    EXPECT_EQ(both->getLines().size(), 2u);
    EXPECT_EQ(Find(both, u"x")->x, 4);
}

TEST_F(TextViewTest, AttributesSetTheStyle) {
    FXQTextView* view = View(u"<indent value=7>a</indent><indent>b<indent value=>c"
                             u"<tabpoint value=3>d<tabpoint value=>e</tabpoint>f"
                             u"<indent value=0x1F>g<indent value=017>h<indent value=abc>i"
                             u"<table width=12 pad=5>j</table>k");
    struct Case {
        char16_t at;
        int32_t indent;
        int32_t tab_point;
    };
    // An indent without a value keeps the last one even after a closing tag, so b has 7. An empty
    // value puts the indent back to 4 but leaves the tab point at 3, and only closing the tab
    // point restores 8. Numbers follow C notation: 0x1F is 31, 017 is 15, and abc reads as 0.
    const Case cases[] = {{u'a', 7, 8}, {u'b', 7, 8}, {u'c', 4, 8}, {u'd', 4, 3}, {u'e', 4, 3},
                          {u'f', 4, 8}, {u'g', 31, 8}, {u'h', 15, 8}, {u'i', 0, 8}};
    const std::u16string text = Units(view->getText());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.at));
        // Each letter occurs once in the parsed text, so its first position is the right one.
        const FXQTextStyle& style = view->styleAt(static_cast<int32_t>(text.find(c.at)));
        EXPECT_EQ(style.indent, c.indent);
        EXPECT_EQ(style.tabPoint, c.tab_point);
    }
    const FXQTextStyle& table = view->styleAt(static_cast<int32_t>(text.find(u'j')));
    EXPECT_EQ(table.tableWidth, 12);
    EXPECT_EQ(table.tablePad, 5);
    // Closing the table clears its flag and width and puts the pad back to 2.
    const FXQTextStyle& after = view->styleAt(static_cast<int32_t>(text.find(u'k')));
    EXPECT_EQ(after.tableWidth, 0);
    EXPECT_EQ(after.tablePad, 2);
    EXPECT_EQ(after.flags & TEXTSTYLE_TABLE, 0u);

    // The value runs on past a second equals sign. An attribute without text and a missing one
    // both give an empty string.
    EXPECT_EQ(Units(FXQTextView::getAttribute(FXWString(u"verb=go url=x=y"), u"url")), u"x=y");
    EXPECT_EQ(Units(FXQTextView::getAttribute(FXWString(u"value="), u"value")), u"");
    EXPECT_EQ(Units(FXQTextView::getAttribute(FXWString(u"size=3"), u"value")), u"");
}

TEST_F(TextViewTest, TextColoursFollowTheDefaultAsParsed) {
    // Never created or laid out, since the styles are settled by the parse alone.
    auto* view = new FXQTextView(shell_);
    view->setDefaultTextColor(0xFF112233);
    view->setLinkColor(0xFF00FF00);
    ASSERT_EQ(view->setText(FXWString(u"p<textcolor value=0xff0000ff>r</textcolor>d<link url=u>l</link>q"
                                      u"<textcolor value=>e<textcolor>f")),
              1);
    // The default changes after the parse. No style may pick up this value: each holds either the
    // marker for the default or a fixed colour.
    view->setDefaultTextColor(0xFF445566);
    const std::u16string text = Units(view->getText());
    auto color_at = [&](char16_t c) { return view->styleAt(static_cast<int32_t>(text.find(c))).color; };
    EXPECT_EQ(color_at(u'p'), TEXTVIEW_DEFAULT_COLOR);  // drawn in the colour of the day
    EXPECT_EQ(color_at(u'r'), 0xFF0000FFu);              // red
    // Closing a text colour stores the default as a fixed value, while closing a link, as for q,
    // goes back to the marker.
    EXPECT_EQ(color_at(u'd'), 0xFF112233u);              // the default as it was
    EXPECT_EQ(color_at(u'l'), 0xFF00FF00u);
    EXPECT_EQ(color_at(u'q'), TEXTVIEW_DEFAULT_COLOR);
    EXPECT_EQ(color_at(u'e'), 0xFF112233u);
    EXPECT_EQ(color_at(u'f'), 0xFF112233u);  // no attribute text: unchanged
    EXPECT_EQ(view->getLinks().size(), 1u);
}

TEST_F(TextViewTest, MarksAndStyleStartsCutSegments) {
    // A mark belongs to neither neighbour's text; it shows as a flag on the segment after it.
    FXQTextView* marks = View(u"ab<tab>cd<column>ef");
    ASSERT_EQ(marks->getSegments().size(), 3u);
    EXPECT_EQ(SegmentText(marks, 0), u"ab");
    EXPECT_EQ(marks->getSegments()[0].flags, 0u);
    EXPECT_EQ(SegmentText(marks, 1), u"cd");
    EXPECT_EQ(marks->getSegments()[1].flags, uint32_t{TEXTSEG_TAB});
    EXPECT_EQ(SegmentText(marks, 2), u"ef");
    EXPECT_EQ(marks->getSegments()[2].flags, uint32_t{TEXTSEG_COLUMN});

    FXQTextView* link = View(u"<link url=a>x</link> y\nz");
    // The link's end cuts between x and the blank, which gives four segments: x, the blank, y and
    // z. The line feed is kept as the forced end of y.
    ASSERT_EQ(link->getSegments().size(), 4u);
    EXPECT_EQ(SegmentText(link, 0), u"x");
    EXPECT_EQ(link->getSegments()[0].flags, uint32_t{TEXTSEG_BLANK});
    EXPECT_EQ(SegmentText(link, 1), u" ");
    EXPECT_EQ(link->getSegments()[1].flags, 0u);
    EXPECT_EQ(link->getSegments()[2].flags, uint32_t{TEXTSEG_FORCED_END});
    EXPECT_EQ(link->getHardLineCount(), 2);
}

TEST_F(TextViewTest, LinesAreAlignedWrappedAndPlaced) {
    const int32_t unit = Unit();
    const int32_t limit = 4 + 300 - 8;  // margin left plus the width for text

    // A justified paragraph ends every line but the last at the limit.
    FXQTextView* justified = View(u"<w>one two three four five six seven eight nine ten eleven twelve thirteen "
                                  u"fourteen fifteen sixteen seventeen eighteen nineteen twenty</w>");
    const auto& lines = justified->getLines();
    ASSERT_GE(lines.size(), 2u);
    const auto& segments = justified->getSegments();
    // Written as i + 1 < size to leave out the last line, which is not stretched.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const FXQTextSegment& last = segments[static_cast<size_t>(lines[i].last)];
        // The trimmed width leaves out the trailing blank, so the visible text must touch the
        // limit and not the blank after it.
        EXPECT_EQ(last.x + last.trimmedWidth, limit) << "line " << i;
    }
    const FXQTextSegment& end = segments[static_cast<size_t>(lines.back().last)];
    EXPECT_LT(end.x + end.trimmedWidth, limit);
    // Too much missing per gap: left ragged.
    FXQTextView* ragged = View(u"<w>a b supercalifragilisticexpialidocious</w>", 8 + W(u"a b supercalifragilisticexpi"));
    // The view is too narrow for the long word by design, so the first line holds just a and b
    // with a single gap, and b keeps its natural place after "a ".
    EXPECT_EQ(Find(ragged, u"b ")->x, 4 + W(u"a "));

    struct Case {
        const char16_t* markup;
        const char16_t* segment;
        int32_t x;
    };
    // Centring halves the free width: for text 30 wide, 4 + (292 - 30) / 2 = 135. A tab goes to
    // the next multiple of 8 units past the text, and a tab point of 0 adds nothing. A table
    // column starts after width plus pad, 10 + 3 = 13 units; without a width the default pad of 2
    // units follows the widest first column.
    const Case cases[] = {
        {u"<center>abc", u"abc", 4},  // the last line is not aligned
        {u"<center>abc</center>", u"abc", 4 + (limit - 4 - W(u"abc")) / 2},
        {u"<right>abc</right>", u"abc", limit - W(u"abc")},
        {u"ab<tab>c", u"c", 4 + unit * 8 * (W(u"ab") / (unit * 8) + 1)},
        {u"<tabpoint value=0>ab<tab>c", u"c", 4 + W(u"ab")},
        {u"<table width=10 pad=3>a<column>b</table>", u"b", 4 + unit * 13},
        // Without a width the column starts after the widest first column,
        // the earlier row included.
        {u"<table>a<column>b</column>\nlonger<column>c</column></table>", u"b", 4 + W(u"longer") + unit * 2},
        {u"<table>a<column>b</column>\nlonger<column>c</column></table>", u"c", 4 + W(u"longer") + unit * 2},
        {u"<indent value=3>abc", u"abc", 4 + unit * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.markup, c.markup + std::char_traits<char16_t>::length(c.markup)));
        FXQTextView* view = View(c.markup);
        const FXQTextSegment* segment = Find(view, c.segment);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->x, c.x);
    }
}

TEST_F(TextViewTest, WrappingKeepsRunsAndColumns) {
    const int32_t unit = Unit();
    // Continuation lines of a second column start at the column.
    FXQTextView* column = View(u"<table width=5>a<column>many words that wrap onto more lines</table>", 150);
    const FXQTextSegment* wrapped = Find(column, u"lines");
    ASSERT_NE(wrapped, nullptr);
    EXPECT_GT(LineOf(column, wrapped), 0);
    // The second line begins at 5 units of width plus the default pad of 2.
    EXPECT_EQ(column->getSegments()[static_cast<size_t>(column->getLines()[1].first)].x, 4 + unit * 7);

    // A no-wrap run moves to the next line whole.
    const int32_t width = 8 + W(u"aaa bb ") + 2;
    FXQTextView* nowrap = View(u"aaa <nowrap>bb cc</nowrap> d", width);
    EXPECT_EQ(LineOf(nowrap, Find(nowrap, u"bb ")), 1);
    EXPECT_EQ(LineOf(nowrap, Find(nowrap, u"cc")), 1);
    FXQTextView* plain = View(u"aaa bb cc d", width);
    EXPECT_EQ(LineOf(plain, Find(plain, u"bb ")), 0);

    // One segment wider than the view stays on its line and brings the bar.
    FXQTextView* wide = View(u"a averyveryverylongwordindeed b", 60, 200);
    EXPECT_EQ(LineOf(wide, Find(wide, u"averyveryverylongwordindeed ")), 1);
    EXPECT_TRUE(wide->horizontalScrollbar()->shown());
    EXPECT_TRUE(wide->canFocus());

    // A vertical bar that the first layout brings takes its width from the
    // text: nothing runs under it and no horizontal bar comes.
    auto* first = new FXQTextView(shell_, nullptr, 0, 0, 10, 10, 120, 60);
    // Built without the View helper, so that exactly one explicit layout has to bring the bar and
    // wrap the text beside it.
    first->setText(FXWString(u"many words that wrap onto more lines than the view can show at once, so that "
                             u"the vertical bar has to come and the text must wrap again beside it"));
    first->create();
    first->layout();  // once
    ASSERT_TRUE(first->verticalScrollbar()->shown());
    EXPECT_FALSE(first->horizontalScrollbar()->shown());
    // What is left of 120 after the margins of 8 and the bar.
    EXPECT_EQ(first->getWrapWidth(), 120 - 8 - first->verticalScrollbar()->getDefaultWidth());
    for (const FXQTextLine& line : first->getLines()) {
        const FXQTextSegment& last = first->getSegments()[static_cast<size_t>(line.last)];
        EXPECT_LE(last.x + last.trimmedWidth, 4 + first->getWrapWidth());
    }

    // Default width: the longest line plus the margins; a width of 0 for
    // text wraps nothing; a view under 2 pixels counts hard lines.
    FXQTextView* sizes = View(u"abc def\nlonger line here\nx");
    EXPECT_EQ(sizes->getDefaultWidth(), 8 + W(u"longer line here"));
    const int32_t height = sizes->getLineHeight();
    // A total width of 8 leaves 0 for text, so nothing wraps and the three hard lines count. With
    // room for just "abc" the six words abc, def, longer, line, here and x take a line each.
    EXPECT_EQ(sizes->getDefaultHeight(8), 3 * height + 8);
    EXPECT_EQ(sizes->getDefaultHeight(8 + W(u"abc")), 6 * height + 8);  // a word a line
    sizes->position(10, 10, 1, 100);
    EXPECT_EQ(sizes->getContentHeight(), 3 * height + 8);
}

// Descriptions come from algorithm files: numbers beyond any screen are cut
// to the widest the view keeps, read unsigned as tags are (so -1 is the
// largest), and the layout's positions stay in range however many tab
// stops or column pads add up on one line.
TEST_F(TextViewTest, HugeAttributeNumbersAreCutAndLaidOutInRange) {
    constexpr int32_t kMost = 1024;  // units; wider than a screen
    const int32_t unit = Unit();
    struct Case {
        const char16_t* markup;
        const char16_t* segment;
        int32_t indent, tab_point, table_width, table_pad;
        int32_t x;
    };
    const int32_t a = W(u"a");
    // 1024 is kept as it is and 1025 is the first number to be cut. A tab after a lands on the
    // first stop, 1024 units in; a table with both numbers at the limit puts b at 2048 units;
    // without a width, b follows the width of a plus the pad.
    const Case cases[] = {
        {u"<indent value=900000000>a", u"a", kMost, 8, 0, 2, 4 + unit * kMost},
        {u"<indent value=4294967295>a", u"a", kMost, 8, 0, 2, 4 + unit * kMost},
        {u"<indent value=0x80000000>a", u"a", kMost, 8, 0, 2, 4 + unit * kMost},
        {u"<indent value=-1>a", u"a", kMost, 8, 0, 2, 4 + unit * kMost},
        {u"<indent value=1025>a", u"a", kMost, 8, 0, 2, 4 + unit * kMost},
        {u"<indent value=1024>a", u"a", kMost, 8, 0, 2, 4 + unit * kMost},
        {u"<indent value=0>a", u"a", 0, 8, 0, 2, 4},
        {u"<tabpoint value=900000000>a<tab>b", u"b", 4, kMost, 0, 2, 4 + unit * kMost},
        {u"<tabpoint value=-8>a<tab>b", u"b", 4, kMost, 0, 2, 4 + unit * kMost},
        {u"<tabpoint value=0xffffffff>a<tab>b", u"b", 4, kMost, 0, 2, 4 + unit * kMost},
        {u"<table width=900000000 pad=900000000>a<column>b</table>", u"b", 4, 8, kMost, kMost, 4 + unit * 2 * kMost},
        {u"<table width=-1 pad=0>a<column>b</table>", u"b", 4, 8, kMost, 0, 4 + unit * kMost},
        {u"<table pad=2147483648>a<column>b</table>", u"b", 4, 8, 0, kMost, 4 + a + unit * kMost},
        {u"<table width=1024 pad=1024>a<column>b</table>", u"b", 4, 8, kMost, kMost, 4 + unit * 2 * kMost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.markup, c.markup + std::char_traits<char16_t>::length(c.markup)));
        FXQTextView* view = View(c.markup);
        const FXQTextSegment* segment = Find(view, c.segment);
        ASSERT_NE(segment, nullptr);
        const FXQTextStyle& style = view->styleAt(segment->start);
        EXPECT_EQ(style.indent, c.indent);
        EXPECT_EQ(style.tabPoint, c.tab_point);
        EXPECT_EQ(style.tableWidth, c.table_width);
        EXPECT_EQ(style.tablePad, c.table_pad);
        EXPECT_EQ(segment->x, c.x);
        // Called for its side effect: measuring lays the text out without wrapping, so the segment
        // is looked up afresh afterwards and must still not lie left of the margin.
        view->getDefaultWidth();
        EXPECT_GE(Find(view, c.segment)->x, 4);
    }

    // Enough of the widest tab stops or column pads on one unwrapped line
    // to pass 32 bits.
    const size_t marks = static_cast<size_t>(INT32_MAX / (unit * kMost)) + 2;
    struct Run {
        const char16_t* start;
        char16_t mark;
    };
    for (const Run& run : {Run{u"<tabpoint value=1024>a", TEXTVIEW_TAB}, Run{u"<table pad=1024>a", TEXTVIEW_COLUMN}}) {
        SCOPED_TRACE(std::string(run.start, run.start + std::char_traits<char16_t>::length(run.start)));
        std::u16string markup(run.start);
        // Puts the control characters in directly instead of a quarter of a million tags.
        markup.append(marks, run.mark);
        markup += u"end";
        FXQTextView* view = View(markup.c_str());
        const int32_t wide = view->getDefaultWidth();
        EXPECT_GT(wide, unit * kMost);
        // Violations are counted and checked once, so a failure gives one message and not one for
        // each segment.
        size_t out_of_order = 0;
        const auto& segments = view->getSegments();
        for (const FXQTextLine& line : view->getLines()) {
            for (int32_t i = line.first; i <= line.last; ++i) {
                const FXQTextSegment& segment = segments[static_cast<size_t>(i)];
                // Compared against INT32_MAX minus the width, because adding the width to x could
                // itself overflow. A position that wrapped round would show as one left of the
                // margin or left of its predecessor.
                if (segment.x < 4 || segment.x > INT32_MAX - segment.width ||
                    (i > line.first && segment.x < segments[static_cast<size_t>(i - 1)].x))
                    ++out_of_order;
            }
        }
        EXPECT_EQ(out_of_order, 0u);
        EXPECT_LE(segments.back().x, wide);  // "end"
        // The list is held by reference, so the last check sees the positions of this new layout.
        view->layout();
        EXPECT_EQ(segments.front().x, 4);  // "a"
    }
}

TEST_F(TextViewTest, LinksAnswerClicksAndTheCursor) {
    FXQTextView* view = View(u"<link url=a>x</link> y <link url=b>open");
    const FXQTextSegment* x = Find(view, u"x");
    const FXQTextSegment* y = Find(view, u"y ");
    const FXQTextSegment* open = Find(view, u"open");
    ASSERT_TRUE(x && y && open);

    // The target declines: the view's own command takes the link.
    FXEvent at_x = PointerAt(view, x);
    // The press is offered to the target first. It returns 0, so the view goes on and sends
    // SEL_COMMAND for the link, and the press still counts as not handled.
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_LEFTBUTTONPRESS, 0), &at_x), 0);
    ASSERT_EQ(target_->count(SEL_COMMAND), 1u);
    std::vector<std::u16string> commands;
    // Installed after the first click, so the list holds only the commands that follow. The data
    // is the link's url as a terminated UTF-16 string.
    target_->on_message = [&](const toolkittest::Received& got) {
        if (got.type == SEL_COMMAND) commands.emplace_back(static_cast<const char16_t*>(got.data));
    };
    FXEvent at_open = PointerAt(view, open);
    view->dispatchMessage(view, fxsel(SEL_LEFTBUTTONPRESS, 0), &at_open);  // left open to the end
    view->dispatchMessage(view, fxsel(SEL_LEFTBUTTONPRESS, 0), &at_x);
    FXEvent at_y = PointerAt(view, y);
    view->dispatchMessage(view, fxsel(SEL_LEFTBUTTONPRESS, 0), &at_y);
    // The open link answers like a closed one, and the click on y, outside any link, adds nothing.
    EXPECT_EQ(commands, (std::vector<std::u16string>{u"b", u"a"}));
    for (const toolkittest::Received& got : target_->received) {
        if (got.type == SEL_COMMAND) {
            EXPECT_EQ(got.id, kViewId);
        }
    }

    // A target that takes the press gets it first, and nothing else.
    Recorder taker(app.get(), 1);
    view->setTarget(&taker);
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_LEFTBUTTONPRESS, 0), &at_x), 1);
    EXPECT_EQ(taker.count(SEL_COMMAND), 0u);
    // The taker is a local, while the view lives until TearDown, so its target has to be put back
    // before the test ends.
    view->setTarget(target_.get());

    // The hand over a link of an enabled view only.
    FXCursor* arrow = app->getDefaultCursor(0);
    FXCursor* hand = app->getDefaultCursor(1);
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_MOTION, 0), &at_x), 1);
    EXPECT_EQ(view->getDefaultCursor(), hand);
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_MOTION, 0), &at_y), 0);
    EXPECT_EQ(view->getDefaultCursor(), arrow);
    // The same point gave the hand a moment ago, so only the disabled state can bring the arrow
    // back.
    view->disable();
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_MOTION, 0), &at_x), 0);
    EXPECT_EQ(view->getDefaultCursor(), arrow);
    const size_t before = commands.size();
    view->dispatchMessage(view, fxsel(SEL_LEFTBUTTONPRESS, 0), &at_x);
    EXPECT_EQ(commands.size(), before);
}

TEST_F(TextViewTest, KeysScrollOnlyWhereABarShows) {
    FXQTextView* small = View(u"one line");
    FXEvent down;
    down.code = FX_KEYSYM_DOWN;
    // A result of 0 leaves the key to others. With no bar there is nothing to scroll, and the view
    // does not take the focus either.
    EXPECT_EQ(small->dispatchMessage(small, fxsel(SEL_KEYPRESS, 0), &down), 0);
    EXPECT_FALSE(small->canFocus());

    std::u16string many;
    // Forty lines are far too tall for a view of 100 pixels but narrow enough for its width, so
    // only the vertical bar comes.
    for (int i = 0; i < 40; ++i) many += u"line\n";
    FXQTextView* tall = View(many.c_str(), 200, 100);
    ASSERT_TRUE(tall->verticalScrollbar()->shown());
    ASSERT_FALSE(tall->horizontalScrollbar()->shown());
    EXPECT_EQ(tall->dispatchMessage(tall, fxsel(SEL_KEYPRESS, 0), &down), 1);
    // Positions go negative as the content moves up: one line for Down, then one page of the bar
    // more for Page Down.
    EXPECT_EQ(tall->getYPosition(), -tall->getLineHeight());
    FXEvent page;
    page.code = FX_KEYSYM_PAGE_DOWN;
    EXPECT_EQ(tall->dispatchMessage(tall, fxsel(SEL_KEYPRESS, 0), &page), 1);
    EXPECT_EQ(tall->getYPosition(), -tall->getLineHeight() - tall->verticalScrollbar()->getPage());
    FXEvent left;
    left.code = FX_KEYSYM_KP_LEFT;
    // Left belongs to the horizontal bar, which is not shown, so press and release are both
    // declined, while the release of Down is taken.
    EXPECT_EQ(tall->dispatchMessage(tall, fxsel(SEL_KEYPRESS, 0), &left), 0);
    EXPECT_EQ(tall->dispatchMessage(tall, fxsel(SEL_KEYRELEASE, 0), &left), 0);
    EXPECT_EQ(tall->dispatchMessage(tall, fxsel(SEL_KEYRELEASE, 0), &down), 1);
}

TEST_F(TextViewTest, HotKeyMovesTheFocusOn) {
    FXQTextView* view = View(u"<hotkey>n</hotkey>ame");
    auto* button = new FXButton(shell_, FXWString(u"Next"));
    button->create();
    // The shell has to hold the focus first, so that a child given the focus can report it.
    shell_->setFocus();
    shell_->dispatchMessage(shell_, fxsel(SEL_FOCUSIN, 0), nullptr);
    // The view shows no bar and so takes no focus itself; its hot key passes the focus to the
    // button that follows it in the shell.
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_KEYPRESS, FXWindow::ID_HOTKEY), nullptr), 1);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_KEYRELEASE, FXWindow::ID_HOTKEY), nullptr), 1);
    EXPECT_EQ(view->dispatchMessage(view, fxsel(SEL_RELAYOUT, 0), nullptr), 1);
}

// The hot key of the last tag parsed before create is entered into the
// accelerator table at create and leaves it at destroy.
TEST_F(TextViewTest, HotKeyLivesFromCreateToDestroy) {
    size_t size = 0;
    // The loaded bytes are released with free, hence the deleter.
    std::unique_ptr<uint8_t, decltype(&std::free)> data(static_cast<uint8_t*>(load_resource("keyboard.kbd", &size)),
                                                         &std::free);
    ASSERT_TRUE(data) << "keyboard.kbd is missing from the working directory";
    GrSmartKeyboard keyboard;
    memory_file file(std::vector<std::uint8_t>(data.get(), data.get() + size));
    ASSERT_TRUE(keyboard.LoadLayouts(&file));
    // Remembered so that it can be put back at the end: the test's keyboard is a local, and a
    // current keyboard pointing to it would dangle after the test.
    GrKeyboard* screen_keyboard = GrCurrentKeyboard();  // the screen's own, which it frees
    GrSetCurrentKeyboard(&keyboard);
    FXAccelTable table;
    shell_->setAccelTable(&table);
    auto* view = new FXQTextView(shell_);
    EXPECT_EQ(view->setText(FXWString(u"<hotkey>S</hotkey>ave")), 1);
    // Modifiers go in the upper 16 bits and the key in the lower ones. The key is a lower-case s
    // although the tag holds an upper-case S.
    const FXHotKey alt_s = (FX_KEY_ALT << 16) | 's';
    EXPECT_EQ(view->getHotKey(), alt_s);
    // Parsing only notes the key; nothing is in the table until create.
    EXPECT_FALSE(table.hasAccel(alt_s));
    shell_->create();
    EXPECT_TRUE(table.hasAccel(alt_s));
    // A later text changes nothing of what was entered.
    EXPECT_EQ(view->setText(FXWString(u"<hotkey>q</hotkey>uit")), 1);
    EXPECT_FALSE(table.hasAccel(view->getHotKey()));
    // By now the view reports the key of the second text, yet destroy has to take out the one that
    // create entered.
    view->destroy();
    EXPECT_FALSE(table.hasAccel(alt_s));
    shell_->destroy();
    // The table is a local too, so the shell lets go of it before the test ends.
    shell_->setAccelTable(nullptr);
    GrSetCurrentKeyboard(screen_keyboard);
}

}  // namespace text_view_test
