/*
 * Exercises FXTabBar and FXTabBook: which tab is current, which page shows, how focus moves, and
 * where everything is placed. The children of a book alternate between tab and page, so tab i
 * opens page i, and a change made by the user reaches the target as a command carrying the index.
 * Sizes are fixed where the geometry matters, which keeps fonts out of the expected numbers. Most
 * of the layout cases call layout() themselves, as the shell is not shown there. Cases that loop
 * over orientations build a widget for each row and delete it before the next.
 */
#include "widgets/tab_book.h"

#include <gtest/gtest.h>

#include <vector>

#include "control_fixture.h"
#include "toolkit/keys.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/tab_item.h"

namespace tab_book_test {

using toolkittest::Received;
using toolkittest::Recorder;

// Makes a tab keep the width and height given to it, whatever its label would need.
constexpr uint32_t kFixed = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
// Fixed tab sizes: the middle one is the widest and tallest.
constexpr int32_t kTabW[] = {30, 50, 40};
constexpr int32_t kTabH[] = {20, 24, 22};

// Compares all four numbers at once; gtest finds PrintTo below by its argument type and so prints
// readable coordinates on failure.
struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
Rect At(const FXWindow* w) { return {w->getX(), w->getY(), w->getWidth(), w->getHeight()}; }
void PrintTo(const Rect& r, std::ostream* os) { *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")"; }

class TabTest : public widgettest::ControlFixture {
protected:
    // A book of `pairs` pairs (fixed tabs of the sizes above, cycling) at
    // 280 x 120, pads 0 and no frame; each page a frame with a button.
    FXTabBook* Book(int pairs, uint32_t options = 0, uint32_t tab_options = 0) {
        auto* book = new FXTabBook(shell, &target, 7, options, 0, 0, 280, 120, 0, 0, 0, 0);
        for (int i = 0; i < pairs; ++i) {
            const char16_t* names[] = {u"One", u"Two", u"Three", u"Four", u"Five"};
            tabs.push_back(new FXTabItem(book, FXWString(names[i % 5]), nullptr, kFixed | tab_options, 0, 0,
                                         kTabW[i % 3], kTabH[i % 3]));
            auto* page = new FXHorizontalFrame(book, 0, 0, 0, 0, 0);
            pages.push_back(page);
            // Gives the page something that can take the focus when it moves in from a tab.
            buttons.push_back(new FXButton(page, FXWString(u"Go")));
        }
        return book;
    }
    // The index of the opened tab travels in the data pointer itself. Only commands with the
    // book's id, 7, are taken, in the order they came.
    std::vector<intptr_t> Commands() const {
        std::vector<intptr_t> out;
        for (const Received& got : target.received)
            if (got.type == SEL_COMMAND && got.id == 7) out.push_back(reinterpret_cast<intptr_t>(got.data));
        return out;
    }
    // Indexes of the pages whose own shown flag is set; a correct book leaves exactly one after
    // layout.
    std::vector<int> ShownPages() const {
        std::vector<int> out;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->shown()) out.push_back(static_cast<int>(i));
        return out;
    }

    Recorder target{nullptr, 1};
    // These vectors only point at the widgets. The widgets belong to the book, so the pointers
    // dangle once it is deleted.
    std::vector<FXTabItem*> tabs;
    std::vector<FXWindow*> pages;
    std::vector<FXButton*> buttons;
};

TEST_F(TabTest, SetCurrentOfNoneOrTheCurrentSendsNothing) {
    FXTabBook* book = Book(3);
    book->setCurrent(-1, true);
    // The book starts at tab 0, so this asks for what is already current.
    book->setCurrent(0, true);
    EXPECT_TRUE(Commands().empty());
    book->setCurrent(2, true);
    EXPECT_EQ(Commands(), std::vector<intptr_t>{2});
    EXPECT_EQ(book->getCurrent(), 2);
}

TEST_F(TabTest, AHiddenCurrentTabGivesWayToAShownOne) {
    struct Case {
        std::vector<int> hidden;
        int asked;
        int settled;
    };
    // The search goes backwards from the asked tab first. With 1 and 2 hidden, asking for 2 passes
    // the hidden 1 and settles on 0. With 0 hidden there is nothing before it, so the first shown
    // tab, 1, is taken. With every tab hidden the result is -1.
    const Case cases[] = {
        {{2}, 2, 1},      // the shown one before it
        {{0}, 0, 1},      // none before: the first shown
        {{1, 2}, 2, 0},
        {{0, 1, 2}, 1, -1},
    };
    for (const Case& c : cases) {
        auto* bar = new FXTabBar(shell, nullptr, 0, 0, 0, 0, 200, 40, 0, 0, 0, 0);
        std::vector<FXTabItem*> items;
        for (int i = 0; i < 3; ++i) items.push_back(new FXTabItem(bar, FXWString(u"Tab")));
        for (int h : c.hidden) items[static_cast<size_t>(h)]->hide();
        bar->setCurrent(c.asked);
        // Layout is the point at which a hidden current tab is replaced, so the result is read
        // only after it.
        bar->layout();
        EXPECT_EQ(bar->getCurrent(), c.settled) << "asked " << c.asked;
        delete bar;
    }
}

