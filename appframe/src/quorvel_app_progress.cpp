// Progress from any thread: levels, the progress window (the splash during
// start-up, the plain dialog afterwards), records and further receivers.
#include <cstdlib>
#include <thread>
#include <vector>

#include "appframe/progress_dialog.h"
#include "appframe/quorvel_app.h"
#include "runtime/message_catalogue.h"
#include "runtime/mutex.h"
#include "runtime/resources.h"
#include "toolkit/message_types.h"
#include "toolkit/png_image.h"
#include "toolkit/window.h"

namespace {

constexpr uint32_t kPlainProgressOptions = 0x20220000;
constexpr int32_t kPlainProgressWidth = 250;
constexpr uint32_t kSplashImageOptions = 24;

// Either flag is enough to keep the flags gathered from earlier records.
constexpr uint32_t kKeepAccumulated =
    FXQuorvelApp::PROGRESS_KEEP_SUPPRESSED | FXQuorvelApp::PROGRESS_KEEP_SUPPRESSED_TOO;

// The bar is hidden unless the record has a value or asks to keep it; keep alone leaves the bar as
// it was. An icon wins over an image when both flags are set, and frames or delay count as 0
// without their flags.
void forward_progress_record(FXQProgressBase* target, const FXQuorvelApp::progressInfo& record, bool show) {
    const uint32_t flags = record.flags;
    if (flags & FXQuorvelApp::PROGRESS_TEXT) target->setText(record.text);
    if (!(flags & (FXQuorvelApp::PROGRESS_VALUE | FXQuorvelApp::PROGRESS_KEEP_BAR)))
        target->hideBar();
    else if (flags & FXQuorvelApp::PROGRESS_VALUE)
        target->setProgress(record.value);
    if (flags & FXQuorvelApp::PROGRESS_ICON)
        target->setIcon(record.icon);
    else if (flags & FXQuorvelApp::PROGRESS_IMAGE)
        target->setAnimation(record.image, (flags & FXQuorvelApp::PROGRESS_FRAMES) ? record.frames : 0,
                             (flags & FXQuorvelApp::PROGRESS_DELAY) ? record.delay : 0);
    // Comes last, so the window appears with its new content already in place.
    if (show) {
        target->createWindow();
        target->showWindow();
    }
}

// Carries the arguments through callGuiLocked's single pointer. It refers to the caller's record
// without a copy, which holds because the call is over before the caller goes on.
struct ProgressCall {
    FXQuorvelApp* app;
    int32_t level;
    const FXQuorvelApp::progressInfo* record;
};

}  // namespace

// Returns the new level, or 0 when progress is suppressed.
int32_t FXQuorvelApp::beginProgress() {
    ProgressCall call{this, 0, nullptr};
    return callGuiLocked([](void* data) -> int32_t {
        auto* c = static_cast<ProgressCall*>(data);
        return c->app->beginProgressGui();
    }, &call);
}

int32_t FXQuorvelApp::endProgress(int32_t level) {
    ProgressCall call{this, level, nullptr};
    return callGuiLocked([](void* data) -> int32_t {
        auto* c = static_cast<ProgressCall*>(data);
        return c->app->endProgressGui(c->level);
    }, &call);
}

// Handles pending events afterwards so that the change can be seen, unless the record forbids it.
// From a thread other than the GUI's, runPendingEvents just wakes the loop.
int32_t FXQuorvelApp::showProgress(const progressInfo& record) {
    ProgressCall call{this, 0, &record};
    const int32_t answer = callGuiLocked([](void* data) -> int32_t {
        auto* c = static_cast<ProgressCall*>(data);
        return c->app->showProgressGui(*c->record);
    }, &call);
    if (!(record.flags & PROGRESS_NO_EVENTS)) runPendingEvents(nullptr);
    return answer;
}

void FXQuorvelApp::addProgressReceiver(FXQProgressBase* receiver) {
    if (!receiver) return;
    Processor::MutexLock hold(choreMutex.get());
    progressReceivers.insert(receiver);
}

// Erasing first keeps a new delivery to this receiver from starting. If another thread is telling
// it at that moment, this waits, releasing the mutex between looks, until the mark no longer names
// it. Do not call it while holding anything the receiver needs to finish.
void FXQuorvelApp::removeProgressReceiver(FXQProgressBase* receiver) {
    for (;;) {
        {
            Processor::MutexLock hold(choreMutex.get());
            progressReceivers.erase(receiver);
            // A receiver that removes itself while it is told goes on.
            if (progressDelivery_ != receiver ||
                Processor::Thread::SameThread(progressDeliverer_, Processor::Thread::CurrentId()))
                return;
        }
        std::this_thread::yield();
    }
}

FXQProgressBase* FXQuorvelApp::createProgress() {
    return new FXQProgressDialog(getRootWindow(), FXWString(Processor::message_text(183)), kPlainProgressOptions, 0,
                                 0, kPlainProgressWidth, 0);
}

