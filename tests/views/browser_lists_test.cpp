/*
 * Checks the item lists a browser keeps and the calls that change them, from plain add and remove
 * up to setItemEnabled and removeItem. A change can show in three ways: a message to the target, a
 * message to the observers, and a pending flag for the next delivery. The notify argument governs
 * the messages, while the flags are raised with or without it. The fixture therefore records
 * target and observer separately, and the tests call Forget() and DeliverChores() to start from
 * zero before they count or compare.
 */
#include <gtest/gtest.h>

#include "views_fixture.h"

namespace browser_lists_test {

using namespace viewstest;

constexpr char kTree[] =
    "disks container\n"
    "  hd0 container kind=2\n"
    "    part1\n"
    "    part2\n"
    "  hd1 container\n"
    "    part3\n"
    "files container\n"
    "  a\n"
    "  b\n";

constexpr uint32_t kTargetId = 77;

class BrowserListsTest : public ViewsFixture {
protected:
    BrowserListsTest() {
        browser = MakeBrowser(kTree);
        browser->setTarget(&target, kTargetId);
        Observe(browser.get(), &observer);
    }
    void Forget() {
        target.got.clear();
        observer.got.clear();
    }
    TreeBrowserRef browser;
    // Hears SEL_CHANGED with the id kTargetId, whereas observer hears SEL_SELECTED or
    // SEL_DESELECTED, so one notified change to a list leaves one entry in each recorder.
    Recorder target;
    Recorder observer;
};

// Every list behaves alike: what add, remove, clear and removeAllBut report,
// and what they keep quiet about.
TEST_F(BrowserListsTest, EveryListReportsChangesAndNothingElse) {
    auto part1 = Item(browser.get(), u"/disks/hd0/part1");
    auto part2 = Item(browser.get(), u"/disks/hd0/part2");
    auto part3 = Item(browser.get(), u"/disks/hd1/part3");
    for (uint32_t n = 0; n < LIST_COUNT; ++n) {
        SCOPED_TRACE("list " + std::to_string(n));
        FXQBrowser::itemList& list = browser->getList(n);
        list.clear(false);
        Forget();

        // add: the caller's item, to the target as type 38 and to observers as 41.
        EXPECT_TRUE(list.add(part1.get(), true));
        ASSERT_EQ(target.got.size(), 1u);
        EXPECT_EQ(target.got[0].type, SEL_CHANGED);
        EXPECT_EQ(target.got[0].id, kTargetId);
        EXPECT_EQ(target.got[0].data, part1.get());
        ASSERT_EQ(observer.got.size(), 1u);
        EXPECT_EQ(observer.got[0].type, SEL_SELECTED);
        EXPECT_EQ(observer.got[0].data, part1.get());
        EXPECT_EQ(observer.got[0].list, n);
        EXPECT_EQ(browser->getChangeRecord().kind, FXQBrowser::CHANGE_ADDED);

        // An equal copy adds nothing and says nothing; an absent item removes nothing.
        auto again = Item(browser.get(), u"/disks/hd0/part1");
        // The second item is a different object with the same path as part1, so the list has to
        // compare by content and not by address.
        EXPECT_FALSE(list.add(again.get(), true));
        EXPECT_FALSE(list.remove(part2.get(), true));
        // Both counts are still those of the first add, as nothing was forgotten in between.
        EXPECT_EQ(target.got.size(), 1u);
        EXPECT_EQ(observer.got.size(), 1u);
        EXPECT_EQ(list.size(), 1u);

        // remove: the stored copy, never the caller's item.
        Forget();
        EXPECT_TRUE(list.remove(again.get(), true));
        ASSERT_EQ(observer.got.size(), 1u);
        EXPECT_EQ(observer.got[0].type, SEL_DESELECTED);
        EXPECT_EQ(observer.got[0].path, FXWString(u"/disks/hd0/part1"));
        // The list made its own copy when part1 was added, and that copy is what the removal
        // reports. The add notice carried the caller's pointer instead, so matching the two
        // messages by address would fail; the path is what links them.
        EXPECT_NE(observer.got[0].data, again.get());
        EXPECT_NE(observer.got[0].data, part1.get());
        ASSERT_EQ(target.got.size(), 1u);
        EXPECT_EQ(target.got[0].data, observer.got[0].data);
        EXPECT_EQ(browser->getChangeRecord().kind, FXQBrowser::CHANGE_REMOVED);

        // clear and removeAllBut report each stored copy that leaves, in order.
        list.add(part1.get(), false);
        list.add(part2.get(), false);
        list.add(part3.get(), false);
        Forget();
        // Of part1, part2 and part3 the outer two leave, which gives exactly two notices and keeps
        // part2 silent.
        list.removeAllBut(part2.get(), true);
        ASSERT_EQ(observer.got.size(), 2u);
        EXPECT_EQ(observer.got[0].path, FXWString(u"/disks/hd0/part1"));
        EXPECT_EQ(observer.got[1].path, FXWString(u"/disks/hd1/part3"));
        EXPECT_EQ(Joined(ListPaths(browser.get(), n)), "/disks/hd0/part2");
        Forget();
        list.clear(true);
        ASSERT_EQ(observer.got.size(), 1u);
        EXPECT_EQ(observer.got[0].type, SEL_DESELECTED);
        EXPECT_TRUE(list.isEmpty());

        // Without notify nothing is told.
        Forget();
        list.add(part3.get(), false);
        list.remove(part3.get(), false);
        EXPECT_TRUE(target.got.empty());
        EXPECT_TRUE(observer.got.empty());
    }
}

TEST_F(BrowserListsTest, MarkItemInvalidatesWithAndWithoutNotify) {
    auto a = Item(browser.get(), u"/files/a");
    for (bool notify : {false, true}) {
        SCOPED_TRACE(notify ? "notify" : "quiet");
        // Sends out what the pass before left pending; otherwise the flag checked below could stem
        // from that pass.
        DeliverChores();
        Forget();
        browser->markItem(LIST_CHECKED, a.get(), true, notify);
        EXPECT_TRUE(browser->isChecked(a.get()));
        EXPECT_EQ(browser->getPendingChanges() & BROWSER_LIST_CHANGED, BROWSER_LIST_CHANGED);
        // Notify decides only whether the observer is told; the flag checked just above is there
        // in both passes.
        EXPECT_EQ(observer.ofType(SEL_SELECTED).size(), notify ? 1u : 0u);
        browser->markItem(LIST_CHECKED, a.get(), false, notify);
        EXPECT_FALSE(browser->isChecked(a.get()));
        EXPECT_EQ(observer.ofType(SEL_DESELECTED).size(), notify ? 1u : 0u);
        // Even a mark that changed nothing asks for a delivery.
        DeliverChores();
        browser->markItem(LIST_CHECKED, a.get(), false, notify);
        // Compared whole and not masked, which works because the delivery just before left nothing
        // pending.
        EXPECT_EQ(browser->getPendingChanges(), BROWSER_LIST_CHANGED);
    }
}

TEST_F(BrowserListsTest, GetItemsHandsOutCopiesTheCallerOwns) {
    FXQItemList out;
    // Put in beforehand to show that getItems appends. With an empty list it returns false and
    // leaves b alone; later the copy of a lands behind b, for a size of two.
    out.push_back(Item(browser.get(), u"/files/b"));
    EXPECT_FALSE(browser->getItems(LIST_SELECTED, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front()->getPath(), FXWString(u"/files/b"));

    auto a = Item(browser.get(), u"/files/a");
    browser->markItem(LIST_SELECTED, a.get(), true, false);
    EXPECT_TRUE(browser->getItems(LIST_SELECTED, out));
    ASSERT_EQ(out.size(), 2u);
    browser->clearList(LIST_SELECTED, true);
    // The copies live on after the list is emptied (AddressSanitizer would
    // see a use after free otherwise).
    EXPECT_EQ(out.back()->getPath(), FXWString(u"/files/a"));
    EXPECT_TRUE(browser->isListEmpty(LIST_SELECTED));
    EXPECT_FALSE(browser->firstItem(LIST_SELECTED));
}

TEST_F(BrowserListsTest, SetItemsMakesTheListEqualToTheGivenOnes) {
    auto a = Item(browser.get(), u"/files/a");
    auto b = Item(browser.get(), u"/files/b");
    auto part1 = Item(browser.get(), u"/disks/hd0/part1");
    browser->setItems(LIST_CHECKED, {a.get(), b.get()}, true);
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)), "/files/a /files/b");
    Forget();
    browser->setItems(LIST_CHECKED, {b.get(), part1.get()}, true);
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)), "/files/b /disks/hd0/part1");
    // Going from {a, b} to {b, part1} takes two notices: part1 is added first, then a is removed.
    // Since b is in both sets it keeps its place without a notice, which is why the list reads b,
    // part1.
    ASSERT_EQ(observer.got.size(), 2u);
    EXPECT_EQ(observer.got[0].type, SEL_SELECTED);
    EXPECT_EQ(observer.got[0].path, FXWString(u"/disks/hd0/part1"));
    EXPECT_EQ(observer.got[1].type, SEL_DESELECTED);
    EXPECT_EQ(observer.got[1].path, FXWString(u"/files/a"));
    // An empty set is a valid request and leaves the list empty.
    browser->setItems(LIST_CHECKED, {}, false);
    EXPECT_TRUE(browser->isListEmpty(LIST_CHECKED));
}

