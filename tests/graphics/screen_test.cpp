/*
 * Drives the screen module against a framebuffer and console held in memory, so the exact bytes a
 * drawing call stores can be compared with worked-out values. A test shapes a device, hands it to
 * a MemoryScreen, opens it, draws through a context and then reads raw pixels or the call counters
 * of the device. The open state lives in the global GrScreen, which the tests share, so a screen
 * has to be closed before the next can open. Further tests cover modes that must be refused,
 * panning, PNG output and parsing of the platform setting.
 */
#include "graphics/screen.h"

#include <gtest/gtest.h>
#include <linux/kd.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/context.h"
#include "graphics/event.h"
#include "graphics/image.h"
#include "memory_screen.h"
#include "temp_dir.h"

namespace screen_test {

namespace {

// Copies the bytes out so that gtest compares them by value and prints them on a mismatch. The
// caller must make sure that n bytes can be read at p.
std::vector<uint8_t> Bytes(const uint8_t* p, int n) { return std::vector<uint8_t>(p, p + n); }

// One pixel format and its expected results. bpp, depth and bytes are separate because they
// differ: 15 bpp is stored in 2 bytes, and 32 bpp reports a depth of 24.
struct Preset {
    int bpp;
    int32_t depth;
    int bytes;
    std::vector<uint8_t> white;    // a white pixel as stored
    // Low byte first. At 16 bpp the channels shrink to 18>>3 = 2, 52>>2 = 13 and 86>>3 = 10, and
    // 2<<11 | 13<<5 | 10 is 0x11AA, stored as AA 11.
    std::vector<uint8_t> colour;   // GrRgb(18, 52, 86) as stored
    // Dropped low bits come back as zero: at 15 bpp green 52 becomes 6 and reads as 48, while the
    // sixth green bit at 16 bpp preserves 52.
    uint32_t colour_back;          // what the format keeps of it
};

TEST(Screen, EveryMemoryPresetOpensWithItsFormat) {
    // The 8 bpp row uses cube levels 51 apart, starting at entry 20. Blue 86 is nearest to level 2
    // (102), so the colour is entry 20 + 0 + 6 + 72 = 98, and white is 20 + 5 + 30 + 180 = 235.
    const Preset presets[] = {
        {8, 8, 1, {235}, {20 + 0 + 6 * 1 + 36 * 2}, GrRgb(0, 51, 102)},
        {15, 15, 2, {0xFF, 0x7F}, {0xCA, 0x08}, GrRgb(16, 48, 80)},
        {16, 16, 2, {0xFF, 0xFF}, {0xAA, 0x11}, GrRgb(16, 52, 80)},
        {24, 24, 3, {0xFF, 0xFF, 0xFF}, {86, 52, 18}, GrRgb(18, 52, 86)},
        {32, 24, 4, {0xFF, 0xFF, 0xFF, 0}, {86, 52, 18, 0}, GrRgb(18, 52, 86)},
    };
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.bpp);
        MemoryScreen screen(40, 30, p.bpp);
        ASSERT_TRUE(screen.Open());
        EXPECT_EQ(screen.width, 40);
        EXPECT_EQ(screen.height, 30);
        EXPECT_EQ(screen.depth, p.depth);
        EXPECT_EQ(GrScreen.bytes_per_pixel, p.bytes);
        // Formats of one or two bytes get a scratch row of three entries per column, here 120; the
        // wider ones get none.
        EXPECT_EQ(GrScreen.scratch.size(), p.bytes <= 2 ? 3u * 40 : 0u);
        EXPECT_EQ(screen.fb->colormaps, p.bpp == 8 ? 1 : 0);

        // The screen factory draws the format's pixels.
        auto context = screen.Context();
        context->SetForeground(GrRgb(255, 255, 255));
        context->DrawPoint(3, 4);
        context->SetForeground(GrRgb(18, 52, 86));
        // The last column and row of the 40x30 screen, where a clipping or address error of one
        // pixel would show.
        context->DrawPoint(39, 29);
        EXPECT_EQ(Bytes(screen.Pixel(3, 4), p.bytes), p.white);
        EXPECT_EQ(Bytes(screen.Pixel(39, 29), p.bytes), p.colour);
        EXPECT_EQ(context->ReadPixel(39, 29), p.colour_back);
        // Cleared to black at open: the cube's corner on the palette screen.
        EXPECT_EQ(Bytes(screen.Pixel(0, 0), p.bytes), std::vector<uint8_t>(p.bytes, p.bpp == 8 ? 20 : 0));

