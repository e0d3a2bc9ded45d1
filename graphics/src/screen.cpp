/*
 * Opens and closes the framebuffer screen, moves drawing off and back on as consoles are switched,
 * and saves the screen as a PNG. Opening settles the mode, maps the video memory and fills
 * GrScreen, which the other functions here read. GrScreen.framebuffer is where drawing goes: it
 * equals visible while the console is ours and points into the away copy otherwise. GrScreenLock
 * keeps a change of that pointer apart from drawing sections. A successful open returns with
 * GrLock taken, and GrCloseScreen gives it back.
 */
#include "graphics/screen.h"

#include <linux/vt.h>
#include <png.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "contexts/factories.h"
#include "graphics/console.h"
#include "graphics/context.h"
#include "graphics/cursor.h"
#include "graphics/image.h"
#include "graphics/event.h"
#include "graphics/platform.h"
#include "screen_mode.h"
#include "wait_state.h"

GrScreenState GrScreen;

namespace {

// Not recursive: a thread that holds it must not lock it again. Nested drawing sections count
// their depth and lock only at the outermost one. GrProcessConsoleSwitch locks directly, so it
// must not be called inside a section.
std::mutex g_screen_lock;

void SystemError(const char* text) {
    // Saved first, since the calls below may change errno.
    int saved = errno;
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(saved));
}

// SIGUSR1 would end the process by default. An empty handler, unlike SIG_IGN, also lets the signal
// interrupt a blocking call, which can then fail with EINTR.
void IgnoreSignal(int) {}

// 6x6x6 cube at 20..235, black at 0, white at 255.
bool SetPalette(GrFramebufferDevice& device) {
    uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r) {
                // Red varies fastest. For r=1, g=2, b=3 the index is 20 + 108 + 12 + 1 = 141, with
                // red 0x3300, green 0x6600 and blue 0x9900. Step 5 gives 0xFF00, so entry 235 is
                // white as well.
                int i = 20 + 36 * b + 6 * g + r;
                red[i] = static_cast<uint16_t>(r * 0x3300);
                green[i] = static_cast<uint16_t>(g * 0x3300);
                blue[i] = static_cast<uint16_t>(b * 0x3300);
            }
    red[255] = green[255] = blue[255] = 0xFF00;
    fb_cmap map{};
    map.start = 0;
    map.len = 256;
    map.red = red;
    map.green = green;
    map.blue = blue;
    map.transp = nullptr;
    return device.PutColormap(map);
}

void ClearScreen() {
    GrRegion all(GrRect{0, 0, GrScreen.width, GrScreen.height});
    GrScreen.screen_context->SetForeground(0);
    GrScreen.screen_context->FillRegion(all);
}

}  // namespace

void GrScreenLock() { g_screen_lock.lock(); }
void GrScreenUnlock() { g_screen_lock.unlock(); }

void GrBeep() { GrPlatformConsole().Beep(); }

