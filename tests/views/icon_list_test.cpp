// The icon list over the test browser: cell sizes per style, style blocks,
// the background picture's depth rule, sharing out column widths, columns
// shown later, sorting by header clicks, comparing items, and the view
// settings saved and loaded through a settings file in the test's folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quorvel_fixture.h"
#include "runtime/message_catalogue.h"
#include "temp_dir.h"
#include "toolkit/dc_window.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "toolkit/shell.h"
#include "views/icon_list.h"
#include "views_fixture.h"
#include "widgets/scrollbar.h"

namespace icon_list_test {

using namespace viewstest;

// One name per line, out of alphabetical order on purpose, so that a sorted list reads differently
// from one left in tree order.
const char kItems[] =
    "b\n"
    "a\n"
    "c\n";

// The list's target: counts the style changes it hears.
class StyleTarget : public FXObject {
public:
    // Counts SEL_CHANGED and lets every other message pass uncounted. It returns 0 in both cases,
    // so the sender never sees a message as handled here.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) == SEL_CHANGED) ++changes;
        return 0;
    }
    // Runs on from the moment Build sets the target, so a test that counts changes sets it to 0
    // first.
    int changes = 0;
};

// Puts one icon list in a shell over a browser made from tree text. Build makes the whole set,
// Update brings it to a settled state, and TearDown takes it apart again. Tests that need several
// option sets call Build and TearDown in a loop within one test body.
class IconListTest : public ViewsFixture {
protected:
    // The order matters: the screen and app stand before any window is made, and the list gets its
    // settings name and target before its first style. DETAILS is added first and is therefore the
    // style a test starts in. The list stands at 0, 0 and is 400 by 300, numbers which the
    // position, picture and pixel checks below count on.
    void Build(uint32_t options = ICONLIST_DEFAULT_COLUMNS, const char* tree = kItems, int bpp = 32,
               const char16_t* settings = nullptr) {
        Open(bpp);
        app->create();
        browser = MakeBrowser(tree);
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        list = new FXQIconList(shell, browser.get(), options);
        if (settings) list->setSettingsName(FXWString(settings));
        list->setTarget(&heard);
        list->addViewStyle(ICONSTYLE_DETAILS);
        for (uint32_t style : {ICONSTYLE_LIST, ICONSTYLE_ICONS, ICONSTYLE_THUMBNAILS, ICONSTYLE_TILES,
                               ICONSTYLE_CATEGORY})
            list->addViewStyle(style);
        list->position(0, 0, 400, 300);
        shell->create();
        shell->show();
        Update();
    }
    // Virtual so that the settings tests can swap in an app with its own settings file before
    // Build creates anything.
    virtual void Open(int bpp) { OpenScreen(640, 480, bpp); }
    // Repaints, delivers pending chores and drains the event queue, then lays the list out
    // directly, so sizes and pixels can be read straight after the call.
    void Update() {
        app->refresh();
        DeliverChores();
        app->runPendingEvents(nullptr);
        list->layout();
    }
    // The shell goes before the browser, because the list inside it still refers to the browser.
    // Clearing the pointer lets a test call this itself at the end of a loop round: the later call
    // by gtest then deletes null, which does nothing.
    void TearDown() override {
        delete shell;
        shell = nullptr;
        browser.reset();
    }
    // As the window system would on the shell's window.
    void GiveTheShellTheFocus() { shell->dispatchMessage(nullptr, fxsel(SEL_FOCUSIN, 0), nullptr); }
    // Walks the list with its own iterator, so the items come in the order the list shows them. An
    // element of another type would give a null entry, as the cast is not checked here.
    std::vector<FXQIconItem*> Items() {
        std::vector<FXQIconItem*> items;
        for (auto it = list->begin(); !it.isEnd(); list->next(it))
            items.push_back(dynamic_cast<FXQIconItem*>(it.element()));
        return items;
    }
    // Joins the texts of column 0 without separators. With one-letter names the whole order is
    // then a single short string, such as "cba".
    std::string Names() {
        std::string names;
        for (FXQIconItem* item : Items()) {
            std::string name;
            item->getColumnText(0).toUTF8String(name);
            names += name;
        }
        return names;
    }
    // A click on the header item at the index, then the header's update.
    void Click(int32_t index) {
        // The header passes the clicked index in the message's pointer argument, so the number is
        // cast and not pointed to.
        list->dispatchMessage(list->getHeader(), fxsel(SEL_COMMAND, FXQIconList::ID_HEADER),
                              reinterpret_cast<void*>(intptr_t{index}));
        // The sort arrows are read right after a click, with no pass of the event loop in between,
        // so the update is sent by hand.
        list->dispatchMessage(list->getHeader(), fxsel(SEL_UPDATE, FXQIconList::ID_HEADER), nullptr);
    }

    // Used by the list for as long as it lives, so it is released last.
    TreeBrowserRef browser;
    FXShell* shell = nullptr;
    // A child of the shell and deleted with it; after TearDown the pointer is stale until the next
    // Build sets it.
    FXQIconList* list = nullptr;
    StyleTarget heard;
};

