#pragma once
// The platform under the screen: one framebuffer device and one console,
// chosen before the screen opens. The default is the machine's framebuffer
// and console; WIPER_SCREEN=mem:WIDTHxHEIGHTxBPP picks a framebuffer in
// memory with a recording test console instead.
#include <memory>
#include <string>

#include "graphics/console_device.h"
#include "graphics/framebuffer_device.h"
#include "graphics/memory_framebuffer.h"
#include "graphics/test_console.h"

// Replaces the platform; refused (false) while the screen is open.
bool GrSetPlatform(std::unique_ptr<GrFramebufferDevice> framebuffer,
                   std::unique_ptr<GrConsoleDevice> console);
// The platform in use; chosen from the environment on first use.
GrFramebufferDevice& GrPlatformFramebuffer();
GrConsoleDevice& GrPlatformConsole();
// Builds the platform that WIPER_SCREEN asks for ("mem:WxHxBPP" or unset);
// false with a message for a malformed value.
bool GrPlatformFromSetting(const char* setting, std::unique_ptr<GrFramebufferDevice>* framebuffer,
                        std::unique_ptr<GrConsoleDevice>* console, std::string* error);
