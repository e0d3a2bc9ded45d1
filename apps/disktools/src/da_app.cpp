/*
 * Ties the GUI application to the disk library: it scans the disks on a worker thread, shuts the
 * library down at the end and brings the library's notices to the GUI thread. installHooks puts
 * trampolines into the library; each looks up the current application and calls its matching
 * method, through CallOnGui except for the run of a user operation. create() scans after the base
 * class has been created, and a failed check kept in failed_ makes run() answer -1. Opening the
 * local computer and discarding changes share one mutex, so neither meets the other halfway.
 */
#include "disktools/da_app.h"

#include <iterator>
#include <optional>

#include "appframe/messenger.h"
#include "appframe/progress_dialog.h"
#include "toolkit/message_types.h"
#include "da_app_calls.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskaccess/operation_list.h"
#include "diskaccess/user_operations.h"
#include "disktools/da_pending_dialog.h"
#include "disktools/user_da_operation.h"
#include "diskaccess/log_cursor.h"
#include "runtime/message_catalogue.h"
#include "runtime/message_code.h"
#include "runtime/messenger.h"
#include "runtime/mutex.h"

namespace {

// The chore row is what delivers the step figures: OnStepProgress queues ID_STEP_PROGRESS from the
// committing thread, and without the row they would never reach the dialog.
const FXMapEntry kDaAppMap[] = {
    fxMapRow(SEL_COMMAND, FXQDaApp::ID_LOCK_ANSWER, &FXQDaApp::onCmdLockAnswer),
    fxMapRow(SEL_COMMAND, FXQDaApp::ID_SHOW_PENDING, &FXQDaApp::onCmdShowPending),
    fxMapRow(SEL_CHORE, FXQDaApp::ID_STEP_PROGRESS, &FXQDaApp::onChoreStepProgress),
};

// openLocalComputer's flags and the init flag they switch.
constexpr uint32_t kOpenWithoutLogging = 0x10000;
constexpr uint32_t kOpenWithLogging = 0x20000;
constexpr uint32_t kInitLogged = 0x100;
constexpr uint32_t kOpenBusyFlag = 2;
constexpr uint32_t kProgressOpening = 0x100;
constexpr uint32_t kProgressBusy = 0x280;
constexpr uint32_t kProgressBusyLong = 0x10280;
// The refusal's record: facility 1, questions 505 and 507, OK and a stop sign.
constexpr uint32_t kRefusalFacility = 1;
constexpr uint32_t kRefusalFlags = 49;

// Null when there is no application or it is of another class; the trampolines then do nothing or
// answer 0.
FXQDaApp* current_da_app() { return dynamic_cast<FXQDaApp*>(FXQuorvelApp::current()); }

// Serialises openLocalComputer and discardChanges.
Processor::Mutex* da_app_disk_mutex() {
    static Processor::OwnedMutex mutex;
    return mutex.get();
}

// The engine's hooks outside a commit (a scan's progress, say); inside one
// the runner's handlers take them.
int da_progress_trampoline(da_value object, uint8_t phase, uint64_t done, uint64_t total) {
    // The comma makes the body answer 0, because CallOnGui casts the result to an integer and
    // onProgress has none. Capturing by reference works as the caller waits for the body.
    if (FXQDaApp* app = current_da_app())
        disktools::CallOnGui(app, [&] { return app->onProgress(object, phase, done, total), 0; });
    return 0;
}

void da_operation_trampoline(uint32_t code) {
    if (FXQDaApp* app = current_da_app()) disktools::CallOnGui(app, [&] { return app->onOperationStart(code), 0; });
}

// The answer is 0 whatever happens: onErrorReport only records the code and text for runPending,
// and leaves the default answer unused.
int da_error_trampoline(da_value disk, da_value holder, uint32_t operation, uint8_t code, const char* text,
                        uint8_t default_answer) {
    if (FXQDaApp* app = current_da_app())
        disktools::CallOnGui(app, [&] {
            return app->onErrorReport(disk, holder, operation, code, text, default_answer), 0;
        });
    return 0;
}

int da_step_progress_trampoline(uint64_t done, uint64_t total) {
    if (FXQDaApp* app = current_da_app()) disktools::CallOnGui(app, [&] { return app->onStepProgress(done, total), 0; });
    return 0;
}

// The user operation runs on the calling thread: the wipe itself. Without
// an application nothing runs it, so it fails.
uint8_t da_user_op_run_trampoline(uint32_t context, uint32_t holder, uint32_t* id) {
    FXQDaApp* app = current_da_app();
    if (!app) return 0;
    return app->runUserOperation(context, holder, id) != 0 ? 1 : 0;
}

// Deleting an operation changes the registry, which has no lock, so it is done on the GUI thread
// while the caller waits.
void da_user_op_release_trampoline(uint32_t key) {
    if (FXQDaApp* app = current_da_app()) disktools::CallOnGui(app, [&] { return app->releaseUserOperation(key), 0; });
}

// The pointers belong to the caller, and the GUI body writes through them before CallOnGui
// returns.
void da_user_op_size_trampoline(uint32_t context, uint32_t* holder, uint32_t* id_copy, da_value* id, uint64_t* out) {
    if (FXQDaApp* app = current_da_app())
        disktools::CallOnGui(app, [&] { return app->getUserOperationSize(context, holder, id_copy, id, out), 0; });
}

}  // namespace

