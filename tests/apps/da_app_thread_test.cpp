// The disk-tool application's workers against its GUI thread, on the real
// clock: the loop stays live while the scan runs, a worker's question is
// answered on the GUI thread, notices from several threads collapse, a
// commit's step notices never wait for the screen, a rescan that
// reports changes itself comes to an end, and no view reads the disks
// while a rescan rebuilds them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "appframe/message_box.h"
#include "disk/discovery.h"
#include "disk/disk_u.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "graphics/event.h"
#include "disktools/da_pending_dialog.h"
#include "disktools/user_da_operation.h"
#include "diskviews/da_graph_view.h"
#include "toolkit/shell.h"
#include "runtime/message_catalogue.h"
#include "disktools_fixture.h"
#include "watchdog.h"

namespace da_app_thread_test {

using disktoolstest::Answerer;

class TimerCounter : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) == SEL_TIMEOUT) {
            ++fired;
            if (!stopped) timer = app->addTimeout(20, this, 1);
        }
        return 1;
    }
    FXApp* app = nullptr;
    FXTimer* timer = nullptr;
    bool stopped = false;
    std::atomic<int> fired{0};
};

// Answers on which thread the question ran, and rescans with a notice of
// its own in the middle.
class ThreadApp : public disktoolstest::TestDaApp {
public:
    int onDiskError(da_value disk, int operation, da_sector sector, da_value extra) override {
        ++asked;
        return FXQDaApp::onDiskError(disk, operation, sector, extra);
    }
    uint32_t rescanDisks() override {
        if (notify_during_rescan.exchange(false)) da_call_disks_changed_hook();
        FXQDaApp::rescanDisks();
        return 1;  // the holders changed
    }
    uint32_t getInitFlags() override { return init_flags; }
    void onStepProgress(uint64_t done, uint64_t total) override {
        ++step_updates;
        step_shown = done;
        FXQDaApp::onStepProgress(done, total);
    }
    std::atomic<bool> notify_during_rescan{false};
    std::atomic<int> step_updates{0};
    std::atomic<uint64_t> step_shown{0};
    std::atomic<int> asked{0};
    uint32_t init_flags = 0;
};

