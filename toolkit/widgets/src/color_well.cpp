// The colour well: its colour and composites, drawing, clicks and keys.
// Dragging, dropping, the selection and pasting are in
// color_well_exchange.cpp.
#include "widgets/color_well.h"

#include <cstring>

#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/color_dialog.h"
#include "widgets/top_window.h"

namespace {

using CWell = FXColorWell;

// Keeps one packed colour with its composites over white and black, paints them as the two halves
// of a swatch, and turns clicks and keys into messages. setRGBA is the common way to change the
// colour after construction, and it keeps the composites in step. The mouse and key handlers send
// clicks and commands to the well itself through tellSelf; the rows with id 0 receive them, and
// their handlers pass them to the target through tellTarget. A double click that the target does
// not take opens the colour dialog, whose reports return through the ID_COLORDIALOG rows.
const FXMapEntry kColorWellMap[] = {
    fxMapRow(SEL_MOTION, 0, &CWell::onMotion),
    fxMapRow(SEL_BEGINDRAG, 0, &CWell::onBeginDrag),
    fxMapRow(SEL_DRAGGED, 0, &CWell::onDragged),
    fxMapRow(SEL_ENDDRAG, 0, &CWell::onEndDrag),
    fxMapRow(SEL_DND_ENTER, 0, &CWell::onDNDEnter),
    fxMapRow(SEL_DND_LEAVE, 0, &CWell::onDNDLeave),
    fxMapRow(SEL_DND_DROP, 0, &CWell::onDNDDrop),
    fxMapRow(SEL_DND_MOTION, 0, &CWell::onDNDMotion),
    fxMapRow(SEL_DND_REQUEST, 0, &CWell::onDNDRequest),
    fxMapRow(SEL_FOCUSIN, 0, &CWell::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &CWell::onFocusOut),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &CWell::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &CWell::onLeftBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &CWell::onMiddleBtnPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &CWell::onMiddleBtnRelease),
    fxMapRow(SEL_CLICKED, 0, &CWell::onClicked),
    fxMapRow(SEL_DOUBLECLICKED, 0, &CWell::onDoubleClicked),
    fxMapRow(SEL_TRIPLECLICKED, 0, &CWell::onTripleClicked),
    fxMapRow(SEL_KEYPRESS, 0, &CWell::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &CWell::onKeyRelease),
    fxMapRow(SEL_UNGRABBED, 0, &CWell::onUngrabbed),
    fxMapRow(SEL_SELECTION_LOST, 0, &CWell::onSelectionLost),
    fxMapRow(SEL_SELECTION_GAINED, 0, &CWell::onSelectionGained),
    fxMapRow(SEL_SELECTION_REQUEST, 0, &CWell::onSelectionRequest),
    fxMapRow(SEL_CHANGED, 0, &CWell::onChanged),
    fxMapRow(SEL_COMMAND, 0, &CWell::onCommand),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &CWell::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &CWell::onQueryHelp),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &CWell::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &CWell::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &CWell::onCmdGetIntValue),
    fxMapRow(SEL_CHANGED, CWell::ID_COLORDIALOG, &CWell::onChgColorDialog),
    fxMapRow(SEL_COMMAND, CWell::ID_COLORDIALOG, &CWell::onCmdColorDialog),
};

// The well's own cursor among the application's.
constexpr int32_t kWellCursor = 1;
// The swatch is this much inside the paddings; the default size adds 19.
constexpr int32_t kWellSwatchInset = 5;
// The double sunken bevel starts here and is two pixels thick, which is why the swatch begins at
// 5. A change to one inset has to be matched in the other.
constexpr int32_t kWellBevelInset = 3;
// Without paddings this leaves a swatch of 19 - 2 * 5 = 9 pixels a side.
constexpr int32_t kWellDefaultSide = 19;

// Space counts here too, so onKeyRelease has to test for it first to give it a different effect
// from the two enter keys.
bool well_activates(uint32_t code) {
    return code == FX_KEYSYM_SPACE || code == FX_KEYSYM_RETURN || code == FX_KEYSYM_KP_ENTER;
}

FXColor well_color_of(const void* data) { return static_cast<FXColor>(reinterpret_cast<uintptr_t>(data)); }

uint32_t well_alpha(FXColor colour) { return colour >> 24; }

// Blends each channel with a grey level, 255 for white or 0 for black, and returns an opaque
// colour. Adding 127 before the division rounds to the nearest whole number. A channel of 200 at
// alpha 128 gives 227 over white and 100 over black; at alpha 255 the channel comes through
// unchanged, and at alpha 0 only the background is left.
FXColor well_composite(FXColor colour, uint32_t under) {
    const uint32_t alpha = well_alpha(colour);
    FXColor result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t channel = (colour >> shift) & 0xFF;
        const uint32_t mixed = (channel * alpha + under * (255 - alpha) + 127) / 255;
        result |= mixed << shift;
    }
    return result;
}

}  // namespace

