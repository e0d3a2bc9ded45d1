// Menu buttons: posting the pane at the side the options name, flipped
// above the button when it would leave the screen at the bottom, the keys
// and clicks that open and close it, and the button's default size.
#include "widgets/menu_button.h"

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"

namespace {

// Both default dimensions of a button with MENUBUTTON_COMPACT; getDefaultWidth and
// getDefaultHeight return it before they look at icon, padding, border or pane.
constexpr int32_t kCompactSize = 15;
// The arrow's extent across its pointing direction, with kArrowShort along it. markSize swaps the
// two for sideways buttons, and drawArrow lays out its triangles within about the same box, so the
// sizes and the point offsets there must change together.
constexpr int32_t kArrowLong = 11;
constexpr int32_t kArrowShort = 5;
// Added to the default width only when the icon options put the mark beside the text and there is
// a label.
constexpr int32_t kTextGap = 4;
constexpr uint32_t kIconBeside = ICON_BEFORE_TEXT | ICON_AFTER_TEXT;
constexpr uint32_t kIconAboveOrBelow = ICON_ABOVE_TEXT | ICON_BELOW_TEXT;

// Rows with a plain 0 take the window's own events; the ID_HOTKEY, ID_POST and ID_UNPOST rows take
// messages sent by identifier. The handlers here open and close the pane by dispatching ID_POST
// and ID_UNPOST to the button itself, so a derived class that maps those two changes every way of
// posting.
const FXMapEntry FXMenuButtonMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXMenuButton::onUpdate),
    fxMapRow(SEL_ENTER, 0, &FXMenuButton::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXMenuButton::onLeave),
    fxMapRow(SEL_MOTION, 0, &FXMenuButton::onMotion),
    fxMapRow(SEL_FOCUSIN, 0, &FXMenuButton::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXMenuButton::onFocusOut),
    fxMapRow(SEL_UNGRABBED, 0, &FXMenuButton::onUngrabbed),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXMenuButton::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXMenuButton::onLeftBtnRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXMenuButton::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXMenuButton::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXMenuButton::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXMenuButton::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_POST, &FXMenuButton::onCmdPost),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNPOST, &FXMenuButton::onCmdUnpost),
};
// Pins the number of rows: adding or dropping one stops the build until this count is changed too.
static_assert(std::size(FXMenuButtonMap) == 15);

// A null event yields 0, which equals none of the key symbols compared against, so callers need no
// null check of their own.
uint32_t button_key(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event ? event->code : 0;
}

}  // namespace

FX_CLASS_RECORD(FXMenuButton, FXLabel, FXMenuButtonMap, std::size(FXMenuButtonMap))

FXMenuButton::FXMenuButton() = default;

FXMenuButton::FXMenuButton(FXWindow* parent, const FXWString& text, FXIcon* icon, FXPopup* pane, uint32_t options,
                           int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                           int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, icon, options, x, y, w, h, padleft, padright, padtop, padbottom), pane_(pane) {}

// The order is base part, pane, x offset, y offset, and load must read in exactly that order. The
// posted state is not written.
void FXMenuButton::save(FXStream& store) const {
    FXLabel::save(store);
    store.saveObject(pane_);
    store.save(x_offset_).save(y_offset_);
}

// Mirrors save field by field; a field added to one must be added at the same place in the other,
// or everything after it in the stream is misread.
void FXMenuButton::load(FXStream& store) {
    FXLabel::load(store);
    store.loadObject(pane_);
    store.load(x_offset_).load(y_offset_);
}

// The pane is created along with the button, so it is ready by the time onCmdPost wants to pop it
// up.
void FXMenuButton::create() {
    FXLabel::create();
    if (pane_) pane_->create();
}

void FXMenuButton::detach() {
    FXLabel::detach();
    if (pane_) pane_->detach();
}

bool FXMenuButton::canFocus() const { return false; }

// Losing the focus closes the pane.
void FXMenuButton::killFocus() {
    // The unpost goes through the message map rather than straight to onCmdUnpost, so the target
    // hears of it as well. It does so even when no pane was up.
    FXLabel::killFocus();
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
}

// Only compact buttons are offered to the theme. If there is no theme, or it declines by returning
// false, the ordinary draw does the work.
void FXMenuButton::drawFace(FXDC& dc, const FXRect& rect) {
    if (options_ & MENUBUTTON_COMPACT)
        if (FXTheme* theme = getApp()->getTheme(); theme && theme->drawMenuButton(dc, this)) return;
    draw(dc, rect);
}

// Takes parent coordinates, as the label's test does. While the pane is shown, its area counts as
// part of the button, which is what lets trackPointer leave the pointer ungrabbed over either. The
// pane is tested in root coordinates, hence the conversion through the parent.
bool FXMenuButton::contains(int32_t x, int32_t y) const {
    if (FXLabel::contains(x, y)) return true;
    if (!pane_ || !pane_->shown() || !getParent()) return false;
    FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    getParent()->localToRoot(point);
    return pane_->contains(point.x, point.y);
}

