// Menu commands: the command sent on a release, Return, the hot key or the
// accelerator; the check and radio marks; the accelerator text beside the
// label; hidden while disabled.
#include "widgets/menu_command.h"

#include <algorithm>

#include "shared_skins.h"
#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

// Commands and cascades line their texts up beside 16-pixel marks.
constexpr int32_t kCommandIconColumn = 22;
// The same gap enters layout(), getDefaultWidth() and getTextSpace(). The three have to agree, or
// the accelerator text is placed outside the width that was reserved for it.
constexpr int32_t kAccelGap = 8;
constexpr int32_t kCommandPadRight = 16;
// OR-ed into the caller's options by the constructor, so a caller cannot leave these bits out.
constexpr uint32_t kCommandOptions = 0x128000;

const skins::Picture kMarkPictures[] = {
    {"menu_check.png", 8},
    {"menu_radio.png", 8},
};

// One set of mark pictures serves all commands. It is built on the first call and its user count
// follows the created commands. Index 0 is the check picture and index 1 the radio picture, in the
// order of kMarkPictures.
skins::SharedSkins& command_marks() {
    static skins::SharedSkins marks(kMarkPictures, std::size(kMarkPictures), true);
    return marks;
}

// Carries a small integer in the pointer itself. A receiver may test it for null but must not
// dereference it.
void* command_data(intptr_t value) { return reinterpret_cast<void*>(value); }

// Null data counts as "not Enter", so the key handlers can pass their data straight in.
bool is_enter(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event && (event->code == FX_KEYSYM_RETURN || event->code == FX_KEYSYM_KP_ENTER);
}

const FXMapEntry FXMenuCommandMap[] = {
    fxMapRow(SEL_ENTER, 0, &FXMenuCommand::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXMenuCommand::onLeave),
    fxMapRow(SEL_ACTIVATE, 0, &FXMenuCommand::onActivate),
    fxMapRow(SEL_DEACTIVATE, 0, &FXMenuCommand::onDeactivate),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXMenuCommand::onButtonPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXMenuCommand::onButtonRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXMenuCommand::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXMenuCommand::onKeyRelease),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXMenuCommand::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXMenuCommand::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CHECK, &FXMenuCommand::onCmdCheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNCHECK, &FXMenuCommand::onCmdUncheck),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CHECK_RADIO, &FXMenuCommand::onCmdCheckRadio),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNCHECK_RADIO, &FXMenuCommand::onCmdUncheckRadio),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &FXMenuCommand::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &FXMenuCommand::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &FXMenuCommand::onCmdGetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_ACCEL, &FXMenuCommand::onCmdAccel),
};
// Fails the build when a row is added or dropped without this count being changed too.
static_assert(std::size(FXMenuCommandMap) == 18);

}  // namespace

FX_CLASS_RECORD(FXMenuCommand, FXMenuCaption, FXMenuCommandMap, std::size(FXMenuCommandMap))

FXMenuCommand::FXMenuCommand() = default;

FXMenuCommand::FXMenuCommand(FXWindow* parent, const FXWString& text, FXIcon* icon, FXObject* target,
                             uint32_t selector, uint32_t options)
    : FXMenuCaption(parent, text, icon, options | kCommandOptions) {
    // The command starts enabled; onCmdAccel and the input handlers depend on this state.
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    // The part after the first tab is the accelerator. With "Save\tCtrl+S" the shown text is
    // "Ctrl+S", and the key is parsed from that same string. Without a tab the accelerator text is
    // empty.
    accel_text_ = text.section(1, u'\t');
    accel_key_ = fxparseaccel(accel_text_);
    tip_.remove();
    padright_ = kCommandPadRight;
    if (options & MENU_DEFAULT) {
        font_ = getApp()->getBoldFont();
        flags_ |= FLAG_DEFAULT;
    }
}

// Deleted while created: the marks lose a user and the accelerator must
// not keep sending to freed memory.
FXMenuCommand::~FXMenuCommand() {
    // created() is still true only if destroy() was not called first, so a command that was
    // already destroyed is not taken off the user count twice.
    command_marks().destroyed(getApp(), created(), false);
    // The live check has to come first, because the table may have been deleted before this
    // command. The target check leaves the entry alone when the same key has since been registered
    // for another object.
    if (accel_table_ && FXObject::isLive(accel_table_) && accel_table_->targetOfAccel(accel_key_) == this)
        accel_table_->removeAccel(accel_key_);
    accel_table_ = nullptr;
}

