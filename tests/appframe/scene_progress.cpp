// The progress, pending and finish scenes of appgallery.
#include "scene_progress.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "appframe/finish_dialog.h"
#include "appframe/pending_dialog.h"
#include "appframe/progress_dialog.h"
#include "appframe/quorvel_app.h"
#include "graphics/event.h"
#include "runtime/resources.h"
#include "toolkit/colors.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/root_desktop.h"

namespace progressscene {
namespace {

std::string progress_set_or(const gallerydriver::Options& options, const char* name, const char* fallback) {
    const std::string* found = nullptr;
    for (const auto& set : options.sets)
        if (set.first == name) found = &set.second;
    // The last setting of the name wins. The result is a copy, so it does not depend on the
    // options or on the fallback.
    return found ? *found : fallback;
}

uint32_t progress_set_number(const gallerydriver::Options& options, const char* name, const char* fallback) {
    // Base 0 lets the prefix choose the base: "0x320000" is hexadecimal, "25" decimal and "010" is
    // octal 8. Text that is no number gives 0.
    return static_cast<uint32_t>(std::strtoul(progress_set_or(options, name, fallback).c_str(), nullptr, 0));
}

std::string progress_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ---- progress

FXQuorvelApp* g_progress_app = nullptr;

// ---- pending

// The worker: one job per clock step, done while the GUI thread waits with
// the graphics lock let go, so the lines come out in a fixed order.
class PendingWorker {
public:
    // The thread starts here but touches the dialog only after the first runStep, because both
    // counters are 0 and its wait goes on.
    PendingWorker(FXQPendingDialog* dialog, uint32_t total, uint32_t step)
        : dialog_(dialog), total_(total), step_(step), thread_([this] { loop(); }) {}
    // Must be called with the graphics lock held, and returns with it held. The lock is let go for
    // the join: a worker inside one of the dialog's locked setters needs it to finish, and the
    // join would otherwise wait forever.
    ~PendingWorker() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        GrUnlock(false);
        thread_.join();
        GrLock();
    }
    // GUI thread, holding the graphics lock.
    void runStep() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            // Asks for one more job. The count changes under the mutex, so the worker cannot miss
            // it between testing its condition and going to sleep.
            ++asked_;
        }
        changed_.notify_all();
        // The worker's setters need the graphics lock, so waiting with it held would block both
        // threads.
        GrUnlock(false);
        {
            std::unique_lock<std::mutex> hold(mutex_);
            changed_.wait(hold, [this] { return done_ == asked_; });
        }
        // Taken again only after the mutex is released. The worker likewise drops the mutex before
        // it calls the dialog, so neither thread waits for one lock while holding the other.
        GrLock();
    }

private:
    void loop() {
        uint32_t progress = 0;
        bool first = true;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(mutex_);
                // The condition guards against stray wake-ups and against a notice sent before the
                // wait began. Quitting is looked at first, so a job still open at that moment is
                // dropped.
                changed_.wait(hold, [this] { return quit_ || done_ < asked_; });
                if (quit_) return;
            }
            // The first job sets the range and progress 0 and adds no step. With a total of 1000
            // and a step of 25, the second job gives 25, the third 50, and the 41st reaches 1000.
            if (first) {
                dialog_->setTotalRangeLocked(total_);
                dialog_->setTotalProgressLocked(0);
                first = false;
            } else {
                // The last step is cut to the total: 990 and a step of 25 give 1000, and further
                // jobs stay there.
                progress = progress + step_ < total_ ? progress + step_ : total_;
                dialog_->setTotalProgressLocked(progress);
            }
            {
                std::lock_guard<std::mutex> hold(mutex_);
                // Counted only after the setters have returned, so when runStep comes back the
                // dialog already has the new values.
                ++done_;
            }
            changed_.notify_all();
        }
    }

    FXQPendingDialog* dialog_;
    uint32_t total_;
    uint32_t step_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Jobs asked for and jobs done, both guarded by the mutex. Done never passes asked, and as
    // runStep waits for its job, it is at most one behind.
    uint64_t asked_ = 0;
    uint64_t done_ = 0;
    bool quit_ = false;
    // Declared last on purpose: members are initialised in this order, and the thread uses the
    // mutex, the condition and the counters as soon as it starts.
    std::thread thread_;
};

// Stands in for the resource opener and answers null for the banner's exact name; other names, and
// a null one, go on to open_resource.
i_file* open_without_banner_scene(const char* name) {
    if (name && std::strcmp(name, "banner.png") == 0) return nullptr;
    return open_resource(name);
}

