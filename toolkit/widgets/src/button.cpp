/*
 * Turns clicks, the Return, keypad Enter and space keys, and hot keys into SEL_COMMAND messages to
 * the target, with state_ telling up, down or engaged. Mouse and keyboard share FLAG_PRESSED: the
 * press sets it, the release tests and clears it, and the command goes out on the release. The hot
 * key skips this and commands at once. The engaged state is set from outside, for instance by
 * ID_CHECK, and pressing, leaving and releasing do not change it. Shared skin pictures are told
 * when a button is created, destroyed or deleted.
 */
#include "widgets/button.h"

#include "control_keys.h"
#include "shared_skins.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/theme.h"

namespace {

const FXMapEntry kButtonMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXButton::onUpdate),
    fxMapRow(SEL_ENTER, 0, &FXButton::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXButton::onLeave),
    fxMapRow(SEL_FOCUSIN, 0, &FXButton::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXButton::onFocusOut),
    fxMapRow(SEL_UNGRABBED, 0, &FXButton::onUngrabbed),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXButton::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXButton::onLeftBtnRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXButton::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXButton::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXButton::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXButton::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CHECK, &FXButton::onCheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNCHECK, &FXButton::onUncheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXButton::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXButton::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXButton::onCmdGetIntValue),
};

// Alpha, blended over the background.
constexpr uint32_t kSkinOptions = 0x18;
// buttonSkin and toolbarSkin fetch these by position, 0 and 1, so the order must stay.
const skins::Picture kSkinPictures[] = {
    {"button_skin.png", kSkinOptions},
    {"toolbar_button_skin.png", kSkinOptions},
};

skins::SharedSkins& button_skins() {
    static skins::SharedSkins skins(kSkinPictures, std::size(kSkinPictures), true);
    return skins;
}

bool wants_hover_repaint(FXApp* app) {
    // A missing app or theme counts as no hover repaint, so callers can pass getApp() unchecked.
    FXTheme* theme = app ? app->getTheme() : nullptr;
    return theme && theme->wantsHoverRepaint(nullptr);
}

