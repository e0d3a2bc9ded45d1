#pragma once
// The machine's framebuffer: the device $FRAMEBUFFER names, else the first
// of the usual device names that opens.
#include <memory>

#include "graphics/framebuffer_device.h"

std::unique_ptr<GrFramebufferDevice> GrNewLinuxFramebuffer();
