#pragma once
// The command dispatch of the front: each code runs the command its row of
// the code table names (diskaccess/da_param.h).
struct da_command_outcome;

// Runs one command; failures go to the context. A code without a command
// leaves error 6 and is not known.
void da_run_command(da_command_outcome& r);