// Replaces only the bits under the style mask; stray bits in the argument are dropped and the
// other options stay. An unchanged value costs no repaint. setPopupStyle and setAttachment work
// the same way on their own masks.
void FXMenuButton::setButtonStyle(uint32_t bits) {
    const uint32_t options = (options_ & ~MENUBUTTON_STYLE_MASK) | (bits & MENUBUTTON_STYLE_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

// Repaints the button because the arrow follows the direction. A pane already up stays where it is
// until the next ID_POST, when onCmdPost positions it afresh.
void FXMenuButton::setPopupStyle(uint32_t bits) {
    const uint32_t options = (options_ & ~MENUBUTTON_DIRECTION_MASK) | (bits & MENUBUTTON_DIRECTION_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

void FXMenuButton::setAttachment(uint32_t bits) {
    const uint32_t options = (options_ & ~MENUBUTTON_ATTACH_MASK) | (bits & MENUBUTTON_ATTACH_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

// Changes only the flag and the look. It neither shows nor hides the pane and leaves the grabs
// alone; ID_POST and ID_UNPOST do the full job.
void FXMenuButton::setPostedState(bool posted) {
    if (posted == posted_) return;
    posted_ = posted;
    invalidateWhole();
}

// Gives the size of whatever is drawn beside the text, for both the default size and draw. An icon
// wins over the arrow, and MENUBUTTON_NOARROWS without an icon leaves 0 by 0. An arrow is 11 by 5,
// or 5 by 11 when the LEFT bit is set.
void FXMenuButton::markSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    if (icon_) {
        width = icon_->getWidth();
        height = icon_->getStateHeight();
        return;
    }
    if (options_ & MENUBUTTON_NOARROWS) return;
    const bool sideways = (options_ & MENUBUTTON_LEFT) != 0;
    width = sideways ? kArrowShort : kArrowLong;
    height = sideways ? kArrowLong : kArrowShort;
}

// Only the arrow or icon is measured, never the text itself.
int32_t FXMenuButton::getDefaultWidth() {
    if (options_ & MENUBUTTON_COMPACT) return kCompactSize;
    int32_t mark_w = 0, mark_h = 0;
    markSize(mark_w, mark_h);
    int32_t inside = mark_w;
    if ((options_ & kIconBeside) && !label_.isEmpty()) inside += kTextGap;
    int32_t width = std::max(inside, 0) + padleft_ + padright_ + 2 * border_;
    const bool vertical = !(options_ & MENUBUTTON_LEFT);
    // A pane attached at both ends is as wide as the button, so the button asks for at least the
    // pane's width. With an 11 wide arrow, padding 3 and 3 and border 2 the button needs 21; a
    // pane of 120 raises that to 120.
    if ((options_ & MENUBUTTON_ATTACH_MASK) == MENUBUTTON_ATTACH_BOTH && vertical && pane_)
        width = std::max(width, pane_->getDefaultWidth());
    return width;
}

int32_t FXMenuButton::getDefaultHeight(int32_t) {
    if (options_ & MENUBUTTON_COMPACT) return kCompactSize;
    int32_t mark_w = 0, mark_h = 0;
    markSize(mark_w, mark_h);
    int32_t inside = mark_h;
    if (!(options_ & kIconAboveOrBelow)) inside = std::max(inside, 0);
    int32_t height = inside + padtop_ + padbottom_ + 2 * border_;
    const bool sideways = (options_ & MENUBUTTON_LEFT) != 0;
    // The same rule turned round: with sideways panes it is the height that button and pane share.
    if ((options_ & MENUBUTTON_ATTACH_MASK) == MENUBUTTON_ATTACH_BOTH && sideways && pane_)
        height = std::max(height, pane_->getDefaultHeight(0));
    return height;
}

// Works out the pane's rectangle in root coordinates from the direction, the attachment and the
// two offsets. It only computes; onCmdPost does the moving. Without a pane the result is an empty
// rectangle at the origin.
FXRect FXMenuButton::panePlacement() const {
    if (!pane_) return FXRect(0, 0, 0, 0);
    FXPoint origin{0, 0};
    localToRoot(origin);
    const int32_t bx = origin.x, by = origin.y, bw = width_, bh = height_;
    int32_t pw = pane_->getWidth(), ph = pane_->getHeight();
    // A shrink-wrapped pane is placed by the size it wants now, since its current size may date
    // from an earlier set of entries.
    if (pane_->getShrinkWrap()) {
        pw = pane_->getDefaultWidth();
        ph = pane_->getDefaultHeight();
    }
    const uint32_t attach = options_ & MENUBUTTON_ATTACH_MASK;
    int32_t x = 0, y = 0;
    // Along a vertical side (left or right panes).
    auto attach_y = [&]() {
        // Attaching at both ends stretches the pane to the button's height; none of the tests
        // below matches it, so it starts level with the top. When centred, a pane 100 high by a
        // button 20 high at y 300 starts at 300 + (20 - 100) / 2 = 260.
        if (attach == MENUBUTTON_ATTACH_BOTH) ph = bh;
        if (attach == MENUBUTTON_ATTACH_CENTER)
            y = by + (bh - ph) / 2;
        else if (attach == MENUBUTTON_ATTACH_END)
            y = by + bh - ph;
        else
            y = by;
    };
    // Along a horizontal side (up or down panes).
    auto attach_x = [&]() {
        // The width counterpart: pw becomes the button's width and x its left edge. It assigns x
        // outright, as attach_y does y, so offsets can only be added after the call.
        if (attach == MENUBUTTON_ATTACH_BOTH) pw = bw;
        if (attach == MENUBUTTON_ATTACH_CENTER)
            x = bx + (bw - pw) / 2;
        else if (attach == MENUBUTTON_ATTACH_END)
            x = bx + bw - pw;
        else
            x = bx;
    };
    switch (options_ & MENUBUTTON_DIRECTION_MASK) {
        // For side panes the x offset is the gap between button and pane, and the y offset slides
        // the pane along the side. For panes above or below, the roles are exchanged.
        case MENUBUTTON_RIGHT:
            attach_y();
            x = bx + bw + x_offset_;
            y += y_offset_;
            break;
        case MENUBUTTON_LEFT:
            attach_y();
            x = bx - x_offset_ - pane_->getWidth();
            y += y_offset_;
            break;
        case MENUBUTTON_UP:
            attach_x();
            x += x_offset_;
            y = by - y_offset_ - pane_->getHeight();
            break;
        default: {
            // Downward panes use their default height whether or not they shrink-wrap, both for
            // the screen test below and in the returned rectangle.
            ph = pane_->getDefaultHeight(0);
            attach_x();
            x += x_offset_;
            y = by + y_offset_ + bh;
            const FXWindow* root = getApp()->getRootWindow();
            // Flips the pane above the button, keeping the same gap. With the button at y 700, 24
            // high, offset 2, a pane 100 high and a screen of 768, y is 726 and the end 826 is too
            // low; 726 - (4 + 24 + 100) gives 598, which is 700 - 2 - 100. Only this direction is
            // checked against the screen.
            if (root && y + ph > root->getHeight()) y -= 2 * y_offset_ + bh + ph;
            break;
        }
    }
    return FXRect(x, y, pw, ph);
}

// Grabs the pointer when it is outside both button and pane, so that a click elsewhere still
// reaches the button and can close the pane. Does nothing if the grab is already held or the
// position can't be read.
void FXMenuButton::trackPointer() {
    if (grabbed()) return;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) return;
    // The cursor position is relative to the button, while contains wants parent coordinates, so
    // the button's own place is added.
    if (!contains(x + x_, y + y_)) grab();
}

// A toolbar button is raised only under the cursor, so entering and leaving change its look; other
// buttons need the repaint only when the theme asks for it. A disabled button looks the same
// either way.
void FXMenuButton::repaintOnHover() {
    if (!isEnabled()) return;
    if (options_ & MENUBUTTON_TOOLBAR) invalidateWhole();
    if (FXTheme* theme = getApp()->getTheme(); theme && theme->wantsHoverRepaint(nullptr)) invalidateWhole();
}

long FXMenuButton::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    // A nonzero answer means somebody handled the update, and the automatic hiding and greying
    // below must not override it.
    if (FXLabel::onUpdate(sender, selector, data)) return 1;
    // The shown test keeps an already hidden button from asking for a new layout on every update.
    if ((options_ & MENUBUTTON_AUTOHIDE) && shown()) {
        hide();
        recalc();
    }
    if (options_ & MENUBUTTON_AUTOGRAY) disable();
    return 1;
}

long FXMenuButton::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onEnter(sender, selector, data);
    repaintOnHover();
    return 1;
}

long FXMenuButton::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onLeave(sender, selector, data);
    const auto* event = static_cast<const FXEvent*>(data);
    // With the pane up, leaving the button may mean the pointer is now outside both, in which case
    // trackPointer takes the grab.
    if (event && event->code == 0 && pane_ && pane_->shown()) trackPointer();
    repaintOnHover();
    return 1;
}

// Hands the pointer over while the pane is up: inside the pane the grab is released so the entries
// get their own events, and outside it is taken back so the button sees clicks elsewhere. Returns
// 0 when nothing is posted, leaving the motion unhandled.
long FXMenuButton::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!posted_ || !pane_ || !event) return 0;
    if (pane_->contains(event->root_x, event->root_y)) {
        if (grabbed()) ungrab();
    } else if (!grabbed()) {
        grab();
    }
    return 1;
}

