/*
 * Checks where a packer and the vertical and horizontal frames put their children, what default
 * size they report, and how focus messages move between children. A layout test builds a composite
 * under the root window, adds boxes of known default size with layout hints, calls LayOut() at a
 * chosen size and compares the children with numbers worked out by hand. The default size checks
 * ask the composite directly, with no layout before them. The focus tests send messages to a
 * packer with four boxes at fixed spots and read back both the answer and the focus child.
 */
#include "widgets/packer.h"

#include <gtest/gtest.h>

#include "layout_children.h"
#include "toolkit/message_types.h"
#include "widget_fixture.h"
#include "widgets/horizontal_frame.h"
#include "widgets/vertical_frame.h"

namespace packer_test {

using widgettest::Box;
using widgettest::FocusBox;

struct Geometry {
    int32_t x, y, w, h;
    bool operator==(const Geometry&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints the four numbers when a
// comparison fails, where it would otherwise dump raw bytes.
std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << "(" << g.x << ", " << g.y << ", " << g.w << ", " << g.h << ")";
}

Geometry Of(const FXWindow* w) { return {w->getX(), w->getY(), w->getWidth(), w->getHeight()}; }

class PackerTest : public widgettest::WidgetFixture {
protected:
    // Lays the composite out at that size, as its parent would.
    void LayOut(FXWindow* window, int32_t w, int32_t h) {
        // The size has to be set first, since layout() divides up the size the window has at that
        // moment. Calling layout() directly means the checks need no event loop.
        window->position(0, 0, w, h);
        window->layout();
    }
};

TEST_F(PackerTest, FillingChildrenShareTheSpareHeightExactly) {
    auto* frame = Make<FXVerticalFrame>(Root(), 0);
    auto* a = new Box(frame, LAYOUT_FILL_Y, 10, 10);
    auto* b = new Box(frame, LAYOUT_FILL_Y, 10, 20);
    auto* c = new Box(frame, LAYOUT_FILL_Y, 10, 30);
    LayOut(frame, 40, 100);
    // The 100 is shared in proportion to 10, 20 and 30 out of 60: 100 * 10 / 60 gives 16 with 40
    // left over, (100 * 20 + 40) / 60 gives 34, and 100 * 30 / 60 gives 50. Carrying the remainder
    // on makes the sum exactly 100. The parentheses keep the macro from splitting at the commas in
    // the braces.
    EXPECT_EQ(Of(a), (Geometry{0, 0, 10, 16}));
    EXPECT_EQ(Of(b), (Geometry{0, 16, 10, 34}));
    EXPECT_EQ(Of(c), (Geometry{0, 50, 10, 50}));
}

TEST_F(PackerTest, VerticalFramePlacesAcrossAndCentres) {
    auto* frame = Make<FXVerticalFrame>(Root(), FRAME_GROOVE, 0, 0, 0, 0, 3, 5, 1, 1, 0, 4);
    auto* fill = new Box(frame, LAYOUT_FILL_X, 10, 10);
    auto* centred = new Box(frame, LAYOUT_CENTER_X | LAYOUT_CENTER_Y, 20, 10);
    auto* right = new Box(frame, LAYOUT_RIGHT | LAYOUT_BOTTOM, 30, 10);
    auto* fixed = new Box(frame, LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 1, 1, 7, 9, 11, 13);
    // Content 100 - 3 - 5 - 4 = 88 wide; 60 - 2 - 4 = 54 high, of which the
    // centred child's row gets 54 - 20 - 2 * 4 = 26.
    LayOut(frame, 100, 60);
    EXPECT_EQ(Of(fill), (Geometry{5, 3, 88, 10}));
    // Across, (88 - 20) / 2 = 34 past the left inset of 5. Down, the row starts at 3 + 10 + 4 =
    // 17, and its 26 leave (26 - 10) / 2 = 8 above the child.
    EXPECT_EQ(Of(centred), (Geometry{5 + 34, 17 + 8, 20, 10}));
    EXPECT_EQ(Of(right), (Geometry{100 - 2 - 5 - 30, 60 - 3 - 10, 30, 10}));
    // With all four fixed hints the constructor's numbers are used as they are, and the child
    // takes no share of the height counted above.
    EXPECT_EQ(Of(fixed), (Geometry{7, 9, 11, 13}));
}

TEST_F(PackerTest, NegativeSpareHeightClampsToZero) {
    auto* frame = Make<FXVerticalFrame>(Root(), 0);
    new Box(frame, 0, 10, 40);
    new Box(frame, 0, 10, 30);
    auto* fill = new Box(frame, LAYOUT_FILL_Y, 10, 10);
    LayOut(frame, 20, 50);
    // The two plain boxes already need 70 of the 50, so the filling child must end at 0 and not at
    // a negative height.
    EXPECT_EQ(fill->getHeight(), 0);
}

TEST_F(PackerTest, LeftChildSpansEverythingPackedAfterIt) {
    auto* packer = Make<FXPacker>(Root(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5);
    auto* left = new Box(packer, LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y, 30, 20);
    auto* top1 = new Box(packer, LAYOUT_SIDE_TOP, 50, 20);
    auto* top2 = new Box(packer, LAYOUT_SIDE_TOP | LAYOUT_RIGHT, 40, 30);
    EXPECT_EQ(packer->getDefaultWidth(), 30 + 4 + 50);
    EXPECT_EQ(packer->getDefaultHeight(), 20 + 5 + 30);
    LayOut(packer, 100, 80);
    EXPECT_EQ(Of(left), (Geometry{0, 0, 30, 80}));
    EXPECT_EQ(Of(top1), (Geometry{34, 0, 50, 20}));
    // The left child took 30 + 4 from the width of all that follow. This one starts 20 + 5 down
    // and ends at the right edge: 100 - 40 = 60.
    EXPECT_EQ(Of(top2), (Geometry{60, 25, 40, 30}));
}

TEST_F(PackerTest, PackerSidesFromEachEdge) {
    auto* packer = Make<FXPacker>(Root(), FRAME_SUNKEN, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1);
    auto* bottom = new Box(packer, LAYOUT_SIDE_BOTTOM | LAYOUT_CENTER_X, 20, 10);
    auto* right = new Box(packer, LAYOUT_SIDE_RIGHT | LAYOUT_BOTTOM, 10, 20);
    auto* middle = new Box(packer, LAYOUT_SIDE_TOP | LAYOUT_FILL_X | LAYOUT_FILL_Y, 5, 5);
    LayOut(packer, 60, 50);
    // Inside: 3..57 across, 3..47 down.
    EXPECT_EQ(Of(bottom), (Geometry{3 + 17, 37, 20, 10}));
    // Each child gets only what the earlier ones left. The bottom child and a spacing of 1 raise
    // the floor from 47 to 36; this child then moves the right edge to 47 - 1 = 46, which leaves
    // 43 by 33 for the middle.
    EXPECT_EQ(Of(right), (Geometry{47, 36 - 20, 10, 20}));
    EXPECT_EQ(Of(middle), (Geometry{3, 3, 43, 33}));
}

// The packer counts spacing after a child with any next sibling; the
// frames count only what is shown.
TEST_F(PackerTest, SpacingAfterHiddenSiblings) {
    auto* packer = Make<FXPacker>(Root(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5);
    auto* vertical = Make<FXVerticalFrame>(Root(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5);
    auto* horizontal = Make<FXHorizontalFrame>(Root(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5);
    for (FXWindow* parent : {static_cast<FXWindow*>(packer), static_cast<FXWindow*>(vertical),
                             static_cast<FXWindow*>(horizontal)}) {
        new Box(parent, LAYOUT_SIDE_TOP, 10, 10);
        new Box(parent, LAYOUT_SIDE_TOP, 20, 20);
        (new Box(parent, LAYOUT_SIDE_TOP, 30, 30))->hide();
    }
    EXPECT_EQ(packer->getDefaultHeight(), 10 + 5 + 20 + 5);
    EXPECT_EQ(vertical->getDefaultHeight(100), 10 + 5 + 20);
    EXPECT_EQ(horizontal->getDefaultWidth(), 10 + 3 + 20);
}

TEST_F(PackerTest, DefaultSizeEdges) {
    auto* horizontal = Make<FXHorizontalFrame>(Root(), FRAME_RAISED, 0, 0, 0, 0, 3, 3, 3, 3);
    new Box(horizontal, 0, 10, 0);
    new Box(horizontal, 0, 20, 0);
    // Children without any height make the whole default height 0; the padding of 3 above and
    // below is not reported on its own.
    EXPECT_EQ(horizontal->getDefaultHeight(100), 0);
    EXPECT_EQ(horizontal->getDefaultWidth(), 3 + 3 + 30 + 2);

    auto* vertical = Make<FXVerticalFrame>(Root(), 0, 0, 0, 0, 0, 2, 2, 2, 2);
    new Box(vertical, 0, 10, 10);
    EXPECT_EQ(vertical->getDefaultHeight(0), 0);
    EXPECT_EQ(vertical->getDefaultHeight(1), 0);
    // The argument is the width to measure for: at 0 and 1 the answer is 0, at 2 it is 10 + 2 + 2.
    EXPECT_EQ(vertical->getDefaultHeight(2), 14);

    // The zero-default hint counts as width 0, in rows as height 0 too.
    auto* row = Make<FXHorizontalFrame>(Root(), 0);
    new Box(row, LAYOUT_ZERO_DEFAULT, 50, 50);
    new Box(row, 0, 10, 10);
    EXPECT_EQ(row->getDefaultWidth(), 10);
    EXPECT_EQ(row->getDefaultHeight(100), 10);
}

TEST_F(PackerTest, UniformHeightMeasuredAtTheContentWidth) {
    auto* packer = Make<FXPacker>(Root(), PACK_UNIFORM_HEIGHT | FRAME_GROOVE, 0, 0, 0, 0, 5, 5, 0, 0);
    auto* a = new Box(packer, LAYOUT_SIDE_LEFT, 10, 10);
    auto* b = new Box(packer, LAYOUT_SIDE_LEFT, 10, 25);
    LayOut(packer, 100, 60);
    EXPECT_EQ(a->getHeight(), 25);
    EXPECT_EQ(b->getHeight(), 25);
    ASSERT_FALSE(a->asked.empty());
    // The first width a child is asked about is the whole content width, 86, not the 10 it will be
    // given.
    EXPECT_EQ(a->asked.front(), 100 - 10 - 4);
}

TEST_F(PackerTest, HorizontalFrameAlignsVertically) {
    auto* row = Make<FXHorizontalFrame>(Root(), 0, 0, 0, 0, 0, 0, 0, 2, 2, 4, 0);
    auto* top = new Box(row, 0, 10, 10);
    auto* centred = new Box(row, LAYOUT_CENTER_Y, 10, 10);
    auto* bottom = new Box(row, LAYOUT_BOTTOM, 10, 10);
    auto* tall = new Box(row, LAYOUT_CENTER_Y, 10, 90);
    auto* fill = new Box(row, LAYOUT_FILL_Y, 10, 10);
    LayOut(row, 200, 40);
    EXPECT_EQ(Of(top).y, 2);
    EXPECT_EQ(Of(centred).y, 2 + 13);
    EXPECT_EQ(Of(bottom).y, 40 - 2 - 10);
    // The 90 is cut to the 36 between the paddings, so centring has nothing to spare and y stays
    // 2. Three boxes with their spacings come before it: 3 * (10 + 4) = 42.
    EXPECT_EQ(Of(tall), (Geometry{42, 2, 10, 36}));
    EXPECT_EQ(Of(fill).h, 36);
}

class PackerFocusTest : public PackerTest {
protected:
    // Four focusable children at the corners of a square, in the order
    // top left, top right, bottom left, bottom right.
    void SetUp() override {
        PackerTest::SetUp();
        packer = Make<FXPacker>(Root(), 0, 0, 0, 100, 100);
        const int32_t spots[4][2] = {{0, 0}, {50, 0}, {0, 50}, {50, 50}};
        for (int i = 0; i < 4; ++i)
            boxes[i] = new FocusBox(packer, LAYOUT_FIX_X | LAYOUT_FIX_Y, 10, 10, spots[i][0], spots[i][1]);
        Realize(packer);
    }
    // Answers 1 when the packer moved the focus and 0 when it found no child to move to.
    long Send(uint32_t type) {
        return packer->dispatchMessage(nullptr, fxsel(type, 0), nullptr);
    }
    FXPacker* packer = nullptr;
    FXWindow* boxes[4] = {};
};

TEST_F(PackerFocusTest, WithoutAFocusChildDownTakesTheFirst) {
    EXPECT_EQ(Send(SEL_FOCUS_DOWN), 1);
    EXPECT_EQ(packer->getFocus(), boxes[0]);
}

TEST_F(PackerFocusTest, WithoutAFocusChildUpTakesTheLast) {
    EXPECT_EQ(Send(SEL_FOCUS_UP), 1);
    EXPECT_EQ(packer->getFocus(), boxes[3]);
}

TEST_F(PackerFocusTest, StepsToTheNearestInTheDirection) {
    boxes[0]->setFocus();
    ASSERT_EQ(packer->getFocus(), boxes[0]);
    EXPECT_EQ(Send(SEL_FOCUS_RIGHT), 1);
    EXPECT_EQ(packer->getFocus(), boxes[1]);
    EXPECT_EQ(Send(SEL_FOCUS_DOWN), 1);
    EXPECT_EQ(packer->getFocus(), boxes[2]);  // the first of equal y
    EXPECT_EQ(Send(SEL_FOCUS_DOWN), 0);
    // Both upper boxes have y 0, so the tie goes to the first again, not to box 1 from which the
    // focus came down.
    EXPECT_EQ(Send(SEL_FOCUS_UP), 1);
    EXPECT_EQ(packer->getFocus(), boxes[0]);
    EXPECT_EQ(Send(SEL_FOCUS_LEFT), 0);
}

TEST_F(PackerFocusTest, DisabledAndHiddenChildrenAreSkipped) {
    boxes[0]->disable();
    boxes[1]->hide();
    // No child has the focus yet, so the step takes the first one able to have it, whatever the
    // direction.
    EXPECT_EQ(Send(SEL_FOCUS_RIGHT), 1);
    EXPECT_EQ(packer->getFocus(), boxes[2]);
}

TEST_F(PackerFocusTest, NothingToFocusLeavesTheMessageUnhandled) {
    for (FXWindow* box : boxes) box->disable();
    EXPECT_EQ(Send(SEL_FOCUS_DOWN), 0);
    EXPECT_EQ(packer->getFocus(), nullptr);
}

}  // namespace packer_test
