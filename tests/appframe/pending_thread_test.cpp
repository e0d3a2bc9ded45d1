// A worker drives the pending-operations dialog through its locked setters
// thousands of times while the GUI thread runs its loop and repaints, and
// a third thread polls the close request the GUI sets.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "appframe/pending_dialog.h"
#include "appframe/quorvel_app.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "toolkit/platform.h"
#include "running_app.h"
#include "watchdog.h"

namespace pending_thread_test {

TEST(PendingThreadTest, LockedSettersFromAWorkerWhileTheGuiRepaints) {
    appframetest::Watchdog watchdog;
    {
        appframetest::RunningApp running;
        FXQuorvelApp& app = running.app;

        FXQPendingDialog dialog(app.FXApp::getRootWindow(), FXWString(u"Erasing"), 0x320000, 0, 0, 0, 0, 10, 10,
                                10, 10, 4, 4);
        dialog.create();
        dialog.show();
        constexpr int kRounds = 3000;
        std::atomic<bool> done{false};
        std::atomic<bool> close_seen{false};
        std::thread worker([&] {
            dialog.setTotalRangeLocked(kRounds);
            dialog.setRangeLocked(100);
            for (int round = 0; round < kRounds; ++round) {
                dialog.setTotalProgressLocked(static_cast<uint32_t>(round));
                dialog.setProgressLocked(static_cast<uint32_t>(round % 100));
                if (round % 50 == 0) {
                    dialog.setTextLocked(FXWString(u"<b>Erasing</b> disk 1"));
                    dialog.setStatusLocked(FXWString(u"Pass 2 of 3"));
                    dialog.estimateLocked(round);
                }
                switch (round % 3) {
                    case 0: dialog.showStepBarLocked(); break;
                    case 1: dialog.showStepTextLocked(); break;
                    default: dialog.showStepText2Locked(); break;
                }
                dialog.enableButtonLocked(round % 7 != 0);
            }
            done.store(true);
            app.addChoreLocked(&app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
        });
        std::thread poller([&] {
            // Yields between looks: a bare spin took a core from the worker
            // and the GUI, which under ThreadSanitizer on a loaded machine
            // stretched the test towards the watchdog's limit.
            while (!done.load()) {
                if (dialog.isCloseRequested()) close_seen.store(true);
                std::this_thread::yield();
            }
        });
        int steps = 0;
        while (!done.load()) {
            app.stepEvent();
            if (++steps == 100) dialog.requestClose();
        }
        worker.join();
        poller.join();
        EXPECT_EQ(dialog.getTotalProgress(), static_cast<uint32_t>(kRounds - 1));
        EXPECT_EQ(dialog.getStepProgress(), static_cast<uint32_t>((kRounds - 1) % 100));
        EXPECT_TRUE(dialog.isCloseRequested() || steps < 100);
        dialog.destroy();
        app.destroy();
    }
}

}  // namespace pending_thread_test