TEST_F(TabTest, FivePairsShowOnlyTheCurrentPageAndHidingItsTabShowsTheOneBefore) {
    FXTabBook* book = Book(5);
    book->setCurrent(4);
    book->layout();
    EXPECT_EQ(ShownPages(), std::vector<int>{4});
    tabs[4]->hide();
    book->layout();
    EXPECT_EQ(book->getCurrent(), 3);
    EXPECT_EQ(ShownPages(), std::vector<int>{3});
}

TEST_F(TabTest, PressingATabMakesItCurrentUnlessItIsDisabled) {
    FXTabBook* book = Book(3);
    ShowShell();
    tabs[2]->disable();
    // The book sits at the shell's origin, so a tab's own position serves as shell coordinates.
    // The click lands on the disabled tab and must change nothing, which the single command below
    // confirms as well.
    Click(tabs[2]->getX() + 5, tabs[2]->getY() + 5);
    EXPECT_EQ(book->getCurrent(), 0);
    Click(tabs[1]->getX() + 5, tabs[1]->getY() + 5);
    EXPECT_EQ(book->getCurrent(), 1);
    EXPECT_EQ(Commands(), std::vector<intptr_t>{1});
    EXPECT_EQ(ShownPages(), std::vector<int>{1});
}

TEST_F(TabTest, SpaceAndTheHotKeyOpenATab) {
    FXTabBook* book = Book(3);
    ShowShell();
    tabs[1]->setFocus();
    Type(FX_KEYSYM_SPACE);
    EXPECT_EQ(book->getCurrent(), 1);
    // Sends the hot key message straight to the tab, which is expected to take the focus as well
    // as open.
    tabs[2]->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, FXWindow::ID_HOTKEY), nullptr);
    EXPECT_TRUE(tabs[2]->hasFocus());
    EXPECT_EQ(book->getCurrent(), 2);
    EXPECT_EQ(Commands(), (std::vector<intptr_t>{1, 2}));
}

TEST_F(TabTest, OpenCommandsChooseATabAndTheirUpdateChecksWhileItIsCurrent) {
    FXTabBook* book = Book(3);
    // The button's target is the book and its id is the second open command, so a click on it
    // chooses index 1.
    auto* button = new FXButton(shell, FXWString(u"Second"), nullptr, book, FXTabBar::ID_OPEN_FIRST + 1, 0, 200, 150,
                                60, 20);
    ShowShell();
    Click(button->getX() + 5, button->getY() + 5);
    EXPECT_EQ(book->getCurrent(), 1);
    Recorder asker;
    for (int current : {1, 0}) {
        book->setCurrent(current);
        asker.received.clear();
        // The book answers an update by sending a check or an uncheck to the asker. Clearing the
        // recorder first makes the count of one apply to this answer alone.
        book->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXTabBar::ID_OPEN_FIRST + 1), nullptr);
        ASSERT_EQ(asker.received.size(), 1u);
        EXPECT_EQ(asker.received[0].id, current == 1 ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK);
    }
}

