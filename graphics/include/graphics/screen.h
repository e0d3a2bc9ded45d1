#pragma once
// The framebuffer screen, opened in the mode it already has.
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "graphics/colors.h"
#include "graphics/console.h"
#include "graphics/region.h"
#include "graphics/screen_draw.h"

class GrContext;
class GrContextI;
class GrImage;

using GrScreenContextFactory = GrContext* (*)(const GrRegion& region, int32_t x, int32_t y);
using GrImageContextFactory = GrContextI* (*)(GrImage* image);

struct GrScreenState {
    uint8_t* mapping = nullptr;      // the device's whole video memory
    size_t mapping_length = 0;
    uint8_t* visible = nullptr;      // the shown area inside the mapping
    // Where drawing goes: the shown area, or memory that is not shown while
    // the console is switched away.
    uint8_t* framebuffer = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t bits_per_pixel = 0;
    int32_t bytes_per_pixel = 4;
    int32_t line_length = 0;
    GrChannelLayout layout = kGrLayout888;
    GrContext* screen_context = nullptr;  // the whole screen, origin (0, 0)
    GrScreenContextFactory screen_factory = nullptr;
    GrImageContextFactory image_factory = nullptr;
    bool open = false;
    // The thread that opened the screen: the only one that draws on it.
    std::thread::id owner;
    bool console_active = false;
    // Dither errors (red, green, blue) per column for formats of up to 2 bytes.
    std::vector<int32_t> scratch;
    std::vector<uint8_t> away;     // drawing target while the console is away
};

extern GrScreenState GrScreen;

// Outputs are written only on success. A second open while open fails.
[[nodiscard]] bool GrOpenScreen(int32_t* width, int32_t* height, int32_t* depth);
void GrCloseScreen();
void GrBeep();

// Carries out recorded console switches; true when one happened. Called by
// the event wait with the graphics lock held.
bool GrProcessConsoleSwitch();

// The screen lock: a plain mutex kept by drawing sections and cursor moves.
void GrScreenLock();
void GrScreenUnlock();


// Writes what the screen shows as an RGB PNG, converting every pixel through
// the screen's colour model. False when the screen is closed or the file
// cannot be written.
bool GrWriteScreenPng(const char* path);