// Returns false, with the out parameters untouched, when the screen is already open or a step
// fails. GrScreen is filled in only after the last step that can refuse.
bool GrOpenScreen(int32_t* width_out, int32_t* height_out, int32_t* depth_out) {
    if (GrScreen.open) return false;
    GrFramebufferDevice& device = GrPlatformFramebuffer();
    // The device may be open already: GrScreenFailure opens it and leaves it so.
    if (!device.IsOpen() && !device.Open()) return false;

    fb_fix_screeninfo fix{};
    if (!device.GetFixedInfo(&fix)) {
        SystemError("reading /dev/fb0");
        return false;
    }
    fb_var_screeninfo var{};
    if (!device.GetVariableInfo(&var)) {
        SystemError("reading /dev/fb0 ");
        return false;
    }

    // The format is settled before anything is changed, so a refused mode
    // leaves the device as it was.
    GrSettledMode mode;
    if (GrSettleMode(fix, var, &mode) != GrModeFault::kNone) return false;
    const int32_t bpp = mode.bpp, width = mode.width, height = mode.height, line_length = mode.line_length;
    const GrFormatFactories& factories = mode.factories;

    GrConsoleDevice& console = GrPlatformConsole();
    if (bpp == 4 && !console.RequestPorts(0x3CE, 2)) {
        SystemError("VARODODE: ioperm");
        return false;
    }

    // A display panned away from the top-left corner is panned back; where
    // the device refuses, drawing follows the panned position instead.
    uint32_t xoffset = var.xoffset, yoffset = var.yoffset;
    if (xoffset || yoffset) {
        fb_var_screeninfo home = var;
        home.xoffset = 0;
        home.yoffset = 0;
        if (device.PanDisplay(home)) xoffset = yoffset = 0;
    }
    const size_t offset = GrShownOffset(mode, xoffset, yoffset);
    // Checked before mapping, because the mapping covers smem_len bytes and a shown area reaching
    // past them would be drawn outside it.
    if (!GrShownAreaFits(mode, offset, fix)) return false;

    void* mapping = device.Map(fix.smem_len);
    if (!mapping) {
        SystemError("mapping /dev/fb0");
        return false;
    }
    if (bpp == 8) SetPalette(device);

    const GrLayerHooks& hooks = GrGetLayerHooks();
    if (hooks.fonts_open && !hooks.fonts_open()) {
        device.Unmap(mapping, fix.smem_len);
        return false;
    }

    GrScreen.mapping = static_cast<uint8_t*>(mapping);
    GrScreen.mapping_length = fix.smem_len;
    // mapping stays the address Map returned, which Unmap needs, while visible is where the shown
    // area starts inside it.
    GrScreen.visible = GrScreen.mapping + offset;
    GrScreen.framebuffer = GrScreen.visible;
    GrScreen.width = width;
    GrScreen.height = height;
    GrScreen.depth = factories.depth;
    GrScreen.bits_per_pixel = bpp;
    GrScreen.bytes_per_pixel = factories.bytes_per_pixel;
    GrScreen.line_length = line_length;
    GrScreen.layout = mode.layout;
    GrScreen.screen_factory = factories.screen;
    GrScreen.image_factory = factories.image;
    GrScreen.open = true;
    GrScreen.owner = std::this_thread::get_id();
    GrScreen.console_active = true;
    GrCursorScreenOpened();
    GrResetEventWait();
    GrScreen.screen_context = GrScreen.screen_factory(GrRegion(GrRect{0, 0, width, height}), 0, 0);
    if (GrScreen.bytes_per_pixel <= 2) GrScreen.scratch.assign(static_cast<size_t>(3) * width, 0);
    ClearScreen();

    if (hooks.root_window_init) hooks.root_window_init();
    if (!GrConsoleOpen()) {
        // The screen still draws without the console, with no keyboard
        // modes or console switching; the keyboard, which needs it,
        // reports the missing terminal when it opens.
    }
    if (hooks.mouse_open) hooks.mouse_open();
    if (hooks.keyboard_open) hooks.keyboard_open();
    struct sigaction action{};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    // Still held on return; the matching GrUnlock is in GrCloseScreen.
    GrLock();
    if (bpp == 4) {
        // A 16-bit write puts the low byte in the index port 0x3CE and the high byte in the data
        // port 0x3CF, so 0x0F01 sets register 1 to 0x0F.
        console.WritePort16(0x0F01, 0x3CE);  // enable set/reset: all planes
        console.WritePort16(0x0003, 0x3CE);  // data rotate and function: replace
        console.WritePort16(0x0005, 0x3CE);  // mode: write mode 0
    }
    *width_out = width;
    *height_out = height;
    *depth_out = GrScreen.depth;
    return true;
}

void GrCloseScreen() {
    // A second close does nothing, which also keeps GrUnlock paired with the one GrLock of the
    // open.
    if (!GrScreen.open) return;
    GrCursorScreenClosing();
    // The shown area belongs to another console while ours is away.
    if (GrScreen.console_active) ClearScreen();
    const GrLayerHooks& hooks = GrGetLayerHooks();
    if (hooks.mouse_close) hooks.mouse_close();
    if (hooks.keyboard_close) hooks.keyboard_close();
    GrConsoleClose();
    if (hooks.root_window_done) hooks.root_window_done();
    GrSetEventHandler(nullptr);
    delete GrScreen.screen_context;
    GrScreen.screen_context = nullptr;
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<int32_t>().swap(GrScreen.scratch);
    std::vector<uint8_t>().swap(GrScreen.away);
    if (hooks.fonts_close) hooks.fonts_close();
    GrFramebufferDevice& device = GrPlatformFramebuffer();
    device.Unmap(GrScreen.mapping, GrScreen.mapping_length);
    device.Close();
    GrScreen.mapping = GrScreen.visible = GrScreen.framebuffer = nullptr;
    GrScreen.mapping_length = 0;
    GrScreen.open = false;
    GrScreen.console_active = false;
    GrUnlock(false);
}

