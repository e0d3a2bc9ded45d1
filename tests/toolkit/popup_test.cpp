/*
 * Checks how a popup sizes and places itself, handles keys and the pointer, holds its grabs and
 * paints its borders. The fixture sets up a shell of 320 by 200 and a window beside the popups
 * whose target records what it forwards. Tests add children first, then open the popup, feed raw
 * events through the application and run the pending work after each one. They then look at
 * geometry, grabs, highlights or pixels.
 */
#include "toolkit/popup.h"

#include <gtest/gtest.h>

#include "composite_fixture.h"
#include "toolkit/accel_table.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"

namespace popup_test {

using toolkittest::Received;
using toolkittest::Recorder;

// A child of a given default size.
class Sized : public FXWindow {
public:
    Sized(FXWindow* parent, int32_t w, int32_t h, uint32_t options = 0) : FXWindow(parent, options), w_(w), h_(h) {
        // Marks the child as shown directly, with no call to show().
        flags_ |= FLAG_SHOWN;
    }
    int32_t getDefaultWidth() override { return w_; }
    int32_t getDefaultHeight(int32_t) override { return h_; }

private:
    int32_t w_, h_;
};

// A menu entry stand-in: takes the highlight when `accepts`.
class Entry : public Sized {
public:
    Entry(FXWindow* parent, bool accepts) : Sized(parent, 40, 10), accepts_(accepts) {}
    // Answers the popup's question whether this entry takes the highlight: 0 refuses, 1 accepts.
    // With data set it accepts without becoming active. Other messages go on to the base.
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (type == SEL_ACTIVATE) {
            if (!accepts_) return 0;
            if (!data) flags_ |= FLAG_ACTIVE;
            return 1;
        }
        if (type == SEL_DEACTIVATE) {
            flags_ &= ~FLAG_ACTIVE;
            return 1;
        }
        return Sized::onDefault(sender, selector, data);
    }

private:
    bool accepts_;
};

// The base SetUp must run first, since the shell and its windows are built on what it prepares.
// The popups are children of the same shell as the window that listens to the pointer.
class PopupTest : public toolkittest::CompositeFixture {
protected:
    void SetUp() override {
        CompositeFixture::SetUp();
        shell = Shell(0, 0, 320, 200);
        // Covers x 200 to 299 and y 100 to 179, clear of the popups opened near the top left
        // corner.
        under = new FXWindow(shell, 0, 200, 100, 100, 80);
        under->setTarget(&heard);
        under->show();
        Show(shell);
        // Key events are routed later without naming a window, so the shell is given the focus
        // here.
        shell->setFocus();
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
        RunPending();
    }
    FXPopup* Popup(uint32_t options = 0) {
        auto* popup = Keep<FXPopup>(shell, options);
        return popup;
    }
    // create() comes before popup(), and the pending work is run so that tests see the settled
    // state. A width and height of 0 leave the size to the popup.
    void Open(FXPopup* popup, int32_t x, int32_t y, int32_t w = 0, int32_t h = 0) {
        popup->create();
        popup->popup(nullptr, x, y, w, h);
        RunPending();
    }
    void Key(bool press, uint32_t keysym, uint32_t state = 0, char16_t text = 0) {
        GrEvent raw;
        raw.type = press ? kGrKeyPress : kGrKeyRelease;
        raw.keysym = static_cast<int32_t>(keysym);
        raw.state = static_cast<int32_t>(state);
        // Keys such as the arrows carry no text, so the count is set only when a character is
        // given.
        if (text) {
            raw.text[0] = text;
            raw.text_count = 1;
        }
        app->routeEvent(&raw);
        RunPending();
    }
    void Pointer(int32_t type, int32_t x, int32_t y) {
        Route(type, x, y);
        RunPending();
    }

    FXShell* shell = nullptr;
    FXWindow* under = nullptr;
    Recorder heard{nullptr, 0};  // what the window under the popup forwards
};

