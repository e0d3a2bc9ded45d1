// Message boxes: the window tree, the button row and its equal widths, the
// width rule for long texts, the answers, the runs from any thread with
// the "DontShow" settings, and the text of framework messages.
#include "appframe/message_box.h"

#include <algorithm>
#include <iterator>

#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "runtime/message_catalogue.h"
#include "runtime/message_code.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/diagnostics.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/mdi_child.h"
#include "widgets/scroll_area.h"
#include "widgets/top_window.h"
#include "widgets/vertical_frame.h"

namespace {

// One range row serves the whole button row, because each button's id is ID_BUTTON_BASE plus its
// flag.
const FXMapEntry kMessageBoxMap[] = {
    fxMapRow(SEL_COMMAND, FXQMessageBox::ID_DONTSHOW, &FXQMessageBox::onDontShow),
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_CANCEL, &FXQMessageBox::onCancel),
    fxMapRange(SEL_COMMAND, FXQMessageBox::ID_FIRST_BUTTON, FXQMessageBox::ID_LAST_BUTTON, &FXQMessageBox::onButton),
};

constexpr uint32_t kBoxOptions = DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE;
// The cancel answer: Escape and closing give it, with or without a button.
constexpr uint32_t kCancelAnswer = MBOX_CANCEL;
// Used both to build the column and by fitText to work out the room left, so the two must stay the
// same.
constexpr int32_t kBoxRowSpacing = 4;
constexpr FXColor kPictureTransparent = 0xFF000000;
// The number of captions the extra text can supply, one for each entry with message -1.
constexpr int32_t kFreeButtons = 4;

struct BoxButton {
    uint32_t flag;
    int message;  // catalogue caption; -1: a field of the extra text
};

// The row's order, left to right.
constexpr BoxButton kRowButtons[] = {
    {MBOX_OK, 127},          {MBOX_YES, 149},    {MBOX_YES_TO_ALL, 132}, {MBOX_SKIP, 133},
    {MBOX_RETRY, 135},       {MBOX_IGNORE, 119}, {MBOX_IGNORE_ALL, 120}, {MBOX_NO, 124},
    {MBOX_CANCEL, 94},       {MBOX_FREE_1, -1},  {MBOX_FREE_2, -1},      {MBOX_FREE_3, -1},
    {MBOX_FREE_4, -1},
};

struct BoxType {
    const char* picture;
    int title;
    uint32_t buttons;  // when the request names none
    char16_t letter;
};

// The order is fixed by the type values, as box_type takes row type - 1: type 3 is the
// confirmation, with No and Yes as its buttons.
const BoxType kBoxTypes[] = {
    {"box_error.png", Processor::message_number(1032), MBOX_OK, u'E'},
    {"box_information.png", Processor::message_number(1033), MBOX_OK, u'I'},
    {"box_confirmation.png", Processor::message_number(1031), MBOX_NO | MBOX_YES, u'C'},
    {"box_warning.png", Processor::message_number(1034), MBOX_OK, u'W'},
};

// Null means the flags name no known type; the box then gets no picture, no default title and no
// default buttons, and formatText no letter.
const BoxType* box_type(uint32_t flags) {
    const uint32_t type = flags & MBOX_TYPE_MASK;
    return type >= MBOX_ERROR && type <= MBOX_WARNING ? &kBoxTypes[type - 1] : nullptr;
}

FXIcon* box_picture(FXApp* app, const char* name) {
    // An unknown picture name is not an error: the box simply appears without an icon.
    const FXBuiltinPicture* picture = fxbuiltinpicture(name);
    if (!app || !picture) return nullptr;
    return app->createPNGIcon(picture->data, picture->size, 0, kPictureTransparent);
}

// The window a box belongs to: the first shown one up the owner chain,
// else the application's window for dialogs.
FXWindow* shown_owner(FXWindow* owner) {
    // A box owned by a hidden window is thus tied to something the user can see. The owner itself
    // must not be null, as it is used again after the loop.
    for (FXWindow* window = owner; window; window = window->getOwner())
        if (window->shown()) return window;
    FXApp* app = owner->getApp();
    if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(app)) return quorvel->getRootWindow();
    return app->getRootWindow();
}

// Carries the request in and the answer out through the single data pointer of a GUI call. It lies
// on the stack of the calling thread, which waits for the call to finish.
struct BoxCall {
    const FXQMessageBox::request* request;
    uint32_t answer;
};

