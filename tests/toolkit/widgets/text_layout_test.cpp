/*
 * Checks how a multi-line text widget breaks text into rows, keeps that layout current through
 * edits and scrolling, and draws control characters and the caret. Tests set a text, run the
 * pending work, then read positions, row starts, recorded drawing calls or pixels. The central
 * check takes a snapshot of the layout that edits left behind, forces a full one and expects both
 * to be equal. Row ends are also held against ICU's line breaks. Random texts come from fixed
 * seeds.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "temp_dir.h"
#include "widgets/scrollbar.h"
#include "widgets/text.h"

namespace text_layout_test {

FXWString W(const char16_t* text) { return FXWString(text); }

// Records image text too, which the text widget draws with.
class TextDC : public widgettest::RecordingDC {
public:
    using RecordingDC::RecordingDC;
    // Passing the call on gives both kinds of text the same "text x y" record, so a test searches
    // for one form only.
    void drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t count) override {
        drawText(x, y, text, count);
    }
};

// Everything the incremental layout keeps, to compare with a fresh one.
struct Layout {
    int32_t rows, top_row, top_pos, height;
    std::vector<int32_t> cache;
    // Compares every field, the row starts one by one, and takes in any field added later.
    bool operator==(const Layout&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Layout& layout) {
    out << "rows " << layout.rows << " top row " << layout.top_row << " top pos " << layout.top_pos << " height "
        << layout.height << " cache";
    for (int32_t start : layout.cache) out << ' ' << start;
    return out;
}

Layout LayoutOf(const FXText* text) {
    return {text->getNumRows(), text->getTopRow(), text->getTopPos(), text->getTextHeight(), text->getRowStarts()};
}

// A file that cannot be opened gives an empty string, so two missing files would compare equal.
// Callers must first assert that writing succeeded.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TextLayoutTest : public widgettest::ControlFixture {
protected:
    FXText* Text(uint32_t options, int32_t w = 280, int32_t h = 180, FXObject* target = nullptr) {
        return new FXText(shell, target, 0, options | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, w, h);
    }
    int32_t Width(const char16_t* text) const {
        return app->getNormalFont()->getTextWidth(text, static_cast<int32_t>(std::u16string(text).size()));
    }
    int32_t H() const { return app->getNormalFont()->getFontHeight(); }
    // A fresh full layout from the same top position must agree.
    static void ExpectFresh(FXText* text, const std::string& what) {
        // The snapshot must be taken before the full layout replaces the kept one. Afterwards the
        // widget holds the fresh layout, so a mismatch in a later call comes from the steps since
        // this one.
        const Layout incremental = LayoutOf(text);
        text->recalc();
        text->recompute();
        EXPECT_EQ(incremental, LayoutOf(text)) << what;
    }
};

TEST_F(TextLayoutTest, TabsAndControlCharacters) {
    FXText* plain = Text(0);
    FXText* shown = Text(TEXT_SHOWCONTROL);
    ShowShell();
    // The positions are a 0, tab 1, b 2, newline 3 and the control character 4, alone on row 1.
    for (FXText* text : {plain, shown}) text->setText(W(u"a\tb\n\x01"));
    RunPending();
    const int32_t a = Width(u"a");
    // Without the option a tab takes no room: b follows a.
    EXPECT_EQ(plain->posToX(2) - plain->getMarginLeft(), a);
    // A shown tab runs to the next tab stop, so b starts one tab width from the margin, not one
    // tab width after a.
    EXPECT_EQ(shown->posToX(2) - shown->getMarginLeft(), shown->getTabWidth());
    EXPECT_EQ(shown->getTabWidth(), 8 * Width(u" "));
    EXPECT_EQ(shown->charWidth(4, 0), Width(u"^") + Width(u"A"));
    EXPECT_EQ(plain->charWidth(4, 0), 0);
    EXPECT_FALSE(plain->isCharShown(u'\x01'));
    EXPECT_TRUE(shown->isCharShown(u'\x01'));

    TextDC dc(app.get());
    shown->paintRow(dc, 1, 0, 280, 0, INT32_MAX);
    const std::string caret = "text " + std::to_string(shown->getMarginLeft()) + " ";
    bool saw_caret = false, saw_letter = false;
    for (const std::string& call : dc.calls) {
        // rfind from 0 tests for a prefix, here the kind of call and its x. The y is left open,
        // and the last character tells what was drawn.
        if (call.rfind(caret, 0) == 0 && call.back() == '^') saw_caret = true;
        if (call.rfind("text " + std::to_string(shown->getMarginLeft() + Width(u"^")) + " ", 0) == 0 &&
            call.back() == 'A')
            saw_letter = true;
    }
    EXPECT_TRUE(saw_caret && saw_letter);
    TextDC plain_dc(app.get());
    plain->paintRow(plain_dc, 0, 0, 280, 0, INT32_MAX);
    for (const std::string& call : plain_dc.calls) EXPECT_EQ(call.find('\t'), std::string::npos) << call;
}

TEST_F(TextLayoutTest, ALongWordHasARowOfItsOwn) {
    FXText* text = Text(TEXT_WORDWRAP | TEXT_FIXEDWRAP);
    ShowShell();
    text->setWrapColumns(10);
    text->setText(W(u"ab abcdefghijklmnopqrstuvwxyz cd"));
    RunPending();
    // The word must be wider than the wrap width for this test to mean anything. It takes
    // positions 3 to 28 and its space 29, so its row runs on to 30. The fourth row start, 32, is
    // the text's length and closes the last row.
    ASSERT_GT(Width(u"abcdefghijklmnopqrstuvwxyz"), text->getWrapWidth());
    EXPECT_EQ(text->wrapEnd(0), 3);
    EXPECT_EQ(text->wrapEnd(3), 30);
    EXPECT_EQ(text->getNumRows(), 3);
    const std::vector<int32_t> starts(text->getRowStarts().begin(), text->getRowStarts().begin() + 4);
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 3, 30, 32}));
}

TEST_F(TextLayoutTest, ShowPositionScrollsOneRow) {
    // The text area holds exactly 8 rows.
    FXText* text = Text(0, 200, 4 + 8 * H());
    ShowShell();
    FXWString lines;
    for (int i = 0; i < 30; ++i) lines.append(u"line\n");
    text->setText(lines);
    RunPending();
    // The 4s cancel, leaving (10 * H - 1) / H, which is 9: the 8 full rows and one more. With H 13
    // that is 129 / 13.
    EXPECT_EQ(text->getVisibleRows(), (4 + 8 * H() + 2 * H() - 4 - 1) / H());
    EXPECT_EQ(text->getYPosition(), 0);
    text->showPosition(8 * 5 + 2);  // on row 8, just below the viewport
    RunPending();
    EXPECT_EQ(text->getYPosition(), -H());
    EXPECT_EQ(text->getTopRow(), 1);
    EXPECT_EQ(text->posToY(8 * 5 + 2) + text->getYPosition() + H(),
              text->getVisibleHeight() - text->getMarginBottom());
    ExpectFresh(text, "after showing row 8");
}

TEST_F(TextLayoutTest, CaretOnlyWhenScrollableAndReadOnly) {
    FXText* text = Text(TEXT_READONLY | TEXT_CARET_SCROLLABLE);
    FXText* editable = Text(TEXT_CARET_SCROLLABLE);  // the option needs read-only
    ShowShell();
    text->setText(W(u"short"));
    RunPending();
    EXPECT_FALSE(text->canFocus());
    EXPECT_TRUE(editable->canFocus());
    // Sent directly, the message gets past canFocus, so the widget itself must decline the caret.
    // The wait outlasts the 500 after which CursorBlinksOnTheClock sees a blink.
    text->dispatchMessage(text, fxsel(SEL_FOCUSIN, 0), nullptr);
    EXPECT_EQ(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
    Wait(600);
    EXPECT_EQ(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
}

// Random edits above, inside and below the visible rows; after each the
// kept layout is what a full one from the same top gives.
TEST_F(TextLayoutTest, IncrementalLayoutMatchesAFreshOne) {
    for (uint32_t options : {0u, TEXT_WORDWRAP}) {
        FXText* text = Text(options, 220, 4 + 10 * H());
        ShowShell();
        std::mt19937 random(options + 11);
        const char16_t* words[] = {u"a", u"bb", u"ccc ", u"dddd ", u"eeeeeeeee ", u"\n", u" ", u"ff\n", u"ggggggggggggggggggggggggggggggg"};
        auto some_text = [&](int count) {
            FXWString made;
            for (int i = 0; i < count; ++i) made.append(words[random() % std::size(words)]);
            return made;
        };
        text->setText(some_text(600));
        RunPending();
        int above = 0, scrolled = 0;
        for (int round = 0; round < 300; ++round) {
            if (round % 25 == 0) {
                // Somewhere in the middle, by whole rows.
                const int32_t row = static_cast<int32_t>(random() % std::max(text->getNumRows() - 5, 1));
                text->setPosition(0, -row * H());
                ExpectFresh(text, "scrolled to row " + std::to_string(row));
            }
            const int32_t length = text->getLength();
            int32_t pos;
            // The cases aim above the top, at the laid out rows, and from the last row start to
            // the end. The + 1 includes the upper limit and avoids a zero divisor: at top position
            // 0 the first case takes % 1 and gives 0.
            switch (random() % 3) {
                case 0: pos = static_cast<int32_t>(random() % (text->getTopPos() + 1)); break;
                case 1: pos = text->getTopPos() + static_cast<int32_t>(random() % (text->getRowStarts().back() - text->getTopPos() + 1)); break;
                default: pos = text->getRowStarts().back() + static_cast<int32_t>(random() % (length - text->getRowStarts().back() + 1)); break;
            }
            pos = std::min(pos, length);
            above += pos < text->getTopPos();
            scrolled += text->getTopRow() > 0;
            // Removes at most 11 characters and stops at the end of the text. When random() % 4 is
            // 0 the step removes nothing and only inserts.
            const int32_t n = std::min(static_cast<int32_t>(random() % 12), length - pos);
            text->replaceText(pos, random() % 4 ? n : 0, some_text(static_cast<int>(random() % 4)));
            ExpectFresh(text, "options " + std::to_string(options) + " round " + std::to_string(round) + " at " +
                                  std::to_string(pos));
            if (HasFailure()) return;
        }
        // The random mix must really have reached the hard cases: edits before the top position,
        // and rounds with the view scrolled.
        EXPECT_GT(above, 20);
        EXPECT_GT(scrolled, 100);
        delete text;
    }
}

TEST_F(TextLayoutTest, RowEndsAreLineBreakBoundaries) {
    FXText* text = Text(TEXT_WORDWRAP);
    ShowShell();
    std::mt19937 random(5);
    const char16_t* pieces[] = {u"word ", u"longerword ", u"x", u"-", u"\n", u"  ", u"(a)", u"supercalifragilistic", u"a.b "};
    FXWString content;
    for (int i = 0; i < 400; ++i) content.append(pieces[random() % std::size(pieces)]);
    text->setText(content);
    RunPending();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    breaks->setText(content);
    for (int32_t width : {30, 60, 100, 170}) {
        int32_t rows = 0;
        for (int32_t start = 0; start < content.length(); ++rows) {
            const int32_t end = text->wrapEnd(start, width);
            // The walk continues from end, so a row without progress would loop for ever; the
            // assertion stops the test instead.
            ASSERT_GT(end, start);
            EXPECT_TRUE(breaks->isBoundary(end)) << "width " << width << " end " << end;
            // White space at a row's end may hang over the width, so it is left out of the
            // measure. A row still too wide is accepted only if the first break after start is its
            // end, as for a single long word.
            int32_t shown_end = end;
            while (shown_end > start && u_isWhitespace(content[shown_end - 1])) --shown_end;
            const int32_t row_width = app->getNormalFont()->getTextWidth(content.getBuffer() + start, shown_end - start);
            if (row_width > width) {
                EXPECT_EQ(breaks->following(start), end) << "width " << width << " row at " << start;
            }
            start = end;
        }
        EXPECT_GT(rows, 1);
    }
}

TEST_F(TextLayoutTest, CursorBlinksOnTheClock) {
    FXText* text = Text(0);
    ShowShell();
    text->setText(W(u"alpha\nbeta"));
    text->setCursorPos(7);
    RunPending();
    // Dropping the focus and giving it back starts the blink at a known moment: on at once, off
    // after 500, on again after 1000. Both pictures must then match byte for byte.
    text->killFocus();
    RunPending();
    EXPECT_EQ(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
    wipertest::TempDir dir;
    const std::string before = dir.path() + "/before.png";
    const std::string after = dir.path() + "/after.png";
    text->setFocus();
    RunPending();
    EXPECT_NE(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
    ASSERT_TRUE(WritePng(before));
    Wait(500);
    EXPECT_EQ(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
    Wait(500);
    EXPECT_NE(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
    ASSERT_TRUE(WritePng(after));
    EXPECT_EQ(ReadFile(before), ReadFile(after));
    // The caret is on the screen: two lines of the cursor colour.
    const int32_t x = text->posToX(7);
    const int32_t y = text->posToY(7) + H() / 2;
    EXPECT_EQ(Pixel(x, y), text->getCursorColor() & 0xFFFFFF);
    text->killFocus();
    RunPending();
    EXPECT_EQ(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
    EXPECT_NE(Pixel(x, y), text->getCursorColor() & 0xFFFFFF);
    Wait(600);
    EXPECT_EQ(text->getFlags() & FLAG_TEXT_CURSOR, 0u);
}

}  // namespace text_layout_test
