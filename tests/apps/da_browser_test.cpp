// The disk browser over a loop device of the test's own: the walk, the
// items it builds, icons and kind colours shared by every browser, and the
// selection left as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk/discovery.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskviews/da_browser.h"
#include "disktools_fixture.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "loop_device.h"
#include "quorvel_fixture.h"
#include "temp_dir.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"

namespace da_browser_test {

namespace {

// A hidden active primary, a primary of type 0xBC, usable free space after
// them, and an extended partition with one logical.
const char* const kIconLayout =
    "label: dos\\n"
    "start=2048, size=8192, type=1c, bootable\\n"
    "start=10240, size=8192, type=bc\\n"
    "start=40960, size=16384, type=5\\n"
    "start=43008, size=8192, type=83\\n";

}  // namespace

// An application whose settings file is the test's, and which counts the
// icons it is asked to make.
class IconCountingApp : public appframetest::SettingsApp {
public:
    using SettingsApp::SettingsApp;
    using FXQuorvelApp::createPNGIcon;
    // Counts the request and passes it on, so the tests still get real icons. The using
    // declaration above keeps the base class's other overloads visible, which this override would
    // otherwise hide.
    FXIcon* createPNGIcon(const void* data, size_t size, uint32_t options, FXColor transparent) override {
        ++icons_made;
        return FXQuorvelApp::createPNGIcon(data, size, options, transparent);
    }
    int icons_made = 0;
};

// Keeps the children a walk offers for verification.
class VerifyRecorder : public FXObject {
public:
    // Messages of other types may carry other data, so the cast to a browser item is made for
    // SEL_VERIFY alone. The id recorded is the one the browser was created with. The answer is 1
    // for whatever arrives, and with it the walk keeps the children it offered.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        if (fxseltype(selector) == SEL_VERIFY) {
            ids.push_back(fxselid(selector));
            kinds.push_back(static_cast<FXQBrowserItem*>(data)->getKind());
        }
        return 1;
    }
    std::vector<uint32_t> ids;
    std::vector<uint32_t> kinds;
};

using disktoolstest::BrowserRef;

class DaBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old clock and wait functions are kept so that TearDown can put them back; they are
        // global to the process and would otherwise leak into later tests.
        previous_clock_ = fxsetclock(&appframetest::FixedClock::read);
        previous_wait_ = fxseteventwait(&appframetest::never_block);
        // The stream is a temporary that closes at the end of this statement, so the settings are
        // complete on disk before the application opens them. One colour is hexadecimal and one
        // decimal on purpose: 4278190335 is 0xFF0000FF.
        std::ofstream(dir.file("test.ini")) << "[SETTINGS]\nCOLOR_PRIMARY=0xFF112233\nCOLOR_LOGICAL=4278190335\n";
        app = std::make_unique<IconCountingApp>(dir.file("test.ini"));
        appframetest::StartOnScreen(*app, 640, 480, 32, false);
    }
    void TearDown() override {
        // The library goes down before the loop device it reads, and the application before the
        // clock and wait functions are restored, so that its destruction still runs under the
        // test's own. Discovery is narrowed to nothing in between, which leaves no path to this
        // test's device for the next one.
        da_shutdown();
        disktoolstest::DiscoverOnly({});
        da_shutdown();
        da_context_reset();
        loop.reset();
        app.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }
    // False (the test skipped) without loop devices or sfdisk.
    bool MakeDisk(const char* layout) {
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty()) {
            // GTEST_SKIP and the ASSERT macros return without a value and cannot be used in a
            // function returning bool. The reason is therefore stored for the caller to skip with,
            // and the checks below are EXPECTs, which record a failure and go on.
            skip_reason = why;
            return false;
        }
        if (!wipertest::have_program("sfdisk")) {
            skip_reason = "sfdisk missing";
            return false;
        }
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 64ull << 20);
        EXPECT_TRUE(loop->ok());
        EXPECT_EQ(wipertest::run_command(std::string("printf '") + layout + "' | sfdisk -q " + loop->device() +
                                         " >/dev/null 2>&1"),
                  0);
        // Discovery is set up after sfdisk has written the table, so that the library finds the
        // finished layout and not an empty disk.
        disktoolstest::DiscoverOnly({loop->device()});
        return true;
    }
    BrowserRef NewBrowser(FXObject* target = nullptr, uint32_t id = 0) {
        return BrowserRef(new FXQDaBrowser(app.get(), target, id));
    }
    // The children of an item as the browser's iterator walks them.
    static std::vector<std::unique_ptr<FXQDaBrowserItem>> Children(FXQDaBrowser* browser,
                                                                   const FXQBrowserItem* item) {
        std::vector<std::unique_ptr<FXQDaBrowserItem>> out;
        // A null item walks the children of the computer, which are the disks. The current item is
        // cloned at each step because the iterator is gone when this function returns and the list
        // has to live on.
        std::unique_ptr<FXQBrowserIterator> it = browser->newChildIterator(item);
        for (it->first(); it->isValid(); it->next())
            out.emplace_back(static_cast<FXQDaBrowserItem*>(it->current()->clone()));
        return out;
    }
    // Finds a holder by its exact first sector, or gives null. The pointer is good for as long as
    // the list is.
    static const FXQDaHolder* At(const std::vector<std::unique_ptr<FXQDaBrowserItem>>& items, uint64_t first) {
        for (const auto& item : items)
            if (auto* holder = dynamic_cast<const FXQDaHolder*>(item.get()))
                if (holder->firstSector() == first) return holder;
        return nullptr;
    }
    // The four values that a walk could disturb. The defaulted comparison covers them all, and a
    // field added here needs its value at the same place in the list that Selected returns.
    struct Selection {
        da_value computer, disk, enum_disk, partition;
        bool operator==(const Selection&) const = default;
    };
    static Selection Selected() {
        return {da_get_value(DA_COMPUTER), da_get_value(DA_DISK), da_get_value(DA_ENUM_DISK),
                da_get_value(DA_PARTITION)};
    }

    wipertest::TempDir dir;
    std::unique_ptr<IconCountingApp> app;
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::string skip_reason;

