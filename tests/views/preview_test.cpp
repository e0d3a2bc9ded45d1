// The preview panel: which preview it holds, what it feeds it and when,
// driven by the browser's change flags and the toolkit's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframe/text_view.h"
#include "toolkit/app.h"
#include "views/browser.h"
#include "views/preview.h"
#include "views_fixture.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"

namespace preview_test {

using viewstest::TreeBrowserRef;

// Remembers every item it was fed ("-" for none).
class RecordingPreview : public FXQPreview {
public:
    // The counter rises with each window built, which lets a test tell a preview that was kept
    // from one that was replaced by a new one.
    RecordingPreview(FXWindow* parent, FXQBrowser* browser) : FXQPreview(parent, browser, 0) { ++made; }
    void setItem(const FXQBrowserItem* item) override {
        std::string path = "-";
        // The assignment inside the call empties the "-" first, so the mark for no item cannot end
        // up in front of a real path.
        if (item) item->getPath().toUTF8String(path = std::string());
        fed.push_back(path);
    }
    // Does the same as MakeOther. Only the address of the function differs, and the address is
    // what factoryFor hands to the panel, so the two must stay separate functions for the kinds to
    // differ.
    static FXWindow* Make(FXComposite* parent, FXQBrowser* browser) {
        return new RecordingPreview(parent, browser);
    }
    // Containers get a preview of another kind.
    static FXWindow* MakeOther(FXComposite* parent, FXQBrowser* browser) {
        return new RecordingPreview(parent, browser);
    }
    std::vector<std::string> fed;
    // Static because the panel makes and drops its previews itself; a count kept in the object
    // would go with it. It has to be set back before each count.
    static inline int made = 0;
};

// Swaps only the choice of factory, so the panel's own logic runs while the windows it makes are
// recorders.
class RecordingPanel : public FXQPreviewPanel {
public:
    using FXQPreviewPanel::FXQPreviewPanel;
    Factory factoryFor(const FXQBrowserItem* item) override {
        // The answer is thrown away. The call is made for its side effect, which the
        // PREVIEWPANEL_HIDE_PARENT cases read back through holder->shown().
        FXQPreviewPanel::factoryFor(item);  // the parent's visibility
        if (!item) return nullptr;
        return item->isContainer() ? &RecordingPreview::MakeOther : &RecordingPreview::Make;
    }
    // The unchecked cast holds because factoryFor answers only factories that build a
    // RecordingPreview. With no preview the result is null, so callers test it first.
    RecordingPreview* recording() const { return static_cast<RecordingPreview*>(getPreview()); }
};

class PreviewTest : public viewstest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RecordingPreview::made = 0;
        browser = MakeBrowser(
            "disks container\n"
            "  hd0 container\n"
            "    p1\n"
            "    p2\n"
            "    p3\n");
    }
    // The current item has to be chosen before this call if the panel is to start with a preview.
    // The holder is the parent that PREVIEWPANEL_HIDE_PARENT hides, and it is kept in the fixture
    // so a test can look at it or delete it.
    RecordingPanel* MakePanel(uint32_t options = 0) {
        holder = new FXHorizontalFrame(shell, 0, 0, 0, 300, 300);
        auto* panel = new RecordingPanel(holder, browser.get(), options, 0, 0, 300, 300);
        Show();
        return panel;
    }
    // With notify false the browser's views are not told, and the test calls refresh with flags of
    // its own choosing.
    void Select(const char16_t* path, bool notify = true) {
        browser->setCurrentItem(Item(browser.get(), path).get(), notify);
    }
    TreeBrowserRef browser;
    FXWindow* holder = nullptr;
};

