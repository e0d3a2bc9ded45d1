/*
 * Connects the disk library's callbacks to the application. installHooks puts in plain functions
 * that pack their arguments into a struct and have a body run under the GUI lock, which calls the
 * matching method of the application; the user's answer returns the same way. Notices of changed
 * disks take another path: they are queued as a chore and reach the registered browsers from the
 * event loop. While library work is counted as running, such a notice is held back until
 * endLibraryWork.
 */
#include "disktools/fdisk_app.h"

#include <iterator>

#include "appframe/message_box.h"
#include "diskaccess/disk_lookup.h"
#include "toolkit/message_types.h"
#include "diskaccess/disk.h"
#include "runtime/message_catalogue.h"
#include "runtime/mutex.h"
#include "diskviews/da_browser.h"
#include "views/browser.h"

namespace {

const FXMapEntry kFdiskAppMap[] = {
    fxMapRow(SEL_CHORE, FXQFdiskApp::ID_DISKS_CHANGED, &FXQFdiskApp::onDisksChangedChore),
};

// The operations of the disk layer's error question.
enum : int { kFdiskRead = 2, kFdiskWrite = 3, kFdiskVerify = 4, kFdiskReloadTable = 5 };

// Null when there is no current application or it is of another class; each hook tests for that
// and falls back to an answer without a user.
FXQFdiskApp* current_fdisk_app() { return dynamic_cast<FXQFdiskApp*>(FXQuorvelApp::current()); }

// What a hook hands to its body on the GUI thread, and what comes back.
struct FdiskIoErrorCall {
    FXQFdiskApp* app;
    da_value disk;
    int operation;
    da_sector sector;
    da_value extra;
};
struct FdiskLockCall {
    FXQFdiskApp* app;
    da_value volume;
    uint32_t flags;
    // Only borrowed for the length of the call; a handler that wants to keep it has to copy it.
    const char* name;
};
struct FdiskLockProgressCall {
    FXQFdiskApp* app;
    da_value volume;
    uint64_t done;
    uint64_t total;
};

// The cast is unchecked: each body must be paired with its own struct in the trampoline that
// passes it.
int32_t fdisk_io_error_body(void* data) {
    auto* call = static_cast<FdiskIoErrorCall*>(data);
    return call->app->onDiskError(call->disk, call->operation, call->sector, call->extra);
}

int32_t fdisk_lock_body(void* data) {
    auto* call = static_cast<FdiskLockCall*>(data);
    return call->app->onDiskLockFailed(call->volume, call->flags, call->name);
}

int32_t fdisk_lock_progress_body(void* data) {
    auto* call = static_cast<FdiskLockProgressCall*>(data);
    call->app->onLockProgress(call->volume, call->done, call->total);
    return 0;
}

// The struct lives on this stack frame. That works because callGuiLocked returns the body's
// answer, and so only after the body has finished.
int fdisk_io_error_trampoline(da_value disk, int operation, da_sector sector, da_value extra) {
    FXQFdiskApp* app = current_fdisk_app();
    // With nobody to ask, the operation is aborted rather than retried or ignored.
    if (!app) return FXQFdiskApp::DISK_ERROR_ABORT;
    FdiskIoErrorCall call{app, disk, operation, sector, extra};
    return app->callGuiLocked(&fdisk_io_error_body, &call);
}

int fdisk_lock_trampoline(da_value volume, uint32_t flags, const char* name) {
    FXQFdiskApp* app = current_fdisk_app();
    if (!app) return LOCK_ANSWER_FAIL;
    FdiskLockCall call{app, volume, flags, name};
    return app->callGuiLocked(&fdisk_lock_body, &call);
}

void fdisk_lock_progress_trampoline(da_value volume, uint64_t done, uint64_t total) {
    FXQFdiskApp* app = current_fdisk_app();
    if (!app) return;
    FdiskLockProgressCall call{app, volume, done, total};
    app->callGuiLocked(&fdisk_lock_progress_body, &call);
}

// Never waits: one chore, replacing an older one, so at most one is pending.
int fdisk_disks_changed_trampoline() {
    FXQFdiskApp* app = current_fdisk_app();
    if (!app) return 0;
    // addChoreLocked expects its caller to hold this mutex; endLibraryWork takes it for the same
    // call.
    Processor::MutexLock hold(FXQFdiskApp::observerMutex());
    app->addChoreLocked(app, FXQFdiskApp::ID_DISKS_CHANGED, nullptr, 0, true);
    return 0;
}

}  // namespace

FX_ABSTRACT_CLASS_RECORD(FXQFdiskApp, FXQuorvelApp, kFdiskAppMap, std::size(kFdiskAppMap))

FXQFdiskApp::FXQFdiskApp(const FXWString& name, const FXWString& vendor) : FXQuorvelApp(name, vendor) {}

FXQFdiskApp::FXQFdiskApp() = default;

FXQFdiskApp::~FXQFdiskApp() { observers_.clear(); }

// Created on first use; the language makes that initialisation happen once even if several threads
// arrive together.
Processor::Mutex* FXQFdiskApp::observerMutex() {
    static Processor::OwnedMutex mutex;
    return mutex.get();
}

void FXQFdiskApp::installHooks() {
    FXQuorvelApp::installHooks();
    // A second run would save the trampolines themselves as the previous hooks, and removeHooks
    // would then put them back instead of taking them out.
    if (disk_hooks_installed_) return;
    savedIoErrorHook = da_get_io_error_hook();
    savedLockHook = da_get_lock_hook();
    savedLockProgressHook = da_get_lock_progress_hook();
    savedDisksChangedHook = da_get_disks_changed_hook();
    da_set_io_error_hook(&fdisk_io_error_trampoline);
    da_set_lock_hook(&fdisk_lock_trampoline);
    da_set_lock_progress_hook(&fdisk_lock_progress_trampoline);
    da_set_disks_changed_hook(&fdisk_disks_changed_trampoline);
    disk_hooks_installed_ = true;
}

