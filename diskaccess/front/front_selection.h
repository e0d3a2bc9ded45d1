#pragma once
// The front's selection (computer, disk, holder) and the commands that
// select or walk it; the view list the view options order.
#include "diskaccess/da_types.h"

#include <cstdint>

class da_computer;
class holder;
class stddisk;
struct da_command_outcome;

da_computer* da_current_computer();
stddisk* da_current_disk();
holder* da_current_holder();
void da_select_computer(da_computer* c);
void da_select_disk(stddisk* d);
void da_select_holder(holder* h);

// Applies the view options to the view list (rebuilt at once).
void da_rebuild_view_list();

// A command that needs the current disk or holder: false, with error 3 or
// 7, when there is none.
bool da_need_disk(stddisk*& d);
bool da_need_holder(holder*& h);
// Selects the holder; none leaves `error`.
void da_select_or_fail(holder* h, std::uint32_t error);
// The command is logged as the selection of its result (48 or 40).
void da_log_as_holder(da_command_outcome& r);
void da_log_as_disk(da_command_outcome& r);

// The selection and walk commands of the table.
namespace da_commands {
void select_computer(da_command_outcome& r);
void select_local_computer(da_command_outcome& r);
void select_no_computer(da_command_outcome& r);
void next_image_computer(da_command_outcome& r);
void select_no_image(da_command_outcome& r);
void select_designated_disk(da_command_outcome& r);
void select_disk(da_command_outcome& r);
void select_disk_number(da_command_outcome& r);
void select_disk_reserved(da_command_outcome& r);
void include_designated_disk(da_command_outcome& r);
void next_disk(da_command_outcome& r);
void select_partition_number(da_command_outcome& r);
void select_holder_at(da_command_outcome& r);
void select_partition(da_command_outcome& r);
void select_holder(da_command_outcome& r);
void select_holder_by_letter(da_command_outcome& r);
void select_table_entry(da_command_outcome& r);
void next_holder(da_command_outcome& r);
void next_partition(da_command_outcome& r);
void next_table_holder(da_command_outcome& r);
void next_view_holder(da_command_outcome& r);
}  // namespace da_commands
