/*
 * Checks how a browser gathers change flags and hands them to its observers. A call to
 * invalidate() stores its flags as pending and queues one ID_DELIVER chore, which DeliverChores()
 * then runs, so the tests can look at the state on both sides of a delivery. The fixture hooks two
 * recorders to one browser; later tests make further browsers to cover broadcasts, chained
 * observers and destruction.
 */
#include <gtest/gtest.h>

#include "views_fixture.h"

namespace browser_delivery_test {

using namespace viewstest;

constexpr char kTree[] =
    "disks container\n"
    "  hd0 container\n"
    "    part1\n"
    "    part2\n"
    "files container\n"
    "  a\n";

class BrowserDeliveryTest : public ViewsFixture {
protected:
    BrowserDeliveryTest() {
        browser = MakeBrowser(kTree);
        Observe(browser.get(), &first);
        Observe(browser.get(), &second);
    }
    // Keeps one entry per SEL_CHANGED message, so a test sees both how many deliveries came and
    // what each carried: one combined delivery gives {0x60}, two separate ones would give two
    // entries.
    std::vector<uint32_t> Deliveries(const Recorder& recorder) {
        std::vector<uint32_t> flags;
        for (const Heard& heard : recorder.ofType(SEL_CHANGED)) flags.push_back(heard.flags);
        return flags;
    }
    TreeBrowserRef browser;
    Recorder first;
    Recorder second;
};

TEST_F(BrowserDeliveryTest, FlagsOfABurstArriveOnceCombined) {
    browser->invalidate(BROWSER_CURRENT_CHANGED);
    browser->invalidate(BROWSER_LIST_CHANGED);
    EXPECT_EQ(app->queuedChores(browser.get(), FXQBrowser::ID_DELIVER), 1u);
    EXPECT_TRUE(first.got.empty());
    DeliverChores();
    EXPECT_EQ(Deliveries(first), std::vector<uint32_t>{0x60});
    EXPECT_EQ(Deliveries(second), std::vector<uint32_t>{0x60});
    EXPECT_EQ(browser->getPendingChanges(), 0u);
    // Nothing more is queued.
    EXPECT_EQ(DeliverChores(), 0);
}

TEST_F(BrowserDeliveryTest, ARebuildEmptiesTheInvalidListBeforeObserversHear) {
    auto hd0 = Item(browser.get(), u"/disks/hd0");
    bool valid_when_told = false;
    // Samples validity at the moment the observer is told. A look after DeliverChores() could not
    // tell whether the list was emptied before or after the notice.
    first.on_message = [&](const Heard&) { valid_when_told = browser->isValid(hd0.get()); };
    for (uint32_t flags : {uint32_t{BROWSER_REBUILD}, uint32_t{BROWSER_ENABLED_CHANGED}}) {
        SCOPED_TRACE(flags);
        browser->getList(LIST_INVALID).add(hd0.get(), false);
        // Reset for each flag, or the true left by the first pass would hide a failure in the
        // second.
        valid_when_told = false;
        browser->invalidate(flags);
        DeliverChores();
        EXPECT_TRUE(valid_when_told);
    }
    // Other flags leave the list alone.
    browser->getList(LIST_INVALID).add(hd0.get(), false);
    browser->invalidate(BROWSER_CURRENT_CHANGED | BROWSER_CHECK_CHANGED);
    DeliverChores();
    // The last loop pass left this true, so false also proves that the observer was called again
    // and still found hd0 invalid.
    EXPECT_FALSE(valid_when_told);
    EXPECT_FALSE(browser->isValid(hd0.get()));
}

TEST_F(BrowserDeliveryTest, PruningDropsItemsThatLeftTheTreeUnlessSuppressed) {
    auto part2 = Item(browser.get(), u"/disks/hd0/part2");
    auto a = Item(browser.get(), u"/files/a");
    auto root = Item(browser.get(), u"/");
    auto set_up = [&] {
        browser->setCurrentItem(part2.get(), false);
        browser->markItem(LIST_SELECTED, part2.get(), true, false);
        browser->markItem(LIST_CHECKED, part2.get(), true, false);
        browser->markItem(LIST_CHECKED, a.get(), true, false);
        browser->markItem(LIST_HIDDEN, root.get(), true, false);
        // The marks above raise flags of their own. They are delivered and forgotten before the
        // node goes, so what the tests see later stems from the prune.
        DeliverChores();
        first.got.clear();
    };
    set_up();
    ASSERT_TRUE(browser->removeNode(FXWString(u"/disks/hd0/part2")));

    browser->invalidate(BROWSER_PRUNE | BROWSER_NO_PRUNE);
    DeliverChores();
    EXPECT_EQ(CurrentPath(browser.get()), FXWString(u"/disks/hd0/part2"));
    EXPECT_TRUE(browser->isChecked(part2.get()));

    first.got.clear();
    browser->invalidate(BROWSER_PRUNE);
    DeliverChores();
    EXPECT_FALSE(browser->getCurrentItem());
    EXPECT_FALSE(browser->isSelected(part2.get()));
    EXPECT_FALSE(browser->isChecked(part2.get()));
    // What is still in the tree stays, the root included.
    EXPECT_TRUE(browser->isChecked(a.get()));
    EXPECT_FALSE(browser->isListed(root.get()));
    // Every removal was told, and the changes come with the next delivery.
    EXPECT_EQ(first.ofType(SEL_DESELECTED).size(), 2u);
    EXPECT_EQ(first.deliveredFlags() & (BROWSER_CURRENT_CHANGED | BROWSER_LIST_CHANGED),
              BROWSER_CURRENT_CHANGED | BROWSER_LIST_CHANGED);
}

TEST_F(BrowserDeliveryTest, ImmediateNoticesAndEveryBrowser) {
    browser->notifyChanged();
    EXPECT_EQ(Deliveries(first), std::vector<uint32_t>{BROWSER_IMMEDIATE});
    EXPECT_EQ(browser->getPendingChanges(), 0u);

    TreeBrowserRef other = MakeBrowser("x\n");
    Recorder watcher;
    Observe(other.get(), &watcher);
    FXQBrowser::invalidateAll(BROWSER_DISPLAY_CHANGED);
    DeliverChores();
    EXPECT_EQ(watcher.deliveredFlags(), BROWSER_DISPLAY_CHANGED);
    EXPECT_EQ(first.deliveredFlags(), BROWSER_IMMEDIATE | BROWSER_DISPLAY_CHANGED);
}

TEST_F(BrowserDeliveryTest, ABrowserWatchingAnotherDeliversWithIt) {
    TreeBrowserRef follower = MakeBrowser("x\n");
    Recorder watcher;
    Observe(follower.get(), &watcher);
    browser->dispatchMessage(follower.get(), fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    follower->invalidate(BROWSER_CHECK_CHANGED);
    // Takes away the follower's own delivery but leaves its flag pending, so only the notice from
    // the watched browser can bring it out.
    app->removeChores(follower.get(), FXQBrowser::ID_DELIVER);
    browser->invalidate(BROWSER_REBUILD);
    DeliverChores();
    // The follower passes on its own pending flag and not the BROWSER_REBUILD that set it off.
    EXPECT_EQ(watcher.deliveredFlags(), BROWSER_CHECK_CHANGED);
    browser->dispatchMessage(follower.get(), fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
}

TEST_F(BrowserDeliveryTest, DestroyingABrowserTakesItsQueuedDeliveryAlong) {
    TreeBrowserRef doomed = MakeBrowser("x\n");
    // Serves only as the key for looking up chores once the browser is gone; the test does not
    // dereference it.
    FXQBrowser* address = doomed.get();
    doomed->invalidate(BROWSER_REBUILD);
    const size_t live = FXQBrowser::liveBrowsers();
    doomed.reset();
    EXPECT_EQ(app->queuedChores(address, FXQBrowser::ID_DELIVER), 0u);
    EXPECT_EQ(FXQBrowser::liveBrowsers(), live - 1);
    DeliverChores();
}

}  // namespace browser_delivery_test
