/*
 * Checks how check boxes and radio buttons change state, whom they tell and how they look. A test
 * places buttons in the fixture's shell, shows it, then feeds it pointer and key events or sends
 * messages straight to a button. The buttons report to one recorder, so the order of commands
 * across several buttons can be compared as a list of (id, state) pairs. State and commands are
 * checked apart, since a button may already show a new state while its command is still to come.
 */
#include "widgets/check_button.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "widgets/group_box.h"
#include "widgets/horizontal_frame.h"
#include "widgets/radio_button.h"

namespace check_button_test {

using toolkittest::Received;
using toolkittest::Recorder;

// Keeps the radio messages its children send it.
class Parent : public FXHorizontalFrame {
public:
    using FXHorizontalFrame::FXHorizontalFrame;
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        if (fxseltype(selector) == SEL_UNCHECK_OTHER) ++unchecks;
        return FXHorizontalFrame::onDefault(sender, selector, data);
    }
    int unchecks = 0;
};

// Nothing empties the recorder during a test, so Commands() returns the whole history since the
// start and the expected lists grow from one check to the next.
class CheckTest : public widgettest::ControlFixture {
protected:
    // Marks 13 pixels at (x + 2, y + 2): left and top justified, pads 2.
    static constexpr uint32_t kPlaced = ICON_BEFORE_TEXT | JUSTIFY_LEFT | JUSTIFY_TOP;

    FXCheckButton* Check(const char16_t* text, int32_t x, int32_t y, uint32_t id = 1) {
        return new FXCheckButton(shell, FXWString(text), &target, id, kPlaced, x, y, 100, 20);
    }
    // (check id, data) of every command, in order.
    std::vector<std::pair<uint32_t, intptr_t>> Commands() const {
        std::vector<std::pair<uint32_t, intptr_t>> commands;
        // The new state travels in the data pointer itself, not behind it, so it is turned back
        // into a number: {1, 0} means that button 1 reported CHECK_FALSE.
        for (const Received& got : target.received)
            if (got.type == SEL_COMMAND) commands.emplace_back(got.id, reinterpret_cast<intptr_t>(got.data));
        return commands;
    }
    using Commands_t = std::vector<std::pair<uint32_t, intptr_t>>;

    Recorder target{nullptr, 0};  // declines the offers of presses and keys
};

TEST_F(CheckTest, ClickTogglesAndMaybeBecomesFalse) {
    FXCheckButton* check = Check(u"Verify", 10, 10);
    ShowShell();
    Click(20, 20);
    EXPECT_EQ(check->getCheck(), CHECK_TRUE);
    // Setting the third state by message sends no command, which is why the list below holds the
    // two clicks alone.
    check->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_UNKNOWN), nullptr);
    EXPECT_EQ(check->getCheck(), CHECK_MAYBE);
    // From CHECK_MAYBE a click leads to CHECK_FALSE, not to CHECK_TRUE.
    Click(20, 20);
    EXPECT_EQ(check->getCheck(), CHECK_FALSE);
    EXPECT_EQ(Commands(), (Commands_t{{1, 1}, {1, 0}}));
}

TEST_F(CheckTest, DraggingOutOfAPressChangesNothing) {
    FXCheckButton* check = Check(u"Verify", 10, 10);
    ShowShell();
    Press(20, 20);
    EXPECT_EQ(check->getCheck(), CHECK_TRUE);  // shown at once
    // The button covers (10, 10) to (110, 30), so this point is outside it with the mouse button
    // still down. The state drops back, and changes again when the pointer returns.
    Move(250, 150);
    EXPECT_EQ(check->getCheck(), CHECK_FALSE);
    Move(30, 20);
    EXPECT_EQ(check->getCheck(), CHECK_TRUE);
    Move(250, 150);
    // The pointer is outside at the release, so the press is given up: the old state stays and no
    // command goes out.
    Release(250, 150);
    EXPECT_EQ(check->getCheck(), CHECK_FALSE);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(CheckTest, SpaceTogglesACheckBoxAndReturnDoesNot) {
    FXCheckButton* check = Check(u"Verify", 10, 10);
    ShowShell();
    check->setFocus();
    Type(0xFF0D);
    EXPECT_EQ(check->getCheck(), CHECK_FALSE);
    // Press and release are sent apart: the press flips the shown state, the command waits for the
    // release.
    Key(true, 0x20);
    EXPECT_EQ(check->getCheck(), CHECK_TRUE);
    EXPECT_TRUE(Commands().empty());
    Key(false, 0x20);
    EXPECT_EQ(Commands(), (Commands_t{{1, 1}}));
    int32_t value = 0;
    check->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
    EXPECT_EQ(value, 1);
    value = 2;
    check->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
    EXPECT_EQ(check->getCheck(), CHECK_MAYBE);
    // ID_SETVALUE carries the value in the pointer itself, while the two messages above go through
    // a pointer to an int32_t. 0x100 & 0xFF is 0, hence CHECK_FALSE.
    check->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(0x100));
    EXPECT_EQ(check->getCheck(), CHECK_FALSE);  // the low byte
}