int32_t FXMenuCommand::markUsers() { return command_marks().users(); }
bool FXMenuCommand::marksLoaded() { return command_marks().loaded(); }

// Gives null while no created command is counted, and does not ask for the picture then. draw()
// treats null as "no mark".
FXImage* FXMenuCommand::checkMark(FXApp* app) {
    return command_marks().users() > 0 ? command_marks().image(app, 0) : nullptr;
}

FXImage* FXMenuCommand::radioMark(FXApp* app) {
    return command_marks().users() > 0 ? command_marks().image(app, 1) : nullptr;
}

// load() reads the same fields in the same order, so the two must change together. The table
// pointer is not stored; create() looks it up again.
void FXMenuCommand::save(FXStream& store) const {
    FXMenuCaption::save(store);
    store.saveWString(accel_text_);
    store.save(accel_key_);
}

void FXMenuCommand::load(FXStream& store) {
    FXMenuCaption::load(store);
    store.loadWString(accel_text_);
    store.load(accel_key_);
}

// The accelerator goes into the first table from the owner of the pane
// outwards (the main window's, for a menu of its menu bar), kept apart
// from the command's own table field so that its hot key still lands in
// the pane's table.
void FXMenuCommand::create() {
    // Taken before the base class creates the window. It lets a second create() skip registering
    // the accelerator and lets the mark count see the actual change of state.
    const bool was = created();
    if (!was && accel_key_) {
        FXWindow* shell = getShell();
        // The search starts at the owner of the pane's shell, not at the pane, and climbs by
        // parent. It stops at the first window that has a table; if none has one, accel_table_
        // stays as it was and nothing is registered.
        for (FXWindow* window = shell ? shell->getOwner() : nullptr; window; window = window->getParent()) {
            if (FXAccelTable* table = window->getAccelTable()) {
                accel_table_ = table;
                // The key arrives back here as ID_ACCEL, which onCmdAccel turns into the target's
                // own message.
                table->addAccel(accel_key_, this, fxsel(SEL_COMMAND, ID_ACCEL), 0);
                break;
            }
        }
    }
    FXMenuCaption::create();
    // Receives the state before and after, so repeated calls do not have to be filtered out here.
    command_marks().created(was, created());
    // Both pictures are requested once on the change to created, whether or not this command is
    // ever checked.
    if (!was && created()) {
        command_marks().image(getApp(), 0);
        command_marks().image(getApp(), 1);
    }
}

void FXMenuCommand::destroy() {
    // Must be read before the base class destroys the window, since created() is asked again below
    // for the new state.
    const bool was = created();
    FXMenuCaption::destroy();
    command_marks().destroyed(getApp(), was, created());
    // Forgetting the table here keeps the destructor from going through the removal again, and a
    // later create() searches afresh.
    if (was && accel_table_) {
        if (FXObject::isLive(accel_table_) && accel_table_->targetOfAccel(accel_key_) == this)
            accel_table_->removeAccel(accel_key_);
        // Cleared even when the entry was not removed, because the table may be gone or the key
        // may belong to another target by now.
        accel_table_ = nullptr;
    }
}

// Places the accelerator text right after the label: a label at x 26 with width 40 puts it at 26 +
// 40 + 8 = 74. Without text or font the old rectangle stays, which does no harm to drawing because
// draw() tests the same two conditions.
void FXMenuCommand::layout() {
    FXMenuCaption::layout();
    if (accel_text_.isEmpty() || !font_) return;
    accel_rect_.x = static_cast<int16_t>(text_rect_.x + text_rect_.w + kAccelGap);
    accel_rect_.y = text_rect_.y;
    accel_rect_.w = static_cast<int16_t>(font_->getTextWidth(accel_text_.getBuffer(), accel_text_.length()));
    accel_rect_.h = static_cast<int16_t>(font_->getFontHeight());
}

// Adds exactly what layout() uses beyond the label. An accelerator text 45 pixels wide makes the
// entry 45 + 8 = 53 wider.
int32_t FXMenuCommand::getDefaultWidth() {
    int32_t width = FXMenuCaption::getDefaultWidth();
    if (!accel_text_.isEmpty() && font_)
        width += font_->getTextWidth(accel_text_.getBuffer(), accel_text_.length()) + kAccelGap;
    return width;
}

