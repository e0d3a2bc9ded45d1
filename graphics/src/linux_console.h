#pragma once
// The machine's text console.
#include <memory>

#include "graphics/console_device.h"

std::unique_ptr<GrConsoleDevice> GrNewLinuxConsole();
