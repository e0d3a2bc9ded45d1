// The run of the pending operations and the engine's notices on the GUI
// thread.
#include <unicode/unistr.h>

#include <cstring>
#include <memory>

#include "appframe/icon_animation.h"
#include "appframe/pending_dialog.h"
#include "appframe/progress_dialog.h"
#include "appframe/quorvel_app.h"
#include "da_app_calls.h"
#include "diskaccess/cancel.h"
#include "diskaccess/front.h"
#include "diskaccess/operation_list.h"
#include "disktools/da_app.h"
#include "disktools/da_pending_dialog.h"
#include "runtime/converter.h"
#include "runtime/message_catalogue.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/image.h"
#include "widgets/top_window.h"

namespace {

// The closing step of a commit, which reads the disks again.
constexpr uint32_t kCommitClosingStep = 265;
// A run that failed with no error reported: a code of no table, so its
// text is the general failure.
constexpr int32_t kUnreportedFailure = 1;
// The progress record of the engine's progress outside the dialog.
constexpr uint32_t kEngineProgressFlags = 0x40001;
constexpr uint32_t kEngineProgressEnd = 0x40002;
constexpr uint32_t kPendingOptions = 0x320000;
constexpr int32_t kPendingMargin = 10;
constexpr int32_t kPendingSpacing = 4;
constexpr const char* kProgressStripName = "disk_progress_strip.png";
constexpr int32_t kProgressStripFrames = 14;  // 448 pixels, frames of 32
constexpr uint32_t kProgressStripOptions = 16;  // what the application's cache makes of 0
// The shortest time between two step-progress updates of the dialog; the
// last notice of a step always goes.
constexpr std::chrono::milliseconds kStepInterval{40};

}  // namespace

FXQDaPendingDialog* FXQDaApp::createPendingDialog() {
    auto* dialog = new FXQDaPendingDialog(getRootWindow(), FXWString(Processor::message_text(1609)), kPendingOptions,
                                          0, 0, 0, 0, kPendingMargin, kPendingMargin, kPendingMargin, kPendingMargin,
                                          kPendingSpacing, kPendingSpacing);
    dialog->setBannerColor(getPendingBannerColor());
    return dialog;
}

bool FXQDaApp::showPendingDialog() {
    if (pending_) return true;
    pending_ = createPendingDialog();
    if (!pending_) return false;
    pending_->create();
    pending_->setTextLocked(FXWString(Processor::message_text(1174)));
    pending_->showPlaced(PLACEMENT_OWNER);
    // Painted whole now, bars and button included: the worker that starts
    // next changes its parts from the first moment on.
    pending_->updateWhole();
    beginModal(pending_);
    if (!(pending_->getOptions() & kPendingNoWaitCursor)) beginWaitCursor();
    return true;
}

bool FXQDaApp::buildOperationList() {
    DaProcessor::BuildOperationList(0, 0);
    return true;
}

void FXQDaApp::clearOperationList() { DaProcessor::ClearOperationList(); }

bool FXQDaApp::beginCommit() { return DaProcessor::Commit::Begin(); }

bool FXQDaApp::Begin() { return beginCommit(); }

// On the worker: the whole commit between the runner's Begin and End, so
// the runner's handlers carry its notices; the answer says whether it
// failed, reported or not.
uint32_t FXQDaApp::commit() {
    if (!Begin()) return kUnreportedFailure;
    const bool ok = RunCommit();
    End();
    DaProcessor::CommitStatus status;
    status.flags = DaProcessor::CommitStatus::state_bit;
    GetStatus(status);
    if (ok && status.state == DaProcessor::CommitStatus::state_done) return 0;
    return status.state == DaProcessor::CommitStatus::state_cancelled ? kCancelledResult : kUnreportedFailure;
}

int FXQDaApp::commitWorker(void* data) {
    auto* app = static_cast<FXQDaApp*>(data);
    app->commit_result_ = app->commit();
    app->wakeEventLoop();
    return 0;
}

int32_t FXQDaApp::runPending() {
    last_error_code_ = 0;
    last_error_text_.remove();
    commit_result_ = 0;
    // No dialog, no run: that is never a success.
    if (!showPendingDialog()) return last_error_code_ != 0 ? last_error_code_ : kUnreportedFailure;
    beginLibraryWork();
    if (buildOperationList()) {
        if (!runInThread(&FXQDaApp::commitWorker, this)) commitWorker(this);
        clearOperationList();
    }
    endLibraryWork();
    if (!(pending_->getOptions() & kPendingNoWaitCursor)) endWaitCursor();
    int32_t result = last_error_code_;
    // A confirmed cancel stays a cancel, also when the closing step cleared
    // the front's flag; a failure nobody reported is still a failure.
    if (result == 0 && (pending_->isCloseRequested() || commit_result_ == kCancelledResult))
        result = kCancelledResult;
    if (result == 0 && commit_result_ != 0) result = static_cast<int32_t>(commit_result_);
    // The failure's own code: its text is then the report's or the general one.
    if (last_error_code_ == 0) last_error_code_ = result;
    forgetStepProgress();
    pending_->closeQuestion();
    endModal(pending_);
    pending_->destroy();
    delete pending_;
    pending_ = nullptr;
    return result;
}

