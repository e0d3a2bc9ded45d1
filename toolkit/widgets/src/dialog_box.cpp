// Dialog boxes: the modal run, accept and cancel, close as cancel, and the
// keys a dialog adds: Escape, and plain letters as Alt mnemonics.
#include "widgets/dialog_box.h"

#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"

namespace {

const FXMapEntry kDialogBoxMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &FXDialogBox::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXDialogBox::onKeyRelease),
    fxMapRow(SEL_CLOSE, 0, &FXDialogBox::onClose),
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_CANCEL, &FXDialogBox::onCmdCancel),
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_ACCEPT, &FXDialogBox::onCmdAccept),
};

// Set by nothing in the toolkit; cleared before a plain key is offered.
constexpr uint32_t kDialogKeysymMark = 0x80000000;

}  // namespace

FX_CLASS_RECORD(FXDialogBox, FXTopWindow, kDialogBoxMap, std::size(kDialogBoxMap))

FXDialogBox::FXDialogBox() = default;

FXDialogBox::FXDialogBox(FXApp* app, const FXWString& title, uint32_t options, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t pad_left, int32_t pad_right, int32_t pad_top, int32_t pad_bottom,
                         int32_t hspacing, int32_t vspacing)
    : FXTopWindow(app, title, nullptr, nullptr, options, x, y, width, height, pad_left, pad_right, pad_top,
                  pad_bottom, hspacing, vspacing) {}

FXDialogBox::FXDialogBox(FXWindow* owner, const FXWString& title, uint32_t options, int32_t x, int32_t y,
                         int32_t width, int32_t height, int32_t pad_left, int32_t pad_right, int32_t pad_top,
                         int32_t pad_bottom, int32_t hspacing, int32_t vspacing)
    : FXTopWindow(owner, title, nullptr, nullptr, options, x, y, width, height, pad_left, pad_right, pad_top,
                  pad_bottom, hspacing, vspacing) {}

FXDialogBox::~FXDialogBox() = default;

// Blocks until a handler calls stopModal for this dialog, and returns the code given there: 1 from
// accept, 0 from cancel. Without an application no loop runs and the answer is 0, the same as a
// cancel. The window is created before it is placed and destroyed only after the loop has ended.
int32_t FXDialogBox::execute(uint32_t placement) {
    create();
    showPlaced(placement);
    const int32_t code = app_ ? app_->runModalForWindow(this) : 0;
    destroy();
    return code;
}

long FXDialogBox::onCmdAccept(FXObject*, FXSelector, void*) {
    // Ends the loop that execute is waiting in; the 1 becomes its return value.
    if (app_) app_->stopModal(this, 1);
    hide();
    return 1;
}

long FXDialogBox::onCmdCancel(FXObject*, FXSelector, void*) {
    if (app_) app_->stopModal(this, 0);
    hide();
    return 1;
}

long FXDialogBox::onClose(FXObject*, FXSelector, void*) {
    // The target is asked first, and a nonzero answer means it has dealt with the close, so the
    // dialog stays as it is. Otherwise the close becomes an ID_CANCEL command sent through the
    // message map, and ends in onCmdCancel unless a derived class maps that command itself.
    if (!target_ || !target_->dispatchMessage(this, fxsel(SEL_CLOSE, message_), nullptr))
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_CANCEL), nullptr);
    return 1;
}

long FXDialogBox::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    // The shell's handling comes first, so a key it consumes, Escape included, never closes the
    // dialog or triggers a mnemonic.
    if (FXShell::onKeyPress(sender, selector, data)) return 1;
    auto* event = static_cast<FXEvent*>(data);
    if (!event) return 0;
    if (event->code == FX_KEYSYM_ESCAPE) {
        // Sent as a close rather than a cancel, so the target can refuse Escape just as it can
        // refuse the window's close.
        dispatchMessage(this, fxsel(SEL_CLOSE, 0), nullptr);
        return 1;
    }
    FXWindow* shell = getShell();
    FXAccelTable* table = shell ? shell->getAccelTable() : nullptr;
    if (!table) return 0;
    // Text above 0x20 leaves out space and control characters. A plain "o" (0x6F) gets the Alt bit
    // and so matches an Alt+O entry in the shell's table. The event is changed in place, so the
    // caller sees the added bit too.
    if (!(event->state & FX_STATE_CONTROL) && !event->text.isEmpty() && event->text.charAt(0) > 0x20) {
        event->code &= ~kDialogKeysymMark;
        event->state |= FX_STATE_ALT;
    }
    return table->onKeyPress(sender, selector, event) ? 1 : 0;
}

long FXDialogBox::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    if (FXShell::onKeyRelease(sender, selector, data)) return 1;
    auto* event = static_cast<FXEvent*>(data);
    if (!event) return 0;
    // The press has already sent the close; the release is only swallowed.
    if (event->code == FX_KEYSYM_ESCAPE) return 1;
    FXWindow* shell = getShell();
    FXAccelTable* table = shell ? shell->getAccelTable() : nullptr;
    if (!table) return 0;
    // Marked with Alt like the press, so that the release of a mnemonic key is looked up under the
    // same combination.
    if (!(event->state & FX_STATE_CONTROL)) {
        event->code &= ~kDialogKeysymMark;
        event->state |= FX_STATE_ALT;
    }
    return table->onKeyRelease(sender, selector, event) ? 1 : 0;
}
