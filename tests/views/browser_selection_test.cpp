/*
 * Checks how selecting, checking and clicking act on a browser under its different select modes.
 * The mode bits decide what happens to LIST_SELECTED, while the current item is tracked on its own
 * and can move without being selected. Most tests set a mode, fill the list quietly and then
 * compare list and current item after one action. That order matters, because a change of mode
 * empties the list and may select the current item again. The last tests cover messages from views
 * and the current and opened items.
 */
#include <gtest/gtest.h>

#include "views_fixture.h"

namespace browser_selection_test {

using namespace viewstest;

constexpr char kTree[] =
    "a\n"
    "b\n"
    "c\n"
    "off disabled\n";

constexpr uint32_t kShift = 0x1;
constexpr uint32_t kControl = 0x4;

class BrowserSelectionTest : public ViewsFixture {
protected:
    BrowserSelectionTest() { browser = MakeBrowser(kTree); }
    // Fills list 0 with the named items (paths below "/").
    void SelectQuietly(const std::vector<const char16_t*>& names) {
        browser->clearList(LIST_SELECTED, false);
        // The item is a temporary that dies at the end of this statement; that works because the
        // list stores its own copy.
        for (const char16_t* name : names) browser->getList(LIST_SELECTED).add(Item(browser.get(), name).get(), false);
    }
    TreeBrowserRef browser;
};

// (mode, list 0 before, current before, item, key, modifiers) ->
// (answer, list 0 after, current after).
struct SelectCase {
    const char* name;
    uint32_t mode;
    std::vector<const char16_t*> before;
    const char16_t* item;
    // The table uses 0 for a click, 32 for Space and 65 for a letter. Under SELECT_TOGGLE the
    // first two flip the item, while the letter only moves the current item.
    uint32_t key;
    uint32_t modifiers;
    bool answer;
    // Paths in list order with a space between them; an empty string means that the list ends up
    // empty.
    const char* after;
    const char* current;
};

TEST_F(BrowserSelectionTest, SelectItemFollowsTheModeBits) {
    // The rows show two separate steps: dropping old entries and recording the new one.
    // SELECT_SINGLE on b turns {a, b} into {b} but {a} into nothing, because it drops the others
    // without adding b. SELECT_EXTENDED drops the old entries unless Shift or Control is held, and
    // b is added only when SELECT_RECORDED is set too.
    const SelectCase cases[] = {
        {"recorded replaces", SELECT_RECORDED, {u"/a"}, u"/b", 0, 0, true, "/b", "/b"},
        {"single keeps only the item", SELECT_SINGLE, {u"/a", u"/b"}, u"/b", 0, 0, true, "/b", "/b"},
        {"single does not add", SELECT_SINGLE, {u"/a"}, u"/b", 0, 0, true, "", "/b"},
        {"check-click leaves list 0", SELECT_CHECKCLICK, {u"/a"}, u"/b", 0, 0, true, "/a", "/b"},
        {"toggle adds on click", SELECT_TOGGLE, {u"/a"}, u"/b", 0, 0, true, "/a /b", "/b"},
        {"toggle removes on Space", SELECT_TOGGLE, {u"/a", u"/b"}, u"/b", 32, 0, true, "/a", "/b"},
        {"toggle only moves on a letter", SELECT_TOGGLE, {u"/a"}, u"/b", 65, 0, true, "/a", "/b"},
        {"extended with Control adds", SELECT_EXTENDED | SELECT_RECORDED, {u"/a"}, u"/b", 0, kControl, true, "/a /b",
         "/b"},
        {"extended with Shift adds", SELECT_EXTENDED | SELECT_RECORDED, {u"/a"}, u"/c", 0, kShift, true, "/a /c", "/c"},
        {"extended alone replaces", SELECT_EXTENDED | SELECT_RECORDED, {u"/a", u"/c"}, u"/b", 0, 0, true, "/b", "/b"},
        {"extended without recording empties", SELECT_EXTENDED, {u"/a", u"/c"}, u"/b", 0, 0, true, "", "/b"},
        {"extended without recording keeps with Control", SELECT_EXTENDED, {u"/a"}, u"/b", 0, kControl, true, "/a",
         "/b"},
        {"disabled refused", SELECT_RECORDED, {u"/a"}, u"/off", 0, 0, false, "/a", "/a"},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode comes first, since setting it can change the list; the current item and the
        // list are then put into the state the row asks for.
        browser->setSelectMode(c.mode);
        // The refused row relies on this: /a is still current afterwards because selecting /off
        // moved nothing.
        browser->setCurrentItem(Item(browser.get(), u"/a").get(), false);
        SelectQuietly(c.before);
        EXPECT_EQ(browser->selectItem(Item(browser.get(), c.item).get(), c.key, c.modifiers, true), c.answer);
        EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_SELECTED)), c.after);
        EXPECT_EQ(CurrentPath(browser.get()), FXWString(c.current, -1, US_INV));
    }
}

