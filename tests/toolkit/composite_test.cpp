/*
 * Exercises FXComposite on a memory framebuffer: how it sizes, arranges and finds its children,
 * how it owns them, how held updates spread, and how it paints with and without an offscreen
 * image. A test builds a composite under the fixture's root and hangs children on it with plain
 * new, because the composite deletes them. Where pixels, draw counts or dirty flags matter, Show()
 * comes first, so that creation, layout and the first paint have run. Pixel() takes root
 * coordinates, so the composite's own position has to be added to that of its child.
 */
#include <gtest/gtest.h>

#include "composite_fixture.h"

namespace composite_test {

namespace {

using namespace toolkittest;

class Composites : public CompositeFixture {};

// The default size is the far edge of the shown children, measured from the composite's origin.
// Showing the first child gives 50 + 10 = 60 both ways. The child at y 70 would make the height
// 75, but it is never shown, and the empty child at the origin adds nothing.
TEST_F(Composites, DefaultSizeComesFromTheShownChildren) {
    auto* composite = Keep<FXComposite>(root, 0, 0, 0, 100, 100);
    auto* hidden = new FXWindow(composite, 0, 50, 50, 10, 10);
    EXPECT_EQ(composite->getDefaultWidth(), 0);
    EXPECT_EQ(composite->getDefaultHeight(), 0);
    hidden->show();
    new FXWindow(composite, 0, 5, 70, 10, 5);
    auto* late = new FXWindow(composite, 0, 0, 0, 0, 0);
    late->show();
    EXPECT_EQ(composite->getDefaultWidth(), 60);
    EXPECT_EQ(composite->getDefaultHeight(), 60);
}

// Counts the destructors of a composite's children.
struct Doomed : FXWindow {
    Doomed(FXWindow* parent, int* deaths) : FXWindow(parent), deaths(deaths) {}
    ~Doomed() override { ++*deaths; }
    // Points at a counter in the test body, which therefore has to be declared before the
    // composite whose destruction counts in it.
    int* deaths;
};

// Separates the two ends of a window: destroy() gives up the surfaces down the whole tree but
// keeps the window objects, while deleting the composite deletes its children at every depth.
TEST_F(Composites, ChildrenLiveAndDieWithTheirComposite) {
    int deaths = 0;
    // Held by the test and not by Keep(), so that the test decides when it is deleted and can look
    // at the counter afterwards.
    auto composite = std::make_unique<FXComposite>(root, 0, 0, 0, 50, 50);
    auto* inner = new FXComposite(composite.get());
    new Doomed(inner, &deaths);
    new Doomed(composite.get(), &deaths);
    composite->create();
    EXPECT_TRUE(inner->created());
    EXPECT_NE(inner->getFirst()->surface(), nullptr);
    composite->destroy();
    EXPECT_EQ(inner->getFirst()->surface(), nullptr);
    composite.reset();
    EXPECT_EQ(deaths, 2);
    // The deleted composite has also taken itself out of its parent's list of children.
    EXPECT_EQ(root->getFirst(), nullptr);
}

// Creation passes the windowless state on to grandchildren too. A windowless window counts as
// created although it has no surface, so a null surface alone does not mean that create() has not
// run.
TEST_F(Composites, ChildLookupMakesTheChildrenWindowless) {
    auto* composite = Keep<LookupComposite>(root, false, 0, 0, 50, 50);
    auto* child = new FXComposite(composite, 0, 10, 10, 20, 20);
    auto* grandchild = new FXWindow(child, 0, 5, 5, 5, 5);
    composite->create();
    EXPECT_NE(composite->surface(), nullptr);
    EXPECT_EQ(child->surface(), nullptr);
    EXPECT_TRUE(child->getFlags() & FLAG_WINDOWLESS);
    EXPECT_TRUE(grandchild->getFlags() & FLAG_WINDOWLESS);
    EXPECT_TRUE(grandchild->created());
}

// The point is made relative to each level on the way down: (47, 7) is (7, 7) inside the nested
// composite and hits its leaf, while (41, 1) is (1, 1) there and misses it. Over a hidden child
// the answer is the composite itself, not null.
TEST_F(Composites, ChildAtPointAnswersTheDeepestShownChild) {
    auto* composite = Keep<FXComposite>(root, 0, 0, 0, 100, 100);
    auto* first = new FXWindow(composite, 0, 10, 10, 20, 20);
    auto* nested = new FXComposite(composite, 0, 40, 0, 30, 30);
    auto* leaf = new FXWindow(nested, 0, 5, 5, 10, 10);
    auto* hidden = new FXWindow(composite, 0, 80, 80, 10, 10);
    // The cast gives the braced list a single element type; without it the list mixes FXWindow and
    // FXComposite pointers and its type can't be deduced.
    for (FXWindow* w : {first, static_cast<FXWindow*>(nested), leaf}) w->show();
    EXPECT_EQ(composite->childAtPoint({15, 15}), first);
    EXPECT_EQ(composite->childAtPoint({47, 7}), leaf);
    EXPECT_EQ(composite->childAtPoint({41, 1}), nested);
    EXPECT_EQ(composite->childAtPoint({85, 85}), composite);
    EXPECT_FALSE(hidden->shown());
}

// One child of a row: its hints, default width, own x and width.
struct RowChild {
    // Layout hints, given to the child as its options. The x and width below are its own geometry,
    // which counts in the table only with LAYOUT_FIX_X and LAYOUT_FIX_WIDTH.
    uint32_t hints;
    int32_t default_width;
    int32_t x = 0;
    int32_t width = 0;
    bool shown = true;
};

struct RowCase {
    const char* name;
    std::vector<RowChild> children;
    int32_t width, left, right, spacing;
    bool uniform;
    std::vector<std::pair<int16_t, int16_t>> expected;  // arranged x and width
};

// Filling children share what spacing leaves in proportion to their default widths, and the last
// one takes the rounding rest: 85 - 4 = 81, of which 81 * 10 / 40 = 20 go to the first and 61 to
// the second. When the defaults are all 0 they share evenly, 5 becoming 2 and 3. A child with a
// fixed x uses up no room in the row, so the one after it starts at 10 + 2 = 12. A centred child
// has half the spare 70 before it, hence x 35, and the next starts at 80.
TEST_F(Composites, ArrangeHorizontallyTable) {
    const RowCase cases[] = {
        {"filling 10 and 30 share 81", {{LAYOUT_FILL_X, 10}, {LAYOUT_FILL_X, 30}}, 85, 0, 0, 4, false,
         {{0, 20}, {24, 61}}},
        {"filling 0 and 0 share 5", {{LAYOUT_FILL_X, 0}, {LAYOUT_FILL_X, 0}}, 5, 0, 0, 0, false, {{0, 2}, {2, 3}}},
        {"fixed x keeps its place and default width",
         {{0, 10}, {LAYOUT_FIX_X, 7, 50, 33}, {0, 10}}, 100, 0, 0, 2, false, {{0, 10}, {50, 7}, {12, 10}}},
        {"fixed x with fixed width",
         {{0, 10}, {LAYOUT_FIX_X | LAYOUT_FIX_WIDTH, 7, 50, 33}, {0, 10}}, 100, 0, 0, 2, false,
         {{0, 10}, {50, 33}, {12, 10}}},
        {"fixed x with uniform width", {{0, 10}, {LAYOUT_FIX_X, 7, 50, 33}, {0, 20}}, 100, 0, 0, 2, true,
         {{0, 20}, {50, 20}, {22, 20}}},
        {"centred keeps its width, half the extra before it", {{LAYOUT_CENTER_X, 10}, {0, 20}}, 100, 0, 0, 0, false,
         {{35, 10}, {80, 20}}},
        {"right-aligned from the right edge", {{LAYOUT_RIGHT, 10}, {LAYOUT_RIGHT, 20}, {0, 5}}, 100, 3, 7, 2, false,
         {{83, 10}, {61, 20}, {3, 5}}},
        {"hidden children get nothing", {{0, 10}, {LAYOUT_FILL_X, 30, 0, 0, false}, {LAYOUT_FILL_X, 10}}, 50, 0, 0, 0,
         false, {{0, 10}, {0, 0}, {10, 40}}},
        {"a default width is cut to the space", {{0, 200}}, 100, 10, 10, 0, false, {{10, 80}}},
    };
    for (const RowCase& c : cases) {
        // A new composite for each case, so that no child of an earlier row is arranged again. It
        // owns the windows that the vector below only points at.
        auto composite = std::make_unique<FXComposite>(root, c.uniform ? PACK_UNIFORM_WIDTH : 0u);
        std::vector<CountingWindow*> children;
        for (const RowChild& wanted : c.children) {
            auto* child = new CountingWindow(composite.get(), wanted.hints, wanted.x, 0, wanted.width, 10);
            // Set apart from the child's real width so that the two can be told from each other:
            // the fixed child is 33 wide but asks for 7.
            child->default_width = wanted.default_width;
            if (wanted.shown) child->show();
            children.push_back(child);
        }
        composite->arrangeHorizontally(c.width, c.left, c.right, c.spacing);
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(children[i]->layout_x, c.expected[i].first) << c.name << ", child " << i;
            EXPECT_EQ(children[i]->layout_width, c.expected[i].second) << c.name << ", child " << i;
        }
    }
}

TEST_F(Composites, LayoutPlacesShownChildrenWhereTheyAre) {
    auto* composite = Keep<FXComposite>(root, 0, 0, 0, 100, 100);
    auto* child = new CountingWindow(composite, 0, 10, 10, 20, 20);
    child->show();
    Show(composite);
    // Show() has run the pending layout, which clears the dirty state of the composite and of the
    // child it placed.
    EXPECT_FALSE(composite->isDirty());
    EXPECT_FALSE(child->isDirty());
    EXPECT_EQ(child->surface()->x1, 10);
}

// Hiding a window holds updates for its whole subtree, and showing it again releases them. While
// held, isComposite() answers false even for an FXComposite, so it can't serve as a plain type
// test.
TEST_F(Composites, HoldUpdateFollowsTheParentOnlyWhileShown) {
    auto* outer = Keep<FXComposite>(root, 0, 0, 0, 100, 100);
    auto* middle = new FXComposite(outer);
    auto* leaf = new FXWindow(middle);
    middle->show();
    leaf->show();
    outer->show();
    outer->hide();
    EXPECT_TRUE(middle->getFlags() & FLAG_UPDATEHELD);
    EXPECT_TRUE(leaf->getFlags() & FLAG_UPDATEHELD);
    EXPECT_FALSE(middle->isComposite());
    // Hidden, the composite ignores the message.
    EXPECT_EQ(outer->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_HOLDUPDATE), reinterpret_cast<void*>(1)),
              0);
    EXPECT_TRUE(middle->getFlags() & FLAG_UPDATEHELD);
    outer->show();
    EXPECT_FALSE(middle->getFlags() & FLAG_UPDATEHELD);
    EXPECT_FALSE(leaf->getFlags() & FLAG_UPDATEHELD);
    EXPECT_TRUE(middle->isComposite());
}