FX_CLASS_RECORD(FXColorWell, FXFrame, kColorWellMap, std::size(kColorWellMap))

FXColorWell::FXColorWell() { flags_ |= FLAG_ENABLED | FLAG_DROPOK | FLAG_OWNRETURN; }

// The composites are computed from the parameter and not from rgba_, so the order in which the
// members are initialised does not matter.
FXColorWell::FXColorWell(FXWindow* parent, FXColor colour, FXObject* target, uint32_t selector, uint32_t options,
                         int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                         int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom),
      white_(compositeOverWhite(colour)),
      black_(compositeOverBlack(colour)),
      rgba_(colour),
      saved_(colour) {
    flags_ |= FLAG_ENABLED | FLAG_DROPOK | FLAG_OWNRETURN;
    target_ = target;
    message_ = selector;
    setDefaultCursor(getApp()->getDefaultCursor(kWellCursor));
}

FXColor FXColorWell::compositeOverWhite(FXColor colour) { return well_composite(colour, 255); }
FXColor FXColorWell::compositeOverBlack(FXColor colour) { return well_composite(colour, 0); }

// The order of the fields is the stream format: base class, both composites, the colour, then tip
// and help. load has to read them in exactly this order.
void FXColorWell::save(FXStream& store) const {
    FXFrame::save(store);
    store.save(white_).save(black_).save(rgba_);
    store.saveWString(tip_);
    store.saveWString(help_);
}

void FXColorWell::load(FXStream& store) {
    FXFrame::load(store);
    // The composites are read back as stored and not computed again, so they match the colour only
    // if the stream was written with matching values.
    store.load(white_).load(black_).load(rgba_);
    store.loadWString(tip_);
    store.loadWString(help_);
}

void FXColorWell::create() {
    FXFrame::create();
    // A type is registered only while its value is still zero, so a repeated create keeps the
    // existing one. detach sets both back to zero, which makes the next create register them
    // again.
    if (!colorType) colorType = getApp()->registerDragType(FXWString(colorTypeName));
    if (!textType) textType = getApp()->registerDragType(FXWString(textTypeName));
}

void FXColorWell::detach() {
    FXFrame::detach();
    colorType = 0;
    textType = 0;
}

// The frame's border is not counted: the well draws its own.
int32_t FXColorWell::getDefaultWidth() { return padleft_ + padright_ + kWellDefaultSide; }
int32_t FXColorWell::getDefaultHeight(int32_t) { return padtop_ + padbottom_ + kWellDefaultSide; }

bool FXColorWell::canFocus() const { return true; }

void FXColorWell::setRGBA(FXColor colour) {
    // Alpha is forced before the comparison, so in opaque-only mode 0x80112233 counts as
    // 0xFF112233 and causes no repaint if that is already the colour.
    if (isOpaqueOnly()) colour |= 0xFF000000u;
    if (colour == rgba_) return;
    rgba_ = colour;
    // The composites are what draw paints, so they must be renewed with every change of rgba_ and
    // before the repaint. The target is not told here; that is left to the message handlers.
    white_ = compositeOverWhite(colour);
    black_ = compositeOverBlack(colour);
    invalidateWhole();
}

void FXColorWell::setOpaqueOnly(bool opaque) {
    if (opaque) {
        // The option has to be set before setRGBA runs, because setRGBA consults it to force the
        // current colour opaque. Clearing the option later does not bring the lost alpha back.
        options_ |= COLORWELL_OPAQUEONLY;
        setRGBA(rgba_);
    } else {
        options_ &= ~COLORWELL_OPAQUEONLY;
    }
}

