#pragma once
// The undo cursor of the command log: stepping it between checkpoints and
// starting over from the disks.
#include <cstdint>

// The log, the cursor, the pending operations and the settings emptied, the
// model read again, every volume lock released, modes off.
void da_reset_model();

void da_log_step(bool forward, bool to_end, std::uint32_t count);
bool da_log_at_limit(bool forward);
std::uint32_t da_log_checkpoint_value(bool forward, std::uint32_t count);
