#pragma once
// The runner of a commit of the command log. A host derives from Commit and
// brackets every commit with Begin and End: in between the runner's
// handlers sit on seven disk-access hooks, so the commit's questions,
// errors and progress reach it; it keeps a status board that other threads
// read with generation stamps and the status event, asks about read and
// write errors through its observer messenger, and lets the user cancel.
//
// One process-wide recursive mutex serialises the board, the handlers' work
// on it and cancel requests. It is never held while a slot waits for
// another thread (a question, a host's progress display), so that thread
// can read the board and cancel meanwhile.
#include "diskaccess/da_types.h"
#include "diskaccess/hooks.h"
#include "runtime/operation.h"
#include "runtime/string.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace DaProcessor {

// The library's operation: its cancel ends an open partition edit and
// releases the volume locks.
class Operation : public Processor::Operation {
public:
    virtual void RequestCancel();
};

// The status of a run: the board, and every request and answer.
struct CommitStatus {
    // Field bits of `flags`.
    enum : std::uint32_t {
        total_work_bit = 0x1,
        done_work_bit = 0x2,
        step_total_bit = 0x4,
        step_done_bit = 0x8,
        operation_text_bit = 0x10,
        action_text_bit = 0x20,
        running_bit = 0x40,
        state_bit = 0x80,
        phase_bit = 0x100,
        extra_text_bit = 0x200,
        time_bit = 0x400,
        // In a request: only the fields changed after `stamp`.
        changed_only = 0x10000000,
    };
    // Values of `state`.
    enum : std::int32_t { state_running = 2, state_cancelled = 4, state_done = 5, state_failed = 6 };
    // Values of `phase`.
    enum : std::int32_t { phase_operation_started = 1, phase_progress = 2 };

    std::uint32_t flags = 0;
    // Request: the caller's last seen generation; answer: the newest stamp
    // among the returned fields.
    std::uint32_t stamp = 0;
    std::int32_t state = 0;
    std::int32_t phase = 0;
    std::uint64_t total_work = 0;  // the run's work
    std::uint64_t done_work = 0;
    std::uint64_t step_total = 0;  // the current step
    std::uint64_t step_done = 0;
    std::uint8_t running = 0;
    // Board: the run's start (seconds since the epoch); answer: seconds since.
    std::int64_t time = 0;
    Processor::String operation_text;
    Processor::String action_text;
    Processor::String extra_text;
};

// Waits (without a time limit) until the board changes, then resets the
// status event.
void WaitStatusChange();
// The same for at most `milliseconds`; true when the board changed.
bool WaitStatusChange(int milliseconds);

// The clock of the board's start time, in seconds since the epoch; tests
// install a fixed one. None puts the system clock back.
using StatusClock = std::int64_t (*)();
void SetStatusClock(StatusClock clock);

class Commit : public Operation {
public:
    Commit();
    // Leaves the hooks as they are: a host restores them with End.
    ~Commit() override;
    Commit(const Commit&) = delete;
    Commit& operator=(const Commit&) = delete;

    // Sets the front's cancel flag; the board says cancelled at once and
    // IsCancelled stays true until the next Begin. Any thread.
    void RequestCancel() override;
    // Builds the run's operation list, installs the handlers and starts the
    // board. Every disk object asks again about read and write errors: an
    // "ignore all" given before the run does not carry into it.
    virtual bool Begin();
    // Ends the board with cancelled, done or failed, puts the hooks back and
    // clears the operation list. Called on the committing thread right
    // after the commit: a failure the commit left in the front's error
    // counts as well as the errors reported during the run.
    virtual void End();
    virtual bool IsCancelled();
    // The message code of the last error reported in the run (0 none).
    virtual std::int32_t GetErrorCode();
    // After every change of the board; the default sets every control to -1.
    virtual void OnStatusChanged(const CommitStatus& status);
    virtual void InstallHooks();
    virtual void RestoreHooks();