// Each case builds a fresh panel on `first`, moves silently to `second` and refreshes once with
// the given flags. Going from p1 to hd0, for example, changes the factory from Make to MakeOther:
// the count goes from 1 to 2, and the new window's record holds only "/disks/hd0".
TEST_F(PreviewTest, PanelFollowsTheCurrentItem) {
    struct Case {
        const char* name;
        uint32_t options;
        const char16_t* first;   // current before create; none for no item
        const char16_t* second;  // then, refreshed with `flags`
        uint32_t flags;
        bool preview;
        // Includes the window made when the panel was shown, so 1 means that no replacement took
        // place.
        int made;
        std::vector<std::string> fed;
        bool parent_shown;
    };
    const std::vector<Case> cases = {
        {"no item", 0, nullptr, nullptr, BROWSER_CURRENT_CHANGED, false, 0, {}, true},
        {"no item hides the parent", PREVIEWPANEL_HIDE_PARENT, nullptr, nullptr, BROWSER_CURRENT_CHANGED, false,
         0, {}, false},
        {"same kind keeps the window", 0, u"/disks/hd0/p1", u"/disks/hd0/p2", BROWSER_CURRENT_CHANGED, true, 1,
         {"/disks/hd0/p2"}, true},
        {"another kind replaces it", 0, u"/disks/hd0/p1", u"/disks/hd0", BROWSER_CURRENT_CHANGED, true, 2,
         {"/disks/hd0"}, true},
        {"reload feeds none first", 0, u"/disks/hd0/p1", u"/disks/hd0/p1", BROWSER_CURRENT_RELOAD, true, 1,
         {"-", "/disks/hd0/p1"}, true},
        {"an item shows the parent", PREVIEWPANEL_HIDE_PARENT, u"/disks/hd0/p1", u"/disks/hd0/p3",
         BROWSER_CURRENT_CHANGED, true, 1, {"/disks/hd0/p3"}, true},
        {"other flags feed nothing", 0, u"/disks/hd0/p1", u"/disks/hd0/p2", BROWSER_CHECK_CHANGED, true, 1,
         {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPreview::made = 0;
        browser->setCurrentItem(nullptr, false);
        if (c.first) Select(c.first, false);
        RecordingPanel* panel = MakePanel(c.options);
        // Drops what the preview was fed while the panel was being set up, leaving only the effect
        // of the refresh below.
        if (panel->recording()) panel->recording()->fed.clear();
        if (c.second) Select(c.second, false);
        panel->refresh(c.flags);
        EXPECT_EQ(panel->getPreview() != nullptr, c.preview);
        EXPECT_EQ(RecordingPreview::made, c.made);
        if (panel->recording()) {
            EXPECT_EQ(panel->recording()->fed, c.fed);
        }
        EXPECT_EQ(holder->shown(), c.parent_shown);
        // The next case puts its own holder on the same shell, so this one has to go first.
        delete holder;
    }
}

// With a delay of 500 and changes at 0, 100 and 200 ms, a timer that was not restarted would be
// due at 500. The clock passes that point with nothing fed, and only after about 700, which is 500
// past the third change, does one feed arrive.
TEST_F(PreviewTest, DelayShowsOnlyTheLastChange) {
    Select(u"/disks/hd0/p1", false);
    RecordingPanel* panel = MakePanel();
    ASSERT_TRUE(panel->recording());
    panel->setDelay(500);
    panel->recording()->fed.clear();
    // Three changes 100 ms apart, delivered the way the browser tells views.
    for (const char16_t* path : {u"/disks/hd0/p2", u"/disks/hd0/p3", u"/disks/hd0/p1"}) {
        // Told to the views this time, since the delay is to start from the browser's own change
        // message.
        Select(path);
        Settle();
        appframetest::FixedClock::now += 100;
        // Moving the fixed clock runs nothing by itself; this gives the app a turn in which a
        // timer that is due could fire.
        app->stepEvent();
    }
    EXPECT_TRUE(panel->recording()->fed.empty());
    appframetest::FixedClock::now += 300;  // 399 ms after the last change
    app->stepEvent();
    EXPECT_TRUE(panel->recording()->fed.empty());
    appframetest::FixedClock::now += 101;
    app->stepEvent();
    EXPECT_EQ(panel->recording()->fed, std::vector<std::string>{"/disks/hd0/p1"});
    EXPECT_FALSE(panel->timerPending());

    // A rebuild shows at once, delay or not.
    panel->recording()->fed.clear();
    Select(u"/disks/hd0/p3", false);
    // No clock step follows, so the feed has to happen inside this call.
    panel->refresh(BROWSER_REBUILD);
    EXPECT_EQ(panel->recording()->fed, std::vector<std::string>{"/disks/hd0/p3"});
    EXPECT_FALSE(panel->timerPending());
}

TEST_F(PreviewTest, SimplePreviewShowsTextIconAndTip) {
    Select(u"/disks/hd0/p2", false);
    holder = new FXHorizontalFrame(shell, 0, 0, 0, 300, 300);
    // The plain panel, not the recording one, so its own factoryFor chooses the preview.
    auto* panel = new FXQPreviewPanel(holder, browser.get(), 0, 0, 0, 300, 300);
    Show();
    auto* simple = dynamic_cast<FXQSimplePreview*>(panel->getPreview());
    ASSERT_TRUE(simple);
    EXPECT_TRUE(simple->shown());
    const FXQBrowserItem* current = browser->getCurrentItem();
    EXPECT_EQ(simple->nameLabel->getText(), browser->getText(current));
    EXPECT_EQ(simple->iconLabel->getIcon(), browser->getIcon(current, 1));
    EXPECT_EQ(simple->nameLabel->getFont(), app->getBoldFont());
    ASSERT_TRUE(simple->textView);
    // None hides it; the window stays.
    simple->setItem(nullptr);
    EXPECT_FALSE(simple->shown());
    browser->setCurrentItem(nullptr, false);
    // Here the panel lets go of its preview, whereas a preview that is fed none only hides itself.
    // The pointer `simple` is not used after this.
    panel->refresh(BROWSER_CURRENT_CHANGED);
    EXPECT_EQ(panel->getPreview(), nullptr);
}

// Links of the mark-up reach the preview's target as its own command.
TEST_F(PreviewTest, LinkCommandsReachTheTarget) {
    struct Target : FXObject {
        long onDefault(FXObject*, FXSelector selector, void* data) override {
            // Other messages may arrive as well; only commands are kept, so the count of one below
            // is exact for them.
            if (fxseltype(selector) == SEL_COMMAND) got.push_back({fxseltype(selector), fxselid(selector), data});
            return 1;
        }
        struct Got {
            uint32_t type, id;
            void* data;
        };
        std::vector<Got> got;
    } target;
    Select(u"/disks/hd0/p2", false);
    holder = new FXHorizontalFrame(shell, 0, 0, 0, 300, 300);
    auto* panel = new FXQPreviewPanel(holder, browser.get(), 0, 0, 0, 300, 300);
    panel->setTarget(&target);
    panel->setSelector(77);
    Show();
    ASSERT_TRUE(panel->getPreview());
    int data = 5;
    // The message goes in under ID_TEXT_LINK and has to come out under the panel's selector, 77,
    // with the same data pointer. The target answers 1, yet 0 is expected here: its answer is not
    // handed back to the sender.
    EXPECT_EQ(panel->getPreview()->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQSimplePreview::ID_TEXT_LINK),
                                                   &data),
              0);
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].type, SEL_COMMAND);
    EXPECT_EQ(target.got[0].id, 77u);
    EXPECT_EQ(target.got[0].data, &data);
}

}  // namespace preview_test
