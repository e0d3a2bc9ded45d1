// Commands whose work is not built yet: each reports that the front cannot
// do it, so a client never takes them for done.
#include "front/front_ops.h"
#include "front/front_context.h"

void da_image_command(da_command_outcome&) { da_set_error(DA_ERR_NO_COMPUTER); }