    // The handlers. The read/write error question: answer 1 abort, 2
    // ignore, 3 ignore all, 5 retry (as the disk layer takes them).
    virtual int AskDiskError(da_value disk, int operation, da_sector sector, da_value owner);
    virtual int AskLock(da_value holder, std::uint32_t flags, const char* name);
    virtual void OnLockProgress(da_value holder, std::uint64_t done, std::uint64_t total);
    virtual void OnProgress(da_value holder, std::uint8_t phase, std::uint64_t done, std::uint64_t total);
    virtual void OnOperationStart(std::uint32_t code);
    virtual void OnError(da_value disk, da_value holder, std::uint32_t operation, std::uint8_t code,
                         const char* text, std::uint8_t default_answer);
    virtual void OnStepProgress(std::uint64_t done, std::uint64_t total);
    // User operations: a UserOperationHooks puts them on their hooks.
    virtual std::uint8_t RunUserOperation(std::uint32_t serial, std::uint32_t previous_id, std::uint32_t* id);
    virtual void ReleaseUserOperation(std::uint32_t serial);
    virtual void GetUserOperationSize(std::uint32_t serial, std::uint32_t* previous_id, std::uint32_t* id,
                                      da_value* argument, std::uint64_t* amount);

    // Copies the requested fields of the board into `status` (with
    // changed_only, those changed after its stamp); true when a field that
    // ever changed was returned. Any thread.
    virtual bool GetStatus(CommitStatus& status);
    // Takes the flagged fields that differ from the board, stamps them,
    // sets the status event and calls OnStatusChanged.
    virtual void SetStatus(const CommitStatus& status);

    // Runs da_commit between Begin and End and keeps its outcome for End;
    // true when it neither failed nor was cancelled.
    bool RunCommit();

    // After a disk scan: true when the current computer has a usable disk;
    // otherwise the problem is put to `messenger` (none: not shown), and
    // with `discard` the computer is closed. `error` is the scan's error.
    static bool CheckDisks(Processor::Messenger* messenger, std::int32_t error, bool discard);
    // The same through this runner's own messenger.
    bool CheckDisks(std::int32_t error, bool discard) { return CheckDisks(this, error, discard); }

    // The generation the next change is stamped with.
    std::uint32_t Generation();

private:
    enum : std::uint32_t { hooks_installed = 1, cancel_requested = 2, error_reported = 4 };

    // The hooks found at InstallHooks, put back by RestoreHooks.
    da_io_error_hook saved_io_error_ = nullptr;
    da_lock_hook saved_lock_ = nullptr;
    da_lock_progress_hook saved_lock_progress_ = nullptr;
    da_progress_hook saved_progress_ = nullptr;
    da_operation_hook saved_operation_ = nullptr;
    da_error_hook saved_error_ = nullptr;
    da_step_progress_hook saved_step_progress_ = nullptr;
    Commit* previous_ = nullptr;
    CommitStatus board_;
    std::uint32_t generation_ = 1;
    std::map<std::uint32_t, std::uint32_t> stamps_;
    std::uint32_t run_flags_ = 0;
    std::atomic<std::int32_t> error_code_{0};
    std::uint32_t commit_error_ = 0;
};

// The runner whose handlers the hooks call now, or none.
Commit* CurrentCommit();

// For its life, the three user-operation hooks call the host's
// RunUserOperation, ReleaseUserOperation and GetUserOperationSize; the hooks
// and the host found are put back when it ends. One host at a time, on the
// thread that uses the front.
class UserOperationHooks {
public:
    explicit UserOperationHooks(Commit* host);
    ~UserOperationHooks();
    UserOperationHooks(const UserOperationHooks&) = delete;
    UserOperationHooks& operator=(const UserOperationHooks&) = delete;

private:
    Commit* previous_host_;
    da_user_op_run_hook run_;
    da_user_op_release_hook release_;
    da_user_op_size_hook size_;
};

}  // namespace DaProcessor