TEST_F(IconListTest, CellSizesPerStyle) {
    Build();
    ASSERT_EQ(Items().size(), 3u);
    // Measured while DETAILS is current, and used for both row styles. A row has a floor of 20: a
    // font height of 16 gives rows of 20, one of 24 gives rows of 24.
    const int32_t fh = list->getItemFont()->getFontHeight();
    struct Case {
        uint32_t style;
        int32_t width;  // -1: not checked here
        int32_t height;
    };
    // Seven widths of M set the ICONS cell once they pass 72: an M of 9 gives 63 and so 72, an M
    // of 12 gives 84.
    const int32_t em = app->getNormalFont()->getTextWidth(u"M", 1);
    const Case cases[] = {
        {ICONSTYLE_LIST, -1, std::max(fh, 20)},
        {ICONSTYLE_ICONS, std::max(72, 7 * em), 72},
        {ICONSTYLE_THUMBNAILS, 0, 0},
        {ICONSTYLE_TILES, 196, 52},
        {ICONSTYLE_CATEGORY, 196, 52},
    };
    // Only a negative width is skipped, so THUMBNAILS is really held to a cell of 0 by 0. The
    // layout after each switch comes before the sizes are read.
    for (const Case& c : cases) {
        list->setViewStyle(c.style);
        list->layout();
        if (c.width >= 0) {
            EXPECT_EQ(list->getItemWidth(), c.width) << "style " << c.style;
        }
        EXPECT_EQ(list->getItemHeight(), c.height) << "style " << c.style;
    }
    list->setViewStyle(ICONSTYLE_DETAILS);
    list->layout();
    // A row may be wider than its header but not narrower, so only a lower bound is checked.
    EXPECT_GE(list->getItemWidth(), list->getHeader()->getDefaultWidth());
    EXPECT_EQ(list->getItemHeight(), std::max(fh, 20));
}

TEST_F(IconListTest, StylesSwitchOnceAndCategoryHasItsOwnBlock) {
    Build();
    // The target was already listening while Build added the styles, so whatever it counted there
    // is dropped.
    heard.changes = 0;
    list->setViewStyle(ICONSTYLE_DETAILS, true);
    EXPECT_EQ(heard.changes, 0) << "the current style sends nothing";
    list->setViewStyle(ICONSTYLE_CATEGORY, true);
    EXPECT_EQ(heard.changes, 1);
    EXPECT_EQ(list->getItemFont(), app->getBoldFont());
    EXPECT_EQ(list->getCurrentStyle().textColor, 0xffffffffu);
    EXPECT_EQ(list->getBackColor(), 0xffd67563u);
    // Reading the DETAILS block while CATEGORY is current shows that the bold font went into
    // CATEGORY's block alone.
    EXPECT_EQ(list->getStyleSettings(ICONSTYLE_DETAILS).itemFont, app->getNormalFont());
    EXPECT_TRUE(list->setViewStyleByName(FXWString(u"TILES")));
    EXPECT_EQ(list->getViewStyle(), ICONSTYLE_TILES);
    EXPECT_FALSE(list->setViewStyleByName(FXWString(u"tiles"))) << "names are exact";
    // Leaving CATEGORY brings the app's background colour back, so the colour belongs to the style
    // and does not stick to the list.
    EXPECT_EQ(list->getBackColor(), app->getBackColor());
}

// The parameter is the screen's depth in bits per pixel, handed through Build to Open.
class IconListDepthTest : public IconListTest, public ::testing::WithParamInterface<int> {};

