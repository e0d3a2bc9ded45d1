#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gallery_run.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/colors.h"
#include "toolkit/png_io.h"
#include "toolkit/memory.h"

namespace gallery_test {

// The gallery run from a folder of the test's own, with a home and a
// settings folder there, so that nothing of the machine's is read.
class GalleryTest : public ::testing::Test {
protected:
    int Run(const std::string& arguments, std::string* output = nullptr) {
        return widgettest::RunInFolder(dir_.path(), TKGALLERY_PATH, arguments, output);
    }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

    // Width and height from the PNG's header, 0 and 0 when it is none.
    static std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        unsigned char header[24] = {};
        if (!file.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[12] != 'I')
            return {0, 0};
        auto word = [&](int at) {
            return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
                   header[at + 3];
        };
        return {word(16), word(20)};
    }

    using Picture = widgettest::PngPixels;
    static Picture ReadPng(const std::string& path) { return widgettest::ReadPngPixels(path); }

    wipertest::TempDir dir_;
};

using widgettest::Placed;
using widgettest::PlacedWindows;

TEST_F(GalleryTest, ListsItsScenes) {
    std::string out;
    ASSERT_EQ(Run("--list", &out), 0);
    EXPECT_EQ(out, "frames\nlayout\nscroll\nbuttons\nchecks\nmenu\ntextfield\nspinner\ntext\nmenubar\ntoolbar\nmdi\nlist\n"
                   "header\nstatus\nprogress\ncombo\ncolorwell\nslider\ntree\ndesktop\ndialog\ntabs\ncolorparts\n"
                   "colorpick\ncolordialog\neditor\ninput\nsearch\nreplace\n");
}

TEST_F(GalleryTest, WritesEverySceneAtEveryDepth) {
    for (const char* scene : {"frames", "layout", "scroll", "buttons", "checks", "menu", "textfield", "spinner", "menubar",
                              "toolbar", "mdi", "list", "header", "status", "progress", "combo", "colorwell", "slider",
                              "tree", "tabs", "colorparts", "colorpick", "colordialog"})
        for (const char* bpp : {"8", "16", "32"}) {
            const std::string png = Path(std::string(scene) + bpp + ".png");
            std::string out;
            EXPECT_EQ(Run(std::string("--bpp ") + bpp + " --size 640x480 --scene " + scene + " --out " + png, &out), 0)
                << scene << " " << bpp << ": " << out;
            EXPECT_EQ(PngSize(png), (std::pair<uint32_t, uint32_t>{640, 480})) << scene << " " << bpp;
        }
}

TEST_F(GalleryTest, DumpListsTheWindowsWithTheirGeometry) {
    std::string out;
    ASSERT_EQ(Run("--bpp 16 --size 640x480 --scene frames --plain --dump --out " + Path("f.png"), &out), 0) << out;
    // The seven frames of the first row, each 60 by 40.
    size_t frames = 0;
    for (const Placed& window : PlacedWindows(out)) frames += window.name == "FXFrame" && window.w == 60 && window.h == 40;
    EXPECT_EQ(frames, 7u) << out;
    EXPECT_GT(widgettest::CountWindows(out, "FXGroupBox", true), 0);
    EXPECT_GT(widgettest::CountWindows(out, "FXHorizontalSeparator", true), 0);
}