// Undoes installHooks in reverse: the disk hooks first, the base's last. Calling it without hooks
// installed only reaches the base.
void FXQFdiskApp::removeHooks() {
    if (disk_hooks_installed_) {
        da_set_io_error_hook(savedIoErrorHook);
        da_set_lock_hook(savedLockHook);
        da_set_lock_progress_hook(savedLockProgressHook);
        da_set_disks_changed_hook(savedDisksChangedHook);
        disk_hooks_installed_ = false;
    }
    FXQuorvelApp::removeHooks();
}

FXWString FXQFdiskApp::diskErrorText(da_value disk_name, int operation, da_sector sector) {
    int pattern = 0;
    switch (operation) {
        case kFdiskRead: pattern = Processor::message_number(473, 2); break;
        case kFdiskWrite: pattern = Processor::message_number(479, 2); break;
        case kFdiskVerify: pattern = Processor::message_number(477, 2); break;
        case kFdiskReloadTable: pattern = Processor::message_number(475, 2); break;
        // An operation without a message of its own gives an empty text.
        default: return FXWString();
    }
    // Stays 0 if the disk is not found, so the message is still built.
    uint32_t disk_number = 0;
    if (stddisk* disk = da_find_disk(disk_name)) disk_number = disk->disk_number();
    // The whole 64-bit sector: a disk over 2 TiB names its real sector.
    const icu::Formattable args[] = {Processor::message_argument(uint64_t{sector}),
                                     Processor::message_argument(disk_number)};
    // The arguments are positional: the sector first, then the disk number.
    return FXWString(Processor::format_catalogue_message(pattern, args, 2));
}

// Shows the error box with the wait cursor lifted and translates the pressed button for the disk
// layer.
int FXQFdiskApp::onDiskError(da_value disk_name, int operation, da_sector sector, da_value) {
    const int32_t waiting = endWaitCursor(true);
    FXQMessageBox::request request;
    request.owner = getRootWindow();
    request.flags = MBOX_ERROR;
    request.text = diskErrorText(disk_name, operation, sector);
    request.buttons = kDiskErrorButtons;
    const uint32_t pressed = FXQMessageBox::execute(request) & MBOX_BUTTONS_MASK;
    if (waiting > 0) beginWaitCursor(waiting);
    // Handles what queued up around the box, such as repaints, before the disk work goes on.
    runPendingEvents(nullptr);
    switch (pressed) {
        case MBOX_RETRY: return DISK_ERROR_RETRY;
        case MBOX_IGNORE: return DISK_ERROR_IGNORE;
        case MBOX_IGNORE_ALL: return DISK_ERROR_IGNORE_ALL;
        // Any other result, such as a box closed without a button, aborts.
        default: return DISK_ERROR_ABORT;
    }
}

// Fails the lock without asking anybody.
int FXQFdiskApp::onDiskLockFailed(da_value, uint32_t, const char*) { return LOCK_ANSWER_FAIL; }

// Ignores the figures; it only lets the event loop step, so that the windows stay alive during a
// long lock.
void FXQFdiskApp::onLockProgress(da_value, uint64_t, uint64_t) { runPendingEvents(nullptr); }

int32_t FXQFdiskApp::onDisksChanged() {
    // A copy: an invalidated model may leave the set.
    const std::set<FXQBrowser*> observers = observers_;
    // Each pointer is looked up again in the live set, since an earlier invalidate may have
    // removed, and even deleted, a later observer of the copy.
    for (FXQBrowser* observer : observers)
        if (observers_.count(observer)) observer->invalidate(UINT32_MAX);
    return 1;
}

// The set does not own its browsers: one has to be removed before it is deleted. Adding it twice
// still registers it once.
void FXQFdiskApp::addDiskObserver(FXQBrowser* observer) { observers_.insert(observer); }

void FXQFdiskApp::removeDiskObserver(FXQBrowser* observer) { observers_.erase(observer); }

// The observer mutex guards only the queueing: held across a rescan worker
// (which steps the loop, and may take this chore again) it would deadlock
// or let the notice run inside the rescan.
long FXQFdiskApp::onDisksChangedChore(FXObject*, FXSelector, void*) {
    // Several notices during the work collapse into this one flag, and endLibraryWork queues a
    // single chore for them.
    if (libraryBusy()) {
        disks_changed_waiting_ = true;
        return 1;
    }
    onDisksChanged();
    return 1;
}

// The disk views read nothing of the model while the work runs, and
// refresh once it is over.
void FXQFdiskApp::beginLibraryWork() {
    // A count, so that work may nest: after two begins, the first end leaves 1 and the refresh
    // waits for the second.
    ++library_work_;
    FXQDaBrowser::beginModelWork();
}

void FXQFdiskApp::endLibraryWork() {
    // An end without a begin is ignored, so the count cannot fall below zero.
    if (library_work_ == 0) return;
    --library_work_;
    // Has to come before the refresh, because the views read nothing of the model while its work
    // is marked as running.
    FXQDaBrowser::endModelWork();
    if (library_work_ == 0) refresh();
    // The count is tested again after the refresh; if work has started meanwhile, the notice stays
    // waiting for that work's end.
    if (library_work_ == 0 && disks_changed_waiting_) {
        disks_changed_waiting_ = false;
        Processor::MutexLock hold(observerMutex());
        addChoreLocked(this, ID_DISKS_CHANGED, nullptr, 0, true);
    }
}
