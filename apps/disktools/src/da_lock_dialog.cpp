/*
 * Asks the user what to do when a volume cannot be locked or an object is in use, and turns the
 * pressed button into an answer for the disk layer. onDiskLockFailed picks the answers that make
 * sense, passes them as bits in the dialog's flags and runs it modally. The constructor builds one
 * button per bit set, and onAnswer ends the modal loop with a small number that onDiskLockFailed
 * maps to a LOCK_ANSWER value. The progress window and the wait cursor are put aside for the
 * question and brought back afterwards.
 */
#include "disktools/da_lock_dialog.h"

#include <algorithm>
#include <iterator>

#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "da_app_calls.h"
#include "diskaccess/front.h"
#include "disktools/da_app.h"
#include "disktools/da_pending_dialog.h"
#include "runtime/message_catalogue.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/vertical_frame.h"

namespace {

// One range row serves all the answer buttons; an answer with an id outside the range would never
// reach onAnswer.
const FXMapEntry kLockDialogMap[] = {
    fxMapRange(SEL_COMMAND, FXQDaLockDialog::ID_ANSWER_CANCEL, FXQDaLockDialog::ID_ANSWER_LAST,
               &FXQDaLockDialog::onAnswer),
    fxMapRow(SEL_COMMAND, FXQDaLockDialog::ID_TEXT, &FXQDaLockDialog::onTextCommand),
};

struct LockButtonRow {
    // The flag that asks for this button; a row whose bit is missing from the dialog's flags is
    // passed over.
    uint32_t bit;
    // The button's message id, from which onAnswer derives the answer. Rows may share one: those
    // with 71 all give the same answer and differ only in caption, so the caller must know which
    // of them it offered.
    uint32_t id;
    // A message number, turned into text only when the button is built.
    int label;
    int in_use_label;  // the caption where the text is about an object in use
    const char* icon;
};
// In the order of the buttons.
constexpr LockButtonRow kLockButtons[] = {
    {FXQDaLockDialog::LOCK_RETRY, 69, Processor::message_number(907), Processor::message_number(1663),
     "lock_retry.png"},
    {FXQDaLockDialog::LOCK_DISMOUNT_RETRY, 70, Processor::message_number(903), Processor::message_number(903),
     "lock_dismount.png"},
    {FXQDaLockDialog::LOCK_CONTINUE, 71, Processor::message_number(905), Processor::message_number(905),
     "lock_continue.png"},
    {FXQDaLockDialog::LOCK_SKIP, 71, Processor::message_number(904), Processor::message_number(904),
     "lock_continue.png"},
    {FXQDaLockDialog::LOCK_SKIP_VOLUME, 71, Processor::message_number(906), Processor::message_number(906),
     "lock_continue.png"},
    {FXQDaLockDialog::LOCK_LEAVE_OUT, 71, Processor::message_number(1311), Processor::message_number(1311),
     "lock_continue.png"},
    {FXQDaLockDialog::LOCK_CANCEL, 68, Processor::message_number(902), Processor::message_number(1664),
     "lock_cancel.png"},
};
// The cancel answer's caption where it stops a write of its own.
constexpr int kStopWritingLabel = Processor::message_number(1672);

constexpr uint32_t kLockTextFrameOptions = 1024;
constexpr uint32_t kLockTextOptions = 0x140420;
constexpr uint32_t kLockButtonFrameOptions = 0x8C00;
// Push buttons, not tool-bar ones: a console without a mouse reaches each
// answer by Tab, the arrow keys, its underlined letter and Return.
constexpr uint32_t kLockButtonOptions = ICON_BEFORE_TEXT | JUSTIFY_LEFT | FRAME_RAISED | LAYOUT_FILL_X;
// Travels in the same word as the LOCK_ bits, so a new answer bit must not collide with these or
// with other window options.
constexpr uint32_t kLockWindowOptions = 0x320000;
constexpr int32_t kLockMargin = 10;
constexpr int32_t kLockSpacing = 4;
constexpr int32_t kLockButtonPad = 2;

}  // namespace

FX_CLASS_RECORD(FXQDaLockDialog, FXDialogBox, kLockDialogMap, std::size(kLockDialogMap))