TEST_F(GalleryTest, ScrollSceneShowsTheBarsAndAHeldArrow) {
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 640x480 --scene scroll --dump --out " + Path("s.png"), &out), 0) << out;
    // Scroll bars by their place in their parent.
    const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(out);
    auto bar = [&](int32_t x, int32_t y, int32_t w, int32_t h, int64_t selector = -1) {
        for (const auto& window : windows) {
            if (window.name != "FXScrollbar" || window.parent < 0) continue;
            const auto& parent = windows[static_cast<size_t>(window.parent)];
            if (window.x - parent.x == x && window.y - parent.y == y && window.w == w && window.h == h &&
                (selector < 0 || window.selector == selector))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(bar(0, 0, 15, 200)) << out;  // the bar of range 500
    EXPECT_TRUE(bar(23, 0, 15, 38)) << out;  // the classic default size
    EXPECT_GT(widgettest::CountWindows(out, "FXScrollCorner", true), 0);
    EXPECT_TRUE(bar(225, 0, 15, 145, 18)) << out;  // the window's vertical bar

    // The two horizontal bars at (58, 8) and (58, 33): the first holds its
    // left arrow down. Its triangle is the other's moved one pixel right and
    // down, in the border colour (black).
    const Picture picture = ReadPng(Path("s.png"));
    ASSERT_EQ(picture.width, 640);
    int border_pixels = 0;
    for (int32_t y = 2; y <= 12; ++y)
        for (int32_t x = 2; x <= 12; ++x) {
            const bool up = picture.at(58 + x, 33 + y) == 0;
            const bool down = picture.at(58 + x + 1, 8 + y + 1) == 0;
            EXPECT_EQ(up, down) << x << " " << y;
            border_pixels += up;
        }
    EXPECT_GT(border_pixels, 15);
    EXPECT_EQ(picture.at(58, 8), 0u);  // the pressed button's border at its top left
    EXPECT_NE(picture.at(58, 33), 0u);
}

TEST_F(GalleryTest, ReplaysAnEventsFile) {
    std::ofstream(Path("events")) << "# a click, a key and some time\n"
                                     "move 100 100\nbutton-press left 100 100\nbutton-release left 100 100\n"
                                     "key-press Tab\nkey-release Tab\nadvance 1000\n";
    std::string out;
    EXPECT_EQ(Run("--bpp 32 --size 320x240 --scene layout --events events --out " + Path("l.png"), &out), 0) << out;
    std::ofstream(Path("bad")) << "move 1\n";
    EXPECT_EQ(Run("--bpp 32 --size 320x240 --scene layout --events bad --out " + Path("b.png"), &out), 1);
    EXPECT_NE(out.find("line 1: expected move X Y [STATE]"), std::string::npos) << out;
}

// The first row of the checks scene: boxes at (10 + 100 i, 10), false,
// true, maybe and disabled (true).
TEST_F(GalleryTest, ClassicChecksAsDrawnFromRectangles) {
    const std::string png = Path("checks.png");
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 640x400 --scene checks --out " + png, &out), 0) << out;
    const Picture screen = ReadPng(png);
    ASSERT_FALSE(screen.pixels.empty());
    auto box = [&](int i, int32_t dx, int32_t dy) { return screen.at(10 + 100 * i + dx, 10 + dy); };
    const uint32_t shadow = box(0, 0, 0), border = box(0, 1, 1), hilite = box(0, 12, 12), base = box(0, 11, 11);
    const uint32_t interior = box(0, 5, 7);
    EXPECT_EQ(box(0, 11, 0), shadow);
    EXPECT_EQ(box(0, 12, 0), hilite);
    EXPECT_EQ(box(0, 0, 12), hilite);
    EXPECT_EQ(box(0, 10, 1), border);
    EXPECT_NE(interior, base);
    // True: the mark in the text colour over the box colour.
    const uint32_t mark = box(1, 3, 5);
    EXPECT_NE(mark, interior);
    EXPECT_EQ(box(1, 5, 9), mark);
    EXPECT_EQ(box(1, 9, 5), mark);
    EXPECT_EQ(box(1, 8, 9), interior);
    // Maybe: the base colour inside, the mark in the shadow colour.
    EXPECT_EQ(box(2, 8, 9), base);
    EXPECT_EQ(box(2, 3, 5), shadow);
    // Disabled: the same.
    EXPECT_EQ(box(3, 8, 9), base);
    EXPECT_EQ(box(3, 3, 5), shadow);
    EXPECT_EQ(box(3, 5, 7), shadow);
}

// Buttons normal, default, engaged and disabled show skin frames 0, 4, 2
// and 3: the stretched centre takes the band's pixel at (10, 11).
TEST_F(GalleryTest, SkinnedButtonsTakeTheirFrames) {
    const std::string png = Path("buttons.png");
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 640x400 --scene buttons --dump --out " + png, &out), 0) << out;
    const Picture screen = ReadPng(png);
    ASSERT_FALSE(screen.pixels.empty());
    const FXBuiltinPicture* picture = fxbuiltinpicture("button_skin.png");
    ASSERT_NE(picture, nullptr);
    uint8_t* skin = nullptr;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(fxreadpngdata(picture->data, picture->size, &skin, width, height));
    auto band = [&](int32_t frame) {
        const uint8_t* p = skin + (static_cast<size_t>(frame * 23 + 11) * width + 10) * 4;
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    std::vector<Placed> buttons;
    for (const Placed& window : PlacedWindows(out))
        if (window.name == "FXButton") buttons.push_back(window);
    ASSERT_GE(buttons.size(), 4u) << out;
    const int32_t frames[] = {0, 4, 2, 3};
    // Resolving the skin's alpha may cost a unit per channel.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
        return true;
    };
    for (int i = 0; i < 4; ++i) {
        const uint32_t seen = screen.at(buttons[i].x + 11, buttons[i].y + 12);
        EXPECT_TRUE(near(seen, band(frames[i]))) << "button " << i << std::hex << ": " << seen << " for " << band(frames[i]);
        for (int other = 0; other < 5; ++other) {
            if (other == frames[i]) continue;
            EXPECT_FALSE(near(seen, band(other))) << "button " << i << " frame " << other;
        }
    }
    fxfree(&skin);
}

// The menu at (20, 20) with its cascade's pane open at the cascade's
// top-right corner; the second of two separators in a row is hidden.
TEST_F(GalleryTest, MenuSceneOpensThePaneAndItsCascade) {
    const std::string png = Path("menu.png");
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 480x320 --scene menu --dump --out " + png, &out), 0) << out;
    std::vector<Placed> panes, separators, cascades;
    for (const Placed& window : PlacedWindows(out)) {
        if (window.name == "FXMenuPane") panes.push_back(window);
        if (window.name == "FXMenuSeparator") separators.push_back(window);
        if (window.name == "FXMenuCascade") cascades.push_back(window);
    }
    ASSERT_EQ(panes.size(), 2u) << out;
    ASSERT_EQ(cascades.size(), 1u) << out;
    EXPECT_EQ(panes[0].x, 20);
    EXPECT_EQ(panes[0].y, 20);
    EXPECT_EQ(panes[1].x, cascades[0].x + cascades[0].w);
    EXPECT_EQ(panes[1].y, cascades[0].y - 1);
    EXPECT_GT(widgettest::CountWindows(out, "FXMenuSeparator", false), 0) << out;
    EXPECT_EQ(widgettest::CountWindows(out, "FXMenuCommand", false), 0) << out;
    // The active cascade in the selection colour, the pane's outline in
    // the shadow colour.
    const Picture screen = ReadPng(png);
    ASSERT_FALSE(screen.pixels.empty());
    const uint32_t selected = screen.at(cascades[0].x + cascades[0].w - 20, cascades[0].y + 2);
    const uint32_t plain = screen.at(panes[0].x + panes[0].w - 4, panes[0].y + 4);
    EXPECT_NE(selected, plain);
    EXPECT_EQ(screen.at(panes[0].x, panes[0].y + 10), screen.at(panes[1].x, panes[1].y + 10));
    EXPECT_NE(screen.at(panes[0].x, panes[0].y + 10), plain);
}

// The top bar's File menu hangs one pixel into its title; the lower bar's
// View title is lit. Right, through the events file, moves the open menu
// to the top bar's View.
TEST_F(GalleryTest, MenubarSceneOpensOneTitleAndLightsAnother) {
    const std::string png = Path("menubar.png");
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 480x320 --scene menubar --dump --out " + png, &out), 0) << out;
    std::vector<Placed> titles, open;
    for (const Placed& window : PlacedWindows(out)) {
        if (window.name == "FXMenuTitle") titles.push_back(window);
        if (window.name == "FXMenuPane") open.push_back(window);
    }
    ASSERT_EQ(titles.size(), 8u) << out;
    ASSERT_EQ(open.size(), 1u) << out;
    EXPECT_EQ(open[0].x, titles[0].x);
    EXPECT_EQ(open[0].y, titles[0].y + titles[0].h - 1);
    EXPECT_GT(titles[4].y, 250);  // the lower bar
    const Picture screen = ReadPng(png);
    ASSERT_FALSE(screen.pixels.empty());
    const Placed& lit = titles[5];
    const Placed& plain = titles[7];
    EXPECT_NE(screen.at(lit.x + 2, lit.y + 2), screen.at(plain.x + 2, plain.y + 2));
    EXPECT_EQ(screen.at(titles[1].x + 2, titles[1].y + 2), screen.at(plain.x + 2, plain.y + 2));

    std::ofstream(Path("right")) << "key-press Right\nkey-release Right\n";
    ASSERT_EQ(Run("--bpp 32 --size 480x320 --scene menubar --events right --dump --out " + Path("r.png"), &out), 0)
        << out;
    open.clear();
    for (const Placed& window : PlacedWindows(out))
        if (window.name == "FXMenuPane") open.push_back(window);
    ASSERT_EQ(open.size(), 1u) << out;
    EXPECT_EQ(open[0].x, titles[1].x);
}

// The first bar wraps its six buttons into two rows behind a double grip;
// the bar at the left has a single grip lying across its column.
TEST_F(GalleryTest, ToolbarSceneWrapsAndTurnsItsGrips) {
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 16 --size 480x320 --scene toolbar --dump --out " + Path("t.png"), &out), 0) << out;
    std::vector<Placed> bars, grips, buttons;
    for (const Placed& window : PlacedWindows(out)) {
        if (window.name == "FXToolbar") bars.push_back(window);
        if (window.name == "FXToolbarGrip") grips.push_back(window);
        if (window.name == "FXButton") buttons.push_back(window);
    }
    ASSERT_EQ(bars.size(), 2u) << out;
    ASSERT_EQ(grips.size(), 2u) << out;
    ASSERT_EQ(buttons.size(), 8u) << out;
    EXPECT_EQ(bars[0].w, 200);
    std::set<int32_t> rows;
    for (size_t i = 0; i < 6; ++i) rows.insert(buttons[i].y);
    EXPECT_EQ(rows.size(), 2u) << out;
    EXPECT_EQ(grips[0].w, 7);
    EXPECT_EQ(grips[0].h, buttons[0].h);  // the row's height
    EXPECT_EQ(grips[1].h, 3);
    EXPECT_GT(grips[1].w, grips[1].h);
    EXPECT_NEAR(buttons[6].x + buttons[6].w / 2, buttons[7].x + buttons[7].w / 2, 1);  // one column, centred
    EXPECT_GT(buttons[7].y, buttons[6].y);
}

// The MDI scene: three children, the minimised one a title bar high, the
// active one's bar in the selection colour and the other's in the shadow
// colour.
TEST_F(GalleryTest, MDISceneShowsNormalMinimisedAndActiveChildren) {
    const std::string png = Path("mdi.png");
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 640x480 --scene mdi --dump --out " + png, &out), 0) << out;
    std::vector<Placed> children;
    for (const Placed& window : PlacedWindows(out))
        if (window.name == "FXMDIChild") children.push_back(window);
    ASSERT_EQ(children.size(), 3u) << out;
    EXPECT_LT(children[1].h, 40);
    EXPECT_GT(children[0].h, 100);
    const Picture screen = ReadPng(png);
    ASSERT_FALSE(screen.pixels.empty());
    const uint32_t other = screen.at(children[0].x + children[0].w / 2, children[0].y + 6);
    const uint32_t active = screen.at(children[2].x + children[2].w - 60, children[2].y + 6);
    EXPECT_NE(other, active);
    EXPECT_EQ(other, screen.at(children[0].x + children[0].w / 2, children[0].y + 20));
}

// The text-field scene's rows are 30 pixels apart from y 8; each field is
// at x 106, 220 by 22, its text area from x 110 and y 41.
TEST_F(GalleryTest, TextFieldSelectionLooksFocusedThenUnfocused) {
    constexpr uint32_t kNavy = 0x000080;  // the selection's back colour
    constexpr uint32_t kBase = 0xC0C0C0;
    auto count = [](const Picture& picture, int32_t y, uint32_t colour) {
        int n = 0;
        for (int32_t x = 107; x < 325; ++x) n += picture.at(x, y) == colour;
        return n;
    };
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 400x220 --scene textfield --out " + Path("f.png"), &out), 0) << out;
    const Picture focused = ReadPng(Path("f.png"));
    ASSERT_FALSE(focused.pixels.empty());
    EXPECT_GT(count(focused, 41, kNavy), 10);  // the top row of the selection box
    EXPECT_EQ(count(focused, 41, kBase), 0);
    EXPECT_EQ(focused.at(110, 131), kBase);    // the disabled field
    EXPECT_EQ(count(focused, 71 + 8, 0x000000) > 10, true);  // password masks
    // The right-justified field is scrolled to the beginning of its text.
    int first_column = 0;
    for (int32_t x = 107; x < 325 && !first_column; ++x)
        for (int32_t y = 101; y < 119; ++y)
            if (focused.at(x, y) == 0) first_column = x;
    EXPECT_GE(first_column, 110);
    EXPECT_LE(first_column, 112);

    // A click into the plain field leaves the other with its selection,
    // unfocused: a box of the base colour.
    std::ofstream(Path("click")) << "button-press left 150 19\nbutton-release left 150 19\n";
    ASSERT_EQ(Run("--plain --bpp 32 --size 400x220 --scene textfield --events click --out " + Path("u.png"), &out), 0)
        << out;
    const Picture unfocused = ReadPng(Path("u.png"));
    ASSERT_FALSE(unfocused.pixels.empty());
    EXPECT_EQ(count(unfocused, 41, kNavy), 0);
    // As wide as the focused box, where the caret took three pixels of it.
    EXPECT_EQ(count(unfocused, 41, kBase), count(focused, 41, kNavy) + 3);
}

// The spinner scene's rows: 0..100 at 42, cyclic at 9, at its high end.
// Each up arrow is 13 by 10 at x 212 of its row.
TEST_F(GalleryTest, SpinnerAtItsHighEndGreysItsUpArrow) {
    std::string out;
    for (const char* theme : {"--plain", ""}) {
        ASSERT_EQ(Run(std::string(theme) + " --bpp 32 --size 400x220 --scene spinner --out " + Path("s.png"), &out), 0)
            << out;
        const Picture picture = ReadPng(Path("s.png"));
        ASSERT_FALSE(picture.pixels.empty());
        auto arrow = [&](int32_t row) {
            std::vector<uint32_t> block;
            for (int32_t y = 9 + 30 * row; y < 19 + 30 * row; ++y)
                for (int32_t x = 212; x < 225; ++x) block.push_back(picture.at(x, y));
            return block;
        };
        EXPECT_EQ(arrow(0), arrow(1)) << theme;
        EXPECT_NE(arrow(0), arrow(2)) << theme;
    }
}

TEST_F(GalleryTest, LogHoldsTheBell) {
    // Backspace at the start of the focused field sounds the bell.
    std::ofstream(Path("keys")) << "key-press Home\nkey-release Home\nkey-press BackSpace\nkey-release BackSpace\n";
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 400x220 --scene textfield --events keys --log log --out " + Path("t.png"), &out), 0)
        << out;
    std::ifstream log(Path("log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "beep\n");
    EXPECT_EQ(Run("--bpp 32 --size 400x220 --scene textfield --log no/such/log --out " + Path("t.png"), &out), 1);
    EXPECT_NE(out.find("no/such/log cannot be written"), std::string::npos) << out;
}

// The text scene at every depth: the selected line feed of "beta" fills to
// the right edge of the text area, the caret stands dark red at the start
// of "gamma", and the control character shows as "^A" after "a", tab, "b".
TEST_F(GalleryTest, TextSceneShowsSelectionCaretAndControls) {
    for (const char* bpp : {"8", "16", "32"}) {
        std::string out;
        const std::string png = Path(std::string("text") + bpp + ".png");
        ASSERT_EQ(Run(std::string("--plain --dump --bpp ") + bpp + " --size 640x480 --scene text --out " + png, &out),
                  0)
            << out;
        std::vector<Placed> texts;
        for (const Placed& window : PlacedWindows(out))
            if (window.name == "FXText") texts.push_back(window);
        ASSERT_EQ(texts.size(), 3u) << out;
        const Picture screen = ReadPng(png);
        ASSERT_FALSE(screen.pixels.empty());
        const Placed& edit = texts[1];
        // Rows of the edit: margins 2 above and 3 left; find the row height
        // from the selection box's top and bottom.
        const int32_t left = edit.x + 3;
        const int32_t right = edit.x + edit.w - 3 - 1;
        const uint32_t background = screen.at(right, edit.y + 4);
        int32_t sel_top = -1, sel_bottom = -1;
        for (int32_t y = edit.y; y < edit.y + edit.h; ++y) {
            if (screen.at(right, y) != background) {
                if (sel_top < 0) sel_top = y;
                sel_bottom = y;
            }
        }
        ASSERT_GT(sel_top, edit.y) << bpp;
        const int32_t row = sel_bottom - sel_top + 1;
        EXPECT_EQ(sel_top, edit.y + 2 + row) << bpp;
        // The fill past "beta" reaches the text area's right edge.
        const uint32_t selected = screen.at(right, sel_top + row / 2);
        EXPECT_EQ(screen.at(edit.x + edit.w / 2, sel_top + row / 2), selected) << bpp;
        EXPECT_NE(screen.at(right + 1, sel_top + row / 2), selected) << bpp;  // the margin
        // The caret: two columns at the start of the third row, reddish.
        for (int32_t x : {left - 1, left}) {
            const uint32_t caret = screen.at(x, sel_top + row + row / 2);
            const uint32_t r = caret >> 16, g = (caret >> 8) & 0xFF, b = caret & 0xFF;
            EXPECT_TRUE(r > 0x60 && g < 0x40 && b < 0x40) << bpp << " caret " << std::hex << caret;
        }
        // "a", "b", "^" and "A": four runs of columns with dark pixels.
        const Placed& controls = texts[2];
        int runs = 0;
        bool in_run = false;
        for (int32_t x = controls.x + 3; x < controls.x + controls.w - 3; ++x) {
            bool dark = false;
            for (int32_t y = controls.y + 2; y < controls.y + 2 + row; ++y) dark = dark || screen.at(x, y) == 0;
            if (dark && !in_run) ++runs;
            in_run = dark;
        }
        EXPECT_EQ(runs, 4) << bpp;
    }
}

TEST_F(GalleryTest, CommandLineErrors) {
    std::string out;
    EXPECT_EQ(Run("-maxcolors 1 --bpp 8 --size 64x48 --scene frames --out " + Path("m.png"), &out), 1);
    EXPECT_NE(out.find("init: expected number of colors"), std::string::npos) << out;
    EXPECT_EQ(Run("-tracelevel 3 --bpp 8 --size 64x48 --scene frames --out " + Path("t.png"), &out), 0) << out;
    EXPECT_EQ(Run("--bpp 24 --size 64x48 --scene frames --out x.png", &out), 64);
    EXPECT_EQ(Run("--bpp 8 --size 64x --scene frames --out x.png", &out), 64);
    EXPECT_EQ(Run("--bpp 8 --size 64x48 --scene nothing --out x.png", &out), 64);
}

// The first bar of the progress scene: 104 by 20 at (8, 8) with a border of
// 2, a quarter of its inside filled in the bar colour.
TEST_F(GalleryTest, ProgressSceneFillsAQuarter) {
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 480x240 --scene progress --out " + Path("p.png"), &out), 0) << out;
    const Picture picture = ReadPng(Path("p.png"));
    ASSERT_FALSE(picture.pixels.empty());
    constexpr uint32_t kBlue = 0x0000FF;
    EXPECT_EQ(picture.at(10, 18), kBlue);
    EXPECT_EQ(picture.at(34, 18), kBlue);
    EXPECT_NE(picture.at(35, 18), kBlue);
    EXPECT_EQ(picture.at(35, 18), picture.at(109, 18));
    EXPECT_NE(picture.at(8, 8), kBlue);  // the frame
}

// The tip shows 20 pixels under the pointer, which rests at (70, 34) on
// the button; the plain shell shows no drag corner.
TEST_F(GalleryTest, StatusSceneShowsTheTipUnderThePointer) {
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 480x240 --scene status --dump --out " + Path("s.png"), &out), 0) << out;
    std::vector<Placed> tips, bars;
    for (const Placed& window : PlacedWindows(out)) {
        if (window.name == "FXTooltip") tips.push_back(window);
        if (window.name == "FXStatusbar") bars.push_back(window);
    }
    ASSERT_EQ(tips.size(), 1u) << out;
    EXPECT_EQ(tips[0].y, 54);
    EXPECT_EQ(tips[0].x, 70 - tips[0].w / 3 + 16);

    ASSERT_EQ(bars.size(), 1u) << out;
    EXPECT_EQ(bars[0].y, 240 - 24);
    EXPECT_GT(widgettest::CountWindows(out, "FXDragCorner", false), 0) << out;
}

// A click on the header's fourth item, from x 272 of the header at x 8.
TEST_F(GalleryTest, HeaderSceneLogsAClickOnAnItem) {
    std::ofstream(Path("click")) << "move 310 18\nbutton-press left 310 18\nbutton-release left 310 18\n";
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 480x240 --scene header --events click --log log --out " + Path("h.png"), &out), 0)
        << out;
    std::ifstream log(Path("log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "header 33 0 3\n");
}

// The combo scene's static combo box (third row, at 106, 72) has its list
// open below it, 220 by 97 at (106, 96); a click on its fourth item picks
// it and closes the list.
TEST_F(GalleryTest, ComboSceneOpensTheStaticListAndAClickPicksAnItem) {
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 400x220 --scene combo --dump --out " + Path("open.png"), &out), 0) << out;
    const Placed popup = widgettest::FirstShown(out, "FXPopup");
    EXPECT_EQ(std::vector<int32_t>({popup.x, popup.y, popup.w, popup.h}), std::vector<int32_t>({106, 96, 220, 97}))
        << out;
    const Picture open = ReadPng(Path("open.png"));
    ASSERT_FALSE(open.pixels.empty());
    EXPECT_EQ(open.at(300, 185), 0xFFFFFFu);  // the list's empty fifth row

    std::ofstream(Path("pick")) << "button-press left 150 163\nbutton-release left 150 163\n";
    ASSERT_EQ(Run("--bpp 32 --size 400x220 --scene combo --events pick --log log --out " + Path("picked.png"), &out),
              0)
        << out;
    std::ifstream log(Path("log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "static 38 1 Gutmann (35 passes)\nstatic 33 1 Gutmann (35 passes)\n");
    const Picture picked = ReadPng(Path("picked.png"));
    ASSERT_FALSE(picked.pixels.empty());
    EXPECT_NE(picked.at(300, 185), 0xFFFFFFu);
}

// The colour-well scene's wells are 40 by 40 from x 106, the rows at y 8,
// 56 and 104; each swatch's upper-left triangle shows the colour over
// white, its lower-right one over black. The selection well (third row)
// has its outline 3 pixels in.
TEST_F(GalleryTest, ColorWellSceneShowsCompositesAndTheSelection) {
    std::string out;
    ASSERT_EQ(Run("--bpp 32 --size 400x220 --scene colorwell --out " + Path("w.png"), &out), 0) << out;
    const Picture picture = ReadPng(Path("w.png"));
    ASSERT_FALSE(picture.pixels.empty());
    const auto upper = [&](int32_t x, int32_t y) { return picture.at(x + 10, y + 12); };
    const auto lower = [&](int32_t x, int32_t y) { return picture.at(x + 30, y + 28); };
    EXPECT_EQ(upper(106, 8), 0xFF0000u);
    EXPECT_EQ(lower(106, 8), 0xFF0000u);
    EXPECT_EQ(upper(106, 56), 0xFF7F7Fu);  // red at alpha 0x80
    EXPECT_EQ(lower(106, 56), 0x800000u);
    EXPECT_EQ(upper(202, 56), 0xFFFFFFu);  // alpha 0
    EXPECT_EQ(lower(202, 56), 0x000000u);
    EXPECT_NE(picture.at(106 + 3, 104 + 3), picture.at(154 + 3, 56 + 3));

    // The middle button pastes the selection's green into the first
    // translucent well.
    std::ofstream(Path("paste")) << "button-press middle 126 76\nbutton-release middle 126 76\n";
    ASSERT_EQ(Run("--bpp 32 --size 400x220 --scene colorwell --events paste --log log --out " + Path("p.png"), &out),
              0)
        << out;
    std::ifstream log(Path("log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "w3 38 1 ff00c000\nw3 33 1 ff00c000\n");
    const Picture pasted = ReadPng(Path("p.png"));
    ASSERT_FALSE(pasted.pixels.empty());
    EXPECT_EQ(pasted.at(106 + 10, 56 + 12), 0x00C000u);
}

// The empty desktop: its colour everywhere, at both depths.
TEST_F(GalleryTest, DesktopSceneIsTheDesktopColourEverywhere) {
    for (const char* bpp : {"16", "32"}) {
        const std::string png = Path(std::string("desktop") + bpp + ".png");
        std::string out;
        ASSERT_EQ(Run(std::string("--plain --bpp ") + bpp + " --size 320x240 --scene desktop --out " + png, &out), 0)
            << out;
        const Picture screen = ReadPng(png);
        ASSERT_EQ(screen.pixels.size(), 320u * 240u) << bpp;
        const uint32_t colour = screen.at(0, 0);
        EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), colour), 320 * 240) << bpp;
        if (std::string(bpp) == "32") {
            EXPECT_EQ(colour, 0x3A6EA5u);
        }
    }
}

// The dialog centred on the desktop: its frame and title bar around the
// 300 x 200 content, the shadow below and right of the frame, the desktop
// beyond.
TEST_F(GalleryTest, DialogSceneShowsTheFramedDialog) {
    for (const char* bpp : {"16", "32"}) {
        SCOPED_TRACE(bpp);
        const std::string png = Path(std::string("dialog") + bpp + ".png");
        std::string out;
        ASSERT_EQ(Run(std::string("--plain --bpp ") + bpp + " --size 640x480 --scene dialog --dump --out " + png, &out),
                  0)
            << out;
        Placed host{}, content{};
        for (const Placed& window : PlacedWindows(out)) {
            if (window.name == "FXTopMDIChild") host = window;
            if (window.name == "FXDummyContentWindow") content = window;
        }
        ASSERT_EQ(content.w, 300) << out;
        ASSERT_EQ(content.h, 200) << out;
        EXPECT_EQ(content.x, 170);
        EXPECT_EQ(content.y, 140);
        ASSERT_GT(host.w, content.w);
        const Picture screen = ReadPng(png);
        ASSERT_FALSE(screen.pixels.empty());
        const uint32_t desktop = screen.at(5, 5);
        const uint32_t title = screen.at(host.x + host.w / 2, content.y - 4);
        const uint32_t face = screen.at(content.x + content.w - 5, content.y + content.h - 5);
        EXPECT_NE(title, desktop);
        EXPECT_NE(title, face);
        EXPECT_EQ(screen.at(host.x + 2, content.y + 50), screen.at(host.x + host.w - 3, content.y + 60));
        // The shadow: below and right of the frame, darker than the desktop.
        const uint32_t shadow = screen.at(host.x + host.w + 2, host.y + host.h / 2);
        EXPECT_NE(shadow, desktop);
        EXPECT_EQ(shadow, screen.at(host.x + host.w / 2, host.y + host.h + 2));
        EXPECT_EQ(screen.at(host.x + host.w + 8, host.y + host.h / 2), desktop);
    }
}

// At 16 and 32 bits per pixel the scenes show the skinned theme: the
// first MDI child's title bar at (20, 20) has its top corners cut and its
// title text a shadow one pixel right and down; --plain keeps the classic
// square corner.
TEST_F(GalleryTest, DeeperScreensShowTheSkinnedTheme) {
    for (const char* bpp : {"16", "32"}) {
        std::string out;
        const std::string themed = Path(std::string("t") + bpp + ".png");
        const std::string plain = Path(std::string("p") + bpp + ".png");
        ASSERT_EQ(Run(std::string("--bpp ") + bpp + " --size 640x480 --scene mdi --dump --out " + themed, &out), 0) << out;
        std::vector<Placed> children;
        for (const Placed& window : PlacedWindows(out))
            if (window.name == "FXMDIChild") children.push_back(window);
        ASSERT_EQ(children.size(), 3u) << out;
        ASSERT_EQ(Run(std::string("--plain --bpp ") + bpp + " --size 640x480 --scene mdi --out " + plain, &out), 0) << out;
        const Picture with = ReadPng(themed);
        const Picture without = ReadPng(plain);
        ASSERT_FALSE(with.pixels.empty());
        ASSERT_FALSE(without.pixels.empty());
        const Placed& child = children[0];
        const uint32_t desktop = with.at(child.x - 1, child.y);
        EXPECT_EQ(with.at(child.x, child.y), desktop) << bpp;      // cut corner
        EXPECT_EQ(with.at(child.x + 4, child.y), desktop) << bpp;
        EXPECT_NE(with.at(child.x + 5, child.y), desktop) << bpp;
        EXPECT_NE(without.at(child.x, child.y), without.at(child.x - 1, child.y)) << bpp;
        // The title text: somewhere a text pixel has its shadow colour at
        // (+1, +1).
        const uint32_t shadow = 0x1428B4;
        int shadowed = 0;
        for (int32_t y = child.y; y < child.y + 29; ++y)
            for (int32_t x = child.x + 10; x < child.x + child.w / 2; ++x)
                shadowed += bpp[0] == '3' && with.at(x, y) != shadow && with.at(x + 1, y + 1) == shadow;
        if (bpp[0] == '3') {
            EXPECT_GT(shadowed, 5);
        }
    }
}

// A built-in picture's pixels as 0xRRGGBBAA.
widgettest::PngPixels BuiltinPixels(const char* name) {
    widgettest::PngPixels picture;
    const FXBuiltinPicture* builtin = fxbuiltinpicture(name);
    uint8_t* rgba = nullptr;
    if (!builtin || !fxreadpngdata(builtin->data, builtin->size, &rgba, picture.width, picture.height)) return picture;
    for (int32_t i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.push_back(uint32_t{rgba[4 * i]} << 24 | uint32_t{rgba[4 * i + 1]} << 16 |
                                 uint32_t{rgba[4 * i + 2]} << 8 | rgba[4 * i + 3]);
    fxfree(&rgba);
    return picture;
}

// Whether the screen at (x, y) shows every opaque pixel of the picture's
// w x h block at (sx, sy), each channel within `slack`.
bool BlockShown(const widgettest::PngPixels& screen, const widgettest::PngPixels& picture, int32_t sx, int32_t sy,
                int32_t w, int32_t h, int32_t x, int32_t y, int slack) {
    int opaque = 0;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t colour = picture.at(sx + i, sy + j);
            if ((colour & 0xFF) != 0xFF) continue;
            ++opaque;
            const uint32_t shown = screen.at(x + i, y + j);
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((shown >> shift) & 0xFF);
                const int b = static_cast<int>((colour >> (shift + 8)) & 0xFF);
                if (a - b > slack || b - a > slack) return false;
            }
        }
    return opaque > 0;
}

// At 16 and 32 bits per pixel the theme's pictures show: the check boxes'
// marks in the band of their state, the header's face, two progress
// chunks of nine places on the first bar at a quarter, and the logo in the
// desktop's corner; --plain shows none of them.
TEST_F(GalleryTest, ThemedScenesShowTheirPictures) {
    const Picture check = BuiltinPixels("theme_08_check.png");
    const Picture header = BuiltinPixels("theme_20_header.png");
    ASSERT_EQ(check.width, 16);
    ASSERT_EQ(header.width, 18);
    for (const char* bpp : {"16", "32"}) {
        SCOPED_TRACE(bpp);
        const int slack = bpp[0] == '3' ? 1 : 8;  // 16 bits keep 5 or 6 of a channel's 8
        for (const std::string theme : {"", "--plain "}) {
            SCOPED_TRACE(theme);
            const bool themed = theme.empty();
            auto shot = [&](const char* scene) {
                const std::string png = Path(std::string(scene) + bpp + ".png");
                std::string out;
                EXPECT_EQ(Run(theme + "--bpp " + bpp + " --size 640x480 --scene " + scene + " --out " + png, &out), 0)
                    << out;
                return ReadPng(png);
            };
            // Check boxes false, true, maybe and disabled (true) from
            // x 10 + 100 i: bands 0, 4, 8 and 7.
            const Picture checks = shot("checks");
            ASSERT_FALSE(checks.pixels.empty());
            const int bands[] = {0, 4, 8, 7};
            for (int i = 0; i < 4; ++i) {
                bool found = false;
                for (int32_t y = 0; y < 30 && !found; ++y)
                    for (int32_t x = 100 * i; x < 100 * i + 30 && !found; ++x)
                        found = BlockShown(checks, check, 0, 16 * bands[i], 16, 16, x, y, slack);
                EXPECT_EQ(found, themed) << i;
            }
            // The first header at (8, 8), 22 high: its left edge is the
            // face's left column.
            const Picture headers = shot("header");
            ASSERT_FALSE(headers.pixels.empty());
            EXPECT_EQ(BlockShown(headers, header, 0, 0, 1, 9, 8, 8, slack), themed);
            // Chunks are green; the classic bar fills a quarter in blue.
            const Picture progress = shot("progress");
            ASSERT_FALSE(progress.pixels.empty());
            auto green = [&](int32_t x) {
                const uint32_t c = progress.at(x, 18);
                return ((c >> 8) & 0xFF) > ((c >> 16) & 0xFF) + 40 && ((c >> 8) & 0xFF) > (c & 0xFF) + 40;
            };
            EXPECT_EQ(green(8 + 4 + 5), themed);
            EXPECT_EQ(green(8 + 4 + 16), themed);
            EXPECT_FALSE(green(8 + 4 + 27));
            // The logo: 96 x 96, 10 pixels in from the lower right corner.
            const Picture desktop = shot("desktop");
            ASSERT_FALSE(desktop.pixels.empty());
            int logo = 0;
            for (int32_t y = 480 - 106; y < 480 - 10; ++y)
                for (int32_t x = 640 - 106; x < 640 - 10; ++x) logo += desktop.at(x, y) != desktop.at(0, 0);
            if (themed)
                EXPECT_GT(logo, 96 * 96 / 4);
            else
                EXPECT_EQ(logo, 0);
            EXPECT_EQ(desktop.at(640 - 107, 480 - 58), desktop.at(0, 0));
        }
    }
}

TEST_F(GalleryTest, TabsSceneStandsTheCurrentTabOutOfItsRow) {
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 640x480 --scene tabs --dump --out " + Path("t.png"), &out), 0) << out;
    std::vector<Placed> tabs;
    for (const Placed& window : PlacedWindows(out))
        if (window.name == "FXTabItem") tabs.push_back(window);
    ASSERT_EQ(tabs.size(), 14u) << out;  // the hidden one is not listed
    // Books on top, bottom, left and right: the middle tab is current.
    for (size_t book = 0; book < 4; ++book) {
        const Placed& one = tabs[3 * book];
        const Placed& two = tabs[3 * book + 1];
        const Placed& three = tabs[3 * book + 2];
        const bool row = book < 2;
        if (row) {
            EXPECT_EQ(two.h, one.h + 2) << book;
            EXPECT_EQ(two.x, one.x - 2 + one.w) << book;  // the others sit 2 pixels in
            EXPECT_EQ(three.x, two.x + two.w - 3 + 2) << book;
            EXPECT_EQ(book == 0 ? two.y : two.y + two.h, book == 0 ? one.y - 2 : one.y + one.h) << book;
        } else {
            EXPECT_EQ(two.w, one.w + 2) << book;
            EXPECT_EQ(two.y, one.y - 2 + one.h) << book;
            EXPECT_EQ(three.y, two.y + two.h - 3 + 2) << book;
            EXPECT_EQ(book == 2 ? two.x : two.x + two.w, book == 2 ? one.x - 2 : one.x + one.w) << book;
        }
    }
    // The fifth book's hidden third tab lets the second one be current.
    EXPECT_EQ(tabs[13].h, tabs[12].h + 2);
    // The current top tab's outline: hilite left and top, border right,
    // and no line along its open bottom, which covers the page's edge.
    const Picture screen = ReadPng(Path("t.png"));
    ASSERT_EQ(screen.width, 640);
    const Placed& top = tabs[1];
    const uint32_t hilite = screen.at(top.x, top.y + 5);
    const uint32_t back = screen.at(top.x + top.w - 4, top.y + top.h - 2);
    EXPECT_EQ(screen.at(top.x + 10, top.y), hilite);
    EXPECT_NE(screen.at(top.x + top.w - 1, top.y + 5), hilite);
    EXPECT_NE(screen.at(top.x + top.w - 2, top.y + 5), back);
    EXPECT_EQ(screen.at(top.x + top.w - 4, top.y + top.h - 1), back);
    EXPECT_NE(hilite, back);
}

}  // namespace gallery_test

namespace gallery_test {

// The colour dialog that a double click on a well of the colorpick scene
// opens, as the dump places its parts on the screen.
struct ColourDialog {
    Placed host{}, wheel{}, ok{}, main_well{}, custom_c{};
    std::vector<Placed> tabs;
    bool open = false;
};

ColourDialog ColourDialogParts(const std::string& dump) {
    ColourDialog dialog;
    std::vector<Placed> hosts, buttons, wells;
    for (const Placed& window : PlacedWindows(dump)) {
        if (window.name == "FXTopMDIChild") hosts.push_back(window);
        if (window.name == "FXButton") buttons.push_back(window);
        if (window.name == "FXColorWell") wells.push_back(window);
        if (window.name == "FXTabItem") dialog.tabs.push_back(window);
        if (window.name == "FXColorWheel") dialog.wheel = window;
        if (window.name == "FXColorDialog") dialog.open = true;
    }
    if (!dialog.open || hosts.size() < 2 || buttons.size() < 2 || wells.size() < 27 || dialog.tabs.size() < 5)
        return ColourDialog{};
    dialog.host = hosts[1];
    dialog.ok = buttons[1];  // Cancel comes first, at the right
    dialog.custom_c = wells[2 + 2];  // after the scene's two
    dialog.main_well = wells[2 + 24];
    return dialog;
}

// The well's messages from its double click on, the bell left out.
std::vector<std::string> AfterDoubleClick(const std::vector<std::string>& log, const std::string& well) {
    std::vector<std::string> lines;
    bool opened = false;
    for (const std::string& line : log) {
        if (line == well + " 35 1 " + (well == "red" ? "800000ff" : "ff00a5ff")) opened = true;
        else if (opened && line != "beep") lines.push_back(line);
    }
    return lines;
}

std::string Click(const Placed& at) {
    const std::string x = std::to_string(at.x + at.w / 2), y = std::to_string(at.y + at.h / 2);
    return "move " + x + " " + y + "\nbutton-press left " + x + " " + y + "\nbutton-release left " + x + " " + y + "\n";
}

// The red well at (20, 20) and the opaque one at (80, 20), 40 by 30.
const std::string kDoubleClickRed =
    "move 40 35\nbutton-press left 40 35\nbutton-release left 40 35\nbutton-press left 40 35\nbutton-release left 40 35\n";
const std::string kDoubleClickOpaque = "move 100 35\nbutton-press left 100 35\nbutton-release left 100 35\n"
                                       "button-press left 100 35\nbutton-release left 100 35\n";

class ColourPickTest : public GalleryTest {
protected:
    std::vector<std::string> Pick(const std::string& events, std::string* dump) {
        return widgettest::SceneLog(dir_.path(), TKGALLERY_PATH, "colorpick", events, "--bpp 32", dump);
    }
    Picture Screen() { return ReadPng(Path("colorpick.png")); }
};

TEST_F(ColourPickTest, ADoubleClickOpensTheDialogAtThePointerAndItsWheelLeadsTheWell) {
    std::string dump;
    Pick(kDoubleClickRed, &dump);
    const ColourDialog dialog = ColourDialogParts(dump);
    ASSERT_TRUE(dialog.open) << dump;
    EXPECT_TRUE(dialog.host.x <= 40 && 40 < dialog.host.x + dialog.host.w && dialog.host.y <= 35 &&
                35 < dialog.host.y + dialog.host.h);
    {
        const Picture screen = Screen();
        ASSERT_FALSE(screen.pixels.empty());
        const Placed& well = dialog.main_well;
        EXPECT_EQ(screen.at(well.x + 10, well.y + 12), 0xFF7F7Fu);  // 0x800000FF over white
        EXPECT_EQ(screen.at(well.x + well.w - 10, well.y + well.h - 12), 0x800000u);
    }
    // The wheel's centre: white at the well's alpha; Escape puts red back.
    const std::string centre = std::to_string(dialog.wheel.x + 52) + " " + std::to_string(dialog.wheel.y + 52);
    const std::string press = "move " + centre + "\nbutton-press left " + centre + "\nbutton-release left " + centre + "\n";
    EXPECT_EQ(AfterDoubleClick(Pick(kDoubleClickRed + press + "key-press Escape\nkey-release Escape\n", &dump), "red"),
              (std::vector<std::string>{"red 38 1 80ffffff", "red 33 1 80ffffff", "red 38 1 800000ff",
                                        "red 33 1 800000ff"}));
    // OK keeps the choice.
    EXPECT_EQ(AfterDoubleClick(Pick(kDoubleClickRed + press + Click(dialog.ok), &dump), "red"),
              (std::vector<std::string>{"red 38 1 80ffffff", "red 33 1 80ffffff"}));
    EXPECT_TRUE(ColourDialogParts(dump).host.w == 0) << dump;  // closed
    const Picture screen = Screen();
    ASSERT_FALSE(screen.pixels.empty());
    EXPECT_EQ(screen.at(20 + 10, 20 + 10), 0xFFFFFFu);
    EXPECT_EQ(screen.at(20 + 30, 20 + 22), 0x808080u);
}

// The alpha rows of the shown page: hidden for the opaque-only well.
TEST_F(ColourPickTest, TheOpaqueWellsDialogHidesTheAlphaRows) {
    std::string dump;
    Pick(kDoubleClickRed, &dump);
    const ColourDialog dialog = ColourDialogParts(dump);
    ASSERT_TRUE(dialog.open) << dump;
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        Pick((opaque ? kDoubleClickOpaque : kDoubleClickRed) + Click(dialog.tabs[1]), &dump);
        bool in_page = false;
        int alpha_rows = 0;
        for (const windowdump::DumpedWindow& window : windowdump::ReadWindowDump(dump)) {
            if (window.name == "FXMatrix") in_page = window.shown();
            if (window.name == "FXTabItem") in_page = false;
            if (!in_page || window.selector < 110 || window.selector > 112) continue;
            ++alpha_rows;
            EXPECT_EQ(window.shown(), !opaque) << window.name << " " << window.selector;
        }
        EXPECT_EQ(alpha_rows, 3) << dump;
    }
}

// A colour dragged onto the third custom well and the list's tab outlive
// the run: the release may come after a further move inside the well or,
// with a quick hand, on the very move that enters it.
TEST_F(ColourPickTest, TheCustomWellsAndTheOpenTabAreKeptInTheSettings) {
    for (const bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "released on the move that enters" : "released after a further move");
        std::remove(Path(".fxrc/tkgallery").c_str());
        std::string dump;
        Pick(kDoubleClickRed, &dump);
        const ColourDialog dialog = ColourDialogParts(dump);
        ASSERT_TRUE(dialog.open) << dump;
        const Placed& from = dialog.main_well;
        const Placed& to = dialog.custom_c;
        const std::string fx = std::to_string(from.x + from.w / 2), fy = std::to_string(from.y + from.h / 2);
        const std::string tx = std::to_string(to.x + to.w / 2), ty = std::to_string(to.y + to.h / 2);
        std::string drag = "move " + fx + " " + fy + "\nbutton-press left " + fx + " " + fy + "\nmove " + fx + " " +
                           std::to_string(from.y + from.h / 2 + 10) + "\nmove " + tx + " " + ty + "\n";
        if (!quick) drag += "move " + tx + " " + std::to_string(to.y + to.h / 2 + 1) + "\n";
        drag += "button-release left " + tx + " " + ty + "\n";
        Pick(kDoubleClickRed + drag + Click(dialog.tabs[4]), &dump);
        std::ifstream file(Path(".fxrc/tkgallery"));
        std::string settings((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (char& c : settings) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(settings.find("wellc=#ff000080\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("activecolorpane=4\n"), std::string::npos) << settings;

        Pick(kDoubleClickRed, &dump);
        const ColourDialog again = ColourDialogParts(dump);
        ASSERT_TRUE(again.open) << dump;
        EXPECT_GT(again.tabs[4].h, again.tabs[0].h);  // the list's tab is current
        EXPECT_GT(widgettest::CountWindows(dump, "FXList", true), 0);
        const Picture screen = Screen();
        ASSERT_FALSE(screen.pixels.empty());
        const Placed& well = again.custom_c;
        EXPECT_EQ(screen.at(well.x + 8, well.y + 9), 0xFF7F7Fu);
        EXPECT_EQ(screen.at(well.x + 15, well.y + 14), 0x800000u);
    }
}

}  // namespace gallery_test

namespace gallery_test {

// The current tab of each book in the tabs scene, outlined as its side
// asks: hilite where light falls (top and left), shadow and border below
// and right, and nothing along the side that opens onto its page. The
// colours come from the top book's current tab; the same holds in the
// classic look and in the skinned theme at 16 and 32 bits.
TEST_F(GalleryTest, TabsSceneOutlinesTheCurrentTabOnEverySide) {
    for (const char* options : {"--plain --bpp 32", "--bpp 32", "--bpp 16"}) {
        SCOPED_TRACE(options);
        std::string out;
        ASSERT_EQ(Run(std::string(options) + " --size 640x480 --scene tabs --dump --out " + Path("t.png"), &out), 0)
            << out;
        std::vector<Placed> tabs;
        for (const Placed& window : PlacedWindows(out))
            if (window.name == "FXTabItem") tabs.push_back(window);
        ASSERT_EQ(tabs.size(), 14u) << out;
        const Picture s = ReadPng(Path("t.png"));
        ASSERT_EQ(s.width, 640);
        const Placed& top = tabs[1];
        const uint32_t hilite = s.at(top.x, top.y + 5);
        const uint32_t border = s.at(top.x + top.w - 1, top.y + 5);
        const uint32_t shadow = s.at(top.x + top.w - 2, top.y + 5);
        const uint32_t back = s.at(top.x + top.w - 4, top.y + top.h - 1);  // the open bottom
        EXPECT_EQ(s.at(top.x + 10, top.y), hilite);
        EXPECT_NE(hilite, back);
        EXPECT_NE(border, back);
        EXPECT_NE(shadow, back);
        EXPECT_NE(shadow, border);

        const Placed& bottom = tabs[4];
        EXPECT_EQ(s.at(bottom.x, bottom.y + 5), hilite);
        EXPECT_EQ(s.at(bottom.x + bottom.w - 1, bottom.y + 5), border);
        EXPECT_EQ(s.at(bottom.x + 10, bottom.y + bottom.h - 1), border);
        EXPECT_EQ(s.at(bottom.x + 10, bottom.y + bottom.h - 2), shadow);
        EXPECT_EQ(s.at(bottom.x + 10, bottom.y), back);  // open at the top

        const Placed& left = tabs[7];
        EXPECT_EQ(s.at(left.x + 10, left.y), hilite);
        EXPECT_EQ(s.at(left.x, left.y + 5), hilite);
        EXPECT_EQ(s.at(left.x + 10, left.y + left.h - 1), border);
        EXPECT_EQ(s.at(left.x + 10, left.y + left.h - 2), shadow);
        EXPECT_EQ(s.at(left.x + left.w - 1, left.y + 5), back);  // open at the right

        const Placed& right = tabs[10];
        EXPECT_EQ(s.at(right.x + 5, right.y), hilite);
        EXPECT_EQ(s.at(right.x + right.w - 1, right.y + 5), border);
        EXPECT_EQ(s.at(right.x + right.w - 2, right.y + 5), shadow);
        EXPECT_EQ(s.at(right.x + 10, right.y + right.h - 1), border);
        EXPECT_EQ(s.at(right.x, right.y + 5), back);  // open at the left
    }
}

}  // namespace gallery_test

namespace gallery_test {

// Drawing an image may cost a unit per channel.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
    return true;
}

// 0xRRGGBB of a colour in hue, saturation and value.
uint32_t HsvRgb(float hue, float sat, float val) {
    float r = 0, g = 0, b = 0;
    fxhsv_to_rgb(&r, &g, &b, hue, sat, val);
    auto byte = [](float c) { return static_cast<uint32_t>(c * 255.0f); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The wheel's disc (102 across at (9, 9)) at value 1; the vertical bar's
// strip (24 by 98 at (123, 11)) from value 1 down to 0, the horizontal
// one's (194 by 24 at (11, 123)) from 0 up to 1, at hue 200 and 0.8.
TEST_F(GalleryTest, ColorPartsShowTheDiscAndTheStrips) {
    std::string out;
    ASSERT_EQ(Run("--plain --bpp 32 --size 320x200 --scene colorparts --out " + Path("c.png"), &out), 0) << out;
    const Picture s = ReadPng(Path("c.png"));
    ASSERT_EQ(s.width, 320);
    EXPECT_TRUE(Near(s.at(9 + 51 + 30, 9 + 51), HsvRgb(180.0f, 30.0f / 51.0f, 1.0f))) << std::hex << s.at(90, 60);
    EXPECT_TRUE(Near(s.at(9 + 51, 9 + 51 + 40), HsvRgb(270.0f, 40.0f / 51.0f, 1.0f)));
    EXPECT_TRUE(Near(s.at(9, 9), s.at(3, 150)));  // the disc's corner: the back colour
    EXPECT_TRUE(Near(s.at(130, 11), HsvRgb(200.0f, 0.8f, 1.0f)));
    EXPECT_EQ(s.at(130, 11 + 97), 0u);
    EXPECT_EQ(s.at(11, 130), 0u);
    EXPECT_TRUE(Near(s.at(11 + 193, 130), HsvRgb(200.0f, 0.8f, 1.0f)));
}

// The dialog at (40, 40) on each of its five tabs, in the classic look
// and the skinned theme: the chosen tab stands out and each page looks
// its own.
TEST_F(GalleryTest, ColorDialogSceneShowsEachTab) {
    for (const char* options : {"--plain --bpp 32", "--bpp 32", "--bpp 16"}) {
        SCOPED_TRACE(options);
        std::string out;
        ASSERT_EQ(Run(std::string(options) + " --size 640x480 --scene colordialog --dump --out " + Path("d.png"), &out),
                  0)
            << out;
        std::vector<Placed> tabs, books;
        for (const Placed& window : PlacedWindows(out)) {
            if (window.name == "FXTabItem") tabs.push_back(window);
            if (window.name == "FXTabBook") books.push_back(window);
        }
        ASSERT_EQ(tabs.size(), 5u) << out;
        ASSERT_EQ(books.size(), 1u) << out;
        std::set<std::vector<uint32_t>> pages;
        for (size_t tab = 0; tab < 5; ++tab) {
            std::ofstream(Path("events")) << Click(tabs[tab]);
            ASSERT_EQ(Run(std::string(options) + " --size 640x480 --scene colordialog --events events --dump --out " +
                              Path("d.png"),
                          &out),
                      0)
                << out;
            std::vector<Placed> now;
            for (const Placed& window : PlacedWindows(out))
                if (window.name == "FXTabItem") now.push_back(window);
            ASSERT_EQ(now.size(), 5u);
            for (size_t other = 0; other < 5; ++other) {
                if (other == tab) continue;
                EXPECT_EQ(now[tab].h, now[other].h + 2) << tab << " " << other;
            }
            const Picture s = ReadPng(Path("d.png"));
            ASSERT_EQ(s.width, 640);
            std::vector<uint32_t> page;
            const Placed& book = books[0];
            for (int32_t y = book.y + 40; y < book.y + book.h - 10; y += 3)
                for (int32_t x = book.x + 10; x < book.x + book.w - 10; x += 3) page.push_back(s.at(x, y));
            pages.insert(page);
        }
        EXPECT_EQ(pages.size(), 5u);
    }
}

}  // namespace gallery_test
