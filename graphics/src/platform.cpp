/*
 * Holds the program's one pair of framebuffer and console and chooses it on first use. Either
 * accessor settles both from the WIPER_SCREEN setting, unless GrSetPlatform has put in a pair
 * before.
 */
#include "graphics/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/screen.h"
#include "linux_console.h"
#include "linux_framebuffer.h"

namespace {

std::unique_ptr<GrFramebufferDevice> g_framebuffer;
std::unique_ptr<GrConsoleDevice> g_console;

void ChooseFromEnvironment() {
    // Testing one pointer is enough, since both are set together.
    if (g_framebuffer) return;
    std::string error;
    if (!GrPlatformFromSetting(std::getenv("WIPER_SCREEN"), &g_framebuffer, &g_console, &error)) {
        // A bad setting is reported and the Linux devices take over, so the accessors have
        // something to return.
        std::fprintf(stderr, "%s\n", error.c_str());
        g_framebuffer = GrNewLinuxFramebuffer();
        g_console = GrNewLinuxConsole();
    }
}

}  // namespace

bool GrSetPlatform(std::unique_ptr<GrFramebufferDevice> framebuffer,
                   std::unique_ptr<GrConsoleDevice> console) {
    // The accessors hand out references, which a swap under an open screen would leave dangling.
    if (GrScreen.open || !framebuffer || !console) return false;
    g_framebuffer = std::move(framebuffer);
    g_console = std::move(console);
    return true;
}

GrFramebufferDevice& GrPlatformFramebuffer() {
    ChooseFromEnvironment();
    return *g_framebuffer;
}

GrConsoleDevice& GrPlatformConsole() {
    ChooseFromEnvironment();
    return *g_console;
}

// On false the two devices are left alone and only the error text is set.
bool GrPlatformFromSetting(const char* setting, std::unique_ptr<GrFramebufferDevice>* framebuffer,
                        std::unique_ptr<GrConsoleDevice>* console, std::string* error) {
    if (!setting || !*setting) {
        *framebuffer = GrNewLinuxFramebuffer();
        *console = GrNewLinuxConsole();
        return true;
    }
    int width = 0, height = 0, bpp = 0, used = 0;
    // %n stores how many characters were read and is not part of the count of 3. For
    // mem:800x600x16 it gives 10, and the text must end there, so mem:800x600x16z is refused.
    if (std::strncmp(setting, "mem:", 4) == 0 &&
        std::sscanf(setting + 4, "%dx%dx%d%n", &width, &height, &bpp, &used) == 3 &&
        setting[4 + used] == '\0') {
        if (auto memory = GrMemoryFramebuffer::Preset(width, height, bpp)) {
            *framebuffer = std::move(memory);
            *console = std::make_unique<GrTestConsole>();
            return true;
        }
    }
    *error = std::string("WIPER_SCREEN: expected mem:WIDTHxHEIGHTxBPP with BPP 8, 15, 16, 24 or 32, "
                         "got \"") + setting + "\"";
    return false;
}