FXQDaLockDialog::FXQDaLockDialog(FXWindow* owner, uint32_t flags, const FXWString& question, const FXWString& title)
    : FXDialogBox(owner, question.isEmpty() || title.isEmpty() ? FXWString(Processor::message_text(909)) : title, flags,
                  0, 0, 0, 0, kLockMargin, kLockMargin, kLockMargin, kLockMargin, kLockSpacing, kLockSpacing) {
    // A question given by the caller means an object in use and selects the second set of
    // captions. Without one, the standard text 908 and title 909 are shown.
    const bool in_use = !question.isEmpty();
    auto* text_frame = new FXHorizontalFrame(this, kLockTextFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0, kLockSpacing,
                                             kLockSpacing);
    auto* text = new FXQTextView(text_frame, this, ID_TEXT, kLockTextOptions);
    text->setText(question.isEmpty() ? FXWString(Processor::message_text(908)) : question);
    auto* buttons = new FXVerticalFrame(this, kLockButtonFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0, kLockSpacing,
                                        kLockSpacing);
    // With an application of another class the buttons are still built, just without pictures.
    auto* app = dynamic_cast<FXQuorvelApp*>(getApp());
    // The first answer, looking again, is the safe one: the focus starts there.
    uint32_t initial = BUTTON_INITIAL;
    for (const LockButtonRow& row : kLockButtons) {
        if (!(flags & row.bit)) continue;
        FXIcon* icon = nullptr;
        if (app)
            if (const FXBuiltinPicture* picture = fxbuiltinpicture(row.icon))
                // Each picture stacks the normal, hot and disabled looks.
                icon = app->createPNGIcon(picture->data, picture->size, IMAGE_THREESTATES, 0);
        int label = in_use ? row.in_use_label : row.label;
        // LOCK_STOP_WRITING has no button of its own; it only changes the caption of the cancel
        // button, whose id and answer stay the same.
        if (in_use && row.bit == LOCK_CANCEL && (flags & LOCK_STOP_WRITING)) label = kStopWritingLabel;
        new FXButton(buttons, FXWString(Processor::message_text(label)), icon, this, row.id,
                     kLockButtonOptions | initial, 0, 0, 0, 0, kLockButtonPad, kLockButtonPad, kLockButtonPad,
                     kLockButtonPad);
        // Only the first button built gets the initial focus. LOCK_RETRY heads the table, so it is
        // that one whenever it is offered.
        initial = 0;
    }
}

// Ends the modal loop; the number given to stopModal is what execute returns to onDiskLockFailed.
long FXQDaLockDialog::onAnswer(FXObject*, FXSelector selector, void*) {
    // The answer is the distance from ID_ANSWER_CANCEL: with that at 68, as in the cancel row, id
    // 69 gives 1, 70 gives 2, 71 gives 3 and cancel itself 0.
    getApp()->stopModal(this, static_cast<int32_t>(fxselid(selector)) - static_cast<int32_t>(ID_ANSWER_CANCEL));
    hide();
    return 1;
}

// Commands from the text view go on to the dialog's own target under the dialog's selector.
// onDiskLockFailed sets a target only for the plain lock question, not for the one about an object
// in use.
long FXQDaLockDialog::onTextCommand(FXObject*, FXSelector, void* data) {
    if (FXObject* target = getTarget()) return target->dispatchMessage(this, fxsel(SEL_COMMAND, getSelector()), data);
    return 0;
}

// Caps the width the contents ask for, so that a long question does not stretch the window past
// kMaxDefaultWidth.
int32_t FXQDaLockDialog::getDefaultWidth() { return std::min(FXDialogBox::getDefaultWidth(), kMaxDefaultWidth); }

// --- the application's question -------------------------------------------------------------

