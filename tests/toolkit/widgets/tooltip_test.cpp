/*
 * Checks the tip window: its size and drawing, where it goes around the pointer, and the timing of
 * showing and hiding. The text comes by query: an update makes the tip ask the window under the
 * pointer, which sends its string back to the sender. A first pause then runs before the tip
 * appears, and a second time runs before it disappears. The timed tests therefore create the tip,
 * move the pointer, run an update and only then wait. A second fixture with a larger screen checks
 * the exact positions.
 */
#include "widgets/tooltip.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "graphics/mouse.h"
#include "toolkit/font.h"
#include "widgets/label.h"

namespace tooltip_test {

using widgettest::RecordingDC;

// A window that offers the tip it holds while the pointer is over it.
class TipWindow : public FXWindow {
    FX_OBJECT_CLASS(TipWindow)

public:
    // The shown flag is set here, so the window counts as shown without a call to show().
    TipWindow(FXWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h) : FXWindow(parent, 0, x, y, w, h) {
        flags_ |= FLAG_SHOWN;
    }
    // The answer goes back to the sender as a set-string command, with the address of the string
    // as its data. Returning 1 tells the sender that a tip was offered; 0 means there is none.
    long onQueryTip(FXObject* sender, FXSelector, void*) {
        ++asked;
        if (!offers) return 0;
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip);
        return 1;
    }
    FXWString tip{u"Wipe the disk"};
    bool offers = true;
    int asked = 0;

private:
    TipWindow() = default;
};

// The query is sent as an update message, not as a command, so the row has to name that type for
// the handler to be reached.
const FXMapEntry kTipWindowMap[] = {
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &TipWindow::onQueryTip),
};
FX_CLASS_RECORD(TipWindow, FXWindow, kTipWindowMap, std::size(kTipWindowMap))

class TooltipTest : public widgettest::ControlFixture {
protected:
    // The tip is built on the application, so the base fixture has to make that first.
    void SetUp() override {
        ControlFixture::SetUp();
        tooltip_ = std::make_unique<FXTooltip>(app.get());
        tooltip = tooltip_.get();
    }
    // For the same reason the tip goes before the base fixture takes the application down.
    void TearDown() override {
        tooltip_.reset();
        ControlFixture::TearDown();
    }
    // Expected sizes are measured with the application's own font, so the tests hold no
    // font-dependent numbers.
    int32_t Height() const { return app->getNormalFont()->getFontHeight(); }
    int32_t Width(const char16_t* text) const { return app->getNormalFont()->getTextWidth(FXWString(text)); }

    FXTooltip* tooltip = nullptr;

private:
    std::unique_ptr<FXTooltip> tooltip_;
};

// The height counts lines and the width follows the widest one. The extra 10 and 6 are a margin of
// 5 at each side and 3 above and below.
TEST_F(TooltipTest, SizeFollowsTheLines) {
    EXPECT_EQ(tooltip->getText(), FXWString(u"Tooltip"));
    EXPECT_EQ(tooltip->getBackColor(), app->getTipbackColor());
    EXPECT_EQ(tooltip->getTextColor(), app->getTipforeColor());
    tooltip->setText(FXWString(u"ab\ncdef"));
    EXPECT_EQ(tooltip->getDefaultHeight(), 2 * Height() + 6);
    EXPECT_EQ(tooltip->getDefaultWidth(), Width(u"cdef") + 10);
    tooltip->setText(FXWString());
    // Empty text still counts as one line, of width 0.
    EXPECT_EQ(tooltip->getDefaultHeight(), Height() + 6);
    EXPECT_EQ(tooltip->getDefaultWidth(), 10);
}

