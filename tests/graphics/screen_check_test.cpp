// The check a program makes before it opens the screen: one line naming the
// device and what is wrong, with the device and the screen as they were.
#include "graphics/screen_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "memory_screen.h"

namespace screen_check_test {

namespace {

// A non-zero fill, so that clearing the screen would show up as well as drawing on it.
constexpr uint8_t kUntouched = 0xA5;

// One way to make a usable device unusable. The text in says need only occur somewhere in the
// message, so some cases give just the part that matters to them.
struct Broken {
    const char* name;
    std::function<void(GrMemoryFramebuffer&)> spoil;
    bool allow_ports;
    const char* says;
};

// Packs the channels without gaps, blue lowest and red on top: 4/4/4 puts blue at bit 0, green at
// 4 and red at 8. Resolution and line length keep their preset values, so only the pixel format is
// at fault.
void Channels(GrMemoryFramebuffer& fb, uint32_t bpp, uint32_t red, uint32_t green, uint32_t blue) {
    fb.var().bits_per_pixel = bpp;
    fb.var().red = fb_bitfield{green + blue, red, 0};
    fb.var().green = fb_bitfield{blue, green, 0};
    fb.var().blue = fb_bitfield{0, blue, 0};
}

TEST(ScreenCheck, NamesTheDeviceAndWhatItCannotUse) {
    const Broken cases[] = {
        {"12 bpp", [](GrMemoryFramebuffer& fb) { Channels(fb, 12, 4, 4, 4); }, true,
         "the memory framebuffer is in a mode this program cannot draw (12 bits a pixel, red/green/blue 4/4/4): "
         "it needs 4 or 8 bits a pixel, 16 as 5/5/5 or 5/6/5, or 24 or 32 as 8/8/8"},
        {"16 bpp adding up to 12", [](GrMemoryFramebuffer& fb) { Channels(fb, 16, 4, 4, 4); }, true,
         "the memory framebuffer is in a mode this program cannot draw (16 bits a pixel, red/green/blue 4/4/4)"},
        {"32 bpp adding up to 23", [](GrMemoryFramebuffer& fb) { Channels(fb, 32, 8, 8, 7); }, true,
         "(32 bits a pixel, red/green/blue 8/8/7)"},
        {"overlapping channels", [](GrMemoryFramebuffer& fb) { fb.var().green.offset = 0; }, true,
         "(32 bits a pixel, red/green/blue 8/8/8)"},
        {"no width", [](GrMemoryFramebuffer& fb) { fb.var().xres = 0; }, true,
         "the memory framebuffer describes no usable screen (0x16, 32 bits a pixel, lines of 64 bytes)"},
        {"lines too short", [](GrMemoryFramebuffer& fb) { fb.fix().line_length = 60; }, true,
         "describes no usable screen (16x16, 32 bits a pixel, lines of 60 bytes)"},
        {"panned past the video memory", [](GrMemoryFramebuffer& fb) { fb.var().yoffset = 8; }, true,
         "the memory framebuffer shows more than its video memory holds (1024 bytes)"},
        {"16 colours without the ports", [](GrMemoryFramebuffer& fb) { fb.var().bits_per_pixel = 4; }, false,
         "the memory framebuffer is in the 16-colour VGA mode, whose ports this program may not use (Operation "
         "not permitted): run as root"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        // At 16x16 and 32 bits a line takes 64 bytes and the screen 1024. That is why 60 bytes a
        // line is too short, and why starting at row 8 runs past the memory: rows 8 to 23 end at
        // 24 * 64 = 1536.
        auto device = GrMemoryFramebuffer::Preset(16, 16, 32);
        // Has to happen before the device is moved into MemoryScreen; from then on it is reached
        // through screen.fb.
        c.spoil(*device);
        auto console = std::make_unique<GrTestConsole>();
        console->allow_ports = c.allow_ports;
        MemoryScreen screen(std::move(device), std::move(console));
        std::memset(screen.fb->memory(), kUntouched, screen.fb->fix().smem_len);
        const std::string why = GrScreenFailure();
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        EXPECT_FALSE(GrScreen.open);
        // Along with the closed screen, the zero counters require the failure to be found from the
        // device's description alone, without mapping, panning or setting colours.
        EXPECT_EQ(screen.fb->maps, 0);
        EXPECT_EQ(screen.fb->pans, 0);
        EXPECT_EQ(screen.fb->colormaps, 0);
        // ASSERT stops at the first changed byte instead of reporting up to 1024 of them.
        for (uint32_t i = 0; i < screen.fb->fix().smem_len; ++i) ASSERT_EQ(screen.fb->memory()[i], kUntouched) << i;
    }
}

TEST(ScreenCheck, AUsableScreenPassesUntouchedAndStillOpens) {
    MemoryScreen screen(16, 16, 8);
    std::memset(screen.fb->memory(), kUntouched, screen.fb->fix().smem_len);
    // An empty string is the answer for a usable screen.
    EXPECT_EQ(GrScreenFailure(), "");
    EXPECT_FALSE(GrScreen.open);
    EXPECT_EQ(screen.fb->colormaps, 0);
    EXPECT_EQ(screen.fb->pans, 0);
    EXPECT_TRUE(screen.console->Records().empty());
    for (uint32_t i = 0; i < screen.fb->fix().smem_len; ++i) ASSERT_EQ(screen.fb->memory()[i], kUntouched) << i;
    // Opening after the check shows that the check left nothing behind that gets in the way. One
    // open is expected after both calls, so the check must not count as one.
    ASSERT_TRUE(screen.Open());
    EXPECT_EQ(screen.fb->opens, 1);
}

}  // namespace

}  // namespace screen_check_test