// Returns whether a request was handled. Whether a request means leaving or coming back is read
// from console_active alone. The loop also takes requests that arrive meanwhile; with no open
// screen they are taken and dropped.
bool GrProcessConsoleSwitch() {
    bool switched = false;
    while (GrConsoleTakeSwitchRequest()) {
        if (!GrScreen.open) continue;
        GrConsoleDevice& console = GrPlatformConsole();
        size_t size = static_cast<size_t>(GrScreen.line_length) * GrScreen.height;
        if (GrScreen.console_active) {
            // Away: keep drawing into a copy that is not shown.
            GrScreenLock();
            // The copy and the pointer change share one lock, so no drawing section falls between
            // them. Both come before ReleaseDisplay, because after it the video memory may show
            // another console.
            GrScreen.away.assign(GrScreen.visible, GrScreen.visible + size);
            GrScreen.framebuffer = GrScreen.away.data();
            GrScreen.console_active = false;
            GrScreenUnlock();
            if (!console.ReleaseDisplay(1)) {
                // The console stays ours: keep drawing where it is seen.
                GrBeep();
                GrScreenLock();
                GrScreen.framebuffer = GrScreen.visible;
                GrScreen.console_active = true;
                GrScreenUnlock();
                std::vector<uint8_t>().swap(GrScreen.away);
            } else {
                // Keys held now are let go on the other console.
                const GrLayerHooks& hooks = GrGetLayerHooks();
                if (hooks.keyboard_forget) hooks.keyboard_forget();
            }
        } else {
            // VT_ACKACQ acknowledges the switch back to us. A failure only beeps, and the picture
            // is restored all the same.
            if (!console.ReleaseDisplay(VT_ACKACQ)) GrBeep();
            GrScreenLock();
            // The copy holds the old picture and what was drawn while away. framebuffer has to
            // leave it before it is freed below.
            std::memcpy(GrScreen.visible, GrScreen.away.data(), size);
            GrScreen.framebuffer = GrScreen.visible;
            GrScreen.console_active = true;
            GrScreenUnlock();
            std::vector<uint8_t>().swap(GrScreen.away);
            const GrLayerHooks& hooks = GrGetLayerHooks();
            if (hooks.keyboard_reset) hooks.keyboard_reset();
            if (hooks.invalidate_screen) hooks.invalidate_screen();
        }
        switched = true;
    }
    return switched;
}

namespace {

// Separate so that nothing with a destructor lives between setjmp and a
// longjmp out of libpng. `rgb` holds the screen as red, green, blue bytes.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const uint8_t* rgb) {
    // An error inside libpng jumps back here with a nonzero value, so the png calls below must run
    // while this function is active. The caller then frees the structs and closes the file.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, GrScreen.width, GrScreen.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < GrScreen.height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * GrScreen.width * 3));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool GrWriteScreenPng(const char* path) {
    if (!GrScreen.open) return false;
    // Copied under the screen lock, cursor and all, as the screen shows it;
    // a section over nothing takes the lock without hiding the cursor.
    GrImage shot(GrScreen.width, GrScreen.height, 0);
    if (!shot.pixels) return false;
    GrContext* screen = GrScreen.screen_context;
    GrBeginScreenDraw(screen, GrRegion());
    screen->GetImage(GrRect{0, 0, GrScreen.width, GrScreen.height}, shot, 0, 0);
    // Ended before the conversion and the file writing, so that a slow disk does not keep this
    // section's lock held.
    GrEndScreenDraw(screen);
    std::vector<uint8_t> rgb(static_cast<size_t>(GrScreen.width) * GrScreen.height * 3);
    GrImageReadRGB(&shot, rgb.data(), 3);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && WriteRows(png, info, file, rgb.data());
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered bytes may be written only at fclose, so its failure fails the whole write.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}
