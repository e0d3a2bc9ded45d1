// gfxdemo: opens a memory framebuffer in the given format, builds a few
// overlapping windows (one partly off the screen, one with a drop shadow,
// one showing an alpha image, a masked icon and a translucent bar, one with
// text in each font, one with lines, arcs, a pie and a polygon),
// paints them through their exposes, raises one, shows the pointer cursor
// (standing in for a mouse) and writes the screen as a PNG.
//
//   gfxdemo --bpp 8|15|16|24|32 --size WIDTHxHEIGHT --out FILE.png
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/cursor.h"
#include "graphics/event.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/window.h"

namespace {

struct Look {
    uint32_t colour;
    bool checked;  // an opaque checkerboard of white over the colour
    bool gallery = false;  // the pictures below over the colour
    void (*draw)(GrContext*) = nullptr;  // drawn over the colour
};

// The gallery's pictures, made once the screen is open.
struct Pictures {
    std::unique_ptr<GrImage> disc;  // RGBA, soft edge
    std::unique_ptr<GrImage> icon;  // the screen's format, with a mask
    std::unique_ptr<GrBitmap> icon_mask;
};
Pictures g_pictures;

void MakePictures() {
    // An orange disc, opaque in the middle, fading out over its edge.
    auto disc = std::make_unique<GrImage>(24, 24, kGrImageAlpha);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            double d = std::hypot(x - 11.5, y - 11.5);
            int a = d <= 8 ? 255 : d >= 12 ? 0 : static_cast<int>(255 * (12 - d) / 4);
            rgba.insert(rgba.end(), {250, 160, 30, static_cast<uint8_t>(a)});
        }
    GrImageRenderRGB(disc.get(), rgba.data(), 4);
    // A diamond icon in a cyan gradient.
    auto icon = std::make_unique<GrImage>(16, 16, 0);
    auto mask = std::make_unique<GrBitmap>(16, 16);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            rgb.insert(rgb.end(), {20, static_cast<uint8_t>(120 + 8 * y), 230});
            if (std::abs(2 * x - 15) + std::abs(2 * y - 15) <= 16) mask->bits[y * 2 + x / 8] |= 1 << (x % 8);
        }
    GrImageRenderRGB(icon.get(), rgb.data(), 3);
    g_pictures = Pictures{std::move(disc), std::move(icon), std::move(mask)};
}

void PaintGallery(GrContext* c) {
    c->DrawImage(GrRect{6, 6, 30, 30}, *g_pictures.disc, 0, 0);
    c->DrawImageMasked(GrRect{38, 6, 54, 22}, *g_pictures.icon, *g_pictures.icon_mask, 0, 0);
    c->SetForeground(GrRgb(255, 255, 255));
    c->BlendRegion(GrRegion(GrRect{6, 40, 64, 56}), 128);
}

// The fonts, bound once the screen has opened the font container.
struct Fonts {
    std::unique_ptr<GrFont> regular, bold, mono, mono_bold;
};
Fonts g_fonts;

void DrawLine(GrContext* c, GrFont* font, int x, int baseline, const char* text, bool transparent) {
    c->DrawText8(x, baseline, reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)), font,
                 transparent);
}

// A line of text in each font, the last one opaque on a pale band.
void PaintText(GrContext* c) {
    c->SetForeground(GrRgb(0, 0, 0));
    int baseline = 4;
    struct Line {
        GrFont* font;
        const char* text;
    };
    const Line lines[] = {{g_fonts.regular.get(), "Sans: wipe the disk"},
                          {g_fonts.bold.get(), "Sans Bold: verify"},
                          {g_fonts.mono.get(), "Mono: 0x1BE55AA"},
                          {g_fonts.mono_bold.get(), "Mono, doubled"}};
    for (const Line& line : lines) {
        baseline += line.font->ascent;
        DrawLine(c, line.font, 6, baseline, line.text, true);
        baseline += line.font->line_height - line.font->ascent + 2;
    }
    c->SetForeground(GrRgb(150, 20, 20));
    c->SetBackground(GrRgb(200, 220, 250));
    DrawLine(c, g_fonts.regular.get(), 6, baseline + g_fonts.regular->ascent, "Opaque: 3 passes", false);
}

