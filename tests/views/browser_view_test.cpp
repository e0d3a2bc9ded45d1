// The browser view through the grid view: rebuilding from the browser's
// deliveries, the focus, scrolling into view, sorting, iteration and the
// directional search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_view.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "views_fixture.h"
#include "widgets/scrollbar.h"

namespace browser_view_test {

using namespace viewstest;

const char kDisks[] =
    "disks container\n"
    "  hd0 container\n"
    "    p1\n"
    "    p2 disabled\n"
    "    p3 checked\n"
    "  hd1 container\n"
    "    q1\n";

// Counts the repaints it is asked for.
class CountingGrid : public GridView {
public:
    using GridView::GridView;
    void repaintRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
        ++updates;
        GridView::repaintRect(x, y, w, h);
    }
    // With wide set the content claims 1000 pixels against the default view width of 400, which
    // brings up the horizontal scrollbar and leaves room to scroll.
    int32_t getContentWidth() override { return wide ? 1000 : GridView::getContentWidth(); }
    int updates = 0;
    bool wide = false;
};

class BrowserViewTest : public ViewsFixture {
protected:
    // Sets up the screen, the browser and the view in the order they depend on each other. The
    // folder is opened before the view exists, so the first update already shows its children;
    // with a null path nothing is opened. The closing Update runs that first build.
    void Build(const std::string& tree, const char16_t* opened, uint32_t options = 0, int32_t width = 400,
               int32_t height = 300) {
        OpenScreen(640, 480, 32);
        app->create();
        browser = MakeBrowser(tree);
        if (opened) browser->openItem(Item(browser.get(), opened).get(), false);
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        view = new CountingGrid(shell, browser.get(), options);
        view->position(0, 0, width, height);
        shell->create();
        shell->show();
        Update();
    }
    // Deleting the shell deletes its child view as well, so the observer is gone before the
    // browser it watches.
    void TearDown() override {
        delete shell;
        browser.reset();
    }
    // The browser's delivery, then the toolkit's update step.
    void Update() {
        // The delivery precedes the refresh because it hands the browser's changes to the view.
        // The second round handles what the first one may have raised.
        for (int round = 0; round < 2; ++round) {
            DeliverChores();
            app->FXApp::getRootWindow()->forceRefresh();
        }
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Follows the view's own iteration, so the result reflects groups and sorting, and it ends
        // where that iteration ends even if more elements exist.
        for (auto it = view->begin(); !it.isEnd(); view->next(it)) {
            std::string name;
            it.element()->getBrowserItem()->getName().toUTF8String(name);
            names.push_back(name);
        }
        return names;
    }
    std::string FocusName() const {
        std::string name = "(none)";
        if (const FXQBrowserItem* item = view->getFocusBrowserItem()) {
            name.clear();
            item->getName().toUTF8String(name);
        }
        return name;
    }
    FXQBrowserViewItem* ElementNamed(const char16_t* path) {
        return dynamic_cast<FXQBrowserViewItem*>(view->elementOf(Item(browser.get(), path).get()));
    }

    TreeBrowserRef browser;
    FXShell* shell = nullptr;
    CountingGrid* view = nullptr;
};

TEST_F(BrowserViewTest, TheFirstUpdateBuildsAndAListChangeAloneKeepsEverything) {
    Build(kDisks, u"/disks/hd0");
    EXPECT_TRUE(browser->isObserver(view));
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(FocusName(), "p1");

    // Kept to compare identity: the same address after the list change shows that the element was
    // not recreated.
    FXQBrowserViewItem* p2 = ElementNamed(u"/disks/hd0/p2");
    view->updates = 0;
    browser->invalidate(BROWSER_LIST_CHANGED);
    Update();
    EXPECT_EQ(ElementNamed(u"/disks/hd0/p2"), p2);
    EXPECT_EQ(view->updates, 0);

    browser->invalidate(BROWSER_REBUILD);
    Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_GT(view->updates, 0);
}

