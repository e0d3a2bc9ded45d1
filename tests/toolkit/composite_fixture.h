#pragma once
// Composites and shells on the memory framebuffer: test windows that take
// the focus, count their paints, record what they are sent, and a fixture
// that owns top-level windows (their children belong to them).
#include <memory>
#include <vector>

#include "toolkit/composite.h"
#include "toolkit/dc.h"
#include "toolkit/shell.h"
#include "window_fixture.h"

namespace toolkittest {

// Keeps every message its class does not handle itself.
template <class Base>
class Recording : public Base {
public:
    using Base::Base;
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        got.push_back({fxseltype(selector), fxselid(selector), data, {}});
        return Base::onDefault(sender, selector, data);
    }
    size_t count(uint32_t type, uint32_t id) const {
        size_t n = 0;
        for (const Received& r : got) n += r.type == type && r.id == id;
        return n;
    }
    std::vector<Received> got;
};

// A window that takes the keyboard; its target answers its keys.
class Focusable : public FXWindow {
public:
    Focusable(FXWindow* parent, uint32_t extra_flags = 0) : FXWindow(parent, 0, 0, 0, 10, 10) {
        flags_ |= extra_flags;
    }
    bool canFocus() const override { return true; }
};

// Counts how often it draws; fills its area in its back colour.
class PaintedWindow : public FXWindow {
public:
    using FXWindow::FXWindow;
    void draw(FXDC& dc, const FXRect& rect) override {
        ++draws;
        dc.setForeground(getBackColor());
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    int draws = 0;
};

// A composite whose children are windowless, optionally buffered.
class LookupComposite : public FXComposite {
public:
    LookupComposite(FXWindow* parent, bool buffered, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXComposite(parent, 0, x, y, w, h) {
        flags_ |= FLAG_CHILDLOOKUP | (buffered ? uint32_t{FLAG_BUFFERED} : 0u);
    }
    void draw(FXDC& dc, const FXRect& rect) override {
        ++draws;
        FXComposite::draw(dc, rect);
    }
    int draws = 0;
};

class CompositeFixture : public WindowFixture {
protected:
    void TearDown() override {
        owned.clear();
        WindowFixture::TearDown();
    }

    // A top-level window kept by the fixture; later ones go first.
    template <class W, class... Args>
    W* Keep(Args&&... args) {
        auto window = std::make_unique<W>(std::forward<Args>(args)...);
        W* raw = window.get();
        owned.insert(owned.begin(), std::move(window));
        return raw;
    }
    // A shell under the root, created and shown, its walk run.
    template <class S = FXShell>
    S* Shell(int32_t x, int32_t y, int32_t w, int32_t h, FXWindow* owner = nullptr) {
        S* shell = owner ? Keep<S>(owner, 0, x, y, w, h) : Keep<S>(app.get(), 0, x, y, w, h);
        return shell;
    }
    void Show(FXWindow* window) {
        window->create();
        window->show();
        app->refresh();
        RunPending();
    }

    std::vector<std::unique_ptr<FXWindow>> owned;
};

}  // namespace toolkittest