// A timer of a millisecond: it fires once after each advance of the clock.
class PendingStepper : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_TIMEOUT) return 0;
        // The timer that fired is used up. Its pointer is cleared before the work starts, so that
        // TearDownPending removes only a timer that is still waiting.
        timer = nullptr;
        worker->runStep();
        print();
        // The timeout fires once, so each step sets the next, after the job is done and its lines
        // are printed.
        arm();
        return 1;
    }
    void arm() { timer = app->addTimeout(1, this, 1); }
    void print() {
        // The count, not the value, tells that an estimate was shown, so the same number of
        // seconds shown twice is printed twice. A missing estimate prints as -1.
        if (dialog->getShownCount() != shown_count) {
            shown_count = dialog->getShownCount();
            std::printf("estimate %lld\n", static_cast<long long>(dialog->getShownEstimate().value_or(-1)));
        }
        const FXWString text = dialog->getTimeLabel()->getText();
        if (text != time_text) {
            time_text = text;
            std::printf("time %s\n", progress_utf8(text).c_str());
        }
        std::fflush(stdout);
    }

    // These three pointers are borrowed and must be set before the timer is armed. Timer is null
    // whenever none is waiting.
    FXApp* app = nullptr;
    FXQPendingDialog* dialog = nullptr;
    PendingWorker* worker = nullptr;
    FXTimer* timer = nullptr;
    uint64_t shown_count = 0;
    FXWString time_text;
};

// Teal: no picture of the dialog has it.
constexpr FXColor kSceneBannerColor = 0xFF808020;
FXQPendingDialog* g_pending = nullptr;
PendingWorker* g_pending_worker = nullptr;
PendingStepper* g_pending_stepper = nullptr;

// ---- finish

FXQFinishDialog* g_finish = nullptr;
FXIcon* g_finish_banner = nullptr;

// A banner of the scene's own: bands of blue growing lighter downwards.
FXIcon* finish_banner(FXApp& app) {
    constexpr int32_t kWidth = 96;
    constexpr int32_t kHeight = 240;
    auto* icon = new FXIcon(&app, nullptr, 0, IMAGE_OWNED | IMAGE_KEEP | IMAGE_ALPHA, kWidth, kHeight);
    uint8_t* pixels = icon->getData();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            // Ten bands of 24 rows, numbered 0 to 9. In the last one the bytes are 20 + 180 = 200,
            // 40 + 162 = 202 and 120 + 108 = 228, so none passes 255.
            const int32_t band = y / 24;
            p[0] = static_cast<uint8_t>(20 + 20 * band);
            p[1] = static_cast<uint8_t>(40 + 18 * band);
            p[2] = static_cast<uint8_t>(120 + 12 * band);
            p[3] = 255;
        }
    return icon;
}

}  // namespace

bool BuildProgress(FXQuorvelApp& app, const gallerydriver::Options&) {
    FXRootMDIClient::of(&app);
    g_progress_app = &app;
    // Opens the level that TearDownProgress closes with endProgress; the record is shown inside
    // it.
    app.beginProgress();
    FXQuorvelApp::progressInfo record;
    record.flags = FXQuorvelApp::PROGRESS_TEXT | FXQuorvelApp::PROGRESS_VALUE;
    record.text = FXWString(u"Reading the disks and their partitions");
    record.value = 40;
    app.showProgress(record);
    return true;
}

void ReportProgress() {
    // The window is asked for at each report and not kept, since the application may have none, or
    // another one, by then.
    FXWindow* window = g_progress_app ? g_progress_app->getProgressWindow() : nullptr;
    if (!window) {
        std::printf("window none\n");
        return;
    }
    std::printf("window %s %dx%d\n", dynamic_cast<FXQSplashDialog*>(window) ? "splash" : "plain", window->getWidth(),
                window->getHeight());
}

void TearDownProgress() {
    if (g_progress_app) g_progress_app->endProgress(0);
    g_progress_app = nullptr;
}