TEST_F(BrowserViewTest, DeletingTheShownFolderRebuildsAtTheNextUpdate) {
    Build(kDisks, u"/disks/hd0");
    EXPECT_EQ(view->dispatchMessage(browser.get(), fxsel(SEL_DELETED, FXQDocument::kObserverId),
                                    Item(browser.get(), u"/disks/hd0").get()),
              0);
    // Both bits of 0x11 have to be pending, so the masked value is compared with the mask; a test
    // for non-zero would pass with just one.
    EXPECT_EQ(view->getPendingUpdates() & 0x11u, 0x11u);
    EXPECT_EQ(Names().size(), 3u);  // not before the update

    // Another item loses only its element, and the focus with it.
    view->setFocusItem(Item(browser.get(), u"/disks/hd0/p3").get());
    // Unlike the folder, a single item loses its element while the message is handled: the names
    // are read without an Update in between.
    view->dispatchMessage(browser.get(), fxsel(SEL_DELETED, FXQDocument::kObserverId),
                          Item(browser.get(), u"/disks/hd0/p3").get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(view->getFocusElement(), nullptr);

    // Comes before removeNode because its argument is looked up in the tree, from which the node
    // is then taken.
    browser->removeItem(Item(browser.get(), u"/disks/hd0").get(), true);
    browser->removeNode(FXWString(u"/disks/hd0"));
    Update();
    // The opened item went with it: the root's children show.
    EXPECT_EQ(Names(), (std::vector<std::string>{"disks"}));
}

TEST_F(BrowserViewTest, TheFocusFollowsItsItemThroughARebuild) {
    Build(kDisks, u"/disks/hd0");
    view->setFocusItem(Item(browser.get(), u"/disks/hd0/p3").get());
    browser->invalidate(BROWSER_REBUILD);
    Update();
    EXPECT_EQ(FocusName(), "p3");

    // With p3 gone from the tree the focus has no item to return to and falls back to the first
    // one.
    browser->removeNode(FXWString(u"/disks/hd0/p3"));
    browser->invalidate(BROWSER_REBUILD);
    Update();
    EXPECT_EQ(FocusName(), "p1");

    // A new current item takes the focus with the delivery.
    browser->setCurrentItem(Item(browser.get(), u"/disks/hd0/p2").get(), true);
    Update();
    EXPECT_EQ(FocusName(), "p2");
}

TEST_F(BrowserViewTest, TheCurrentFolderOptionShowsTheParentOfALeaf) {
    Build(kDisks, nullptr, BROWSERVIEW_CURRENT_FOLDER);
    EXPECT_EQ(Names(), (std::vector<std::string>{"disks"}));  // no current item: the root's children
    // p1 is a leaf, so the view shows the children of its parent hd0; hd1 further down is a
    // container and is shown itself.
    browser->setCurrentItem(Item(browser.get(), u"/disks/hd0/p1").get(), true);
    browser->markItem(LIST_SELECTED, Item(browser.get(), u"/disks/hd0/p1").get(), true, true);
    Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p2", "p3"}));
    // View and browser may disagree here: p1 is in the browser's selection, yet a view with this
    // option does not report it as selected.
    EXPECT_FALSE(view->isItemSelected(Item(browser.get(), u"/disks/hd0/p1").get()));
    EXPECT_TRUE(browser->isSelected(Item(browser.get(), u"/disks/hd0/p1").get()));

    browser->setCurrentItem(Item(browser.get(), u"/disks/hd1").get(), true);
    Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"q1"}));
}

TEST_F(BrowserViewTest, FocusInWithoutAFocusElementTakesTheFirstItem) {
    Build(kDisks, u"/disks/hd0");
    // Focusing an item that has no element clears the focus p1 got from the build.
    view->setFocusItem(Item(browser.get(), u"/disks/hd1").get());  // not shown
    ASSERT_EQ(view->getFocusElement(), nullptr);
    view->dispatchMessage(nullptr, fxsel(SEL_FOCUSIN, 0), nullptr);
    EXPECT_EQ(FocusName(), "p1");
}