TEST_F(TabTest, FocusMovesBetweenTabsAndPagesInEachOrientation) {
    struct Case {
        uint32_t options;
        uint32_t to_page;  // from a tab into its page
        uint32_t to_tab;   // back from the page
        uint32_t along;    // to the next tab
    };
    const Case cases[] = {
        {TABBOOK_TOPTABS, SEL_FOCUS_DOWN, SEL_FOCUS_UP, SEL_FOCUS_RIGHT},
        {TABBOOK_BOTTOMTABS, SEL_FOCUS_UP, SEL_FOCUS_DOWN, SEL_FOCUS_RIGHT},
        {TABBOOK_LEFTTABS, SEL_FOCUS_RIGHT, SEL_FOCUS_LEFT, SEL_FOCUS_DOWN},
        {TABBOOK_RIGHTTABS, SEL_FOCUS_LEFT, SEL_FOCUS_RIGHT, SEL_FOCUS_DOWN},
    };
    for (const Case& c : cases) {
        // The last round's book is deleted, so its pointers have to go before Book() adds new
        // ones.
        tabs.clear();
        pages.clear();
        buttons.clear();
        FXTabBook* book = Book(3, c.options);
        ShowShell();
        tabs[0]->setFocus();
        // The wrong way from a tab goes nowhere.
        EXPECT_EQ(book->dispatchMessage(nullptr, fxsel(c.to_tab, 0), nullptr), 0) << c.options;
        // The focus enters the page of the current tab and lands on its button; the opposite
        // direction then brings it back to the same tab.
        EXPECT_EQ(book->dispatchMessage(nullptr, fxsel(c.to_page, 0), nullptr), 1) << c.options;
        EXPECT_TRUE(buttons[0]->hasFocus()) << c.options;
        EXPECT_EQ(book->dispatchMessage(nullptr, fxsel(c.to_tab, 0), nullptr), 1) << c.options;
        EXPECT_TRUE(tabs[0]->hasFocus()) << c.options;
        EXPECT_EQ(book->dispatchMessage(nullptr, fxsel(c.along, 0), nullptr), 1) << c.options;
        EXPECT_TRUE(tabs[1]->hasFocus()) << c.options;
        // Moving along the tabs also opens the one reached, in both directions.
        EXPECT_EQ(book->getCurrent(), 1);
        EXPECT_EQ(book->dispatchMessage(nullptr, fxsel(SEL_FOCUS_PREV, 0), nullptr), 1) << c.options;
        EXPECT_TRUE(tabs[0]->hasFocus()) << c.options;
        EXPECT_EQ(book->getCurrent(), 0);
        delete book;
    }
}

TEST_F(TabTest, BarFocusMovesAlongItsOwnAxisOnly) {
    for (uint32_t options : {TABBOOK_TOPTABS, TABBOOK_LEFTTABS}) {
        auto* bar = new FXTabBar(shell, nullptr, 0, options, 0, 0, 200, 100, 0, 0, 0, 0);
        std::vector<FXTabItem*> items;
        for (int i = 0; i < 3; ++i) items.push_back(new FXTabItem(bar, FXWString(u"Tab")));
        ShowShell();
        items[0]->setFocus();
        // Takes the row option to be zero, so only the bar with tabs on the left counts as a
        // column.
        const bool column = options != 0;
        // A bar has no pages, so the direction across its tabs is left unhandled and returns 0.
        EXPECT_EQ(bar->dispatchMessage(nullptr, fxsel(column ? SEL_FOCUS_RIGHT : SEL_FOCUS_DOWN, 0), nullptr), 0);
        EXPECT_EQ(bar->dispatchMessage(nullptr, fxsel(column ? SEL_FOCUS_DOWN : SEL_FOCUS_RIGHT, 0), nullptr), 1);
        EXPECT_TRUE(items[1]->hasFocus());
        EXPECT_EQ(bar->getCurrent(), 1);
        EXPECT_EQ(bar->dispatchMessage(nullptr, fxsel(column ? SEL_FOCUS_UP : SEL_FOCUS_LEFT, 0), nullptr), 1);
        EXPECT_TRUE(items[0]->hasFocus());
        delete bar;
    }
}