TEST_F(TooltipTest, DrawsABorderAndEachLine) {
    tooltip->setText(FXWString(u"ab\ncdef"));
    tooltip->position(0, 0, 60, 40);
    RecordingDC dc(app.get());
    tooltip->draw(dc, FXRect(0, 0, 60, 40));
    const int32_t ascent = app->getNormalFont()->getFontAscent();
    // An outline rectangle covers one pixel more than its width and height, so 59 by 39 lies on
    // the last pixels of a 60 by 40 window. Text is placed by its baseline: the top margin of 3
    // plus the ascent, then one font height further for the second line.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{
                            widgettest::Fg(app->getTipbackColor()), "fill 0 0 60 40",
                            widgettest::Fg(app->getTipforeColor()), "rect 0 0 59 39",
                            "text 5 " + std::to_string(ascent + 3) + " ab",
                            "text 5 " + std::to_string(ascent + 3 + Height()) + " cdef"}));
}

// The fixture's screen is 320 by 200.
TEST_F(TooltipTest, PlacedBelowThePointerOrAboveItAtTheBottom) {
    tooltip->setText(FXWString(u"abc"));
    const int32_t w = tooltip->getDefaultWidth(), h = tooltip->getDefaultHeight();
    tooltip->place(100, 50);
    // A third of the tip's width lies left of the point 16 right of the pointer.
    EXPECT_EQ(tooltip->getX(), 100 - w / 3 + 16);
    EXPECT_EQ(tooltip->getY(), 70);
    EXPECT_EQ(tooltip->getWidth(), w);
    EXPECT_EQ(tooltip->getHeight(), h);
    // Near the right edge it stays on the screen; at the bottom it goes
    // above the pointer.
    tooltip->place(318, 190);
    // Without the limit the left edge would be at 334 - w / 3, and the tip would run past 320.
    EXPECT_EQ(tooltip->getX(), 320 - w);
    EXPECT_EQ(tooltip->getY(), 190 - h - 10);
    // Pointer above the bottom band, too low for the tip 20 below it: the
    // tip sits at the bottom. Near the left edge it starts at 0.
    tooltip->place(0, 200 - h - 5);
    // 20 below the pointer would be 215 - h, so the tip would end at 215 on a screen of 200.
    EXPECT_EQ(tooltip->getX(), std::max(16 - w / 3, 0));
    EXPECT_EQ(tooltip->getY(), 200 - h);
    tooltip->place(-100, 20);
    EXPECT_EQ(tooltip->getX(), 0);
}

// Both time limits are tested one unit before and right at the end, so a timer that is early or
// late by one fails.
TEST_F(TooltipTest, ShowsAfterThePauseAndHidesAfterTheTipTime) {
    auto* window = new TipWindow(shell, 20, 20, 100, 40);
    ShowShell();
    tooltip->create();
    Point(50, 30);
    Update();
    EXPECT_EQ(tooltip->getText(), FXWString(u"Wipe the disk"));
    // Popped means that a tip is pending or up; shown means that it is visible. During the pause
    // only the first holds.
    EXPECT_TRUE(tooltip->isPopped());
    EXPECT_FALSE(tooltip->shown());
    Wait(app->getTooltipPause() - 1);
    EXPECT_FALSE(tooltip->shown());
    Wait(1);
    ASSERT_TRUE(tooltip->shown());
    EXPECT_EQ(tooltip->getY(), 30 + 20);
    Wait(app->getTooltipTime() - 1);
    EXPECT_TRUE(tooltip->shown());
    Wait(1);
    EXPECT_FALSE(tooltip->shown());
    // A window that stops offering hides it at the next update.
    Update();
    window->offers = false;
    Update();
    EXPECT_FALSE(tooltip->isPopped());
    // Waiting past the pause proves that no timer is left that would bring the tip back.
    Wait(app->getTooltipPause() + 10);
    EXPECT_FALSE(tooltip->shown());
}

TEST_F(TooltipTest, EmptyTipNeverShows) {
    auto* window = new TipWindow(shell, 20, 20, 100, 40);
    window->tip = FXWString();
    ShowShell();
    tooltip->create();
    // The old text would be worth showing, so the test fails if the empty answer does not replace
    // it.
    tooltip->setText(FXWString(u"old"));
    Point(50, 30);
    Update();
    EXPECT_TRUE(tooltip->isPopped());
    Wait(app->getTooltipPause() + 10);
    EXPECT_FALSE(tooltip->shown());
}