TEST_F(BrowserViewTest, MakingAnElementVisibleScrollsByTheCut) {
    Build(kDisks, u"/disks/hd0");
    view->wide = true;
    // The new width takes effect through this layout and the refresh after it; without the
    // scrollbar's range the offsets set below would not hold.
    view->recalc();
    app->FXApp::getRootWindow()->forceRefresh();
    ASSERT_TRUE(view->horizontalScrollbar()->shown());
    FXQBrowserViewItem* p1 = ElementNamed(u"/disks/hd0/p1");
    struct Case {
        const char* what;
        int32_t scroll;
        int32_t at;  // content x of the element
        int32_t expected;
    };
    // The view is 400 wide and a cell 96. A cell at 350 ends at 446, so the content moves by 46 to
    // -46. At 80 with offset -100 it starts at -20, so the offset becomes -80. The first case
    // covers 50 to 146 and moves nothing.
    const Case cases[] = {
        {"inside", -100, 150, -100},
        {"cut at the right", 0, 350, 400 - 350 - 96},
        {"cut at the left", -100, 80, -80},
    };
    for (const Case& c : cases) {
        view->setPosition(c.scroll, 0);
        ASSERT_EQ(view->getXPosition(), c.scroll) << c.what;
        p1->setGeometry(c.at, 0, GridView::kCellWidth, GridView::kCellHeight);
        view->makeElementVisible(p1);
        EXPECT_EQ(view->getXPosition(), c.expected) << c.what;
    }
    // With positions pending the focus moves without scrolling.
    view->setPosition(0, 0);
    p1->setGeometry(350, 0, GridView::kCellWidth, GridView::kCellHeight);
    // The cell lies where the second case scrolled by 46. While a layout is pending its position
    // is provisional, so the focus change must not scroll to it.
    view->relayoutGroups(true);
    view->setFocusItem(Item(browser.get(), u"/disks/hd0/p1").get());
    EXPECT_EQ(view->getXPosition(), 0);
    EXPECT_EQ(FocusName(), "p1");
}

const char kGroups[] =
    "top container\n"
    "  a group=2 word=2\n"
    "  b group=1 word=5\n"
    "  c group=2 word=1\n"
    "  d group=1 word=5\n";

// Compares instead of subtracting, as the difference of two unsigned words would wrap. The exact
// values matter: the sort acts on -1 but not on an answer such as -2.
int32_t by_word(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t) {
    const uint32_t x = a->getBrowserItem()->itemWord;
    const uint32_t y = b->getBrowserItem()->itemWord;
    return x < y ? -1 : x > y ? 1 : 0;
}

TEST_F(BrowserViewTest, SortingIsStableAndMovesOnlyOnTheExactAnswer) {
    Build(kGroups, u"/top");
    // These switches and comparators are set after the first build, so a rebuild is needed to
    // apply them.
    view->grouped = true;
    view->sorted = true;
    view->compare_groups = [](const FXQBrowserViewGroup* a, const FXQBrowserViewGroup* b) {
        return a->getGroupId() < b->getGroupId() ? -1 : a->getGroupId() > b->getGroupId() ? 1 : 0;
    };
    view->compare_items = by_word;
    browser->invalidate(BROWSER_REBUILD);
    Update();
    // Group 1 goes before group 2. In group 1 both words are 5 and b stays ahead of d; in group 2
    // c with 1 precedes a with 2.
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "d", "c", "a"}));

    // The direction -1 reverses the items within a group but not the groups: a with 2 now precedes
    // c with 1, while the equal b and d keep their order.
    view->setSortOrder(0, -1);
    view->sortElements();
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "d", "a", "c"}));

    // An answer of -2 does not count as less, and without a group comparator the groups stay put,
    // so the previous order remains.
    view->compare_items = [](const FXQBrowserViewItem*, const FXQBrowserViewItem*, uint32_t) { return -2; };
    view->compare_groups = nullptr;
    view->sortElements();
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST_F(BrowserViewTest, IterationCrossesGroupsAndStopsAtAnEmptyOne) {
    Build(kGroups, u"/top");
    // Groups stand in the order their first item is met: a opens group 2, then b opens group 1.
    view->grouped = true;
    browser->invalidate(BROWSER_REBUILD);
    Update();
    ASSERT_EQ(Names(), (std::vector<std::string>{"a", "c", "b", "d"}));
    new FXQBrowserViewGroup(view, 7, nullptr);
    auto e = std::make_unique<TreeItem>(TreeItem::Data{FXWString(u"e"), FXWString(u"/top/e"), 0, 3, 0, false});
    // The element for e lands behind the empty group. The forward walk does not get past that gap,
    // while countItems still includes e and gives 5.
    view->addElement(e->clone());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b", "d"}));  // the empty group ends it
    EXPECT_EQ(view->countItems(), 5u);

    // Stepping back from the end starts at the last element, so e is reachable this way though the
    // forward walk misses it.
    auto it = view->end();
    view->prev(it);
    EXPECT_EQ(it.element()->getBrowserItem()->getName(), FXWString(u"e"));
    // b is the first element of its group, so the step back leads to the last one of the group
    // before.
    it = view->findItem(Item(browser.get(), u"/top/b").get());
    view->prev(it);
    EXPECT_EQ(it.element()->getBrowserItem()->getName(), FXWString(u"c"));
    it = view->begin();
    view->prev(it);
    EXPECT_TRUE(it == view->begin());

    // The group's own walk over enabled children.
    FXQBrowserViewGroup* group = view->findGroup(2);
    ASSERT_NE(group, nullptr);
    FXQTerminal* a = view->elementOf(Item(browser.get(), u"/top/a").get());
    FXQTerminal* c = view->elementOf(Item(browser.get(), u"/top/c").get());
    EXPECT_EQ(group->nextEnabledItem(nullptr), a);
    EXPECT_EQ(group->nextEnabledItem(a), c);
    EXPECT_EQ(group->nextEnabledItem(c), nullptr);
    EXPECT_EQ(group->prevEnabledItem(nullptr), c);
    EXPECT_EQ(group->prevEnabledItem(c), a);
    EXPECT_EQ(group->prevEnabledItem(group), nullptr);
    // The walk asks for the enabled state as it goes, so c is skipped at once, without an Update.
    browser->setItemEnabled(Item(browser.get(), u"/top/c").get(), false, false);
    EXPECT_EQ(group->nextEnabledItem(a), nullptr);
    EXPECT_EQ(group->prevEnabledItem(nullptr), a);
}