void* button_data(intptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

FX_CLASS_RECORD(FXButton, FXLabel, kButtonMap, std::size(kButtonMap))

FXButton::FXButton() { flags_ |= FLAG_BUTTON | FLAG_BUFFERED; }

FXButton::FXButton(FXWindow* parent, const FXWString& text, FXIcon* icon, FXObject* target, uint32_t selector,
                   uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                   int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, icon, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    target_ = target;
    message_ = selector;
    flags_ |= FLAG_BUTTON | FLAG_BUFFERED;
    if (options & BUTTON_DEFAULT) flags_ |= FLAG_DEFAULT;
    // An initial button becomes a default button too, whether or not BUTTON_DEFAULT is given.
    if (options & BUTTON_INITIAL) {
        setInitialWindow(true);
        flags_ |= FLAG_DEFAULT;
    }
    // Set in the body, after the base constructors have run, so that they cannot overwrite it.
    if (options & BUTTON_OWN_BACKGROUND) back_color_ = 0xFFFFFFFF;
}

// Deleted while created: the shared skins lose a user all the same.
FXButton::~FXButton() { button_skins().destroyed(getApp(), created(), false); }

FXImage* FXButton::buttonSkin(FXApp* app) { return button_skins().image(app, 0); }
FXImage* FXButton::toolbarSkin(FXApp* app) { return button_skins().image(app, 1); }
int32_t FXButton::skinUsers() { return button_skins().users(); }
bool FXButton::skinsLoaded() { return button_skins().loaded(); }

void FXButton::create() {
    // Taken before the base call, so that the skins learn what the state was as well as what it
    // became.
    const bool was = created();
    FXLabel::create();
    button_skins().created(was, created());
    if (options_ & BUTTON_DEFAULT) setDefault(1);
}

void FXButton::destroy() {
    const bool was = created();
    FXLabel::destroy();
    button_skins().destroyed(getApp(), was, created());
}

// Toolbar buttons refuse the focus, whereas an arrow button accepts it in any style.
bool FXButton::canFocus() const { return !(options_ & BUTTON_TOOLBAR); }

void FXButton::setFocus() {
    FXLabel::setFocus();
    if (options_ & BUTTON_DEFAULT) setDefault(1);
    invalidateWhole();
}

// The button keeps the default flag it took with the focus.
void FXButton::killFocus() {
    FXLabel::killFocus();
    if (options_ & BUTTON_DEFAULT) setDefault(2);
    invalidateWhole();
}

void FXButton::enable() {
    FXLabel::enable();
    // Undoes the hiding done by disable() or by an unanswered update; recalc() asks for a new
    // layout because the button takes up room again.
    if (options_ & BUTTON_AUTOHIDE) {
        show();
        recalc();
    }
}

void FXButton::disable() {
    if (options_ & BUTTON_AUTOHIDE) hide();
    FXLabel::disable();
}

void FXButton::setState(int32_t state) {
    // Setting the same state again ends here, so repeated check or value messages cause no
    // repaint.
    if (state == state_) return;
    state_ = state;
    invalidateWhole();
}

void FXButton::setButtonStyle(uint32_t style) {
    // Bits of style outside BUTTON_MASK are ignored, and the other options survive.
    const uint32_t options = (options_ & ~BUTTON_MASK) | (style & BUTTON_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

// Messages.

long FXButton::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    // A handled update leaves the button as its handler set it; hiding and greying are for an
    // update without an answer.
    if (FXWindow::onUpdate(sender, selector, data)) return 1;
    // shown() is tested so that a button already hidden does not ask for a new layout at each
    // update.
    if ((options_ & BUTTON_AUTOHIDE) && shown()) {
        hide();
        recalc();
    }
    if (options_ & BUTTON_AUTOGRAY) disable();
    return 1;
}

long FXButton::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onEnter(sender, selector, data);
    if (isEnabled()) {
        // While pressed, coming back over the button puts it down again, the counterpart of
        // onLeave.
        if ((flags_ & FLAG_PRESSED) && state_ != STATE_ENGAGED) setState(STATE_DOWN);
        // This extra repaint is kept to toolbar buttons and themes that want it, which spares
        // other buttons a redraw on pointer moves.
        if (wants_hover_repaint(getApp()) || (options_ & BUTTON_TOOLBAR)) invalidateWhole();
    }
    return 1;
}

long FXButton::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onLeave(sender, selector, data);
    if (isEnabled()) {
        // A release after this finds the button up and sends no command, yet FLAG_PRESSED stays
        // set so that coming back in resumes the press.
        if ((flags_ & FLAG_PRESSED) && state_ != STATE_ENGAGED) setState(STATE_UP);
        if (wants_hover_repaint(getApp()) || (options_ & BUTTON_TOOLBAR)) invalidateWhole();
    }
    return 1;
}

long FXButton::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusIn(sender, selector, data);
    if (wants_hover_repaint(getApp())) invalidateWhole();
    return 1;
}

long FXButton::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onFocusOut(sender, selector, data);
    if (wants_hover_repaint(getApp())) invalidateWhole();
    return 1;
}

long FXButton::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXLabel::onForwardTrue(sender, selector, data);
    // The press is dropped without a command, while an engaged button stays engaged.
    if (state_ != STATE_ENGAGED) setState(STATE_UP);
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    return 1;
}

long FXButton::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    flags_ &= ~FLAG_TIP;
    // A click during a press begun by the keyboard stops here; onKeyPress has the matching test
    // for the mouse.
    if (!isEnabled() || (flags_ & FLAG_PRESSED)) return 0;
    // Grabbed before the target is asked, so that the release reaches the button even if the
    // pointer has moved off it.
    grab();
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    if (state_ != STATE_ENGAGED) setState(STATE_DOWN);
    flags_ |= FLAG_PRESSED;
    // The flag stays off until the release or a lost grab turns it on again; a new way to end a
    // press has to do so too.
    flags_ &= ~FLAG_UPDATE;
    return 1;
}