TEST_F(Composites, SendUpdateReachesEveryChildAndClearsItsBits) {
    auto* composite = Keep<FXComposite>(root, 0, 0, 0, 100, 100);
    auto* first = new CountingWindow(composite);
    auto* second = new CountingWindow(composite);
    composite->sendUpdate(0x5);
    EXPECT_EQ(first->masks, std::vector<uint32_t>{0x5});
    EXPECT_EQ(second->masks, std::vector<uint32_t>{0x5});
    // All 32 bits start out pending, and sending a mask clears just the bits in it: 0xFFFFFFFF
    // without 0x5 leaves 0xFFFFFFFA.
    EXPECT_EQ(first->getPendingUpdates(), 0xFFFFFFFAu);
}

TEST_F(Composites, UpdateTreeRepaintsTheShownChildren) {
    auto* composite = Keep<FXComposite>(root, 0, 0, 0, 100, 100);
    auto* child = new PaintedWindow(composite, 0, 10, 10, 20, 20);
    child->show();
    Show(composite);
    // Taken after Show(), whose own paints must not count towards the single repaint expected from
    // the update message.
    const int before = child->draws;
    EXPECT_EQ(composite->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_UPDATE), nullptr), 1);
    RunPending();
    EXPECT_EQ(child->draws, before + 1);
    // The Menu key's command goes to the focus child; without one, 0.
    EXPECT_EQ(composite->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_CONTEXTMENU), nullptr), 0);
}