TEST_F(TooltipTest, VariableTimeGrowsWithTheText) {
    auto variable = std::make_unique<FXTooltip>(app.get(), TOOLTIP_VARIABLE);
    // With 3000 as the base, a text of 64 characters stays for 3750. The time is set before the
    // tip is shown, because that is when the longer limit has to start.
    app->setTooltipTime(3000);
    auto* window = new TipWindow(shell, 20, 20, 100, 40);
    window->tip = FXWString(std::u16string(64, u'x').c_str());
    ShowShell();
    variable->create();
    tooltip->hide();
    Point(50, 30);
    Update();
    Wait(app->getTooltipPause());
    ASSERT_TRUE(variable->shown());
    Wait(3750 - 1);
    EXPECT_TRUE(variable->shown());
    Wait(1);
    EXPECT_FALSE(variable->shown());
}

TEST_F(TooltipTest, PermanentTipStays) {
    auto permanent = std::make_unique<FXTooltip>(app.get(), TOOLTIP_PERMANENT);
    new TipWindow(shell, 20, 20, 100, 40);
    ShowShell();
    permanent->create();
    Point(50, 30);
    Update();
    // An ordinary tip would be gone after one tip time; this waits for two.
    Wait(app->getTooltipPause() + app->getTooltipTime() * 2);
    EXPECT_TRUE(permanent->shown());
}

// A label offers its tip section once the pointer entered it.
TEST_F(TooltipTest, LabelTipArrives) {
    // The tab separates the label's own text from its tip, and only the part after it must arrive.
    new FXLabel(shell, FXWString(u"Disk\tThe first disk"), nullptr, 0, 20, 20, 100, 30);
    ShowShell();
    tooltip->create();
    Point(40, 30);
    Update();
    EXPECT_EQ(tooltip->getText(), FXWString(u"The first disk"));
    FXWString copy;
    // The message data is the address of a string that the tip fills with its text.
    tooltip->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), &copy);
    EXPECT_EQ(copy, FXWString(u"The first disk"));
}

TEST_F(TooltipTest, NullDataIsFatal) {
    // Death tests run the statement in a child process, so the fixture's tip is still usable for
    // the second check.
    EXPECT_DEATH(tooltip->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), nullptr),
                 "FXTooltip::onCmdSetStringValue: NULL pointer\\.");
    EXPECT_DEATH(tooltip->setFont(nullptr), "FXTooltip::setFont: NULL font specified\\.");
}

// The bottom of a 600-high screen.
class TallScreenTest : public widgettest::WidgetFixture {
protected:
    // Replaces the base SetUp rather than calling it. The old application goes first, so that two
    // never exist together, and the font is created here because the tips are measured with it.
    void SetUp() override {
        app.reset();
        app = std::make_unique<widgettest::WidgetApp>();
        OpenScreen(800, 600, 32);
        root = app->getRootWindow();
        root->create();
        RunPending();
        app->getNormalFont()->create();
    }
};

// A tip of 30 pixels, whatever its text.
class ThirtyHigh : public FXTooltip {
public:
    using FXTooltip::FXTooltip;
    // A fixed height takes the font out of the arithmetic.
    int32_t getDefaultHeight(int32_t) override { return 30; }
};

TEST_F(TallScreenTest, ThirtyHighTipAtTheBottomGoesAbove) {
    ThirtyHigh tooltip(app.get());
    tooltip.place(400, 590);
    // 20 below the pointer would start at 610, off the screen, so the tip goes above it: 590 - 30
    // - 10.
    EXPECT_EQ(tooltip.getY(), 550);
    EXPECT_EQ(tooltip.getHeight(), 30);
    tooltip.place(400, 500);
    // Here 520 + 30 = 550 still fits, so the tip stays below the pointer.
    EXPECT_EQ(tooltip.getY(), 520);
}

}  // namespace tooltip_test
