// A message box asked from a worker: it runs in GUI context on the worker,
// the GUI thread's loop stands still until it is answered, and the
// "DontShow" settings are read and written only in GUI context while the
// GUI thread writes settings of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "appframe/message_box.h"
#include "appframe/quorvel_app.h"
#include "appframe/quorvel_registry.h"
#include "graphics/platform.h"
#include "quorvel_fixture.h"
#include "graphics/screen.h"
#include "temp_dir.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "watchdog.h"

namespace message_box_thread_test {

using appframetest::SettingsApp;

// Answers the box once one runs, from whichever loop takes the chore;
// until then it queues itself again.
class Answerer : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        auto* box = dynamic_cast<FXQMessageBox*>(app->getModalWindow());
        if (!box) {
            app->addChoreLocked(this, 1, nullptr, 0, false);
            return 1;
        }
        on_worker = !app->isGuiThread();
        const int steps = gui_steps->load();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gui_stood_still = gui_steps->load() == steps;
        box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQMessageBox::ID_DONTSHOW), reinterpret_cast<void*>(1));
        box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQMessageBox::ID_BUTTON_BASE + MBOX_OK), nullptr);
        return 1;
    }
    FXQuorvelApp* app = nullptr;
    std::atomic<int>* gui_steps = nullptr;
    bool on_worker = false;
    bool gui_stood_still = false;
};

TEST(MessageBoxThreadTest, WorkersWaitForTheAnswerAndSettingsStayOnTheGuiSide) {
    appframetest::Watchdog watchdog;
    wipertest::TempDir dir;
    FXClock previous_clock = fxsetclock(nullptr);
    FXEventWait previous_wait = fxseteventwait(nullptr);
    {
        SettingsApp app(dir.file("test.ini"));
        appframetest::StartOnScreen(app, 640, 480);

        std::atomic<int> gui_steps{0};
        Answerer answerer;
        answerer.app = &app;
        answerer.gui_steps = &gui_steps;
        app.addChoreLocked(&answerer, 1, nullptr, 0, false);

        FXQMessageBox::request request;
        request.owner = app.FXApp::getRootWindow();
        request.flags = MBOX_INFORMATION | MBOX_OFFER_DONTSHOW;
        request.text = FXWString(u"Asked from a worker.");
        request.key = FXWString(u"Worker");
        std::atomic<bool> done{false};
        uint32_t first = 0;
        uint32_t second = 0;
        std::thread worker([&] {
            first = FXQMessageBox::execute(request);
            second = FXQMessageBox::execute(request);  // suppressed now
            done.store(true);
            app.addChoreLocked(&app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
        });
        while (!done.load()) {
            app.getRegistry()->writeIntEntry(u"Gui", u"Steps", gui_steps.fetch_add(1));
            app.stepEvent();
        }
        worker.join();
        EXPECT_EQ(first, MBOX_OK | MBOX_DONTSHOW_TICKED);
        EXPECT_EQ(second, MBOX_OK);
        EXPECT_TRUE(answerer.on_worker);
        EXPECT_TRUE(answerer.gui_stood_still);
        EXPECT_EQ(app.getRegistry()->readIntEntry(FXQMessageBox::dontShowSection(), u"Worker", 0), 1);
        app.removeChores(&answerer, 0);
        app.destroy();
    }
    fxsetclock(previous_clock);
    fxseteventwait(previous_wait);
}

}  // namespace message_box_thread_test
