#pragma once
// Windows on the memory framebuffer: the application fixture with its
// screen open and its root window created.
#include <memory>

#include "app_fixture.h"
#include "graphics/window.h"
#include "toolkit/dc_window.h"
#include "toolkit/visual.h"
#include "toolkit/window.h"

namespace toolkittest {

// A child window that counts its layouts and keeps the masks of its
// deferred updates.
class CountingWindow : public FXWindow {
public:
    using FXWindow::FXWindow;
    void layout() override {
        ++layouts;
        FXWindow::layout();
    }
    void sendUpdate(uint32_t mask) override {
        masks.push_back(mask);
        FXWindow::sendUpdate(mask);
    }
    int32_t getDefaultWidth() override { return default_width; }
    int layouts = 0;
    std::vector<uint32_t> masks;
    int32_t default_width = 0;
};

class WindowFixture : public AppFixture {
protected:
    void SetUp() override {
        OpenScreen(320, 200, 32, with_mouse);
        visual = app->getDefaultVisual();
        root = app->getRootWindow();
        root->create();
        RunPending();
    }
    void TearDown() override { windows.clear(); }

    // A created, shown child laid out at once; the fixture deletes it
    // (children before parents: windows are kept in creation order).
    template <class W = FXWindow>
    W* Child(FXWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, bool create = true) {
        auto window = std::make_unique<W>(parent, 0, x, y, w, h);
        W* raw = window.get();
        windows.insert(windows.begin(), std::move(window));
        if (create) {
            raw->create();
            raw->show();
            app->refresh();  // the walk maps it after its layout
        }
        return raw;
    }

    // A created, shown top-level window (a shell under the root).
    FXWindow* TopLevel(int32_t x, int32_t y, int32_t w, int32_t h, FXWindow* owner = nullptr) {
        auto window = std::make_unique<FXWindow>(app.get(), owner, 0, x, y, w, h);
        FXWindow* raw = window.get();
        windows.insert(windows.begin(), std::move(window));
        raw->create();
        raw->show();
        app->refresh();
        return raw;
    }

    // The colour of one pixel of the screen.
    FXColor Pixel(int32_t x, int32_t y) {
        FXDCWindow dc(root);
        dc.clipChildren(false);
        return dc.readPixel(x, y) & 0xFFFFFF;
    }

    // Sends one raw event through the router, as the layer would.
    void Route(int32_t type, int32_t x, int32_t y, int32_t keysym = 0) {
        GrEvent raw;
        raw.type = type;
        raw.x = x;
        raw.y = y;
        raw.keysym = keysym;
        raw.window = GrWindowAt(x, y, false);
        app->routeEvent(&raw);
    }

    bool with_mouse = false;  // a gpm stand-in feeds the pointer
    FXVisual* visual = nullptr;
    FXWindow* root = nullptr;
    std::vector<std::unique_ptr<FXWindow>> windows;
};

}  // namespace toolkittest
