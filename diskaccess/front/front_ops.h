#pragma once
// Commands of the code table whose work is not built yet: image computers
// and jobs (3, 53). Each reports that the front cannot do it.
#include "diskaccess/front.h"
#include "front/front_context.h"

void da_image_command(da_command_outcome& r);
