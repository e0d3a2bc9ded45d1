// The application's shared resources: the two visuals, the normal and bold
// fonts, the root window, the wait cursor and the default cursors, the
// window icon, the image factories and the widget dump.
#include <cinttypes>

#include "graphics/cursor.h"
#include "graphics/window.h"
#include "runtime/resources.h"
#include "toolkit/app.h"
#include "toolkit/cursor.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/png_image.h"
#include "toolkit/registry.h"
#include "toolkit/root_window.h"
#include "toolkit/theme.h"
#include "toolkit/visual.h"

namespace {

// Hands the new object to the owned list and returns the plain pointer, so the members filled from
// it only borrow. The object lives until deleteResources clears the list.
template <class T>
T* keep(std::vector<std::unique_ptr<FXObject>>& owned, T* made) {
    owned.emplace_back(made);
    return made;
}

}  // namespace

// The visuals come first because the root window is built on default_visual_. Nothing here touches
// the screen resources; create() does that later.
void FXApp::makeResources() {
    default_visual_ = keep(owned_, new FXVisual(this, 0, 32));
    mono_visual_ = keep(owned_, new FXVisual(this, 1, 32));
    makeCursors();
    normal_font_ = keep(owned_, new FXFont(this, FXWString(u"helvetica"), 11, 400, 1));
    bold_font_ = keep(owned_, new FXFont(this, FXWString(u"helvetica"), 11, 700, 1));
    // Not put in the owned list: deleteResources must delete the root by itself, ahead of
    // everything that list holds.
    root_window_ = new FXRootWindow(this, default_visual_);
    main_window_ = root_window_;
}

// The root goes first: its windows may still use the rest.
void FXApp::deleteResources() {
    delete root_window_;
    root_window_ = nullptr;
    deleteImage(window_icon_);
    window_icon_ = nullptr;
    // These pointers only borrow, so they are set to null rather than deleted; clearing the owned
    // list then frees what makeResources put there.
    default_visual_ = mono_visual_ = nullptr;
    normal_font_ = bold_font_ = nullptr;
    wait_cursor_ = nullptr;
    for (FXCursor*& cursor : cursors_) cursor = nullptr;
    owned_.clear();
}

FXWindow* FXApp::getRootWindow() const { return root_window_; }

void FXApp::setNormalFont(FXFont* font) {
    // Null is refused here because create, detach and destroy call through normal_font_ without a
    // test. The setter only swaps the pointer: the font made at start-up stays in the owned list,
    // and the new one is not added to it.
    if (!font) fxfatal("%s::setNormalFont: NULL font.\n", getClassName());
    normal_font_ = font;
}

void FXApp::setDefaultVisual(FXVisual* visual) {
    if (!visual) fxfatal("%s::setDefaultVisual: NULL visual.\n", getClassName());
    default_visual_ = visual;
}

void FXApp::setDefaultCursor(int32_t index, FXCursor* cursor) {
    if (!cursor) fxfatal("%s::setDefaultCursor: NULL default cursor.\n", getClassName());
    // An index outside 0 to kDefaultCursors - 1 is ignored without a message, while a null cursor
    // is fatal whatever the index.
    if (index >= 0 && index < kDefaultCursors) cursors_[index] = cursor;
}

void FXApp::create() {
    if (!screen_open_) return;
    // Shared resources are created before the root window, whose windows may use them; detach and
    // destroy take the root first for the same reason. Cursors, theme and icon are optional, hence
    // their tests.
    default_visual_->create();
    mono_visual_->create();
    normal_font_->create();
    bold_font_->create();
    if (wait_cursor_) wait_cursor_->create();
    for (FXCursor* cursor : cursors_)
        if (cursor) cursor->create();
    if (theme_) theme_->createResources();
    root_window_->create();
    if (window_icon_) window_icon_->create();
}