TEST_F(BrowserListsTest, DisablingDeselectsAndEnablingOnlyLeavesTheDisabledList) {
    auto a = Item(browser.get(), u"/files/a");
    browser->markItem(LIST_SELECTED, a.get(), true, false);
    // markItem left BROWSER_LIST_CHANGED pending. It has to go out first, as the pending flags are
    // compared whole below.
    DeliverChores();
    Forget();
    browser->setItemEnabled(a.get(), false, true);
    EXPECT_FALSE(browser->isEnabled(a.get()));
    EXPECT_FALSE(browser->isSelected(a.get()));
    EXPECT_EQ(observer.ofType(SEL_DESELECTED).size(), 1u);
    // Only the enabled flag is raised, although the item also left the selected list. Code that
    // waits for BROWSER_LIST_CHANGED alone gets no flag for this deselection.
    EXPECT_EQ(browser->getPendingChanges(), BROWSER_ENABLED_CHANGED);
    // Disabling again changes nothing.
    DeliverChores();
    browser->setItemEnabled(a.get(), false, true);
    // Unlike markItem, setItemEnabled raises no flag when the item is already in the wanted state.
    EXPECT_EQ(browser->getPendingChanges(), 0u);
    browser->setItemEnabled(a.get(), true, true);
    EXPECT_TRUE(browser->isEnabled(a.get()));
    // Enabling does not bring back the selection that disabling took away.
    EXPECT_FALSE(browser->isSelected(a.get()));
    EXPECT_EQ(browser->getPendingChanges(), BROWSER_ENABLED_CHANGED);
}