// Falls back to the plain dialog when the picture cannot be loaded. The picture is made outside
// the image caches and handed to the splash, so the application's destructor does not free it.
FXQProgressBase* FXQuorvelApp::createSplash() {
    size_t size = 0;
    void* data = load_resource("splash.png", &size);
    if (!data) return createProgress();
    auto* picture = new FXPNGImage(this, data, size, kSplashImageOptions, 1, 1);
    std::free(data);
    return new FXQSplashDialog(getRootWindow(), FXWString(Processor::message_text(183)), picture,
                               FXQSplashDialog::SPLASH_OWNS_PICTURE);
}

// Null when there is no progress window, so callers must test the result.
FXQProgressBase* FXQuorvelApp::progressInterface() const { return dynamic_cast<FXQProgressBase*>(progressWindow); }

void FXQuorvelApp::openProgressWindow() {
    if (progressWindow) return;
    FXQProgressBase* made = running_ ? createProgress() : createSplash();
    progressWindow = dynamic_cast<FXWindow*>(made);
    // An object that is no window cannot be kept in progressWindow and is deleted here; the
    // callers then go on without a progress window.
    if (!progressWindow) delete made;
}

int32_t FXQuorvelApp::beginProgressGui() {
    if (progressFlags & PROGRESS_SUPPRESS) return 0;
    // Only the outermost level opens the window and makes it modal; nested calls merely count up.
    if (progressLevel == 0) {
        openProgressWindow();
        if (progressWindow) beginModal(progressWindow);
    }
    return ++progressLevel;
}

// Level 0 steps down by one, any other value first sets the level: from 3, an argument of 0 leads
// to 2, while 1 leads to 0 and closes the window at once. Negative levels end as 0.
int32_t FXQuorvelApp::endProgressGui(int32_t level) {
    if (level != 0) progressLevel = level;
    if (progressLevel > 0) --progressLevel;
    if (progressLevel < 0) progressLevel = 0;
    // Also closes a window that showProgress opened without a beginProgress, since the level is 0
    // then too.
    if (progressLevel == 0 && progressWindow) {
        std::vector<FXQProgressBase*> receivers;
        {
            Processor::MutexLock hold(choreMutex.get());
            receivers.assign(progressReceivers.begin(), progressReceivers.end());
        }
        for (FXQProgressBase* receiver : receivers) receiver->hideWindow();
        FXWindow* window = progressWindow;
        // Cleared before the window is destroyed, so a windowDestroyed call on the way does not
        // delete it a second time.
        progressWindow = nullptr;
        endModal(window);
        window->destroy();
        delete window;
    }
    return 0;
}

int32_t FXQuorvelApp::showProgressGui(const progressInfo& record) {
    const uint32_t flags = record.flags;
    if (!(flags & PROGRESS_NO_RECEIVERS)) {
        // Other threads add and remove receivers: walk a copy, and tell
        // each one only while it is still there, marked as being told so
        // that its removal waits.
        std::vector<FXQProgressBase*> receivers;
        {
            Processor::MutexLock hold(choreMutex.get());
            receivers.assign(progressReceivers.begin(), progressReceivers.end());
        }
        for (FXQProgressBase* receiver : receivers) {
            FXQProgressBase* outer = nullptr;
            {
                Processor::MutexLock hold(choreMutex.get());
                // Looked up again because the receiver may have been removed since the copy was
                // made; its pointer must not be used then.
                if (!progressReceivers.count(receiver)) continue;
                outer = progressDelivery_;
                progressDelivery_ = receiver;
                progressDeliverer_ = Processor::Thread::CurrentId();
            }
            // A record shown from inside a receiver nests: the outer mark
            // comes back afterwards.
            struct Told {
                FXQuorvelApp* app;
                FXQProgressBase* outer;
                // As a destructor it restores the outer mark on every way out of the step, an
                // exception included, so a waiting removal is not held up for good.
                ~Told() {
                    Processor::MutexLock hold(app->choreMutex.get());
                    app->progressDelivery_ = outer;
                }
            } told{this, outer};
            // A receiver whose window is disabled still gets the content but is not brought up.
            forward_progress_record(receiver, record, receiver->isEnabledWindow());
        }
    }
    openProgressWindow();
    bool show = true;
    if (flags & (PROGRESS_NO_SHOW | PROGRESS_SUPPRESS)) show = false;
    // An earlier suppression goes on for records that keep the gathered flags, though their
    // content is still passed to the window.
    if ((flags & kKeepAccumulated) && (progressFlags & PROGRESS_SUPPRESS)) show = false;
    if (FXQProgressBase* target = progressInterface()) forward_progress_record(target, record, show);
    // A record without a keep flag starts afresh: after one with PROGRESS_SUPPRESS, a keeping
    // record stays hidden, while a plain text record wipes the suppression, is shown, and lets
    // beginProgress open levels again.
    if (!(flags & kKeepAccumulated)) progressFlags = 0;
    progressFlags |= flags;
    return 1;
}

long FXQuorvelApp::onProgressTimer(FXObject*, FXSelector, void*) {
    // The timer has fired, so the field is cleared and the destructor has nothing to remove.
    progressTimer = nullptr;
    beginWaitCursor();
    progressInfo record;
    // The flag keeps this late record from showing a window that was suppressed earlier. With no
    // value and no request to keep the bar, the bar is hidden.
    record.flags = PROGRESS_KEEP_SUPPRESSED;
    showProgress(record);
    return 1;
}
