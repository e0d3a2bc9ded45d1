/*
 * Turns mouse, space bar and hot key input on an arrow button into SEL_COMMAND messages to its
 * target. A press sets FLAG_PRESSED and state_, clears fired_ and, with ARROW_REPEAT, starts a
 * timer whose ticks send commands while the button is down. The release sends its single command
 * just if no tick came first, which is what fired_ records. Losing the grab drops the press
 * without a command. Creating, destroying and deleting a button are reported to one shared set of
 * skin pictures, which the drawing fetches through skinImage.
 */
#include "widgets/arrow_button.h"

#include "control_keys.h"
#include "shared_skins.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/label.h"

namespace {

// The ID_REPEAT row must match the id given to addTimeout, or the ticks do not reach onRepeat.
const FXMapEntry kArrowButtonMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXArrowButton::onUpdate),
    fxMapRow(SEL_ENTER, 0, &FXArrowButton::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXArrowButton::onLeave),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXArrowButton::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXArrowButton::onLeftBtnRelease),
    fxMapRow(SEL_UNGRABBED, 0, &FXArrowButton::onUngrabbed),
    fxMapRow(SEL_TIMEOUT, FXArrowButton::ID_REPEAT, &FXArrowButton::onRepeat),
    fxMapRow(SEL_KEYPRESS, 0, &FXArrowButton::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXArrowButton::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXArrowButton::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXArrowButton::onHotKeyRelease),
};

// Faces and glyphs, in the order the drawing indexes them.
constexpr uint32_t kGlyph = 0x8;         // alpha
constexpr uint32_t kFace = 0x1C;         // alpha, blended over the background, no dithering
constexpr uint32_t kToolbarFace = 0xC;   // alpha, no dithering
// drawFace picks pictures by position. For the four plain directions the glyph follows its face,
// so down is 0 and 1 and right is 6 and 7; the toolbar entries are 8, 9 and 10. A new picture has
// to go at the end to keep those numbers valid.
const skins::Picture kArrowPictures[] = {
    {"arrow_face_down.png", kFace},
    {"arrow_glyph_down.png", kGlyph},
    {"arrow_face_up.png", kFace},
    {"arrow_glyph_up.png", kGlyph},
    {"arrow_face_left.png", kFace},
    {"arrow_glyph_left.png", kGlyph},
    {"arrow_face_right.png", kFace},
    {"arrow_glyph_right.png", kGlyph},
    {"arrow_toolbar_face_left.png", kToolbarFace},
    {"arrow_toolbar_face_right.png", kToolbarFace},
    {"arrow_toolbar_glyphs.png", kGlyph},
};

skins::SharedSkins& arrow_skins() {
    // Built on the first call, so it does not depend on the order in which static objects of
    // different files are constructed.
    static skins::SharedSkins skins(kArrowPictures, std::size(kArrowPictures), false);
    return skins;
}