bool suppressed(FXApp* app, const FXQMessageBox::request& request) {
    // A box can be skipped only if it offers the choice and has a key to store it under. The
    // stored entry must be exactly 1; a missing one reads as 0.
    if (!(request.flags & MBOX_OFFER_DONTSHOW) || request.key.isEmpty()) return false;
    FXRegistry* registry = app->getRegistry();
    return registry && registry->readIntEntry(FXQMessageBox::dontShowSection(), request.key, 0) == 1;
}

}  // namespace

FX_CLASS_RECORD(FXQMessageBox, FXDialogBox, kMessageBoxMap, std::size(kMessageBoxMap))

FXQMessageBox::FXQMessageBox(FXWindow* owner, const FXWString& caption, const FXWString& text, uint32_t buttons,
                             FXIcon* icon, uint32_t options, const FXWString& extra, bool offer, const FXWString&)
    : FXDialogBox(owner, caption,
                  options | (owner && owner == owner->getApp()->FXApp::getRootWindow() ? DECOR_MENU : 0), 0, 0, 0,
                  0, 10, 10, 10, 10, 4, 4) {
    // Marks the row for equalising.
    flags_ |= FLAG_RECALC;
    auto* column = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, kBoxRowSpacing,
                                       kBoxRowSpacing);
    text_row_ = new FXHorizontalFrame(column, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    new FXLabel(text_row_, FXWString(), icon, ICON_BEFORE_TEXT | LAYOUT_CENTER_Y, 0, 0, 0, 0, 2, 2, 2, 2);
    // Starts without a vertical scroller, since the box normally grows to the height of its text;
    // fitText allows one when the box is made too low.
    text_view_ = new FXQTextView(text_row_, nullptr, 0,
                                 TEXTVIEW_BASECOLOR | VSCROLLER_NEVER | LAYOUT_FILL_X | LAYOUT_CENTER_Y);
    text_view_->setText(text);
    if (offer) {
        auto* line = new FXHorizontalFrame(column, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        new FXCheckButton(line, FXWString(Processor::message_text(1035)), this, ID_DONTSHOW,
                          ICON_BEFORE_TEXT | LAYOUT_CENTER_Y | LAYOUT_CENTER_X, 0, 0, 0, 0, 2, 2, 2, 2);
    }
    button_row_ = new FXHorizontalFrame(column,
                                        PACK_UNIFORM_WIDTH | PACK_UNIFORM_HEIGHT | LAYOUT_FILL_Y | LAYOUT_BOTTOM |
                                            LAYOUT_CENTER_X,
                                        0, 0, 0, 0, 20, 20, 0, 0, 20, 4);
    // Counts the free buttons passed so far, including those not wanted, so each keeps its own
    // field of the extra text. With extra "A", "B", "C" split by tabs and free buttons 1 and 3
    // set, the captions are "A" and "C".
    int32_t free_field = 0;
    for (const BoxButton& entry : kRowButtons) {
        const bool free_button = entry.message < 0;
        if (!(buttons & entry.flag)) {
            if (free_button) ++free_field;
            continue;
        }
        const FXWString caption_text =
            free_button ? extra.section(free_field++, u'\t') : FXWString(Processor::message_text(entry.message));
        const int32_t side = free_button ? 0 : 5;
        // The fixed width is still 0 here and is set by equalizeButtons. The flag in the id is
        // what onButton turns back into the answer.
        new FXButton(button_row_, caption_text, nullptr, this, ID_BUTTON_BASE + entry.flag,
                     ICON_BEFORE_TEXT | FRAME_THICK_RAISED | LAYOUT_FIX_WIDTH, 0, 0, 0, 0, side, side, 2, 2);
    }
    // Nine catalogue buttons and the free ones; a row added to the table has to be counted here.
    static_assert(std::size(kRowButtons) == 9 + kFreeButtons);
    // The upper bits of buttons hold the index of the default button, counted among the buttons
    // created, not the table rows. With Yes and No, index 0 is Yes, which comes first in the row.
    if (FXWindow* chosen = button_row_->childAtIndex(static_cast<int32_t>(buttons >> MBOX_DEFAULT_SHIFT)))
        chosen->setDefault(1);
}

FXQMessageBox::~FXQMessageBox() = default;

FXQMessageBox* FXQMessageBox::build(FXWindow* owner, uint32_t flags, const FXWString& text, const FXWString& caption,
                                    uint32_t buttons, const FXWString& extra, const FXWString& key) {
    if (!owner) fxfatal("FXQMessageBox::build: no owner window.\n");
    FXIcon* icon = nullptr;
    FXWString title = caption;
    // The type only fills gaps: a caption or buttons given by the caller stay as they are.
    if (const BoxType* type = box_type(flags)) {
        icon = box_picture(owner->getApp(), type->picture);
        if (title.isEmpty()) title = FXWString(Processor::message_text(type->title));
        // Or-ing keeps the default index in the upper bits, so a caller may choose a default
        // without naming buttons.
        if (!(buttons & MBOX_BUTTONS_MASK)) buttons |= type->buttons;
    }
    // The tick flag among the buttons also asks for the check box, not just the offer flag.
    const bool offer = (flags & MBOX_OFFER_DONTSHOW) || (buttons & MBOX_DONTSHOW_TICKED);
    return new FXQMessageBox(owner, title, text, buttons, icon, kBoxOptions, extra, offer, key);
}

// May be called from any thread. The work goes to the GUI through callGuiLocked, and the answer
// comes back in the BoxCall rather than as the call's own result.
uint32_t FXQMessageBox::execute(const request& request) {
    if (!request.owner) fxfatal("FXQMessageBox::execute: no owner window.\n");
    FXApp* app = request.owner->getApp();
    BoxCall call{&request, 0};
    // The settings belong to the GUI thread: the suppression is read in GUI
    // context too.
    auto run = [](void* data) -> int32_t {
        auto* box_call = static_cast<BoxCall*>(data);
        const FXQMessageBox::request& asked = *box_call->request;
        // A suppressed box answers plain MBOX_OK, without the ticked bit.
        box_call->answer = suppressed(asked.owner->getApp(), asked) ? MBOX_OK : runInGui(asked);
        return 0;
    };
    // An application of another class has no such call, so there the box runs directly and the
    // caller must already be in GUI context.
    if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(app))
        quorvel->callGuiLocked(run, &call);
    else
        run(&call);
    return call.answer;
}