TEST_F(PopupTest, ShrinkWrapTakesTheDefaultSizeAndStaysOnTheScreen) {
    FXPopup* popup = Popup(POPUP_SHRINKWRAP | 0x3000);
    new Sized(popup, 60, 20);
    new Sized(popup, 80, 15);
    // Shrink wrap overrides the requested 500 by 500: the width is 80 + 2, the height 20 + 15 + 2.
    Open(popup, 10, 10, 500, 500);
    EXPECT_EQ(popup->getWidth(), 82);  // the widest child and the line border
    EXPECT_EQ(popup->getHeight(), 37);
    EXPECT_TRUE(popup->shown());
    EXPECT_TRUE(popup->grabbed());
    EXPECT_TRUE(popup->grabbedKeyboard());
    popup->popdown();

    // Past the right and bottom edges: moved back so that it ends there.
    popup->popup(nullptr, 300, 190);
    // 300 + 82 and 190 + 37 both pass the screen's edge, so the popup moves to 238, 163.
    EXPECT_EQ(popup->getX(), 320 - 82);
    EXPECT_EQ(popup->getY(), 200 - 37);
    popup->popdown();
    // Larger than the screen: never at a negative place.
    FXPopup* wide = Popup(POPUP_SHRINKWRAP);
    new Sized(wide, 400, 250);
    Open(wide, 50, 50);
    // Moving a 400 by 250 popup back to the far edges would give -80, -50; the place is held at 0
    // instead.
    EXPECT_EQ(wide->getX(), 0);
    EXPECT_EQ(wide->getY(), 0);
    EXPECT_FALSE(popup->grabbed());
}

TEST_F(PopupTest, HorizontalUniformWidthGivesEveryChildTheWidest) {
    FXPopup* popup = Popup(POPUP_HORIZONTAL | POPUP_UNIFORM_WIDTH | 0x4000);
    auto* a = new Sized(popup, 30, 10);
    auto* b = new Sized(popup, 70, 12);
    auto* fixed = new Sized(popup, 50, 10, LAYOUT_FIX_WIDTH);
    fixed->setWidth(25);
    // The fixed child counts at the uniform width too, although it is laid out at its own 25:
    // three times 70, and a border of 2 on each side, make 214.
    EXPECT_EQ(popup->getDefaultWidth(), 3 * 70 + 4);
    Open(popup, 0, 0);
    EXPECT_EQ(popup->getHeight(), 12 + 4);
    EXPECT_EQ(a->getWidth(), 70);
    EXPECT_EQ(b->getWidth(), 70);
    EXPECT_EQ(fixed->getWidth(), 25);
    EXPECT_EQ(a->getX(), 2);
    EXPECT_EQ(b->getX(), 72);
    // Each child starts where the one before ends: 2, then 2 + 70, then 72 + 70.
    EXPECT_EQ(fixed->getX(), 142);
    EXPECT_EQ(a->getHeight(), 12);  // the row's height
}

TEST_F(PopupTest, DownWrapsToTheFirstEntryThatTakesTheHighlight) {
    FXPopup* popup = Popup(POPUP_SHRINKWRAP);
    // This entry refuses the highlight, so every pass through the list must step over it, as over
    // the hidden one further down.
    new Entry(popup, false);
    auto* first = new Entry(popup, true);
    auto* hidden = new Entry(popup, true);
    hidden->hide();
    auto* last = new Entry(popup, true);
    Open(popup, 0, 0);
    Key(true, 0xFF54);  // Down
    EXPECT_TRUE(first->isActive());
    // Goes from first straight to last, past the hidden entry.
    Key(true, 0xFF54);
    EXPECT_FALSE(first->isActive());
    EXPECT_FALSE(hidden->isActive());
    EXPECT_TRUE(last->isActive());
    Key(true, 0x7F99);  // keypad Down wraps around
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(last->isActive());
    Key(true, 0xFF52);  // Up wraps backwards
    EXPECT_TRUE(last->isActive());
}

TEST_F(PopupTest, PlainLetterFiresTheAltHotKeyButNotWithCtrl) {
    FXPopup* popup = Popup(POPUP_SHRINKWRAP);
    new Entry(popup, true);
    FXAccelTable table;
    Recorder hot(app.get());
    // Registered with Alt, yet the test sends plain w: an open popup lets the bare letter stand
    // for it. Id 7 answers the press, id 8 the release.
    table.addAccel((FX_KEY_ALT << 16) | 'w', &hot, fxsel(SEL_COMMAND, 7), fxsel(SEL_COMMAND, 8));
    popup->setAccelTable(&table);
    Open(popup, 0, 0);
    Key(true, 'w', 0, u'w');
    Key(false, 'w', 0, u'w');
    ASSERT_EQ(hot.received.size(), 2u);
    EXPECT_EQ(hot.received[0].id, 7u);
    EXPECT_EQ(hot.received[1].id, 8u);
    Key(true, 'w', FX_STATE_CONTROL, u'w');
    // Still two messages: with Ctrl held, the press sent nothing.
    EXPECT_EQ(hot.received.size(), 2u);
    // The table is a local of this test, so the popup lets go of it before it is destroyed.
    popup->setAccelTable(nullptr);
}

