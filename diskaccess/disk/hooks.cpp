/*
 * Lets the disk code call out to its host through one replaceable function pointer for each kind
 * of event, and holds two shared progress totals. Each calling function loads its cell once into a
 * local, so the pointer it tests is the one it calls even if another thread replaces it in
 * between. With an empty cell, plain notifications do nothing and calls that need an answer return
 * a fallback.
 */
#include "diskaccess/hooks.h"

#include <atomic>

namespace {

// Hook pointers are installed while no disk work runs, but a transfer may
// read one from any thread: atomic cells keep that well-defined.
std::atomic<da_job_end_hook> job_end_cell{nullptr};
std::atomic<da_progress_hook> progress_cell{nullptr};
std::atomic<da_operation_hook> operation_cell{nullptr};
std::atomic<da_error_hook> error_cell{nullptr};
std::atomic<da_step_progress_hook> step_progress_cell{nullptr};
std::atomic<da_busy_hook> busy_cell{nullptr};
std::atomic<da_user_op_run_hook> user_op_run_cell{nullptr};
std::atomic<da_user_op_release_hook> user_op_release_cell{nullptr};
std::atomic<da_user_op_size_hook> user_op_size_cell{nullptr};
std::atomic<da_io_error_hook> io_error_cell{nullptr};
std::atomic<da_lock_hook> lock_cell{nullptr};
std::atomic<da_lock_progress_hook> lock_progress_cell{nullptr};
std::atomic<da_disks_changed_hook> disks_changed_cell{nullptr};
std::atomic<da_letters_changed_hook> letters_changed_cell{nullptr};

da_progress engine_totals;
da_progress lock_totals;

}  // namespace

// Storing null is allowed and brings back the fallback of the matching call function. Getting the
// old hook and setting a new one are two separate steps, so a swap made of both is not atomic.
#define DA_HOOK_CELL(name, type, cell)                                  \
    type da_get_##name##_hook() { return cell.load(); }                 \
    void da_set_##name##_hook(type hook) { cell.store(hook); }

DA_HOOK_CELL(job_end, da_job_end_hook, job_end_cell)
DA_HOOK_CELL(progress, da_progress_hook, progress_cell)
DA_HOOK_CELL(operation, da_operation_hook, operation_cell)
DA_HOOK_CELL(error, da_error_hook, error_cell)
DA_HOOK_CELL(step_progress, da_step_progress_hook, step_progress_cell)
DA_HOOK_CELL(busy, da_busy_hook, busy_cell)
DA_HOOK_CELL(user_op_run, da_user_op_run_hook, user_op_run_cell)
DA_HOOK_CELL(user_op_release, da_user_op_release_hook, user_op_release_cell)
DA_HOOK_CELL(user_op_size, da_user_op_size_hook, user_op_size_cell)
DA_HOOK_CELL(io_error, da_io_error_hook, io_error_cell)
DA_HOOK_CELL(lock, da_lock_hook, lock_cell)
DA_HOOK_CELL(lock_progress, da_lock_progress_hook, lock_progress_cell)
DA_HOOK_CELL(disks_changed, da_disks_changed_hook, disks_changed_cell)
DA_HOOK_CELL(letters_changed, da_letters_changed_hook, letters_changed_cell)

#undef DA_HOOK_CELL

void da_call_job_end_hook() {
    if (auto hook = job_end_cell.load())
        hook();
}

int da_call_progress_hook(da_value holder, std::uint8_t phase, std::uint64_t done,
                          std::uint64_t total) {
    if (auto hook = progress_cell.load())
        return hook(holder, phase, done, total);
    // Without a hook the caller gets its own phase back: phase 2 returns 2.
    return phase;
}

void da_call_operation_hook(std::uint32_t operation) {
    if (auto hook = operation_cell.load())
        hook(operation);
}

int da_call_error_hook(da_value disk_name, da_value holder, std::uint32_t operation,
                       std::uint8_t code, const char* text, std::uint8_t default_answer) {
    if (auto hook = error_cell.load())
        return hook(disk_name, holder, operation, code, text, default_answer);
    // The caller chooses what happens when nobody can be asked.
    return default_answer;
}

int da_call_step_progress_hook(std::uint64_t done, std::uint64_t total) {
    if (auto hook = step_progress_cell.load())
        return hook(done, total);
    return 0;
}

void da_call_busy_hook(int state, int always_one) {
    if (auto hook = busy_cell.load())
        hook(state, always_one);
}

std::uint8_t da_call_user_op_run_hook(std::uint32_t serial, std::uint32_t previous_id,
                                      std::uint32_t* id) {
    // Without a hook *id keeps whatever the caller put there.
    if (auto hook = user_op_run_cell.load())
        return hook(serial, previous_id, id);
    // Nobody to run it: an operation that did not run never succeeded.
    return 0;
}

void da_call_user_op_release_hook(std::uint32_t serial) {
    if (auto hook = user_op_release_cell.load())
        hook(serial);
}

void da_call_user_op_size_hook(std::uint32_t serial, std::uint32_t* previous_id,
                               std::uint32_t* id, da_value* argument, std::uint64_t* amount) {
    if (auto hook = user_op_size_cell.load()) {
        hook(serial, previous_id, id, argument, amount);
        return;
    }
    // Only the amount gets a fallback; previous_id, id and argument stay untouched, so a caller
    // that reads them must set them beforehand.
    if (amount)
        *amount = 0;
}

int da_call_io_error_hook(da_value disk, int code, da_sector sector, da_value owner) {
    if (auto hook = io_error_cell.load())
        return hook(disk, code, sector, owner);
    return DA_IO_ABORT;
}

int da_call_lock_hook(da_value holder, std::uint32_t flags, const char* name) {
    if (auto hook = lock_cell.load())
        return hook(holder, flags, name);
    // For da_ask_before_write this is neither a retry nor a leave-out, so an object in use stops
    // the write when nobody can answer.
    return LOCK_ANSWER_FAIL;
}

void da_call_lock_progress_hook(da_value holder, std::uint64_t done, std::uint64_t total) {
    if (auto hook = lock_progress_cell.load())
        hook(holder, done, total);
}

int da_call_disks_changed_hook() {
    if (auto hook = disks_changed_cell.load())
        return hook();
    return 0;
}

void da_call_letters_changed_hook(std::uint8_t state) {
    if (auto hook = letters_changed_cell.load())
        hook(state);
}

// Callers share this one object, and da_set_progress_total resets it in place.
da_progress* da_progress_totals() { return &engine_totals; }
da_progress* da_lock_progress_totals() { return &lock_totals; }

void da_set_progress_total(std::uint64_t total) {
    // Setting the total to 0 ends a running count. After a total of 500 the hook gets done 500 of
    // 500, whatever was really counted; a second 0 reports nothing. Replacing 500 by another
    // nonzero total sends no closing report.
    if (total == 0 && engine_totals.total != 0) {
        std::uint64_t old = engine_totals.total;
        da_call_progress_hook(0, 0, old, old);
    }
    // Changed only after the closing report, so a hook that reads the shared totals still finds
    // the old ones. Since done restarts at 0, the total has to be set before progress is added.
    engine_totals.total = total;
    engine_totals.done = 0;
}