FX_CLASS_RECORD(FXQDaApp, FXQFdiskApp, kDaAppMap, std::size(kDaAppMap))

FXQDaApp::FXQDaApp(const FXWString& name, const FXWString& vendor) : FXQFdiskApp(name, vendor) {
    messenger_ = new FXQMessenger(this);
    SetObserver(messenger_);
}

FXQDaApp::FXQDaApp() {
    messenger_ = new FXQMessenger(this);
    SetObserver(messenger_);
}

FXQDaApp::~FXQDaApp() {
    // Detached before the delete, so that the observer does not point to a messenger that is gone.
    SetObserver(nullptr);
    delete messenger_;
}

void FXQDaApp::create() {
    FXQFdiskApp::create();
    scanDisks();
}

void FXQDaApp::destroy() {
    // The base class goes first, while the library is still up; da_shutdown must stay last.
    FXQFdiskApp::destroy();
    da_shutdown();
}

int32_t FXQDaApp::run() {
    if (failed_) return -1;
    return FXQFdiskApp::run();
}

void FXQDaApp::installHooks() {
    FXQFdiskApp::installHooks();
    // A second call must not save again: it would store the trampolines themselves as the earlier
    // hooks, and removeHooks could no longer restore the real ones.
    if (engine_hooks_installed_) return;
    savedProgressHook = da_get_progress_hook();
    savedOperationHook = da_get_operation_hook();
    savedErrorHook = da_get_error_hook();
    savedStepProgressHook = da_get_step_progress_hook();
    savedUserOpRunHook = da_get_user_op_run_hook();
    savedUserOpReleaseHook = da_get_user_op_release_hook();
    savedUserOpSizeHook = da_get_user_op_size_hook();
    da_set_progress_hook(&da_progress_trampoline);
    da_set_operation_hook(&da_operation_trampoline);
    da_set_error_hook(&da_error_trampoline);
    da_set_step_progress_hook(&da_step_progress_trampoline);
    da_set_user_op_run_hook(&da_user_op_run_trampoline);
    da_set_user_op_release_hook(&da_user_op_release_trampoline);
    da_set_user_op_size_hook(&da_user_op_size_trampoline);
    engine_hooks_installed_ = true;
}

void FXQDaApp::removeHooks() {
    // Undone in the reverse order of installHooks: the engine's hooks first, then the base
    // class's. Without an installation the saved pointers hold nothing to restore.
    if (engine_hooks_installed_) {
        da_set_progress_hook(savedProgressHook);
        da_set_operation_hook(savedOperationHook);
        da_set_error_hook(savedErrorHook);
        da_set_step_progress_hook(savedStepProgressHook);
        da_set_user_op_run_hook(savedUserOpRunHook);
        da_set_user_op_release_hook(savedUserOpReleaseHook);
        da_set_user_op_size_hook(savedUserOpSizeHook);
        engine_hooks_installed_ = false;
    }
    FXQFdiskApp::removeHooks();
}