TEST_P(IconListDepthTest, BackgroundPictureNeedsSixteenBitsPerPixel) {
    Build(ICONLIST_DEFAULT_COLUMNS, kItems, GetParam());
    EXPECT_FALSE(list->hasBackgroundImage());
    FXImage picture(app.get(), nullptr, IMAGE_OWNED, 40, 30);
    list->setBackgroundImage(&picture);
    list->layout();
    EXPECT_EQ(list->hasBackgroundImage(), GetParam() >= 16);
    // The picture sits in the lower right corner: 40 by 30 in a list of 400 by 300 gives the
    // corner 360, 270. The rectangle is the same at 8 bits, where the picture itself is refused.
    EXPECT_EQ(list->getBackgroundRect(), FXRect(400 - 40, 300 - 30, 40, 30));
    // The picture is a local that ends with this body, while the list lives on until TearDown, so
    // the list has to let go of it first.
    list->setBackgroundImage(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Depths, IconListDepthTest, ::testing::Values(8, 16, 32));

// Column 0 starts at 100 and the bar's width is always kept back. With 50 free it grows to 150.
// With 150 free the sharing step stops at 200, twice the width, and the fill step adds the last 50
// for 250. With 40 too few it shrinks to 60.
TEST_F(IconListTest, SharingOutStopsAtTwiceAWidthAndTheFillTakesTheRest) {
    // Option 0 leaves out the default columns, so the two added below are the only ones and their
    // widths are fully known.
    Build(0);
    FXQHeader* header = list->getHeader();
    const int32_t bar = list->verticalScrollbar()->getDefaultWidth();
    list->addColumn(5);
    list->addColumn(6);
    header->getColumn(0)->flags |= FXQColumn::kStretch;
    header->getColumn(1)->flags |= FXQColumn::kHidden;  // a hidden column counts 0
    // A hidden column keeps its size of 70; were it counted, every expected width below would come
    // out 70 smaller.
    header->setItemSize(1, 70);
    struct Case {
        int32_t free;
        int32_t width;
    };
    const Case cases[] = {{50, 150}, {150, 250}, {-40, 60}};
    for (const Case& c : cases) {
        // fitColumns writes its result back into the header, so each case starts again from 100.
        header->setItemSize(0, 100);
        list->position(0, 0, 100 + c.free + bar, 300);
        list->fitColumns();
        EXPECT_EQ(header->getColumnWidth(0), c.width) << c.free << " free";
    }
    // With no stretchable width to share, nothing divides by it.
    header->setItemSize(0, 0);
    // Column 0 is now 0 wide, so twice its width is still 0 and sharing can give it nothing; the
    // whole 300 less the bar must come from the fill.
    list->position(0, 0, 300, 300);
    list->fitColumns();
    EXPECT_EQ(header->getColumnWidth(0), 300 - bar) << "the fill step alone";
}

TEST_F(IconListTest, AColumnShownGetsACellInEveryItemAndItsMinimumWidth) {
    Build();
    FXQHeader* header = list->getHeader();
    FXQColumn record;
    record.id = 9;
    record.caption = FXWString(u"Size");
    record.key = FXWString(u"SIZE");
    record.flags = FXQColumn::kHidden;
    // The index is the column's place in the header, while 9 is its id. Header calls take the
    // index; findCell and columnWidth take the id.
    const int32_t index = header->appendColumn(record);
    for (FXQIconItem* item : Items()) EXPECT_EQ(item->findCell(9), nullptr);
    // Cells are made when the column is first shown and not when it is appended, which the null
    // checks above and the non-null checks below pin down from both sides.
    header->showColumn(index, true);
    for (FXQIconItem* item : Items()) EXPECT_NE(item->findCell(9), nullptr);
    EXPECT_GE(header->getColumn(index)->minWidth, header->naturalItemWidth(index));
    EXPECT_GE(header->getColumnWidth(index), header->getColumn(index)->minWidth);
    EXPECT_EQ(list->columnWidth(9), header->getColumnWidth(index));
    header->hideColumn(index, true);
    // The list reports 0 for a hidden column, so code that adds up widths need not ask whether a
    // column is shown.
    EXPECT_EQ(list->columnWidth(9), 0);
}

// A click on another column sorts it in the direction it last had, ascending at first; a click on
// the current sort column turns the direction round.
TEST_F(IconListTest, HeaderClicksSortAndRememberEachColumnsDirection) {
    Build();
    FXQHeader* header = list->getHeader();
    FXQColumn record;
    record.id = 3;
    record.key = FXWString(u"REV");
    record.flags = FXQColumn::kSortable;
    const int32_t other = header->appendColumn(record);
    // These values run against the names: ascending they give c, b, a and descending a, b, c, so
    // the order of names tells which column and direction were used.
    const char16_t* reversed[] = {u"2", u"3", u"1"};  // for b, a, c
    for (FXQIconItem* item : Items()) {
        const FXWString name = item->getColumnText(0);
        item->setColumnText(3, FXWString(name == u"b" ? reversed[0] : name == u"a" ? reversed[1] : reversed[2]));
    }
    const int32_t name = header->findColumn(0);
    Click(other);
    EXPECT_EQ(Names(), "cba");
    // The arrow is 1 for ascending and 0 for descending; 2 marks a column that is not the sort
    // column.
    EXPECT_EQ(header->getArrowDir(other), 1);
    EXPECT_EQ(header->getArrowDir(name), 2);
    Click(other);
    EXPECT_EQ(Names(), "abc");
    EXPECT_EQ(header->getArrowDir(other), 0);
    Click(name);
    // The names read the same as after the click before, so the direction checked next is what
    // shows that NAME was sorted ascending.
    EXPECT_EQ(Names(), "abc");
    EXPECT_EQ(list->getSortDirection(), 1);
    // REV was last sorted descending. Had it started afresh it would be ascending, and the names
    // would read "cba".
    Click(other);
    EXPECT_EQ(list->getSortDirection(), -1) << "last sorted descending, sorted descending again";
    EXPECT_EQ(Names(), "abc");
    Click(header->findColumn(FXQColumn::kDetailsColumn));
    EXPECT_EQ(list->getSortKey(), 3u) << "DETAILS does not sort";
}

// Each case puts two texts into the cells of the same two items and compares those cells. As
// numbers 9 comes before 10, as text after it, since the character 9 is greater than 1. Text
// ignores case, and 1e3 is read as 1000: as text it would come before 999.
TEST_F(IconListTest, CompareItemsByTextNumberOrCase) {
    Build();
    FXQHeader* header = list->getHeader();
    FXQColumn record;
    record.id = 4;
    const int32_t index = header->appendColumn(record);
    std::vector<FXQIconItem*> items = Items();
    struct Case {
        const char16_t* a;
        const char16_t* b;
        uint32_t flags;
        int32_t order;
    };
    const Case cases[] = {
        {u"9", u"10", FXQColumn::kNumeric, -1},
        {u"9", u"10", 0, 1},
        {u"abc", u"ABC", 0, 0},
        {u"1e3", u"999", FXQColumn::kNumeric, 1},
    };
    for (const Case& c : cases) {
        // Replaces all of the column's flags, so kNumeric from one case cannot leak into the next.
        header->getColumn(index)->flags = c.flags;
        items[0]->setColumnText(4, FXWString(c.a));
        items[1]->setColumnText(4, FXWString(c.b));
        EXPECT_EQ(list->compareItems(items[0], items[1], 4), c.order);
    }
    EXPECT_EQ(list->compareItems(items[0], items[1], 77), 0) << "a column the header does not have";
}

// ---- the expanded label, activation on focus, the header's pad

#define ICON_LIST_TEST_LONG "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"
// The long name is a macro because it is joined both into this narrow text and to a u"/" prefix in
// the test, which a variable could not do. It has 78 letters and no space to break at.
const char kLongItems[] = "b\n" ICON_LIST_TEST_LONG "\nc\n";

// In the styles above DETAILS the focused and selected item grows to its
// whole label: with the list's focus, with its selection, and back.
TEST_F(IconListTest, TheExpandedLabelFollowsTheFocusAndTheSelection) {
    Build(ICONLIST_DEFAULT_COLUMNS, kLongItems);
    list->setViewStyle(ICONSTYLE_ICONS);
    // The shell takes the focus first and then the list inside it, the same order as in a running
    // program.
    GiveTheShellTheFocus();
    list->setFocus();
    const std::unique_ptr<TreeItem> item = Item(browser.get(), u"/" ICON_LIST_TEST_LONG);
    browser->selectItem(item.get(), 0, 0, true);
    Update();
    FXQTerminal* element = list->elementOf(item.get());
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(list->getFocusElement(), element);
    const int32_t cell = list->getItemHeight();
    const int32_t whole = element->getDefaultHeight(list->getItemWidth());
    // Without this the test would prove nothing: if the whole name fitted the cell, the grown and
    // the plain height would be equal.
    ASSERT_GT(whole, cell) << "the name needs more lines than the cell holds";
    EXPECT_EQ(element->getHeight(), whole) << "selected and made the focus";
    // All of the name shows, line under line.
    const int32_t fh = list->getItemFont()->getFontHeight();
    // The label's lines are set by the layout for the new height, so they are read only after this
    // pass. The cell pointer is used again further down and follows the later layouts.
    Update();
    const FXQIconItem::cell* name = dynamic_cast<FXQIconItem*>(element)->findCell(0);
    ASSERT_GT(name->lines.size(), 2u);
    EXPECT_EQ(name->textRect.h, fh * static_cast<int32_t>(name->lines.size()));

    list->killFocus();
    EXPECT_FALSE(list->hasFocus());
    // The height is checked before any Update, so losing the focus must shrink the item at once.
    // The check after Update makes sure that the next layout does not grow it back.
    EXPECT_EQ(element->getHeight(), cell) << "the list lost the focus";
    Update();
    EXPECT_EQ(element->getHeight(), cell) << "the group's layout agrees";
    EXPECT_EQ(name->textRect.h, 2 * fh) << "two lines, the second cut";
    EXPECT_TRUE(name->cellFlags & FXQIconItem::cell::kCut);
    list->setFocus();
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(element->getHeight(), whole) << "the focus came back to the current item";

    // Only the selection mark changes here and the focus stays, which shows that both conditions
    // are needed for the whole label.
    browser->markItem(LIST_SELECTED, item.get(), false, true);
    EXPECT_EQ(element->getHeight(), cell) << "deselected";
    browser->markItem(LIST_SELECTED, item.get(), true, true);
    EXPECT_EQ(element->getHeight(), whole) << "selected again";

    list->setViewStyle(ICONSTYLE_DETAILS);
    Update();
    // Loses and regains the focus with the item still selected, the very steps that made it grow
    // in ICONS.
    list->killFocus();
    list->setFocus();
    EXPECT_EQ(element->getHeight(), list->getItemHeight()) << "rows never grow";
}

// Gaining the focus while the focus element is not the browser's current
// item activates it only with the option.
TEST_F(IconListTest, GainingTheFocusActivatesTheFocusItemOnlyWithTheOption) {
    // The option goes to the list's constructor, so each round builds a new set and takes it down
    // at the end.
    for (const bool option : {false, true}) {
        Build(ICONLIST_DEFAULT_COLUMNS | (option ? uint32_t{ICONLIST_ACTIVATE_ON_FOCUS} : 0u));
        ASSERT_EQ(browser->getCurrentItem(), nullptr);
        // Moves the list's focus element and leaves the browser without a current item, which is
        // the mismatch the option is about. The item made here ends with the statement, so the
        // checks below compare paths and not pointers.
        list->setFocusItem(Item(browser.get(), u"/c").get());
        GiveTheShellTheFocus();
        list->setFocus();
        Update();
        EXPECT_EQ(CurrentPath(browser.get()), FXWString(option ? u"/c" : u"(none)")) << "option " << option;
        EXPECT_EQ(list->getFocusBrowserItem()->getPath(), FXWString(u"/c"));
        TearDown();
    }
}

// With group check boxes the header's captions move right with the cells.
TEST_F(IconListTest, GroupCheckBoxesPadTheHeader) {
    for (const bool checks : {false, true}) {
        Build(ICONLIST_DEFAULT_COLUMNS | (checks ? uint32_t{ICONLIST_GROUP_CHECKS} : 0u));
        // The pad is 20 with check boxes and 2 without; both are checked so that the option is
        // seen to make the difference.
        EXPECT_EQ(list->getHeader()->getPadLeft(), checks ? 20 : 2);
        TearDown();
    }
}

// CATEGORY tracks the enabled item under the pointer, with the second
// standard cursor while there is one.
TEST_F(IconListTest, CategoryTracksTheEnabledItemUnderThePointer) {
    Build(ICONLIST_DEFAULT_COLUMNS, "a\nb disabled\nc\n");
    list->setViewStyle(ICONSTYLE_CATEGORY);
    Update();
    // Hands the motion straight to the list without moving a real pointer; only the type and the
    // window coordinates are filled in.
    auto moveTo = [&](int32_t x, int32_t y) {
        FXEvent event;
        event.type = SEL_MOTION;
        event.win_x = static_cast<int16_t>(x);
        event.win_y = static_cast<int16_t>(y);
        list->dispatchMessage(nullptr, fxsel(SEL_MOTION, 0), &event);
    };
    auto moveOnto = [&](const char16_t* path) {
        FXQTerminal* element = list->elementOf(Item(browser.get(), path).get());
        FXPoint at{static_cast<int16_t>(element->getWidth() / 2), static_cast<int16_t>(element->getHeight() / 2)};
        // Turns the middle of the element from its own coordinates into the list's, in place, as
        // the event needs them.
        element->toViewPoint(at);
        moveTo(at.x, at.y);
        return element;
    };
    FXCursor* plain = app->getDefaultCursor(0);
    FXCursor* hot = app->getDefaultCursor(1);
    // Were both cursors the same object, every cursor check below would pass whatever the list
    // did.
    ASSERT_NE(plain, hot);
    FXQTerminal* a = moveOnto(u"/a");
    EXPECT_EQ(list->getHotElement(), a);
    EXPECT_EQ(list->getDefaultCursor(), hot);
    EXPECT_EQ(list->getDragCursor(), hot);
    FXQTerminal* c = moveOnto(u"/c");
    EXPECT_EQ(list->getHotElement(), c);
    moveOnto(u"/b");
    EXPECT_EQ(list->getHotElement(), nullptr) << "a disabled item is not hot";
    EXPECT_EQ(list->getDefaultCursor(), plain);
    // Makes an item hot again, so that the leave message has something to clear.
    moveOnto(u"/a");
    list->dispatchMessage(nullptr, fxsel(SEL_LEAVE, 0), nullptr);
    EXPECT_EQ(list->getHotElement(), nullptr) << "left the window";
    EXPECT_EQ(list->getDefaultCursor(), plain) << "back over empty space the pointer is plain";
    // Two pixels in from the lower right corner, well past the three items.
    moveTo(list->getWidth() - 2, list->getHeight() - 2);
    EXPECT_EQ(list->getDefaultCursor(), plain);
    list->setViewStyle(ICONSTYLE_ICONS);
    Update();
    moveOnto(u"/a");
    EXPECT_EQ(list->getHotElement(), nullptr) << "only CATEGORY tracks";
}

// A selected row takes the selection colour of a focused or unfocused
// list across its cells; a disabled item's text takes its own colour.
TEST_F(IconListTest, SelectedAndDisabledRowsInPixels) {
    Build(ICONLIST_DEFAULT_COLUMNS, "a\nb\nc disabled\n");
    GiveTheShellTheFocus();
    list->setFocus();
    browser->selectItem(Item(browser.get(), u"/b").get(), 0, 0, true);
    Update();
    // Reads from the root window, so the coordinates are the screen's. They match the list's only
    // because shell and list both stand at 0, 0. Clipping by children is off, since the list is a
    // child window and would otherwise be left out. The mask drops the top byte, which the style
    // colours carry but a pixel need not.
    auto pixel = [&](int32_t x, int32_t y) {
        FXDCWindow dc(app->FXApp::getRootWindow());
        dc.clipChildren(false);
        return dc.readPixel(x, y) & 0xffffffu;
    };
    auto rowMiddle = [&](const char16_t* path) {
        FXQTerminal* element = list->elementOf(Item(browser.get(), path).get());
        FXPoint at{0, static_cast<int16_t>(element->getHeight() / 2)};
        element->toViewPoint(at);
        return at.y;
    };
    const FXQIconStyle& style = list->getCurrentStyle();
    // Three pixels before the end of the name column, beyond the one-letter names, so the pixel
    // shows the row's background and not a letter.
    const int32_t nameEnd = list->columnOffset(0) + list->columnWidth(0) - 3;
    for (int32_t x : {list->columnOffset(0) + 1, nameEnd})
        EXPECT_EQ(pixel(x, rowMiddle(u"/b")), style.selBackColor & 0xffffffu) << "focused, x " << x;
    EXPECT_EQ(pixel(nameEnd, rowMiddle(u"/a")), style.backColor & 0xffffffu);

    list->killFocus();
    // The colour is read from the screen, so the list has to repaint after losing the focus.
    Update();
    EXPECT_EQ(pixel(nameEnd, rowMiddle(u"/b")), style.selBackColorUnfocused & 0xffffffu) << "unfocused";

    // Some of the disabled name's pixels are the disabled text colour, none
    // the plain text colour.
    FXQTerminal* c = list->elementOf(Item(browser.get(), u"/c").get());
    // The cell's rectangle is relative to the item; toViewPoint moves its corner to where it lies
    // on screen.
    const FXRect text = dynamic_cast<FXQIconItem*>(c)->findCell(0)->textRect;
    FXPoint origin{static_cast<int16_t>(text.x), static_cast<int16_t>(text.y)};
    c->toViewPoint(origin);
    ASSERT_GT(text.w, 0);
    int disabled = 0;
    int plain = 0;
    for (int32_t row = origin.y; row < origin.y + text.h; ++row) {
        for (int32_t x = origin.x; x < origin.x + text.w; ++x) {
            const FXColor colour = pixel(x, row);
            disabled += colour == (style.disabledTextColor & 0xffffffu);
            plain += colour == (style.textColor & 0xffffffu);
        }
    }
    // Smoothed letter edges are blends that match neither colour, so it asks for some exact pixels
    // and not for a number of them.
    EXPECT_GT(disabled, 0);
    EXPECT_EQ(plain, 0);
}

// The empty list's text: from x 5 with its baseline at ascent + 5, lower
// by the header in DETAILS. The same text drawn there by hand beside the
// list is the judge.
TEST_F(IconListTest, TheEmptyListsTextStandsBelowTheHeader) {
    Build(ICONLIST_DEFAULT_COLUMNS, "");
    const FXColor ink = list->getCurrentStyle().textColor & 0xffffffu;
    // The first row and column holding the text's colour in a band.
    auto firstInk = [&](int32_t from, int32_t to, int32_t& left, int32_t& top) {
        FXDCWindow dc(app->FXApp::getRootWindow());
        dc.clipChildren(false);
        left = top = -1;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = from; x < to; ++x)
                if ((dc.readPixel(x, y) & 0xffffffu) == ink) {
                    if (top < 0) top = y;
                    if (left < 0 || x < left) left = x;
                }
    };
    // The list ends at 400, so text drawn by hand from 420 on falls outside it and still inside
    // the 640 wide screen.
    constexpr int32_t kBeside = 420;
    list->setViewStyle(ICONSTYLE_LIST);
    Update();
    int32_t left = 0;
    int32_t top = 0;
    firstInk(0, 400, left, top);
    ASSERT_GE(top, 0) << "no text drawn";
    {
        // The block ends this drawing context before firstInk opens its own to read the result.
        FXFont* font = app->getNormalFont();
        const FXWString text(Processor::message_text(845));
        FXDCWindow dc(app->FXApp::getRootWindow());
        dc.clipChildren(false);
        dc.setTextFont(font);
        dc.setForeground(list->getCurrentStyle().textColor);
        dc.drawText(kBeside + 5, font->getFontAscent() + 5, text.getBuffer(), static_cast<uint32_t>(text.length()));
    }
    int32_t handLeft = 0;
    int32_t handTop = 0;
    firstInk(kBeside, 640, handLeft, handTop);
    // A letter's first ink need not fall exactly on the drawing position, so comparing with the
    // same text drawn by hand takes the font's own margins out of the check.
    EXPECT_EQ(left, handLeft - kBeside);
    EXPECT_EQ(top, handTop);

    list->setViewStyle(ICONSTYLE_DETAILS);
    Update();
    int32_t detailsLeft = 0;
    int32_t detailsTop = 0;
    firstInk(0, 400, detailsLeft, detailsTop);
    EXPECT_EQ(detailsLeft, left);
    EXPECT_EQ(detailsTop, top + list->getHeader()->getDefaultHeight());
}

