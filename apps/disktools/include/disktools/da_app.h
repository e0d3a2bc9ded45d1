#pragma once
// The disk-tool application that changes disks through the disk-access
// library's command log: the disk scan on a worker while the GUI stays
// live, the GUI side of the engine's hooks, the run of the pending
// operations with its dialog, the rescan after the disks changed, the
// volume-lock question and the text of an error code.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "diskaccess/commit_runner.h"
#include "diskviews/da_volume_texts.h"
#include "disktools/fdisk_app.h"
#include "runtime/string.h"

class FXQDaPendingDialog;
class FXQMessenger;

class FXQDaApp : public FXQFdiskApp, public DaProcessor::Commit, public FXQDaVolumeTexts {
    FX_OBJECT_CLASS(FXQDaApp)

public:
    // Commands of the application's map.
    enum : uint32_t { ID_LOCK_ANSWER = 5, ID_SHOW_PENDING = 2 };
    // The chore that brings the latest step progress of a commit to the GUI.
    enum : uint32_t { ID_STEP_PROGRESS = 6 };
    // The run's result when the user cancelled and no engine error came.
    static constexpr int32_t kCancelledResult = 34;
    // Init flag: scan without progress, wait cursor or disk check.
    static constexpr uint32_t kQuietScan = 0x200;
    // The option of a pending dialog that keeps the wait cursor away.
    static constexpr uint32_t kPendingNoWaitCursor = 0x100000;

    FXQDaApp(const FXWString& name, const FXWString& vendor);
    FXQDaApp();
    ~FXQDaApp() override;

    // The base's (hooks installed), then the disk scan.
    void create() override;
    // The base's (hooks removed), then the library shut down.
    void destroy() override;
    // -1 at once when the scan found no usable disk.
    int32_t run() override;
    void installHooks() override;
    void removeHooks() override;
    int onDiskError(da_value disk_name, int operation, da_sector sector, da_value extra) override;
    int onDiskLockFailed(da_value volume, uint32_t flags, const char* name) override;
    void onLockProgress(da_value volume, uint64_t done, uint64_t total) override;
    // The rescan on a worker; the observers invalidated when holders changed.
    int32_t onDisksChanged() override;

    // The text of an error code: 0 names the last error of the run.
    virtual FXWString getErrorText(int32_t code, const char* text);
    virtual uint32_t getInitFlags();
    virtual bool openLocalComputer(uint32_t flags);
    virtual bool openLocalComputerBusy(uint32_t flags);
    // Drops the pending operations; the computer stays open.
    virtual bool discardChanges();
    // GUI thread; the engine's notices.
    virtual void onProgress(da_value object, uint8_t phase, uint64_t done, uint64_t total);
    virtual void onOperationStart(uint32_t code);
    virtual void onErrorReport(da_value disk_name, da_value holder, uint32_t operation, uint32_t message_code,
                               const char* message_text, uint8_t default_answer);
    virtual void onStepProgress(uint64_t done, uint64_t total);
    // User operations: the run on the committing thread, release and size on
    // the GUI thread. Here: the registered operation's.
    virtual uint8_t runUserOperation(uint32_t context, uint32_t holder, uint32_t* id);
    virtual void releaseUserOperation(uint32_t key);
    virtual void getUserOperationSize(uint32_t context, uint32_t* holder, uint32_t* id_copy, da_value* id,
                                      uint64_t* out);
    virtual FXQDaPendingDialog* createPendingDialog();
    virtual bool showPendingDialog();
    virtual bool buildOperationList();
    virtual void clearOperationList();
    virtual void scanDisks();
    virtual uint32_t commit();
    virtual uint32_t rescanDisks();
    // The lock question's third kind of answer: 1 go on unlocked (or skip
    // on a disk of volumes), 2 skip; anything else none.
    virtual int32_t getLockPolicy() { return 0; }
    virtual int32_t getLockSkipAnswer() { return LOCK_ANSWER_IGNORE; }
    // Whether an object found in use before its first write may be left out
    // of the run while the rest goes on; otherwise only looking again or
    // stopping is offered.
    virtual bool mayLeaveOutInUse() { return true; }
    virtual bool beginCommit();

