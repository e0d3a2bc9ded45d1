// The pending-operations dialog: its widgets, the locked setters, the
// remaining-time estimate on the toolkit's clock and the Cancel question
// that runs without a nested loop.
#include "appframe/pending_dialog.h"

#include <cstdint>
#include <iterator>

#include "appframe/message_box.h"
#include "appframe/pending_estimate.h"
#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "graphics/event.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/progress_bar.h"
#include "widgets/switcher.h"
#include "widgets/vertical_frame.h"

namespace {

using Pending = FXQPendingDialog;

// Apart from onKeyPress and onClose, which also take window events, the rows are commands sent by
// this code. Each locked setter sends its own id, and the handler on that row must unpack the data
// just as the setter packed it: a number held in the pointer itself, or the address of a string or
// an int64_t. The window's close event and the Close button share onClose(), so both end the
// dialog in the same way.
const FXMapEntry kPendingDialogMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &Pending::onKeyPress),
    fxMapRow(SEL_CLOSE, 0, &Pending::onClose),
    fxMapRow(SEL_COMMAND, Pending::ID_CLOSE_BUTTON, &Pending::onClose),
    fxMapRow(SEL_COMMAND, Pending::ID_CANCEL_BUTTON, &Pending::onCancel),
    fxMapRow(SEL_COMMAND, Pending::ID_QUESTION_ANSWER, &Pending::onQuestionAnswer),
    fxMapRow(SEL_COMMAND, Pending::ID_SET_TEXT, &Pending::onCmdSetText),
    fxMapRow(SEL_COMMAND, Pending::ID_SET_PROGRESS, &Pending::onCmdSetProgress),
    fxMapRow(SEL_COMMAND, Pending::ID_SET_RANGE, &Pending::onCmdSetRange),
    fxMapRow(SEL_COMMAND, Pending::ID_SET_STATUS, &Pending::onCmdSetStatus),
    fxMapRow(SEL_COMMAND, Pending::ID_SHOW_STEP, &Pending::onCmdShowStep),
    fxMapRow(SEL_COMMAND, Pending::ID_SET_TOTAL_PROGRESS, &Pending::onCmdSetTotalProgress),
    fxMapRow(SEL_COMMAND, Pending::ID_SET_TOTAL_RANGE, &Pending::onCmdSetTotalRange),
    fxMapRow(SEL_COMMAND, Pending::ID_ESTIMATE, &Pending::onCmdEstimate),
    fxMapRow(SEL_COMMAND, Pending::ID_ENABLE_BUTTON, &Pending::onCmdEnableButton),
    fxMapRow(SEL_CHORE, Pending::ID_DROP_QUESTION, &Pending::onDropQuestion),
};

constexpr uint32_t kPendingRowOptions = 0xc00;
constexpr uint32_t kPendingBannerColumnOptions = 0x3900;
constexpr uint32_t kPendingBannerLabelOptions = 0x8808;
constexpr uint32_t kPendingBodyOptions = 0xc00;
constexpr uint32_t kPendingTextFrameOptions = 0x3c03;
constexpr uint32_t kPendingTextViewOptions = 0xc00;
constexpr uint32_t kPendingStepAreaOptions = 0x403;
constexpr uint32_t kPendingStatusOptions = 0x8400;
constexpr uint32_t kPendingSwitcherOptions = 0xe00;
constexpr uint32_t kPendingStepBarOptions = 0x5c00;
constexpr uint32_t kPendingStepTextOptions = 0x8400;
constexpr uint32_t kPendingTimeRowOptions = 0x400;
constexpr uint32_t kPendingTimeCaptionOptions = 0x48800;
constexpr uint32_t kPendingTimeLabelOptions = 0x50400;
constexpr uint32_t kPendingTotalBarOptions = 0x5600;
constexpr uint32_t kPendingButtonRowOptions = 0x18004;
constexpr uint32_t kPendingCancelOptions = 0x106000;
constexpr uint32_t kPendingCloseOptions = 0xc106000;
// Passed as the height of both the step switcher and the total bar, so one change resizes the two
// together.
constexpr int32_t kPendingBarHeight = 30;
// The text is rebuilt at most this often unless the estimate drops.
constexpr int64_t kPendingRefreshSeconds = 10;