// Must run in GUI context. It does not look at the stored setting, so a call straight to here
// shows the box even if the user has turned it off.
uint32_t FXQMessageBox::runInGui(const request& request) {
    if (!request.owner) fxfatal("FXQMessageBox::runInGui: no owner window.\n");
    FXQMessageBox* box = build(shown_owner(request.owner), request.flags, request.text, request.caption,
                               request.buttons, request.extra, request.key);
    uint32_t answer = static_cast<uint32_t>(box->execute(PLACEMENT_OWNER));
    if (box->isTicked()) {
        // Only OK is stored, because a suppressed box later answers OK; remembering a No would
        // turn it into its opposite.
        if (answer == MBOX_OK && !request.key.isEmpty()) {
            if (FXRegistry* registry = box->getApp()->getRegistry())
                registry->writeIntEntry(dontShowSection(), request.key, 1);
        }
        // The bit is added whatever the answer, so callers that offer the check box have to mask
        // it out before comparing.
        answer |= MBOX_DONTSHOW_TICKED;
    }
    delete box;
    return answer;
}

int32_t FXQMessageBox::execute(uint32_t placement) {
    FXApp* app = getApp();
    // The wait cursor is taken off while the user has to answer, and the count returned here is
    // put back afterwards, so nested wait states survive the box.
    const int32_t waiting = app->endWaitCursor(true);
    const int32_t code = FXDialogBox::execute(placement);
    app->beginWaitCursor(waiting);
    return code;
}

// Two passes: the first finds the widest caption, with kMinButtonWidth as the floor, the second
// gives that width to all. Captions needing 70 and 130 both get 130 if the floor is no higher.
void FXQMessageBox::equalizeButtons() {
    int32_t width = kMinButtonWidth;
    for (FXWindow* button = button_row_->getFirst(); button; button = button->getNext())
        width = std::max(width, button->getDefaultWidth());
    for (FXWindow* button = button_row_->getFirst(); button; button = button->getNext()) button->setWidth(width);
    flags_ &= ~FLAG_RECALC;
}