        // The image factory draws the same format, and colour words into RGB images.
        GrImage image(2, 2, 0);
        std::unique_ptr<GrContextI> image_context(GrImageContextFor(&image));
        image_context->SetForeground(GrRgb(18, 52, 86));
        image_context->DrawPoint(1, 1);
        // Pixel (1, 1) of a 2x2 image is number 1 * 2 + 1 = 3, which holds only if rows are packed
        // without padding, even at 3 bytes per pixel.
        EXPECT_EQ(Bytes(image.pixels + 3 * p.bytes, p.bytes), p.colour);
        GrImage rgb(1, 1, kGrImageRgb);
        std::unique_ptr<GrContextI> rgb_context(GrImageContextFor(&rgb));
        // The top byte is set on purpose: an RGB image must keep the whole 32-bit word
        // unconverted, whatever the screen's format.
        rgb_context->SetForeground(0x12345678);
        rgb_context->DrawPoint(0, 0);
        EXPECT_EQ(Bytes(rgb.pixels, 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));

        // Opening twice: true then false; closing twice closes once.
        int32_t w = 7, h = 7, d = 7;
        EXPECT_FALSE(GrOpenScreen(&w, &h, &d));
        // The sum is still 3 * 7, as a refused second open must leave the caller's variables
        // alone.
        EXPECT_EQ(w + h + d, 21);
        GrCloseScreen();
        GrCloseScreen();
        EXPECT_FALSE(GrScreen.open);
        EXPECT_EQ(screen.fb->closes, 1);
        EXPECT_EQ(screen.fb->unmaps, 1);
    }
}

TEST(Screen, EightBitPaletteIsTheColourCube) {
    MemoryScreen screen(8, 8, 8);
    ASSERT_TRUE(screen.Open());
    ASSERT_EQ(screen.fb->red.size(), 256u);
    EXPECT_EQ(screen.fb->red[0] | screen.fb->green[0] | screen.fb->blue[0], 0);
    EXPECT_EQ(screen.fb->red[255], 0xFF00);
    EXPECT_EQ(screen.fb->blue[255], 0xFF00);
    // Red varies fastest, then green, then blue, giving entry 209 here. Colormap channels are 16
    // bits wide, so a step of 51 (0x33) appears as 0x3300 and five steps make 0xFF00.
    int index = 20 + 3 + 6 * 1 + 36 * 5;
    EXPECT_EQ(screen.fb->red[index], 3 * 0x3300);
    EXPECT_EQ(screen.fb->green[index], 1 * 0x3300);
    EXPECT_EQ(screen.fb->blue[index], 5 * 0x3300);
}

struct RefusedMode {
    const char* name;
    int bpp;
    int red, green, blue;  // channel lengths
};