constexpr int kStatusMessage = Processor::message_number(1300);
constexpr int kStepText1Message = Processor::message_number(1299);
constexpr int kStepText2Message = Processor::message_number(1303);
constexpr int kTimeCaptionMessage = Processor::message_number(1301);
constexpr int kCancelMessage = Processor::message_number(94);
constexpr int kCloseMessage = Processor::message_number(118);
constexpr int kQuestionTextMessage = Processor::message_number(176);
constexpr int kQuestionCaptionMessage = Processor::message_number(177);

// Carries a number inside the message's data pointer. The result is no address and must not be
// dereferenced; pending_value() turns it back.
void* pending_word(uintptr_t value) { return reinterpret_cast<void*>(value); }
uintptr_t pending_value(void* data) { return reinterpret_cast<uintptr_t>(data); }

// Gives null when the application is not an FXQuorvelApp. For the banner picture, create() then
// builds the dialog without the banner column.
FXIcon* pending_picture(FXApp* app, const char* name) {
    auto* quorvel = dynamic_cast<FXQuorvelApp*>(app);
    return quorvel ? quorvel->createPNGIcon(name, 0, 0) : nullptr;
}

FXWString pending_text(int number) { return FXWString(Processor::message_text(number)); }

}  // namespace

FX_CLASS_RECORD(FXQPendingDialog, FXDialogBox, kPendingDialogMap, std::size(kPendingDialogMap))

FXQPendingDialog::FXQPendingDialog() = default;

// PENDING_CANCEL is added whatever the caller passes, so create() builds a Cancel button and
// onKeyPress() lets keys through. No widget is made here; that waits for create().
FXQPendingDialog::FXQPendingDialog(FXWindow* owner, const FXWString& caption, uint32_t options, int32_t x, int32_t y,
                                   int32_t w, int32_t h, int32_t pad_right, int32_t pad_left, int32_t pad_top,
                                   int32_t pad_bottom, int32_t hspacing, int32_t vspacing)
    : FXDialogBox(owner, caption, options | PENDING_CANCEL, x, y, w, h, pad_left, pad_right, pad_top, pad_bottom,
                  hspacing, vspacing) {}

FXQPendingDialog::~FXQPendingDialog() {
    // The queued chore names this dialog as its target, so it has to go before the object does;
    // otherwise onDropQuestion() would be called on freed memory.
    if (dropChore) getApp()->removeChore(dropChore);
    dropRetiredQuestion();
    // A question still open goes with the dialog; its window is a child of
    // the screen, not of this window.
    if (question) {
        // The modal state is ended while the question still exists, because the application
        // identifies it by this pointer.
        if (getApp()->isModal(question)) getApp()->endModal(question);
        delete question;
        question = nullptr;
    }
}

// ---- widgets

