// The application base: construction and shut-down, the image and icon
// caches, the owner window of dialogs and the file layer's hooks.
#include "appframe/quorvel_app.h"

#include <cstdlib>
#include <iterator>

#include "appframe/keyboard_indicator.h"
#include "appframe/quorvel_registry.h"
#include "graphics/keyboard.h"
#include "runtime/format_globals.h"
#include "runtime/resources.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/png_image.h"
#include "toolkit/window.h"
#include "widgets/frame.h"
#include "widgets/theme_xp.h"

namespace {

// Chores and timers come back to the application as messages. The worker's closing chore, for
// example, is queued with the application as its target, and runExtraChore sends it as SEL_CHORE,
// which the last row leads to onWorkerDone.
const FXMapEntry kQuorvelAppMap[] = {
    fxMapRow(SEL_TIMEOUT, FXQuorvelApp::ID_PROGRESS_TIMER, &FXQuorvelApp::onProgressTimer),
    fxMapRow(SEL_TIMEOUT, FXQuorvelApp::ID_CHORE_RETRY, &FXQuorvelApp::onChoreRetry),
    fxMapRow(SEL_CHORE, FXQuorvelApp::ID_WORKER_DONE, &FXQuorvelApp::onWorkerDone),
};

// A line frame against the lower right corner.
constexpr uint32_t kIndicatorOptions = FRAME_LINE | LAYOUT_BOTTOM | LAYOUT_RIGHT;
// Options 0 ask for the default of the caches.
constexpr uint32_t kDefaultImageOptions = 16;

// 0 becomes 16 and every other value passes unchanged, so 24 stays 24; a caller of the caches
// cannot ask for plain 0.
uint32_t cache_options(uint32_t options) { return options ? options : kDefaultImageOptions; }

// The file layer's prompts, forwarded to the current application's own in
// GUI context; the asking thread waits for the answer.
struct CredentialsCall {
    FXQuorvelApp* app;
    i_dir* location;
    const char16_t* user;
};

// Answers false when no application is current. The call record can live on this stack frame
// because callGuiLocked returns only after the function has run.
bool forward_credentials(i_dir* location, const char16_t* user) {
    FXQuorvelApp* app = FXQuorvelApp::current();
    if (!app) return false;
    CredentialsCall call{app, location, user};
    return app->callGuiLocked(
               [](void* data) -> int32_t {
                   auto* c = static_cast<CredentialsCall*>(data);
                   return c->app->promptPassword(c->location, c->user) ? 1 : 0;
               },
               &call) != 0;
}

struct MediumCall {
    FXQuorvelApp* app;
    void* request;
    uint32_t answer;
};

// Without a current application the suggested answer goes back unchanged, the same result
// askForMedium gives when no function is set.
uint32_t forward_medium(void* request, uint32_t answer) {
    FXQuorvelApp* app = FXQuorvelApp::current();
    if (!app) return answer;
    MediumCall call{app, request, answer};
    return static_cast<uint32_t>(app->callGuiLocked(
        [](void* data) -> int32_t {
            auto* c = static_cast<MediumCall*>(data);
            return static_cast<int32_t>(c->app->askForMedium(c->request, c->answer));
        },
        &call));
}

}  // namespace

FX_CLASS_RECORD(FXQuorvelApp, FXApp, kQuorvelAppMap, std::size(kQuorvelAppMap))

std::atomic<FXQuorvelApp*> FXQuorvelApp::current_{nullptr};
// Shared by all applications, so it can be set before one exists and outlasts each of them.
std::atomic<FXQuorvelApp::MediumAnswerFunction> FXQuorvelApp::medium_answer_{nullptr};

// The constructing thread becomes the GUI thread. isGuiThread compares against it, so construct
// the application on the thread that will run the event loop.
FXQuorvelApp::FXQuorvelApp(const FXWString& name, const FXWString& vendor)
    : FXApp(name, vendor), guiThread(Processor::Thread::CurrentId()) {}

// The factory's form makes everything the other makes: a queue without a
// mutex or a GUI thread would not be safe to use.
FXQuorvelApp::FXQuorvelApp() : FXQuorvelApp(FXWString(), FXWString()) {}

