// The floating tool bar's shell: sized and laid out around its one child,
// shown and hidden with it, framed in its own colours.
#include "widgets/toolbar_shell.h"

#include "border_painters.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/layout_hints.h"
#include "toolkit/popup.h"
#include "toolkit/stream.h"
#include "widgets/mdi_child.h"

namespace {

// Added to whatever options the caller passes, so the shell has a title in the alternative title
// font in every case.
constexpr uint32_t kToolbarShellDecor = DECOR_TITLE | MDI_ALT_TITLE_FONT;

// Decides which dimension comes first: for a vertical child the width is derived from the height,
// for a horizontal one the height from the width.
bool shell_child_vertical(const FXWindow* child) { return (child->getLayoutHints() & LAYOUT_SIDE_LEFT) != 0; }

}  // namespace

FX_CLASS_RECORD(FXToolbarShell, FXTopWindow, nullptr, 0)

FXToolbarShell::FXToolbarShell(FXWindow* owner, const FXWString& title, uint32_t options, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t hspacing, int32_t vspacing)
    : FXTopWindow(owner, title, nullptr, nullptr, options | kToolbarShellDecor, x, y, width, height, 0, 0, 0, 0,
                  hspacing, vspacing),
      border_(fxframeborder(options)) {
    flags_ |= FLAG_POPUP;
    // The colours are taken once at construction; later changes go through the setters below.
    if (FXApp* app = getApp()) {
        base_color_ = app->getBaseColor();
        hilite_color_ = app->getHiliteColor();
        shadow_color_ = app->getShadowColor();
        border_color_ = app->getBorderColor();
    }
}

FXToolbarShell::~FXToolbarShell() = default;

// A shell whose bar is hidden, or that has no child yet, stays hidden here; layout() shows it once
// the bar is shown.
void FXToolbarShell::create() {
    FXTopWindow::create();
    if (first_ && first_->shown()) showPlaced(PLACEMENT_DEFAULT);
}

bool FXToolbarShell::doesSaveUnder() const { return true; }
// Answering false leaves the shell under the window manager's control, unlike the tooltip, which
// answers true.
bool FXToolbarShell::doesOverrideRedirect() const { return false; }

// Measures the first child only and adds the border on both sides: a child 200 wide in a 2-pixel
// border gives 204. With no child, or a hidden one, the result is 0 without any border.
int32_t FXToolbarShell::getDefaultWidth() {
    FXWindow* child = first_;
    if (!child || !child->shown()) return 0;
    const uint32_t hints = child->getLayoutHints();
    int32_t width;
    // A fixed width wins outright. Otherwise a vertical child is asked for the width that suits
    // its height, and that height is its fixed one if it has one.
    if (hints & LAYOUT_FIX_WIDTH)
        width = child->getWidth();
    else if (shell_child_vertical(child))
        width = child->getWidthForHeight((hints & LAYOUT_FIX_HEIGHT) ? child->getHeight() : child->getDefaultHeight(0));
    else
        width = child->getDefaultWidth();
    return width + 2 * border_;
}

// Mirrors getDefaultWidth() with the roles exchanged: a horizontal child is asked for its height
// at its fixed or default width, so a bar that wraps can report the height it needs at that width.
int32_t FXToolbarShell::getDefaultHeight(int32_t) {
    FXWindow* child = first_;
    if (!child || !child->shown()) return 0;
    const uint32_t hints = child->getLayoutHints();
    int32_t height;
    if (hints & LAYOUT_FIX_HEIGHT)
        height = child->getHeight();
    else if (shell_child_vertical(child))
        height = child->getDefaultHeight(0);
    else
        height = child->getDefaultHeight((hints & LAYOUT_FIX_WIDTH) ? child->getWidth() : child->getDefaultWidth());
    return height + 2 * border_;
}

// The shell follows its tool bar: shown with it, hidden with it. It stays
// where it is when it shows itself.
void FXToolbarShell::layout() {
    // Without a child the shell's visibility is left as it is, and only the dirty flag is cleared.
    if (FXWindow* child = first_) {
        if (child->shown()) {
            // The child gets the inside of the frame: with a 204 by 34 shell and a border of 2 it
            // stands at 2, 2 and is 200 by 30. It is placed before the shell is shown, so it
            // already has its size when the window appears.
            child->position(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
            if (!shown()) showPlaced(PLACEMENT_DEFAULT);
        } else if (shown()) {
            hide();
        }
    }
    flags_ &= ~FLAG_DIRTY;
}

// The background is filled only where exposed, but the frame is drawn around the whole window.
// Frame bits that match no case leave just the background.
void FXToolbarShell::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    const border::Colors colours{base_color_, hilite_color_, shadow_color_, border_color_};
    switch (options_ & FRAME_MASK) {
        case FRAME_SUNKEN: border::DrawSunken(dc, colours, 0, 0, width_, height_); break;
        case FRAME_RAISED: border::DrawRaised(dc, colours, 0, 0, width_, height_); break;
        case FRAME_LINE: border::DrawLine(dc, colours, 0, 0, width_, height_); break;
        case FRAME_GROOVE: border::DrawGroove(dc, colours, 0, 0, width_, height_); break;
        case FRAME_THICK_SUNKEN: border::DrawDoubleSunken(dc, colours, 0, 0, width_, height_); break;
        case FRAME_THICK_RAISED: border::DrawDoubleRaised(dc, colours, 0, 0, width_, height_); break;
        case FRAME_RIDGE: border::DrawRidge(dc, colours, 0, 0, width_, height_); break;
        default: break;
    }
}

// Only the frame bits of style are used, so other options cannot be changed by this route.
void FXToolbarShell::setFrameStyle(uint32_t style) {
    const uint32_t options = (options_ & ~FRAME_MASK) | (style & FRAME_MASK);
    if (options == options_) return;
    options_ = options;
    const int32_t border = fxframeborder(options_);
    // The border is part of the default size and of the child's position, so a new thickness needs
    // a new layout. Two styles of equal thickness need only the repaint.
    if (border != border_) {
        border_ = border;
        recalc();
    }
    invalidateWhole();
}

namespace {

// The field is passed by reference and must belong to the given window, since that window is the
// one repainted. An equal colour causes no repaint.
void shell_set_colour(FXWindow* window, FXColor& field, FXColor colour) {
    if (field == colour) return;
    field = colour;
    window->invalidateWhole();
}

}  // namespace

void FXToolbarShell::setBaseColor(FXColor colour) { shell_set_colour(this, base_color_, colour); }
void FXToolbarShell::setHiliteColor(FXColor colour) { shell_set_colour(this, hilite_color_, colour); }
void FXToolbarShell::setShadowColor(FXColor colour) { shell_set_colour(this, shadow_color_, colour); }
void FXToolbarShell::setBorderColor(FXColor colour) { shell_set_colour(this, border_color_, colour); }

// The border thickness is stored beside the colours, not derived again on loading. load() must
// read the five values in this order.
void FXToolbarShell::save(FXStream& store) const {
    FXTopWindow::save(store);
    store.save(base_color_).save(hilite_color_).save(shadow_color_).save(border_color_).save(border_);
}

void FXToolbarShell::load(FXStream& store) {
    FXTopWindow::load(store);
    store.load(base_color_).load(hilite_color_).load(shadow_color_).load(border_color_).load(border_);
}