void FXColorWell::draw(FXDC& dc, const FXRect&) {
    const int32_t w = width_, h = height_;
    const int32_t pl = padleft_, pr = padright_, pt = padtop_, pb = padbottom_;
    // The four strips fill only the margin around the bevel, since the bevel and the two triangles
    // cover the rest. A windowless well leaves its margin unpainted.
    if (!(flags_ & FLAG_WINDOWLESS)) {
        dc.setForeground(back_color_);
        dc.fillRectangle(0, 0, w, pt + kWellBevelInset);
        dc.fillRectangle(0, pt + kWellBevelInset, pl + kWellBevelInset, h - pt - pb - 2 * kWellBevelInset);
        dc.fillRectangle(w - pr - kWellBevelInset, pt + kWellBevelInset, pr + kWellBevelInset,
                         h - pt - pb - 2 * kWellBevelInset);
        dc.fillRectangle(0, h - pb - kWellBevelInset, w, pb + kWellBevelInset);
    }
    if (hasSelection()) {
        dc.setForeground(border_color_);
        // The selection outline runs one pixel inside the paddings, between the focus rectangle at
        // the edge and the bevel at 3, so all three can be seen together.
        dc.drawRectangle(pl + 1, pt + 1, w - pl - pr - 3, h - pt - pb - 3);
    }
    const auto at = [](int32_t x, int32_t y) { return FXPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)}; };
    const int32_t left = pl + kWellSwatchInset, right = w - pr - kWellSwatchInset;
    const int32_t top = pt + kWellSwatchInset, bottom = h - pb - kWellSwatchInset;
    // The two triangles share the diagonal from bottom left to top right. The upper left one shows
    // the colour over white and the lower right one over black, so an opaque colour looks uniform
    // and a transparent one shows a split.
    const FXPoint upper[3] = {at(left, top), at(left, bottom), at(right, top)};
    dc.setForeground(white_);
    dc.fillPolygon(upper, 3);
    const FXPoint lower[3] = {at(left, bottom), at(right, bottom), at(right, top)};
    dc.setForeground(black_);
    dc.fillPolygon(lower, 3);
    drawDoubleSunkenRectangle(dc, pl + kWellBevelInset, pt + kWellBevelInset, w - pl - pr - 2 * kWellBevelInset,
                              h - pt - pb - 2 * kWellBevelInset);
    if (hasFocus()) drawFocusRectangle(dc, pl, pt, w - pl - pr, h - pt - pb);
}

// Messages.

long FXColorWell::tellSelf(uint32_t type, FXColor colour) {
    // Goes through the message map under id 0 instead of calling the handler directly, so a
    // derived class can take the message with a row of its own.
    return dispatchMessage(this, fxsel(type, 0), reinterpret_cast<void*>(static_cast<uintptr_t>(colour)));
}

long FXColorWell::tellTarget(uint32_t type, FXColor colour) {
    // Zero means not handled, so without a target the callers go on to their default action.
    if (!target_) return 0;
    return target_->dispatchMessage(this, fxsel(type, message_), reinterpret_cast<void*>(static_cast<uintptr_t>(colour)));
}

long FXColorWell::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onFocusIn(sender, selector, data);
    // The focus rectangle is part of draw, so a change of focus needs a repaint; the base class
    // goes first so that the focus state is already updated.
    invalidateWhole();
    return 1;
}

long FXColorWell::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onFocusOut(sender, selector, data);
    invalidateWhole();
    return 1;
}

long FXColorWell::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (isEnabled()) {
        // The grab makes the release arrive here even when the pointer has left the well by then.
        grab();
        // A target that takes the press also prevents the drag, since the flags below are then not
        // set.
        if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
        if (event && event->click_count == 1) {
            // Updates are held off from the press until the release, so the GUI update pass does
            // not change the colour in mid-gesture. Only the first click of a series can start a
            // drag.
            flags_ &= ~FLAG_UPDATE;
            flags_ |= FLAG_WELL_TRYDRAG;
        }
    }
    return 1;
}

long FXColorWell::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 1;
    // Read before the flags are cleared below, because the end of the drag is announced only after
    // the target has had its chance to take the release.
    const bool dragging = (flags_ & FLAG_WELL_DODRAG) != 0;
    ungrab();
    flags_ &= ~(FLAG_WELL_TRYDRAG | FLAG_WELL_DODRAG);
    flags_ |= FLAG_UPDATE;
    if (forward(SEL_LEFTBUTTONRELEASE, data)) return 1;
    if (dragging) dispatchMessage(this, fxsel(SEL_ENDDRAG, 0), data);
    if (!event) return 1;
    switch (event->click_count) {
        case 1:
            tellSelf(SEL_CLICKED, rgba_);
            // A press that moved still counts as a click but not as a command, so dragging the
            // colour away does not also trigger the target's action.
            if (!event->moved) tellSelf(SEL_COMMAND, rgba_);
            break;
        case 2: tellSelf(SEL_DOUBLECLICKED, rgba_); break;
        case 3: tellSelf(SEL_TRIPLECLICKED, rgba_); break;
        default: break;
    }
    return 1;
}

long FXColorWell::onClicked(FXObject*, FXSelector, void*) {
    if (tellTarget(SEL_CLICKED, rgba_)) return 1;
    // A well that already owns the selection does not claim it again. Otherwise the colour is
    // offered both as text and as a colour type, and the count passed must match the array.
    if (!hasSelection()) {
        const FXDragType types[] = {stringType, colorType};
        acquireSelection(types, 2);
    }
    return 1;
}