TEST_F(BrowserViewTest, TheDirectionalSearchFindsTheNeighbours) {
    std::string tree = "grid container\n";
    for (int i = 0; i < 9; ++i) tree += "  n" + std::to_string(i) + "\n";
    // Three cells of width give a 3 by 3 layout with n0 to n2 in the top row. n4 is the centre,
    // with n3 and n5 beside it, n1 above and n7 below.
    Build(tree, u"/grid", 0, 3 * GridView::kCellWidth, 300);
    auto name_of = [](FXQBrowserView::iterator it) {
        std::string name = "end";
        if (!it.isEnd()) {
            name.clear();
            it.element()->getBrowserItem()->getName().toUTF8String(name);
        }
        return name;
    };
    view->setFocusItem(Item(browser.get(), u"/grid/n4").get());
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_LEFT)), "n3");
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_RIGHT)), "n5");
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_UP)), "n1");
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_DOWN)), "n7");
    // At the corners the search answers with the end and does not wrap into another row or column.
    view->setFocusItem(Item(browser.get(), u"/grid/n0").get());
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_LEFT)), "end");
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_UP)), "end");
    view->setFocusItem(Item(browser.get(), u"/grid/n8").get());
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_RIGHT)), "end");
    EXPECT_EQ(name_of(view->neighbourOfFocus(DIRECTION_DOWN)), "end");
}

// Keeps the text it is given.
class TextAsker : public FXObject {
public:
    // The view answers a query by sending its text back to the asker as an ID_SETSTRINGVALUE
    // command whose data points to a string. The text is copied, so it outlives the call. Other
    // messages are accepted and ignored.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        if (fxseltype(selector) == SEL_COMMAND && fxselid(selector) == FXWindow::ID_SETSTRINGVALUE)
            text = *static_cast<FXWString*>(data);
        return 1;
    }
    FXWString text;
};

TEST_F(BrowserViewTest, TipsAndHelpComeFromTheBrowser) {
    Build(kDisks, u"/disks/hd0");
    TextAsker asker;
    FXEvent event;
    event.win_x = 96 + 10;  // on p2
    event.win_y = 10;
    EXPECT_EQ(view->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), &event), 1);
    EXPECT_EQ(asker.text, browser->getDescription(Item(browser.get(), u"/disks/hd0/p2").get()));
    event.win_y = 200;  // no item there
    EXPECT_EQ(view->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), &event), 0);

    // Help goes by the current item and not by the pointer, so the query works with a null event.
    browser->setCurrentItem(Item(browser.get(), u"/disks/hd0/p3").get(), false);
    EXPECT_EQ(view->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_HELP), nullptr), 1);
    EXPECT_EQ(asker.text, FXWString(u"/disks/hd0/p3"));  // the test browser's status text is the path
}