void FXQPendingDialog::create() {
    // A set totalBar marks the widget tree as built. Calling create() again skips the building and
    // just resets the clock state below.
    if (!totalBar) {
        auto* row = new FXHorizontalFrame(this, kPendingRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        bannerImage = pending_picture(getApp(), "banner.png");
        if (bannerImage) {
            logoImage = pending_picture(getApp(), "quorvel.png");
            // The column takes the picture's width, which getDefaultWidth() later adds to the
            // dialog's own.
            bannerColumn = new FXVerticalFrame(row, kPendingBannerColumnOptions, 0, 0, bannerImage->getWidth(), 0,
                                               0, 0, 0, 0, 0, 0);
            new FXLabel(bannerColumn, FXWString(), bannerImage, kPendingBannerLabelOptions);
            new FXLabel(bannerColumn, FXWString(), logoImage, kPendingBannerLabelOptions);
            // setBannerColor() returns early when the colour is unchanged. Storing the complement
            // first, which always differs from the colour, forces it to paint the column and both
            // labels, which did not exist when the colour was chosen.
            const FXColor colour = bannerColor;
            bannerColor = ~colour;
            setBannerColor(colour);
        }
        auto* body = new FXVerticalFrame(row, kPendingBodyOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        auto* text_frame = new FXVerticalFrame(body, kPendingTextFrameOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        text_frame->setBackColor(getApp()->getBackColor());
        textView = new FXQTextView(text_frame, nullptr, 0, kPendingTextViewOptions);
        auto* step_area = new FXVerticalFrame(body, kPendingStepAreaOptions, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4);
        statusLabel = new FXLabel(step_area, pending_text(kStatusMessage), nullptr, kPendingStatusOptions);
        stepSwitcher = new FXSwitcher(step_area, kPendingSwitcherOptions, 0, 0, 0, kPendingBarHeight);
        // The order in which the switcher's children are made gives their indexes: the bar is 0,
        // the first text 1 and the second text 2. The showStep...Locked() setters send these
        // numbers, so reordering the three lines would show the wrong child.
        stepBar = new FXProgressBar(stepSwitcher, nullptr, 0, kPendingStepBarOptions);
        stepText1 = new FXLabel(stepSwitcher, pending_text(kStepText1Message), nullptr, kPendingStepTextOptions);
        stepText2 = new FXLabel(stepSwitcher, pending_text(kStepText2Message), nullptr, kPendingStepTextOptions);
        auto* time_row = new FXHorizontalFrame(step_area, kPendingTimeRowOptions);
        timeCaption = new FXLabel(time_row, pending_text(kTimeCaptionMessage), nullptr, kPendingTimeCaptionOptions);
        // Starts empty and stays so until showRemainingTime() has an estimate to show.
        timeLabel = new FXLabel(time_row, FXWString(), nullptr, kPendingTimeLabelOptions);
        totalBar = new FXProgressBar(step_area, nullptr, 0, kPendingTotalBarOptions, 0, 0, 0, kPendingBarHeight);
        // The button row is left out when neither button is wanted. Each button sends its id to
        // this dialog, where the map leads it to onCancel() or onClose().
        if (options_ & (PENDING_CANCEL | PENDING_CLOSE_BUTTON)) {
            auto* buttons = new FXHorizontalFrame(body, kPendingButtonRowOptions, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4);
            if (options_ & PENDING_CANCEL)
                cancelButton = new FXButton(buttons, pending_text(kCancelMessage), nullptr, this, ID_CANCEL_BUTTON,
                                            kPendingCancelOptions, 0, 0, 0, 0, 20, 20, 2, 2);
            if (options_ & PENDING_CLOSE_BUTTON)
                closeButton = new FXButton(buttons, pending_text(kCloseMessage), nullptr, this, ID_CLOSE_BUTTON,
                                           kPendingCloseOptions, 0, 0, 0, 0, 20, 20, 2, 2);
        }
    }
    // Every create() begins a fresh measurement. The start time stays unset here and is taken at
    // the first overall progress report, so time before that report does not count.
    startSeconds.reset();
    lastShownSeconds.reset();
    pausedMillis = 0;
    pauseStartMillis.reset();
    lastEstimate = 0;
    FXDialogBox::create();
}

void FXQPendingDialog::destroy() {
    FXApp* app = getApp();
    // The labels let go of the pictures before they are handed back.
    if (bannerColumn) {
        // Children that are not labels are passed over; the cast gives null for them.
        for (FXWindow* child = bannerColumn->getFirst(); child; child = child->getNext())
            if (auto* label = dynamic_cast<FXLabel*>(child)) label->setIcon(nullptr);
    }
    // The pictures go back through the application rather than by delete, and the pointers are
    // cleared so that nothing here uses them afterwards.
    if (app && bannerImage) app->deleteImage(bannerImage);
    if (app && logoImage) app->deleteImage(logoImage);
    bannerImage = nullptr;
    logoImage = nullptr;
    // A drop chore may still be queued at this point. When it runs it finds no retired question,
    // because the pointer is cleared here.
    dropRetiredQuestion();
    if (question) {
        if (app && app->isModal(question)) app->endModal(question);
        question->destroy();
        delete question;
        question = nullptr;
    }
    FXDialogBox::destroy();
}

// Before create(), or when there is no banner, the column is null and the plain default width is
// used.
int32_t FXQPendingDialog::getDefaultWidth() {
    return kDefaultWidth + (bannerColumn ? bannerColumn->getWidth() : 0);
}

// With a banner the height comes from the column and the dialog's padding alone; kDefaultHeight is
// then not used, not even as a minimum.
int32_t FXQPendingDialog::getDefaultHeight(int32_t) {
    if (!bannerColumn) return kDefaultHeight;
    // The column's height depends on its width, which is fixed.
    return getPadTop() + getPadBottom() + bannerColumn->getDefaultHeight(bannerColumn->getWidth());
}

void FXQPendingDialog::setBannerColor(FXColor colour) {
    if (colour == bannerColor) return;
    // The colour is kept even when there is no column yet, and create() applies it once the labels
    // exist.
    bannerColor = colour;
    if (!bannerColumn) return;
    bannerColumn->setBackColor(colour);
    for (FXWindow* child = bannerColumn->getFirst(); child; child = child->getNext()) child->setBackColor(colour);
}

// Like the three getters after it, this answers 0 until create() has made the bars.
uint32_t FXQPendingDialog::getStepProgress() const { return stepBar ? stepBar->getProgress() : 0; }
uint32_t FXQPendingDialog::getStepTotal() const { return stepBar ? stepBar->getTotal() : 0; }
uint32_t FXQPendingDialog::getTotalProgress() const { return totalBar ? totalBar->getProgress() : 0; }
uint32_t FXQPendingDialog::getTotalTotal() const { return totalBar ? totalBar->getTotal() : 0; }

// ---- the locked setters

void FXQPendingDialog::runLocked(uint32_t id, void* data) {
    // The handler runs with the toolkit lock held, which lets a worker thread change widgets.
    // Setters that pass an address point at the caller's string or at a parameter, so a handler
    // must use the value during the call and must not keep the pointer.
    GrLock();
    dispatchMessage(this, fxsel(SEL_COMMAND, id), data);
    GrUnlock(true);
}

void FXQPendingDialog::setTextLocked(const FXWString& markup) {
    // The const is cast away just to fit the void pointer; onCmdSetText() reads the string back as
    // const.
    runLocked(ID_SET_TEXT, const_cast<FXWString*>(&markup));
}
void FXQPendingDialog::enableButtonLocked(bool enable) { runLocked(ID_ENABLE_BUTTON, pending_word(enable ? 1 : 0)); }
// The numbers sent by this setter and the next two are child indexes of the step switcher, not
// flags.
void FXQPendingDialog::showStepTextLocked() { runLocked(ID_SHOW_STEP, pending_word(1)); }
void FXQPendingDialog::showStepBarLocked() { runLocked(ID_SHOW_STEP, pending_word(0)); }
void FXQPendingDialog::showStepText2Locked() { runLocked(ID_SHOW_STEP, pending_word(2)); }
// A value of 0 travels as a null pointer. The number handlers therefore take null as a real zero,
// while the string and estimate handlers take it as no data.
void FXQPendingDialog::setProgressLocked(uint32_t value) { runLocked(ID_SET_PROGRESS, pending_word(value)); }
void FXQPendingDialog::setRangeLocked(uint32_t total) { runLocked(ID_SET_RANGE, pending_word(total)); }
void FXQPendingDialog::setStatusLocked(const FXWString& text) {
    runLocked(ID_SET_STATUS, const_cast<FXWString*>(&text));
}
void FXQPendingDialog::setTotalProgressLocked(uint32_t value) {
    runLocked(ID_SET_TOTAL_PROGRESS, pending_word(value));
}
void FXQPendingDialog::setTotalRangeLocked(uint32_t total) { runLocked(ID_SET_TOTAL_RANGE, pending_word(total)); }
void FXQPendingDialog::estimateLocked(int64_t elapsed_seconds) {
    // Sends the address of this function's own parameter, which is valid only until runLocked()
    // returns.
    runLocked(ID_ESTIMATE, &elapsed_seconds);
}

// The widgets exist only once the dialog is created: before that a setter
// changes nothing.

long FXQPendingDialog::onCmdSetText(FXObject*, FXSelector, void* data) {
    if (textView && data) textView->setText(*static_cast<const FXWString*>(data));
    return 1;
}

long FXQPendingDialog::onCmdEnableButton(FXObject*, FXSelector, void* data) {
    // Only the Cancel button is affected; the Close button, if present, keeps its state.
    if (!cancelButton) return 1;
    if (pending_value(data))
        cancelButton->enable();
    else
        cancelButton->disable();
    return 1;
}

long FXQPendingDialog::onCmdShowStep(FXObject*, FXSelector, void* data) {
    // Each switch puts the standard status text back. A caller who wants another status must set
    // it after choosing the step view, or it is overwritten here.
    if (statusLabel) statusLabel->setText(pending_text(kStatusMessage));
    if (stepSwitcher) stepSwitcher->setCurrent(static_cast<int32_t>(pending_value(data)));
    return 1;
}

long FXQPendingDialog::onCmdSetProgress(FXObject*, FXSelector, void* data) {
    if (stepBar) stepBar->setProgress(static_cast<uint32_t>(pending_value(data)));
    return 1;
}

long FXQPendingDialog::onCmdSetRange(FXObject*, FXSelector, void* data) {
    if (stepBar) stepBar->setTotal(static_cast<uint32_t>(pending_value(data)));
    return 1;
}

long FXQPendingDialog::onCmdSetStatus(FXObject*, FXSelector, void* data) {
    if (statusLabel && data) statusLabel->setText(*static_cast<const FXWString*>(data));
    return 1;
}

long FXQPendingDialog::onCmdSetTotalProgress(FXObject*, FXSelector, void* data) {
    // Goes through setOverallProgress() rather than straight to the bar, so a report from a worker
    // also starts the clock and refreshes the estimate.
    setOverallProgress(static_cast<uint32_t>(pending_value(data)));
    return 1;
}

long FXQPendingDialog::onCmdSetTotalRange(FXObject*, FXSelector, void* data) {
    // Changes the bar alone. The remaining time follows at the next progress report, which
    // compares its value with this total, so the range belongs before the progress.
    if (totalBar) totalBar->setTotal(static_cast<uint32_t>(pending_value(data)));
    return 1;
}

long FXQPendingDialog::onCmdEstimate(FXObject*, FXSelector, void* data) {
    // Here the caller supplies the elapsed seconds; the dialog's own start time and pauses play no
    // part.
    if (data) estimateRemaining(*static_cast<const int64_t*>(data));
    return 1;
}

// ---- the estimate

int64_t FXQPendingDialog::nowMillis() { return fxclock(); }
// The clock counts milliseconds and the division drops the fraction, so 12999 gives 12.
int64_t FXQPendingDialog::nowSeconds() { return fxclock() / 1000; }

void FXQPendingDialog::setOverallProgress(uint32_t value) {
    if (!totalBar) return;
    totalBar->setProgress(value);
    if (options_ & PENDING_NO_ESTIMATE) return;
    const int64_t now = nowSeconds();
    // The first report starts the clock, whatever its value.
    if (!startSeconds) {
        startSeconds = now;
        // Backdated by the refresh interval so that the first estimate need not wait for it. With
        // a start at 100 this holds 90, and the test for more than 10 seconds passes from 101 on.
        // The zero estimate below cannot count as a drop, since no shown value is less than 0.
        lastShownSeconds = now - kPendingRefreshSeconds;
        lastEstimate = 0;
    }
    // Finished pauses are already left out, because resumeClock() moves the start forward. With a
    // start at 100, now at 160 and a pause that began 20 seconds ago, the elapsed time becomes 40.
    int64_t elapsed = now - *startSeconds;
    // A pause still running is left out too, not only once it ends.
    if (pauseStartMillis) elapsed -= (nowMillis() - *pauseStartMillis) / 1000;
    // At zero there is no rate to work from, and at or above the total nothing is left; in both
    // cases the label keeps its last text.
    if (value != 0 && value < totalBar->getTotal()) estimateRemaining(elapsed);
}

void FXQPendingDialog::estimateRemaining(int64_t elapsed_seconds) {
    if (!totalBar || (options_ & PENDING_NO_ESTIMATE)) return;
    // An empty result means it is too early or nothing is done yet, and -1 means the product
    // overflowed. Neither reaches the label.
    const std::optional<int64_t> remaining =
        pendingEstimateSeconds(elapsed_seconds, totalBar->getProgress(), totalBar->getTotal());
    // An estimate that overflowed says nothing: the last one stays.
    if (remaining && *remaining >= 0) showRemainingTime(*remaining);
}

void FXQPendingDialog::showRemainingTime(int64_t seconds) {
    if (!timeLabel) return;
    const int64_t now = nowSeconds();
    // Happens when estimates come through estimateLocked() before any overall progress. Eleven
    // seconds back is more than the interval, so the first one is shown at once.
    if (!lastShownSeconds) lastShownSeconds = now - (kPendingRefreshSeconds + 1);
    // A lower estimate is shown at once, while an equal or higher one waits. If 120 was shown at
    // second 50, then 115 appears at 52 but 130 is held back until 61.
    if (!(seconds < lastEstimate || now - *lastShownSeconds > kPendingRefreshSeconds)) return;
    const FXQPendingTimeParts parts = pendingTimeParts(seconds);
    // The two arrays run in parallel from days to seconds, so each index pairs a number with the
    // plural form for its unit word.
    const int64_t numbers[] = {parts.days, parts.hours, parts.minutes, parts.seconds};
    const int32_t forms[] = {pluralForm(parts.days), pluralForm(parts.hours), pluralForm(parts.minutes),
                             pluralForm(parts.seconds)};
    const icu::UnicodeString days = Processor::format_message_text(1603, numbers[0], forms[0]);
    const icu::UnicodeString hours = Processor::format_message_text(1604, numbers[1], forms[1]);
    const icu::UnicodeString minutes = Processor::format_message_text(1606, numbers[2], forms[2]);
    const icu::UnicodeString secs = Processor::format_message_text(1608, numbers[3], forms[3]);
    // The full text takes the four numbers, then the four unit words, then the four forms. The
    // message is filled from this order, so the two must change together.
    timeLabel->setText(FXWString(Processor::format_message_text(1262, numbers[0], numbers[1], numbers[2],
                                                                numbers[3], days, hours, minutes, secs, forms[0],
                                                                forms[1], forms[2], forms[3])));
    // Updated only when the label has changed. A skipped estimate neither restarts the interval
    // nor becomes the value that later ones are compared with.
    lastEstimate = seconds;
    lastShownSeconds = now;
    shownEstimate = seconds;
    ++shownCount;
}

void FXQPendingDialog::pauseClock() {
    if (options_ & PENDING_NO_ESTIMATE) return;
    // Each call starts the pause anew, so only the time since the latest call is counted.
    pauseStartMillis = nowMillis();
}

void FXQPendingDialog::resumeClock() {
    // Without a running pause there is nothing to add. An answer that arrives with the clock
    // running leaves it alone.
    if ((options_ & PENDING_NO_ESTIMATE) || !pauseStartMillis) return;
    // A pause of 2600 ms moves the start by 2 seconds and keeps 600. A further pause of 700 makes
    // 1300, so the start moves by 1 more and 300 is kept. Short pauses thus add up instead of
    // being lost to rounding.
    pausedMillis += nowMillis() - *pauseStartMillis;
    pauseStartMillis.reset();
    // Whole seconds move the start; the rest waits for the next pause.
    const int64_t whole = pausedMillis / 1000;
    pausedMillis -= whole * 1000;
    // If no progress has been reported yet there is no start to move, and the pause lies before
    // the measured time anyway.
    if (startSeconds) *startSeconds += whole;
}

// ---- closing and the question

void FXQPendingDialog::requestClose() { closeRequested.store(true, std::memory_order_release); }

void FXQPendingDialog::closeQuestion() {
    // The question is only hidden, not deleted, so the next onCancel() finds it created and shows
    // the same box again.
    if (!question || !question->shown()) return;
    if (getApp()->isModal(question)) getApp()->endModal(question);
    question->hide();
}

long FXQPendingDialog::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    // Without the Cancel option no key press reaches the base dialog, so the keys it handles have
    // no effect.
    if (!(options_ & PENDING_CANCEL)) return 0;
    return FXDialogBox::onKeyPress(sender, selector, data);
}

long FXQPendingDialog::onClose(FXObject* sender, FXSelector selector, void* data) {
    if (options_ & PENDING_CLOSE_BUTTON) {
        // Ends the modal run with result 0 and leaves the window and its widgets in place;
        // deleting them is up to the owner.
        getApp()->stopModal(this, 0);
        return 1;
    }
    return FXDialogBox::onClose(sender, selector, data);
}

long FXQPendingDialog::onCancel(FXObject*, FXSelector, void*) {
    // A disabled button blocks the question however this handler is reached, so
    // enableButtonLocked(false) holds for every route.
    if (cancelButton && !(cancelButton->getFlags() & FLAG_ENABLED)) return 0;
    FXApp* app = getApp();
    // A question that was built and is merely hidden is used again. After an answer the pointer is
    // null, so a new box is built.
    if (!question || !question->created()) {
        if (question) delete question;
        question = FXQMessageBox::build(this, MBOX_CONFIRMATION, pending_text(kQuestionTextMessage),
                                        pending_text(kQuestionCaptionMessage), 0, FXWString(), FXWString());
        // The box reports its answer as a command with this id, which the map leads to
        // onQuestionAnswer().
        question->setTarget(this);
        question->setSelector(ID_QUESTION_ANSWER);
        question->create();
        // Any handler may run in here, including one that destroys this dialog's question, so the
        // pointer is checked again before use.
        app->runPendingEvents(nullptr);
        // The pending events may have ended the dialog.
        if (!question) return 0;
    }
    // A second Cancel while the question is open does nothing, and in particular does not restart
    // the pause.
    if (!question->shown()) {
        // Time spent with the question open is not part of the estimate.
        pauseClock();
        question->showPlaced(PLACEMENT_OWNER);
        // The answer is not awaited here. This call returns, and onQuestionAnswer() takes over
        // when the user chooses.
        app->beginModal(question);
        app->runPendingEvents(nullptr);
    }
    // The worker goes on while the question is open.
    return 0;
}

long FXQPendingDialog::onQuestionAnswer(FXObject*, FXSelector, void* data) {
    // The box is still sending this very message, so deleting it now would free an object whose
    // code is running. It is set aside and a chore deletes it later.
    retireQuestion();
    resumeClock();
    FXApp* app = getApp();
    app->runPendingEvents(nullptr);
    // Queued after the pending events, so it runs once the box's handlers
    // are over.
    if (retiredQuestion && !dropChore) dropChore = app->addChore(this, ID_DROP_QUESTION);
    // The answer is a value held in the pointer, so it can still be read although the box may be
    // gone by now. Yes only raises the close request; the dialog itself stays open here.
    if ((pending_value(data) & MBOX_BUTTONS_MASK) == MBOX_YES) requestClose();
    return 1;
}

long FXQPendingDialog::onDropQuestion(FXObject*, FXSelector, void*) {
    // The chore has run, so its handle is cleared first; the destructor must not try to remove it
    // again.
    dropChore = nullptr;
    dropRetiredQuestion();
    return 1;
}

void FXQPendingDialog::retireQuestion() {
    if (!question) return;
    FXApp* app = getApp();
    // The modal state ends before the box is hidden, so the dialog underneath takes input again.
    if (app->isModal(question)) app->endModal(question);
    question->hide();
    // An earlier one is out of every handler by now.
    dropRetiredQuestion();
    // Ownership moves from one field to the other. At most one question waits for deletion, and
    // the empty field makes the next onCancel() build a fresh box.
    retiredQuestion = question;
    question = nullptr;
}

void FXQPendingDialog::dropRetiredQuestion() {
    if (!retiredQuestion) return;
    // The window is destroyed before the object is deleted, and the cleared pointer makes a
    // repeated call do nothing.
    retiredQuestion->destroy();
    delete retiredQuestion;
    retiredQuestion = nullptr;
}