TEST_F(CheckTest, RadioOnlyTurnsOnAndAsksItsParentFirst) {
    auto* parent = new Parent(shell, LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 300,
                              40);
    auto* radio = new FXRadioButton(parent, FXWString(u"Once"), &target, 1, kPlaced | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                                    0, 0, 100, 20);
    ShowShell();
    Click(5, 5);
    EXPECT_EQ(radio->getCheck(), CHECK_TRUE);
    EXPECT_EQ(parent->unchecks, 1);
    EXPECT_EQ(Commands(), (Commands_t{{1, 1}}));
    // Checked already: nothing, and the parent hears nothing.
    Click(5, 5);
    EXPECT_EQ(parent->unchecks, 1);
    EXPECT_EQ(Commands().size(), 1u);
    // Return checks a radio.
    radio->setCheck(CHECK_FALSE);
    radio->setFocus();
    Type(0xFF0D);
    EXPECT_EQ(radio->getCheck(), CHECK_TRUE);
    // The second pair comes from Return; the setCheck before it added none.
    EXPECT_EQ(Commands(), (Commands_t{{1, 1}, {1, 1}}));
}

TEST_F(CheckTest, GroupBoxUnchecksTheSiblingsBeforeTheClickedOneNotifies) {
    auto* group = new FXGroupBox(shell, FXWString(u"Passes"), FRAME_GROOVE | LAYOUT_FIX_X | LAYOUT_FIX_Y |
                                                                  LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                                 0, 0, 300, 150);
    std::vector<FXRadioButton*> radios;
    for (uint32_t id = 1; id <= 4; ++id)
        radios.push_back(new FXRadioButton(group, FXWString(u"Radio"), &target, id,
                                           kPlaced | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 100, 20));
    radios[0]->setCheck(CHECK_TRUE);
    // setCheck leaves the siblings alone, so two radios are on at once and the click has two to
    // turn off.
    radios[2]->setCheck(CHECK_TRUE);
    ShowShell();
    FXPoint at{5, 5};
    // The group box lays out its children, so the point (5, 5) inside the fourth radio is
    // translated to shell coordinates before the click.
    radios[3]->translateToAncestor(shell, at);
    Click(at.x, at.y);
    // Radios 1 and 3 report off in child order, then 4 reports on. Radio 2 was off already and
    // says nothing.
    EXPECT_EQ(Commands(), (Commands_t{{1, 0}, {3, 0}, {4, 1}}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(radios[i]->getCheck(), CHECK_FALSE) << i;
    EXPECT_EQ(radios[3]->getCheck(), CHECK_TRUE);
}

TEST_F(CheckTest, ClassicPixels) {
    FXCheckButton* on = Check(u"On", 10, 10);
    FXCheckButton* off = Check(u"Off", 10, 40);
    FXCheckButton* grey = Check(u"Grey", 10, 70);
    auto* radio = new FXRadioButton(shell, FXWString(u"Radio"), &target, 9, kPlaced, 150, 10, 100, 20);
    on->setCheck(CHECK_TRUE);
    grey->setCheck(CHECK_TRUE);
    grey->disable();
    radio->setCheck(CHECK_TRUE);
    ShowShell();
    const auto rgb = [](FXColor c) { return c & 0xFFFFFF; };
    // Box corners: shadow top-left, hilite bottom-right; inner border.
    for (FXCheckButton* box : {on, off, grey}) {
        // The pads of 2 put the box's corner at (12, 12) for a button at (10, 10). Its 13 pixels
        // have offsets 0 to 12, so 12 is the outer edge and 11 the inner one.
        const int32_t x = box->getX() + 2, y = box->getY() + 2;
        EXPECT_EQ(Pixel(x, y), rgb(box->getShadowColor()));
        EXPECT_EQ(Pixel(x + 12, y + 12), rgb(box->getHiliteColor()));
        EXPECT_EQ(Pixel(x + 1, y + 1), rgb(box->getBorderColor()));
        EXPECT_EQ(Pixel(x + 11, y + 11), rgb(box->getBaseColor()));
    }
    const int32_t onx = on->getX() + 2, ony = on->getY() + 2;
    EXPECT_EQ(Pixel(onx + 3, ony + 5), rgb(on->getTextColor()));   // the mark
    EXPECT_EQ(Pixel(onx + 9, ony + 4), rgb(on->getTextColor()));
    EXPECT_EQ(Pixel(onx + 8, ony + 9), rgb(on->getBoxColor()));    // interior beside it
    // The same spot as the mark of the checked box, 2 + 3 across and 2 + 5 down, shows plain
    // interior here.
    EXPECT_EQ(Pixel(off->getX() + 5, off->getY() + 7), rgb(off->getBoxColor()));
    // Disabled: interior in the base colour, the mark in the shadow colour.
    const int32_t gx = grey->getX() + 2, gy = grey->getY() + 2;
    EXPECT_EQ(Pixel(gx + 3, gy + 5), rgb(grey->getShadowColor()));
    EXPECT_EQ(Pixel(gx + 8, gy + 9), rgb(grey->getBaseColor()));
    // The radio: its dot, its interior and its rim.
    const int32_t rx = radio->getX() + 2, ry = radio->getY() + 2;
    EXPECT_EQ(Pixel(rx + 5, ry + 5), rgb(radio->getTextColor()));
    EXPECT_EQ(Pixel(rx + 3, ry + 4), rgb(radio->getRadioColor()));
    // The rim is probed from two sides: from the top, shadow at offset 0 and border at 1; from the
    // right, hilite at 11 and base at 10.
    EXPECT_EQ(Pixel(rx + 4, ry), rgb(radio->getShadowColor()));
    EXPECT_EQ(Pixel(rx + 4, ry + 1), rgb(radio->getBorderColor()));
    EXPECT_EQ(Pixel(rx + 11, ry + 4), rgb(radio->getHiliteColor()));
    EXPECT_EQ(Pixel(rx + 10, ry + 4), rgb(radio->getBaseColor()));
}

}  // namespace check_button_test