// While the browser is busy nothing reads its tree: its delivery waits,
// the update step keeps the view's changes, and tips, help, clicks and
// the context menu answer nothing. Once it resumes, what waited arrives whole.
TEST_F(BrowserViewTest, NothingReadsABusyBrowserUntilItResumes) {
    Build(kDisks, u"/disks/hd0");
    browser->invalidate(BROWSER_REBUILD);
    DeliverChores();  // the view has the change, not yet its update step
    // Set between two changes: the view already holds the rebuild, the browser will hold the list
    // change, and both have to wait.
    browser->busy = true;
    browser->invalidate(BROWSER_LIST_CHANGED);
    view->updates = 0;
    Update();
    EXPECT_EQ(view->updates, 0);
    EXPECT_EQ(view->getPendingUpdates() & BROWSER_REBUILD, BROWSER_REBUILD);
    EXPECT_EQ(browser->getPendingChanges(), BROWSER_LIST_CHANGED);

    TextAsker asker;
    FXEvent event;
    event.win_x = 10;  // on p1
    event.win_y = 10;
    EXPECT_EQ(view->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), &event), 0);
    EXPECT_EQ(view->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_HELP), nullptr), 0);
    view->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
    EXPECT_EQ(view->dispatchMessage(nullptr, fxsel(SEL_RIGHTBUTTONRELEASE, 0), &event), 0);
    EXPECT_EQ(view->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_CONTEXTMENU), &event), 0);
    // The browser refuses direct calls as well, so the rule does not depend on the view filtering
    // the input.
    EXPECT_FALSE(browser->selectItem(Item(browser.get(), u"/disks/hd0/p1").get(), 0, 0, true));
    EXPECT_FALSE(browser->toggleCheck(Item(browser.get(), u"/disks/hd0/p1").get(), 0, true));
    EXPECT_EQ(CurrentPath(browser.get()), FXWString(u"(none)"));

    browser->busy = false;
    // Has to follow the cleared flag, or the browser would still count as busy. The Update after
    // it carries both waiting changes through.
    browser->resumeDelivery();
    Update();
    EXPECT_GT(view->updates, 0);
    EXPECT_EQ(view->getPendingUpdates(), 0u);
    EXPECT_EQ(browser->getPendingChanges(), 0u);
    view->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
    Update();
    EXPECT_EQ(CurrentPath(browser.get()), FXWString(u"/disks/hd0/p1"));
}

TEST_F(BrowserViewTest, APassiveViewIgnoresClicksAndEnablesEverything) {
    Build(kDisks, u"/disks/hd0", BROWSERVIEW_PASSIVE);
    FXEvent event;
    event.win_x = 10;  // on p1
    event.win_y = 10;
    // The press is answered as handled although it changes nothing, while the right button's
    // release gets 0 and opens no menu.
    EXPECT_EQ(view->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONPRESS, 0), &event), 1);
    EXPECT_EQ(view->dispatchMessage(nullptr, fxsel(SEL_RIGHTBUTTONRELEASE, 0), &event), 0);
    Update();
    EXPECT_EQ(CurrentPath(browser.get()), FXWString(u"(none)"));
    // p2 is disabled in the tree, yet a passive view reports it as enabled.
    EXPECT_TRUE(view->isItemEnabled(Item(browser.get(), u"/disks/hd0/p2").get()));
    EXPECT_FALSE(view->isItemFocused(Item(browser.get(), u"/disks/hd0/p1").get()));
    EXPECT_EQ(view->getContextMenu(), nullptr);
}

TEST_F(BrowserViewTest, AnInsertedItemGetsAnElementOnceAndTheKeyboardMenuNeedsAFocus) {
    Build(kDisks, u"/disks/hd0");
    std::string error;
    ASSERT_TRUE(browser->addNode(FXWString(u"/disks/hd0"), "p4", &error)) << error;
    const auto inserted = fxsel(SEL_INSERTED, FXQDocument::kObserverId);
    EXPECT_EQ(view->dispatchMessage(browser.get(), inserted, Item(browser.get(), u"/disks/hd0/p4").get()), 1);
    // The repeated message finds the element already there and adds none. q1 gets none either,
    // since its folder hd1 is not the one shown.
    EXPECT_EQ(view->dispatchMessage(browser.get(), inserted, Item(browser.get(), u"/disks/hd0/p4").get()), 0);
    EXPECT_EQ(view->dispatchMessage(browser.get(), inserted, Item(browser.get(), u"/disks/hd1/q1").get()), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
    // The view was created long before, so an element added now has to be created on the spot.
    EXPECT_TRUE(ElementNamed(u"/disks/hd0/p4")->getFlags() & ELEMENT_CREATED);

    // From the keyboard without a focus element no menu opens.
    view->setFocusItem(Item(browser.get(), u"/disks/hd1").get());
    ASSERT_EQ(view->getFocusElement(), nullptr);
    // The null event stands for the keyboard: with no pointer position, the menu depends on a
    // focus element.
    EXPECT_EQ(view->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_CONTEXTMENU), nullptr), 0);
    EXPECT_EQ(view->getContextMenu(), nullptr);
}

}  // namespace browser_view_test