int FXQDaApp::onDiskLockFailed(da_value volume, uint32_t flags, const char* name) {
    // The result says what was hidden and has to reach restoreProgressWindow on each way out.
    const bool shown = hideProgressWindow();
    if (pending_) pending_->closeQuestion();
    // An object found in use before its first write: the text names who
    // uses it; the user looks again, leaves it out, or stops the run. A
    // write of its own has no run to go on with: look again or stop writing.
    if ((flags & LOCK_QUESTION_IN_USE) && name) {
        // Lifts all nested wait cursors at once and keeps their count, so that the same depth can
        // be put back after the answer.
        const int32_t waiting = endWaitCursor(true);
        // The text offers the answers the buttons give, no other.
        const bool writing = (flags & LOCK_QUESTION_WRITE) != 0;
        // A write of its own never offers leaving the object out, whatever mayLeaveOutInUse would
        // say.
        const bool may_leave_out = !writing && mayLeaveOutInUse();
        const uint32_t leave_out = may_leave_out ? uint32_t{FXQDaLockDialog::LOCK_LEAVE_OUT} : 0u;
        const uint32_t stop =
            FXQDaLockDialog::LOCK_CANCEL | (writing ? uint32_t{FXQDaLockDialog::LOCK_STOP_WRITING} : 0u);
        const Processor::String in_use = Processor::String::fromUTF8(name);
        // The text has to match the buttons: 1673 for a write of its own, 1380 where leaving out
        // is offered, 1381 where only looking again or stopping remains.
        const FXWString question(writing         ? Processor::format_message_text(1673, in_use)
                                 : may_leave_out ? Processor::format_message_text(1380, in_use)
                                                 : Processor::format_message_text(1381, in_use));
        // The title names what is in use.
        const int title = (flags & LOCK_QUESTION_PARTITION)    ? Processor::message_number(1666)
                          : (flags & LOCK_QUESTION_FREE_SPACE) ? Processor::message_number(1667)
                                                               : Processor::message_number(1665);
        auto* dialog = new FXQDaLockDialog(
            getRootWindow(),
            FXQDaLockDialog::LOCK_RETRY | leave_out | stop | kLockWindowOptions, question,
            FXWString(Processor::message_text(title)));
        const int32_t answer = dialog->execute(PLACEMENT_OWNER);
        delete dialog;
        if (waiting > 0) beginWaitCursor(waiting);
        restoreProgressWindow(shown);
        // Answer 3 can only come from the leave-out button, the one row with id 71 asked for here.
        // Anything else, a cancel's 0 included, fails the lock and so stops.
        if (answer == 1) return LOCK_ANSWER_RETRY;
        return answer == 3 ? LOCK_ANSWER_CONTINUE : LOCK_ANSWER_FAIL;
    }
    // The library keeps no disks of volumes: every volume is a partition.
    (void)volume;
    const bool holds_volumes = false;
    const int32_t waiting = endWaitCursor(true);
    uint32_t answers = FXQDaLockDialog::LOCK_RETRY | FXQDaLockDialog::LOCK_CANCEL | kLockWindowOptions;
    // Bit 1 of the flags says that a dismount may be offered; without it the button is absent.
    if (flags & 1) answers |= FXQDaLockDialog::LOCK_DISMOUNT_RETRY;
    // The policy adds at most one way to go on. Each such button carries id 71, so the answer is 3
    // whichever was shown.
    switch (getLockPolicy()) {
        case 1: answers |= holds_volumes ? FXQDaLockDialog::LOCK_SKIP_VOLUME : FXQDaLockDialog::LOCK_CONTINUE; break;
        case 2: answers |= FXQDaLockDialog::LOCK_SKIP; break;
        default: break;
    }
    auto* dialog = new FXQDaLockDialog(getRootWindow(), answers);
    // Lets commands from the dialog's text view arrive at the application as ID_LOCK_ANSWER.
    dialog->setTarget(this);
    dialog->setSelector(ID_LOCK_ANSWER);
    const int32_t answer = dialog->execute(PLACEMENT_OWNER);
    delete dialog;
    if (waiting > 0) beginWaitCursor(waiting);
    restoreProgressWindow(shown);
    switch (answer) {
        case 1: return LOCK_ANSWER_RETRY;
        case 2: return LOCK_ANSWER_DISMOUNT;
        // The dialog cannot tell continue from skip, as both give 3; the application decides what
        // that means for the run.
        case 3: return getLockSkipAnswer();
        case 4: return LOCK_ANSWER_IGNORE;
        // Cancel gives 0 and lands here, so a question closed without a choice never counts as
        // permission to go on.
        default: return LOCK_ANSWER_FAIL;
    }
}
