// A worker opens, feeds and closes progress while the GUI thread runs its
// loop and a third thread adds and removes a further receiver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "appframe/progress_dialog.h"
#include "appframe/quorvel_app.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "toolkit/platform.h"
#include "running_app.h"
#include "watchdog.h"

namespace progress_thread_test {

// Touched only in GUI context.
class Receiver : public FXQProgressBase {
public:
    // Unlike an atomic, the plain texts counter below relies on setText running in GUI context,
    // under the application's lock or on its thread.
    Receiver() : FXQProgressBase(nullptr, 0) {}
    void setText(const FXWString&) override { ++texts; }
    void recalcWindow() override {}
    void createWindow() override {}
    void showWindow() override {}
    void hideWindow() override {}
    bool isEnabledWindow() override { return true; }
    bool isShownWindow() override { return false; }
    void setIconWindow(FXIcon*) override {}
    int texts = 0;
};

// The worker runs 20 complete begin and end cycles of 11 records each, values 0 to 100 in steps of
// 10, while the receiver list keeps changing under it. The GUI thread has to keep stepping events
// throughout.
TEST(ProgressThreadTest, WorkerFeedsProgressWhileReceiversComeAndGo) {
    appframetest::Watchdog watchdog;
    {
        appframetest::RunningApp running;
        FXQuorvelApp& app = running.app;

        Receiver receiver;
        std::atomic<bool> done{false};
        std::atomic<int> levels_seen{0};
        std::thread worker([&] {
            for (int round = 0; round < 20; ++round) {
                // A result of 1 means that the previous round's end brought the level back to 0,
                // so 20 rounds must count 20.
                if (app.beginProgress() == 1) levels_seen.fetch_add(1);
                for (int step = 0; step <= 100; step += 10) {
                    FXQuorvelApp::progressInfo record;
                    record.flags = FXQuorvelApp::PROGRESS_TEXT | FXQuorvelApp::PROGRESS_VALUE;
                    record.text = FXWString(u"Erasing");
                    record.value = step;
                    app.showProgress(record);
                }
                app.endProgress(0);
            }
            done.store(true);
            // Posted after done is set: the chore gives stepEvent something to return for, and the
            // GUI loop then finds done true. In the other order the loop could handle the chore,
            // still see false and wait again.
            app.addChoreLocked(&app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
        });
        std::thread churn([&] {
            while (!done.load()) {
                app.addProgressReceiver(&receiver);
                std::this_thread::yield();
                app.removeProgressReceiver(&receiver);
            }
        });
        while (!done.load()) app.stepEvent();
        worker.join();
        churn.join();
        EXPECT_EQ(levels_seen.load(), 20);
        EXPECT_EQ(app.getProgressLevel(), 0);
        EXPECT_EQ(app.getProgressWindow(), nullptr);
        // Both threads have been joined, so none of them can call into the application while it is
        // torn down.
        app.destroy();
    }
}

// Counts the records that reach it once its removal has returned; each
// record takes a moment, so that a removal meets one under way.
class WatchedReceiver : public Receiver {
public:
    // The pause comes before the look at removed. If a removal returned while this record was
    // under way, the flag would be set during the pause and the record counted as late.
    void setText(const FXWString&) override {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (removed.load()) late.fetch_add(1);
        told.fetch_add(1);
    }
    std::atomic<bool> removed{false};
    std::atomic<int> late{0};
    std::atomic<int> told{0};
};

TEST(ProgressThreadTest, AReceiverRemovedOnAnotherThreadHearsNothingMore) {
    appframetest::Watchdog watchdog;
    {
        appframetest::RunningApp running;
        FXQuorvelApp& app = running.app;

        WatchedReceiver receiver;
        std::atomic<bool> done{false};
        std::atomic<int> removals{0};
        std::thread worker([&] {
            app.beginProgress();
            // Until the receiver has heard records and been removed often: on
            // a loaded machine a fixed count of records can be over before
            // the other thread first adds it.
            for (int step = 0; step < 2000 || receiver.told.load() < 20 || removals.load() < 20; ++step) {
                FXQuorvelApp::progressInfo record;
                record.flags = FXQuorvelApp::PROGRESS_TEXT | FXQuorvelApp::PROGRESS_NO_EVENTS;
                record.text = FXWString(u"Erasing");
                app.showProgress(record);
            }
            app.endProgress(0);
            done.store(true);
            app.addChoreLocked(&app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
        });
        std::thread churn([&] {
            while (!done.load()) {
                // Cleared before the receiver is added, since a record may arrive as soon as it is
                // registered and would otherwise count as late.
                receiver.removed.store(false);
                app.addProgressReceiver(&receiver);
                std::this_thread::sleep_for(std::chrono::microseconds(150));
                app.removeProgressReceiver(&receiver);
                // Set only once the removal has returned, because records that arrive while it is
                // still waiting are allowed.
                receiver.removed.store(true);
                removals.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(150));
            }
        });
        while (!done.load()) app.stepEvent();
        worker.join();
        churn.join();
        // Guards against an empty success: with no records heard, the late count would be 0
        // whatever the removal did.
        EXPECT_GE(receiver.told.load(), 20);
        EXPECT_EQ(receiver.late.load(), 0);
        app.destroy();
    }
}

}  // namespace progress_thread_test