private:
    FXClock previous_clock_;
    FXEventWait previous_wait_;
};

// One level at a time, the extended container left out, each child offered
// to the target, and the selection as it was before the walk.
TEST_F(DaBrowserTest, WalksOneLevelAndOffersEachChild) {
    if (!MakeDisk(kIconLayout)) GTEST_SKIP() << skip_reason;
    VerifyRecorder target;
    BrowserRef browser = NewBrowser(&target, 20075);
    ASSERT_TRUE(browser->getRootItem());
    EXPECT_EQ(browser->getRootItem()->getKind(), 1u);
    EXPECT_TRUE(browser->getOpenedItem()->equals(browser->getRootItem()));
    EXPECT_EQ(browser->getCurrentItem(), nullptr);

    auto disks = Children(browser.get(), nullptr);
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0]->getKind(), 2u);
    // One disk means one offer to the target, carrying the id given to the browser.
    EXPECT_EQ(target.kinds, std::vector<uint32_t>{2});
    EXPECT_EQ(target.ids, std::vector<uint32_t>{20075});

    // Something else is current while the views walk.
    da_command(DA_DISK, disks[0]->diskHandle());
    da_command(DA_ENUM_DISK, disks[0]->diskHandle());
    // Selects the holder at this sector, the second primary, so the walk starts with a selection
    // that it has to restore.
    da_command(DA_HOLDER_AT, 10240);
    const Selection before = Selected();
    // Without a real partition selected, the comparison after the walk could succeed with nothing
    // to restore.
    ASSERT_NE(before.partition, 0u);

    // The walk over the disks has already recorded an offer, and the count below is to cover the
    // holders alone.
    target.kinds.clear();
    auto holders = Children(browser.get(), disks[0].get());
    // Compared right after the walk, before any other command can move the selection.
    EXPECT_EQ(Selected(), before);
    std::string seen;
    for (const auto& item : holders) {
        seen += std::to_string(item->getKind()) + "@";
        if (auto* holder = dynamic_cast<const FXQDaHolder*>(item.get())) seen += std::to_string(holder->firstSector());
        seen += " ";
    }
    // A root slot is free, so every free area can take a partition.
    EXPECT_EQ(seen, "9@1 10@2048 10@10240 9@18432 9@40961 11@43008 9@51200 ");
    EXPECT_EQ(target.kinds.size(), holders.size());

    // The extended container, made from its handles, walks the disk's holders.
    const da_value computer = da_get_value(DA_COMPUTER);
    // Selecting by sector and reading DA_PARTITION back is how the test gets a handle for
    // makeItem. The container's table is at 40960, and the free area listed at 40961 begins just
    // behind it.
    da_command(DA_HOLDER_AT, 40960);
    const da_value extended_handle = da_get_value(DA_PARTITION);
    da_command(DA_HOLDER_AT, 43008);
    const da_value logical_handle = da_get_value(DA_PARTITION);
    auto extended = browser->makeItem(computer, disks[0]->diskHandle(), extended_handle);
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->getKind(), 6u);
    EXPECT_EQ(Children(browser.get(), extended.get()).size(), holders.size());
    auto logical = browser->makeItem(computer, disks[0]->diskHandle(), logical_handle);
    ASSERT_TRUE(logical);
    EXPECT_EQ(logical->getKind(), 11u);
    EXPECT_EQ(logical->getParent()->getKind(), 2u);  // the disk, also for a logical partition
    EXPECT_TRUE(logical->equals(At(holders, 43008)));
    // A computer handle of 0 makes no item, even with a good disk handle.
    EXPECT_EQ(browser->makeItem(0, disks[0]->diskHandle(), 0), nullptr);
    // The logical partition at 43008 was the last holder selected, and neither makeItem nor the
    // walk over the container's children moved the selection, so the current item has to equal it.
    auto current = browser->makeCurrentItem();
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->equals(logical.get()));

    // A holder has no children.
    EXPECT_TRUE(Children(browser.get(), logical.get()).empty());
}

