#pragma once
// Column headers and list views in a shell on the memory framebuffer,
// driven through the application's router as the graphics layer hands
// events over, with time moved on the toolkit's clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/event.h"
#include "graphics/mouse.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "views_fixture.h"

namespace listviewtest {

// Every message as type, id and data word; answers `answer`.
class Target : public FXObject {
public:
    struct Got {
        uint32_t type;
        uint32_t id;
        intptr_t data;
    };
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        got.push_back({fxseltype(selector), fxselid(selector), reinterpret_cast<intptr_t>(data)});
        return answer;
    }
    std::vector<Got> Of(uint32_t type) const {
        std::vector<Got> found;
        for (const Got& one : got)
            if (one.type == type) found.push_back(one);
        return found;
    }
    std::vector<Got> got;
    long answer = 1;
};

class ShellFixture : public viewstest::ViewsFixture {
protected:
    ShellFixture() {
        OpenScreen(640, 480);
        app->create();
        shell_ = std::make_unique<FXShell>(app.get(), 0, 0, 0, 400, 300);
        shell = shell_.get();
    }
    ~ShellFixture() override { shell_.reset(); }

    void ShowShell() {
        shell->create();
        shell->show();
        app->refresh();
        RunPending();
    }
    int RunPending(int limit = 1000) {
        int steps = 0;
        for (; steps < limit; ++steps) {
            GrEvent raw;
            const bool fetched = app->fetchEvent(&raw, false);
            if (fetched) app->routeEvent(&raw);
            if (!fetched && !app->peekEvent() && !app->hasChores()) break;
        }
        return steps;
    }
    void Pointer(int32_t type, int32_t x, int32_t y) {
        GrEvent raw;
        raw.type = type;
        raw.x = x;
        raw.y = y;
        raw.window = GrWindowAt(x, y, false);
        app->routeEvent(&raw);
        RunPending();
    }
    // The pointer where the mouse reader would leave it, and the window
    // under it told.
    void Point(int32_t x, int32_t y) {
        GrPushMouseEvent(kGrMotion, 0, x, y);
        Pointer(kGrMotion, x, y);
    }
    void Update() {
        app->refresh();
        RunPending();
    }
    // The toolkit's clock in steps of 1 ms, due timers run.
    void Wait(int64_t milliseconds) {
        for (int64_t i = 0; i < milliseconds; ++i) {
            appframetest::FixedClock::now += 1;
            RunPending();
        }
    }
    int32_t TextWidth(const char16_t* text) const { return app->getNormalFont()->getTextWidth(FXWString(text)); }
    int32_t FontHeight() const { return app->getNormalFont()->getFontHeight(); }

    FXShell* shell = nullptr;

private:
    std::unique_ptr<FXShell> shell_;
};

}  // namespace listviewtest