// The format has to be judged before the device is mapped, panned or given a palette and before
// the console is touched, so that a refusal leaves nothing to undo.
TEST(Screen, RefusedFormatsFailWithoutSideEffects) {
    const RefusedMode modes[] = {
        {"32 bpp, channels adding up to 23", 32, 8, 8, 7},
        {"32 bpp, channels adding up to 30", 32, 10, 10, 10},
        {"16 bpp, channels adding up to 12", 16, 4, 4, 4},
        {"24 bpp, channels adding up to 18", 24, 6, 6, 6},
        {"12 bpp", 12, 4, 4, 4},
    };
    for (const RefusedMode& m : modes) {
        SCOPED_TRACE(m.name);
        auto device = GrMemoryFramebuffer::Preset(16, 16, 32);
        device->var().bits_per_pixel = m.bpp;
        // Packs the channels without gaps, blue lowest: lengths 8, 8, 7 put red at bit 15 and
        // green at bit 7. No channels overlap, so a refusal comes from the total, or at 12 bpp,
        // where the total fits, from the pixel size.
        device->var().red = fb_bitfield{static_cast<uint32_t>(m.green + m.blue), static_cast<uint32_t>(m.red), 0};
        device->var().green = fb_bitfield{static_cast<uint32_t>(m.blue), static_cast<uint32_t>(m.green), 0};
        device->var().blue = fb_bitfield{0, static_cast<uint32_t>(m.blue), 0};
        MemoryScreen screen(std::move(device));
        EXPECT_FALSE(screen.Open());
        EXPECT_EQ(screen.width, -1);
        EXPECT_EQ(screen.height, -1);
        EXPECT_EQ(screen.depth, -1);
        EXPECT_FALSE(GrScreen.open);
        EXPECT_EQ(screen.fb->maps, 0);
        EXPECT_EQ(screen.fb->pans, 0);
        EXPECT_EQ(screen.fb->colormaps, 0);
        EXPECT_TRUE(screen.console->Records().empty());
    }
    // Overlapping channels would write outside the pixel.
    auto device = GrMemoryFramebuffer::Preset(16, 16, 16);
    // Green now covers bits 8 to 13 and runs into red, which starts at bit 11. The lengths still
    // add up to 16, so a check of the total alone would let this pass.
    device->var().green.offset = 8;
    MemoryScreen screen(std::move(device));
    EXPECT_FALSE(screen.Open());
    EXPECT_EQ(screen.fb->maps, 0);
}

TEST(Screen, FourBitModeNeedsPortsAndUsesItsOwnLineLength) {
    auto planar = [] {
        auto device = GrMemoryFramebuffer::Preset(64, 16, 8);
        device->var().bits_per_pixel = 4;
        // A deliberately wrong length: at one bit per pixel and plane, 64 pixels need 64 / 8 = 8
        // bytes, and that is what the open screen must use.
        device->fix().line_length = 999;
        return device;
    };
    {
        auto console = std::make_unique<GrTestConsole>();
        console->allow_ports = false;
        MemoryScreen screen(planar(), std::move(console));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(screen.Open());
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("VARODODE: ioperm", 0), 0u);
        // Port access is requested before the memory is mapped, so a refusal leaves no mapping
        // behind.
        EXPECT_EQ(screen.fb->maps, 0);
    }
    MemoryScreen screen(planar());
    ASSERT_TRUE(screen.Open());
    EXPECT_EQ(screen.depth, 4);
    EXPECT_EQ(GrScreen.line_length, 8);
    EXPECT_EQ(GrScreen.bytes_per_pixel, 1);
    std::vector<int32_t> writes;
    for (auto r : screen.console->Records())
        if (r.op == GrTestConsole::kPortWrite) writes.push_back(r.value);
    ASSERT_GE(writes.size(), 3u);
    // Compares just the last three port values, in order; the setup writes before them are free to
    // change. The size check above keeps end() - 3 inside the vector.
    EXPECT_EQ(std::vector<int32_t>(writes.end() - 3, writes.end()),
              (std::vector<int32_t>{0x0F01, 0x0003, 0x0005}));
}

TEST(Screen, PannedDisplayIsPannedBack) {
    auto device = GrMemoryFramebuffer::Preset(8, 4, 32);
    device->var().yres_virtual = 8;
    device->var().yoffset = 4;
    device->fix().smem_len *= 2;
    // Builds a new device from the edited descriptions, with twice the memory for eight lines. The
    // new object is complete before the old one is freed, so the references passed in stay valid.
    device = std::make_unique<GrMemoryFramebuffer>(device->fix(), device->var());
    MemoryScreen screen(std::move(device));
    ASSERT_TRUE(screen.Open());
    EXPECT_EQ(screen.fb->pans, 1);
    EXPECT_EQ(screen.fb->var().yoffset, 0u);
    auto context = screen.Context();
    context->SetForeground(GrRgb(255, 255, 255));
    context->DrawPoint(0, 0);
    EXPECT_EQ(screen.Pixel(0, 0)[0], 0xFF);
}