TEST_F(DaBrowserTest, AComputerWithoutDisksOffersNothing) {
    disktoolstest::DiscoverOnly({});
    VerifyRecorder target;
    BrowserRef browser = NewBrowser(&target, 7);
    std::unique_ptr<FXQBrowserIterator> it = browser->newChildIterator(nullptr);
    it->first();
    EXPECT_FALSE(it->isValid());
    // Stepping an iterator that is already at its end is allowed and leaves it there.
    it->next();
    EXPECT_FALSE(it->isValid());
    EXPECT_TRUE(target.ids.empty());
}

TEST_F(DaBrowserTest, IconGroupsAndTheOverlay) {
    if (!MakeDisk(kIconLayout)) GTEST_SKIP() << skip_reason;
    BrowserRef browser = NewBrowser();
    auto disks = Children(browser.get(), nullptr);
    ASSERT_EQ(disks.size(), 1u);
    // Mark the logical partition.
    da_command(DA_DISK, disks[0]->diskHandle());
    da_command(DA_HOLDER_AT, 43008);
    // The mark goes to the holder that is current, so the logical partition is selected first and
    // the selection cleared afterwards. It is set before the walk, so the items are built with the
    // mark already in the library.
    da_command(DA_MARK, 0);
    da_command(DA_PARTITION, 0);
    auto holders = Children(browser.get(), disks[0].get());

    // The primary at 2048 is both hidden and active, and the hidden group is the one that counts.
    // The overlay follows the mark and not the icon group.
    const struct {
        const char* what;
        const FXQBrowserItem* item;
        uint32_t group;
        bool overlay;
    } cases[] = {
        {"the computer", browser->getRootItem(), FXQDaBrowser::ICON_COMPUTER, false},
        {"a disk", disks[0].get(), FXQDaBrowser::ICON_DISK, false},
        {"a hidden active primary", At(holders, 2048), FXQDaBrowser::ICON_PRIMARY_HIDDEN, false},
        {"a primary of type 0xBC", At(holders, 10240), FXQDaBrowser::ICON_TYPE_BC, false},
        {"usable free space", At(holders, 18432), FXQDaBrowser::ICON_FREE_USABLE, false},
        {"a marked logical partition", At(holders, 43008), FXQDaBrowser::ICON_OTHER, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.item) << c.what;
        EXPECT_EQ(FXQDaBrowser::iconGroup(c.item), c.group) << c.what;
        EXPECT_EQ(browser->hasOverlayIcon(c.item), c.overlay ? 1u : 0u) << c.what;
        // A group is the index of its smallest icon and the two larger sizes follow it, so group +
        // size finds the icon in the shared table. Size 0 is 16 by 48 pixels, size 1 is 32 by 96
        // and size 2 is 48 by 144.
        for (uint32_t size = 0; size < 3; ++size) {
            FXIcon* icon = browser->getIcon(c.item, size);
            ASSERT_TRUE(icon) << c.what;
            EXPECT_EQ(icon, browser->getTypeIcon(c.group + size, 0)) << c.what;
            EXPECT_EQ(icon->getWidth(), static_cast<int32_t>(16 * (size + 1))) << c.what;
            EXPECT_EQ(icon->getHeight(), static_cast<int32_t>(48 * (size + 1))) << c.what;
            EXPECT_EQ(browser->getOverlayIcon(c.item, 0, size) != nullptr, c.overlay) << c.what;
        }
    }
    // Sizes end at 2, so 3 gives null instead of running into the next group. In the table, index
    // 32 is the overlay's size 2 and 33 is already past the end.
    EXPECT_EQ(browser->getIcon(browser->getRootItem(), 3), nullptr);
    EXPECT_EQ(browser->getTypeIcon(33, 0), nullptr);
    EXPECT_EQ(browser->getTypeIcon(32, 0), browser->getOverlayIcon(At(holders, 43008), 0, 2));
}