// Packs a small integer into the pointer-sized message argument; the receiver must read it as a
// value and not follow it.
void* arrow_data(intptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

FX_CLASS_RECORD(FXArrowButton, FXFrame, kArrowButtonMap, std::size(kArrowButtonMap))

FXArrowButton::FXArrowButton() { flags_ |= FLAG_ENABLED; }

FXArrowButton::FXArrowButton(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                             int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                             int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    arrow_color_ = getApp()->getForeColor();
}

FXArrowButton::~FXArrowButton() {
    // A timer left pending would still name this object as its receiver after it is gone.
    stopRepeat();
    arrow_skins().destroyed(getApp(), created(), false);
}

FXImage* FXArrowButton::skinImage(FXApp* app, int32_t index) {
    // The test comes before the cast, since a negative index turned into size_t becomes a huge
    // position.
    return index < 0 ? nullptr : arrow_skins().image(app, static_cast<size_t>(index));
}
int32_t FXArrowButton::skinUsers() { return arrow_skins().users(); }
bool FXArrowButton::skinsLoaded() { return arrow_skins().loaded(); }

// Writes the colour and then the size after the base part; load must read them in the same order.
// A press in progress, with its timer and fired_, is not written here.
void FXArrowButton::save(FXStream& store) const {
    FXFrame::save(store);
    store.save(arrow_color_).save(arrow_size_);
}

void FXArrowButton::load(FXStream& store) {
    FXFrame::load(store);
    store.load(arrow_color_).load(arrow_size_);
}

void FXArrowButton::create() {
    // Read before the base call changes it, so the shared skins are told both the earlier and the
    // later state.
    const bool was = created();
    FXFrame::create();
    arrow_skins().created(was, created());
}

void FXArrowButton::destroy() {
    const bool was = created();
    FXFrame::destroy();
    arrow_skins().destroyed(getApp(), was, created());
}

int32_t FXArrowButton::getDefaultWidth() {
    // The built-in face has a fixed default width that ignores padding, border and arrow size; the
    // default height has no such case.
    if (getPaintHook() == PAINT_DRAWFACE) return 13;
    return padleft_ + padright_ + arrow_size_ + 2 * border_;
}

int32_t FXArrowButton::getDefaultHeight(int32_t) { return padtop_ + padbottom_ + arrow_size_ + 2 * border_; }

bool FXArrowButton::canFocus() const { return true; }

void FXArrowButton::enable() {
    if (flags_ & FLAG_ENABLED) return;
    FXFrame::enable();
    invalidateWhole();
}

void FXArrowButton::disable() {
    // onUpdate calls this at each unanswered update, so without the early return an autogray
    // button would repaint again and again.
    if (!(flags_ & FLAG_ENABLED)) return;
    FXFrame::disable();
    invalidateWhole();
}

void FXArrowButton::setState(bool down) {
    if (down == (state_ != 0)) return;
    state_ = down ? 1 : 0;
    invalidateWhole();
}

// The drawn arrow keeps its size: only the default size follows.
void FXArrowButton::setArrowSize(int32_t size) {
    if (size == arrow_size_) return;
    arrow_size_ = size;
    recalc();
}

void FXArrowButton::setArrowColor(FXColor colour) {
    if (colour == arrow_color_) return;
    arrow_color_ = colour;
    invalidateWhole();
}

void FXArrowButton::setArrowStyle(uint32_t style) {
    // Swaps just the arrow bits: the other options stay, and bits of style outside ARROW_MASK are
    // dropped.
    const uint32_t options = (options_ & ~ARROW_MASK) | (style & ARROW_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

void FXArrowButton::setJustify(uint32_t bits) {
    const uint32_t options = (options_ & ~JUSTIFY_MASK) | (bits & JUSTIFY_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

uint32_t FXArrowButton::getJustify() const { return options_ & JUSTIFY_MASK; }

// The repeat timer.

void FXArrowButton::startRepeat() {
    if (!(options_ & ARROW_REPEAT)) return;
    // A timer still pending is removed first, so that timer_ names the one that is running.
    stopRepeat();
    // The first tick waits for the scroll delay; onRepeat uses the scroll speed for the later
    // ones.
    timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollDelay()), this, ID_REPEAT);
}

void FXArrowButton::stopRepeat() {
    if (timer_) timer_ = getApp()->removeTimeout(timer_);
}

void FXArrowButton::command() {
    if (target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), arrow_data(1));
}

// Messages.

long FXArrowButton::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    // An answered update ends here; the rest is for a button whose update nobody handled.
    if (FXWindow::onUpdate(sender, selector, data)) return 1;
    if ((options_ & ARROW_AUTOHIDE) && shown()) {
        hide();
        recalc();
    }
    if (options_ & ARROW_AUTOGRAY) disable();
    return 1;
}

long FXArrowButton::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onEnter(sender, selector, data);
    if (isEnabled()) {
        // Dragged back in while pressed, the button goes down again, and the ticks, which kept
        // running outside, send commands again.
        if (flags_ & FLAG_PRESSED) state_ = 1;
        invalidateWhole();
    }
    return 1;
}