class DaAppThreadTest : public ::testing::Test {
protected:
    DaAppThreadTest() {
        previous_clock_ = fxsetclock(nullptr);
        previous_wait_ = fxseteventwait(nullptr);
        image_ = dir_.file("disk.img");
        std::ofstream file(image_, std::ios::binary);
        file.seekp(8 * 1024 * 1024 - 1);
        file.put('\0');
    }
    ~DaAppThreadTest() override {
        if (app_) {
            app_->destroy();
            app_.reset();
        }
        disktoolstest::AllowOnly({});
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }
    // A scan over the test's image; each disk takes `delay` to be made, or,
    // with timers, until they have fired three times (judged by the count,
    // not by the clock, so a busy machine cannot fail it).
    ThreadApp& Create(std::chrono::milliseconds delay, TimerCounter* timers = nullptr, uint32_t init_flags = 0) {
        discovery_config config;
        config.allow_list = std::vector<std::string>{image_};
        config.devfs_roots.clear();
        config.sys_root = config.proc_root = config.cmdline_path = config.memory_path = "/nonexistent";
        config.disk_maker = [delay, timers](const std::string& path, bool skip) {
            std::this_thread::sleep_for(delay);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (timers && timers->fired < 3 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            bool success = false;
            auto disk = std::make_unique<disk_u>(path, skip, &success);
            return success ? disk.release() : nullptr;
        };
        da_set_discovery_config(config);
        app_ = std::make_unique<ThreadApp>();
        app_->init_flags = init_flags;
        GrSetPlatform(GrMemoryFramebuffer::Preset(640, 480, 32), std::make_unique<GrTestConsole>());
        EXPECT_TRUE(app_->openScreen());
        app_->scan = true;
        if (timers) {
            timers->app = app_.get();
            timers->timer = app_->addTimeout(20, timers, 1);
        }
        app_->create();
        return *app_;
    }
    static void RunChores(FXQuorvelApp& app) {
        while (app.runExtraChore()) {
        }
    }

    appframetest::Watchdog watchdog_;
    wipertest::TempDir dir_;
    std::string image_;
    std::unique_ptr<ThreadApp> app_;

private:
    FXClock previous_clock_;
    FXEventWait previous_wait_;
};

TEST_F(DaAppThreadTest, TimersFireWhileTheScanRuns) {
    TimerCounter timers;
    ThreadApp& app = Create(std::chrono::milliseconds(0), &timers);
    EXPECT_FALSE(app.failed());
    EXPECT_GE(timers.fired, 3);
    timers.stopped = true;
    app.removeTimeout(timers.timer);
}

int AskFromWorker(void*) { return da_call_io_error_hook(0, 3, 77, 0); }

// The worker waits while the box runs in GUI context (under the GUI lock)
// and gets the pressed button's answer.
TEST_F(DaAppThreadTest, AWorkersQuestionIsAnsweredInGuiContext) {
    ThreadApp& app = Create(std::chrono::milliseconds(0));
    Answerer answerer(&app, "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_IGNORE);
    EXPECT_EQ(app.runInThread(&AskFromWorker, nullptr), std::optional<int32_t>(FXQFdiskApp::DISK_ERROR_IGNORE));
    EXPECT_EQ(app.asked, 1);
    EXPECT_EQ(answerer.seen.text, "Sector 77 of disk 0 could not be written.");
}

TEST_F(DaAppThreadTest, NoticesFromTwoThreadsGiveOneRun) {
    ThreadApp& app = Create(std::chrono::milliseconds(0));
    std::thread a([] { da_call_disks_changed_hook(); });
    std::thread b([] { da_call_disks_changed_hook(); });
    a.join();
    b.join();
    RunChores(app);
    EXPECT_EQ(app.disks_changed, 1);
}

// The notice that comes during the rescan waits for its end, then runs
// once more: no deadlock, and never two threads in the library.
TEST_F(DaAppThreadTest, ARescanThatReportsChangesEnds) {
    ThreadApp& app = Create(std::chrono::milliseconds(0));
    app.notify_during_rescan = true;
    da_call_disks_changed_hook();
    // A count of rounds ran out on a busy machine; the deadline only stops a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (app.disks_changed < 2 && std::chrono::steady_clock::now() < deadline) {
        RunChores(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(app.disks_changed, 2);
    EXPECT_FALSE(app.libraryBusy());
}

// On the committing worker: the engine reports an error, then the user
// confirms a cancel while the operation still runs.
class ReportThenCancel : public FXQUserDAOperation {
public:
    uint32_t execute() override {
        da_call_error_hook(0, 0, 23, 7, "Format impossible", 0);
        app->callGuiLocked(
            [](void* data) -> int32_t {
                static_cast<FXQDaApp*>(data)->pendingDialog()->requestClose();
                return 0;
            },
            app);
        return 0;
    }
    FXQDaApp* app = nullptr;
};

// On the committing worker: a thousand step notices while another thread
// holds the GUI lock, so the screen cannot take any of them.
class NoticesWhileTheScreenIsHeld : public FXQUserDAOperation {
public:
    uint32_t execute() override {
        std::atomic<bool> held{false}, sent{false};
        std::thread holder([&] {
            GrLock();
            held = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!sent && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *sent_while_held = sent.load();
            GrUnlock(true);
        });
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (uint64_t done = 1; done <= kNotices; ++done) da_call_step_progress_hook(done, kNotices);
        sent = true;
        holder.join();
        // The last figures reach the dialog once the screen is free.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app->step_shown != kNotices && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
    static constexpr uint64_t kNotices = 1000;
    ThreadApp* app = nullptr;
    bool* sent_while_held = nullptr;  // the test's: the run's release deletes the operation
};

// The wipe never waits for the screen: its notices are kept and merge, and
// the dialog shows the latest when it can.
TEST_F(DaAppThreadTest, StepNoticesMergeAndNeverWaitForTheScreen) {
    ThreadApp& app = Create(std::chrono::milliseconds(0), nullptr, 0x100);  // commands logged
    ASSERT_FALSE(app.failed());
    bool sent_while_held = false;
    auto* operation = new NoticesWhileTheScreenIsHeld;
    operation->app = &app;
    operation->sent_while_held = &sent_while_held;
    const int32_t id = operation->id;
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_DISK_NUMBER, 1);
    operation->setKey(static_cast<uint32_t>(da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(id))));
    const bool queued = da_get_value(DA_ERROR) == DA_OK;
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    ASSERT_TRUE(queued);
    EXPECT_EQ(app.runPending(), 0);
    if (FXQUserDAOperation::findById(id) != FXQUserDAOperation::end()) delete operation;
    EXPECT_TRUE(sent_while_held) << "a notice waited for the GUI lock";
    EXPECT_EQ(app.step_shown, NoticesWhileTheScreenIsHeld::kNotices);
    EXPECT_GE(app.step_updates, 1);
    EXPECT_LE(app.step_updates, 2) << "the notices did not merge";
}

// A cancel after an engine error keeps that error's code and text.
TEST_F(DaAppThreadTest, ACancelAfterAReportedErrorAnswersItsCode) {
    ThreadApp& app = Create(std::chrono::milliseconds(0), nullptr, 0x100);  // commands logged
    ASSERT_FALSE(app.failed());
    // The run's release deletes it.
    auto* operation = new ReportThenCancel;
    operation->app = &app;
    const int32_t id = operation->id;
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_DISK_NUMBER, 1);
    operation->setKey(static_cast<uint32_t>(da_command(DA_QUEUE_USER_OPERATION, static_cast<da_value>(id))));
    const bool queued = da_get_value(DA_ERROR) == DA_OK;
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    ASSERT_TRUE(queued);
    EXPECT_EQ(app.runPending(), 7);
    if (FXQUserDAOperation::findById(id) != FXQUserDAOperation::end()) delete operation;
    std::string text;
    app.getErrorText(0, nullptr).toUTF8String(text);
    std::string expected;
    icu::UnicodeString(Processor::message_text(1457)).toUTF8String(expected);
    EXPECT_EQ(text, expected);
}

// Counts its refreshes, and those that came while the library worked on a
// worker.
class CountingGraphView : public FXQDaGraphView {
public:
    CountingGraphView(FXComposite* parent, FXQDaBrowser* browser, FXQDaApp* app)
        : FXQDaGraphView(parent, browser, 0), app_(app) {}
    void refresh(uint32_t flags) override {
        ++refreshes;
        if (app_->libraryBusy()) ++while_busy;
        FXQDaGraphView::refresh(flags);
    }
    int refreshes = 0;
    int while_busy = 0;

private:
    FXQDaApp* app_;
};

// A chore that queues itself again and each time tells the browser that
// everything changed, so that the view has a refresh waiting at every
// step of the loop.
class Invalidator : public FXObject {
public:
    Invalidator(FXQuorvelApp* app, FXQBrowser* browser) : app_(app), browser_(browser) { queue(); }
    ~Invalidator() override { app_->removeChores(this, 0); }
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        browser_->invalidate(BROWSER_REBUILD);
        queue();
        return 1;
    }

private:
    void queue() { app_->addChoreLocked(this, 1, nullptr, 0, false); }
    FXQuorvelApp* app_;
    FXQBrowser* browser_;
};