// The first browser reads the colours and the icons are made once; a second
// one reads and makes nothing; after the last has gone the next does both.
TEST_F(DaBrowserTest, SharedColoursAndIconsLiveWithTheBrowsers) {
    disktoolstest::DiscoverOnly({});
    // The colours are read when the count of browsers rises from 0, so one left over from another
    // test would spoil the checks below.
    ASSERT_EQ(FXQDaBrowser::instances(), 0u);
    {
        BrowserRef first = NewBrowser();
        EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_PRIMARY], 0xFF112233u);
        EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_LOGICAL], 4278190335u);
        // This colour and the next two are not in the settings file, so they show the built-in
        // values.
        EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_UNALLOCATED], 0xFF33CC66u);
        EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_UNSUPPORTED], 0xFF666666u);
        EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_VOLUME], 0xFF3366CCu);
        // The count is taken right before the request, because starting up may have made icons of
        // its own. One request then makes one icon: the other groups and sizes wait until they are
        // asked for.
        int made = app->icons_made;
        ASSERT_TRUE(first->getIcon(first->getRootItem(), 0));
        EXPECT_EQ(app->icons_made, made + 1);

        // The settings now say 0x10, but the first browser is alive, so the second keeps the
        // shared 0xFF112233. The new value shows up further down, in the third browser, once both
        // are gone.
        app->getRegistry()->writeStringEntry(FXWString(u"SETTINGS"), FXWString(u"COLOR_PRIMARY"), u"0x10");
        BrowserRef second = NewBrowser();
        EXPECT_EQ(FXQDaBrowser::instances(), 2u);
        EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_PRIMARY], 0xFF112233u);
        made = app->icons_made;
        ASSERT_TRUE(second->getIcon(second->getRootItem(), 0));
        EXPECT_EQ(app->icons_made, made);

        // The colour that is stored changes nothing; another one reaches
        // every live browser once.
        while (app->runExtraChore()) {
        }
        // Creating the browsers may leave changes waiting. The queue is run empty first, so that
        // any flag seen after setKindColor comes from that call.
        ASSERT_EQ(first->getPendingChanges(), 0u);
        FXQDaBrowser::setKindColor(FXQDaBrowser::COLOR_LOGICAL, 4278190335u);
        EXPECT_EQ(first->getPendingChanges(), 0u);
        EXPECT_EQ(second->getPendingChanges(), 0u);
        FXQDaBrowser::setKindColor(FXQDaBrowser::COLOR_LOGICAL, 0xFF00FF00u);
        EXPECT_EQ(first->getPendingChanges(), 0x100u);
        EXPECT_EQ(second->getPendingChanges(), 0x100u);
        // The change waits as a flag and one queued chore for the browser; it is not delivered
        // within setKindColor itself.
        EXPECT_EQ(app->queuedChores(first.get(), FXQBrowser::ID_DELIVER), 1u);
        while (app->runExtraChore()) {
        }

        // Colours by kind.
        FXQDaComputer computer(nullptr);
        // A computer has no colour of its own, and neither has a null item; both fall back to the
        // colour for unsupported kinds.
        EXPECT_EQ(first->getKindColor(&computer), FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_UNSUPPORTED]);
        EXPECT_EQ(first->getKindColor(nullptr), FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_UNSUPPORTED]);
    }
    EXPECT_EQ(FXQDaBrowser::instances(), 0u);
    BrowserRef third = NewBrowser();
    EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_PRIMARY], 0x10u);
    // setKindColor changes the shared table and not the settings, so the green set above is lost
    // with the last browser and the value from the file returns.
    EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_LOGICAL], 4278190335u);  // the change is gone
    const int made = app->icons_made;
    ASSERT_TRUE(third->getIcon(third->getRootItem(), 0));
    // The shared icons went with the last browser, so the same request makes one again.
    EXPECT_EQ(app->icons_made, made + 1);
}