// --- the runner's handlers, on the committing thread ------------------------------------------

int FXQDaApp::AskDiskError(da_value disk, int operation, da_sector sector, da_value owner) {
    if (IsCancelled()) return DISK_ERROR_ABORT;
    const int answer = disktools::CallOnGui(this, [&] { return onDiskError(disk, operation, sector, owner); });
    return IsCancelled() ? DISK_ERROR_ABORT : answer;
}

int FXQDaApp::AskLock(da_value holder, uint32_t flags, const char* name) {
    return disktools::CallOnGui(this, [&] { return onDiskLockFailed(holder, flags, name); });
}

void FXQDaApp::OnLockProgress(da_value holder, uint64_t done, uint64_t total) {
    DaProcessor::Commit::OnLockProgress(holder, done, total);
    disktools::CallOnGui(this, [&] { return onLockProgress(holder, done, total), 0; });
}

void FXQDaApp::OnProgress(da_value holder, uint8_t phase, uint64_t done, uint64_t total) {
    DaProcessor::Commit::OnProgress(holder, phase, done, total);
    disktools::CallOnGui(this, [&] { return onProgress(holder, phase, done, total), 0; });
}

void FXQDaApp::OnOperationStart(uint32_t code) {
    // The runner moves the list's cursor to the operation that starts.
    DaProcessor::Commit::OnOperationStart(code);
    // A step progress still on its way belongs to the operation before.
    {
        std::lock_guard<std::mutex> hold(step_mutex_);
        step_fresh_ = false;
    }
    disktools::CallOnGui(this, [&] { return onOperationStart(code), 0; });
}

void FXQDaApp::OnError(da_value disk, da_value holder, uint32_t operation, uint8_t code, const char* text,
                       uint8_t default_answer) {
    DaProcessor::Commit::OnError(disk, holder, operation, code, text, default_answer);
    disktools::CallOnGui(this, [&] { return onErrorReport(disk, holder, operation, code, text, default_answer), 0; });
}

// The figures are kept and one chore at a time carries the latest to the GUI
// thread, at most every kStepInterval: the committing thread goes on at once.
void FXQDaApp::OnStepProgress(uint64_t done, uint64_t total) {
    DaProcessor::Commit::OnStepProgress(done, total);
    if (isGuiThread()) {
        onStepProgress(done, total);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> hold(step_mutex_);
        step_done_ = done;
        step_total_ = total;
        step_fresh_ = true;
        if (step_queued_ || (done < total && now - step_posted_ < kStepInterval)) return;
        step_queued_ = true;
        step_posted_ = now;
    }
    addChoreLocked(this, ID_STEP_PROGRESS, nullptr, 0, false);
}

long FXQDaApp::onChoreStepProgress(FXObject*, FXSelector, void*) {
    uint64_t done = 0, total = 0;
    {
        std::lock_guard<std::mutex> hold(step_mutex_);
        step_queued_ = false;
        if (!step_fresh_) return 1;
        step_fresh_ = false;
        done = step_done_;
        total = step_total_;
    }
    onStepProgress(done, total);
    return 1;
}

void FXQDaApp::forgetStepProgress() {
    removeChores(this, ID_STEP_PROGRESS);
    std::lock_guard<std::mutex> hold(step_mutex_);
    step_fresh_ = false;
    step_queued_ = false;
    step_posted_ = {};
}

uint8_t FXQDaApp::RunUserOperation(uint32_t serial, uint32_t previous_id, uint32_t* id) {
    return runUserOperation(serial, previous_id, id) != 0 ? 1 : 0;
}

void FXQDaApp::ReleaseUserOperation(uint32_t serial) {
    disktools::CallOnGui(this, [&] { return releaseUserOperation(serial), 0; });
}

void FXQDaApp::GetUserOperationSize(uint32_t serial, uint32_t* previous_id, uint32_t* id, da_value* argument,
                                    uint64_t* amount) {
    disktools::CallOnGui(this, [&] { return getUserOperationSize(serial, previous_id, id, argument, amount), 0; });
}

// --- the notices on the GUI thread ------------------------------------------------------------