TEST_F(BrowserSelectionTest, ToggleTwiceLeavesTheItemOut) {
    browser->setSelectMode(SELECT_TOGGLE);
    auto a = Item(browser.get(), u"/a");
    browser->selectItem(a.get(), 0, 0, true);
    EXPECT_TRUE(browser->isSelected(a.get()));
    browser->selectItem(a.get(), 0, 0, true);
    EXPECT_FALSE(browser->isSelected(a.get()));
}

TEST_F(BrowserSelectionTest, ChecksUnderSingleModeKeepOneAtMost) {
    auto a = Item(browser.get(), u"/a");
    auto b = Item(browser.get(), u"/b");
    for (uint32_t mode : {uint32_t{SELECT_SINGLE | SELECT_CHECKCLICK}, uint32_t{SELECT_RECORDED}}) {
        SCOPED_TRACE(mode);
        browser->setSelectMode(mode);
        browser->clearList(LIST_CHECKED, false);
        EXPECT_TRUE(browser->toggleCheck(a.get(), 0, true));
        EXPECT_TRUE(browser->toggleCheck(b.get(), 0, true));
        // Checking b pushes a out under SELECT_SINGLE, while the other mode keeps both. Unchecking
        // b afterwards therefore leaves nothing in the first pass and a in the second.
        EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)), mode & SELECT_SINGLE ? "/b" : "/a /b");
        EXPECT_TRUE(browser->toggleCheck(b.get(), 0, true));
        EXPECT_FALSE(browser->isChecked(b.get()));
        EXPECT_EQ(browser->getPendingChanges() & (BROWSER_CHECK_CHANGED | BROWSER_LIST_CHANGED),
                  BROWSER_CHECK_CHANGED | BROWSER_LIST_CHANGED);
    }
    // A disabled item is refused with false and stays unchecked.
    EXPECT_FALSE(browser->toggleCheck(Item(browser.get(), u"/off").get(), 0, true));
    EXPECT_FALSE(browser->isChecked(Item(browser.get(), u"/off").get()));
    // A browser whose clicks check.
    browser->setClickChecks(1);
    // The second pass of the loop left a checked, so the first click unchecks it and the second
    // checks it again.
    EXPECT_TRUE(browser->clickItem(a.get(), 0, 0, true));
    EXPECT_FALSE(browser->isChecked(a.get()));
    EXPECT_TRUE(browser->clickItem(a.get(), 0, 0, true));
    EXPECT_TRUE(browser->isChecked(a.get()));
}

TEST_F(BrowserSelectionTest, ANewModeEmptiesListZeroSilentlyAndSelectsTheCurrentItemAgain) {
    Recorder observer;
    Observe(browser.get(), &observer);
    browser->selectItem(Item(browser.get(), u"/b").get(), 0, 0, false);
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_SELECTED)), "/b");
    browser->setSelectMode(SELECT_RECORDED);
    EXPECT_TRUE(observer.got.empty());
    // Both items are put in on purpose. If the list were not emptied first, toggling the current
    // item b would take it out and leave /a; emptied first, the toggle adds it and leaves /b.
    SelectQuietly({u"/a", u"/b"});
    browser->setSelectMode(SELECT_TOGGLE);
    // Emptied without a word, then the current item toggled in with one.
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_SELECTED)), "/b");
    ASSERT_EQ(observer.ofType(SEL_SELECTED).size(), 1u);
    // Two entries were dropped by the change of mode, yet no observer hears of them; views have to
    // cope with a list that shrinks without a SEL_DESELECTED.
    EXPECT_TRUE(observer.ofType(SEL_DESELECTED).empty());
}

TEST_F(BrowserSelectionTest, ActiveItemRules) {
    auto a = Item(browser.get(), u"/a");
    auto b = Item(browser.get(), u"/b");
    auto active = [&]() {
        std::unique_ptr<FXQBrowserItem> item = browser->getActiveItem();
        // Turns a null answer into a text no path here equals, so that having no active item can
        // be compared like the rest.
        return item ? item->getPath() : FXWString(u"(none)");
    };
    // Without bit 1 the current item, selected or not.
    browser->setCurrentItem(a.get(), false);
    EXPECT_EQ(active(), FXWString(u"/a"));
    // With bit 1: the current item when selected...
    browser->setSelectMode(SELECT_SINGLE | SELECT_CHECKCLICK);
    // The current item a comes second on purpose: the answer /a then shows that the current item
    // wins over the first one in the list.
    SelectQuietly({u"/b", u"/a"});
    EXPECT_EQ(active(), FXWString(u"/a"));
    // ...else the first selected item...
    SelectQuietly({u"/b"});
    EXPECT_EQ(active(), FXWString(u"/b"));
    // ...else the current item, or none with bit 2 as well.
    SelectQuietly({});
    EXPECT_EQ(active(), FXWString(u"/a"));
    browser->setSelectMode(SELECT_SINGLE | SELECT_RECORDED);
    // Needed although the list was empty before, because the new mode may have selected the
    // current item again.
    SelectQuietly({});
    EXPECT_EQ(active(), FXWString(u"(none)"));
}