void FXQMessageBox::fitText() {
    const uint32_t hints = text_row_->getLayoutHints();
    const bool fixed = (hints & LAYOUT_FIX_HEIGHT) != 0;
    // The full height is measured only while the text row is free. Once its height is fixed, the
    // default height would reflect the reduced row and the box could not tell when the text fits
    // again.
    if (!fixed) full_height_ = getDefaultHeight(width_);
    // Either the box has no real height yet or the whole text fits; a row fixed earlier is
    // released and its scroller switched off again.
    if (height_ < 2 || height_ >= full_height_) {
        if (fixed) {
            text_row_->setLayoutHints(hints & ~LAYOUT_FIX_HEIGHT);
            text_view_->setScrollStyle(text_view_->getScrollStyle() | VSCROLLER_NEVER);
        }
        return;
    }
    FXWindow* column = text_row_->getParent();
    const int32_t inner = width_ - pad_left_ - pad_right_;
    // What the other shown rows leave over goes to the text. At height 300 the paddings of 10
    // leave 280, and a button row of 30 with its spacing of 4 leaves 246.
    int32_t room = height_ - pad_top_ - pad_bottom_;
    for (FXWindow* child = column->getFirst(); child; child = child->getNext())
        if (child != text_row_ && child->shown()) room -= child->getDefaultHeight(inner) + kBoxRowSpacing;
    // A very low box could make the room negative, so one pixel is kept.
    text_row_->setHeight(std::max(room, 1));
    text_row_->setLayoutHints(hints | LAYOUT_FIX_HEIGHT);
    text_view_->setScrollStyle(text_view_->getScrollStyle() & ~VSCROLLER_NEVER);
}

// The button widths and the text row's hints feed the base layout, so both must be settled before
// it places the children.
void FXQMessageBox::layout() {
    equalizeButtons();
    fitText();
    FXDialogBox::layout();
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXQMessageBox::getDefaultWidth() {
    // Before the first layout the buttons still have width 0, and the row would be measured too
    // narrow.
    if (flags_ & FLAG_RECALC) equalizeButtons();
    const int32_t width = FXDialogBox::getDefaultWidth();
    // A narrow box keeps its natural width. A wide one is held to kWrapWidth and its text wraps,
    // unless the button row needs more, since buttons cannot wrap.
    if (width <= kWrapWidth) return width;
    return std::max(kWrapWidth, button_row_->getDefaultWidth() + pad_left_ + pad_right_);
}

long FXQMessageBox::onDontShow(FXObject*, FXSelector, void* data) {
    // The check button's new state comes as the data pointer, non-null for ticked. It is only
    // noted here; runInGui acts on it after the box has closed.
    ticked_ = data != nullptr;
    return 0;
}

long FXQMessageBox::onButton(FXObject*, FXSelector selector, void*) {
    return answer(fxselid(selector) - ID_BUTTON_BASE);
}

long FXQMessageBox::onCancel(FXObject*, FXSelector, void*) { return answer(kCancelAnswer); }

long FXQMessageBox::answer(uint32_t value) {
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    // A target that handles the message takes the answer over, and the box neither ends its modal
    // run nor hides. Otherwise the value becomes the result of execute.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), data)) return 1;
    getApp()->stopModal(this, static_cast<int32_t>(value));
    hide();
    return 1;
}

FXWString FXQMessageBox::formatText(uint32_t type, uint32_t facility, uint32_t number, const FXWString& heading,
                                    const FXWString& text) {
    const BoxType* kind = box_type(type);
    const FXWString letter = kind ? FXWString(kind->letter) : FXWString();
    FXWString code;
    // Facility and number both 0 mean there is no code to show.
    if (facility != 0 || number != 0) {
        static const char kHex[] = "0123456789ABCDEF";
        const uint32_t value = Processor::make_message_code(facility, number);
        // Takes four bits at a time from the top, so there are always eight digits: 0x1A is
        // written as 0000001A.
        for (int shift = 28; shift >= 0; shift -= 4) code.append(static_cast<char16_t>(kHex[(value >> shift) & 0xF]));
    }
    FXWString head = heading;
    // The heading is set in bold only when a text follows it; alone it stays plain.
    if (!text.isEmpty()) head.insert(0, FXWString(u"<bold>"));
    // The 0 or 1 before the code and before the text tells the template whether that part is
    // present.
    return FXWString(Processor::format_message_text(212, code.isEmpty() ? 0 : 1, code, head, text.isEmpty() ? 0 : 1,
                                                    text, letter));
}

// Reading and writing the setting both take the section from here, so they cannot drift apart.
const char16_t* FXQMessageBox::dontShowSection() { return u"DontShow"; }
