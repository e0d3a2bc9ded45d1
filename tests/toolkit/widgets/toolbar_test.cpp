/*
 * Checks how a tool bar wraps, packs, turns and docks its children, and how its grip draws itself
 * and takes the mouse. The fixture's packer stands for the dock, and the tests put bars of
 * fixed-size buttons in it, so the expected numbers come from the paddings, the spacing and the
 * button sizes, not from a font. Size and layout tests call the bar directly, docking tests
 * compare layout hints and sibling order, and the grip tests send pointer events through the shown
 * shell. A bar made here has no floating shell, so it can only be docked.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "graphics/mouse.h"
#include "widgets/button.h"
#include "widgets/toolbar.h"
#include "widgets/toolbar_grip.h"

namespace toolbar_test {

using toolkittest::Received;
using toolkittest::Recorder;
using widgettest::RecordingDC;

// A dock filling the shell; tool bars of 30 x 20 buttons in it, with the
// packer's paddings of 3, 3, 2, 2, spacing 4 and no frame.
class ToolbarTest : public widgettest::ControlFixture {
protected:
    // The base SetUp has to run first, because the packer is built on its shell.
    void SetUp() override {
        ControlFixture::SetUp();
        dock = new FXPacker(shell, 0, 0, 0, 300, 200);
    }
    // The buttons carry fixed sizes, so their text has no say in the layout. Passing 0 buttons
    // gives an empty bar to which a test can add its own first child.
    FXToolbar* Bar(int32_t buttons, uint32_t options = 0, FXWindow* parent = nullptr) {
        auto* bar = new FXToolbar(parent ? parent : dock, options);
        for (int32_t i = 0; i < buttons; ++i)
            new FXButton(bar, FXWString(u"b"), nullptr, nullptr, 0, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 30,
                         20);
        return bar;
    }
    // The graphics layer gets the position before the fixture's Move is called with the same one,
    // so both agree on where the pointer is.
    void PointerTo(int32_t x, int32_t y) {
        GrPushMouseEvent(kGrMotion, 0, x, y);
        Move(x, y);
    }
    FXPacker* dock = nullptr;
};

// Rows are filled greedily: a child that no longer fits the width inside the paddings starts the
// next row. The spacing of 4 goes between neighbours in a row but not between rows.
TEST_F(ToolbarTest, DefaultSizesWrapIntoRowsAndColumns) {
    FXToolbar* bar = Bar(3);
    // One row: 3 x 30 + 2 x 4 wide, 20 high, plus the paddings.
    EXPECT_EQ(bar->getDefaultWidth(), 98 + 6);
    for (int32_t width : {-5, 0, 1, 6})  // no larger than the paddings: no wrapping
        EXPECT_EQ(bar->getDefaultHeight(width), 20 + 4) << width;
    // 64 is 30 + 4 + 30, so two buttons just fit and the third wraps. Two rows give 44 with the
    // paddings of 2 + 2.
    EXPECT_EQ(bar->getDefaultHeight(6 + 64), 2 * 20 + 4);  // two fit in a row
    EXPECT_EQ(bar->getDefaultHeight(6 + 30), 3 * 20 + 4);
    // The width for a height below 1 inside: a column each.
    for (int32_t height : {0, 4})
        EXPECT_EQ(bar->getWidthForHeight(height), 3 * 30 + 6) << height;
    // The same rule along the other axis: 44 is 20 + 4 + 20, so two buttons fill a column and the
    // third opens a second. The columns touch, giving 60 and not 64.
    EXPECT_EQ(bar->getWidthForHeight(4 + 44), 2 * 30 + 6);
    // All three need 3 x 20 + 2 x 4 = 68 of the 200, so one column is enough.
    EXPECT_EQ(bar->getWidthForHeight(4 + 200), 30 + 6);
    // Hidden children take no part.
    bar->getFirst()->hide();
    // Two buttons and one gap are left: 30 + 4 + 30.
    EXPECT_EQ(bar->getDefaultWidth(), 64 + 6);
}

TEST_F(ToolbarTest, LayoutWrapsRowsAndPacksRightChildrenFromTheEnd) {
    FXToolbar* bar = Bar(3, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    auto* right = new FXButton(bar, FXWString(u"r"), nullptr, nullptr, 0,
                               LAYOUT_RIGHT | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 30, 10);
    // Inside the paddings 70 x 60 remain. Two buttons take 64 of the width and a third would need
    // 98, so it moves to y = 2 + 20. The right child ends at 3 + 70, hence x = 43, and its row of
    // 20 ends at 2 + 60, hence 42. Being 10 high it is moved down by 5.
    bar->position(0, 0, 6 + 70, 4 + 60);
    bar->layout();
    std::vector<std::pair<int32_t, int32_t>> places;
    for (FXWindow* child = bar->getFirst(); child; child = child->getNext())
        places.emplace_back(child->getX(), child->getY());
    // Rows of 20: two buttons on the first, the third below; the right
    // child from the bottom-right, centred in its row.
    EXPECT_EQ(places, (std::vector<std::pair<int32_t, int32_t>>{{3, 2}, {37, 2}, {3, 22}, {43, 42 + 5}}));
    EXPECT_EQ(right->getWidth(), 30);
    // A finished layout leaves the bar marked as clean; otherwise it would still count as waiting
    // for one.
    EXPECT_FALSE(bar->isDirty());
}

TEST_F(ToolbarTest, VerticalBarStacksColumnsAndGripsSpanTheColumn) {
    // The bar starts empty so that the grip becomes its first child and heads the first column.
    FXToolbar* bar = Bar(0, LAYOUT_SIDE_LEFT | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    auto* grip = new FXToolbarGrip(bar, bar, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    for (int i = 0; i < 3; ++i)
        new FXButton(bar, FXWString(u"b"), nullptr, nullptr, 0, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 30, 20);
    // The width is that of the widest child, a button of 30, plus the paddings of 3 + 3; the grip
    // asks for less.
    EXPECT_EQ(bar->getDefaultWidth(), 30 + 6);
    // Of the 60 inside, grip and two buttons use 7 + 4 + 20 + 4 + 20 = 55. The third button would
    // need 79, so it starts a column at x = 3 + 30.
    bar->position(0, 0, 6 + 60, 4 + 60);
    bar->layout();
    EXPECT_EQ(grip->getWidth(), 30);  // the column's width, its own height
    EXPECT_EQ(grip->getHeight(), 7);
    std::vector<std::pair<int32_t, int32_t>> places;
    for (FXWindow* child = bar->getFirst(); child; child = child->getNext())
        places.emplace_back(child->getX(), child->getY());
    EXPECT_EQ(places, (std::vector<std::pair<int32_t, int32_t>>{{3, 2}, {3, 13}, {3, 37}, {33, 2}}));
}

// Docking from a horizontal to a vertical side swaps the X hints for their Y counterparts, and
// docking back swaps them again. The fixed width and height describe the bar itself and stay as
// they are.
TEST_F(ToolbarTest, TurningTheSideTurnsAlignmentAndFillAndKeepsFixedSizes) {
    struct Case {
        uint32_t top;
        uint32_t left;
    };
    const Case cases[] = {
        {LAYOUT_FILL_X, LAYOUT_FILL_Y},
        {LAYOUT_RIGHT, LAYOUT_BOTTOM},
        {LAYOUT_CENTER_X, LAYOUT_CENTER_Y},
        {LAYOUT_FIX_X, LAYOUT_FIX_Y},
        {LAYOUT_FILL_X | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT},
    };
    for (const Case& c : cases) {
        FXToolbar* bar = Bar(1, c.top);
        bar->dock(LAYOUT_SIDE_LEFT);
        EXPECT_EQ(bar->getLayoutHints(), c.left | LAYOUT_SIDE_LEFT) << std::hex << c.top;
        bar->dock(LAYOUT_SIDE_RIGHT);  // same orientation: kept
        EXPECT_EQ(bar->getLayoutHints(), c.left | LAYOUT_SIDE_RIGHT) << std::hex << c.top;
        // The round trip has to give back the very hints the bar began with. The top side adds no
        // bit of its own, so the comparison needs none.
        bar->dock(LAYOUT_SIDE_TOP);
        EXPECT_EQ(bar->getLayoutHints(), c.top) << std::hex << c.top;
        EXPECT_TRUE(bar->isDocked());
        EXPECT_FALSE(bar->isNotTopDocked());
    }
}

// The body takes all the space that is left, so a bar placed after it would get none. Without a
// second argument dock() therefore looks for that child; with one, the bar goes right after the
// given sibling.
TEST_F(ToolbarTest, DockingPlacesTheBarBeforeTheChildFillingBothWays) {
    FXToolbar* first = Bar(1);
    auto* body = new FXPacker(dock, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXToolbar* bar = Bar(1);  // after the body
    auto* status = new FXPacker(dock, LAYOUT_SIDE_BOTTOM);
    bar->dock(LAYOUT_SIDE_BOTTOM);
    EXPECT_EQ(bar->getPrev(), first);
    EXPECT_EQ(bar->getNext(), body);
    bar->dock(LAYOUT_SIDE_LEFT, status);
    EXPECT_EQ(bar->getPrev(), status);
    // An explicit null differs from leaving the argument out: the bar becomes the first child,
    // ahead of the other bar as well.
    bar->dock(LAYOUT_SIDE_TOP, nullptr);
    EXPECT_EQ(dock->getFirst(), bar);
    // The filler first: the bar goes first too.
    body->linkBefore(first);
    bar->dock(LAYOUT_SIDE_TOP);
    EXPECT_EQ(dock->getFirst(), bar);
    EXPECT_EQ(bar->getNext(), body);
}

TEST_F(ToolbarTest, WithoutAFloatingShellTheBarIsDockedAndUndockIsGreyed) {
    FXToolbar* bar = Bar(1);
    EXPECT_TRUE(bar->isDocked());
    // The recorder plays the menu entry that asks for its state: the bar answers by sending
    // messages back to it.
    Recorder sender{nullptr, 1};
    EXPECT_EQ(bar->dispatchMessage(&sender, fxsel(SEL_UPDATE, FXToolbar::ID_UNDOCK), nullptr), 1);
    std::vector<uint32_t> ids;
    for (const Received& got : sender.received) ids.push_back(got.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{FXWindow::ID_UNCHECK, FXWindow::ID_DISABLE}));
    // The command itself is harmless without a floating shell: the bar keeps its parent.
    bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXToolbar::ID_UNDOCK), nullptr);
    EXPECT_EQ(bar->getParent(), dock);
    // Each side's entry is checked only for the side the bar is on.
    bar->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXToolbar::ID_DOCK_RIGHT), nullptr);
    // The loop relies on the four side ids being consecutive, from top to right.
    for (uint32_t id = FXToolbar::ID_DOCK_TOP; id <= FXToolbar::ID_DOCK_RIGHT; ++id) {
        // Cleared on each pass, so that the size check below counts one answer and not those of
        // earlier ids.
        sender.received.clear();
        bar->dispatchMessage(&sender, fxsel(SEL_UPDATE, id), nullptr);
        ASSERT_EQ(sender.received.size(), 1u);
        EXPECT_EQ(sender.received[0].id, id == FXToolbar::ID_DOCK_RIGHT ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK);
    }
}

// One bar is 3 thick. Two bars are 3 + 1 + 3 = 7, so the second begins at offset 4.
TEST_F(ToolbarTest, GripThicknessAndBars) {
    auto* single = new FXToolbarGrip(dock);
    auto* twin = new FXToolbarGrip(dock, nullptr, 0, TOOLBARGRIP_DOUBLE);
    EXPECT_EQ(single->getDefaultWidth(), 3);
    EXPECT_EQ(single->getDefaultHeight(), 3);
    EXPECT_EQ(twin->getDefaultWidth(), 7);
    EXPECT_EQ(twin->getDefaultHeight(), 7);
    twin->setDoubleBar(false);
    EXPECT_EQ(twin->getDefaultWidth(), 3);

    const FXColor hilite = single->getHiliteColor(), shadow = single->getShadowColor();
    // The first two recorded calls are left out so that the lists hold just the edges. There must
    // be at least two calls, or the iterator range would be invalid.
    auto drawn = [&](FXToolbarGrip* grip, int32_t w, int32_t h) {
        grip->position(0, 0, w, h);
        RecordingDC dc(app.get());
        grip->draw(dc, FXRect(0, 0, w, h));
        return std::vector<std::string>(dc.calls.begin() + 2, dc.calls.end());
    };
    using widgettest::Fg;
    // The bar runs along the longer side. The light left and top edges stop one pixel short, and
    // the shadow takes the corners they leave.
    EXPECT_EQ(drawn(single, 20, 3), (std::vector<std::string>{Fg(hilite), "fill 0 0 1 2", "fill 0 0 19 1", Fg(shadow),
                                                              "fill 19 0 1 3", "fill 0 2 19 1"}));
    EXPECT_EQ(drawn(single, 3, 20), (std::vector<std::string>{Fg(hilite), "fill 0 0 2 1", "fill 0 0 1 19", Fg(shadow),
                                                              "fill 0 19 3 1", "fill 2 0 1 19"}));
    twin->setDoubleBar(true);
    // Each bar makes two colour changes and four fills, 12 calls in all. Index 6 sets the second
    // bar's first colour, and index 7 is its top edge, moved right by 4.
    const std::vector<std::string> twin_calls = drawn(twin, 7, 20);
    EXPECT_EQ(twin_calls.size(), 12u);
    EXPECT_EQ(twin_calls[7], "fill 4 0 2 1");
}

TEST_F(ToolbarTest, GripLightsUnderThePointerAndAnInertOneIgnoresTheMouse) {
    // The fixed place and size keep the dock from shrinking the bar, leaving room for both grips.
    FXToolbar* bar = Bar(1, LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    bar->position(0, 0, 100, 24);
    auto* grip = new FXToolbarGrip(bar, bar, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    auto* inert = new FXToolbarGrip(bar, bar, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_SEPARATOR);
    grip->linkBefore(bar->getFirst());
    ShowShell();
    EXPECT_FALSE(inert->isEnabled());
    EXPECT_EQ(inert->getHiliteColor(), grip->getShadowColor());  // swapped edges
    // Pointer events use root coordinates, so the middle of the window is converted. It is taken
    // after the shell is shown, when the layout has given the grips their sizes.
    auto centre = [](FXWindow* window) {
        FXPoint point{static_cast<int16_t>(window->getWidth() / 2), static_cast<int16_t>(window->getHeight() / 2)};
        window->localToRoot(point);
        return point;
    };
    const FXPoint g = centre(grip), i = centre(inert);
    PointerTo(g.x, g.y);
    EXPECT_TRUE(grip->isActive());
    PointerTo(i.x, i.y);
    EXPECT_FALSE(grip->isActive());
    EXPECT_FALSE(inert->isActive());
    Press(i.x, i.y);
    EXPECT_FALSE(inert->grabbed());
    // Releases the button again so that the press does not stay pending.
    Release(i.x, i.y);
}

// Dragged by its grip, a bar without a floating shell snaps to the sides
// of its own dock and docks where the outline was.
TEST_F(ToolbarTest, DraggingTheGripDocksAtTheNearestSide) {
    FXToolbar* bar = Bar(2, LAYOUT_FILL_X);
    auto* grip = new FXToolbarGrip(bar, bar, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    // The grip was added last, so it is moved ahead of the buttons.
    grip->linkBefore(bar->getFirst());
    auto* body = new FXPacker(dock, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    ShowShell();
    ASSERT_EQ(bar->getY(), 0);
    FXPoint g{static_cast<int16_t>(grip->getWidth() / 2), static_cast<int16_t>(grip->getHeight() / 2)};
    grip->localToRoot(g);
    PointerTo(g.x, g.y);
    Press(g.x, g.y);
    // The grip centre is about 6 from the left of the dock, so the drag ends near x = 18, while
    // top, bottom and right are far further away.
    PointerTo(g.x + 10, g.y + 100);
    PointerTo(g.x + 12, g.y + 100);
    EXPECT_TRUE(bar->getDragDocking());
    EXPECT_EQ(bar->getDragSide(), static_cast<uint32_t>(LAYOUT_SIDE_LEFT));
    EXPECT_EQ(bar->getOutline().x, 0);
    // The outline ignores the pointer's height: the horizontal fill has already been turned into a
    // vertical one for the new side.
    EXPECT_EQ(bar->getOutline().y, 0);  // filling: the whole height
    EXPECT_EQ(bar->getOutline().h, 200);
    Release(g.x + 12, g.y + 100);
    EXPECT_EQ(bar->getLayoutHints(), static_cast<uint32_t>(LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y));
    EXPECT_EQ(bar->getNext(), body);
    // Docking changes hints and order only; the new position and size exist after the pending
    // layout has run.
    RunPending();
    EXPECT_EQ(bar->getX(), 0);
    EXPECT_GT(bar->getHeight(), bar->getWidth());
    EXPECT_FALSE(grip->grabbed());
    EXPECT_GT(grip->getWidth(), grip->getHeight());  // bars across the column
}

}  // namespace toolbar_test
