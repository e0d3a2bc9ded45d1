#pragma once
// The command log, the settings stack and the commit. Model-changing
// commands are appended to the log; undo and redo move a cursor between
// checkpoints and the model is rebuilt by replaying the log on a freshly
// read model. A commit replays the log on the real disks and forgets it.
#include "diskaccess/log_cursor.h"
#include "diskaccess/da_types.h"

#include <cstdint>

struct da_command_outcome;

// Settings stack and rebuilds (29, 56, 57, 107), as commands of the front,
// and the rebuild that switching the pending view on asks for.
void da_settings_command(da_command_outcome& r);
void da_rebuild_if_needed(std::uint32_t sizing);

// Installs the log's append and counters in the front.
void da_command_log_install();

// Appends a command (with compaction) and returns its serial.
std::uint32_t da_log_append(std::uint32_t code, da_value argument);
void da_log_cut_at_cursor();
// Log, cursor, pending operations and settings stack emptied.
void da_log_clear();

void da_rebuild_model(std::uint32_t sizing, bool whole_log);

// Replays the log on the disks. Returns the error that stopped it (8 or
// 23), else the one the last replayed command left; the same value is left
// in the context. A commit that found the cancel flag set
// stops there (da_commit_cancelled tells).
std::uint32_t da_commit();
bool da_commit_cancelled();

void da_set_mode(bool real, std::uint32_t sizing, bool keep_selection);

bool da_push_settings(std::uint32_t code, bool* unlogged);
bool da_pop_settings(std::uint32_t code, bool* unlogged);

std::uint32_t da_log_length();
std::uint32_t da_settings_depth();
// The serial of the entry being replayed (0 outside a replay).
std::uint32_t da_log_replay_serial();
// The log's codes and arguments in order (for views and tests).
struct da_log_view_entry {
    std::uint32_t code;
    da_value argument;
    std::uint32_t serial;
};
std::uint32_t da_log_entries(da_log_view_entry* out, std::uint32_t capacity);
// Index of the undo cursor in the log (the length when it is "none").
std::uint32_t da_log_cursor_index();

// Reads the model again from the disks' real tables.
void da_reread_model();
// The identity counter that every re-read of the model starts from again.
void da_save_model_stamp();
void da_restore_model_stamp();
