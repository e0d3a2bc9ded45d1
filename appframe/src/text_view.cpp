// The mark-up text view: construction, its message map, the hot key's
// registration, and the mouse and keyboard.
#include "appframe/text_view.h"

#include <iterator>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/image.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/scrollbar.h"

namespace {

// Routes the text view's messages to its handlers and carries out input. Mouse and key messages go
// to the target first; a non-zero answer from it ends the handling, otherwise the view finds a
// link, takes the focus or scrolls. Handlers share FLAG_ACTIVE, which draw() reads to choose
// buffered drawing, and the scroll offsets pos_x_ and pos_y_, which fall as the view moves right
// or down. Construction and margin changes do not wrap the text themselves; they set flags that
// the layout code acts on later. create() and destroy() form a pair around the hot key.
const FXMapEntry kTextViewMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXQTextView::onMotion),
    fxMapRow(SEL_UPDATE, 0, &FXQTextView::onUpdate),
    fxMapRow(SEL_FOCUSIN, 0, &FXQTextView::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXQTextView::onFocusOut),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXQTextView::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXQTextView::onLeftBtnRelease),
    fxMapRow(SEL_COMMAND, FXQTextView::ID_LINK, &FXQTextView::onLinkCommand),
    fxMapRow(SEL_KEYPRESS, 0, &FXQTextView::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXQTextView::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXQTextView::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXQTextView::onHotKeyRelease),
    fxMapRow(SEL_RELAYOUT, 0, &FXQTextView::onRelayout),
};

// The application's cursors by index.
constexpr int32_t kTextViewArrowCursor = 0;
constexpr int32_t kTextViewHandCursor = 1;

// Which bar a scrolling key moves and by how much; 0 for other keys.
enum class TextViewScroll { kNone, kLeft, kRight, kUp, kDown, kPageUp, kPageDown };

// Both onKeyPress() and onKeyRelease() ask here, so a key that scrolls on its press is recognised
// by the same rule on its release.
TextViewScroll text_view_scroll_of(uint32_t code) {
    switch (code) {
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT:
            return TextViewScroll::kLeft;
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT:
            return TextViewScroll::kRight;
        case FX_KEYSYM_UP:
        case FX_KEYSYM_KP_UP:
            return TextViewScroll::kUp;
        case FX_KEYSYM_DOWN:
        case FX_KEYSYM_KP_DOWN:
            return TextViewScroll::kDown;
        case FX_KEYSYM_PAGE_UP:
            return TextViewScroll::kPageUp;
        case FX_KEYSYM_PAGE_DOWN:
            return TextViewScroll::kPageDown;
        default:
            return TextViewScroll::kNone;
    }
}

}  // namespace

FX_CLASS_RECORD(FXQTextView, FXScrollArea, kTextViewMap, std::size(kTextViewMap))

FXQTextView::FXQTextView() {
    // Without an application object the fonts and text colour keep their member defaults;
    // getLineHeight() and unitWidth() answer 1 when there is no normal font.
    if (FXApp* app = FXApp::instance()) {
        normal_font_ = app->getNormalFont();
        bold_font_ = app->getBoldFont();
        text_color_ = app->getForeColor();
    }
    // Both flags start set because segment widths must be measured before the first wrap can place
    // anything.
    flags_ |= FLAG_REMEASURE | FLAG_REWRAP | FLAG_ENABLED;
    // styleAt() and draw() index styles_ without testing for an empty list, so the styles have to
    // be set up before either can run.
    resetStyles();
}

FXQTextView::FXQTextView(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                         int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    target_ = target;
    message_ = selector;
    FXApp* app = getApp();
    normal_font_ = app->getNormalFont();
    bold_font_ = app->getBoldFont();
    text_color_ = app->getForeColor();
    // The option only swaps the view's own background; a style with an explicit backColor still
    // wins in backOf().
    if (options & TEXTVIEW_BASECOLOR) back_color_ = app->getBaseColor();
    flags_ |= FLAG_REMEASURE | FLAG_REWRAP | FLAG_ENABLED;
    resetStyles();
}

FXQTextView::~FXQTextView() {
    // The view owns the line image. After destroy() the pointer is already null and the delete
    // does nothing.
    delete line_image_;
    line_image_ = nullptr;
}

void FXQTextView::create() {
    // The key actually registered is remembered apart from hot_key_, so destroy() removes that one
    // even if hot_key_ has changed in between. Zero means no hot key.
    if (hot_key_) {
        addHotKey(hot_key_);
        registered_hot_key_ = hot_key_;
    }
    FXScrollArea::create();
}

void FXQTextView::destroy() {
    if (registered_hot_key_) {
        removeHotKey(registered_hot_key_);
        registered_hot_key_ = 0;
    }
    // The image is dropped with the window; draw() makes a new one when the pointer is null, so
    // the view can be created again.
    delete line_image_;
    line_image_ = nullptr;
    FXScrollArea::destroy();
}

void FXQTextView::setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    margin_left_ = left;
    margin_right_ = right;
    margin_top_ = top;
    margin_bottom_ = bottom;
    // Margins move the line starts and the right limit but not the width of any segment, so a new
    // wrap is enough and FLAG_REMEASURE stays untouched.
    flags_ |= FLAG_REWRAP;
    recalc();
    update(0, 0, width_, height_);
}

// The view takes the focus only while a bar is shown, that is, while its keys have something to
// scroll. hasBars() is asked first because the bar pointers are used right after it.
bool FXQTextView::canFocus() const {
    return hasBars() && (horizontal_->shown() || vertical_->shown());
}