TEST(Screen, DrawingFollowsAPanTheDeviceRefuses) {
    auto device = GrMemoryFramebuffer::Preset(8, 4, 32);
    device->var().yres_virtual = 8;
    device->var().yoffset = 4;
    device->fix().smem_len *= 2;
    device = std::make_unique<GrMemoryFramebuffer>(device->fix(), device->var());
    device->refuse_pan = true;
    MemoryScreen screen(std::move(device));
    ASSERT_TRUE(screen.Open());
    auto context = screen.Context();
    context->SetForeground(GrRgb(255, 255, 255));
    context->DrawPoint(0, 0);
    EXPECT_EQ(screen.Pixel(0, 0)[0], 0);
    EXPECT_EQ(screen.Pixel(0, 4)[0], 0xFF);
}

TEST(Screen, SwappedRedAndBlueDrawTheRightColours) {
    auto device = GrMemoryFramebuffer::Preset(4, 4, 32);
    // Red now occupies the lowest byte, where blue normally sits. Code that assumed the usual
    // order would store red in byte 2 and show it as blue.
    std::swap(device->var().red, device->var().blue);
    MemoryScreen screen(std::move(device));
    ASSERT_TRUE(screen.Open());
    auto context = screen.Context();
    context->SetForeground(GrRgb(255, 0, 0));
    context->DrawPoint(1, 1);
    EXPECT_EQ(Bytes(screen.Pixel(1, 1), 4), (std::vector<uint8_t>{0xFF, 0, 0, 0}));
    EXPECT_EQ(context->ReadPixel(1, 1), GrRgb(255, 0, 0));
}

TEST(Screen, PngShowsTheScreenThroughItsColourModel) {
    wipertest::TempDir dir;
    MemoryScreen screen(5, 3, 16);
    ASSERT_TRUE(screen.Open());
    auto context = screen.Context();
    context->SetForeground(GrRgb(255, 255, 255));
    context->FillRegion(GrRegion(GrRect{1, 1, 5, 2}));
    context->SetForeground(GrRgb(18, 52, 86));
    context->DrawPoint(4, 2);
    std::string path = dir.file("screen.png");
    ASSERT_TRUE(GrWriteScreenPng(path.c_str()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    // The format must be chosen between the two read calls, and before PNG_IMAGE_SIZE, which
    // computes the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // The row stride of 0 above means tightly packed rows, 5 * 3 = 15 bytes each, hence this
    // index.
    auto at = [&](int x, int y) { return Bytes(&rgb[(y * 5 + x) * 3], 3); };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0, 0, 0}));
    // White loses its low bits at 16 bpp: 31<<3 = 248 for red and blue, 63<<2 = 252 for green. The
    // PNG shows what the screen holds, not the colour asked for.
    EXPECT_EQ(at(2, 1), (std::vector<uint8_t>{248, 252, 248}));
    EXPECT_EQ(at(4, 2), (std::vector<uint8_t>{16, 52, 80}));
    EXPECT_FALSE(GrWriteScreenPng(dir.file("no/such/folder.png").c_str()));
}

TEST(Screen, EnvironmentChoosesThePlatform) {
    std::unique_ptr<GrFramebufferDevice> fb;
    std::unique_ptr<GrConsoleDevice> console;
    std::string error;
    ASSERT_TRUE(GrPlatformFromSetting("mem:320x200x15", &fb, &console, &error));
    auto* memory = dynamic_cast<GrMemoryFramebuffer*>(fb.get());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->var().xres, 320u);
    // Red at bit 10 tells the 15-bit layout from the 16-bit one, where it starts at bit 11.
    EXPECT_EQ(memory->var().red.offset, 10u);
    EXPECT_NE(dynamic_cast<GrTestConsole*>(console.get()), nullptr);
    // In turn: an unsupported pixel size, a missing one, a zero width, trailing characters after a
    // valid mode, and a word that is no known setting.
    for (const char* bad : {"mem:320x200x12", "mem:320x200", "mem:0x200x8", "mem:320x200x8junk", "fb"}) {
        EXPECT_FALSE(GrPlatformFromSetting(bad, &fb, &console, &error)) << bad;
        EXPECT_NE(error.find("WIPER_SCREEN"), std::string::npos);
    }
}

}  // namespace

}  // namespace screen_test
