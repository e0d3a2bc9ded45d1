#include "toolkit/app.h"

#include "graphics/screen.h"
#include "graphics/window.h"
#include "toolkit/colors.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "toolkit/root_window.h"
#include "toolkit/theme.h"
#include "toolkit/window.h"

std::atomic<FXApp*> FXApp::app_{nullptr};

namespace {

const FXMapEntry kAppMap[] = {
    fxMapRow(SEL_COMMAND, FXApp::ID_QUIT, &FXApp::onCmdQuit),
    fxMapRow(SEL_COMMAND, FXApp::ID_DUMP, &FXApp::onCmdDump),
};

// The modes asked for in turn; the graphics layer keeps the one the
// framebuffer has, so the first normally succeeds.
struct ScreenMode {
    int32_t width, height, depth;
};
constexpr ScreenMode kScreenModes[] = {{800, 600, 16}, {640, 480, 8}, {640, 480, 4}};

}  // namespace

FXMetaClass FXApp::metaClass("FXApp", sizeof("FXApp"), &FXApp::manufacture, &FXObject::metaClass, kAppMap,
                             sizeof(kAppMap) / sizeof(kAppMap[0]));
// A stream that names an application while the process has one makes
// none (the load fails): a second one would end the program.
FXObject* FXApp::manufacture() { return app_.load() ? nullptr : new FXApp; }
const FXMetaClass* FXApp::getMetaClass() const { return &metaClass; }

FXApp::FXApp(const FXWString& name, const FXWString& vendor)
    : app_name_(name), vendor_name_(vendor), hilite_color_(fxhighlightcolor(base_color_)),
      shadow_color_(fxshadowcolor(base_color_)) {
    FXApp* none = nullptr;
    if (!app_.compare_exchange_strong(none, this))
        fxfatal("Warning: Trying to construct multiple application objects.\n");
    makeResources();
}

FXApp::~FXApp() {
    registry_.reset();
    deleteResources();
    freeSignals();
    freeTimersAndChores();
    while (invocation_) {
        FXInvocation* inner = invocation_;
        invocation_ = inner->upper;
        if (inner->owned) delete inner;
    }
    closeScreen();
    text_services_.reset();
    theme_.reset();
    app_.store(nullptr, std::memory_order_release);
}

bool FXApp::openScreen() {
    if (screen_open_) return true;
    ScreenMode mode{};
    bool opened = false;
    for (const ScreenMode& tried : kScreenModes) {
        mode = tried;
        if ((opened = GrOpenScreen(&mode.width, &mode.height, &mode.depth))) break;
    }
    if (!opened)
        fxfatal("%s: unable to set video mode %ux%ux%u\n", getClassName(), static_cast<unsigned>(mode.width),
                static_cast<unsigned>(mode.height), static_cast<unsigned>(mode.depth));
    GrSetEventHandler(&FXApp::eventCallback);
    makeWindowIcon();
    createTheme(mode.width, mode.height, mode.depth);
    takeThemeColors();
    screen_open_ = true;
    keyboard_gone_ = false;
    return true;
}

namespace {

FXApp::SkinnedThemeMaker g_skinned_theme_maker = nullptr;

}  // namespace

void FXApp::setSkinnedThemeMaker(SkinnedThemeMaker maker) { g_skinned_theme_maker = maker; }

// From 9 bits per pixel the skinned theme, when one is installed; the paint
// hook follows the depth either way.
void FXApp::createTheme(int32_t, int32_t, int32_t depth) {
    paints_face_ = depth >= 9;
    theme_.reset();
    if (paints_face_ && g_skinned_theme_maker) theme_ = g_skinned_theme_maker(this);
    if (!theme_) theme_ = std::make_unique<FXTheme>();
    FXWindow::setPaintHook(paints_face_ ? FXWindow::PAINT_DRAWFACE : FXWindow::PAINT_DRAW);
}

void FXApp::setTheme(std::unique_ptr<FXTheme> theme) { theme_ = std::move(theme); }

// Only when the theme has a base colour does it choose the others; a hook
// that answers without storing leaves the colour as it was.
void FXApp::takeThemeColors() {
    auto ask = [this](int32_t index, FXColor& field) {
        FXColor color = field;
        if (!theme_->getDefaultColor(color, index)) return false;
        field = color;
        return true;
    };
    if (!theme_ || !ask(0, base_color_)) return;
    ask(1, border_color_);
    ask(2, hilite_color_);
    ask(3, shadow_color_);
    ask(5, back_color_);
    ask(4, fore_color_);
    ask(4, fore_color_);  // the theme is asked for the text colour twice
    ask(6, selfore_color_);
    ask(7, selback_color_);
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