namespace {

// The strip stays with the progress window that shows it and frees its
// pictures. None shown, or one that keeps its pictures (the start-up
// splash), leaves it here: it is taken back and freed.
void keep_or_free_strip(FXQDaApp* app, FXImage* strip) {
    auto* window = dynamic_cast<FXQProgressBase*>(app->getProgressWindow());
    FXQIconAnimation* animation = window ? window->getAnimation() : nullptr;
    const bool shown = animation && animation->getImage() == strip;
    if (shown && window->ownsPictures()) return;
    if (shown) animation->setImage(nullptr, 0);
    strip->destroy();
    delete strip;
}

void da_app_show_progress(FXQDaApp* app, int pattern, const FXWString& volume, uint64_t done, uint64_t total,
                          bool animated) {
    if (done < total) {
        if (done == 0) app->beginProgress();
        FXQuorvelApp::progressInfo record;
        record.flags = kEngineProgressFlags;
        const icu::Formattable args[] = {Processor::message_argument(volume)};
        record.text = FXWString(Processor::format_catalogue_message(pattern, args, 1));
        // The progress window owns and deletes the strip it is given, so it
        // gets one of its own, not the application's cached picture; once
        // per level, as it keeps showing it until the level closes.
        if (animated && done == 0 && app->isRunning()) {
            if (const FXBuiltinPicture* strip = fxbuiltinpicture(kProgressStripName)) {
                record.flags |= FXQuorvelApp::PROGRESS_IMAGE | FXQuorvelApp::PROGRESS_FRAMES;
                record.image = app->FXApp::createPNGImage(strip->data, strip->size, kProgressStripOptions);
                record.frames = kProgressStripFrames;
            }
        }
        if (total > 1) {
            record.flags |= FXQuorvelApp::PROGRESS_VALUE;
            record.value = static_cast<int32_t>(static_cast<unsigned __int128>(done) * 100 / total);
        }
        app->showProgress(record);
        if (record.image) keep_or_free_strip(app, record.image);
        return;
    }
    if (total > 1) {
        FXQuorvelApp::progressInfo record;
        record.flags = kEngineProgressEnd;
        record.value = 100;
        app->showProgress(record);
    }
    app->endProgress(0);
}

}  // namespace

void FXQDaApp::showVolumeProgress(int pattern, const FXWString& volume, uint64_t done, uint64_t total,
                                  bool animated) {
    if (pending_ && pending_->shown()) {
        const icu::Formattable args[] = {Processor::message_argument(volume)};
        pending_->setStatusLocked(FXWString(Processor::format_catalogue_message(pattern, args, 1)));
        uint32_t value = 0, range = 0;
        disktools::ScaleForBar(done, total, &value, &range);
        pending_->setRangeLocked(range);
        pending_->setProgressLocked(value);
        runPendingEvents(nullptr);
        return;
    }
    da_app_show_progress(this, pattern, volume, done, total, animated);
}

void FXQDaApp::onProgress(da_value object, uint8_t, uint64_t done, uint64_t total) {
    if (da_cancel_requested()) return;
    showVolumeProgress(Processor::message_number(26, 1), volumeText(object, true), done, total, true);
}

void FXQDaApp::onLockProgress(da_value volume, uint64_t done, uint64_t total) {
    if (da_cancel_requested()) return;
    showVolumeProgress(Processor::message_number(913, 1), volumeText(volume, true), done, total, false);
}

void FXQDaApp::onOperationStart(uint32_t code) {
    if (!pending_) return;
    const DaProcessor::OperationList& list = DaProcessor::GetOperationList();
    uint32_t value = 0, range = 0;
    if (code == kCommitClosingStep) {
        pending_->setTextLocked(FXWString(Processor::message_text(1188)));
        pending_->showStepBarLocked();
        pending_->setRangeLocked(1);
        pending_->setProgressLocked(0);
        disktools::ScaleForBar(list.total_work, list.total_work, &value, &range);
        pending_->setTotalRangeLocked(range);
        pending_->setTotalProgressLocked(value);
        pending_->enableButtonLocked(false);
    } else {
        Processor::String text;
        DaProcessor::CurrentOperationText(text);
        pending_->setTextLocked(FXWString(text));
        disktools::ScaleForBar(list.done_before, list.total_work, &value, &range);
        pending_->setTotalRangeLocked(range);
        pending_->setTotalProgressLocked(value);
        pending_->showStepTextLocked();
    }
    runPendingEvents(nullptr);
}

void FXQDaApp::onErrorReport(da_value, da_value, uint32_t, uint32_t message_code, const char* report_text,
                             uint8_t) {
    last_error_code_ = static_cast<int32_t>(message_code);
    last_error_text_.remove();
    if (report_text && *report_text) {
        if (std::unique_ptr<Processor::Converter> converter = Processor::CreateConverter(0)) {
            icu::UnicodeString text;
            converter->ToString(text, report_text, static_cast<int32_t>(std::strlen(report_text)));
            last_error_text_ = FXWString(text);
        }
    }
}

// A step without a total leaves the bars as they were: its share of the
// work is unknown.
void FXQDaApp::onStepProgress(uint64_t done, uint64_t total) {
    if (!pending_ || total == 0) return;
    const DaProcessor::OperationList& list = DaProcessor::GetOperationList();
    pending_->showStepBarLocked();
    uint32_t value = 0, range = 0;
    disktools::ScaleForBar(done, total, &value, &range);
    pending_->setRangeLocked(range);
    pending_->setProgressLocked(value);
    const uint64_t amount = list.cursor ? list.cursor->amount : 0;
    const uint64_t part = done < total ? done : total;
    const uint64_t overall =
        list.done_before + static_cast<uint64_t>(static_cast<unsigned __int128>(part) * amount / total);
    disktools::ScaleForBar(overall, list.total_work, &value, &range);
    pending_->setTotalProgressLocked(value);
    runPendingEvents(nullptr);
}
