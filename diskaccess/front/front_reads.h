#pragma once
// The property families of da_get_value, each answering for one kind of
// owner. A code its family does not know leaves error 6 and reads 0.
#include "diskaccess/da_types.h"

#include <cstdint>

class da_computer;
class holder;
class stddisk;

da_value da_computer_property(std::uint32_t code, da_computer* c);
da_value da_disk_property(std::uint32_t code, stddisk* d);
// Codes read from the context whatever is selected; false for any other.
bool da_context_property(std::uint32_t code, da_value* out);
// Codes that only the current selection answers (not a pending record);
// false for any other.
bool da_selection_property(std::uint32_t code, da_value* out);
// What the pending record under the iterator answers (the pending view).
da_value da_pending_property(std::uint32_t code);
// What the open partition edit answers.
da_value da_edit_property(std::uint32_t code);
// What the current holder answers, from itself or its parameter record.
da_value da_holder_property(std::uint32_t code);
// Whether the partition's file-system information must be analysed again.
bool da_partition_needs_analysis(holder* h);