void FXApp::detach() {
    root_window_->detach();
    normal_font_->detach();
    bold_font_->detach();
    if (wait_cursor_) wait_cursor_->detach();
    for (FXCursor* cursor : cursors_)
        if (cursor) cursor->detach();
    default_visual_->detach();
    mono_visual_->detach();
}

void FXApp::destroy() {
    root_window_->destroy();
    // The icon is deleted here, not just destroyed. Setting the pointer to null keeps
    // deleteResources from deleting it twice and lets makeWindowIcon build a new one.
    deleteImage(window_icon_);
    window_icon_ = nullptr;
    if (theme_) theme_->destroyResources();
    normal_font_->destroy();
    bold_font_->destroy();
    if (wait_cursor_) wait_cursor_->destroy();
    for (FXCursor* cursor : cursors_)
        if (cursor) cursor->destroy();
    default_visual_->destroy();
    mono_visual_->destroy();
    if (registry_) {
        // Written out before it is cleared, or the user's settings would be lost. Once registry_
        // is reset, the setting writers skip their work and a second destroy() skips this block.
        registry_->writeUser();
        registry_->clear();
        registry_.reset();
    }
}

FXImage* FXApp::createPNGImage(const void* data, size_t size, uint32_t options) {
    return new FXPNGImage(this, data, size, options, 1, 1);
}

FXIcon* FXApp::createPNGIcon(const void* data, size_t size, uint32_t options, FXColor transparent) {
    return new FXPNGIcon(this, data, size, transparent, options, 1, 1);
}

void FXApp::deleteImage(FXImage* image) {
    if (!image) return;
    // The screen side is released first, while the object still exists to do it. Null is accepted,
    // so callers need no test.
    image->destroy();
    delete image;
}

// The window icon comes with the screen: its picture is read once, on
// first use.
void FXApp::makeWindowIcon() {
    if (window_icon_) return;
    // Without picture data the icon stays null, and the next call tries again.
    size_t size = 0;
    if (const void* data = main_icon_image(&size))
        window_icon_ = createPNGIcon(data, size, 0x8, 0xFF000000);
}

long FXApp::onCmdDump(FXObject*, FXSelector, void*) {
    dumpWidgets();
    return 1;
}

// Walks the tree without recursion: print a window, go down to its first child, else on to the
// next sibling, climbing when there is none. Depth must change with every step down or up, since
// it sets the indent.
void FXApp::dumpWidgets() const {
    FXWindow* window = root_window_;
    int32_t depth = 0;
    while (window) {
        // The mark is right-aligned in this width: at depth 0 it stands alone, at depth 3 it
        // follows five spaces.
        const int width = 2 * depth;
        const char mark = window->shown() ? '+' : '-';
        // The graphics layer names its windows by address; its low bits
        // stand for the handle.
        const int handle = static_cast<int>(reinterpret_cast<uintptr_t>(window->surface()));
        if (FXObject* target = window->getTarget())
            fxprint("%*c%s (%p): wk=%d id=%d target=%s (%p) sel=%d x=%d y=%d w=%d h=%d\n", width, mark,
                    window->getClassName(), static_cast<void*>(window), window->getKey(), handle,
                    target->getClassName(), static_cast<void*>(target), static_cast<int>(window->getSelector()),
                    window->getX(), window->getY(), window->getWidth(), window->getHeight());
        else
            fxprint("%*c%s (%p): wk=%d id=%d x=%d y=%d w=%d h=%d\n", width, mark, window->getClassName(),
                    static_cast<void*>(window), window->getKey(), handle, window->getX(), window->getY(),
                    window->getWidth(), window->getHeight());
        if (window->getFirst()) {
            window = window->getFirst();
            ++depth;
            continue;
        }
        // Climbs until a window has a next sibling or the root is reached, where getNext() gives
        // null and ends the walk. Coming back to depth 1 prints an empty line, which sets off a
        // child of the root that has children of its own.
        while (!window->getNext() && window->getParent()) {
            window = window->getParent();
            if (--depth == 1) fxprint("\n");
        }
        window = window->getNext();
    }
}
