#pragma once
// The commands of the code table whose work lies outside the front's own
// dispatch: partition edits, attribute and disk operations, the settings
// stack and rebuilds, image jobs and object paths. Each gets the outcome of
// the running command (code and argument in, result and the code it is
// logged under out) and leaves failures in the context.
#include "diskaccess/front.h"
#include "front/front_context.h"

// Partition edit: begin (9, 10, 11-13), end (16), edit values (69-91).
void da_edit_begin(da_command_outcome& r);
void da_edit_end(da_command_outcome& r);
void da_edit_value(da_command_outcome& r);
// Drops an open edit without carrying it out.
void da_edit_drop();

// Attribute and disk operations (2, 14, 34, 36, 37, 38, 46, 49, 50, 51, 62,
// 64, 65, 67).
void da_disk_operation(da_command_outcome& r);

// Settings stack and rebuilds (29, 56, 57, 107) and the rebuild that
// switching the pending view on asks for.
void da_settings_command(da_command_outcome& r);
void da_rebuild_if_needed(std::uint32_t sizing);

// Image computers and jobs (3, 53) and object paths (58, 59, 60, 134).
void da_image_command(da_command_outcome& r);
void da_path_command(da_command_outcome& r);
da_value da_path_property(std::uint32_t code);
