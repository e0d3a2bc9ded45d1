#include "toolkit/app.h"

#include "graphics/screen.h"
#include "graphics/window.h"
#include "toolkit/diagnostics.h"

std::atomic<FXApp*> FXApp::app_{nullptr};

FX_CLASS_RECORD(FXApp, FXObject, nullptr, 0)

FXApp::FXApp() {
    FXApp* none = nullptr;
    if (!app_.compare_exchange_strong(none, this))
        fxfatal("Warning: Trying to construct multiple application objects.\n");
}

FXApp::~FXApp() {
    freeSignals();
    freeTimersAndChores();
    while (invocation_) {
        FXInvocation* inner = invocation_;
        invocation_ = inner->upper;
        if (inner->owned) delete inner;
    }
    closeScreen();
    app_.store(nullptr, std::memory_order_release);
}

bool FXApp::openScreen() {
    if (screen_open_) return true;
    int32_t width = 800, height = 600, depth = 16;
    if (!GrOpenScreen(&width, &height, &depth)) return false;
    GrSetEventHandler(&FXApp::eventCallback);
    screen_open_ = true;
    return true;
}

bool FXApp::closeScreen() {
    if (!screen_open_) return true;
    GrSetEventHandler(nullptr);
    GrCloseScreen();
    screen_open_ = false;
    return true;
}

void FXApp::linkInvocation(FXInvocation* invocation) {
    invocation->link = &invocation_;
    invocation->upper = invocation_;
    invocation_ = invocation;
}

void FXApp::eventCallback(GrEvent* raw) {
    if (FXApp* app = instance()) app->routeEvent(raw);
}

void FXApp::beep() {
    if (!screen_open_) fxfatal("%s::beep: Should open display first.\n", getClassName());
    GrBeep();
}

long FXApp::send(FXObject* target, FXSelector selector, void* data) {
    return target ? target->dispatchMessage(this, selector, data) : 0;
}
