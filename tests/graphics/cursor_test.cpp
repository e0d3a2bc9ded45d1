// Software cursors on a memory framebuffer: drawing sections that take the
// cursor off only where they draw, motion during a section, moves composed
// off the screen against the cursor drawn afresh, cursors at the screen's
// edges, switching and destroying cursors, and the gpm reader driving it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "graphics/colors.h"
#include "graphics/cursor.h"
#include "graphics/event.h"
#include "graphics/gpm_stand_in.h"
#include "graphics/image.h"
#include "memory_screen.h"

namespace cursor_test {

namespace {

struct CursorDeleter {
    void operator()(GrCursor* c) const { GrDestroyCursor(c); }
};
using CursorPtr = std::unique_ptr<GrCursor, CursorDeleter>;

// A 9 x 7 arrow-ish shape: each row's mask starts further right.
CursorPtr MaskedCursor(uint32_t colour) {
    const int w = 9, h = 7;
    auto* image = new GrImage(w, h, kGrImageNoDither);
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i)
        rgb.insert(rgb.end(), {uint8_t(GrRed(colour)), uint8_t(GrGreen(colour) + i), uint8_t(GrBlue(colour))});
    GrImageRenderRGB(image, rgb.data(), 3);
    auto* mask = new GrBitmap(w, h);
    for (int y = 0; y < h; ++y) {
        uint16_t row = static_cast<uint16_t>((0x1FF << y) & 0x1FF);
        mask->bits[y * 2] = static_cast<uint8_t>(row);
        mask->bits[y * 2 + 1] = static_cast<uint8_t>(row >> 8);
    }
    return CursorPtr(GrCreateCursor(image, mask, 4, 3));
}

// A translucent disc-ish cursor with premultiplied colours.
CursorPtr AlphaCursor() {
    const int w = 8, h = 8;
    auto* image = new GrImage(w, h, kGrImageAlpha);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {250, uint8_t(30 * x), uint8_t(20 * y), uint8_t(x == 0 ? 0 : 255 - 30 * y)});
    GrImageRenderRGB(image, rgba.data(), 4);
    return CursorPtr(GrCreateCursor(image, nullptr, 2, 2));
}

class Cursors : public testing::Test {
protected:
    void SetUp() override { GrSetLayerHooks(GrLayerHooks{}); }
    void TearDown() override {
        cursors_.clear();
        screen_.reset();
    }

    // A screen without gpm, filled with noise; the mouse's start is
    // played by the test.
    void Open(int width, int height, int bpp) {
        screen_ = std::make_unique<MemoryScreen>(width, height, bpp);
        ASSERT_TRUE(screen_->Open());
        std::mt19937 random(7);
        size_t size = static_cast<size_t>(screen_->fb->fix().line_length) * height;
        for (size_t i = 0; i < size; ++i) screen_->fb->memory()[i] = static_cast<uint8_t>(random());
        if (bpp == 32)  // the top byte of each pixel stays as drawing leaves it: 0
            for (size_t i = 3; i < size; i += 4) screen_->fb->memory()[i] = 0;
        original_ = Memory();
    }
    std::vector<uint8_t> Memory() const {
        size_t size = static_cast<size_t>(screen_->fb->fix().line_length) * screen_->height;
        return std::vector<uint8_t>(screen_->fb->memory(), screen_->fb->memory() + size);
    }
    void SetMemory(const std::vector<uint8_t>& m) { std::memcpy(screen_->fb->memory(), m.data(), m.size()); }

    // The original screen with the cursor drawn straight onto it at (x, y).
    std::vector<uint8_t> With(GrCursor* c, int32_t x, int32_t y) {
        std::vector<uint8_t> now = Memory();
        SetMemory(original_);
        GrRect whole{x - c->hotspot_x, y - c->hotspot_y, x - c->hotspot_x + c->image->width,
                     y - c->hotspot_y + c->image->height};
        GrRect r = GrCutToScreen(whole);
        if (!r.empty()) c->Draw(GrScreen.screen_context, r, r.x1 - whole.x1, r.y1 - whole.y1);
        std::vector<uint8_t> expected = Memory();
        SetMemory(now);
        return expected;
    }
    GrCursor* Keep(CursorPtr c) {
        cursors_.push_back(std::move(c));
        return cursors_.back().get();
    }

    std::unique_ptr<MemoryScreen> screen_;
    std::vector<uint8_t> original_;
    std::vector<CursorPtr> cursors_;
};

TEST_F(Cursors, FirstCursorSitsAtTheCentreOnceTheMouseStarts) {
    Open(1024, 768, 16);
    GrCursor* c = Keep(MaskedCursor(GrRgb(200, 0, 90)));
    GrSetCursor(c);
    EXPECT_EQ(c->x, 512);
    EXPECT_EQ(c->y, 384);
    // No mouse yet: nothing is drawn.
    EXPECT_FALSE(GrCursorVisible());
    EXPECT_EQ(Memory(), original_);
    GrCursorMouseStarted();
    EXPECT_TRUE(GrCursorVisible());
    EXPECT_EQ(Memory(), With(c, 512, 384));
}