// Lines in a fan, a circle outline around a pie, a polygon, and a pie
// inverting what lies under it.
void PaintShapes(GrContext* c) {
    c->SetForeground(GrRgb(20, 20, 120));
    for (int i = 0; i <= 4; ++i) c->DrawLine(4, 66, 4 + 10 * i, 30 + (i == 4 ? 36 : 0));
    c->SetForeground(GrRgb(200, 30, 30));
    c->FillArc(52, 30, 32, 32, 1440, 17280);
    c->SetForeground(GrRgb(0, 0, 0));
    c->DrawArc(52, 30, 32, 32, 0, 23040);
    c->SetForeground(GrRgb(30, 140, 60));
    const GrPoint16 polygon[] = {{10, 72}, {40, 70}, {46, 86}, {22, 89}, {8, 82}};
    c->FillPolygon(polygon, 5);
    c->SetFunction(7);
    c->FillArc(30, 62, 24, 24, 0, 11520);
    c->SetFunction(kGrFunctionCopy);
}

// The arrow pointer: a black outline, a white inside and a soft shadow.
GrCursor* MakePointer() {
    static const char* const kArrow[] = {
        "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
        "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
        "X.X X..X   ", "XX  X..X   ", "X    X..X  ", "     X..X  ", "      XX   ",
    };
    const int w = 12, h = 18;
    auto shape = [&](int x, int y) { return x >= 0 && y >= 0 && x < 11 && y < 17 && kArrow[y][x] != ' '; };
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (shape(x, y)) {
                uint8_t v = kArrow[y][x] == '.' ? 255 : 0;
                rgba.insert(rgba.end(), {v, v, v, 255});
            } else {
                rgba.insert(rgba.end(), {0, 0, 0, static_cast<uint8_t>(shape(x - 1, y - 1) ? 90 : 0)});
            }
        }
    auto* image = new GrImage(w, h, kGrImageAlpha);
    GrImageRenderRGB(image, rgba.data(), 4);
    return GrCreateCursor(image, nullptr, 0, 0);
}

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
    if (look->gallery) PaintGallery(c);
    if (look->draw) look->draw(c);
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
    MakePictures();
    g_fonts.regular = std::make_unique<GrFont>(120, false, 400, false);
    g_fonts.bold = std::make_unique<GrFont>(120, false, 700, false);
    g_fonts.mono = std::make_unique<GrFont>(120, true, 400, false);
    g_fonts.mono_bold = std::make_unique<GrFont>(120, true, 700, false);
    if (!g_fonts.regular->bound) std::fprintf(stderr, "gfxdemo: no quorcode.qmf here, the text stays out\n");

    // Laid out on 320 x 240 and scaled to the screen.
    auto X = [&](int v) { return v * w / 320; };
    auto Y = [&](int v) { return v * h / 240; };
    static const Look blue{GrRgb(30, 60, 200), false}, green{GrRgb(40, 180, 60), false},
        checked{GrRgb(200, 40, 200), true}, red{GrRgb(220, 40, 40), false}, yellow{GrRgb(240, 220, 40), false, false, PaintShapes},
        gallery{GrRgb(40, 50, 70), false, true}, text{GrRgb(250, 250, 245), false, false, PaintText};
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
    make(nullptr, gallery, 240, 10, 70, 80);
    make(nullptr, text, 8, 140, 136, 96);
    GrFlushExposes(GrRootWindow(), GrRegion());

    // The pointer as a started mouse shows it: at the centre first, then
    // moved over the blue window.
    GrCursorMouseStarted();
    GrCursor* pointer = MakePointer();
    GrSetCursor(pointer);
    GrCursorPointerMoved(X(200), Y(60));

    bool written = GrWriteScreenPng(out);
    GrDestroyCursor(pointer);
    while (!windows.empty()) windows.pop_back();
    g_pictures = Pictures{};
    g_fonts = Fonts{};
    GrCloseScreen();
    if (!written) {
        std::fprintf(stderr, "gfxdemo: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