// Sector 0 of an image that sfdisk gave this table.
std::vector<char> TableSector(const std::string& path, const std::string& table) {
    if (wipertest::run_command("truncate -s 8M " + path + " && printf 'label: dos\\n" + table +
                               "' | sfdisk -q --force --no-reread --no-tell-kernel " + path + " >/dev/null 2>&1") != 0)
        return {};
    std::vector<char> sector(512);
    std::ifstream file(path, std::ios::binary);
    file.read(sector.data(), static_cast<std::streamsize>(sector.size()));
    return file ? sector : std::vector<char>{};
}

// The disks are read again, over and over, each time with another table,
// while the graph view has a refresh waiting at every step: the view waits
// for each rescan and refreshes after it, and shows the last table.
TEST_F(DaAppThreadTest, NoViewReadsTheDisksWhileARescanRebuildsThem) {
    if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
    const std::vector<char> tables[] = {
        TableSector(dir_.file("one.img"), "start=2048, size=4096, type=83\\n"),
        TableSector(dir_.file("three.img"),
                    "start=2048, size=2048, type=83\\nstart=4096, size=2048, type=83\\n"
                    "start=6144, size=2048, type=83\\n"),
    };
    ASSERT_FALSE(tables[0].empty());
    ASSERT_FALSE(tables[1].empty());
    auto write_table = [&](const std::vector<char>& sector) {
        const int fd = ::open(image_.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, sector.data(), sector.size(), 0), static_cast<ssize_t>(sector.size()));
        ::close(fd);
    };
    write_table(tables[0]);
    ThreadApp& app = Create(std::chrono::milliseconds(0));
    ASSERT_FALSE(app.failed());
    da_command(DA_WATCH_DISK_CHANGES, 1);

    disktoolstest::BrowserRef browser(new FXQDaBrowser(&app, nullptr, 0));
    auto* shell = new FXShell(&app, 0, 0, 0, 640, 480);
    auto* view = new CountingGraphView(shell, browser.get(), &app);
    view->position(0, 0, 640, 480);
    shell->create();
    shell->show();
    app.refresh();
    app.runPendingEvents(nullptr);
    ASSERT_GT(view->refreshes, 0);

    constexpr int kRescans = 60;
    {
        Invalidator invalidator(&app, browser.get());
        for (int i = 0; i < kRescans; ++i) {
            write_table(tables[(i + 1) % 2]);
            app.onDisksChanged();
        }
    }
    EXPECT_EQ(view->while_busy, 0) << "of " << view->refreshes << " refreshes";

    // Once the rescans are over the view shows the table last written.
    app.refresh();
    app.runPendingEvents(nullptr);
    size_t partitions = 0;
    for (auto it = view->begin(); !it.isEnd(); view->next(it))
        if (auto* box = dynamic_cast<FXQDaGraphHolderItem*>(it.element()))
            if (box->getBrowserItem()->getKind() >= FXQDaBrowserItem::KIND_PRIMARY) ++partitions;
    const size_t written[] = {1, 3};
    EXPECT_EQ(partitions, written[kRescans % 2]);
    delete shell;
}

}  // namespace da_app_thread_test