// Setting a background picture repaints the list: below the rows the
// picture shows; a row over it, drawn off screen, has its text in place,
// lets the picture show through its empty cells, and covers it when selected.
TEST_F(IconListTest, ARowOverTheBackgroundPictureIsDrawnOffScreenInPlace) {
    // Twelve rows bring the last one down to the picture. With rows of 20 they end at 240 plus the
    // header's height, and the 60 high picture begins at 300 - 60 = 240.
    Build(ICONLIST_DEFAULT_COLUMNS, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n");
    constexpr FXColor kGreen = 0xff30c030;
    FXImage picture(app.get(), nullptr, IMAGE_OWNED, 60, 60);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x) picture.setPixel(x, y, kGreen);
    // create passes the pixels on to the window system, so all of them are set before it.
    picture.create();
    list->setBackgroundImage(&picture);
    list->recalc();
    Update();
    ASSERT_TRUE(list->hasBackgroundImage());
    const FXRect under = list->getBackgroundRect();
    auto* last = dynamic_cast<FXQIconItem*>(list->elementOf(Item(browser.get(), u"/l").get()));
    FXPoint origin{0, 0};
    last->toViewPoint(origin);
    // These two guards keep the later pixel checks meaningful: the last row must overlap the
    // picture and must also leave some of it free below.
    ASSERT_GT(origin.y + last->getHeight(), under.y) << "the last row meets the picture";
    ASSERT_LT(origin.y + last->getHeight(), under.y + under.h - 5) << "and space below it shows the picture";
    FXDCWindow dc(app->FXApp::getRootWindow());
    dc.clipChildren(false);
    auto pixel = [&](int32_t x, int32_t y) { return dc.readPixel(x, y) & 0xffffffu; };
    EXPECT_EQ(pixel(under.x + under.w - 3, under.y + under.h - 2), kGreen & 0xffffffu) << "below the rows";
    // The name's text lies where its cell says, drawn in the text colour.
    const FXRect text = last->findCell(0)->textRect;
    int ink = 0;
    for (int32_t y = origin.y + text.y; y < origin.y + text.y + text.h; ++y)
        for (int32_t x = origin.x + text.x; x < origin.x + text.x + text.w; ++x)
            ink += pixel(x, y) == (list->getCurrentStyle().textColor & 0xffffffu);
    EXPECT_GT(ink, 0);
    // The empty part of the row over the picture shows the picture, in the
    // details cell (just inside the picture) as beyond the last column.
    const int32_t inRow = origin.y + last->getHeight() - 2;
    for (int32_t x : {under.x + 2, under.x + under.w - 3})
        EXPECT_EQ(pixel(x, inRow), kGreen & 0xffffffu) << "x " << x;
    // A selected row keeps its highlight across its cells.
    browser->selectItem(Item(browser.get(), u"/l").get(), 0, 0, true);
    Update();
    const FXQIconStyle& style = list->getCurrentStyle();
    // The test never gives the list the focus itself, so it takes whichever selection colour fits
    // the state found.
    const FXColor highlight = (list->hasFocus() ? style.selBackColor : style.selBackColorUnfocused) & 0xffffffu;
    EXPECT_EQ(pixel(under.x + 2, inRow), highlight) << "selected";
    // The picture is a local of this body and the list outlives it, so it is taken away here.
    list->setBackgroundImage(nullptr);
}

