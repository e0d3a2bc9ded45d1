#pragma once
// Controls in a shell on the memory framebuffer, driven as a user would:
// pointer moves, button presses and keys go through the application's
// router as the graphics layer hands them over, and time moves on the
// toolkit's clock.
#include <memory>

#include "graphics/event.h"
#include "graphics/mouse.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "widget_fixture.h"

namespace widgettest {

class ControlFixture : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        app->getNormalFont()->create();
        shell_ = std::make_unique<FXShell>(app.get(), 0, 0, 0, 300, 200);
        shell = shell_.get();
    }
    void TearDown() override {
        shell_.reset();
        WidgetFixture::TearDown();
    }
    // Creates and shows the shell with what was built in it, and gives it
    // the focus as a top window takes it.
    void ShowShell() {
        shell->create();
        shell->show();
        app->refresh();
        RunPending();
        shell->setFocus();
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
        RunPending();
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
    void Move(int32_t x, int32_t y) { Pointer(kGrMotion, x, y); }
    // The pointer where the mouse reader would leave it, and the window
    // under it told.
    void Point(int32_t x, int32_t y) {
        GrPushMouseEvent(kGrMotion, 0, x, y);
        Move(x, y);
    }
    // A GUI update pass, and what it queued run.
    void Update() {
        app->refresh();
        RunPending();
    }
    void Press(int32_t x, int32_t y) {
        Move(x, y);
        Pointer(kGrLeftDown, x, y);
    }
    void Release(int32_t x, int32_t y) { Pointer(kGrLeftUp, x, y); }
    void Click(int32_t x, int32_t y) {
        Press(x, y);
        Release(x, y);
    }
    void Key(bool press, int32_t keysym, int32_t state = 0) {
        GrEvent raw;
        raw.type = press ? kGrKeyPress : kGrKeyRelease;
        raw.keysym = keysym;
        raw.state = state;
        app->routeEvent(&raw);
        RunPending();
    }
    void Type(int32_t keysym) {
        Key(true, keysym);
        Key(false, keysym);
    }
    // A key that types a character, as the keyboard layer gives it.
    void KeyText(bool press, int32_t keysym, int32_t state, char16_t text) {
        GrEvent raw;
        raw.type = press ? kGrKeyPress : kGrKeyRelease;
        raw.keysym = keysym;
        raw.state = state;
        raw.text[0] = text;
        raw.text_count = 1;
        app->routeEvent(&raw);
        RunPending();
    }
    // Keys with the characters they type, pressed and released in turn.
    void Chars(const char* text, int32_t state = 0) {
        for (; *text; ++text) {
            GrEvent raw;
            raw.type = kGrKeyPress;
            raw.keysym = static_cast<unsigned char>(*text);
            raw.text[0] = static_cast<unsigned char>(*text);
            raw.text_count = 1;
            raw.state = state;
            app->routeEvent(&raw);
            raw.type = kGrKeyRelease;
            app->routeEvent(&raw);
            RunPending();
        }
    }
    // Moves the toolkit's clock in steps of 1 ms, running due timers.
    void Wait(int64_t milliseconds) {
        for (int64_t i = 0; i < milliseconds; ++i) {
            Advance(1);
            RunPending();
        }
    }

    FXShell* shell = nullptr;

private:
    std::unique_ptr<FXShell> shell_;
};

}  // namespace widgettest