TEST_F(BrowserListsTest, RemoveItemTellsDeletionFirstThenEmptiesEveryPlace) {
    auto part2 = Item(browser.get(), u"/disks/hd0/part2");
    browser->setCurrentItem(part2.get(), false);
    browser->openItem(part2.get(), false);
    browser->markItem(LIST_SELECTED, part2.get(), true, false);
    browser->markItem(LIST_CHECKED, part2.get(), true, false);
    Forget();
    browser->removeItem(part2.get(), true);
    ASSERT_FALSE(observer.got.empty());
    EXPECT_EQ(observer.got[0].type, SEL_DELETED);
    EXPECT_EQ(observer.got[0].path, FXWString(u"/disks/hd0/part2"));
    // One comes from the selected and one from the checked list; losing the current and the opened
    // item adds no SEL_DESELECTED.
    EXPECT_EQ(observer.ofType(SEL_DESELECTED).size(), 2u);
    EXPECT_FALSE(browser->getCurrentItem());
    EXPECT_FALSE(browser->getOpenedItem());
    EXPECT_FALSE(browser->isSelected(part2.get()));
    EXPECT_FALSE(browser->isChecked(part2.get()));
    EXPECT_EQ(browser->removed, std::vector<FXWString>{FXWString(u"/disks/hd0/part2")});
    // Other items keep their places.
    auto part1 = Item(browser.get(), u"/disks/hd0/part1");
    browser->setCurrentItem(part1.get(), false);
    // By now part2 is in none of these places and the current item is another one, so this second
    // removal must not touch part1.
    browser->removeItem(part2.get(), true);
    EXPECT_EQ(CurrentPath(browser.get()), FXWString(u"/disks/hd0/part1"));
}

}  // namespace browser_lists_test