// Sets the resting and the drag cursor alike, so the shape stays the same while a button is held.
// Each is set only if it differs, since motion messages arrive in quick succession.
void FXQTextView::setCursorFor(bool over_link) {
    FXCursor* cursor = getApp()->getDefaultCursor(over_link ? kTextViewHandCursor : kTextViewArrowCursor);
    if (default_cursor_ != cursor) setDefaultCursor(cursor);
    if (drag_cursor_ != cursor) setDragCursor(cursor);
}

long FXQTextView::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // hitLink() gives -1 away from links, and 0 is a valid link index, hence the test for >= 0. A
    // disabled view shows the arrow even over a link.
    const bool over_link = event && isEnabled() && hitLink(event->win_x, event->win_y) >= 0;
    setCursorFor(over_link);
    return over_link ? 1 : 0;
}

long FXQTextView::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    return FXWindow::onUpdate(sender, selector, data);
}

long FXQTextView::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    // From here on draw() composes each line in line_image_ before copying it to the window,
    // unless the view is windowless. The flag is set before the base handler runs.
    flags_ |= FLAG_ACTIVE;
    if (hasBars()) {
        if (horizontal_->shown()) horizontal_->updateWhole();
        if (vertical_->shown()) vertical_->updateWhole();
    }
    return FXWindow::onFocusIn(sender, selector, data);
}

long FXQTextView::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    // Drawing goes back to painting straight onto the window; the image is kept for the next time
    // the view has the focus.
    flags_ &= ~FLAG_ACTIVE;
    if (hasBars()) {
        if (horizontal_->shown()) horizontal_->updateWhole();
        if (vertical_->shown()) vertical_->updateWhole();
    }
    return FXWindow::onFocusOut(sender, selector, data);
}

// The order matters: the target may claim the raw press, and then neither the focus nor a link is
// touched. Next the view asks for the focus, even when disabled, and only then looks for a link.
long FXQTextView::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONPRESS, message_), data)) return 1;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || !isEnabled()) return 0;
    const int32_t link = hitLink(event->win_x, event->win_y);
    if (link < 0) return 0;
    // A copy: the target may set a new text, and the links with it.
    FXWString target_text = links_[static_cast<size_t>(link)];
    // Message data is a plain void pointer, so the const is cast away. The buffer belongs to the
    // local copy and is valid only during the dispatch; a target that wants to keep the text must
    // copy it.
    char16_t* terminated = const_cast<char16_t*>(target_text.getTerminatedBuffer());
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), terminated)) return 1;
    // When the target does not take the link, the view sends it to itself under ID_LINK, where
    // onLinkCommand() merely accepts it. The press still counts as unhandled.
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_LINK), terminated);
    return 0;
}

long FXQTextView::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    return target_ ? target_->dispatchMessage(this, fxsel(SEL_LEFTBUTTONRELEASE, message_), data) : 0;
}

long FXQTextView::onLinkCommand(FXObject*, FXSelector, void*) { return 1; }

// The target sees the key before the view scrolls. A key whose bar is hidden returns 0, so it
// remains unhandled and can be used elsewhere.
long FXQTextView::onKeyPress(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYPRESS, message_), data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || !hasBars()) return 0;
    const bool across = horizontal_->shown();
    const bool down = vertical_->shown();
    switch (text_view_scroll_of(event->code)) {
        case TextViewScroll::kLeft:
            if (!across) return 0;
            // Drawing adds pos_x_ to each segment's x, so moving towards the start raises the
            // offset. With pos_x_ at -40 and a step of 8, Left asks for -32 and Right for -48; the
            // vertical keys work the same way.
            setPosition(pos_x_ + horizontal_->getLine(), pos_y_);
            return 1;
        case TextViewScroll::kRight:
            if (!across) return 0;
            setPosition(pos_x_ - horizontal_->getLine(), pos_y_);
            return 1;
        case TextViewScroll::kUp:
            if (!down) return 0;
            setPosition(pos_x_, pos_y_ + vertical_->getLine());
            return 1;
        case TextViewScroll::kDown:
            if (!down) return 0;
            setPosition(pos_x_, pos_y_ - vertical_->getLine());
            return 1;
        case TextViewScroll::kPageUp:
            if (!down) return 0;
            setPosition(pos_x_, pos_y_ + vertical_->getPage());
            return 1;
        case TextViewScroll::kPageDown:
            if (!down) return 0;
            setPosition(pos_x_, pos_y_ - vertical_->getPage());
            return 1;
        case TextViewScroll::kNone:
            return 0;
    }
    return 0;
}

// Scrolls nothing, but claims the release of those keys whose press onKeyPress() would have used,
// so the two halves of a keystroke get matching answers.
long FXQTextView::onKeyRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYRELEASE, message_), data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || !hasBars()) return 0;
    switch (text_view_scroll_of(event->code)) {
        case TextViewScroll::kLeft:
        case TextViewScroll::kRight:
            return horizontal_->shown() ? 1 : 0;
        case TextViewScroll::kUp:
        case TextViewScroll::kDown:
        case TextViewScroll::kPageUp:
        case TextViewScroll::kPageDown:
            return vertical_->shown() ? 1 : 0;
        case TextViewScroll::kNone:
            return 0;
    }
    return 0;
}

long FXQTextView::onHotKeyPress(FXObject*, FXSelector, void* data) {
    // The focus is moved by the shell, with this view passed as the sender. The hot key counts as
    // handled even if there is no shell.
    if (FXWindow* shell = getShell()) shell->dispatchMessage(this, fxsel(SEL_FOCUS_NEXT, 0), data);
    return 1;
}

long FXQTextView::onHotKeyRelease(FXObject*, FXSelector, void*) { return 1; }

// Accepts the message without work: lines are wrapped again on demand, where FLAG_REWRAP is
// tested.
long FXQTextView::onRelayout(FXObject*, FXSelector, void*) { return 1; }