bool BuildPending(FXQuorvelApp& app, const gallerydriver::Options& options) {
    FXRootMDIClient::of(&app);
    // Decorated as the disk applications make it.
    const uint32_t options_word = progress_set_number(options, "options", "0x320000");
    const uint32_t total = progress_set_number(options, "total", "1000");
    const uint32_t step = progress_set_number(options, "step", "25");
    const bool banner = progress_set_or(options, "banner", "1") != "0";

    g_pending = new FXQPendingDialog(app.getRootWindow(), FXWString(u"Erasing"), options_word, 0, 0, 0, 0, 10, 10,
                                     10, 10, 4, 4);
    // A colour set in the application wins; the scene's own is used only when that one is 0.
    g_pending->setBannerColor(app.getPendingBannerColor() ? app.getPendingBannerColor() : kSceneBannerColor);
    const resource_opener saved = resource_open_hook;
    // The hook is global, so it is swapped just for the create call, where the dialog loads its
    // pictures, and put back right after it.
    if (!banner) resource_open_hook = open_without_banner_scene;
    g_pending->create();
    resource_open_hook = saved;
    g_pending->setTextLocked(FXWString(u"<b>Erasing disk 1</b>\nEvery sector is overwritten, then read back."));
    // Showing a step resets the status line: the status comes after it.
    g_pending->showStepBarLocked();
    g_pending->setStatusLocked(FXWString(u"Disk 1: pass 1 of 3"));
    g_pending->setRangeLocked(100);
    g_pending->setProgressLocked(60);
    g_pending->showPlaced(PLACEMENT_OWNER);
    // Makes the dialog modal without running a loop, so Build can return. TearDownPending ends it.
    app.beginModal(g_pending);

    // The worker comes after the dialog is filled and shown, so the settings above are in place
    // before its first job.
    g_pending_worker = new PendingWorker(g_pending, total, step);
    g_pending_stepper = new PendingStepper;
    g_pending_stepper->app = &app;
    g_pending_stepper->dialog = g_pending;
    g_pending_stepper->worker = g_pending_worker;
    // The total and progress 0, before the first advance.
    g_pending_worker->runStep();
    g_pending_stepper->print();
    g_pending_stepper->arm();
    return true;
}

void ReportPending() {
    if (!g_pending) return;
    std::printf("dialog %dx%d\n", g_pending->getWidth(), g_pending->getHeight());
    std::printf("closeRequested %d\n", g_pending->isCloseRequested() ? 1 : 0);
}

void TearDownPending() {
    // The worker goes first because its thread calls the dialog. Then the waiting timer is removed
    // before the stepper it would call is deleted. The dialog comes last, once neither of them can
    // reach it.
    delete g_pending_worker;
    g_pending_worker = nullptr;
    if (g_pending_stepper && g_pending_stepper->timer) g_pending_stepper->app->removeTimeout(g_pending_stepper->timer);
    delete g_pending_stepper;
    g_pending_stepper = nullptr;
    if (!g_pending) return;
    FXApp* app = g_pending->getApp();
    g_pending->closeQuestion();
    // The dialog may have left its modal state already, so this is asked before ending it.
    if (app->isModal(g_pending)) app->endModal(g_pending);
    g_pending->destroy();
    delete g_pending;
    g_pending = nullptr;
}

bool BuildFinish(FXQuorvelApp& app, const gallerydriver::Options& options) {
    FXRootMDIClient::of(&app);
    const bool ok = progress_set_or(options, "button", "0") == "1";
    if (progress_set_or(options, "banner", "0") == "1") g_finish_banner = finish_banner(app);
    g_finish = new FXQFinishDialog(app.getRootWindow(), FXWString(u"Erasure finished"),
                                   FXWString(u"<b>All chosen disks were erased and verified.</b>\nThe report lists "
                                             u"every pass."),
                                   g_finish_banner, ok);
    // Runs the dialog's own loop, so Build returns only after the dialog is answered. The object
    // is kept afterwards for ReportFinish to read its button and place.
    const int32_t result = g_finish->execute(PLACEMENT_OWNER);
    std::printf("result %d\n", result);
    return true;
}

void ReportFinish() {
    if (!g_finish) return;
    // The row's first child need not be a button, and the row may be empty; the cast then gives
    // null and "none" is printed.
    auto* button = dynamic_cast<FXButton*>(g_finish->getButtonRow()->getFirst());
    std::printf("button %s\n", button ? progress_utf8(button->getText()).c_str() : "none");
    std::printf("dialog %d %d %dx%d\n", g_finish->getX(), g_finish->getY(), g_finish->getWidth(),
                g_finish->getHeight());
}

void TearDownFinish() {
    // The dialog was given the banner but the scene owns it, so the picture is deleted only after
    // the dialog that shows it.
    delete g_finish;
    g_finish = nullptr;
    delete g_finish_banner;
    g_finish_banner = nullptr;
}

}  // namespace progressscene
