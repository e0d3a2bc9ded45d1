/*
 * Feeds raw pointer, key and expose events to the application's router and checks which window
 * receives what, in which order and in whose coordinates. The root, a, its child a1 and b all
 * target one shared recorder and are told apart by their ids 1 to 4. On the screen a covers 0 to
 * 99 both ways, a1 covers 10 to 39 inside it, and b starts at x 150. The log keeps growing until
 * something clears it, so a test empties it before the step it wants to judge.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/cursor.h"
#include "toolkit/cursor.h"
#include "window_fixture.h"

namespace window_routing_test {

namespace {

using namespace toolkittest;

// Windows that tell one recorder what reached them: each forwards with its
// own id.
class WindowRouting : public WindowFixture {
protected:
    // The base class goes first because it opens the screen and sets root, which the windows here
    // need.
    void SetUp() override {
        WindowFixture::SetUp();
        a = TopLevel(0, 0, 100, 100);
        a1 = Child(a, 10, 10, 30, 30);
        b = TopLevel(150, 0, 50, 50);
        for (auto [window, id] : {std::pair<FXWindow*, int>{root, 1}, {a, 2}, {a1, 3}, {b, 4}}) {
            window->setTarget(&log);
            window->setSelector(id);
        }
        // Messages still pending from creating and showing the windows are delivered now and
        // dropped, so each test starts with an empty log.
        RunPending();
        log.received.clear();
    }

    // "E2" for an enter of window 2, "L3" for a leave of window 3.
    std::vector<std::string> Crossings() {
        std::vector<std::string> got;
        for (const Received& r : log.received)
            if (r.type == SEL_ENTER || r.type == SEL_LEAVE) got.push_back((r.type == SEL_ENTER ? "E" : "L") + std::to_string(r.id));
        // Reading also empties the log, other messages included, so each call reports only what
        // happened since the previous one.
        log.received.clear();
        return got;
    }

    // Initialised with the fixture object, before SetUp runs, so it takes the app pointer as it is
    // at that moment.
    Recorder log{app.get(), 1};
    FXWindow* a = nullptr;
    FXWindow* a1 = nullptr;
    FXWindow* b = nullptr;
};

using Strings = std::vector<std::string>;

// Enters run from the outermost window inwards and leaves from the innermost outwards. Moving from
// a to b passes through their common ancestor, the root, which is told nothing: L2, then E4. The
// final win_x is 20 minus a1's left edge at 10.
TEST_F(WindowRouting, CrossingChainsRunToTheCommonAncestor) {
    Route(kGrMotion, 20, 20);
    EXPECT_EQ(Crossings(), (Strings{"E2", "E3"}));
    EXPECT_EQ(app->getCursorWindow(), a1);
    Route(kGrMotion, 5, 5);
    EXPECT_EQ(Crossings(), (Strings{"L3"}));
    Route(kGrMotion, 160, 10);
    EXPECT_EQ(Crossings(), (Strings{"L2", "E4"}));
    Route(kGrMotion, 300, 150);  // the root itself: it gets neither
    EXPECT_EQ(Crossings(), (Strings{"L4"}));
    EXPECT_EQ(app->getCursorWindow(), root);
    Route(kGrMotion, 20, 20);
    EXPECT_EQ(Crossings(), (Strings{"E2", "E3"}));
    EXPECT_EQ(app->getEvent().type, SEL_MOTION);
    EXPECT_EQ(app->getEvent().win_x, 10);
}

TEST_F(WindowRouting, AGrabWindowAloneSeesItsOwnBorder) {
    Route(kGrMotion, 20, 20);
    // Throws away the enters of a and a1, so that only crossings under the grab are compared.
    Crossings();
    a1->grab();
    Route(kGrMotion, 60, 60);
    EXPECT_EQ(Crossings(), (Strings{"L3"}));
    Route(kGrMotion, 160, 10);  // over another window: still only the grab
    EXPECT_EQ(Crossings(), Strings{});
    // Coordinates stay relative to the grab window even far outside it: 160 - 10 = 150.
    EXPECT_EQ(app->getEvent().win_x, 150);
    Route(kGrMotion, 30, 30);
    EXPECT_EQ(Crossings(), (Strings{"E3"}));
    a1->ungrab();
    Route(kGrMotion, 160, 10);
    // During the grab a was never told that the pointer had left it, so its leave comes only now,
    // between those of a1 and b.
    EXPECT_EQ(Crossings(), (Strings{"L3", "L2", "E4"}));
}

// The press at 15, 12 lies 5, 2 inside a1 and makes a1 grab the pointer. The release happens over
// b but still goes to a1 and ends the grab.
TEST_F(WindowRouting, PressesGrabAndReachTheWindowUnderThePointer) {
    Route(kGrLeftDown, 15, 12);
    ASSERT_FALSE(log.received.empty());
    EXPECT_EQ(log.received.back().type, SEL_LEFTBUTTONPRESS);
    EXPECT_EQ(log.received.back().id, 3u);
    EXPECT_EQ(log.received.back().event.win_x, 5);
    EXPECT_EQ(log.received.back().event.win_y, 2);
    EXPECT_TRUE(a1->grabbed());
    Route(kGrLeftUp, 160, 10);  // the grab takes the release
    EXPECT_EQ(log.received.back().type, SEL_LEFTBUTTONRELEASE);
    EXPECT_EQ(log.received.back().id, 3u);
    EXPECT_FALSE(a1->grabbed());
}

TEST_F(WindowRouting, AKeyWithNothingFocusedAsksTheMainWindowFirst) {
    Recorder main_window(app.get(), 0);
    app->setMainWindow(&main_window);
    Route(kGrKeyPress, 0, 0, 'k');
    ASSERT_EQ(main_window.received.size(), 2u);
    // The main window is first offered the focus, and the key follows to the same object.
    EXPECT_EQ(main_window.received[0].type, SEL_FOCUS_SELF);
    EXPECT_EQ(main_window.received[1].type, SEL_KEYPRESS);
    // main_window is a local, so the application must stop pointing at it before the test returns.
    app->setMainWindow(root);
}

TEST_F(WindowRouting, OutsideTheModalWindowPressesAndKeysBeepOnce) {
    Route(kGrMotion, 160, 10);
    app->beginModal(b);
    log.received.clear();
    // Beeps are compared with this starting count, so earlier ones do not matter.
    const int before = Beeps();
    Route(kGrLeftDown, 20, 20);
    EXPECT_EQ(Beeps() - before, 1);
    Route(kGrLeftUp, 20, 20);
    Route(kGrMotion, 25, 25);  // to the root, silently
    EXPECT_EQ(Beeps() - before, 1);
    EXPECT_EQ(app->getEvent().type, SEL_MOTION);
    // The point is over a1, whose own coordinate would be 15; 25 shows that the root received the
    // motion.
    EXPECT_EQ(app->getEvent().win_x, 25);  // in the root's coordinates
    // Focus is put outside the modal window on purpose, so the key has a target that modality must
    // refuse.
    app->setFocusWindow(a1);
    Route(kGrKeyPress, 0, 0, 'q');
    EXPECT_EQ(Beeps() - before, 2);
    for (const Received& r : log.received) {
        EXPECT_NE(r.id, 2u) << r.type;
        EXPECT_NE(r.id, 3u) << r.type;
    }
    // Inside it, input passes.
    Route(kGrLeftDown, 160, 10);
    EXPECT_EQ(log.received.back().id, 4u);
    EXPECT_EQ(Beeps() - before, 2);
    Route(kGrLeftUp, 160, 10);
    app->endModal(b);
    app->setFocusWindow(nullptr);
}

// Records the order of layout and drawing.
class OrderedWindow : public FXWindow {
public:
    using FXWindow::FXWindow;
    void layout() override {
        // Noted before the base class runs, so the entry marks when the call began.
        order.push_back("layout");
        FXWindow::layout();
    }
    void draw(FXDC& dc, const FXRect& rect) override {
        order.push_back("draw");
        FXWindow::draw(dc, rect);
    }
    std::vector<std::string> order;
};

TEST_F(WindowRouting, AnExposeLaysADirtyWindowOutBeforeItPaints) {
    auto* window = Child<OrderedWindow>(root, 200, 100, 40, 40);
    RunPending();
    // The first layout and paint are done and forgotten, leaving only what the expose causes.
    window->order.clear();
    window->recalc();
    window->invalidateWhole();
    GrEvent expose;
    // The expose is fetched and routed by hand instead of through the loop, so the layout seen
    // here must come from routing it.
    ASSERT_TRUE(GrNextExpose(&expose));
    EXPECT_EQ(expose.window, window->surface());
    app->routeEvent(&expose);
    EXPECT_EQ(window->order, (Strings{"layout", "draw"}));
    EXPECT_TRUE(app->getEvent().synthetic);
    EXPECT_EQ(app->getEvent().rect.w, 40);
}

TEST_F(WindowRouting, LoopsWhileAWindowIsShown) {
    Recorder hider(app.get(), 1);
    // Each loop blocks its caller, so the timeout that ends it is added beforehand and fires
    // inside it. Hiding b makes the call return false and drops the modality, while stopModal with
    // 3 makes it return true.
    hider.on_message = [this](const Received&) { b->hide(); };
    app->addTimeout(0, &hider);
    EXPECT_FALSE(app->runModalWhileShown(b));
    EXPECT_FALSE(app->isModal(b));

    // The first loop left b hidden, and the next one runs only while it is shown.
    b->show();
    Recorder stopper(app.get(), 1);
    stopper.on_message = [this](const Received&) { app->stopModal(b, 3); };
    app->addTimeout(0, &stopper);
    EXPECT_TRUE(app->runModalWhileShown(b));

    Recorder popdown(app.get(), 1);
    popdown.on_message = [this](const Received&) {
        EXPECT_EQ(app->getModality(), MODAL_FOR_POPUP);
        app->stopModal(b, 7);
    };
    app->addTimeout(0, &popdown);
    // Unlike the calls above, runPopup hands back the very code given to stopModal.
    EXPECT_EQ(app->runPopup(b), 7);
}

TEST_F(WindowRouting, ThePointerTakesTheCursorOfTheWindowItIsOver) {
    FXCursor text(app.get(), CURSOR_IBEAM), arrow(app.get(), CURSOR_ARROW), drag(app.get(), CURSOR_WATCH);
    a1->setDefaultCursor(&text);
    ASSERT_NE(text.handle(), nullptr);  // made at once for a created window
    b->setDefaultCursor(&arrow);
    a1->setDragCursor(&drag);
    Route(kGrMotion, 20, 20);
    EXPECT_EQ(GrCurrentCursor(), text.handle());
    Route(kGrMotion, 160, 10);
    EXPECT_EQ(GrCurrentCursor(), arrow.handle());
    a1->grab();
    // No motion is routed here: the grab alone switches to a1's drag cursor, although the pointer
    // is over b. Ungrabbing then brings a1's default cursor, not b's.
    EXPECT_EQ(GrCurrentCursor(), drag.handle());
    a1->ungrab();
    EXPECT_EQ(GrCurrentCursor(), text.handle());
    // The cursors are locals, so none of them may stay current once the test ends.
    GrSetCursor(nullptr);
}

TEST_F(WindowRouting, TheModalWindowsShellsAndPopupsTakeInput) {
    app->beginModal(a);
    EXPECT_TRUE(app->allowsInput(a1));
    // b is a separate shell that a does not own, so it is shut out, while a1 passes as a child of
    // a.
    EXPECT_FALSE(app->allowsInput(b));
    EXPECT_TRUE(app->allowsInput(root));  // overrides redirection
    auto owned = std::make_unique<FXWindow>(app.get(), a, 0, 0, 0, 10, 10);
    EXPECT_TRUE(app->allowsInput(owned.get()));  // a shell the modal window owns
    owned.reset();
    app->endModal(a);
}

}  // namespace

}  // namespace window_routing_test
