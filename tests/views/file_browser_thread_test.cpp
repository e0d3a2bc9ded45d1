// The medium prompt asked from a worker as the file layer asks it (the
// question hook with status 11) while the GUI runs: a drive that counts
// medium changes closes the dialog by itself when a medium goes in, one
// without a counter offers only OK, other statuses come back unchanged,
// and the newest live browser answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "appframe/quorvel_app.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "quorvel_fixture.h"
#include "runtime/hooks.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "views/file_browser.h"
#include "views/insert_media_dialog.h"
#include "watchdog.h"
#include "widgets/horizontal_frame.h"

namespace file_browser_thread_test {

namespace {

// A real folder standing for a CD drive; with a counter it reports the
// shared change count, without one it answers "not supported".
class DriveFolder : public posix_dir {
public:
    DriveFolder(const std::string& path, std::atomic<uint32_t>* counter) : posix_dir(path), counter_(counter) {}
    using posix_dir::open_dir;
    i_dir* open_dir(const char16_t* name) override {
        if (std::u16string(name) == u".") return new DriveFolder(native_path(), counter_);
        return posix_dir::open_dir(name);
    }
    file_type type() override { return ft_cdrom; }
    void query(file_query* request) override {
        if (request->code != MediaChangesRequest::kCode || !counter_) {
            set_error(fe_not_supported);
            return;
        }
        static_cast<MediaChangesRequest*>(request)->changes = counter_->load();
        clear_error();
    }

private:
    std::atomic<uint32_t>* counter_;
};

// Acts on the insert-media dialog once one runs; until then it queues
// itself again.
class DialogWatcher : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        auto* dialog = dynamic_cast<FXQInsertMediaDialog*>(app->getModalWindow());
        if (!dialog) {
            app->addChoreLocked(this, 1, nullptr, 0, false);
            return 1;
        }
        polling = dialog->isPolling();
        width = dialog->getMinWidth();
        FXWindow* row = dialog->getFirst()->getLast();
        buttons = 0;
        for (FXWindow* child = row->getFirst(); child; child = child->getNext()) ++buttons;
        seen.store(true);
        if (close) dialog->dispatchMessage(dialog, fxsel(SEL_CLOSE, 0), nullptr);
        return 1;
    }
    FXQuorvelApp* app = nullptr;
    bool close = false;
    std::atomic<bool> seen{false};
    bool polling = false;
    int32_t width = 0;
    int buttons = 0;
};

// A browser that notes that it answered.
class NotingBrowser : public FXQFileBrowser {
public:
    NotingBrowser(FXQuorvelApp* app, std::atomic<FXQFileBrowser*>* answered)
        : FXQFileBrowser(nullptr, app, nullptr, 0), answered_(answered) {}
    uint32_t askForMedium(i_dir* folder, uint32_t status) override {
        answered_->store(this);
        return FXQFileBrowser::askForMedium(folder, status);
    }

private:
    std::atomic<FXQFileBrowser*>* answered_;
};

class MediumPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_clock_ = fxsetclock(nullptr);
        previous_wait_ = fxseteventwait(nullptr);
        app_ = std::make_unique<appframetest::SettingsApp>(dir_.file("test.ini"));
        appframetest::StartOnScreen(*app_, 640, 480);
    }
    void TearDown() override {
        app_->destroy();
        app_.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }

    // Asks from a worker as the file layer would, the GUI stepping
    // meanwhile; the answer.
    uint32_t AskFromWorker(i_dir* folder, uint32_t status) {
        std::atomic<bool> done{false};
        uint32_t answer = 0;
        std::thread worker([&] {
            Processor::QuestionHook hook = Processor::get_question_hook();
            answer = hook ? hook(folder, status) : 0xFFFFFFFF;
            done.store(true);
            // A chore, not a bare wake-up: the loop's poll for events
            // consumes wake-ups, and a chore is looked at before it sleeps.
            app_->addChoreLocked(app_.get(), FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
        });
        while (!done.load()) app_->stepEvent();
        worker.join();
        return answer;
    }

    wipertest::TempDir dir_;
    std::unique_ptr<appframetest::SettingsApp> app_;
    FXClock previous_clock_ = nullptr;
    FXEventWait previous_wait_ = nullptr;
};

TEST_F(MediumPromptTest, AMediumGoingInClosesTheDialog) {
    appframetest::Watchdog watchdog;
    std::atomic<uint32_t> counter{4};
    DriveFolder drive(dir_.path(), &counter);
    FXQFileBrowser* browser = FXQFileBrowser::create(nullptr, app_.get(), nullptr, 0);
    DialogWatcher watcher;
    watcher.app = app_.get();
    app_->addChoreLocked(&watcher, 1, nullptr, 0, false);
    // The swap comes once the dialog shows, from a thread of its own.
    std::thread inserter([&] {
        while (!watcher.seen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        counter.fetch_add(1);
    });
    EXPECT_EQ(AskFromWorker(&drive, fe_not_ready), 0u) << "accepted: try again";
    inserter.join();
    EXPECT_TRUE(watcher.polling);
    EXPECT_EQ(watcher.buttons, 2) << "Cancel and OK";
    EXPECT_EQ(watcher.width, 350);
    EXPECT_EQ(counter.load(), 5u);
    app_->removeChores(&watcher, 0);
    browser->Release();
}

TEST_F(MediumPromptTest, WithoutACounterOnlyOkAndClosingGivesUp) {
    appframetest::Watchdog watchdog;
    DriveFolder drive(dir_.path(), nullptr);
    FXQFileBrowser* browser = FXQFileBrowser::create(nullptr, app_.get(), nullptr, 0);
    DialogWatcher watcher;
    watcher.app = app_.get();
    watcher.close = true;
    app_->addChoreLocked(&watcher, 1, nullptr, 0, false);
    EXPECT_EQ(AskFromWorker(&drive, fe_not_ready), static_cast<uint32_t>(fe_not_ready));
    EXPECT_TRUE(watcher.seen.load());
    EXPECT_FALSE(watcher.polling);
    EXPECT_EQ(watcher.buttons, 1);
    // Another status is handed back as it came, without a dialog.
    EXPECT_EQ(AskFromWorker(&drive, fe_read), static_cast<uint32_t>(fe_read));
    app_->removeChores(&watcher, 0);
    browser->Release();
}

TEST_F(MediumPromptTest, TheNewestLiveBrowserAnswers) {
    appframetest::Watchdog watchdog;
    DriveFolder drive(dir_.path(), nullptr);
    std::atomic<FXQFileBrowser*> answered{nullptr};
    auto* older = new NotingBrowser(app_.get(), &answered);
    auto* newer = new NotingBrowser(app_.get(), &answered);
    EXPECT_EQ(FXQFileBrowser::newest(), newer);
    EXPECT_EQ(AskFromWorker(&drive, fe_read), static_cast<uint32_t>(fe_read));
    EXPECT_EQ(answered.load(), newer);
    newer->Release();
    EXPECT_EQ(AskFromWorker(&drive, fe_read), static_cast<uint32_t>(fe_read));
    EXPECT_EQ(answered.load(), older);
    older->Release();
    EXPECT_EQ(FXQFileBrowser::newest(), nullptr);
    EXPECT_EQ(AskFromWorker(&drive, fe_not_ready), static_cast<uint32_t>(fe_not_ready)) << "no browser: unchanged";
}

}  // namespace

}  // namespace file_browser_thread_test
