// The list's tip and help reaching the tooltip and the status line.
#include <gtest/gtest.h>

#include <memory>

#include "control_fixture.h"
#include "graphics/mouse.h"
#include "toolkit/font.h"
#include "widgets/list.h"
#include "widgets/status_line.h"
#include "widgets/tooltip.h"

namespace list_tooltip_test {

class ListTooltipTest : public widgettest::ControlFixture {
protected:
    void TearDown() override {
        tooltip_.reset();
        ControlFixture::TearDown();
    }

    std::unique_ptr<FXTooltip> tooltip_ = nullptr;
};

// A pointer resting for the menu pause over an item shows its text in the
// tooltip; the status line shows the list's help text.
TEST_F(ListTooltipTest, ARestingPointerShowsTheItemTextAndTheHelp) {
    tooltip_ = std::make_unique<FXTooltip>(app.get());
    auto* list = new FXList(shell, 4, nullptr, 0, LAYOUT_FIX_X | LAYOUT_FIX_Y, 10, 10, 160, 0);
    list->resize(160, list->getDefaultHeight());
    for (const char16_t* text : {u"first disk", u"second disk", u"third disk"}) list->appendItem(FXWString(text));
    list->setHelpText(FXWString(u"Choose the disks to wipe"));
    auto* line = new FXStatusline(shell);
    line->setLayoutHints(LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    line->position(0, 170, 300, 30);
    ShowShell();
    tooltip_->create();
    const int32_t row = app->getNormalFont()->getFontHeight() + 4;
    Point(40, 10 + row + row / 2);
    Update();
    EXPECT_FALSE(tooltip_->shown());
    EXPECT_EQ(line->getText(), FXWString(u"Choose the disks to wipe"));
    Wait(app->getMenuPause());
    Update();
    EXPECT_EQ(tooltip_->getText(), FXWString(u"second disk"));
    Wait(app->getTooltipPause());
    EXPECT_TRUE(tooltip_->shown());
    // The pointer leaves: the status line goes back to its normal text.
    Point(250, 100);
    Update();
    EXPECT_EQ(line->getText(), line->getNormalText());
}

}  // namespace list_tooltip_test