// The first paint fills the offscreen image, and later ones copy from it until invalidate() marks
// a part as stale. Only then do the children draw again, so the draw counters tell a copy from a
// repaint.
TEST_F(Composites, ABufferedCompositePaintsItsChildrenOnceAndCopies) {
    auto* composite = Keep<LookupComposite>(root, true, 10, 10, 60, 40);
    auto* child = new PaintedWindow(composite, 0, 5, 5, 20, 10);
    auto* covered = new PaintedWindow(composite, 0, 0, 0, 60, 40);
    child->setBackColor(0xFF0000FF);
    covered->setBackColor(0xFF00FF00);
    child->show();
    covered->show();
    Show(composite);
    ASSERT_TRUE(composite->getFlags() & FLAG_BUFFERED);
    const int child_draws = child->draws, own_draws = composite->draws;
    EXPECT_GE(child_draws, 1);
    // With the composite at (10, 10) the child covers x 15 to 34 and y 15 to 24 on the screen, so
    // (20, 20) lies in both children and (50, 40) only in the larger one.
    EXPECT_EQ(Pixel(20, 20), 0x0000FFu);  // the earlier child covers the later one
    EXPECT_EQ(Pixel(50, 40), 0x00FF00u);

    composite->paint(FXRect(0, 0, 60, 40), nullptr);
    EXPECT_EQ(child->draws, child_draws);  // copied from the offscreen image
    EXPECT_EQ(composite->draws, own_draws);
    EXPECT_EQ(Pixel(20, 20), 0x0000FFu);

    composite->invalidate(5, 5, 4, 4);  // no longer valid in the image
    composite->paint(FXRect(0, 0, 60, 40), nullptr);
    EXPECT_EQ(child->draws, child_draws + 1);
}