TEST_F(Cursors, SectionsHideTheCursorOnlyWhereTheyDraw) {
    Open(64, 48, 32);
    GrCursorMouseStarted();
    GrCursor* c = Keep(MaskedCursor(GrRgb(10, 20, 30)));
    GrSetCursor(c);
    const std::vector<uint8_t> shown = With(c, 32, 24);
    ASSERT_EQ(Memory(), shown);
    GrContext* screen = GrScreen.screen_context;

    // Away from the cursor's rectangle, columns 28 to 36 and rows 21 to 27:
    // it stays.
    GrBeginScreenDraw(screen, GrRegion(GrRect{0, 0, 28, 48}));
    EXPECT_TRUE(GrCursorVisible());
    EXPECT_EQ(Memory(), shown);
    GrEndScreenDraw(screen);

    // One pixel inside it, even in a nested section: off until the
    // outermost section ends.
    GrBeginScreenDraw(screen, GrRegion());
    GrBeginScreenDraw(screen, GrRegion(GrRect{36, 27, 40, 30}));
    EXPECT_FALSE(GrCursorVisible());
    EXPECT_EQ(Memory(), original_);
    GrEndScreenDraw(screen);
    EXPECT_FALSE(GrCursorVisible());
    GrEndScreenDraw(screen);
    EXPECT_TRUE(GrCursorVisible());
    EXPECT_EQ(Memory(), shown);

    // Drawing over it lands under it: taking the cursor away shows the fill.
    std::unique_ptr<GrContext> window = screen_->Context();
    window->SetForeground(GrRgb(0, 255, 0));
    window->FillRegion(GrRegion(GrRect{20, 20, 44, 30}));
    EXPECT_TRUE(GrCursorVisible());
    uint32_t hotspot;  // the cursor's own pixel is on top
    std::memcpy(&hotspot, screen_->Pixel(32, 24), 4);
    EXPECT_NE(hotspot, 0x00FF00u);
    original_ = Memory();
    cursors_.clear();  // destroys the current cursor
    EXPECT_EQ(GrCurrentCursor(), nullptr);
    EXPECT_FALSE(GrCursorVisible());
    for (int y = 20; y < 30; ++y)
        for (int x = 20; x < 44; ++x) ASSERT_EQ(window->ReadPixel(x, y), 0x00FF00u) << x << "," << y;
}

TEST_F(Cursors, MotionDuringASectionDrawsNothingAndTheCursorJumpsAtItsEnd) {
    Open(64, 48, 16);
    GrCursorMouseStarted();
    GrCursor* c = Keep(MaskedCursor(GrRgb(250, 250, 0)));
    GrSetCursor(c);
    const std::vector<uint8_t> at_centre = With(c, 32, 24);
    GrContext* screen = GrScreen.screen_context;
    GrBeginScreenDraw(screen, GrRegion(GrRect{0, 0, 2, 2}));
    // The mouse reader reports a motion and then waits for the screen.
    std::thread reader([] { GrCursorPointerMoved(50, 10); });
    for (int i = 0; i < 500; ++i) {
        int32_t x, y;
        GrCursorPointer(&x, &y);
        if (x == 50 && y == 10) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Memory(), at_centre);
    GrEndScreenDraw(screen);
    reader.join();
    EXPECT_EQ(c->x, 50);
    EXPECT_EQ(c->y, 10);
    EXPECT_EQ(Memory(), With(c, 50, 10));
}

// Every move, overlapping or not, in every direction and across the
// screen's edges, leaves the screen as drawing the cursor afresh would;
// taking it away leaves the screen as it was.
TEST_F(Cursors, MovesMatchTheCursorDrawnAfresh) {
    struct Format {
        int bpp;
        bool alpha;
    };
    for (Format f : {Format{32, false}, Format{16, false}, Format{16, true}, Format{24, true}, Format{8, false}}) {
        SCOPED_TRACE(testing::Message() << f.bpp << (f.alpha ? " alpha" : " masked"));
        Open(40, 30, f.bpp);
        GrCursorMouseStarted();
        GrCursor* c = Keep(f.alpha ? AlphaCursor() : MaskedCursor(GrRgb(90, 20, 240)));
        GrSetCursor(c);
        const int32_t path[][2] = {{21, 15}, {23, 16}, {22, 18}, {17, 13}, {18, 9},  {30, 9},  {1, 1},
                                   {0, 0},   {3, 0},   {39, 29}, {36, 28}, {39, 0},  {38, 2},  {0, 29},
                                   {2, 27},  {20, 15}, {20, 15}, {25, 15}, {25, 20}, {10, 25}};
        for (auto& p : path) {
            GrCursorPointerMoved(p[0], p[1]);
            ASSERT_EQ(Memory(), With(c, p[0], p[1])) << "at " << p[0] << "," << p[1];
        }
        cursors_.clear();
        EXPECT_EQ(Memory(), original_);
        screen_.reset();
    }
}

