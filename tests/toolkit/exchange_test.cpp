/*
 * Drives selection, clipboard and drag-and-drop between windows of a single application and checks
 * both the answers and the messages that arrive. Each test gets a shell split between two windows
 * that can own data and receive drops. A read such as getDNDText sends a request to the owner,
 * whose handler puts its reply in a slot, from which the caller's result is filled. Drag steps are
 * fed in as coordinates through handleDrag, between beginDrag and endDrag. The last test covers
 * calls that end the process.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "composite_fixture.h"

namespace exchange_test {

namespace {

using namespace toolkittest;

// An owner that answers requests with its text, and a drop target that
// accepts what the drag proposes when the drag moves over it. The window
// base forwards exchange messages to the target with the window's id: this
// window is its own target, so they reach onDefault.
class Owner : public FXWindow {
public:
    Owner(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXWindow(parent, options, x, y, w, h) {
        setTarget(this);
        setSelector(1);
    }
    // The type is recorded before it is examined, so messages that fall through to the base class
    // show up in got as well. Returning 1 marks a message as handled here.
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        got.push_back(type);
        if (type == SEL_SELECTION_REQUEST || type == SEL_CLIPBOARD_REQUEST || type == SEL_DND_REQUEST) {
            // For a request the event's target field carries the wanted drag type, not a window.
            asked_type = static_cast<FXEvent*>(data)->target;
            // The reply goes in under FROM_SELECTION whichever kind of request came, and the tests
            // still read it back for the clipboard and for a drag. A silent owner leaves the slot
            // unfilled but answers 1 all the same.
            if (!silent) setDNDText(FROM_SELECTION, asked_type, text);
            return 1;
        }
        if (type == SEL_DND_MOTION) {
            const auto* event = static_cast<FXEvent*>(data);
            // win_x counts from this window's own left edge.
            motion_x = event->win_x;
            acceptDrop(accept);
            // The rectangle is given in the parent's coordinates. As the shell sits at 0,0 these
            // match the ones passed to handleDrag: for the right window x runs from 100 to 199.
            if (narrow) setDragRectangle(getX(), getY(), getWidth(), getHeight());
            return 1;
        }
        return FXWindow::onDefault(sender, selector, data);
    }
    size_t count(uint32_t type) const { return static_cast<size_t>(std::count(got.begin(), got.end(), type)); }
    // Types in order of arrival. Creating and showing a window may add entries too, so tests clear
    // it before comparing the whole list.
    std::vector<uint32_t> got;
    FXWString text = u"owned";
    FXDragType asked_type = 0;
    bool silent = false;
    // Passed to acceptDrop on each motion, so a test can change the answer in the middle of a
    // drag.
    uint32_t accept = DRAG_ACCEPT;
    bool narrow = false;
    // Stays -1 until the first motion message arrives.
    int32_t motion_x = -1;
};

class Exchange : public CompositeFixture {
protected:
    // The base fixture runs first because the shell and the type registration need its
    // application. The windows lie side by side, left over x 0 to 99 and right over x 100 to 199,
    // so the x given to handleDrag decides which one is the drop target.
    void SetUp() override {
        CompositeFixture::SetUp();
        shell = Shell(0, 0, 200, 100);
        left = new Owner(shell, 0, 0, 0, 100, 100);
        right = new Owner(shell, 0, 100, 0, 100, 100);
        left->show();
        right->show();
        Show(shell);
        text_type = app->registerDragType(FXWString(FXWindow::textTypeName));
    }
    FXShell* shell = nullptr;
    Owner* left = nullptr;
    Owner* right = nullptr;
    FXDragType text_type = 0;
};

TEST_F(Exchange, AcquiringTwiceLosesAndGainsAgain) {
    Recorder log(app.get());
    auto* owner = new FXWindow(shell);
    owner->setTarget(&log);
    const FXDragType types[] = {text_type};
    // Still uncreated at the next line, which shows that acquiring fails quietly before create.
    auto* fresh = new FXWindow(shell);
    EXPECT_FALSE(fresh->acquireSelection(types, 1));  // not created
    shell->create();
    log.received.clear();  // its configure events
    EXPECT_TRUE(owner->acquireSelection(types, 1));
    EXPECT_TRUE(owner->acquireSelection(types, 1));
    // The first call gives one GAINED; the second, by the same window, gives LOST and then GAINED,
    // which makes three.
    ASSERT_EQ(log.received.size(), 3u);
    EXPECT_EQ(log.received[0].type, SEL_SELECTION_GAINED);
    EXPECT_EQ(log.received[1].type, SEL_SELECTION_LOST);
    EXPECT_EQ(log.received[2].type, SEL_SELECTION_GAINED);
    EXPECT_TRUE(owner->hasSelection());
    EXPECT_TRUE(left->acquireSelection(types, 1));  // the old owner hears it
    EXPECT_EQ(log.received.back().type, SEL_SELECTION_LOST);
    EXPECT_FALSE(owner->hasSelection());
    // Ownership has passed to left, so a release by the former owner is refused.
    EXPECT_FALSE(owner->releaseSelection());
    EXPECT_TRUE(left->releaseSelection());
    EXPECT_FALSE(left->hasSelection());
    EXPECT_EQ(left->count(SEL_SELECTION_LOST), 1u);

    EXPECT_TRUE(owner->acquireClipboard(types, 1));
    EXPECT_TRUE(owner->hasClipboard());
    EXPECT_EQ(log.received.back().type, SEL_CLIPBOARD_GAINED);
    EXPECT_TRUE(owner->releaseClipboard());
    EXPECT_EQ(log.received.back().type, SEL_CLIPBOARD_LOST);
}

TEST_F(Exchange, EachOriginKeepsItsOwnTypes) {
    const FXDragType one[] = {text_type};
    // 7 and 9 are never registered: the type list is stored and compared as plain numbers.
    const FXDragType three[] = {text_type, 7, 9};
    std::vector<FXDragType> types;
    EXPECT_FALSE(left->inquireDNDTypes(FROM_CLIPBOARD, types));  // no owner
    left->acquireSelection(one, 1);
    right->acquireClipboard(three, 3);
    ASSERT_TRUE(left->inquireDNDTypes(FROM_CLIPBOARD, types));
    EXPECT_EQ(types.size(), 3u);
    ASSERT_TRUE(left->inquireDNDTypes(FROM_SELECTION, types));
    EXPECT_EQ(types.size(), 1u);
    EXPECT_TRUE(left->offeredDNDType(FROM_CLIPBOARD, 9));
    EXPECT_FALSE(left->offeredDNDType(FROM_SELECTION, 9));
    EXPECT_TRUE(left->inquireDNDTypes(FROM_DRAGNDROP, types));  // the drag's list, always
    EXPECT_TRUE(types.empty());
}

TEST_F(Exchange, RequestsGoToTheOwnerAndComeBackThroughTheSlot) {
    const FXDragType types[] = {text_type};
    FXWString text;
    EXPECT_FALSE(left->getDNDText(FROM_SELECTION, text_type, text));  // nobody owns it
    right->acquireSelection(types, 1);
    ASSERT_TRUE(left->getDNDText(FROM_SELECTION, text_type, text));
    EXPECT_EQ(text, FXWString(u"owned"));
    EXPECT_EQ(right->asked_type, text_type);
    // The request stays behind as the application's current event after the call returns.
    EXPECT_EQ(app->getEvent().type, SEL_SELECTION_REQUEST);

    // Raw data keeps its bytes; the text form carries a terminating zero.
    std::vector<uint8_t> data;
    ASSERT_TRUE(left->getDNDData(FROM_SELECTION, text_type, data));
    // "owned" is five units and the terminator a sixth, at two bytes each: 12 bytes, with the
    // terminator at 10 and 11.
    EXPECT_EQ(data.size(), 2u * 6);
    EXPECT_EQ(data[10], 0);

    right->silent = true;  // an owner that gives nothing
    // The earlier reply must not be handed out again, so an unanswered request fails instead of
    // repeating "owned".
    EXPECT_FALSE(left->getDNDText(FROM_SELECTION, text_type, text));
    right->silent = false;
    right->acquireClipboard(types, 1);
    // An empty text is still an answer: the read succeeds, unlike the silent case above.
    right->text = u"";
    ASSERT_TRUE(left->getDNDText(FROM_CLIPBOARD, text_type, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(right->count(SEL_CLIPBOARD_REQUEST), 1u);
}

TEST_F(Exchange, ADestroyedOwnerIsForgottenWithoutALostMessage) {
    const FXDragType types[] = {text_type};
    auto* doomed = new Owner(shell, 0, 0, 0, 5, 5);
    // Creates the window just added; without this its acquire calls would fail.
    shell->create();
    doomed->acquireSelection(types, 1);
    doomed->acquireClipboard(types, 1);
    ASSERT_TRUE(doomed->beginDrag(types, 1));
    delete doomed;
    std::vector<FXDragType> listed;
    EXPECT_FALSE(left->inquireDNDTypes(FROM_SELECTION, listed));
    EXPECT_FALSE(left->inquireDNDTypes(FROM_CLIPBOARD, listed));
    FXWString text;
    EXPECT_FALSE(left->getDNDText(FROM_DRAGNDROP, text_type, text));
    // This would be false if the deleted window's drag were still held, since a second beginDrag
    // is refused while one runs.
    EXPECT_TRUE(left->beginDrag(types, 1));  // no drag is in progress
    left->endDrag(false);
}

TEST_F(Exchange, ADragEntersMovesAndDrops) {
    const FXDragType types[] = {text_type};
    EXPECT_FALSE(left->handleDrag(10, 10, DRAG_COPY));  // not dragging
    ASSERT_TRUE(left->beginDrag(types, 1));
    EXPECT_FALSE(left->beginDrag(types, 1));
    EXPECT_TRUE(left->isDragging());

    // Drops whatever arrived during setup, so that the exact list below holds drag messages alone.
    right->got.clear();
    EXPECT_TRUE(left->handleDrag(150, 50, DRAG_MOVE));
    EXPECT_EQ(right->got, (std::vector<uint32_t>{SEL_DND_ENTER, SEL_DND_MOTION}));  // the entering step moves too
    // The pointer is at 150 and the window starts at 100, which leaves 50.
    EXPECT_EQ(right->motion_x, 50);
    EXPECT_TRUE(right->isDropTarget());
    EXPECT_TRUE(left->handleDrag(151, 50, DRAG_MOVE));
    EXPECT_EQ(right->count(SEL_DND_MOTION), 2u);
    EXPECT_EQ(right->motion_x, 51);
    // The target answered DRAG_ACCEPT, and the source sees that as the action it proposed.
    EXPECT_EQ(left->didAccept(), static_cast<uint32_t>(DRAG_MOVE));
    EXPECT_EQ(left->inquireDNDAction(), static_cast<uint32_t>(DRAG_MOVE));

    // The target reads the dragged data from the source.
    FXWString text;
    ASSERT_TRUE(right->getDNDText(FROM_DRAGNDROP, text_type, text));
    EXPECT_EQ(text, FXWString(u"owned"));

    // Across to another window: leave, then enter; its own answer counts.
    left->accept = DRAG_REJECT;
    // The source is a drop target like any other window, so left now receives its own drag.
    EXPECT_TRUE(left->handleDrag(50, 50, DRAG_MOVE));
    EXPECT_EQ(right->count(SEL_DND_LEAVE), 1u);
    EXPECT_EQ(left->count(SEL_DND_ENTER), 1u);
    EXPECT_EQ(left->didAccept(), static_cast<uint32_t>(DRAG_REJECT));
    EXPECT_TRUE(left->handleDrag(150, 60, DRAG_MOVE));
    EXPECT_TRUE(left->handleDrag(152, 60, DRAG_MOVE));
    // The drop message does arrive, yet the answer is false: Owner has no case for SEL_DND_DROP
    // and just passes it to the base class.
    EXPECT_FALSE(left->endDrag(true));
    EXPECT_EQ(right->count(SEL_DND_DROP), 1u);
    EXPECT_FALSE(left->isDragging());
}

// A quick hand releases on the very move that enters the target: that
// move already asked the target, so the drop is not lost.
TEST_F(Exchange, EndDragDropsOnlyWhatTheTargetAcceptedOnAMove) {
    const FXDragType types[] = {text_type};
    struct Case {
        const char* what;
        int steps;        // over the right window, the first one from the left one
        uint32_t accept;  // what its motion handler answers
        bool drop;
        bool dropped;
    };
    const Case cases[] = {
        {"released on the move that enters", 1, DRAG_ACCEPT, true, true},
        {"released after a further move", 2, DRAG_ACCEPT, true, true},
        {"refused", 2, DRAG_REJECT, true, false},
        {"cancelled", 2, DRAG_ACCEPT, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both windows live through all the cases, so the record and the answer are set afresh
        // each time.
        right->got.clear();
        right->accept = c.accept;
        ASSERT_TRUE(left->beginDrag(types, 1));
        left->handleDrag(50, 50, DRAG_COPY);
        // Two steps give x 150 and 151: the first enters the right window, the second moves within
        // it.
        for (int i = 0; i < c.steps; ++i) left->handleDrag(150 + i, 50, DRAG_COPY);
        left->endDrag(c.drop);
        EXPECT_EQ(right->count(SEL_DND_DROP), c.dropped ? 1u : 0u);
        // An entered target hears either a drop or a leave at the end, so refused and cancelled
        // drags must still send the leave.
        EXPECT_EQ(right->count(SEL_DND_LEAVE), c.dropped ? 0u : 1u);
    }
    // No move at all: no window was entered, none hears anything.
    right->got.clear();
    ASSERT_TRUE(left->beginDrag(types, 1));
    left->endDrag(true);
    EXPECT_TRUE(right->got.empty());
}

TEST_F(Exchange, ADragRectangleHoldsBackMotion) {
    const FXDragType types[] = {text_type};
    right->narrow = true;  // its answer is the same all over it
    ASSERT_TRUE(left->beginDrag(types, 1));
    left->handleDrag(150, 50, DRAG_COPY);
    // The first motion set the rectangle to x 100 to 199 and y 0 to 99. This point and 190,90 lie
    // inside it, so neither is sent on.
    left->handleDrag(151, 50, DRAG_COPY);
    left->handleDrag(190, 90, DRAG_COPY);
    EXPECT_EQ(right->count(SEL_DND_MOTION), 1u);
    right->clearDragRectangle();
    left->handleDrag(191, 90, DRAG_COPY);
    EXPECT_EQ(right->count(SEL_DND_MOTION), 2u);
    left->endDrag(false);
}

TEST_F(Exchange, MisuseEndsTheProgram) {
    auto* fresh = new FXWindow(shell);
    const FXDragType types[] = {text_type};
    std::vector<uint8_t> data;
    // EXPECT_DEATH runs its statement in a child process, so nothing done there changes the
    // windows seen by the next check.
    EXPECT_DEATH(fresh->getDNDData(FROM_SELECTION, text_type, data), "getDNDData: window has not yet been created");
    EXPECT_DEATH(fresh->setDNDData(FROM_SELECTION, text_type, {}), "setDNDData: window has not yet been created");
    EXPECT_DEATH(fresh->beginDrag(types, 1), "beginDrag: window has not yet been created");
    EXPECT_DEATH(left->acquireSelection(types, 0), "acquireSelection: should have at least one type to select");
    EXPECT_DEATH(left->acquireClipboard(nullptr, 1), "acquireClipboard: should have at least one type to select");
    EXPECT_DEATH(left->beginDrag(types, 0), "beginDrag: should have at least one type to drag");
    EXPECT_DEATH(
        {
            left->beginDrag(types, 1);
            left->handleDrag(0, 0, 6);
        },
        "handleDrag: illegal drag action");
    EXPECT_DEATH(fresh->setDragRectangle(0, 0, 1, 1), "setDragRectangle: window has not yet been created");
}

}  // namespace

}  // namespace exchange_test
