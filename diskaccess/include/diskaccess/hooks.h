#pragma once
// Process-wide hooks through which the disk-access library asks and tells
// its client. Each hook is one function pointer, null at start-up, with a
// getter, a setter (null removes it) and a call function that supplies the
// default when none is installed. A client saves the previous pointer,
// installs its own and puts the saved one back when it is done.
#include "diskaccess/da_types.h"

#include <cstdint>

// Engine hooks.
using da_job_end_hook = void (*)();
using da_progress_hook = int (*)(da_value holder, std::uint8_t phase, std::uint64_t done,
                                 std::uint64_t total);
using da_operation_hook = void (*)(std::uint32_t operation);
using da_error_hook = int (*)(da_value disk_name, da_value holder, std::uint32_t operation,
                              std::uint8_t code, const char* text, std::uint8_t default_answer);
using da_step_progress_hook = int (*)(std::uint64_t done, std::uint64_t total);
using da_busy_hook = void (*)(int state, int always_one);
using da_user_op_run_hook = std::uint8_t (*)(std::uint32_t serial, std::uint32_t previous_id,
                                             std::uint32_t* id);
using da_user_op_release_hook = void (*)(std::uint32_t serial);
using da_user_op_size_hook = void (*)(std::uint32_t serial, std::uint32_t* previous_id,
                                      std::uint32_t* id, da_value* argument,
                                      std::uint64_t* amount);

// Answers of the volume-lock question; any other answer is a failure.
enum : int {
    LOCK_ANSWER_FAIL = 1,      // give up: the lock fails (the default)
    LOCK_ANSWER_CONTINUE = 3,  // go on without the lock
    LOCK_ANSWER_IGNORE = 4,    // count it as locked and ask no more while ignored
    LOCK_ANSWER_RETRY = 5,
    LOCK_ANSWER_DISMOUNT = 6,  // force a dismount and retry
};

// A flag of the volume-lock question: the object to be written is in use by
// the system or another program, and the name is the text that says by
// whom. Retry looks again; continue or ignore leaves the object out and the
// run goes on; any other answer stops the run.
// With it, what the object is, for the question's title (neither: a disk
// or sectors of it), and whether one write of its own asks, not a step of a
// run: then nothing is left out for later, and only retry goes on.
enum : std::uint32_t {
    LOCK_QUESTION_IN_USE = 0x8000,
    LOCK_QUESTION_PARTITION = 0x10000,
    LOCK_QUESTION_FREE_SPACE = 0x20000,
    LOCK_QUESTION_WRITE = 0x40000,
};

// Disk-layer hooks.
// (disk handle, disk_op code, absolute sector, owner identity) -> answer
using da_io_error_hook = int (*)(da_value disk, int code, da_sector sector, da_value owner);
// (holder identity, volume state flags, volume name or null) -> answer
using da_lock_hook = int (*)(da_value holder, std::uint32_t flags, const char* name);
using da_lock_progress_hook = void (*)(da_value holder, std::uint64_t done,
                                       std::uint64_t total);
using da_disks_changed_hook = int (*)();
using da_letters_changed_hook = void (*)(std::uint8_t state);

da_job_end_hook da_get_job_end_hook();
void da_set_job_end_hook(da_job_end_hook hook);
void da_call_job_end_hook();

da_progress_hook da_get_progress_hook();
void da_set_progress_hook(da_progress_hook hook);
int da_call_progress_hook(da_value holder, std::uint8_t phase, std::uint64_t done,
                          std::uint64_t total);

da_operation_hook da_get_operation_hook();
void da_set_operation_hook(da_operation_hook hook);
void da_call_operation_hook(std::uint32_t operation);

da_error_hook da_get_error_hook();
void da_set_error_hook(da_error_hook hook);
int da_call_error_hook(da_value disk_name, da_value holder, std::uint32_t operation,
                       std::uint8_t code, const char* text, std::uint8_t default_answer);

da_step_progress_hook da_get_step_progress_hook();
void da_set_step_progress_hook(da_step_progress_hook hook);
int da_call_step_progress_hook(std::uint64_t done, std::uint64_t total);

da_busy_hook da_get_busy_hook();
void da_set_busy_hook(da_busy_hook hook);
void da_call_busy_hook(int state, int always_one);

da_user_op_run_hook da_get_user_op_run_hook();
void da_set_user_op_run_hook(da_user_op_run_hook hook);
std::uint8_t da_call_user_op_run_hook(std::uint32_t serial, std::uint32_t previous_id,
                                      std::uint32_t* id);

da_user_op_release_hook da_get_user_op_release_hook();
void da_set_user_op_release_hook(da_user_op_release_hook hook);
void da_call_user_op_release_hook(std::uint32_t serial);

da_user_op_size_hook da_get_user_op_size_hook();
void da_set_user_op_size_hook(da_user_op_size_hook hook);
void da_call_user_op_size_hook(std::uint32_t serial, std::uint32_t* previous_id,
                               std::uint32_t* id, da_value* argument, std::uint64_t* amount);

da_io_error_hook da_get_io_error_hook();
void da_set_io_error_hook(da_io_error_hook hook);
int da_call_io_error_hook(da_value disk, int code, da_sector sector, da_value owner);

da_lock_hook da_get_lock_hook();
void da_set_lock_hook(da_lock_hook hook);
int da_call_lock_hook(da_value holder, std::uint32_t flags, const char* name);

da_lock_progress_hook da_get_lock_progress_hook();
void da_set_lock_progress_hook(da_lock_progress_hook hook);
void da_call_lock_progress_hook(da_value holder, std::uint64_t done, std::uint64_t total);

da_disks_changed_hook da_get_disks_changed_hook();
void da_set_disks_changed_hook(da_disks_changed_hook hook);
int da_call_disks_changed_hook();

da_letters_changed_hook da_get_letters_changed_hook();
void da_set_letters_changed_hook(da_letters_changed_hook hook);
void da_call_letters_changed_hook(std::uint8_t state);

// The engine's progress totals and the volume-lock totals. Callers update
// the pairs in place.
da_progress* da_progress_totals();
da_progress* da_lock_progress_totals();

// Sets the engine total to `total` and done to 0. Clearing a running total
// first reports its completion through the progress hook.
void da_set_progress_total(std::uint64_t total);

// Installs a hook for the life of a scope and puts the previous one back.
template <typename Hook, Hook (*Get)(), void (*Set)(Hook)>
class da_hook_scope {
public:
    explicit da_hook_scope(Hook hook) : saved_(Get()) { Set(hook); }
    ~da_hook_scope() { Set(saved_); }
    da_hook_scope(const da_hook_scope&) = delete;
    da_hook_scope& operator=(const da_hook_scope&) = delete;

private:
    Hook saved_;
};

using da_io_error_hook_scope =
    da_hook_scope<da_io_error_hook, da_get_io_error_hook, da_set_io_error_hook>;