// With 0 the scan is not quiet, so scanDisks shows its progress and checks the disks, and the
// library starts without logged commands.
uint32_t FXQDaApp::getInitFlags() { return 0; }

// The data is the flags variable on scanDisks' stack, so runInThread has to last until the worker
// is done.
int FXQDaApp::scanWorker(void* data) {
    da_init(*static_cast<uint32_t*>(data));
    return 0;
}

void FXQDaApp::scanDisks() {
    beginWaitCursor();
    const int32_t level = beginProgress();
    uint32_t flags = getInitFlags();
    const bool quiet = (flags & kQuietScan) != 0;
    if (!quiet) {
        progressInfo record;
        record.flags = PROGRESS_TEXT;
        record.text = FXWString(Processor::message_text(183));
        showProgress(record);
    }
    beginLibraryWork();
    // If no thread can be started, the same work is done on the calling thread.
    if (!runInThread(&FXQDaApp::scanWorker, &flags)) da_init(flags);
    endLibraryWork();
    if (!quiet) {
        endWaitCursor(true);
        runPendingEvents(nullptr);
        // Only a scan that is not quiet sets failed_; after a quiet one run() goes on with the
        // value it had.
        failed_ = !CheckDisks(0, true);
    }
    endProgress(level);
    endWaitCursor();
}

int FXQDaApp::rescanWorker(void* data) {
    *static_cast<uint32_t*>(data) = static_cast<FXQDaApp*>(FXQuorvelApp::current())->rescanDisks();
    return 0;
}

uint32_t FXQDaApp::rescanDisks() {
    // A mutex apart from the one for opening and discarding: it only keeps two rescans from
    // overlapping, whether they run on a worker or directly.
    static Processor::OwnedMutex rescan_mutex;
    Processor::MutexLock hold(rescan_mutex.get());
    return da_rescan();
}

int32_t FXQDaApp::onDisksChanged() {
    uint32_t changes = 0;
    beginLibraryWork();
    if (!runInThread(&FXQDaApp::rescanWorker, &changes)) changes = rescanDisks();
    endLibraryWork();
    // Any change flag: without logged commands the library reports a
    // change of partitions in bit 0's place, with them in bit 1.
    if (changes != 0) FXQFdiskApp::onDisksChanged();
    return static_cast<int32_t>(changes);
}

// Scans first if the library is not initialised, then switches logging if the flags ask for it,
// then selects the computer. False means a refused switch or a failed disk check.
bool FXQDaApp::openLocalComputer(uint32_t flags) {
    Processor::MutexLock hold(da_app_disk_mutex());
    if (!da_is_initialised()) {
        progressInfo record;
        record.flags = kProgressOpening;
        showProgress(record);
        scanDisks();
    }
    const uint32_t init = da_get_init_flags();
    // Shows the message and answers false, so that a failed switch can return it directly; the
    // user's answer is not used.
    auto refuse = [&](uint32_t number, int heading, int text) {
        Processor::MessageRecord record;
        record.code = Processor::make_message_code(kRefusalFacility, number);
        record.heading = Processor::message_text(heading);
        record.text = Processor::message_text(text);
        record.flags = kRefusalFlags;
        Ask(record);
        return false;
    };
    // A library already in the wanted mode is not initialised again. Otherwise only the logging
    // bit changes: init flags 0x101 become 0x1 here, and 0x1 becomes 0x101 in the other branch.
    if ((flags & kOpenWithoutLogging) && (init & kInitLogged)) {
        da_init(init & ~kInitLogged);
        // The flags are read back because they alone show here whether the library took the new
        // mode.
        if (da_get_init_flags() != (init & ~kInitLogged))
            return refuse(505, Processor::message_number(506), Processor::message_number(505));
    } else if ((flags & kOpenWithLogging) && !(init & kInitLogged)) {
        da_init(init | kInitLogged);
        if (da_get_init_flags() != (init | kInitLogged))
            return refuse(507, Processor::message_number(504), Processor::message_number(503));
    }
    da_command(DA_LOCAL_COMPUTER, 0);
    // A computer that is already there ends the call; otherwise it is set up below and its disks
    // are checked.
    if (da_get_value(DA_COMPUTER)) return true;
    progressInfo record;
    record.flags = kProgressOpening;
    showProgress(record);
    da_command(DA_INIT_COMPUTER, 0);
    return CheckDisks(0, true);
}