long FXColorWell::onDoubleClicked(FXObject*, FXSelector, void*) {
    if (tellTarget(SEL_DOUBLECLICKED, rgba_)) return 1;
    if (options_ & COLORWELL_NODIALOG) return 1;
    return openColorDialog();
}

// The dialog reports every choice through the ID_COLORDIALOG rows, so the
// well follows it live; a cancel puts back the colour it had before.
long FXColorWell::openColorDialog() {
    // Kept aside because the dialog's reports overwrite rgba_ while it runs.
    const FXColor before = rgba_;
    FXColorDialog dialog(this, FXWString(Processor::message_text(207)), 0);
    dialog.setTarget(this);
    dialog.setSelector(ID_COLORDIALOG);
    dialog.setRGBA(rgba_);
    dialog.setOpaqueOnly(isOpaqueOnly());
    if (!dialog.execute(PLACEMENT_CURSOR)) {
        // The change must go before the command: onChanged puts the old colour back, while
        // onCommand ignores its argument and reports whatever rgba_ holds at that moment.
        tellSelf(SEL_CHANGED, before);
        tellSelf(SEL_COMMAND, before);
    }
    dialog.destroy();
    return 1;
}

long FXColorWell::onTripleClicked(FXObject*, FXSelector, void*) { return tellTarget(SEL_TRIPLECLICKED, rgba_); }

long FXColorWell::onKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 0;
    if (forward(SEL_KEYPRESS, data)) return 1;
    // The press is only claimed here and the action waits for the release, so a key held down does
    // not repeat it. Other keys return 0 and remain available to others.
    if (event && well_activates(event->code)) {
        flags_ &= ~FLAG_UPDATE;
        return 1;
    }
    return 0;
}

long FXColorWell::onKeyRelease(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    flags_ |= FLAG_UPDATE;
    if (forward(SEL_KEYRELEASE, data)) return 1;
    if (!event) return 0;
    // Space acts like a single click with its command. Return and keypad enter act like a double
    // click, which opens the dialog unless the target or COLORWELL_NODIALOG prevents it.
    if (event->code == FX_KEYSYM_SPACE) {
        tellSelf(SEL_CLICKED, rgba_);
        tellSelf(SEL_COMMAND, rgba_);
        return 1;
    }
    if (well_activates(event->code)) {
        tellSelf(SEL_DOUBLECLICKED, rgba_);
        return 1;
    }
    return 0;
}

long FXColorWell::onChanged(FXObject*, FXSelector, void* data) {
    const FXColor colour = well_color_of(data);
    // An unchanged colour is not reported, which stops a target that sends the same colour back
    // from starting a loop.
    if (colour != rgba_) {
        setRGBA(colour);
        // Reports rgba_ and not the incoming value, so the target sees the colour as setRGBA
        // stored it, with alpha forced where only opaque colours are allowed.
        tellTarget(SEL_CHANGED, rgba_);
    }
    return 1;
}

long FXColorWell::onCommand(FXObject*, FXSelector, void*) { return tellTarget(SEL_COMMAND, rgba_); }

long FXColorWell::onQueryTip(FXObject* sender, FXSelector, void*) {
    // Pressing a button or key clears FLAG_TIP, so the tip is withheld after that. Returning 0
    // leaves the query unanswered.
    if (tip_.isEmpty() || !(flags_ & FLAG_TIP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip_);
    return 1;
}

long FXColorWell::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_);
    return 1;
}

long FXColorWell::onCmdSetValue(FXObject*, FXSelector, void* data) {
    // Here the data is the colour itself, while ID_SETINTVALUE below passes the address of one.
    // Neither handler tells the target.
    setRGBA(well_color_of(data));
    return 1;
}

long FXColorWell::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    // A null address leaves the colour unchanged.
    if (data) setRGBA(*static_cast<const FXColor*>(data));
    return 1;
}

long FXColorWell::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<FXColor*>(data) = rgba_;
    return 1;
}

// The colour dialog's reports while it runs.

long FXColorWell::onChgColorDialog(FXObject*, FXSelector, void* data) {
    // Updates stay off while the dialog is still sending changes, so the update pass does not
    // overwrite the colour being tried. onCmdColorDialog turns them on again once a choice is
    // made.
    flags_ &= ~FLAG_UPDATE;
    setRGBA(well_color_of(data));
    tellTarget(SEL_CHANGED, well_color_of(data));
    return 1;
}

long FXColorWell::onCmdColorDialog(FXObject*, FXSelector, void* data) {
    setRGBA(well_color_of(data));
    // The target hears of the choice before updates resume, so it can already hold the new colour
    // when the next update pass asks for it.
    tellTarget(SEL_COMMAND, well_color_of(data));
    flags_ |= FLAG_UPDATE;
    return 1;
}