TEST_F(PopupTest, EscapeCancelAndAltClose) {
    FXPopup* popup = Popup(POPUP_SHRINKWRAP);
    new Entry(popup, true);
    for (uint32_t key : {0xFF1Bu, 0xFF69u, 0xFFE9u, 0xFFEAu}) {
        // Reopened for each key, so every key has to close the popup itself. Press and release are
        // both sent, and the check comes after the pair.
        Open(popup, 0, 0);
        ASSERT_TRUE(popup->shown());
        Key(true, key);
        Key(false, key);
        EXPECT_FALSE(popup->shown()) << std::hex << key;
        EXPECT_FALSE(popup->grabbed());
        EXPECT_FALSE(popup->grabbedKeyboard());
    }
}

TEST_F(PopupTest, PressOutsideClosesAndReachesTheWindowUnderThePointer) {
    FXPopup* popup = Popup(POPUP_SHRINKWRAP | 0x3000);
    new Sized(popup, 60, 40);
    Open(popup, 10, 10);
    // The motion comes first so that the window under the pointer gets its enter message; the
    // press that follows closes the popup and is still delivered there.
    Pointer(kGrMotion, 250, 150);
    Pointer(kGrLeftDown, 250, 150);
    EXPECT_FALSE(popup->shown());
    EXPECT_EQ(heard.count(SEL_ENTER), 1u);
    ASSERT_EQ(heard.count(SEL_LEFTBUTTONPRESS), 1u);
    EXPECT_TRUE(under->grabbed());  // its own press handling ran
    const FXEvent& event = app->getEvent();
    // The window starts at 200, 100, so the press at 250, 150 is at 50, 50 inside it.
    EXPECT_EQ(event.win_x, 50);  // in the window's own coordinates
    EXPECT_EQ(event.win_y, 50);
    // Inside the popup the grab goes, so its children get the pointer;
    // outside it comes back.
    Open(popup, 10, 10);
    // The popup is 62 by 42 at 10, 10, so 30, 30 lies inside it and 250, 150 outside.
    Pointer(kGrMotion, 30, 30);
    EXPECT_FALSE(popup->grabbed());
    Pointer(kGrMotion, 250, 150);
    EXPECT_TRUE(popup->grabbed());
    EXPECT_TRUE(popup->shown());
}

// Groove and double raised are the popup's own painters.
TEST_F(PopupTest, GrooveAndDoubleRaisedBorders) {
    // The top byte is masked off because only the three colour bytes are compared with the pixels.
    const FXColor shadow = app->getShadowColor() & 0xFFFFFF, hilite = app->getHiliteColor() & 0xFFFFFF;
    const FXColor base = app->getBaseColor() & 0xFFFFFF, border = app->getShadowColor() & 0xFFFFFF;
    FXPopup* groove = Popup(0x4000);
    Open(groove, 20, 20, 40, 30);
    EXPECT_EQ(Pixel(20, 20), shadow);
    EXPECT_EQ(Pixel(21, 21), hilite);
    // With w 40 and h 30 the inner far corner is at 58, 48, and the outer one at 59, 49.
    EXPECT_EQ(Pixel(20 + 38, 20 + 28), shadow);  // (x+w-2, y+h-2)
    EXPECT_EQ(Pixel(20 + 39, 20 + 29), hilite);
    groove->popdown();
    FXPopup* raised = Popup(0x6000);
    raised->setBorderColor(0xFF0000FF);  // red
    Open(raised, 20, 20, 40, 30);
    EXPECT_EQ(Pixel(20, 20), base);
    EXPECT_EQ(Pixel(21, 21), hilite);
    EXPECT_EQ(Pixel(21, 20 + 28), shadow);
    // Red sits in the low byte, so the masked pixel reads 0xFF. The check below shows that the
    // shadow colour is a different one and could not pass for this edge.
    EXPECT_EQ(Pixel(20 + 39, 25), 0xFFu);
    EXPECT_NE(border, 0xFFu);
}

}  // namespace popup_test
