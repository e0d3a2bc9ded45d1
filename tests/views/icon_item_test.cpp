// Icon items: text fitting and wrapping, cell layout per view style, item
// height and cell widths, measured with the application's own font.
#include <gtest/gtest.h>

#include <map>

#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/shell.h"
#include "views/container_window.h"
#include "views/icon_item.h"
#include "views_fixture.h"

namespace icon_item_test {

using namespace viewstest;

// Stands in for the icon list: items made in its root container ask it for style, font, check
// picture and column places. It answers from public fields, so a test sets these before it calls
// layout on an item.
class OwnerWindow : public FXQContainerWindow, public FXQIconItemOwner {
public:
    using FXQContainerWindow::FXQContainerWindow;
    uint32_t getViewStyle() const override { return style; }
    FXFont* getItemFont() const override { return font; }
    FXImage* getCheckPicture() const override { return check; }
    const FXQIconStyle& getCurrentStyle() const override { return colours; }
    // A column missing from the map answers offset 0 and width 0, so items may ask about columns
    // the test never set up.
    void getColumnGeometry(int32_t column, int32_t& offset, int32_t& width) const override {
        auto found = columns.find(column);
        offset = found == columns.end() ? 0 : found->second.first;
        width = found == columns.end() ? 0 : found->second.second;
    }
    uint32_t style = ICONSTYLE_DETAILS;
    FXFont* font = nullptr;
    // Borrowed; null means there is no check picture to measure or draw.
    FXImage* check = nullptr;
    FXQIconStyle colours;
    std::map<int32_t, std::pair<int32_t, int32_t>> columns;
};

class IconItemTest : public ViewsFixture {
protected:
    // The font is fetched once the application is created. A failed ASSERT here keeps the test
    // body from running, so the tests use the font without checking it.
    void SetUp() override {
        OpenScreen(640, 480, 32);
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        window = new OwnerWindow(shell);
        window->position(0, 0, 400, 300);
        app->create();
        window->font = app->getNormalFont();
        ASSERT_NE(window->font, nullptr);
    }
    // The window goes with its shell, so a test need not delete it.
    void TearDown() override { delete shell; }
    // The item has no browser item behind it, so its text is what is set here for column 0. Tests
    // that make one item per case delete it at the end of the round.
    FXQIconItem* Item(const char16_t* text) {
        auto* item = new FXQIconItem(window->getRootContainer(), nullptr);
        item->setColumnText(0, FXWString(text));
        return item;
    }
    // Expected widths come from the same font the items use, so the tests hold whatever font is
    // installed.
    int32_t Width(const char16_t* text) const { return window->font->getTextWidth(FXWString(text)); }
    int32_t Dots() const { return Width(u"..."); }
    FXShell* shell = nullptr;
    OwnerWindow* window = nullptr;
};

TEST_F(IconItemTest, FitTextHalvesToTheLargestCountBelowTheMaximum) {
    const FXWString text(u"abcdefghij");
    const FXFont* font = window->font;
    const int32_t whole = Width(u"abcdefghij");
    // The largest count strictly below the width, counted one by one.
    auto below = [&](int32_t maximum) {
        // Steps up while one more character still stays strictly below the maximum. Were five
        // characters exactly 30 wide, a maximum of 30 would give 4 and one of 31 would give 5. It
        // is the slow but plain answer the halving search is held against.
        int32_t n = 0;
        while (n < 10 && font->getTextWidth(text.getBuffer(), n + 1) < maximum) ++n;
        return n;
    };
    struct Case {
        const char* what;
        int32_t maximum;
        bool ellipsis;
        int32_t count;
    };
    // A text whose full width equals the maximum is taken whole; the strict comparison applies
    // once it has to be cut. With the ellipsis asked for, the dots' width comes off first:
    // Width("abcde") + Dots() + 1 leaves one pixel more than "abcde" needs.
    const Case cases[] = {
        {"room for all", whole, false, 10},
        {"one pixel short", whole - 1, false, below(whole - 1)},
        {"strictly below: five exactly is too many", Width(u"abcde"), false, below(Width(u"abcde"))},
        {"room kept for the dots", Width(u"abcde") + Dots() + 1, true, below(Width(u"abcde") + 1)},
        {"nothing beside the dots", Dots(), true, 0},
    };
    for (const Case& c : cases) {
        // Goes in as the width of the whole text and comes back as the width of the characters
        // kept, 0 if there are none.
        int32_t width = whole;
        const int32_t count = FXQIconItem::fitText(text.getBuffer(), 10, width, font, c.maximum, c.ellipsis);
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(width, count ? font->getTextWidth(text.getBuffer(), count) : 0) << c.what;
    }
}

// DETAILS and LIST keep one line: what fits, then "...".
TEST_F(IconItemTest, RowCellsCutWithDotsOnlyWhenTooWide) {
    struct Case {
        const char* what;
        const char16_t* text;
        int32_t available;  // the text's room in the cell
        bool cut;
        int32_t shownEnd;  // -1: the whole text, trimmed
        int32_t rectWidth;
    };
    const int32_t hello = Width(u"Hello world");
    // Room for just the dots shows them with no character before them, while no room at all shows
    // nothing, so the rectangle's width falls to 0. Both still count as cut.
    const Case cases[] = {
        {"exact fit", u"Hello world", hello, false, 11, hello},
        {"trailing blanks neither shown nor counted", u"Hello world  \n", hello, false, 11, hello},
        {"one pixel short", u"Hello world", hello - 1, true, -1, -1},
        {"no character beside the dots", u"Hello world", Dots(), true, 0, Dots()},
        {"no room at all", u"Hello world", 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        FXQIconItem* item = Item(c.text);
        window->style = ICONSTYLE_DETAILS;
        // Two pixels on either side of the text come off the column, hence the 4. With the column
        // at 10 the text starts at 12.
        window->columns[0] = {10, c.available + 4};
        item->setGeometry(0, 0, 300, 20);
        item->layout();
        const FXQIconItem::cell* cell = item->findCell(0);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->lines.size(), 1u) << c.what;
        EXPECT_EQ((cell->cellFlags & FXQIconItem::cell::kCut) != 0, c.cut) << c.what;
        const FXQIconItem::line& line = cell->lines[0];
        // A negative expectation is not compared, here or for the width: where the cut falls
        // depends on the font.
        if (c.shownEnd >= 0) {
            EXPECT_EQ(line.end, c.shownEnd) << c.what;
        }
        if (c.rectWidth >= 0) {
            EXPECT_EQ(cell->textRect.w, c.rectWidth) << c.what;
        }
        // For that case it is enough that some text is left and that it fits together with the
        // dots.
        if (c.cut && c.shownEnd < 0) {
            EXPECT_GT(line.end, 0) << c.what;
            EXPECT_LE(line.width + Dots(), c.available) << c.what;
        }
        EXPECT_EQ(cell->textRect.x, 12) << c.what;
        EXPECT_EQ(cell->textRect.h, window->font->getFontHeight()) << c.what;
        // Layout has to clear the flag, or the item would still count as waiting for one.
        EXPECT_FALSE(item->getFlags() & ELEMENT_NEEDS_LAYOUT) << c.what;
        delete item;
    }
}

TEST_F(IconItemTest, IconsStyleWrapsToTwoCentredLines) {
    window->style = ICONSTYLE_ICONS;
    const int32_t fh = window->font->getFontHeight();
    // Four pixels go to the margins and four are spare, so "alpha beta" fills a line and the next
    // word has to wrap.
    const int32_t cellWidth = Width(u"alpha beta") + 8;
    struct Case {
        const char* what;
        const char16_t* text;
        size_t lines;  // laid out, the expanded label's included
        bool cut;
        int32_t height;
    };
    // The line counts are lower bounds, since a font may need more. The long name has at least
    // three lines but a text rectangle two lines high: the lines after the second are kept, not
    // given room.
    const Case cases[] = {
        {"short name", u"alpha", 1, false, fh},
        {"line feed breaks", u"alpha\nbeta", 2, false, 2 * fh},
        {"long name: two shown, the rest kept for the expanded label",
         u"alpha beta gamma delta epsilon zeta eta theta", 3, true, 2 * fh},
    };
    for (const Case& c : cases) {
        FXQIconItem* item = Item(c.text);
        item->setGeometry(0, 0, cellWidth, 80);
        item->layout();
        const FXQIconItem::cell* cell = item->findCell(0);
        ASSERT_NE(cell, nullptr);
        EXPECT_GE(cell->lines.size(), c.lines) << c.what;
        EXPECT_EQ((cell->cellFlags & FXQIconItem::cell::kCut) != 0, c.cut) << c.what;
        EXPECT_EQ(cell->textRect.h, c.height) << c.what;
        // Centred between margins of 2: a cell 68 wide with text 40 wide starts it at 2 + (64 -
        // 40) / 2 = 14.
        EXPECT_EQ(cell->textRect.x, 2 + (cellWidth - 4 - cell->textRect.w) / 2) << c.what;
        EXPECT_EQ(cell->textRect.y, 2) << c.what;  // no icon
        // Every unit of the text lands on a line, in order.
        int32_t at = 0;
        // Lines must not overlap or go backwards, but may leave a gap where a break swallows a
        // character: in "alpha\nbeta" the first ends at 5 and the second can start at 6.
        for (const FXQIconItem::line& line : cell->lines) {
            EXPECT_GE(line.start, at) << c.what;
            at = line.end;
        }
        EXPECT_GE(at, static_cast<int32_t>(FXWString(c.text).length()) - 1) << c.what;
        if (c.cut) {
            EXPECT_EQ(cell->lines[0].end, 10) << c.what;  // "alpha beta" fills the first line
            EXPECT_LE(cell->lines[1].width + Dots(), cellWidth - 4) << c.what;
        }
        // The default height counts all the lines laid out, also those beyond the two shown: three
        // lines of 13 pixels give 45.
        EXPECT_EQ(item->getDefaultHeight(cellWidth), static_cast<int32_t>(cell->lines.size()) * fh + 6)
            << c.what;
        delete item;
    }
}

TEST_F(IconItemTest, CellsOnDemandWidthsAndThumbnails) {
    FXQIconItem* item = Item(u"name");
    // Reading a column the item lacks gives an empty text and does not create the cell.
    EXPECT_TRUE(item->getColumnText(5).isEmpty());
    EXPECT_EQ(item->findCell(5), nullptr);
    // Adding a column that is already there keeps its text.
    item->addColumn(0);
    EXPECT_EQ(item->getColumnText(0), FXWString(u"name"));
    item->addColumn(5);
    ASSERT_NE(item->findCell(5), nullptr);
    // A cell is 9 pixels wider than its text, so an empty one is still 9 wide.
    EXPECT_EQ(item->getCellWidth(0), Width(u"name") + 9);
    EXPECT_EQ(item->getCellWidth(5), 9);
    EXPECT_EQ(item->getDefaultWidth(), Width(u"name") + 9);

    // The item is handed the icon's address, so it is deleted at the end of the test, before the
    // icon goes out of scope.
    FXIcon icon(app.get(), nullptr, 0, 0, 16, 16);
    item->setMainIcon(0, &icon, 0);
    // The icon's 16 pixels and 2 more.
    EXPECT_EQ(item->getCellWidth(0), Width(u"name") + 9 + 18);
    item->setColumnIcon(0, 3, nullptr, 0);  // no such row: nothing changes
    EXPECT_EQ(item->findCell(0)->iconRows.size(), 1u);
    FXIcon check(app.get(), nullptr, 0, 0, 16, 192);
    window->check = &check;
    // One frame's 16 pixels and 4 more, whatever the item's text.
    EXPECT_EQ(item->getCellWidth(FXQColumn::kCheckColumn), 20);

    // DETAILS: icon centred in the row, the text after it.
    window->style = ICONSTYLE_DETAILS;
    window->columns[0] = {0, 200};
    item->setGeometry(0, 0, 300, 20);
    item->layout();
    const FXQIconItem::cell* cell = item->findCell(0);
    // In the item's own coordinates: a 16 pixel icon in a row of 20 leaves 2 above and below. The
    // text follows at 2 + 16 + 2 = 20.
    EXPECT_EQ(cell->iconRect, FXRect(2, 2, 16, 16));
    EXPECT_EQ(cell->textRect.x, 20);
    // The taller of text and icon, each with 4 pixels added; the icon keeps the row at 20 or more
    // when the font is small.
    EXPECT_EQ(item->getDefaultHeight(0), std::max(window->font->getFontHeight() + 4, 20));
    const FXRect edit = item->getTextRect(0);
    EXPECT_EQ(edit.x, 20);
    // The edit rectangle runs to the end of the item, not of its column: 278 wide from 20, it ends
    // at 298 of 300, past the column's 200.
    EXPECT_EQ(edit.w, 300 - 2 - 16 - 4);

    // THUMBNAILS lays nothing out.
    const FXQIconItem::cell before = *cell;
    window->style = ICONSTYLE_THUMBNAILS;
    // A new text would call for new rectangles in the other styles, so unchanged ones show that
    // layout did nothing.
    item->setColumnText(0, FXWString(u"another name"));
    item->layout();
    EXPECT_EQ(item->findCell(0)->textRect, before.textRect);
    EXPECT_EQ(item->findCell(0)->iconRect, before.iconRect);
    EXPECT_EQ(item->getTextRect(0), FXRect());
    delete item;
}

TEST_F(IconItemTest, DetailsRowDrawsTheCheckFrameAndFillsItsCellsEdgeToEdge) {
    // A check picture whose frames are plain colours: the frame drawn shows
    // which one was chosen.
    FXImage picture(app.get(), nullptr, IMAGE_OWNED, 16, 192);
    // Frame n is filled with 0x10 * (n + 1), from 0x10 for frame 0 to 0xc0 for frame 11, so the
    // value read back names the frame and is never black like the text.
    for (int32_t y = 0; y < 192; ++y)
        for (int32_t x = 0; x < 16; ++x) picture.setPixel(x, y, 0xff000000u | static_cast<FXColor>(0x10 * (y / 16 + 1)));
    picture.create();
    window->check = &picture;
    window->colours.itemFont = window->font;
    window->colours.backColor = 0xff203040;
    window->colours.textColor = 0xff000000;
    // The check column covers x 0 to 20 and the name 20 to 170, while the item is 300 wide, which
    // leaves a stretch of row without a column.
    window->columns[FXQColumn::kCheckColumn] = {0, 20};
    window->columns[0] = {20, 150};
    FXQIconItem* item = Item(u"name");
    item->addColumn(FXQColumn::kCheckColumn);
    item->setGeometry(0, 10, 300, 20);
    item->layout();
    shell->create();
    shell->show();
    app->refresh();
    DeliverChores();
    app->runPendingEvents(nullptr);
    // Placed again after the chores, so the row is at y 10 whatever the window's own layout did to
    // it meanwhile.
    item->setGeometry(0, 10, 300, 20);
    item->layout();

    {
        // The block ends this context before pixel opens another on the root window.
        FXDCWindow dc(window);
        dc.setClipRectangle(0, 0, 400, 300);
        window->draw(dc, FXRect(0, 0, 400, 300));
    }
    // Screen coordinates, equal to the window's because shell and window start at (0, 0).
    auto pixel = [&](int32_t x, int32_t y) {
        FXDCWindow dc(app->FXApp::getRootWindow());
        dc.clipChildren(false);
        return dc.readPixel(x, y) & 0xffffffu;
    };
    const FXRect box = item->findCell(FXQColumn::kCheckColumn)->iconRect;
    EXPECT_EQ(box, FXRect(2, 2, 16, 16));
    // The box is relative to the item, so the item's y of 10 is added; 8 further in is the middle
    // of the frame.
    EXPECT_EQ(pixel(box.x + 8, 10 + box.y + 8), 0x10u) << "unchecked, enabled, without focus: frame 0";
    // Each of these points lies in the row but off any picture or text: left of the box, 2 pixels
    // before the name column ends at 170, and beyond that column. All must have the back colour,
    // so no gap stays unpainted there.
    EXPECT_EQ(pixel(1, 11), 0x203040u) << "around the check box";
    EXPECT_EQ(pixel(168, 12), 0x203040u) << "the name cell beside its text";
    EXPECT_EQ(pixel(250, 25), 0x203040u) << "the row beyond the last column";
}

}  // namespace icon_item_test