// The counterpart of getDefaultWidth(): the label may use only what remains once the accelerator
// text and its gap are taken off.
int32_t FXMenuCommand::getTextSpace(int32_t width) {
    int32_t space = FXMenuCaption::getTextSpace(width);
    if (!accel_text_.isEmpty() && font_)
        space -= font_->getTextWidth(accel_text_.getBuffer(), accel_text_.length()) + kAccelGap;
    return space;
}

// A 16-pixel icon still gets a column of 22, so its label lines up with those of entries without
// icons. A 32-pixel icon widens the column to 32.
int32_t FXMenuCommand::getIconSpaceWidth() { return std::max(getIconWidth(), kCommandIconColumn); }

// Trades FLAG_UPDATE for FLAG_ACTIVE, and killFocus() trades them back. The two must stay mirror
// images, or a command would lose one of the flags after its first focus.
void FXMenuCommand::setFocus() {
    FXMenuCaption::setFocus();
    flags_ = (flags_ | FLAG_ACTIVE) & ~FLAG_UPDATE;
    invalidateWhole();
}

void FXMenuCommand::killFocus() {
    FXMenuCaption::killFocus();
    flags_ = (flags_ & ~FLAG_ACTIVE) | FLAG_UPDATE;
    invalidateWhole();
}

// With MENU_HIDE_DISABLED, enabling also shows the entry, whatever hid it, and asks for a new
// layout because the pane gains a row. Without the option, visibility is left alone. The shown()
// test avoids a layout when nothing changes.
void FXMenuCommand::enable() {
    if ((options_ & MENU_HIDE_DISABLED) && !shown()) {
        show();
        recalc();
    }
    FXMenuCaption::enable();
}

// Reverses enable(): the row disappears and the layout is redone, but only under
// MENU_HIDE_DISABLED and only if the entry was showing.
void FXMenuCommand::disable() {
    if ((options_ & MENU_HIDE_DISABLED) && shown()) {
        hide();
        recalc();
    }
    FXMenuCaption::disable();
}

// With MENU_UNDERLINE_ACTIVE the active command keeps the normal colours
// and shows its whole text underlined.
bool FXMenuCommand::showsHighlight() const { return isActive() && !(options_ & MENU_UNDERLINE_ACTIVE); }

// Check and radio are separate state bits, and setting one does not clear the other; draw()
// prefers the check. The early return avoids a repaint when the mark is already set.
void FXMenuCommand::check() {
    if (state_ & MENU_STATE_CHECK) return;
    state_ |= MENU_STATE_CHECK;
    invalidateWhole();
}

void FXMenuCommand::uncheck() {
    if (!(state_ & MENU_STATE_CHECK)) return;
    state_ &= ~MENU_STATE_CHECK;
    invalidateWhole();
}

bool FXMenuCommand::isChecked() const { return (state_ & MENU_STATE_CHECK) != 0; }

// Marks this entry only. Unmarking the others of a radio group is left to whoever sends the
// messages.
void FXMenuCommand::checkRadio() {
    if (state_ & MENU_STATE_RADIO) return;
    state_ |= MENU_STATE_RADIO;
    invalidateWhole();
}

void FXMenuCommand::uncheckRadio() {
    if (!(state_ & MENU_STATE_RADIO)) return;
    state_ &= ~MENU_STATE_RADIO;
    invalidateWhole();
}

bool FXMenuCommand::isRadioChecked() const { return (state_ & MENU_STATE_RADIO) != 0; }

// Changes only the text shown and the space it needs. accel_key_ and its entry in the table stay
// as they are, so the key that fires the command does not change.
void FXMenuCommand::setAccelText(const FXWString& text) {
    if (text == accel_text_) return;
    accel_text_ = text;
    recalc();
    invalidateWhole();
}

// The parent is told to unpost before the target gets its message, so the handler runs after the
// menu was asked to close. The target comes last, and nothing here touches the command after it.
void FXMenuCommand::fire() {
    if (FXWindow* parent = getParent()) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), command_data(1));
    if (target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), command_data(1));
}

// The highlight is taken from the parent's active entry before this one claims it. That also
// happens when this command is disabled: the old highlight goes and no new one appears.
long FXMenuCommand::onEnter(FXObject* sender, FXSelector selector, void* data) {
    FXMenuCaption::onEnter(sender, selector, data);
    if (FXWindow* active = getParent() ? getParent()->activeChild() : nullptr)
        active->dispatchMessage(this, fxsel(SEL_DEACTIVATE, 0), nullptr);
    if (isEnabled()) dispatchMessage(this, fxsel(SEL_ACTIVATE, 0), nullptr);
    return 1;
}

