#pragma once
// Windows on the memory framebuffer: the application fixture with its
// screen open, a visual and a root window over the graphics layer's root.
#include <memory>

#include "app_fixture.h"
#include "graphics/window.h"
#include "toolkit/dc_window.h"
#include "toolkit/visual.h"
#include "toolkit/window.h"

namespace toolkittest {

// The root form on the graphics layer's own root window.
class TestRoot : public FXWindow {
public:
    TestRoot(FXApp* app, FXVisual* visual) : FXWindow(app, visual) {}
    ~TestRoot() override { TestRoot::destroy(); }
    void create() override {
        if (created()) return;
        visual_->create();
        resource_ = GrRootWindow();
        GrRootWindow()->user_data = this;
        flags_ |= FLAG_CREATED;
        resize(GrRootWindow()->x2, GrRootWindow()->y2);
    }
    // As the application's root: input reaches it during modal loops.
    bool doesOverrideRedirect() const override { return true; }
    void destroy() override {
        if (resource_) GrRootWindow()->user_data = nullptr;
        resource_ = nullptr;
        flags_ &= ~FLAG_CREATED;
    }
};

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
        visual = std::make_unique<FXVisual>(app.get(), 0);
        app->setDefaultVisual(visual.get());
        root = std::make_unique<TestRoot>(app.get(), visual.get());
        app->setRootWindow(root.get());
        app->setMainWindow(root.get());
        root->create();
        RunPending();
    }
    void TearDown() override {
        windows.clear();
        root.reset();
        app->setRootWindow(nullptr);
    }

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
        FXDCWindow dc(root.get());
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
    std::unique_ptr<FXVisual> visual;
    std::unique_ptr<TestRoot> root;
    std::vector<std::unique_ptr<FXWindow>> windows;
};

}  // namespace toolkittest