TEST_F(DaBrowserTest, ColourWordsInTheSettings) {
    disktoolstest::DiscoverOnly({});
    // Hexadecimal, unsigned and negative decimal are accepted, with blanks around them. -16724737
    // is 4278242559 modulo 2 to the 32nd, which is 0xFF00CCFF. That is also the built-in colour,
    // which stands in for a value wider than 32 bits, a word, or digits with letters after them.
    const struct {
        const char16_t* text;
        FXColor color;
    } cases[] = {
        {u"0xFF00CCFF", 0xFF00CCFFu},  {u"4278242559", 0xFF00CCFFu}, {u"-16724737", 0xFF00CCFFu},
        {u" 0x12 ", 0x12u},            {u"0x1FFFFFFFF", 0xFF00CCFFu}, {u"red", 0xFF00CCFFu},
        {u"", 0xFF00CCFFu},            {u"12abc", 0xFF00CCFFu},
    };
    for (const auto& c : cases) {
        app->getRegistry()->writeStringEntry(FXWString(u"SETTINGS"), FXWString(u"COLOR_PRIMARY"), c.text);
        // The browser is destroyed at the end of each round. That brings the count back to 0, so
        // the next round reads the settings afresh.
        BrowserRef browser = NewBrowser();
        std::string text;
        FXWString(c.text).toUTF8String(text);
        EXPECT_EQ(FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_PRIMARY], c.color) << text;
    }
}

// The lists, the changed message and the reload of the current item.
TEST_F(DaBrowserTest, ListsCurrentItemAndReload) {
    if (!MakeDisk(kIconLayout)) GTEST_SKIP() << skip_reason;
    BrowserRef browser = NewBrowser();
    auto disks = Children(browser.get(), nullptr);
    ASSERT_EQ(disks.size(), 1u);
    auto holders = Children(browser.get(), disks[0].get());
    const FXQDaHolder* primary = At(holders, 2048);
    const FXQDaHolder* logical = At(holders, 43008);
    ASSERT_TRUE(primary && logical);

    browser->setItemEnabled(primary, false, false);
    EXPECT_FALSE(browser->isEnabled(primary));
    EXPECT_TRUE(browser->isEnabled(logical));
    // A disabled item refuses the toggle: the call returns false and the check stays off.
    EXPECT_FALSE(browser->toggleCheck(primary, 0, false));
    EXPECT_FALSE(browser->isChecked(primary));
    // Hiding works by item, so the logical partition drops out of the listing while the primary
    // stays in it.
    browser->markItem(LIST_HIDDEN, logical, true, false);
    EXPECT_FALSE(browser->isListed(logical));
    EXPECT_TRUE(browser->isListed(primary));

    browser->setSelectMode(SELECT_SINGLE);
    // Message data is a plain void pointer, hence the const_cast. In single mode the item becomes
    // the current one, but the list of selected items stays empty.
    EXPECT_EQ(browser->dispatchMessage(nullptr, fxsel(SEL_CHANGED, 0), const_cast<FXQDaHolder*>(logical)), 1);
    ASSERT_TRUE(browser->getCurrentItem());
    EXPECT_TRUE(browser->getCurrentItem()->equals(logical));
    EXPECT_TRUE(browser->isListEmpty(LIST_SELECTED));
    // The same object again changes nothing.
    while (app->runExtraChore()) {
    }
    // The address is compared, not just equality: an equal clone sent in the next message must
    // neither replace the stored item nor leave a pending change.
    const FXQBrowserItem* stored = browser->getCurrentItem();
    std::unique_ptr<FXQDaHolder> again(static_cast<FXQDaHolder*>(logical->clone()));
    EXPECT_EQ(browser->dispatchMessage(nullptr, fxsel(SEL_CHANGED, 0), again.get()), 1);
    EXPECT_EQ(browser->getCurrentItem(), stored);
    EXPECT_EQ(browser->getPendingChanges(), 0u);
    // With a recorded selection the item is also selected.
    browser->setSelectMode(SELECT_RECORDED);
    browser->dispatchMessage(nullptr, fxsel(SEL_CHANGED, 0), const_cast<FXQDaHolder*>(primary));
    EXPECT_TRUE(browser->getCurrentItem()->equals(primary));
    EXPECT_TRUE(browser->isSelected(primary));

    // 0x400 makes the current item read its properties again.
    auto* current = dynamic_cast<FXQDaHolder*>(const_cast<FXQBrowserItem*>(browser->getCurrentItem()));
    // The browser hands its current item out as const, while loading changes it. The test works on
    // the stored item itself, because a copy would not show what invalidate does.
    ASSERT_TRUE(current);
    current->load();
    ASSERT_TRUE(current->isLoaded());
    browser->invalidate(BROWSER_CURRENT_CHANGED);
    EXPECT_TRUE(current->isLoaded());
    // The unload happens within the call, with no chore run in between. The plain change flag
    // before it leaves the loaded properties alone.
    browser->invalidate(BROWSER_CURRENT_RELOAD);
    EXPECT_FALSE(current->isLoaded());
}

}  // namespace da_browser_test
