/*
 * Checks the list view's column sharing, sorting, refilling, cell layout, scrolling, tips and
 * popup menu against computed numbers. The views are children of the fixture's shell and report to
 * a recording target, while small row and view classes supply cell texts and refill contents.
 * Layout tests call the view's methods directly and need no shown shell. Tests of tips and the
 * popup show the shell first, then move the pointer, and the tip test also lets the updates run
 * and steps the clock. Expected sizes come from the application's normal font, so they hold for
 * whatever font is loaded.
 */
#include "views/list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_view_fixture.h"
#include "toolkit/icon.h"
#include "views/column_header.h"
#include "views/list_tooltip.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/scrollbar.h"

namespace list_view_test {

using listviewtest::Target;

// The id the view's messages must carry when they reach the target, whichever inner widget they
// began in.
constexpr uint32_t kViewId = 5;

// The id is separate from the column's index in the header: sorting reports the id, while header
// calls take the index.
FXQColumn Col(int32_t id, int32_t width, uint32_t flags = 0, int32_t minimum = 0, const char16_t* caption = u"C") {
    FXQColumn column;
    column.id = id;
    column.width = width;
    column.minWidth = minimum;
    column.flags = flags;
    column.caption = FXWString(caption);
    return column;
}

// A row whose cells answer their own texts, icons and help.
class Row : public FXQListViewItem {
public:
    Row(const char16_t* text, FXQHeader* header) : FXQListViewItem(FXWString(text), nullptr, 0, header) {}
    // An empty text in cells answers false, which differs from a column past the end of cells:
    // that one falls back to the base class.
    bool getCellText(int32_t column, FXWString& text, int32_t width) const override {
        if (column < static_cast<int32_t>(cells.size())) {
            text = cells[column];
            return !text.isEmpty();
        }
        return FXQListViewItem::getCellText(column, text, width);
    }
    // The column's digit is added to the help so that a test can tell which cell was asked: "help
    // " in column 1 gives "help 1". One character is added, so this suits columns 0 to 9.
    bool getCellHelp(int32_t column, FXWString& text) const override {
        if (help.isEmpty()) return false;
        text = help + FXWString(std::u16string(1, static_cast<char16_t>(u'0' + column)).c_str());
        return true;
    }
    std::vector<FXWString> cells;
    FXWString help;
};

// Fills itself from a list of texts on refill.
class FilledView : public FXQListView {
public:
    using FXQListView::FXQListView;
    // refill() ends up here once the target has let it go on; the rows then stand in the order of
    // texts.
    void fillItems() override {
        for (const char16_t* text : texts) appendItem(new Row(text, getHeader()));
    }
    std::vector<const char16_t*> texts;
};

// Joins the row texts in display order with single spaces, so that one string comparison checks
// both content and order.
std::string Texts(FXQListView* view) {
    std::string out;
    for (int32_t i = 0; i < view->getList()->getNumItems(); ++i) {
        std::string one;
        view->getList()->getItemText(i).toUTF8String(one);
        out += (out.empty() ? "" : " ") + one;
    }
    return out;
}

class ListViewTest : public listviewtest::ShellFixture {
protected:
    // The fixed layout hints keep the width and height a test asks for, so the expected pixels can
    // be worked out by hand.
    FilledView* View(uint32_t options = 0, int32_t w = 300, int32_t h = 200) {
        return new FilledView(shell, &target, kViewId, options | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, w, h);
    }
    // Reads the sizes the header really uses, not the width each column asked for; sharing changes
    // the former.
    static std::vector<int32_t> Widths(FXQListView* view) {
        std::vector<int32_t> widths;
        for (int32_t i = 0; i < view->getHeader()->getNumItems(); ++i)
            widths.push_back(view->getHeader()->getItemSize(i));
        return widths;
    }
    Target target;
};

TEST_F(ListViewTest, StretchableColumnsShareTheWidth) {
    const uint32_t s = FXQColumn::kStretch;
    struct Case {
        const char* what;
        std::vector<FXQColumn> columns;
        int32_t first_width;  // a sharing at this width first, when not 0
        int32_t width;
        std::vector<int32_t> expected;
    };
    // Spare pixels are shared in proportion to the present widths and the last stretchable column
    // takes what is left. In the second case 50 spare pixels over 100 and 200 give the first 50 *
    // 100 / 300 = 16, so 116, and the last 234. When shrinking by 100, the first would fall to 75
    // but stops at its minimum of 90, leaving 210. Widths of 0 offer no proportion, so the last
    // one gets all 200.
    const std::vector<Case> cases = {
        {"widening by 100", {Col(0, 100, s), Col(1, 300, s)}, 400, 500, {125, 375}},
        {"50 to share, the leftover pixel to the last", {Col(0, 100, s), Col(1, 200, s)}, 0, 350, {116, 234}},
        {"shrinking stops at the minimum", {Col(0, 100, s, 90), Col(1, 300, s, 50)}, 0, 300, {90, 210}},
        {"no stretchable column", {Col(0, 100), Col(1, 200)}, 0, 400, {100, 200}},
        {"stretchable columns of width 0", {Col(0, 0, s), Col(1, 0, s), Col(2, 100)}, 0, 300, {0, 200, 100}},
        {"a hidden column counts 0", {Col(0, 100, s), Col(1, 50, FXQColumn::kHidden), Col(2, 100, s)}, 0, 300,
         {150, 50, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilledView* view = View();
        for (const FXQColumn& column : c.columns) view->appendColumn(column);
        // A first sharing at 400 fits exactly and leaves 100 and 300; the next at 500 then adds 25
        // and 75.
        if (c.first_width) {
            view->position(0, 0, c.first_width, 100);
            view->shareColumnWidths();
            EXPECT_EQ(view->getLastWidth(), c.first_width);
        }
        view->position(0, 0, c.width, 100);
        view->shareColumnWidths();
        EXPECT_EQ(Widths(view), c.expected);
        // The condition picks out the case without a stretchable column, where no sharing takes
        // place and the last width stays 0.
        EXPECT_EQ(view->getLastWidth(), c.expected.size() == 2 && c.columns[0].flags == 0 ? 0 : c.width);
        delete view;
    }
}

// A parent created again creates its children again; the view's columns
// are added on its first creation only.
TEST_F(ListViewTest, CreatedAgainTheColumnsComeOnce) {
    class TwoColumns : public FilledView {
    public:
        using FilledView::FilledView;
        void addColumns() override {
            appendColumn(Col(0, 50));
            appendColumn(Col(1, 50));
        }
    };
    auto* view = new TwoColumns(shell, &target, kViewId, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 300, 200);
    ShowShell();
    EXPECT_EQ(view->getHeader()->getNumItems(), 2);
    // Creation is repeated both through the parent and directly on the view, since either path
    // could add the columns again.
    shell->create();
    view->create();
    EXPECT_EQ(view->getHeader()->getNumItems(), 2);
}

// At the width of the last sharing nothing is shared; only the last
// stretchable column takes up the slack.
TEST_F(ListViewTest, TheSameWidthSharesNothing) {
    FilledView* view = View();
    view->appendColumn(Col(0, 100, FXQColumn::kStretch));
    view->appendColumn(Col(1, 300, FXQColumn::kStretch));
    view->position(0, 0, 400, 100);
    view->shareColumnWidths();
    // The widths now sum to 200, leaving 200 of the 400 pixels. A proportional sharing would give
    // 200 and 200; the expected 100 and 300 show that only the last column grew.
    view->getHeader()->setItemSize(1, 100);
    view->shareColumnWidths();
    EXPECT_EQ(Widths(view), (std::vector<int32_t>{100, 300}));
    // With both at 50 the last column takes the other 300 pixels and ends at 350, while the first
    // keeps its new size.
    view->getHeader()->setItemSize(0, 50);
    view->getHeader()->setItemSize(1, 50);
    view->shareColumnWidths();
    EXPECT_EQ(Widths(view), (std::vector<int32_t>{50, 350}));
}

TEST_F(ListViewTest, AutoWidthsKeepTheWidestNaturalCell) {
    FilledView* view = View();
    // A minimum of -1 asks for the computed one: the larger of the caption's natural width and the
    // widest cell, where a cell counts its text plus 8 pixels, 4 on each side.
    view->appendColumn(Col(0, -1, 0, -1, u"Name"));
    view->appendColumn(Col(1, -1, 0, -1, u"A rather long caption"));
    // Its width of 33 is given, so only the minimum is computed. The two may disagree: the size
    // stays 33 even where the minimum is larger.
    view->appendColumn(Col(2, 33, 0, -1, u"Kept"));
    auto* a = new Row(u"a", view->getHeader());
    a->cells = {FXWString(u"Zeros, one pass"), FXWString(u"x"), FXWString(u"y")};
    auto* b = new Row(u"b", view->getHeader());
    b->cells = {FXWString(u"Short"), FXWString(u"x"), FXWString(u"a cell wider than its caption")};
    view->appendItem(a);
    view->appendItem(b);
    view->computeAutoWidths();
    FXQHeader* header = view->getHeader();
    EXPECT_EQ(header->getColumn(0)->minWidth,
              std::max(header->naturalItemWidth(0), TextWidth(u"Zeros, one pass") + 8));
    EXPECT_EQ(header->getColumn(1)->minWidth, header->naturalItemWidth(1));
    EXPECT_EQ(header->getColumn(2)->minWidth, TextWidth(u"a cell wider than its caption") + 8);
    // A width of -1 takes the minimum; a given one stays.
    EXPECT_EQ(header->getItemSize(0), header->getColumn(0)->minWidth);
    EXPECT_EQ(header->getItemSize(1), header->getColumn(1)->minWidth);
    EXPECT_EQ(header->getItemSize(2), 33);
}

TEST_F(ListViewTest, ClicksOnASortableColumnSortOneWayThenTheOther) {
    FilledView* view = View();
    view->appendColumn(Col(7, 100, FXQColumn::kSortable));
    view->appendColumn(Col(8, 100));
    view->texts = {u"beta", u"gamma", u"Alpha", u"alpha"};
    view->refill();
    FXQHeader* header = view->getHeader();
    // The command carries the header index and does the sorting; the update that follows sets the
    // arrows, so both are needed before the arrows are checked.
    auto click = [&](intptr_t index) {
        view->dispatchMessage(header, fxsel(SEL_COMMAND, FXQListView::ID_HEADER), reinterpret_cast<void*>(index));
        view->dispatchMessage(header, fxsel(SEL_UPDATE, FXQListView::ID_HEADER), nullptr);
    };
    // Column index 1 is not sortable, so the click leaves the rows alone and the sort column at
    // -1, meaning none.
    click(1);
    EXPECT_EQ(view->getSortColumn(), -1);
    EXPECT_EQ(Texts(view), "beta gamma Alpha alpha");
    click(0);
    EXPECT_EQ(view->getSortColumn(), 7);
    // Direction -1 is ascending with the arrow up, and 1 is descending with the arrow down.
    EXPECT_EQ(header->getColumn(0)->sortDirection, -1);
    EXPECT_EQ(Texts(view), "Alpha alpha beta gamma");
    EXPECT_EQ(header->getArrowDir(0), HEADER_ARROW_UP);
    EXPECT_EQ(header->getArrowDir(1), HEADER_ARROW_NONE);
    click(0);
    EXPECT_EQ(header->getColumn(0)->sortDirection, 1);
    // The second order is the exact mirror of the first, including the pair that differs only in
    // case: Alpha alpha becomes alpha Alpha.
    EXPECT_EQ(Texts(view), "gamma beta alpha Alpha");
    EXPECT_EQ(header->getArrowDir(0), HEADER_ARROW_DOWN);
    // A refill keeps the order it is given.
    view->texts = {u"b", u"c", u"a"};
    view->refill();
    EXPECT_EQ(Texts(view), "b c a");
}

TEST_F(ListViewTest, RefillAsksTheTargetFirst) {
    struct Taker : FXObject {
        long onDefault(FXObject*, FXSelector selector, void* data) override {
            // Other message types are left unanswered and uncounted, so asked holds the number of
            // refill questions alone.
            if (fxseltype(selector) != SEL_COMMAND) return 0;
            ++asked;
            auto* request = static_cast<FXQListView::refillRequest*>(data);
            EXPECT_EQ(request->kind, 1);
            // The answer travels back through the request itself; returning 1 says that the
            // message was handled.
            request->goOn = go_on;
            return 1;
        }
        bool go_on = false;
        int asked = 0;
    } taker;
    auto* view = new FilledView(shell, &taker, kViewId);
    view->texts = {u"one"};
    view->appendItem(new Row(u"kept", view->getHeader()));
    view->refill();
    // With goOn false the old row survives, so the question must come before the list is cleared.
    // With goOn true the old row goes and only the filled one remains.
    EXPECT_EQ(taker.asked, 1);
    EXPECT_EQ(Texts(view), "kept");
    taker.go_on = true;
    view->refill();
    EXPECT_EQ(Texts(view), "one");
}

TEST_F(ListViewTest, CellLayoutFollowsTheColumnFlags) {
    FilledView* view = View();
    FXQList* list = view->getList();
    // The icon has no pixels and is not created, as the layout needs only its size of 16 by 16.
    FXIcon icon(app.get(), nullptr, 0, 0, 16, 16);
    Row row(u"disk", view->getHeader());
    const int32_t tw = TextWidth(u"disk");
    const int32_t fh = FontHeight();
    struct Case {
        const char* what;
        uint32_t flags;
        bool with_icon;
        int32_t text_x, text_y, icon_x, icon_y, natural;
    };
    // The cells start at x 10 and are 100 wide and 40 high. An icon before the text pushes it
    // right by 16 plus a gap of 4. A centred icon stands at 10 + (100 - 16) / 2 = 52 and leaves
    // the text where it was, so the natural width is the wider of the two plus 8. Above the text,
    // icon and text are centred vertically as one block.
    const int32_t h = 40;
    const Case cases[] = {
        {"plain", 0, false, 10, (h - fh) / 2, 0, 0, tw + 8},
        {"centred", FXQColumn::kCentreText, false, 10 + (100 - tw) / 2, (h - fh) / 2, 0, 0, tw + 8},
        {"right", FXQColumn::kRightText, false, 10 + 100 - tw, (h - fh) / 2, 0, 0, tw + 8},
        {"icon before", 0, true, 10 + 16 + 4, (h - fh) / 2, 10, (h - 16) / 2, tw + 16 + 4 + 8},
        {"icon centred", FXQColumn::kCentreIcon, true, 10, (h - fh) / 2, 10 + 42, (h - 16) / 2,
         std::max(16, tw) + 8},
        {"icon at the right", FXQColumn::kRightIcon, true, 10, (h - fh) / 2, 10 + 100 - 16, (h - 16) / 2,
         tw + 16 + 4 + 8},
        {"icon above", FXQColumn::kIconAbove, true, 10, (h - 16 - fh) / 2 + 16, 10, (h - 16 - fh) / 2,
         std::max(16, tw) + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row.setIcon(c.with_icon ? &icon : nullptr);
        FXQListViewItem::cellLayoutRecord layout;
        row.cellLayout(layout, Col(0, 100, c.flags), list, 10, 0, 100, h);
        EXPECT_EQ(layout.textX, c.text_x);
        EXPECT_EQ(layout.textY, c.text_y);
        EXPECT_EQ(layout.naturalWidth, c.natural);
        EXPECT_FALSE(layout.cut);
        EXPECT_EQ(layout.text, FXWString(u"disk"));
        if (c.with_icon) {
            EXPECT_EQ(layout.iconX, c.icon_x);
            EXPECT_EQ(layout.iconY, c.icon_y);
        }
    }
    row.setIcon(nullptr);
    // Too narrow: cut with dots, unless the column never cuts.
    FXQListViewItem::cellLayoutRecord layout;
    row.setText(FXWString(u"a text far too long for its cell"));
    row.cellLayout(layout, Col(0, 40), list, 0, 0, 40, 20);
    EXPECT_TRUE(layout.cut);
    EXPECT_LE(layout.textWidth, 40);
    ASSERT_GE(layout.text.length(), 3);
    EXPECT_EQ(FXWString(layout.text, layout.text.length() - 3, 3), FXWString(u"..."));
    // The natural width is still that of the whole text after a cut; automatic widths would come
    // out too small if it followed the shortened one.
    EXPECT_EQ(layout.naturalWidth, TextWidth(u"a text far too long for its cell") + 8);
    // The same 40 pixels with kNeverCut keep the full text, even though it is wider than the cell.
    row.cellLayout(layout, Col(0, 40, FXQColumn::kNeverCut), list, 0, 0, 40, 20);
    EXPECT_FALSE(layout.cut);
    EXPECT_EQ(layout.text, row.getText());
}

TEST_F(ListViewTest, RowHeightStacksTheIconAboveTheText) {
    FilledView* view = View();
    FXIcon icon(app.get(), nullptr, 0, 0, 32, 32);
    Row row(u"disk", view->getHeader());
    view->appendColumn(Col(0, 100));
    EXPECT_EQ(row.getHeight(view->getList()), FontHeight());
    row.setIcon(&icon);
    EXPECT_EQ(row.getHeight(view->getList()), std::max(32, FontHeight()));
    // One column with its icon above is enough to make the row taller. With a font 16 high, the
    // height goes from 32 to 32 + 16 + 4 = 52.
    view->appendColumn(Col(1, 100, FXQColumn::kIconAbove));
    EXPECT_EQ(row.getHeight(view->getList()), std::max(32, FontHeight()) + FontHeight() + 4);
}

TEST_F(ListViewTest, RowsSelectionAndScrolling) {
    FilledView* view = View(LIST_EXTENDEDSELECT, 300, 120);
    view->appendColumn(Col(0, 200, FXQColumn::kStretch));
    for (int i = 0; i < 30; ++i) view->texts.push_back(u"row");
    view->refill();
    ShowShell();
    FXQList* list = view->getList();
    list->selectItem(2);
    list->selectItem(5);
    // The search starts after the given row, so -1 begins at the first row, and -1 as the answer
    // means that no selected row follows.
    EXPECT_EQ(view->findNextSelected(-1), 2);
    EXPECT_EQ(view->findNextSelected(2), 5);
    EXPECT_EQ(view->findNextSelected(29), -1);
    // Selection messages reach the target under the view's id.
    target.got.clear();
    // The second argument asks for the notification; the selections above leave it out.
    list->selectItem(7, true);
    list->deselectItem(7, true);
    ASSERT_EQ(target.Of(SEL_SELECTED).size(), 1u);
    EXPECT_EQ(target.Of(SEL_SELECTED)[0].id, kViewId);
    EXPECT_EQ(target.Of(SEL_SELECTED)[0].data, 7);
    ASSERT_EQ(target.Of(SEL_DESELECTED).size(), 1u);
    EXPECT_EQ(target.Of(SEL_DESELECTED)[0].data, 7);

    // The list sits below the header; a row below the view scrolls up to
    // the bottom, one above scrolls down to the top.
    const int32_t header_height = view->getHeaderHeight();
    EXPECT_GT(header_height, 0);
    EXPECT_EQ(list->getY(), header_height);
    const int32_t row_height = list->getItemHeight();
    view->makeRowVisible(20);
    // The header covers the top of the visible area, so only the rest of it shows rows.
    const int32_t visible = view->getVisibleHeight() - header_height;
    // Positions are zero or negative as the content moves up. With 100 visible pixels and rows 20
    // high, the bottom of row 20 is at 21 * 20 = 420, giving 100 - 420 = -320.
    EXPECT_EQ(view->getYPosition(), visible - 21 * row_height);
    view->makeRowVisible(3);
    EXPECT_EQ(view->getYPosition(), -3 * row_height);
    // Row 4 is already in view once row 3 is at the top, so the position must not move.
    view->makeRowVisible(4);
    EXPECT_EQ(view->getYPosition(), -3 * row_height);
    view->makeRowVisible(30);  // outside the rows: nothing
    EXPECT_EQ(view->getYPosition(), -3 * row_height);
    // Selecting a disabled row clears the selection.
    list->disableItem(9);
    // Rows 2 and 5 are still selected here, so the -1 below shows that they were cleared and that
    // row 9 was not selected in their place.
    view->selectRow(9);
    EXPECT_EQ(view->findNextSelected(-1), -1);
}

TEST_F(ListViewTest, WithoutHeaderTheListStartsAtTheTop) {
    FilledView* view = View(QLISTVIEW_NO_HEADER);
    view->appendColumn(Col(0, 100));
    view->texts = {u"one"};
    view->refill();
    ShowShell();
    // The header still exists and holds the columns; it is only hidden and counts as 0 high.
    EXPECT_FALSE(view->getHeader()->shown());
    EXPECT_EQ(view->getHeaderHeight(), 0);
    EXPECT_EQ(view->getList()->getY(), 0);
}

TEST_F(ListViewTest, ACutCellShowsItsWholeTextInTheTip) {
    FilledView* view = View(0, 300, 150);
    view->appendColumn(Col(0, 60));
    view->appendColumn(Col(1, 200));
    auto* row = new Row(u"row", view->getHeader());
    row->cells = {FXWString(u"Gutmann, thirty-five passes"), FXWString(u"fits")};
    row->help = FXWString(u"help ");
    view->appendItem(row);
    ShowShell();
    FXQListTooltip* tip = view->getTooltip();
    FXQList* list = view->getList();
    const int32_t header_height = view->getHeaderHeight();
    const int32_t row_height = list->getItemHeight();
    // Over the cell that fits: no tip, however long the wait.
    Point(100, header_height + row_height / 2);
    Update();
    Wait(400);
    Update();
    EXPECT_FALSE(tip->shown());
    EXPECT_FALSE(tip->isTipUp());
    // Over the cut one: up after 300 ms, with the whole text over the cell's.
    Point(20, header_height + row_height / 2);
    Update();
    // The tip counts as up as soon as the update finds a cut cell, while its window appears only
    // after the delay; the two states are therefore checked apart.
    EXPECT_TRUE(tip->isTipUp());
    Wait(299);
    EXPECT_FALSE(tip->shown());
    Wait(1);
    EXPECT_TRUE(tip->shown());
    EXPECT_EQ(tip->getText(), FXWString(u"Gutmann, thirty-five passes"));
    FXQListViewItem::cellLayoutRecord layout;
    // The 60 pixel column keeps 4 pixels free on each side, so the text starts at 4 and has 52
    // pixels.
    row->cellLayout(layout, *view->getHeader()->getColumn(0), list, 4, 0, 52, row_height);
    FXPoint point{static_cast<int16_t>(layout.textX), static_cast<int16_t>(layout.textY)};
    list->localToRoot(point);
    // The tip stands 5 pixels left of and 3 above the cell's text, but not past the screen's edge:
    // a text at x 4 would give -1, so the tip goes to 0.
    EXPECT_EQ(tip->getX(), std::max(point.x - 5, 0));
    EXPECT_EQ(tip->getY(), std::max(point.y - 3, 0));
    // Elsewhere: down again.
    Point(200, 140);
    Update();
    EXPECT_FALSE(tip->shown());
    EXPECT_FALSE(tip->isTipUp());

    // Other askers get the cell's help.
    struct Asker : FXObject {
        long onDefault(FXObject*, FXSelector selector, void* data) override {
            if (fxselid(selector) == FXWindow::ID_SETSTRINGVALUE) text = *static_cast<FXWString*>(data);
            return 1;
        }
        FXWString text;
    } asker;
    FXEvent event;
    // The point is in the list's own coordinates, so no header height is added. At x 100 it lies
    // in column 1, which runs from 60 to 260.
    event.win_x = 100;
    event.win_y = static_cast<int16_t>(row_height / 2);
    EXPECT_EQ(view->dispatchMessage(&asker, fxsel(SEL_COMMAND, FXQListView::ID_CELL_TIP), &event), 1);
    EXPECT_EQ(asker.text, FXWString(u"help 1"));
    event.win_y = static_cast<int16_t>(row_height * 3);  // no row there
    EXPECT_EQ(view->dispatchMessage(&asker, fxsel(SEL_COMMAND, FXQListView::ID_CELL_TIP), &event), 0);
}

TEST_F(ListViewTest, PlaceTipKeepsTheTipOnTheScreen) {
    FilledView* view = View();
    FXQListTooltip* tip = view->getTooltip();
    // The text is set before measuring, as the tip's default size depends on it.
    tip->setText(FXWString(u"a tip"));
    const int32_t w = tip->getDefaultWidth();
    const int32_t h = tip->getDefaultHeight();
    struct Case {
        int32_t x, y, expect_x, expect_y;
    };
    // The screen is 640 by 480. The point (2, 1) would give -3 and -2, so both become 0. At x 640
    // the tip is moved left until it ends at the right edge. At y 479 it would run off the bottom
    // and is lifted instead: with a tip 20 high, to 480 - 40 - 10 = 430.
    const Case cases[] = {
        {100, 100, 95, 97},
        {2, 1, 0, 0},
        {640, 100, 640 - w, 97},
        {100, 479, 95, 480 - 2 * h - 10},
    };
    for (const Case& c : cases) {
        tip->placeTip(c.x, c.y);
        EXPECT_EQ(tip->getX(), c.expect_x) << c.x << "," << c.y;
        EXPECT_EQ(tip->getY(), c.expect_y) << c.x << "," << c.y;
        EXPECT_EQ(tip->getWidth(), w);
    }
}

TEST_F(ListViewTest, CommandFortyPopsThePaneUpAtThePointer) {
    FilledView* view = View();
    ShowShell();
    FXMenuPane pane(view);
    new FXMenuCommand(&pane, FXWString(u"Properties"));
    view->setPopupMenu(&pane);
    Point(50, 60);
    // A data word other than null must not open the pane; only the null one below does.
    view->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQListView::ID_POPUP), reinterpret_cast<void*>(1));
    EXPECT_FALSE(pane.shown());
    view->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQListView::ID_POPUP), nullptr);
    EXPECT_TRUE(pane.shown());
    EXPECT_EQ(pane.getX(), 50);
    EXPECT_EQ(pane.getY(), 60);
    // The pane lives on the stack, so it is hidden and taken from the view before it goes out of
    // scope; otherwise the view would keep a pointer to a dead pane.
    pane.hide();
    view->setPopupMenu(nullptr);
}

}  // namespace list_view_test