bool FXQDaApp::openLocalComputerBusy(uint32_t flags) {
    progressInfo record;
    // Flags of 0x20002 pick the long record here and, passed on whole, also ask openLocalComputer
    // for logging.
    record.flags = (flags & kOpenBusyFlag) ? kProgressBusyLong : kProgressBusy;
    showProgress(record);
    beginWaitCursor();
    const int32_t level = beginProgress();
    // Closes the progress level and the wait cursor on leaving, after openLocalComputer has
    // returned by whichever of its paths.
    struct Levels {
        FXQDaApp* app;
        int32_t level;
        ~Levels() {
            app->endProgress(level);
            app->endWaitCursor();
        }
    } levels{this, level};
    return openLocalComputer(flags);
}

// Only the pending operations go: the command log, its operations and the
// model read again. Closing the computer here would leave the application
// without disks.
bool FXQDaApp::discardChanges() {
    Processor::MutexLock hold(da_app_disk_mutex());
    da_command(DA_LOCAL_COMPUTER, 0);
    // Without a computer there is no model to reset, and the caller learns that nothing was
    // discarded.
    if (!da_get_value(DA_COMPUTER)) return false;
    da_reset_model();
    return true;
}

// Runs on the calling thread, so a long wipe does not block the GUI. A null or unknown id answers
// 0, which counts as failure; so does an execute() result of 0x100, as only the low byte is
// tested.
uint8_t FXQDaApp::runUserOperation(uint32_t, uint32_t, uint32_t* id) {
    if (!id) return 0;
    auto found = FXQUserDAOperation::findById(static_cast<int32_t>(*id));
    if (found == FXQUserDAOperation::end()) return 0;
    return (*found)->Execute() ? 1 : 0;
}

// Only the application's own operations go; the library's belong to
// whoever made them.
void FXQDaApp::releaseUserOperation(uint32_t key) { delete FXQUserDAOperation::findByKey(key); }

void FXQDaApp::getUserOperationSize(uint32_t, uint32_t*, uint32_t* id_copy, da_value* id, uint64_t* out) {
    if (!id) return;
    // Copied before the lookup, so the caller gets the id even when no operation has it. In that
    // case the size is left as the caller set it.
    if (id_copy) *id_copy = static_cast<uint32_t>(*id);
    auto found = FXQUserDAOperation::findById(static_cast<int32_t>(*id));
    if (found != FXQUserDAOperation::end() && out) *out = (*found)->GetAmountOfWork();
}

long FXQDaApp::onCmdLockAnswer(FXObject*, FXSelector, void*) { return 0; }

long FXQDaApp::onCmdShowPending(FXObject*, FXSelector, void*) {
    // The dialog exists only while runPending is at work; at other times 0 leaves the message
    // unhandled.
    if (!pending_) return 0;
    pending_->show();
    return 1;
}

// The answer tells restoreProgressWindow whether there was a visible window to bring back.
bool FXQDaApp::hideProgressWindow() {
    FXWindow* window = getProgressWindow();
    if (!window || !window->shown()) return false;
    window->hide();
    return true;
}

void FXQDaApp::restoreProgressWindow(bool was_shown) {
    if (!was_shown) return;
    // Looked up afresh, since the window may have changed or gone while the question was open.
    if (FXWindow* window = getProgressWindow()) window->show();
    runPendingEvents(nullptr);
}

// Called on the GUI thread by AskDiskError while the commit waits. The progress window and any
// question of the pending dialog are out of the way before the base class asks, and the window
// returns only if it was visible.
int FXQDaApp::onDiskError(da_value disk_name, int operation, da_sector sector, da_value extra) {
    const bool shown = hideProgressWindow();
    if (pending_) pending_->closeQuestion();
    const int answer = FXQFdiskApp::onDiskError(disk_name, operation, sector, extra);
    restoreProgressWindow(shown);
    return answer;
}