// In DETAILS the vertical bar counts without the header: a page is what
// shows below it, and the last row still reaches the bottom.
TEST_F(IconListTest, DetailsPagesLeaveOutTheHeader) {
    std::string tree;
    // Numbers from 100 to 139 all have three digits, so sorting by name keeps them in counting
    // order. Forty rows of at least 20 are far more than 300 pixels hold, so the bar must show.
    for (int i = 0; i < 40; ++i) tree += "row" + std::to_string(100 + i) + "\n";
    Build(ICONLIST_DEFAULT_COLUMNS, tree.c_str());
    FXScrollbar* bar = list->verticalScrollbar();
    ASSERT_TRUE(bar->shown());
    const int32_t top = list->getHeader()->getDefaultHeight();
    ASSERT_GT(top, 0);
    // Visible and total height both include the header, so it comes off page and range alike.
    EXPECT_EQ(bar->getPage(), list->getVisibleHeight() - top);
    EXPECT_EQ(bar->getRange(), list->getTotalHeight() - top);
    // A position far past the end, which the list must pull back to the last one that still fills
    // the view.
    list->setPosition(0, -100000);
    Update();
    EXPECT_EQ(-list->getYPosition(), list->getContentHeight() - list->getVisibleHeight());
}

// Settings go to a file in the test's folder.
class IconListSettingsTest : public IconListTest {
protected:
    // The base fixture's app goes before the new one is made, so two never exist at the same time.
    void Open(int bpp) override {
        app.reset();
        app = std::make_unique<appframetest::SettingsApp>(dir_.file("test.ini"));
        appframetest::StartOnScreen(*app, 640, 480, bpp, false);
    }
    // The default "(none)" tells a missing key from one stored as empty text.
    FXWString Read(const char16_t* key) {
        const char16_t* text = app->getRegistry()->readStringEntry(FXWString(u"L"), FXWString(key), u"(none)");
        return FXWString(text ? text : u"");
    }
    void Write(const char16_t* key, const char16_t* text) {
        app->getRegistry()->writeStringEntry(FXWString(u"L"), FXWString(key), text);
    }
    // Lists the columns in header order and marks the hidden ones, so one string checks order and
    // visibility together.
    std::string Keys() {
        std::string keys;
        FXQHeader* header = list->getHeader();
        for (int32_t i = 0; i < header->getNumItems(); ++i) {
            std::string key;
            header->getColumn(i)->key.toUTF8String(key);
            keys += key + (header->isColumnHidden(i) ? "(hidden)" : "") + " ";
        }
        return keys;
    }
    // gtest makes a new fixture object for each test, so every test has its own folder and finds
    // no settings from another.
    wipertest::TempDir dir_;
};

