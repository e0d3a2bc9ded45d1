/*
 * Drives the application's event loop and event routing without real time or a real blocking wait,
 * because the fixture puts in a clock that only Advance moves and a wait that logs its calls and
 * returns at once. The modal tests queue a Script as a chore, so the loop under test runs the
 * script's steps itself and is stopped from the inside. The routing tests hand raw events straight
 * to routeEvent and then read what the recorder behind the root window received.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app_fixture.h"
#include "graphics/window.h"

namespace app_loop_test {

namespace {

using toolkittest::AppFixture;
using toolkittest::Received;
using toolkittest::Recorder;
using toolkittest::WaitLog;

using Loop = AppFixture;

// The fixture empties the log after its first refresh, so a log that is still empty here shows
// that run never got as far as a wait.
TEST_F(Loop, RunBeforeTheScreenOpensReturnsAtOnce) {
    EXPECT_EQ(app->run(), 0);
    EXPECT_TRUE(WaitLog::calls.empty());
}

TEST_F(Loop, TheWaitLastsUntilTheFirstTimer) {
    Recorder target(app.get());
    struct Case {
        int32_t milliseconds;  // -1: no timer
        bool limited;
        int32_t seconds, rest;
    };
    // Timers are added 10 ms longer than the wait expected, and the clock then moves 10 ms. A wait
    // taken from the timer's full length would fail: 1250 is added as 1260 and must come out as 1
    // s and 250 ms.
    const Case cases[] = {{250, true, 0, 250}, {1250, true, 1, 250}, {0, true, 0, 0}, {-1, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        FXTimer* timer = c.milliseconds >= 0 ? app->addTimeout(c.milliseconds + 10, &target) : nullptr;
        Advance(10);  // time passes between adding and waiting
        WaitLog::calls.clear();
        GrEvent raw;
        if (c.milliseconds > 0) {
            EXPECT_FALSE(app->fetchEvent(&raw, true));
            ASSERT_EQ(WaitLog::calls.size(), 2u);  // the poll, then the wait
            EXPECT_TRUE(WaitLog::calls[1].limited);
            EXPECT_EQ(WaitLog::calls[1].timeout.seconds, c.seconds);
            EXPECT_EQ(WaitLog::calls[1].timeout.milliseconds, c.rest);
            // The clock never reached this timer, so it is still pending and would cut short the
            // wait of the next case.
            app->removeTimeout(timer);
        } else if (c.milliseconds == 0) {
            app->fetchEvent(&raw, true);  // fires: nothing to wait for but the walk it asked for
            EXPECT_EQ(target.count(SEL_TIMEOUT), 1u);
        } else {
            // Work left over would keep the fetch from blocking, so it is drained first. Clearing
            // the log then leaves just the poll and the unlimited wait of the one fetch below.
            RunPending();
            WaitLog::calls.clear();
            EXPECT_FALSE(app->fetchEvent(&raw, true));
            ASSERT_EQ(WaitLog::calls.size(), 2u);
            EXPECT_FALSE(WaitLog::calls[1].limited);
        }
    }
}

TEST_F(Loop, NoBlockingWaitWhileChoresRemainOrWhenNotAsked) {
    Recorder target(app.get(), 0);
    app->addChore(&target);
    app->addChore(&target);
    GrEvent raw;
    // This call may block, but chores are queued, so its wait has to stay a poll. The next call
    // forbids blocking through its argument.
    app->fetchEvent(&raw, true);
    app->fetchEvent(&raw, false);
    // A poll is logged as limited to 0 s and 0 ms; a wait that could block would show no limit or
    // a longer time.
    for (const auto& call : WaitLog::calls) EXPECT_TRUE(call.limited && call.timeout.seconds == 0 && call.timeout.milliseconds == 0);
}

// A window whose chores drive the loop: each chore runs the next step of
// the script.
struct Script : Recorder {
    // The handler captures this, so a Script has to stay where it was built: a copy would go on
    // driving the steps of the original.
    Script(FXApp* app, std::vector<std::function<void()>> steps) : Recorder(app, 0), steps_(std::move(steps)) {
        on_message = [this, app](const Received& got) {
            if (got.type != SEL_CHORE || next_ >= steps_.size()) return;
            // The step is copied and next_ moved on before the call, because the step may enter a
            // nested loop that comes back into this handler for the following one.
            auto step = steps_[next_++];
            // Queued before the step runs: a step that enters a nested loop returns only when a
            // later step stops that loop, and queued afterwards the later step would never get its
            // turn.
            if (next_ < steps_.size()) app->addChore(this);
            step();
        };
    }
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
};

// The state travels as an integer in the data pointer itself, 1 when the window becomes modal and
// 0 when that ends, so the pointer is never followed.
std::vector<intptr_t> modal_states(const Recorder& window) {
    std::vector<intptr_t> states;
    for (const Received& got : window.received)
        if (got.type == SEL_MODALSTATE) states.push_back(reinterpret_cast<intptr_t>(got.data));
    return states;
}

TEST_F(Loop, ModalLoopsTellTheirWindowAndStopOnlyForIt) {
    Recorder window(app.get(), 0), other(app.get(), 0);
    int32_t modality = -1;
    Script script(app.get(), {
        [&] {
            modality = app->getModality();
            app->stopModal(&other, 9);  // no loop for it: nothing changes
        },
        [&] {
            EXPECT_TRUE(app->isModal(&window));
            EXPECT_FALSE(app->isModal(&other));
            app->stopModal(&window, 7);
        },
    });
    app->addChore(&script);
    // Both steps run inside this call. The 7 comes from the second step, while the 9 aimed at the
    // other window leaves the loop running.
    EXPECT_EQ(app->runModalForWindow(&window), 7);
    EXPECT_EQ(modality, MODAL_FOR_WINDOW);
    EXPECT_EQ(modal_states(window), (std::vector<intptr_t>{1, 0}));
    EXPECT_TRUE(modal_states(other).empty());
    EXPECT_EQ(app->getModality(), MODAL_FOR_NONE);
}

TEST_F(Loop, RunningTheSameWindowAgainReentersItsLoop) {
    Recorder window(app.get(), 0);
    int32_t inner = -1;
    Script script(app.get(), {
        [&] {
            app->stopModal(&window, 5);
            inner = app->runModalForWindow(&window);  // done again and code 0 until the next stop
        },
        [&] { app->stopModal(&window, 8); },
    });
    app->addChore(&script);
    // The inner run drops the pending stop with code 5, so the later stop ends the inner and the
    // outer call alike, both with 8.
    EXPECT_EQ(app->runModalForWindow(&window), 8);
    EXPECT_EQ(inner, 8);
    EXPECT_EQ(modal_states(window), (std::vector<intptr_t>{1, 0}));  // one loop
}

TEST_F(Loop, StopsMarkFromTheInnermostOut) {
    Recorder window(app.get(), 0);
    int32_t nested = -1;
    // This step is still inside runModalLoop while the next one runs. The stop with 4 brings
    // control back here, and 6 then ends the loop of the window.
    Script script(app.get(), {
        [&] { nested = app->runModalLoop(); },
        [&] { app->stopInnerModal(4); },  // ends the loop without window
        [&] { app->stopModal(&window, 6); },
    });
    app->addChore(&script);
    EXPECT_EQ(app->runModalForWindow(&window), 6);
    EXPECT_EQ(nested, 4);

    // stop: the outermost gets the code, every inner one 0.
    nested = -1;
    // nested was put back to -1, so the 0 checked below has to come from the inner loop's return.
    Script stopping(app.get(), {[&] { nested = app->runModalLoop(); }, [&] { app->stop(2); }});
    app->addChore(&stopping);
    EXPECT_EQ(app->runModalForWindow(&window), 2);
    EXPECT_EQ(nested, 0);
}

TEST_F(Loop, RunUntilFlagEndsWhenTheWordIsSet) {
    int32_t flag = 0;
    // The empty first step lets the loop turn while the flag is still 0, so the result 3 shows
    // that it waited for the change and handed back the word's value.
    Script script(app.get(), {[] {}, [&] { flag = 3; }});
    app->addChore(&script);
    EXPECT_EQ(app->runUntilFlag(&flag), 3);
    EXPECT_EQ(app->getModality(), MODAL_FOR_NONE);
}

TEST_F(Loop, BeginAndEndModalWithoutALoop) {
    Recorder window(app.get(), 0), other(app.get(), 0);
    app->beginModal(&window);
    EXPECT_TRUE(app->isModal(&window));
    EXPECT_EQ(app->getModalWindow(), &window);
    // The other window was never made modal, so ending it returns 0 and leaves the real modal
    // window in force.
    EXPECT_EQ(app->endModal(&other), 0);
    EXPECT_TRUE(app->isModal(&window));
    // With no loop to end, the code is just kept until endModal returns it.
    app->stopModal(&window, 12);
    EXPECT_EQ(app->endModal(&window), 12);
    EXPECT_FALSE(app->isModal(&window));
    EXPECT_EQ(modal_states(window), (std::vector<intptr_t>{1, 0}));
}

TEST_F(Loop, AllowsInputOnlyForTheModalWindow) {
    Recorder window(app.get(), 0), other(app.get(), 0);
    EXPECT_TRUE(app->allowsInput(&other));
    app->beginModal(&window);
    EXPECT_TRUE(app->allowsInput(&window));
    EXPECT_FALSE(app->allowsInput(&other));
    // The recorder dies with this test while the application lives on in the fixture, so its modal
    // entry has to end first.
    app->endModal(&window);
}

class Routing : public AppFixture {
protected:
    // The screen has to open first, since the root window comes from it. The recorder is then set
    // both behind the root window and as main window, so events sent to the root reach it.
    void SetUp() override {
        OpenScreen();
        GrRootWindow()->user_data = &window;
        app->setMainWindow(&window);
    }
    // The recorder is a member of this class and is destroyed before the base fixture lets go of
    // the application, so the root window must stop pointing at it by then.
    void TearDown() override { GrRootWindow()->user_data = nullptr; }

    void Send(int32_t type, int32_t x = 10, int32_t y = 10) {
        GrEvent raw;
        raw.type = type;
        raw.window = GrRootWindow();
        raw.x = x;
        raw.y = y;
        app->routeEvent(&raw);
    }
    // Reads the event copies kept by the recorder, because the application's own event changes
    // with the next one routed.
    std::vector<int32_t> click_counts() const {
        std::vector<int32_t> counts;
        for (const Received& got : window.received)
            if (got.type == SEL_LEFTBUTTONPRESS) counts.push_back(got.event.click_count);
        return counts;
    }

    // It needs the application to recognise and copy the event; with a null pointer the copies
    // would stay empty.
    Recorder window{app.get(), 0};
};

TEST_F(Routing, ClicksCountOnTheToolkitsClock) {
    struct Case {
        const char* what;
        int64_t apart;
        int32_t second_x;
        int32_t count;
    };
    // A second press counts as 2 only if it comes less than 400 ms after the first and less than 6
    // pixels away: from x 10, a move to 15 still gives 2, and a move to 16 gives 1.
    const Case cases[] = {
        {"100 ms apart", 100, 10, 2},
        {"500 ms apart", 500, 10, 1},
        {"400 ms apart, the click speed", 400, 10, 1},
        {"moved the drag distance between", 100, 16, 1},
        {"moved less than the drag distance", 100, 15, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.received.clear();
        // Ten seconds separate the cases, so the first press of each counts as 1 again.
        Advance(10000);
        Send(kGrLeftDown);
        Send(kGrLeftUp);
        Advance(c.apart);
        Send(kGrMotion, c.second_x, 10);
        Send(kGrLeftDown, c.second_x, 10);
        Send(kGrLeftUp, c.second_x, 10);
        EXPECT_EQ(click_counts(), (std::vector<int32_t>{1, c.count}));
    }
}

TEST_F(Routing, ButtonStateAndCodes) {
    Send(kGrRightDown);
    ASSERT_FALSE(window.received.empty());
    EXPECT_EQ(window.received.back().type, SEL_RIGHTBUTTONPRESS);
    EXPECT_EQ(window.received.back().event.code, 3u);
    // A press already carries its own button in the state, motion keeps the bit, and the release
    // is told with it cleared.
    EXPECT_EQ(window.received.back().event.state & FX_STATE_RIGHTBUTTON, FX_STATE_RIGHTBUTTON);
    Send(kGrMotion, 20, 20);
    EXPECT_EQ(window.received.back().event.state & FX_STATE_RIGHTBUTTON, FX_STATE_RIGHTBUTTON);
    Send(kGrRightUp, 20, 20);
    EXPECT_EQ(window.received.back().type, SEL_RIGHTBUTTONRELEASE);
    EXPECT_EQ(window.received.back().event.state & FX_STATE_RIGHTBUTTON, 0u);
    EXPECT_EQ(window.received.back().event.time, 0u);
}

TEST_F(Routing, ModifierKeyAfterAPressCarriesTheBit) {
    struct Key {
        int32_t type;
        int32_t keysym;
        bool bit;
    };
    // Alt pressed after a key press and released alone carries it; after a
    // release or for any other key it is clear.
    const Key keys[] = {
        {kGrKeyPress, 'a', false},   {kGrKeyPress, 0xffe9, true}, {kGrKeyRelease, 0xffe9, true},
        {kGrKeyPress, 0xffe1, false}, {kGrKeyRelease, 'b', false},
    };
    // The rows are one running sequence and not separate cases: the bit depends on the event
    // before, so reordering them changes what is expected.
    for (const Key& key : keys) {
        GrEvent raw;
        raw.type = key.type;
        raw.window = GrRootWindow();
        raw.keysym = key.keysym;
        app->routeEvent(&raw);
        ASSERT_FALSE(window.received.empty());
        EXPECT_EQ((window.received.back().event.state & FX_STATE_MODIFIER_AFTER_PRESS) != 0, key.bit) << key.keysym;
    }
}

TEST_F(Routing, KeysWithNothingFocusedAskTheMainWindowFirst) {
    GrEvent raw;
    raw.type = kGrKeyPress;
    raw.window = GrRootWindow();
    raw.keysym = 'x';
    raw.text_count = 1;
    raw.text[0] = 'x';
    app->routeEvent(&raw);
    // The main window is first asked to take the focus, and although the recorder answers 0 to
    // that, the key still reaches it.
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0].type, SEL_FOCUS_SELF);
    EXPECT_EQ(window.received[1].type, SEL_KEYPRESS);
    EXPECT_EQ(window.received[1].event.text, FXWString(u"x"));
}

// A hung-up keyboard is noted and told once on standard error; no window
// hears of it.
TEST_F(Routing, AKeyboardGoneIsNotedAndWarnedOnce) {
    EXPECT_FALSE(app->keyboardGone());
    // The capture spans both events, so the single line compared below shows that the second one
    // prints nothing.
    testing::internal::CaptureStderr();
    Send(kGrKeyboardGone);
    Send(kGrKeyboardGone);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FXApp::routeEvent: the keyboard is gone.\n");
    EXPECT_TRUE(app->keyboardGone());
    EXPECT_TRUE(window.received.empty());
}

TEST_F(Routing, InputOutsideTheModalWindowBeepsForPressesAndKeysOnly) {
    Recorder dialog(app.get(), 0);
    app->beginModal(&dialog);
    window.received.clear();
    const int before = Beeps();
    Send(kGrLeftDown);
    Send(kGrLeftUp);
    Send(kGrMotion, 30, 30);
    GrEvent raw;
    raw.type = kGrKeyPress;
    raw.window = GrRootWindow();
    raw.keysym = 'q';
    // The focus lies outside the dialog, which gives the key a target that the modal state has to
    // shut out.
    app->setFocusWindow(&window);
    app->routeEvent(&raw);
    // One beep is for the button press and one for the key; the release and the motion are dropped
    // in silence.
    EXPECT_EQ(Beeps() - before, 2);
    EXPECT_TRUE(window.received.empty());
    app->endModal(&dialog);
}

TEST_F(Routing, TheScreenCanBeWrittenAsPng) {
    wipertest::TempDir dir;
    EXPECT_TRUE(WritePng(dir.file("screen.png")));
}

}  // namespace

}  // namespace app_loop_test
