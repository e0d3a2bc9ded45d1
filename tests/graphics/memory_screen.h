/*
 * Puts a memory framebuffer and a test console in place as the platform, opens the global screen
 * on them and closes it on destruction, so only one should live at a time.
 */
#pragma once
// A screen opened on a framebuffer in memory with a recording console.
#include <cstring>
#include <memory>

#include "graphics/context.h"
#include "graphics/platform.h"
#include "graphics/screen.h"

class MemoryScreen {
public:
    explicit MemoryScreen(std::unique_ptr<GrMemoryFramebuffer> device,
                          std::unique_ptr<GrTestConsole> test_console = std::make_unique<GrTestConsole>())
        : fb(device.get()), console(test_console.get()) {
        // The platform takes ownership; fb and console were set before the moves empty the
        // pointers.
        GrSetPlatform(std::move(device), std::move(test_console));
    }
    explicit MemoryScreen(int width, int height, int bpp)
        : MemoryScreen(GrMemoryFramebuffer::Preset(width, height, bpp)) {}
    ~MemoryScreen() { GrCloseScreen(); }

    bool Open() { return GrOpenScreen(&width, &height, &depth); }
    // A context over the whole screen, owned by the caller.
    std::unique_ptr<GrContext> Context() const {
        return std::unique_ptr<GrContext>(
            GrScreen.screen_factory(GrRegion(GrRect{0, 0, GrScreen.width, GrScreen.height}), 0, 0));
    }
    uint8_t* Pixel(int x, int y) const {
        // Uses the line length, since rows may be padded, and rounds bits up to bytes: 15 bits
        // take 2.
        return fb->memory() + y * fb->fix().line_length + x * ((fb->var().bits_per_pixel + 7) / 8);
    }

    GrMemoryFramebuffer* fb;
    GrTestConsole* console;
    int32_t width = -1, height = -1, depth = -1;
};