long FXMenuCommand::onLeave(FXObject* sender, FXSelector selector, void* data) {
    FXMenuCaption::onLeave(sender, selector, data);
    dispatchMessage(this, fxsel(SEL_DEACTIVATE, 0), nullptr);
    return 1;
}

// Non-zero data only asks whether the entry takes the highlight.
long FXMenuCommand::onActivate(FXObject*, FXSelector, void* data) {
    if (data) return 1;
    setActive(true);
    // The underline bit follows the active state only under this option. Testing the bit first
    // saves a repaint on repeated activation.
    if ((options_ & MENU_UNDERLINE_ACTIVE) && !(state_ & LABEL_STATE_UNDERLINE_ALL)) {
        state_ |= LABEL_STATE_UNDERLINE_ALL;
        invalidateWhole();
    }
    return 1;
}

// Does not ask whether the command is enabled, so an entry disabled while highlighted can still
// lose its highlight.
long FXMenuCommand::onDeactivate(FXObject*, FXSelector, void*) {
    setActive(false);
    if ((options_ & MENU_UNDERLINE_ACTIVE) && (state_ & LABEL_STATE_UNDERLINE_ALL)) {
        state_ &= ~LABEL_STATE_UNDERLINE_ALL;
        invalidateWhole();
    }
    return 1;
}

// An enabled command claims the press but does nothing with it; the command goes out on the
// release.
long FXMenuCommand::onButtonPress(FXObject*, FXSelector, void*) { return isEnabled() ? 1 : 0; }

// A release over an entry the pointer did not make active closes the menu
// without the command.
long FXMenuCommand::onButtonRelease(FXObject*, FXSelector, void*) {
    // Read before the unpost message, since closing the menu may deactivate the entry and the
    // command would then be lost.
    const bool active = isActive();
    if (!isEnabled()) return 0;
    if (FXWindow* parent = getParent()) parent->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), command_data(1));
    if (active && target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), command_data(1));
    return 1;
}

// Return fires on the press. A disabled command or another key answers 0, which leaves the key
// unhandled.
long FXMenuCommand::onKeyPress(FXObject*, FXSelector, void* data) {
    if (!isEnabled() || !is_enter(data)) return 0;
    fire();
    return 1;
}

// Claims the release that belongs to the Return handled above without firing again, so one
// keystroke sends one command.
long FXMenuCommand::onKeyRelease(FXObject*, FXSelector, void* data) { return isEnabled() && is_enter(data) ? 1 : 0; }

// A disabled command still answers 1, so its hot key is used up without effect. Otherwise the
// highlight is cleared before the menu closes and the command is sent.
long FXMenuCommand::onHotKeyPress(FXObject*, FXSelector, void*) {
    if (!isEnabled()) return 1;
    dispatchMessage(this, fxsel(SEL_DEACTIVATE, 0), nullptr);
    fire();
    return 1;
}

long FXMenuCommand::onHotKeyRelease(FXObject*, FXSelector, void*) { return 1; }

long FXMenuCommand::onCmdCheck(FXObject*, FXSelector, void*) {
    check();
    return 1;
}

long FXMenuCommand::onCmdUncheck(FXObject*, FXSelector, void*) {
    uncheck();
    return 1;
}

long FXMenuCommand::onCmdCheckRadio(FXObject*, FXSelector, void*) {
    checkRadio();
    return 1;
}

long FXMenuCommand::onCmdUncheckRadio(FXObject*, FXSelector, void*) {
    uncheckRadio();
    return 1;
}

// The pointer itself is the value: null unchecks and anything else checks. It is not dereferenced,
// unlike in onCmdSetIntValue.
long FXMenuCommand::onCmdSetValue(FXObject*, FXSelector, void* data) {
    data ? check() : uncheck();
    return 1;
}

// Data points to an integer: 5 checks, 0 unchecks, and a null pointer leaves the mark unchanged.
long FXMenuCommand::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<const int32_t*>(data) ? check() : uncheck();
    return 1;
}

// Reports the check mark alone as 1 or 0; a radio mark does not count. Null data writes nothing.
long FXMenuCommand::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = isChecked() ? 1 : 0;
    return 1;
}

// The accelerator works while the menu is closed: only the enabled flag
// counts, not whether the pane is shown.
long FXMenuCommand::onCmdAccel(FXObject*, FXSelector, void*) {
    if (!(flags_ & FLAG_ENABLED)) return 0;
    // Unlike fire(), this sends no unpost message.
    if (target_) target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), command_data(1));
    return 1;
}