long FXArrowButton::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onLeave(sender, selector, data);
    if (isEnabled()) {
        // FLAG_PRESSED stays set while the pointer is outside; clearing state_ alone is what makes
        // a release there send nothing.
        if (flags_ & FLAG_PRESSED) state_ = 0;
        invalidateWhole();
    }
    return 1;
}

long FXArrowButton::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    // A second press during the first one stops here, so fired_ and the timer are not reset
    // halfway.
    if (!isEnabled() || (flags_ & FLAG_PRESSED)) return 0;
    grab();
    // A target that takes the press handles it alone: the button is not marked pressed, so the
    // later release ends at its FLAG_PRESSED test.
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    startRepeat();
    setState(true);
    fired_ = 0;
    flags_ |= FLAG_PRESSED;
    flags_ &= ~FLAG_UPDATE;
    return 1;
}

// Without repeat one command per click; with repeat none on release.
long FXArrowButton::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    // Worked out first, since the lines below clear both state_ and fired_. With repeat on, a
    // click shorter than the scroll delay still has fired_ at 0 and sends one command; after a
    // first tick fired_ is 1 and the release sends none.
    const bool due = !fired_ && state_ == 1;
    if (grabbed()) ungrab();
    stopRepeat();
    if (!(flags_ & FLAG_PRESSED)) return 0;
    if (isEnabled() && forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    setState(false);
    fired_ = 0;
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    // Sent last, when the press is fully cleared, so the target's handler finds the button up.
    if (isEnabled() && due) command();
    return 1;
}

long FXArrowButton::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    stopRepeat();
    setState(false);
    fired_ = 0;
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    return 1;
}

long FXArrowButton::onRepeat(FXObject*, FXSelector, void*) {
    // The timer that fell due is spent.
    timer_ = nullptr;
    // A disabled button does not arm the next tick, so the repeat ends by itself.
    if (isEnabled()) {
        // Armed before command(), so that timer_ already holds the new timer if the target's
        // handler leads to stopRepeat().
        timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollSpeed()), this, ID_REPEAT);
        // With the pointer outside, state_ is 0 and the tick sends nothing, yet fired_ is still
        // set, so a release after coming back in sends nothing either.
        if (state_ == 1) command();
        fired_ = 1;
    }
    return 1;
}

long FXArrowButton::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    // Keyboard repeats of a held space bar end here because FLAG_PRESSED is set, which leaves the
    // pace to the timer.
    if (!isEnabled() || (flags_ & FLAG_PRESSED)) return 0;
    // The target is offered the key before the space test, so it can take other keys too.
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (!event || !controlkeys::IsSpace(event->code)) return 0;
    startRepeat();
    setState(true);
    fired_ = 0;
    flags_ |= FLAG_PRESSED;
    return 1;
}

long FXArrowButton::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    const bool due = !fired_ && state_ == 1;
    stopRepeat();
    if (!(flags_ & FLAG_PRESSED)) return 0;
    if (isEnabled() && forward(SEL_KEYRELEASE, data)) return 1;
    if (!event || !controlkeys::IsSpace(event->code)) return 0;
    setState(false);
    fired_ = 0;
    flags_ &= ~FLAG_PRESSED;
    if (isEnabled() && due) command();
    return 1;
}

long FXArrowButton::onHotKeyPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    // Works like the space bar but without offering the key to the target first; the answer is 1
    // even when the button is disabled or already pressed.
    if (isEnabled() && !(flags_ & FLAG_PRESSED)) {
        startRepeat();
        setState(true);
        fired_ = 0;
        flags_ |= FLAG_PRESSED;
    }
    return 1;
}

long FXArrowButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    const bool due = !fired_ && state_ == 1;
    stopRepeat();
    if (flags_ & FLAG_PRESSED) {
        setState(false);
        fired_ = 0;
        flags_ &= ~FLAG_PRESSED;
        if (isEnabled() && due) command();
    }
    return 1;
}