// With no offscreen image, each paint() draws the children again, but only those that the painted
// rectangle touches. The child spans x 5 to 24 and y 5 to 14, so a rectangle from (30, 30) leaves
// it alone and one from (0, 0) to (9, 9) reaches it.
TEST_F(Composites, AnUnbufferedCompositePaintsChildrenIntoTheirShare) {
    auto* composite = Keep<LookupComposite>(root, false, 10, 10, 60, 40);
    auto* child = new PaintedWindow(composite, 0, 5, 5, 20, 10);
    child->setBackColor(0xFFFF0000);
    child->show();
    Show(composite);
    const int before = child->draws;
    ASSERT_GE(before, 1);
    composite->paint(FXRect(30, 30, 10, 10), nullptr);  // outside the child
    EXPECT_EQ(child->draws, before);
    composite->paint(FXRect(0, 0, 10, 10), nullptr);
    EXPECT_EQ(child->draws, before + 1);
    EXPECT_EQ(Pixel(16, 16), 0xFF0000u);
    // Column 26 of the composite is just past the child's last column, 24, and has to keep the
    // composite's own back colour.
    EXPECT_EQ(Pixel(10 + 26, 16), composite->getBackColor() & 0xFFFFFF);
}

}  // namespace

}  // namespace composite_test