FXQuorvelApp::~FXQuorvelApp() {
    // Destroyed without destroy(): the hooks must not keep a deleted
    // application current.
    FXQuorvelApp::removeHooks();
    delete progressWindow;
    progressWindow = nullptr;
    progressTimer = removeTimeout(progressTimer);
    retry_timer_ = removeTimeout(retry_timer_);
    // main_window_ and indicator_ are only cleared here, not deleted on their own; both would
    // point into a window tree that is gone.
    if (root_window_) {
        // Without an open screen only the object is deleted and the destroy() step is left out.
        if (isScreenOpen()) root_window_->destroy();
        delete root_window_;
        root_window_ = nullptr;
        main_window_ = nullptr;
        indicator_ = nullptr;
    }
    // The window icon is the toolkit's to free.
    FXIcon* window_icon = getWindowIcon();
    // The base class's deleteImage is named outright: this class's own does nothing, and calling
    // it would free none of the cached images.
    for (auto& [data, image] : imagesByData) FXApp::deleteImage(image);
    for (auto& [name, image] : imagesByName) FXApp::deleteImage(image);
    for (auto& [data, icon] : iconsByData)
        if (icon != window_icon) FXApp::deleteImage(icon);
    for (auto& [name, icon] : iconsByName)
        if (icon != window_icon) FXApp::deleteImage(icon);
    imagesByData.clear();
    imagesByName.clear();
    iconsByData.clear();
    iconsByName.clear();
    {
        // Changed under the mutex, so code that tests alive and acts on it while holding the same
        // mutex cannot have the application end in between.
        std::lock_guard<std::mutex> hold(lifeline_->mutex);
        lifeline_->alive = false;
    }
    // Chores still queued are dropped without being delivered; only their parameters are deleted.
    clearChores();
}

// Gives dialogs a visible owner: the first shown window from the modal one up through its owners,
// then a shown main window, then the real root. A modal dialog not yet shown whose owner is shown
// yields that owner. Code that needs the real root must call FXApp::getRootWindow, as create()
// does.
FXWindow* FXQuorvelApp::getRootWindow() const {
    for (auto* window = dynamic_cast<FXWindow*>(getModalWindow()); window; window = window->getOwner())
        if (window->shown()) return window;
    if (auto* main = dynamic_cast<FXWindow*>(getMainWindow()); main && main->shown()) return main;
    return FXApp::getRootWindow();
}

// The base class picks its theme first; it is replaced only when paintsFace() holds and the theme
// is not an FXThemeXP already.
void FXQuorvelApp::createTheme(int32_t width, int32_t height, int32_t depth) {
    FXApp::createTheme(width, height, depth);
    if (paintsFace() && !dynamic_cast<FXThemeXP*>(getTheme())) setTheme(std::make_unique<FXThemeXP>(this));
}

// The format globals come first and the hooks last, so a prompt reaches this application only
// after the base class has been created. destroy() undoes this in reverse order.
void FXQuorvelApp::create() {
    Processor::init_format_globals();
    FXApp::create();
    GrKeyboard* keyboard = GrCurrentKeyboard();
    // The indicator is made only when there is more than one layout to tell apart; the test of
    // indicator_ keeps a second create() from making another.
    if (isScreenOpen() && keyboard && GrKeyboardLayoutCount(keyboard) > 1 && !indicator_) {
        FXWindow* root = FXApp::getRootWindow();
        indicator_ = new FXQKeyboardIndicator(root, kIndicatorOptions);
        indicator_->raise();
        indicator_->create();
        const int32_t width = indicator_->getDefaultWidth();
        const int32_t height = indicator_->getDefaultHeight();
        // Puts the indicator flush into the lower right corner: with a root of 800 by 600 and a
        // default size of 20 by 16 it lands at 780, 584.
        indicator_->position(root->getWidth() - width, root->getHeight() - height, width, height);
        indicator_->show();
    }
    installHooks();
}

void FXQuorvelApp::destroy() {
    removeHooks();
    if (progressWindow) {
        endModal(progressWindow);
        progressWindow->destroy();
        delete progressWindow;
        progressWindow = nullptr;
    }
    FXApp::destroy();
    Processor::free_format_globals();
}

int32_t FXQuorvelApp::run() {
    // Set before the loop starts: from here on openProgressWindow makes the plain dialog instead
    // of the splash.
    running_ = true;
    return FXApp::run();
}

FXRegistry* FXQuorvelApp::createRegistry() { return new FXQRegistry(getAppName(), getVendorName()); }