TEST_F(TabTest, DefaultSizesWithAndWithoutUniformTabs) {
    struct Case {
        uint32_t options;
        int32_t width, height;
    };
    // Tabs 30x20, 50x24, 40x22; the current one sticks out, hence 5 more.
    const Case bars[] = {
        {0, 125, 24},
        {PACK_UNIFORM_WIDTH, 155, 24},
        {TABBOOK_LEFTTABS, 50, 71},
        {TABBOOK_LEFTTABS | PACK_UNIFORM_HEIGHT, 50, 77},
    };
    for (const Case& c : bars) {
        // The last four arguments are the pads: 1 + 2 adds 3 to the width and 3 + 4 adds 7 to the
        // height. Four different numbers make a mix-up of the two axes show.
        FXTabBar bar(shell, nullptr, 0, c.options, 0, 0, 0, 0, 1, 2, 3, 4);
        for (int i = 0; i < 3; ++i) new FXTabItem(&bar, FXWString(u"T"), nullptr, kFixed, 0, 0, kTabW[i], kTabH[i]);
        EXPECT_EQ(bar.getDefaultWidth(), c.width + 3) << c.options;
        EXPECT_EQ(bar.getDefaultHeight(), c.height + 7) << c.options;
    }
    // Pages of 100 x 60: a row book is as wide as the larger of pages and
    // tabs; a column book puts them side by side.
    const Case books[] = {
        {0, 125, 24 + 60},
        {PACK_UNIFORM_WIDTH, 155, 24 + 60},
        {TABBOOK_LEFTTABS, 50 + 100, 71},
        {TABBOOK_LEFTTABS | PACK_UNIFORM_HEIGHT, 50 + 100, 77},
    };
    for (const Case& c : books) {
        FXTabBook book(shell, nullptr, 0, c.options, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            new FXTabItem(&book, FXWString(u"T"), nullptr, kFixed, 0, 0, kTabW[i], kTabH[i]);
            auto* page = new FXHorizontalFrame(&book, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            // Only the first page is 100 by 60 and the others are 20 by 10, so the sums below hold
            // only if the largest page counts.
            new FXFrame(page, kFixed, 0, 0, i == 0 ? 100 : 20, i == 0 ? 60 : 10, 0, 0, 0, 0);
        }
        EXPECT_EQ(book.getDefaultWidth(), std::max(c.width, 100)) << c.options;
        EXPECT_EQ(book.getDefaultHeight(), c.height) << c.options;
    }
}

TEST_F(TabTest, LayoutPlacesTheCurrentTabOutAndTheOthersTwoPixelsIn) {
    struct Case {
        uint32_t options;
        Rect first, current, last, page;
    };
    // In a row the plain tabs start at 2, 2 + 30 = 32 and 32 + 50 = 82. The current one starts 2
    // earlier, at 30, and is 3 wider, so it ends at 83, one pixel over its neighbour. All row tabs
    // get the tallest height, 24, which leaves the page 120 - 24 = 96. Columns do the same
    // downwards: 2, 22 and 46, with the current tab from 20 to 47 and a page width of 280 - 50 =
    // 230.
    const Case cases[] = {
        {TABBOOK_TOPTABS, {2, 2, 30, 24}, {30, 0, 53, 26}, {82, 2, 40, 24}, {0, 24, 280, 96}},
        {TABBOOK_BOTTOMTABS, {2, 96, 30, 24}, {30, 94, 53, 26}, {82, 96, 40, 24}, {0, 0, 280, 96}},
        {TABBOOK_LEFTTABS, {2, 2, 50, 20}, {0, 20, 52, 27}, {2, 46, 50, 22}, {50, 0, 230, 120}},
        {TABBOOK_RIGHTTABS, {230, 2, 50, 20}, {228, 20, 52, 27}, {230, 46, 50, 22}, {0, 0, 230, 120}},
    };
    for (const Case& c : cases) {
        tabs.clear();
        pages.clear();
        buttons.clear();
        FXTabBook* book = Book(3, c.options);
        book->setCurrent(1);
        book->layout();
        EXPECT_EQ(At(tabs[0]), c.first) << c.options;
        EXPECT_EQ(At(tabs[1]), c.current) << c.options;
        EXPECT_EQ(At(tabs[2]), c.last) << c.options;
        EXPECT_EQ(At(pages[1]), c.page) << c.options;
        delete book;
    }
}

TEST_F(TabTest, OutlinesLeaveTheSideTowardThePageOpen) {
    // Each orientation's outline, checked at the side it leaves open.
    const uint32_t orientations[] = {TAB_TOP, TAB_LEFT, TAB_RIGHT, TAB_BOTTOM};
    for (uint32_t orientation : orientations) {
        FXTabItem item(shell, FXWString(u""), nullptr, orientation, 0, 0, 40, 20);
        EXPECT_EQ(item.getTabOrientation(), orientation);
        EXPECT_EQ(item.getBorderWidth(), 2);
        widgettest::RecordingDC dc(app.get());
        item.draw(dc, FXRect{0, 0, 40, 20});
        // In a 40 by 20 tab the last column is 39 and the last row is 19. A top tab is open at its
        // bottom, row 19, and a left tab at its right, column 39; the other two are open at 0. A
        // line counts only if both its ends lie on that side, so an edge that merely ends there is
        // allowed.
        bool touches_open_side = false;
        for (const std::string& call : dc.calls) {
            int x1, y1, x2, y2;
            if (std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) != 4) continue;
            // Nothing runs along the open side.
            if (orientation == TAB_TOP) touches_open_side |= y1 == 19 && y2 == 19;
            if (orientation == TAB_BOTTOM) touches_open_side |= y1 == 0 && y2 == 0;
            if (orientation == TAB_LEFT) touches_open_side |= x1 == 39 && x2 == 39;
            if (orientation == TAB_RIGHT) touches_open_side |= x1 == 0 && x2 == 0;
        }
        EXPECT_FALSE(touches_open_side) << orientation;
        // A tab that drew nothing would pass the check above, so some drawing is required too.
        EXPECT_FALSE(dc.calls.empty());
    }
}

}  // namespace tab_book_test