// Only a release over the button (down or engaged) commands.
long FXButton::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    // Read first, because the state is put back to up further down and in onUngrabbed.
    const bool click = state_ != STATE_UP;
    if (grabbed()) ungrab();
    if (!isEnabled() || !(flags_ & FLAG_PRESSED)) return 0;
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    if (state_ != STATE_ENGAGED) setState(STATE_UP);
    // Sent last, after flags and state are settled, so the handler sees the finished button. The
    // value 1 travels in the data pointer itself.
    if (click && target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), button_data(1));
    return 1;
}

namespace {

// Press and release both use this test, so the keys that start a press are the ones that can end
// it.
bool is_button_key(uint32_t code) {
    return code == controlkeys::kReturn || code == controlkeys::kKeypadEnter || controlkeys::IsSpace(code);
}

}  // namespace

long FXButton::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    // With a modifier held the key is not taken, and the 0 says so.
    if (!isEnabled() || !event || (event->state & controlkeys::kModifiers)) return 0;
    if (!is_button_key(event->code)) return 0;
    // Keyboard repeats of a held key are swallowed: the 1 reports them as used, but nothing is
    // sent.
    if (flags_ & FLAG_PRESSED) return 1;
    if (forward(SEL_KEYPRESS, data)) return 1;
    if (state_ != STATE_ENGAGED) setState(STATE_DOWN);
    flags_ |= FLAG_PRESSED;
    flags_ &= ~FLAG_UPDATE;
    return 1;
}

long FXButton::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled() || !event || (event->state & controlkeys::kModifiers)) return 0;
    if (!is_button_key(event->code)) return 0;
    if (!(flags_ & FLAG_PRESSED)) return 1;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    // Read before the state goes up. If the pointer left the button during the key press, onLeave
    // has already put it up and no command follows.
    const bool click = state_ != STATE_UP;
    if (state_ != STATE_ENGAGED) setState(STATE_UP);
    flags_ &= ~FLAG_PRESSED;
    flags_ |= FLAG_UPDATE;
    if (click && target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), button_data(1));
    return 1;
}

// The hot key commands on the press.
long FXButton::onHotKeyPress(FXObject*, FXSelector, void*) {
    flags_ &= ~FLAG_TIP;
    // Neither FLAG_PRESSED nor the state changes, so there is no release to wait for. While a
    // mouse or key press is in progress the hot key sends nothing.
    if (isEnabled() && !(flags_ & FLAG_PRESSED) && target_)
        target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), button_data(1));
    return 1;
}

long FXButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    // The hot key press does not set FLAG_PRESSED, so a set flag comes from the mouse or the
    // keyboard; that press is dropped without a command.
    if (isEnabled() && (flags_ & FLAG_PRESSED)) {
        if (state_ != STATE_ENGAGED) setState(STATE_UP);
        flags_ &= ~FLAG_PRESSED;
        flags_ |= FLAG_UPDATE;
    }
    return 1;
}

long FXButton::onCheck(FXObject*, FXSelector, void*) {
    setState(STATE_ENGAGED);
    return 1;
}

long FXButton::onUncheck(FXObject*, FXSelector, void*) {
    setState(STATE_UP);
    return 1;
}

long FXButton::onCmdSetValue(FXObject*, FXSelector, void* data) {
    // Here the pointer's own value is the state, whereas onCmdSetIntValue follows the pointer to
    // an int32_t and ignores null.
    setState(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
    return 1;
}

long FXButton::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    if (data) setState(*static_cast<const int32_t*>(data));
    return 1;
}

long FXButton::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    // With null nothing is written, though the message still counts as handled.
    if (data) *static_cast<int32_t*>(data) = state_;
    return 1;
}
