/*
 * Checks that a raised signal is only marked at first and is sent to its target as SEL_SIGNAL by a
 * later fetch step, and that the table of handlers goes away with the last of them. The signals
 * are real ones sent to the test process, so a handler is installed before the raise and removed
 * before its target goes out of scope.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "app_fixture.h"

namespace app_signal_test {

namespace {

using toolkittest::AppFixture;
using toolkittest::Recorder;

using Signals = AppFixture;

TEST_F(Signals, HandlersOnlyMarkAndTheFetchStepDelivers) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "deferred");
        Recorder target(app.get());
        app->addSignal(SIGUSR1, &target, 5, immediate);
        app->addSignal(SIGUSR2, &target, 6, immediate);
        // Raised against their numeric order, so the order checked below comes from the delivery
        // and not from the arrival.
        raise(SIGUSR2);
        raise(SIGUSR1);
        EXPECT_TRUE(target.received.empty());  // nothing inside the handler
        GrEvent raw;
        app->fetchEvent(&raw, false);
        ASSERT_EQ(target.received.size(), 2u);
        // In signal-number order, the number as data.
        EXPECT_EQ(target.received[0].type, SEL_SIGNAL);
        EXPECT_EQ(target.received[0].id, 5u);
        EXPECT_EQ(target.received[0].data, reinterpret_cast<void*>(intptr_t{SIGUSR1}));
        EXPECT_EQ(target.received[1].id, 6u);
        // Delivery clears the marks, so a second fetch brings nothing new.
        app->fetchEvent(&raw, false);
        EXPECT_EQ(target.received.size(), 2u);
        app->removeSignal(SIGUSR1);
        app->removeSignal(SIGUSR2);
    }
}

TEST_F(Signals, RemovingTheLastHandlerFreesTheTableAndANewOneIsZeroed) {
    Recorder target(app.get());
    app->addSignal(SIGUSR1, &target, 5);
    app->addSignal(SIGUSR2, &target, 6);
    app->addSignal(SIGUSR2, &target, 7);  // installed already: only target and id change
    raise(SIGUSR2);
    app->removeSignal(SIGUSR1);
    EXPECT_TRUE(app->hasSignalTable());
    EXPECT_TRUE(app->signalEntryClear(SIGUSR1));
    EXPECT_FALSE(app->signalEntryClear(SIGUSR2));
    app->removeSignal(SIGUSR1);  // none installed: nothing
    app->removeSignal(SIGUSR2);
    EXPECT_FALSE(app->hasSignalTable());
    app->removeSignal(SIGUSR2);  // no table: nothing
    app->addSignal(SIGUSR1, &target, 5);
    EXPECT_TRUE(app->signalEntryClear(SIGUSR2));  // the pending mark went with the old table
    GrEvent raw;
    app->fetchEvent(&raw, false);
    EXPECT_TRUE(target.received.empty());
    app->removeSignal(SIGUSR1);
}

TEST_F(Signals, ASignalWakesABlockedWait) {
    OpenScreen();
    // The fixture's logged wait returns instead of blocking, which would leave nothing for the
    // signal to interrupt.
    fxseteventwait(nullptr);  // the graphics layer's own wait
    Recorder target(app.get());
    app->addSignal(SIGUSR1, &target, 5, true);
    const pthread_t gui = pthread_self();
    std::thread sender([gui] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Aimed at the waiting thread: a signal sent to the whole process could be handled on this
        // one and leave the wait undisturbed.
        pthread_kill(gui, SIGUSR1);
    });
    // No timer: the wait has no limit, so only the signal ends it.
    GrEvent raw;
    while (target.received.empty()) app->fetchEvent(&raw, true);
    sender.join();
    EXPECT_EQ(target.received[0].id, 5u);
    app->removeSignal(SIGUSR1);
}

TEST(SignalNumbers, OutsideTheTableEndTheProgram) {
    EXPECT_DEATH(
        {
            FXApp app;
            app.addSignal(64, nullptr);
        },
        "FXApp::addSignal: bad signal number");
    EXPECT_DEATH(
        {
            FXApp app;
            app.removeSignal(-1);
        },
        "FXApp::removeSignal: bad signal number");
}

}  // namespace

}  // namespace app_signal_test
