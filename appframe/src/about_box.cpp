// The about box, the one-button box with its own suppression, and the
// file-name prompt that chooses nothing.
#include "appframe/about_box.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "appframe/message_box.h"
#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "runtime/message_catalogue.h"
#include "toolkit/diagnostics.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/frame.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/mdi_child.h"
#include "widgets/top_window.h"
#include "widgets/vertical_frame.h"

namespace {

// Both ids from 69 to 70 arrive at onButton, which works out from the selector's id which answer
// was given.
const FXMapEntry kUpdateMessageBoxMap[] = {
    fxMapRow(SEL_COMMAND, FXQUpdateMessageBox::ID_DONTSHOW, &FXQUpdateMessageBox::onDontShow),
    fxMapRange(SEL_COMMAND, 69, 70, &FXQUpdateMessageBox::onButton),
};

constexpr uint32_t kAboutBoxOptions = DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE;

// Pairs an ABOUT_ flag with the catalogue number of the word it adds to the name.
struct Edition {
    uint32_t flag;
    int message;
};
// In the order the words follow the name.
constexpr Edition kEditions[] = {
    {ABOUT_ENTERPRISE, 445}, {ABOUT_PROFESSIONAL, 440}, {ABOUT_PERSONAL, 443}, {ABOUT_HOME, 444},
    {ABOUT_SERVER, 441},     {ABOUT_TECHNICIAN, 446},   {ABOUT_WORKSTATION, 442},
};

// The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any
// int32_t.
FXWString decimal(int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    return FXWString(digits, -1, US_INV);
}

// Climbs from the owner through its own owners to the first window on screen, so the box isn't
// tied to a hidden one; if none is shown, the root window serves. The owner must not be null, as
// the fallback asks it for the application.
FXWindow* update_box_owner(FXWindow* owner) {
    for (FXWindow* window = owner; window; window = window->getOwner())
        if (window->shown()) return window;
    FXApp* app = owner->getApp();
    if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(app)) return quorvel->getRootWindow();
    return app->getRootWindow();
}

}  // namespace

FXQAboutTexts composeAboutTexts(const FXWString& name, uint32_t flags, int32_t major, int32_t minor, int32_t number,
                                const FXWString& extra) {
    // Two spellings of the name grow side by side: name_a goes into the body and may carry the
    // registered sign, name_b goes into the title without it.
    FXWString name_a = name;
    FXWString name_b = name;
    if (flags & ABOUT_REGISTERED) name_a.append(u'\u00AE');
    // More than one edition flag may be set; the words then follow in table order, whatever the
    // bit values. ABOUT_SERVER with ABOUT_HOME adds message 444 first, then 441.
    for (const Edition& edition : kEditions) {
        if (!(flags & edition.flag)) continue;
        const FXWString word(Processor::message_text(edition.message));
        name_a.append(u' ').append(word);
        name_b.append(u' ').append(word);
    }
    FXWString version;
    // For major 3 and minor 1 this gives the word of message 11 followed by "3.1" and a blank.
    // Without version flags the string stays empty and is still passed to the pattern.
    if (flags & ABOUT_VERSION) {
        version.append(FXWString(Processor::message_text(11))).append(u' ');
        version.append(decimal(major)).append(u'.').append(decimal(minor)).append(u' ');
    }
    if (flags & ABOUT_MAJOR) version.append(decimal(major)).append(u' ');
    FXQAboutTexts texts;
    texts.title = FXWString(Processor::format_message_text(210, name_b));
    // The 0 or 1 ahead of extra tells the pattern whether there is extra text to show.
    texts.text = FXWString(
        Processor::format_message_text(209, name_a, version, number, extra.isEmpty() ? 0 : 1, extra));
    return texts;
}

void buildMessageBox(FXWindow* owner, const FXWString& name, uint32_t flags, int32_t major, int32_t minor,
                     int32_t number, FXIcon* icon, const FXWString& extra) {
    const FXQAboutTexts texts = composeAboutTexts(name, flags, major, minor, number, extra);
    FXQMessageBox box(owner, texts.title, texts.text, MBOX_OK, icon, kAboutBoxOptions, FXWString(), false,
                      FXWString());
    box.execute(PLACEMENT_OWNER);
}

int32_t chooseFileName(FXWindow*, FXWString&, const FXWString&, bool) { return 0; }

FX_CLASS_RECORD(FXQUpdateMessageBox, FXDialogBox, kUpdateMessageBoxMap, std::size(kUpdateMessageBoxMap))