TEST_F(BrowserSelectionTest, MessagesFromViewsMoveTheCurrentItem) {
    auto a = Item(browser.get(), u"/a");
    auto b = Item(browser.get(), u"/b");
    Recorder view;
    // A view reports a selection: current item and list 0 follow.
    browser->dispatchMessage(&view, fxsel(SEL_SELECTED, 0), a.get());
    EXPECT_EQ(CurrentPath(browser.get()), FXWString(u"/a"));
    EXPECT_TRUE(browser->isSelected(a.get()));
    EXPECT_EQ(browser->getPendingChanges() & BROWSER_CURRENT_CHANGED, BROWSER_CURRENT_CHANGED);
    // Deselecting another item leaves the current one; deselecting the
    // current one leaves none.
    browser->dispatchMessage(&view, fxsel(SEL_DESELECTED, 0), b.get());
    EXPECT_EQ(CurrentPath(browser.get()), FXWString(u"/a"));
    browser->dispatchMessage(&view, fxsel(SEL_DESELECTED, 0), a.get());
    EXPECT_FALSE(browser->getCurrentItem());
    // The select and deselect commands tell the observers.
    Recorder observer;
    // Hooked up only now, so the count below leaves out what the view messages above caused.
    Observe(browser.get(), &observer);
    browser->dispatchMessage(&view, fxsel(SEL_COMMAND, FXQBrowser::ID_SELECT_ITEM), b.get());
    browser->dispatchMessage(&view, fxsel(SEL_COMMAND, FXQBrowser::ID_SELECT_ITEM),
                             Item(browser.get(), u"/off").get());
    EXPECT_TRUE(browser->isSelected(b.get()));
    // The deselect command travels as SEL_DESELECTED, not as SEL_COMMAND like its counterpart; the
    // id tells it apart from a view's plain report with id 0.
    browser->dispatchMessage(&view, fxsel(SEL_DESELECTED, FXQBrowser::ID_DESELECT_ITEM), b.get());
    EXPECT_FALSE(browser->isSelected(b.get()));
    // Three commands were sent but two messages came: the one for the disabled item had no effect
    // and told nothing.
    ASSERT_EQ(observer.got.size(), 2u);
    EXPECT_EQ(observer.got[0].type, SEL_SELECTED);
    EXPECT_EQ(observer.got[1].type, SEL_DESELECTED);
}

TEST_F(BrowserSelectionTest, CurrentAndOpenedItemsReportOnlyWhenAsked) {
    Recorder target;
    browser->setTarget(&target, 5);
    auto a = Item(browser.get(), u"/a");
    auto copy = Item(browser.get(), u"/a");
    browser->setCurrentItem(a.get(), true);
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(browser->getChangeRecord().kind, FXQBrowser::CHANGE_CURRENT);
    // An equal item is no change; replacing it asks views to reload.
    browser->setCurrentItem(copy.get(), true);
    EXPECT_EQ(target.got.size(), 1u);
    DeliverChores();
    browser->replaceCurrentItem(copy.get(), true);
    // Replacing with an equal item raises the reload flag alone, without BROWSER_CURRENT_CHANGED.
    // The delivery before it cleared the flags of the first setCurrentItem, so the whole value can
    // be compared.
    EXPECT_EQ(browser->getPendingChanges(), BROWSER_CURRENT_RELOAD);
    // The opened item: null changes nothing through openItem.
    EXPECT_FALSE(browser->openItem(nullptr, true));
    // The root was already the opened item before this test opened anything, and the refused null
    // leaves it so.
    EXPECT_EQ(browser->getOpenedItem()->getPath(), FXWString(u"/"));
    EXPECT_TRUE(browser->openItem(a.get(), true));
    EXPECT_EQ(browser->getOpenedItem()->getPath(), FXWString(u"/a"));
    EXPECT_EQ(browser->getChangeRecord().kind, FXQBrowser::CHANGE_OPENED);
    target.got.clear();
    // Null is a valid value here and means no current item, whereas openItem turns it down.
    browser->setCurrentItem(nullptr, false);
    EXPECT_FALSE(browser->getCurrentItem());
    EXPECT_TRUE(target.got.empty());
}

}  // namespace browser_selection_test