// The key is the address of the data, not its content. On a hit the size and options are ignored,
// so the first caller's choice holds for all later ones, and an address must stand for one picture
// as long as the cache lives.
FXImage* FXQuorvelApp::createPNGImage(const void* data, size_t size, uint32_t options) {
    auto found = imagesByData.find(data);
    if (found != imagesByData.end()) return found->second;
    FXImage* image = FXApp::createPNGImage(data, size, cache_options(options));
    imagesByData.emplace(data, image);
    return image;
}

// Works like the image cache, but keeps icons apart from images, so one address may have an entry
// in both. A later call with another transparent colour still gets the first icon.
FXIcon* FXQuorvelApp::createPNGIcon(const void* data, size_t size, uint32_t options, FXColor transparent) {
    auto found = iconsByData.find(data);
    if (found != iconsByData.end()) return found->second;
    FXIcon* icon = FXApp::createPNGIcon(data, size, cache_options(options), transparent);
    iconsByData.emplace(data, icon);
    return icon;
}

// Returns null for a null name or a resource that does not load. Such a failure is not remembered,
// so the next call tries to load it again.
FXImage* FXQuorvelApp::createPNGImage(const char* name, uint32_t options) {
    if (!name) return nullptr;
    auto found = imagesByName.find(name);
    if (found != imagesByName.end()) return found->second;
    size_t size = 0;
    void* data = load_resource(name, &size);
    if (!data) return nullptr;
    FXImage* image = new FXPNGImage(this, data, size, cache_options(options), 1, 1);
    std::free(data);
    imagesByName.emplace(name, image);
    return image;
}

FXIcon* FXQuorvelApp::createPNGIcon(const char* name, uint32_t options, FXColor transparent) {
    if (!name) return nullptr;
    auto found = iconsByName.find(name);
    if (found != iconsByName.end()) return found->second;
    size_t size = 0;
    void* data = load_resource(name, &size);
    if (!data) return nullptr;
    FXIcon* icon = new FXPNGIcon(this, data, size, transparent, cache_options(options), 1, 1);
    // The loaded buffer belongs to this method and is freed once the icon has been built from it;
    // the cache keeps the icon alone.
    std::free(data);
    iconsByName.emplace(name, icon);
    return icon;
}

// Deliberately empty: a cached image may be in use by several callers, and one of them giving it
// up must not take it from the others. The destructor frees the caches.
void FXQuorvelApp::deleteImage(FXImage*) {}

void FXQuorvelApp::windowDestroyed(FXObject* window) {
    if (progressWindow && window && progressWindow->getOwner() == window) {
        FXWindow* progress = progressWindow;
        // Cleared before the window is taken down, so a call that comes back here meanwhile finds
        // no progress window and does not delete it twice.
        progressWindow = nullptr;
        // A deleted window must not stay on the modal stack.
        endModal(progress);
        progress->destroy();
        delete progress;
    }
    if (window == indicator_) indicator_ = nullptr;
    // Selector 0 stands for every chore of this target; one left in the queue would be dispatched
    // to an object that no longer exists.
    removeChores(window, 0);
    FXApp::windowDestroyed(window);
}

// The previous application and hooks are saved, so installations nest and must be removed in
// reverse order. The application becomes current before the hooks are set, because a forwarder
// called at once looks it up.
void FXQuorvelApp::installHooks() {
    if (hooks_installed_) return;
    hooks_installed_ = true;
    previousApplication = current_.exchange(this, std::memory_order_acq_rel);
    savedCredentialsHook = set_password_hook(&forward_credentials, true);
    savedMediumHook = Processor::set_question_hook(&forward_medium, true);
}

// Does nothing the second time, which lets both destroy() and the destructor call it. The old
// hooks return before the old application becomes current again.
void FXQuorvelApp::removeHooks() {
    if (!hooks_installed_) return;
    hooks_installed_ = false;
    set_password_hook(savedCredentialsHook, true);
    Processor::set_question_hook(savedMediumHook, true);
    savedCredentialsHook = nullptr;
    savedMediumHook = nullptr;
    current_.store(previousApplication, std::memory_order_release);
    previousApplication = nullptr;
}

uint32_t FXQuorvelApp::askForMedium(void* request, uint32_t answer) {
    // Loaded once into a local, so a change by another thread between the test and the call cannot
    // turn the function into null.
    if (MediumAnswerFunction function = medium_answer_.load(std::memory_order_acquire))
        return function(request, answer);
    return answer;
}

// Passing null brings back the default, where askForMedium returns the answer it was given.
void FXQuorvelApp::setMediaHookFunction(MediumAnswerFunction function) {
    medium_answer_.store(function, std::memory_order_release);
}