TEST_F(IconListSettingsTest, SavesTheFiveValues) {
    Build(ICONLIST_DEFAULT_COLUMNS, kItems, 32, u"L");
    list->saveSettings();
    EXPECT_EQ(Read(u"ViewStyle"), u"DETAILS");
    // Columns are stored by key and not by id or index. In the two column lists each key is
    // followed by a comma, the last one too.
    EXPECT_EQ(Read(u"SortColumnN"), u"NAME");
    EXPECT_EQ(app->getRegistry()->readIntEntry(FXWString(u"L"), FXWString(u"SortOrder"), 0), 1);
    EXPECT_EQ(Read(u"ColVis"), u"NAME,DETAILS,");
    EXPECT_EQ(Read(u"ColOrd"), u"NAME,DETAILS,");
}

// An empty entry changes nothing. "DETAILS," puts DETAILS first and lets the unlisted NAME follow.
// A filled visible list hides what it leaves out, here NAME. GONE matches no column and is passed
// over.
TEST_F(IconListSettingsTest, LoadingOrdersAndHidesColumns) {
    Build(ICONLIST_DEFAULT_COLUMNS, kItems, 32, u"L");
    struct Case {
        const char16_t* order;
        const char16_t* visible;
        const char* keys;
    };
    const Case cases[] = {
        {u"", u"", "NAME DETAILS "},
        {u"DETAILS,", u"", "DETAILS NAME "},
        {u"", u"DETAILS,", "NAME(hidden) DETAILS "},
        {u"GONE,NAME,", u"NAME,DETAILS,", "NAME DETAILS "},
    };
    for (const Case& c : cases) {
        // All cases load into the same header, so the order and the hidden flags left by the case
        // before are undone first.
        FXQHeader* header = list->getHeader();
        // Back to NAME, DETAILS, both shown.
        if (header->getColumn(0)->id != 0) header->exchangeItems(0, 1);
        for (int32_t i = 0; i < header->getNumItems(); ++i) header->getColumn(i)->flags &= ~FXQColumn::kHidden;
        Write(u"ColOrd", c.order);
        Write(u"ColVis", c.visible);
        EXPECT_TRUE(list->loadSettings());
        EXPECT_EQ(Keys(), c.keys) << "order \"" << FXWString(c.order).length() << "\"";
    }
    Write(u"ViewStyle", u"ICONS");
    Write(u"SortColumnN", u"NAME");
    // The opposite of the direction the list starts with, so a load that ignored the entry would
    // be noticed.
    app->getRegistry()->writeIntEntry(FXWString(u"L"), FXWString(u"SortOrder"), -1);
    list->loadSettings();
    EXPECT_EQ(list->getViewStyle(), ICONSTYLE_ICONS);
    EXPECT_EQ(list->getSortDirection(), -1);
}

TEST_F(IconListSettingsTest, NoNameKeepsNothingAndAnUnknownSortKeyWritesNoSortValues) {
    Build(ICONLIST_DEFAULT_COLUMNS, kItems, 32, nullptr);
    EXPECT_FALSE(list->loadSettings());
    list->saveSettings();
    EXPECT_EQ(Read(u"ViewStyle"), u"(none)");
    list->setSettingsName(FXWString(u"L"));
    // No column has the id 1234, so there is no key to store for it. The style is still saved.
    list->sortBy(1234, 1);
    list->saveSettings();
    EXPECT_EQ(Read(u"ViewStyle"), u"DETAILS");
    EXPECT_EQ(Read(u"SortColumnN"), u"(none)");
    // The default 7 comes back only when nothing was stored; a written order would read 1.
    EXPECT_EQ(app->getRegistry()->readIntEntry(FXWString(u"L"), FXWString(u"SortOrder"), 7), 7);
}

}  // namespace icon_list_test
