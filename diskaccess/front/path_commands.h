#pragma once
// Object paths (58, 59, 60, 134): the commands that find a disk or partition
// again by its path, and the path read of the current object.
#include "diskaccess/da_types.h"

#include <cstdint>

struct da_command_outcome;

void da_path_command(da_command_outcome& r);
da_value da_path_property(std::uint32_t code);
