#pragma once
// The application of the disk tools: the GUI side of the disk layer's four
// process-wide hooks (the read/write error question, the volume-lock
// question, lock progress, the notice that the disks changed). A hook may
// come on any thread; it is answered on the GUI thread by a virtual
// operation of the current application, while the caller waits. The disk
// browser models registered as observers are invalidated when the disks
// change.
#include <cstdint>
#include <set>

#include "appframe/quorvel_app.h"
#include "diskaccess/da_types.h"
#include "diskaccess/hooks.h"

class FXQBrowser;

class FXQFdiskApp : public FXQuorvelApp {
    FX_OBJECT_CLASS(FXQFdiskApp)

public:
    // The chore that carries the disks-changed notice to the GUI thread.
    enum : uint32_t { ID_DISKS_CHANGED = 4 };
    // Answers of the read/write error question (the disk layer's).
    enum : int { DISK_ERROR_ABORT = 1, DISK_ERROR_IGNORE = 2, DISK_ERROR_IGNORE_ALL = 3, DISK_ERROR_RETRY = 5 };
    // The question's buttons: Cancel, Retry, Ignore, Ignore all.
    static constexpr uint32_t kDiskErrorButtons = 0x1C2;

    FXQFdiskApp(const FXWString& name, const FXWString& vendor);
    FXQFdiskApp();
    // Forgets the observers without touching them.
    ~FXQFdiskApp() override;

    // The base's, then the four hooks saved and replaced by trampolines.
    void installHooks() override;
    // The saved hooks back, then the base's.
    void removeHooks() override;

    // GUI thread. The read/write error question: operation 2 read, 3 write,
    // 4 a verify mismatch, 5 the partition table reload; the sector whole.
    virtual int onDiskError(da_value disk_name, int operation, da_sector sector, da_value extra);
    // The text that question shows; empty for an operation it does not name.
    static FXWString diskErrorText(da_value disk_name, int operation, da_sector sector);
    // GUI thread. Here always 1: the lock fails.
    virtual int onDiskLockFailed(da_value volume, uint32_t flags, const char* name);
    // GUI thread. Keeps the GUI responsive.
    virtual void onLockProgress(da_value volume, uint64_t done, uint64_t total);
    // GUI thread. Invalidates every observer; the change flags (1 here).
    virtual int32_t onDisksChanged();

    // GUI thread only.
    void addDiskObserver(FXQBrowser* observer);
    void removeDiskObserver(FXQBrowser* observer);
    const std::set<FXQBrowser*>& diskObservers() const { return observers_; }

    long onDisksChangedChore(FXObject* sender, FXSelector selector, void* data);

    // While the disk library works on a worker (a scan, a commit, a rescan),
    // a disks-changed notice waits and the disk views read nothing of the
    // model (FXQDaBrowser::beginModelWork): the notice runs and the views
    // refresh once the work is over, so no two threads are ever in the
    // library. GUI thread.
    void beginLibraryWork();
    void endLibraryWork();
    bool libraryBusy() const { return library_work_ > 0; }

    // Guards the queueing of the disks-changed chore. Lives for the process.
    static Processor::Mutex* observerMutex();

protected:
    da_io_error_hook savedIoErrorHook = nullptr;
    da_lock_hook savedLockHook = nullptr;
    da_lock_progress_hook savedLockProgressHook = nullptr;
    da_disks_changed_hook savedDisksChangedHook = nullptr;

private:
    std::set<FXQBrowser*> observers_;
    int library_work_ = 0;
    bool disks_changed_waiting_ = false;
    bool disk_hooks_installed_ = false;
};