TEST_F(Cursors, SwitchingKeepsThePositionAndRemovesTheOldCursor) {
    Open(64, 48, 32);
    GrCursorMouseStarted();
    GrCursor* first = Keep(MaskedCursor(GrRgb(255, 0, 0)));
    GrCursor* second = Keep(AlphaCursor());
    GrSetCursor(first);
    GrCursorPointerMoved(10, 40);
    GrSetCursor(second);
    EXPECT_EQ(second->x, 10);
    EXPECT_EQ(second->y, 40);
    EXPECT_EQ(Memory(), With(second, 10, 40));
    GrSetCursor(nullptr);
    EXPECT_EQ(Memory(), original_);
}

TEST_F(Cursors, WithoutGpmNoCursorIsEverDrawn) {
    Open(64, 48, 32);  // the test console names no gpm folder
    GrCursor* c = Keep(MaskedCursor(GrRgb(1, 2, 3)));
    GrSetCursor(c);
    std::unique_ptr<GrContext> window = screen_->Context();
    window->SetForeground(GrRgb(0, 255, 0));
    window->FillRegion(GrRegion(GrRect{20, 14, 44, 34}));
    GrCursorPointerMoved(30, 20);
    EXPECT_FALSE(GrCursorVisible());
    for (int y = 14; y < 34; ++y)
        for (int x = 20; x < 44; ++x) ASSERT_EQ(window->ReadPixel(x, y), 0x00FF00u) << x << "," << y;
}

// The gpm reader thread shows the cursor when it starts and moves it.
TEST_F(Cursors, FollowsTheMouse) {
    wipertest::TempDir dir;
    GrGpmStandIn gpm(dir.path());
    ASSERT_TRUE(gpm.ok());
    auto console = std::make_unique<GrTestConsole>();
    console->gpm_directory = dir.path();
    screen_ = std::make_unique<MemoryScreen>(GrMemoryFramebuffer::Preset(100, 80, 32), std::move(console));
    GrCursor* c = nullptr;
    ASSERT_TRUE(screen_->Open());
    original_ = Memory();
    c = Keep(MaskedCursor(GrRgb(0, 0, 255)));
    GrSetCursor(c);
    EXPECT_EQ(Memory(), With(c, 50, 40));
    ASSERT_TRUE(gpm.Packet(7, 3, 1));  // right 3, up 1
    bool moved = false;
    for (int i = 0; i < 500 && !moved; ++i) {
        GrEvent event{};
        GrTimeout timeout{0, 10};
        GrWaitEvent(&event, &timeout);
        GrScreenLock();  // the reader draws under the screen lock
        moved = c->x == 53 && c->y == 39;
        GrScreenUnlock();
    }
    ASSERT_TRUE(moved);
    GrScreenLock();
    std::vector<uint8_t> now = Memory();
    GrScreenUnlock();
    EXPECT_EQ(now, With(c, 53, 39));
}

}  // namespace

namespace {

// The planar screen keeps the bytes under the cursor in video memory below
// the visible rows, copied with latched writes (mode 1), and puts whole
// bytes back; without room there it draws no cursor at all.
TEST_F(Cursors, PlanarScreenSavesWholeBytesBelowTheVisibleRows) {
    for (bool room : {true, false}) {
        SCOPED_TRACE(room ? "room below" : "no room");
        auto device = GrMemoryFramebuffer::Preset(64, 16, 8);  // 1024 bytes, 128 of them visible
        device->var().bits_per_pixel = 4;
        if (!room) device->fix().smem_len = 128;
        screen_ = std::make_unique<MemoryScreen>(std::move(device));
        ASSERT_TRUE(screen_->Open());
        uint8_t* memory = screen_->fb->memory();
        for (int i = 0; i < 128; ++i) memory[i] = static_cast<uint8_t>(i);
        GrCursorMouseStarted();
        size_t writes_before = screen_->console->Records().size();
        GrCursor* c = Keep(MaskedCursor(GrRgb(255, 255, 255)));
        GrSetCursor(c);  // at (32, 8): columns 28 to 36, rows 5 to 11
        std::vector<int32_t> modes;
        auto records = screen_->console->Records();
        for (size_t i = writes_before; i < records.size(); ++i)
            if (records[i].op == GrTestConsole::kPortWrite && (records[i].value & 0xFF) == 5)
                modes.push_back(records[i].value >> 8);
        if (!room) {
            EXPECT_TRUE(modes.empty());
            screen_.reset();
            continue;
        }
        EXPECT_EQ(modes, (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(c->rect, (GrRect{24, 5, 40, 12}));  // widened to whole bytes
        for (int row = 0; row < 7; ++row)
            for (int b = 0; b < 2; ++b) EXPECT_EQ(memory[128 + row * 2 + b], (5 + row) * 8 + 3 + b);
        // What the cursor covers is put back byte for byte when it moves.
        for (int row = 5; row < 12; ++row) memory[row * 8 + 3] = memory[row * 8 + 4] = 0xEE;
        GrCursorPointerMoved(60, 14);
        for (int row = 5; row < 12; ++row) {
            EXPECT_EQ(memory[row * 8 + 3], row * 8 + 3);
            EXPECT_EQ(memory[row * 8 + 4], row * 8 + 4);
        }
        cursors_.clear();
        screen_.reset();
    }
}

}  // namespace

}  // namespace cursor_test
