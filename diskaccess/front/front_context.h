#pragma once
// The front's one process-wide context: the selection, the switches, the
// open partition edit, the view options and the texts reads hand out; the
// seams the command log installs; the error and message setters.
//
// The context is used by one thread at a time; only DA_CANCEL may be set
// from another thread, and setting it touches nothing else.
#include "diskaccess/da_param.h"
#include "diskaccess/da_types.h"
#include "resizer/errors.h"
#include "resizer/partition_records.h"

#include <cstdint>
#include <string>

class holder;
class vol_handler;
struct da_pending_op;
struct da_fs_info;
class da_computer;

// The partition operation being edited. Only its state is kept here; the
// edit itself (planning and carrying it out) builds on it.
struct da_partition_edit {
    bool open = false;
    std::uint32_t kind = 0;
    holder* edit_holder = nullptr;     // the partition being edited, none for a new one
    holder* source_holder = nullptr;   // 11: the partition the new one is copied from
    da_value disk = 0;                 // disk of the new partition
    std::uint8_t type = 0;
    resizer::PartitionParameters working;
    bool working_valid = false;
    da_sector requested_start = 0;
    da_sector requested_size = 0;
    // Values of the last computation; each valid once computed.
    struct computed {
        std::uint64_t value = 0;
        bool valid = false;
    };
    computed area_start, area_size, area_flag, max_size, min_size, result_start, result_size;
    bool result_valid = false;
    std::uint8_t letter = 0;
    std::uint8_t inherit_letter = 0;
    std::uint8_t ext2_requests[3] = {};  // 85, 86, 87: 0 unchanged, 1 off, 2 on
};

struct da_view_options {
    std::uint8_t free_space = 0;   // 123
    std::uint32_t computer = 0;    // 124
    std::uint8_t descending = 0;   // 125
    da_value disk = 0;             // 126
    std::uint32_t letter_scheme = 7;  // 127
    std::uint32_t sort = 3;        // 128
    std::uint8_t by_number = 0;    // 129
    std::uint32_t number_scheme = 0;  // 130
    std::uint8_t hide_special = 0;    // 131
};

struct da_image_job_state {
    da_value value = 0;    // 96
    da_value object = 0;   // 102
    da_value text = 0;     // 100
    std::uint32_t word = 0;  // 103
    da_value holder = 0;   // 104
};

struct da_context {
    resizer::PartitionOptions edit_options;
    std::uint32_t sizing = 0;
    std::uint8_t unlogged = 0;
    std::uint8_t real = 0;
    std::uint32_t error = 0;
    const resizer::MessageRecord* last_message = nullptr;
    da_value disk = 0;          // name handle of the current disk
    holder* current = nullptr;  // the current holder
    std::uint32_t last_user_operation = 0;
    std::uint32_t computer = 0;
    // The cancel flag lives apart (cancel_flag.h): it is the one atomic value.
    std::uint32_t init_flags = 0;
    std::uint8_t verify = 0;
    std::int32_t image_index = -1;
    std::uint8_t include_designated = 0;
    std::uint8_t pending_view = 0;
    da_pending_op* pending_iterator = nullptr;
    std::uint8_t view_second = 0;
    std::uint8_t view_third = 0;
    std::uint8_t view_on_disk = 0;
    da_partition_edit edit;
    da_image_job_state image_job;
    std::uint32_t client_words[2] = {};
    std::uint8_t no_commit_notice = 0;
    std::uint8_t no_lock_refresh = 0;
    std::uint8_t image_job_view = 0;
    std::uint8_t model_current = 0;
    std::uint8_t recording = 0;
    struct recorded_value {
        std::uint8_t set = 0;
        da_value value = 0;
    } recorded[26];  // codes 67..92
    da_view_options view;
    // Texts handed out by reads stay here until the next such read.
    std::string text;
    std::u32string wide_text;
};

// The one context.
da_context& da_ctx();
// Back to the state after start-up (everything deselected, switches off).
void da_context_reset();

// --- seams for the command log --------------------------------------------------------

// What the front tells the command log about one finished command.
struct da_command_outcome {
    std::uint32_t code = 0;  // the code it is logged under
    da_value argument = 0;
    da_value result = 0;     // the command's own result
    bool no_log = false;     // the command asked not to be logged
    bool known = true;       // false for codes outside the table
};

// Whether the final code may be logged at all (its row says logged).
bool da_code_is_loggable(std::uint32_t code);
// Whether the context lets a command be logged now (no sizing, real mode,
// DA_UNLOGGED, pending view or image-job view).
bool da_logging_allowed();

// The command log installs its append here: it receives the final code and
// argument of a command that is to be logged and returns the new entry's
// serial. None installed: nothing is logged and commands return their own
// result.
using da_log_append_fn = da_value (*)(std::uint32_t code, da_value argument);
void da_set_log_append(da_log_append_fn fn);
da_log_append_fn da_get_log_append();

// Counts the log and the settings stack report (209, 256); 0 until installed.
using da_count_fn = std::uint32_t (*)();
void da_set_log_counters(da_count_fn log_length, da_count_fn stack_depth);
std::uint32_t da_installed_log_length();
std::uint32_t da_installed_stack_depth();

// --- setters used across the library -----------------------------------------------------------

void da_set_error(std::uint32_t error);
void da_set_last_message(const resizer::MessageRecord* message);
std::uint32_t da_context_init_flags();
std::uint32_t da_image_job_word();
void da_pending_iterator_reset();

// Whether a computer is described by an image (none are in this system yet).
bool da_is_image_computer(const da_computer* c);
// The volume's 64-bit change stamp (0 while volumes keep none).
std::uint64_t da_volume_change_stamp(const vol_handler* volume);
// Analysis of an entry owned by an image-described holder.
const resizer::MessageRecord* da_image_analyse(da_fs_info* entry, holder* h);
