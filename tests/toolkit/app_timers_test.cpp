/*
 * Drives an FXApp through its timer and chore queues and checks what reaches a Recorder as target:
 * which messages, in what order and at which step. The tests move the clock by hand, then let
 * RunPending serve what is due, or take a single step with fetchEvent where the order inside one
 * step matters. Both queues can be parked by a suspension, and their records removed by handle or
 * dropped with the window they point to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"

namespace app_timers_test {

namespace {

using toolkittest::AppFixture;
using toolkittest::Recorder;

// Which ids a recorder got, in order, for one message type.
std::vector<uint32_t> ids_of(const Recorder& recorder, uint32_t type) {
    // Arrival order and repeated ids are kept, so comparing with a complete list also shows that
    // nothing extra came.
    std::vector<uint32_t> ids;
    for (const auto& got : recorder.received)
        if (got.type == type) ids.push_back(got.id);
    return ids;
}

using Timers = AppFixture;

TEST_F(Timers, FireInDueOrderAndTheNewestFirstAmongEquals) {
    Recorder target(app.get());
    app->addTimeout(100, &target, 1);
    app->addTimeout(50, &target, 2);
    app->addTimeout(100, &target, 3);  // due with 1, added later
    app->addTimeout(200, &target, 4);
    // One short of the due time of 1 and 3, so only 2 has fired. The Advance(1) further down then
    // shows that a timer fires at exactly its due time, not one later.
    Advance(99);
    RunPending();
    EXPECT_EQ(ids_of(target, SEL_TIMEOUT), (std::vector<uint32_t>{2}));
    Advance(1);
    RunPending();
    EXPECT_EQ(ids_of(target, SEL_TIMEOUT), (std::vector<uint32_t>{2, 3, 1}));
    // Timer 4, due at 200, still waits at 100.
    EXPECT_TRUE(app->hasTimers());
    // The event record is the data; a non-zero answer asks for a GUI update.
    EXPECT_EQ(target.received[0].data, &app->getEvent());
    EXPECT_EQ(target.received[0].event.type, SEL_TIMEOUT);
}

TEST_F(Timers, ZeroTimerFiresAtTheNextStepBeforeAnyChore) {
    Recorder target(app.get(), 0);  // no answer: no GUI-update walk in between
    app->addChore(&target, 7);
    app->addTimeout(0, &target, 8);
    GrEvent raw;
    // One call delivers both, the timer first although the chore was queued before it.
    app->fetchEvent(&raw, false);
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].type, SEL_TIMEOUT);
    EXPECT_EQ(target.received[1].type, SEL_CHORE);
}

// The walk goes before input and chores; timers are served on every step.
class WalkingApp : public FXApp {
public:
    // Nothing in the test clears the flag, so the walk never ends and the loop never gets as far
    // as the chores.
    bool runUpdateStep() override { return walking; }
    bool walking = true;
};

TEST(TimersDuringWalk, FireWhileTheWalkRuns) {
    toolkittest::TestClock::now = 5000;
    FXClock previous = fxsetclock(&toolkittest::TestClock::read);
    {
        // The inner scope destroys the recorder and the app before the previous clock is put back,
        // so both live wholly on the test clock.
        WalkingApp app;
        Recorder target(&app);
        app.addTimeout(10, &target, 1);
        app.addChore(&target, 2);
        toolkittest::TestClock::now += 10;
        GrEvent raw;
        // The step returns false even though the timer was delivered: a fired timer is not an
        // event for the caller.
        EXPECT_FALSE(app.fetchEvent(&raw, true));
        EXPECT_EQ(ids_of(target, SEL_TIMEOUT), (std::vector<uint32_t>{1}));
        EXPECT_EQ(target.count(SEL_CHORE), 0u);  // waits for the walk's end
    }
    fxsetclock(previous);
}

TEST_F(Timers, HandlerAddingATimerForLaterDoesNotFireItInTheSameStep) {
    Recorder target(app.get());
    // Adds to the timer queue while that queue is being served, which a handler is allowed to do.
    target.on_message = [&](const toolkittest::Received& got) {
        if (got.id == 1) app->addTimeout(0, &target, 2);
    };
    app->addTimeout(0, &target, 1);
    GrEvent raw;
    app->fetchEvent(&raw, false);
    EXPECT_EQ(ids_of(target, SEL_TIMEOUT), (std::vector<uint32_t>{1, 2}));  // due at the time read: fires
    Recorder later(app.get());
    later.on_message = [&](const toolkittest::Received&) { app->addTimeout(1, &later, 9); };
    app->addTimeout(0, &later, 3);
    app->fetchEvent(&raw, false);
    EXPECT_EQ(ids_of(later, SEL_TIMEOUT), (std::vector<uint32_t>{3}));
    // Timer 9 adds yet another when it fires, due one unit later, so this step stops at 3, 9.
    Advance(1);
    app->fetchEvent(&raw, false);
    EXPECT_EQ(ids_of(later, SEL_TIMEOUT), (std::vector<uint32_t>{3, 9}));
}

TEST_F(Timers, RecordsAreRecycled) {
    Recorder target(app.get());
    FXTimer* first = app->addTimeout(0, &target);
    RunPending();
    // The record of a fired timer serves the next one. A handle is therefore good only until its
    // timer fires; kept longer, it may name another timer.
    EXPECT_EQ(app->addTimeout(5, &target), first);
    FXChore* chore = app->addChore(&target);
    // Removal answers nullptr, so a caller can clear its handle in the same statement.
    EXPECT_EQ(app->removeChore(chore), nullptr);
    EXPECT_EQ(app->addChore(&target), chore);
}

TEST_F(Timers, RemovingNoneIsSilentAndAStaleHandleWarnsExactly) {
    Recorder target(app.get());
    struct Case {
        const char* what;
        bool stale;
        bool chore;
        std::string warning;
    };
    const Case cases[] = {
        {"no timer", false, false, ""},
        {"no chore", false, true, ""},
        {"fired timer", true, false, " FXApp::removeTimeout timer not found!\r\n"},
        {"run chore", true, true, " FXApp::removeChore chore not found!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the stale record is freed, so it is not handed out again.
        Recorder other(app.get());
        FXTimer* live = app->addTimeout(1000, &other);
        FXTimer* timer = nullptr;
        FXChore* chore = nullptr;
        if (c.stale) {
            if (c.chore)
                chore = app->addChore(&target);
            else
                timer = app->addTimeout(0, &target);
            // Firing or running frees the record, which leaves the handle stale.
            RunPending();
        }
        testing::internal::CaptureStderr();
        if (c.chore)
            EXPECT_EQ(app->removeChore(chore), nullptr);
        else
            EXPECT_EQ(app->removeTimeout(timer), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
        EXPECT_TRUE(app->hasTimers());  // the others stay
        // The app outlives `other`, which goes at the end of this round, so its waiting timer is
        // taken out first.
        app->removeTimeout(live);
    }
}

TEST_F(Timers, ChoresRunOnePerStepOldestFirst) {
    Recorder target(app.get(), 0);
    app->addChore(&target, 1);
    app->addChore(&target, 2);
    app->addChore(nullptr, 3);  // consumed, nothing sent
    GrEvent raw;
    app->fetchEvent(&raw, false);
    EXPECT_EQ(ids_of(target, SEL_CHORE), (std::vector<uint32_t>{1}));
    // Serves the rest of the queue, the chore without a target included.
    RunPending();
    EXPECT_EQ(ids_of(target, SEL_CHORE), (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(app->hasChores());
}

TEST_F(Timers, SuspensionParksTimersAndChoresAndResumeKeepsDueOrder) {
    Recorder target(app.get());
    app->addTimeout(100, &target, 1);  // parked, due earlier
    app->addChore(&target, 10);        // parked
    app->suspendInput();
    app->addTimeout(200, &target, 2);  // added during the suspension
    app->addChore(&target, 11);
    Advance(300);
    RunPending();
    EXPECT_EQ(ids_of(target, SEL_TIMEOUT), (std::vector<uint32_t>{2}));
    EXPECT_EQ(ids_of(target, SEL_CHORE), (std::vector<uint32_t>{11}));
    target.received.clear();

    app->suspendInput();  // already suspended: nothing changes
    app->addTimeout(150, &target, 3);
    app->addChore(&target, 12);
    // One resume ends the suspension although suspendInput was called twice: the calls do not
    // nest. Timer 1, due at 100, goes back in front of timer 3, due at 300 + 150 = 450.
    app->resumeInput();
    EXPECT_TRUE(app->needsRefresh());
    Advance(150);
    RunPending();
    EXPECT_EQ(ids_of(target, SEL_TIMEOUT), (std::vector<uint32_t>{1, 3}));
    // Parked chores are put behind those queued during the suspension, so 12 runs before the older
    // 10.
    EXPECT_EQ(ids_of(target, SEL_CHORE), (std::vector<uint32_t>{12, 10}));
}

TEST_F(Timers, ParkedTimersCanBeRemovedWhileSuspended) {
    Recorder target(app.get());
    FXTimer* timer = app->addTimeout(10, &target, 1);
    FXChore* chore = app->addChore(&target, 2);
    app->suspendInput();
    testing::internal::CaptureStderr();
    // A handle taken before the suspension stays valid: removal has to look among the parked
    // records too, and finding one there gives no warning.
    EXPECT_EQ(app->removeTimeout(timer), nullptr);
    EXPECT_EQ(app->removeChore(chore), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    app->resumeInput();
    Advance(10);
    RunPending();
    EXPECT_EQ(target.count(SEL_TIMEOUT) + target.count(SEL_CHORE), 0u);
}

TEST_F(Timers, ADestroyedWindowGetsNothingOfItsParkedTimersAfterResume) {
    Recorder survivor(app.get());
    auto doomed = std::make_unique<Recorder>(app.get());
    app->addTimeout(10, doomed.get(), 1);
    app->addChore(doomed.get(), 2);
    app->addTimeout(10, &survivor, 3);
    app->suspendInput();
    app->addTimeout(5, doomed.get(), 4);
    // Must come before the object is freed. It has to clear the running queue, which holds timer
    // 4, as well as the parked ones with timer 1 and chore 2.
    app->windowDestroyed(doomed.get());
    doomed.reset();
    app->resumeInput();
    Advance(20);
    RunPending();  // the sanitizer build catches any delivery to the freed object
    EXPECT_EQ(ids_of(survivor, SEL_TIMEOUT), (std::vector<uint32_t>{3}));
    EXPECT_FALSE(app->hasTimers());
    EXPECT_FALSE(app->hasChores());
}

}  // namespace

}  // namespace app_timers_test