long FXMenuButton::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusIn(sender, selector, data);
    // The focus rectangle lies inside the border, so the frame needs no repainting.
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXMenuButton::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusOut(sender, selector, data);
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

// Losing the grab closes the pane, since the button could no longer notice a click outside it. The
// pressed flag is cleared and updates resume, because the matching button release may not arrive
// here.
long FXMenuButton::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onForwardTrue(sender, selector, data);
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    flags_ = (flags_ & ~FLAG_PRESSED) | FLAG_UPDATE;
    return 1;
}

long FXMenuButton::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    // The target comes first and can take over the press entirely: a nonzero answer leaves the
    // pane and the flags below untouched.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONPRESS, message_), data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    // Under a grab, presses anywhere on the screen arrive here with coordinates relative to the
    // button. For a width of 80, win_x 79 is inside and 80 is outside.
    const bool outside =
        event && (event->win_x < 0 || event->win_x >= width_ || event->win_y < 0 || event->win_y >= height_);
    // A press closes the pane if it is up, and a press outside the button never opens it. Closing
    // works on a disabled button too; only opening needs it enabled.
    if (posted_ || outside) {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    } else if (isEnabled()) {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
        flags_ |= FLAG_PRESSED;
    }
    // Holds off updates during the press; onUngrabbed, and the release on an enabled button, set
    // the flag again.
    flags_ &= ~FLAG_UPDATE;
    return 1;
}