    // Runs the pending operations with the dialog; 0 only when every one
    // succeeded. GUI thread.
    int32_t runPending();
    // The holder's drive letter, with ':' when asked; empty without one.
    FXWString volumeText(da_value holder, bool with_colon) override;

    bool failed() const { return failed_; }
    int32_t lastErrorCode() const { return last_error_code_; }
    FXQDaPendingDialog* pendingDialog() const { return pending_; }
    FXQMessenger* messenger() const { return messenger_; }

    long onCmdLockAnswer(FXObject* sender, FXSelector selector, void* data);
    long onCmdShowPending(FXObject* sender, FXSelector selector, void* data);
    long onChoreStepProgress(FXObject* sender, FXSelector selector, void* data);

    // The runner's handlers, on the committing thread: each updates the
    // runner's board, then brings the notice to the GUI thread.
    bool Begin() override;
    int AskDiskError(da_value disk, int operation, da_sector sector, da_value owner) override;
    int AskLock(da_value holder, uint32_t flags, const char* name) override;
    void OnLockProgress(da_value holder, uint64_t done, uint64_t total) override;
    void OnProgress(da_value holder, uint8_t phase, uint64_t done, uint64_t total) override;
    void OnOperationStart(uint32_t code) override;
    void OnError(da_value disk, da_value holder, uint32_t operation, uint8_t code, const char* text,
                 uint8_t default_answer) override;
    void OnStepProgress(uint64_t done, uint64_t total) override;
    uint8_t RunUserOperation(uint32_t serial, uint32_t previous_id, uint32_t* id) override;
    void ReleaseUserOperation(uint32_t serial) override;
    void GetUserOperationSize(uint32_t serial, uint32_t* previous_id, uint32_t* id, da_value* argument,
                              uint64_t* amount) override;

protected:
    // The progress window when it is shown, hidden for a question; it comes
    // back with restoreProgressWindow.
    bool hideProgressWindow();
    void restoreProgressWindow(bool was_shown);

    da_progress_hook savedProgressHook = nullptr;
    da_operation_hook savedOperationHook = nullptr;
    da_error_hook savedErrorHook = nullptr;
    da_step_progress_hook savedStepProgressHook = nullptr;
    da_user_op_run_hook savedUserOpRunHook = nullptr;
    da_user_op_release_hook savedUserOpReleaseHook = nullptr;
    da_user_op_size_hook savedUserOpSizeHook = nullptr;

private:
    static int commitWorker(void* data);
    static int rescanWorker(void* data);
    static int scanWorker(void* data);
    // The engine's progress of a volume: in the pending dialog while it
    // shows, else in the progress window.
    void showVolumeProgress(int pattern, const FXWString& volume, uint64_t done, uint64_t total, bool animated);

    FXQDaPendingDialog* pending_ = nullptr;
    int32_t last_error_code_ = 0;
    FXWString last_error_text_;
    bool failed_ = false;
    FXQMessenger* messenger_ = nullptr;
    bool engine_hooks_installed_ = false;
    // What the commit itself answered, for a run that failed unreported.
    uint32_t commit_result_ = 0;
    // The committing thread's latest step progress, which one queued chore
    // at a time brings to the dialog: the wipe never waits for the screen,
    // and notices that come faster than the screen shows them merge.
    std::mutex step_mutex_;
    uint64_t step_done_ = 0;
    uint64_t step_total_ = 0;
    bool step_fresh_ = false;   // not shown yet, and of the operation running
    bool step_queued_ = false;  // a chore is on its way
    std::chrono::steady_clock::time_point step_posted_{};
    void forgetStepProgress();
};
