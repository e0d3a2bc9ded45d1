// Commands whose work is not built yet: each reports that the front cannot
// do it (error 6), so a client never takes them for done.
#include "front/front_ops.h"
#include "front/front_context.h"

void da_image_command(da_command_outcome&) { da_set_error(DA_ERR_NO_COMPUTER); }

void da_path_command(da_command_outcome&) { da_set_error(DA_ERR_UNKNOWN_CODE); }

da_value da_path_property(std::uint32_t) {
    da_set_error(DA_ERR_UNKNOWN_CODE);
    return 0;
}