long FXMenuButton::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    flags_ = (flags_ & ~FLAG_PRESSED) | FLAG_UPDATE;
    const auto* event = static_cast<const FXEvent*>(data);
    const bool handled = target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONRELEASE, message_), data);
    // Press, drag and release closes the pane on release, while a click without movement leaves it
    // up for a second click. A target that handles the release decides for itself.
    if (!handled && event && event->moved) dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

// An open pane is offered the key first, then the target, and only then does Return toggle the
// pane. The answer is 1 whatever the key, so keys the button has no use for go no further.
long FXMenuButton::onKeyPress(FXObject*, FXSelector selector, void* data) {
    flags_ &= ~FLAG_TIP;
    if (pane_ && pane_->shown() && pane_->dispatchMessage(pane_, selector, data)) return 1;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYPRESS, message_), data)) return 1;
    if (button_key(data) == FX_KEYSYM_RETURN) {
        if (posted_)
            dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
        else if (isEnabled())
            dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}

// Follows the same order as the press, except that a disabled button stops after its pane has had
// the key. The two space keys are claimed and other keys are left to the caller.
long FXMenuButton::onKeyRelease(FXObject*, FXSelector selector, void* data) {
    if (pane_ && pane_->shown() && pane_->dispatchMessage(pane_, selector, data)) return 1;
    if (!isEnabled()) return 0;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYRELEASE, message_), data)) return 1;
    const uint32_t key = button_key(data);
    return key == FX_KEYSYM_SPACE || key == FX_KEYSYM_KP_SPACE ? 1 : 0;
}

// Toggles the pane as a press does, but without consulting the target first. The focus is
// requested before posting, and a pane already up can be closed even if the button is disabled.
long FXMenuButton::onHotKeyPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (posted_)
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    else if (isEnabled())
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    return 1;
}

long FXMenuButton::onHotKeyRelease(FXObject*, FXSelector, void*) { return 1; }

// Opens the pane, or moves it to its new place if it is already up. The target is told in each
// case, even when there is no pane, and then posted_ stays as it was.
long FXMenuButton::onCmdPost(FXObject*, FXSelector, void*) {
    if (pane_) {
        const FXRect place = panePlacement();
        if (posted_) {
            pane_->position(place.x, place.y, place.w, place.h);
        } else {
            pane_->popup(this, place.x, place.y, place.w, place.h);
            // Must come after popup, because contains counts the pane only once it is shown;
            // before that, a pointer over the pane would be taken as outside and grabbed.
            trackPointer();
            if (!grabbedKeyboard()) grabKeyboard();
            posted_ = true;
        }
        invalidateWhole();
    }
    if (target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
    return 1;
}

// Undoes onCmdPost: pane down, the grabs released if held, flag cleared. Sending it again is
// harmless to the pane, but the target is told each time, so its handler must cope with repeats.
long FXMenuButton::onCmdUnpost(FXObject*, FXSelector, void* data) {
    if (posted_) {
        if (pane_) {
            pane_->popdown();
            if (grabbed()) ungrab();
            if (grabbedKeyboard()) ungrabKeyboard();
        }
        posted_ = false;
        invalidateWhole();
    }
    if (target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), data);
    return 1;
}