FXQUpdateMessageBox::FXQUpdateMessageBox(FXWindow* owner, const FXWString& caption, const FXWString& text,
                                         bool offer, const FXWString&)
    : FXDialogBox(owner, caption,
                  kAboutBoxOptions | (owner && owner == owner->getApp()->FXApp::getRootWindow() ? DECOR_MENU : 0),
                  0, 0, 0, 0, 10, 10, 10, 10, 4, 4) {
    // Makes the first getDefaultWidth call even out the buttons before it measures the box.
    flags_ |= FLAG_RECALC;
    auto* column = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* inner = new FXVerticalFrame(column, FRAME_LINE | LAYOUT_FILL_X);
    auto* view = new FXQTextView(inner, nullptr, 0, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    view->setText(text);
    if (offer)
        new FXCheckButton(column, FXWString(Processor::message_text(1035)), this, ID_DONTSHOW, ICON_BEFORE_TEXT, 0,
                          0, 0, 0, 2, 2, 2, 2);
    button_row_ = new FXHorizontalFrame(column,
                                        PACK_UNIFORM_WIDTH | PACK_UNIFORM_HEIGHT | LAYOUT_FILL_Y | LAYOUT_BOTTOM |
                                            LAYOUT_CENTER_X,
                                        0, 0, 0, 0, 20, 20, 0, 0, 20, 4);
    // The fixed width starts at 0; equalizeButtons supplies the real one, so it has to run before
    // the row is measured or laid out.
    new FXButton(button_row_, FXWString(Processor::message_text(125)), nullptr, this, ID_CLOSE_BUTTON,
                 ICON_BEFORE_TEXT | FRAME_THICK_RAISED | LAYOUT_FIX_WIDTH, 0, 0, 0, 0, 5, 5, 2, 2);
}

FXQUpdateMessageBox::~FXQUpdateMessageBox() = default;

// The first pass finds the widest default width, with kMinButtonWidth as the floor, and the second
// gives that width to every button in the row. Clearing FLAG_RECALC keeps getDefaultWidth from
// repeating the work.
void FXQUpdateMessageBox::equalizeButtons() {
    int32_t width = FXQMessageBox::kMinButtonWidth;
    for (FXWindow* button = button_row_->getFirst(); button; button = button->getNext())
        width = std::max(width, button->getDefaultWidth());
    for (FXWindow* button = button_row_->getFirst(); button; button = button->getNext()) button->setWidth(width);
    flags_ &= ~FLAG_RECALC;
}

// The buttons get their widths first because the base layout places them by those widths.
void FXQUpdateMessageBox::layout() {
    equalizeButtons();
    FXDialogBox::layout();
    flags_ &= ~FLAG_DIRTY;
}

// Long text may not stretch the box past kWrapWidth; only a button row that needs more room can.
// With the constructor's side padding of 10 each, the row counts as its own width plus 20.
int32_t FXQUpdateMessageBox::getDefaultWidth() {
    if (flags_ & FLAG_RECALC) equalizeButtons();
    const int32_t width = FXDialogBox::getDefaultWidth();
    if (width <= FXQMessageBox::kWrapWidth) return width;
    return std::max(FXQMessageBox::kWrapWidth, button_row_->getDefaultWidth() + pad_left_ + pad_right_);
}

// The check state travels in the data pointer itself, non-null meaning ticked. It is only
// remembered here; run stores it once the box has closed.
long FXQUpdateMessageBox::onDontShow(FXObject*, FXSelector, void* data) {
    ticked_ = data != nullptr;
    return 0;
}

long FXQUpdateMessageBox::onButton(FXObject*, FXSelector selector, void*) {
    const uint32_t answer = fxselid(selector) - ID_BUTTON_BASE;
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(answer));
    // A target that handles the message keeps the box open and the modal loop running. Otherwise
    // the answer passed to stopModal becomes the result of execute.
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), data)) return 1;
    getApp()->stopModal(this, static_cast<int32_t>(answer));
    hide();
    return 1;
}

// Shows the box modally and returns its answer, or MBOX_CANCEL without showing anything when the
// registry holds 1 under the request's key.
int32_t FXQUpdateMessageBox::run(const request& request) {
    if (!request.owner) fxfatal("FXQUpdateMessageBox::run: no owner window.\n");
    // Carries the request in and the answer out through the single void pointer that in_gui
    // accepts.
    struct Call {
        const FXQUpdateMessageBox::request* request;
        int32_t answer;
    } call{&request, 0};
    // The settings belong to the GUI thread: read and written in GUI context.
    auto in_gui = [](void* data) -> int32_t {
        auto* c = static_cast<Call*>(data);
        const FXQUpdateMessageBox::request& asked = *c->request;
        FXApp* app = asked.owner->getApp();
        FXRegistry* registry = app->getRegistry();
        // With an empty key or no registry there is nothing to look up, so the box is shown.
        if (!asked.key.isEmpty() && registry &&
            registry->readIntEntry(FXQMessageBox::dontShowSection(), asked.key, 0) == 1) {
            c->answer = MBOX_CANCEL;
            return 0;
        }
        FXQUpdateMessageBox box(update_box_owner(asked.owner), asked.caption, asked.text, asked.offer != 0,
                                asked.key);
        // The wait cursor is lifted while the user answers, and the value returned here puts it
        // back afterwards.
        const int32_t waiting = app->endWaitCursor(true);
        c->answer = box.execute(PLACEMENT_SCREEN);
        app->beginWaitCursor(waiting);
        if (box.isTicked() && !asked.key.isEmpty() && registry)
            registry->writeIntEntry(FXQMessageBox::dontShowSection(), asked.key, 1);
        return 0;
    };
    // An FXQuorvelApp runs the work through callGuiLocked; with any other application it runs
    // directly on the calling thread.
    if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(request.owner->getApp()))
        quorvel->callGuiLocked(in_gui, &call);
    else
        in_gui(&call);
    return call.answer;
}
