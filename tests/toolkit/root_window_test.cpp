// The root window over the graphics layer's root, and the widget dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/window.h"
#include "toolkit/root_window.h"
#include "window_fixture.h"

namespace root_window_test {

namespace {

using namespace toolkittest;

using RootWindow = WindowFixture;

// The walk has already run when the test starts, so the dirty bit is masked out of the expected
// flags.
TEST_F(RootWindow, AdoptsTheLayersRootAtTheScreensSize) {
    ASSERT_NE(dynamic_cast<FXRootWindow*>(root), nullptr);
    EXPECT_EQ(app->getMainWindow(), root);
    EXPECT_EQ(root->surface(), GrRootWindow());
    EXPECT_EQ(GrRootWindow()->user_data, root);
    EXPECT_EQ(root->getWidth(), 320);
    EXPECT_EQ(root->getHeight(), 200);
    EXPECT_EQ(root->getDefaultWidth(), 320);
    EXPECT_EQ(root->getDefaultHeight(), 200);
    EXPECT_EQ(root->getFlags() & 0xFFFF, 0x867u & ~uint32_t{FLAG_DIRTY});  // laid out by the walk
    // None of these three calls takes effect: after asking for x 5 and then 1, and widths 10 and
    // 2, the window still reports x 0 and width 320.
    root->move(5, 5);
    root->resize(10, 10);
    root->position(1, 1, 2, 2);
    EXPECT_EQ(root->getX(), 0);
    EXPECT_EQ(root->getWidth(), 320);
    EXPECT_TRUE(root->doesOverrideRedirect());
}

TEST_F(RootWindow, DestroyAndCreateReachEveryChild) {
    FXWindow* made = Child(root, 10, 10, 20, 20);
    root->destroy();
    EXPECT_FALSE(made->created());
    EXPECT_EQ(GrRootWindow()->user_data, nullptr);
    // Added while the root is destroyed and not created on its own, so only the root's create()
    // can bring it up.
    FXWindow* later = Child(root, 40, 10, 20, 20, false);
    root->create();
    EXPECT_TRUE(made->created());
    EXPECT_TRUE(later->created());
    EXPECT_EQ(GrRootWindow()->user_data, root);
}

TEST_F(RootWindow, AChangeBelowAsksForAnUpdateWalk) {
    FXWindow* child = Child(root, 0, 0, 20, 20);
    // Clears the request left by adding the child; without this the later check would pass even if
    // recalc() did nothing.
    RunPending();
    EXPECT_FALSE(app->needsRefresh());
    child->recalc();
    EXPECT_TRUE(app->needsRefresh());
    EXPECT_TRUE(root->isDirty());
}

TEST_F(RootWindow, DumpPrintsTheTreeDepthFirst) {
    Recorder target;
    FXWindow* a = Child(root, 1, 2, 30, 40);
    a->setTarget(&target);
    a->setSelector(7);
    FXWindow* a1 = Child(a, 3, 4, 5, 6);
    // Left uncreated, so its line starts with "-" and shows id 0, while the created windows start
    // with "+".
    FXWindow* b = Child(root, 8, 9, 10, 11, false);
    char expected[1024];
    // The dump prints ids with %d, so the surface pointer is narrowed to int here to give the same
    // number.
    const int root_id = static_cast<int>(reinterpret_cast<uintptr_t>(root->surface()));
    const int a_id = static_cast<int>(reinterpret_cast<uintptr_t>(a->surface()));
    const int a1_id = static_cast<int>(reinterpret_cast<uintptr_t>(a1->surface()));
    // Only the window with a target prints the target and sel fields, and a blank line closes its
    // list of children.
    std::snprintf(expected, sizeof expected,
                  "+FXRootWindow (%p): wk=1 id=%d x=0 y=0 w=320 h=200\n"
                  " +FXWindow (%p): wk=1 id=%d target=%s (%p) sel=7 x=1 y=2 w=30 h=40\n"
                  "   +FXWindow (%p): wk=1 id=%d x=3 y=4 w=5 h=6\n"
                  "\n"
                  " -FXWindow (%p): wk=2 id=0 x=8 y=9 w=10 h=11\n",
                  static_cast<void*>(root), root_id, static_cast<void*>(a), a_id, target.getClassName(), static_cast<void*>(&target),
                  static_cast<void*>(a1), a1_id, static_cast<void*>(b));
    testing::internal::CaptureStderr();
    EXPECT_EQ(app->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXApp::ID_DUMP), nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

}  // namespace

}  // namespace root_window_test
