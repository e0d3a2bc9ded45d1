#pragma once
// The disk-access front: every client reaches the library through
// da_command (select, switch, perform or queue) and da_get_value (read a
// property), both on one process-wide context. Values are 64-bit, so holder
// addresses, disk objects, texts and sector numbers pass whole. A failure
// leaves an error number in the context, read with DA_ERROR, the one read
// that does not clear it.
//
// The context is used by one thread at a time; only DA_CANCEL may be set
// from another thread, and setting it touches nothing else.
#include "diskaccess/da_param.h"
#include "diskaccess/da_types.h"

#include <cstdint>

da_value da_command(std::uint32_t code, da_value argument);
da_value da_get_value(std::uint32_t code);
