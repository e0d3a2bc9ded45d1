#pragma once
// The partition edit's fields: the edit values (69-91) and the attributes
// (active, hidden state, letter, type, entry index) of the partition under
// edit, each followed by a new plan.
#include "diskaccess/da_types.h"

#include <cstdint>

struct da_command_outcome;

// The edit values (69-91), as a command of the front.
void da_edit_value(da_command_outcome& r);

// An attribute value (2 active, 46 hidden state, 51 letter, 62 type, 67
// entry index) for the partition under edit; the edit is planned again.
void da_edit_set_attribute(std::uint32_t code, da_value value);
