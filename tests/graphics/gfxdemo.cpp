// gfxdemo: opens a memory framebuffer in the given format, builds a few
// overlapping windows (one partly off the screen, one with a drop shadow),
// paints them through their exposes, raises one and writes the screen as
// a PNG.
//
//   gfxdemo --bpp 8|15|16|24|32 --size WIDTHxHEIGHT --out FILE.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/event.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/window.h"

namespace {

struct Look {
    uint32_t colour;
    bool checked;  // an opaque checkerboard of white over the colour
};

const Look kRoot{GrRgb(64, 64, 64), false};

void Paint(GrEvent* event) {
    if (event->type != kGrExpose) return;
    GrWindow* w = event->window;
    const Look* look = w == GrRootWindow() ? &kRoot : static_cast<const Look*>(w->user_data);
    if (!look) return;
    GrContext* c = GrGetWindowContext(w);
    if (!c) return;
    if (look->checked) {
        const uint8_t checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        c->SetStipple(checker, 0, 0, false);
        c->SetForeground(GrRgb(255, 255, 255));
        c->SetBackground(look->colour);
    } else {
        c->SetForeground(look->colour);
    }
    // The window's own rectangle: its context also reaches over its shadow.
    c->FillRegion(GrRegion(GrRect{0, 0, w->x2 - w->x1, w->y2 - w->y1}));
    GrReleaseWindowContext(w, c);
}

int Usage(const char* why) {
    std::fprintf(stderr, "gfxdemo: %s\nusage: gfxdemo --bpp 8|15|16|24|32 --size WIDTHxHEIGHT --out FILE.png\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int bpp = 0, width = 0, height = 0;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        int used = 0;
        if (arg == "--bpp") {
            if (std::sscanf(value, "%d%n", &bpp, &used) != 1 || value[used]) return Usage("bad --bpp");
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d%n", &width, &height, &used) != 2 || value[used])
                return Usage("bad --size");
        } else if (arg == "--out") {
            out = value;
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (!out || !bpp || !width) return Usage("--bpp, --size and --out are needed");
    auto framebuffer = GrMemoryFramebuffer::Preset(width, height, bpp);
    if (!framebuffer) return Usage("no memory framebuffer of that format and size");
    GrSetPlatform(std::move(framebuffer), std::make_unique<GrTestConsole>());
    int32_t w = 0, h = 0, depth = 0;
    if (!GrOpenScreen(&w, &h, &depth)) {
        std::fprintf(stderr, "gfxdemo: the screen did not open\n");
        return 1;
    }
    GrSetEventHandler(Paint);

    // Laid out on 320 x 240 and scaled to the screen.
    auto X = [&](int v) { return v * w / 320; };
    auto Y = [&](int v) { return v * h / 240; };
    static const Look blue{GrRgb(30, 60, 200), false}, green{GrRgb(40, 180, 60), false},
        checked{GrRgb(200, 40, 200), true}, red{GrRgb(220, 40, 40), false}, yellow{GrRgb(240, 220, 40), false};
    std::vector<std::unique_ptr<GrWindow>> windows;  // children after their parents
    auto make = [&](GrWindow* parent, const Look& look, int x, int y, int width_, int height_) {
        windows.push_back(std::make_unique<GrWindow>(parent, X(x), Y(y), X(width_), Y(height_),
                                                     const_cast<Look*>(&look)));
        GrMapWindow(windows.back().get());
        return windows.back().get();
    };
    make(nullptr, blue, 20, 20, 200, 140);
    GrWindow* shadowed = make(nullptr, green, 60, 50, 120, 80);
    GrSetWindowShadow(shadowed, true);
    make(shadowed, checked, 70, 60, 50, 30);
    GrWindow* off_screen = make(nullptr, red, 240, 170, 140, 100);
    make(nullptr, yellow, 150, 100, 120, 90);
    GrFlushExposes(GrRootWindow(), GrRegion());
    GrRaiseWindow(off_screen);
    GrFlushExposes(GrRootWindow(), GrRegion());

    bool written = GrWriteScreenPng(out);
    while (!windows.empty()) windows.pop_back();
    GrCloseScreen();
    if (!written) {
        std::fprintf(stderr, "gfxdemo: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
