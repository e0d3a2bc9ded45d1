// The tree's tip and help reaching the tooltip and the status line.
#include <gtest/gtest.h>

#include <memory>

#include "control_fixture.h"
#include "graphics/mouse.h"
#include "toolkit/font.h"
#include "widgets/status_line.h"
#include "widgets/tooltip.h"
#include "widgets/tree_list.h"

namespace tree_tooltip_test {

// The tooltip is a member, so the test can query it and TearDown controls when it goes.
class TreeTooltipTest : public widgettest::ControlFixture {
protected:
    void TearDown() override {
        // The tooltip was constructed with the fixture's app, so it is deleted before the base
        // class starts taking its own things down.
        tooltip_.reset();
        ControlFixture::TearDown();
    }

    std::unique_ptr<FXTooltip> tooltip_ = nullptr;
};

// A pointer resting over an item shows its text; a tree that shows
// everything expanded gives no tip.
TEST_F(TreeTooltipTest, ARestingPointerShowsTheItemTextAndTheHelp) {
    tooltip_ = std::make_unique<FXTooltip>(app.get());
    auto* tree = new FXTreeList(shell, 4, nullptr, 0, LAYOUT_FIX_X | LAYOUT_FIX_Y, 10, 10, 160, 0);
    tree->resize(160, tree->getDefaultHeight());
    FXTreeItem* disks = tree->addItemLast(nullptr, FXWString(u"disks"));
    tree->addItemLast(disks, FXWString(u"first disk"));
    tree->addItemLast(nullptr, FXWString(u"second disk"));
    tree->setHelpText(FXWString(u"Choose the disks to wipe"));
    auto* line = new FXStatusline(shell);
    line->setLayoutHints(LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    line->position(0, 170, 300, 30);
    ShowShell();
    tooltip_->create();
    // The tree's top is at y 10, so 10 plus one and a half rows is the middle of the second row.
    // With a font height of 16, row is 20 and the pointer lands at y 40, 30 pixels into the tree.
    const int32_t row = app->getNormalFont()->getFontHeight() + 4;
    Point(40, 10 + row + row / 2);  // "disks" is collapsed: the second row
    Update();
    EXPECT_EQ(line->getText(), FXWString(u"Choose the disks to wipe"));
    // Two delays run in turn: the text is expected after the menu pause and an update, the visible
    // tooltip only after the tooltip pause as well.
    Wait(app->getMenuPause());
    Update();
    EXPECT_EQ(tooltip_->getText(), FXWString(u"second disk"));
    Wait(app->getTooltipPause());
    EXPECT_TRUE(tooltip_->shown());
    // Right of the tree, which ends at x 170, and above the status line at y 170, so no help
    // applies.
    Point(250, 100);
    Update();
    EXPECT_EQ(line->getText(), line->getNormalText());

    tree->setListStyle(TREELIST_AUTOSELECT);
    Point(40, 10 + row + row / 2);
    Update();
    // The tip timer's message is sent by hand, so the 0 below cannot come from a timer that has
    // not fired yet.
    tree->dispatchMessage(tree, fxsel(SEL_TIMEOUT, FXTreeList::ID_TIPTIMER), nullptr);
    EXPECT_EQ(tree->dispatchMessage(tooltip_.get(), fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), nullptr), 0);
}

}  // namespace tree_tooltip_test
