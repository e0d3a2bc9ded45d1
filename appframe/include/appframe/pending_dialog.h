#pragma once
// The wait dialog of a long job run on a worker: a banner column, a mark-up
// text, a status line, a step area (a bar or one of two texts), an overall
// bar with the remaining time, and Cancel, which asks before it requests
// the job to stop. Workers drive it through the ...Locked setters, which
// take the graphics lock themselves; everything else runs on the GUI thread.
#include <atomic>
#include <cstdint>
#include <optional>

#include "toolkit/colors.h"
#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXButton;
struct FXChore;
class FXIcon;
class FXLabel;
class FXProgressBar;
class FXQMessageBox;
class FXQTextView;
class FXSwitcher;
class FXVerticalFrame;

// Options besides the dialog box's. Always set: keys reach the dialog box
// (Escape closes) and Cancel is made.
inline constexpr uint32_t PENDING_CANCEL = 0x100000;
// A second button (Close); closing the window ends the modal loop at once.
inline constexpr uint32_t PENDING_CLOSE_BUTTON = 0x1000000;
// No remaining-time estimate.
inline constexpr uint32_t PENDING_NO_ESTIMATE = 0x2000000;

class FXQPendingDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXQPendingDialog)

public:
    enum : uint32_t {
        ID_CANCEL_BUTTON = 65,  // the dialog box's cancel: Escape and closing end here
        ID_SET_TEXT = 67,
        ID_SET_PROGRESS,
        ID_SET_RANGE,
        ID_SET_STATUS,
        ID_SHOW_STEP,  // data: 0 the bar, 1 the first text, 2 the second
        ID_SET_TOTAL_PROGRESS,
        ID_SET_TOTAL_RANGE,
        ID_ESTIMATE,
        ID_ENABLE_BUTTON,
        ID_QUESTION_ANSWER,
        ID_CLOSE_BUTTON,
        ID_DROP_QUESTION,  // chore: an answered question is deleted
    };
    static_assert(uint32_t{ID_CANCEL_BUTTON} == uint32_t{FXDialogBox::ID_CANCEL});

    static constexpr int32_t kDefaultWidth = 370;
    static constexpr int32_t kDefaultHeight = 400;
    static constexpr FXColor kNoBannerColor = 0xff00ff00;

    // The pads come right before left.
    FXQPendingDialog(FXWindow* owner, const FXWString& caption, uint32_t options, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t pad_right, int32_t pad_left, int32_t pad_top, int32_t pad_bottom,
                     int32_t hspacing, int32_t vspacing);
    ~FXQPendingDialog() override;

    // From any thread: each holds the graphics lock for the change and
    // wakes the event loop when it lets go.
    void setTextLocked(const FXWString& markup);
    void enableButtonLocked(bool enable);
    void showStepTextLocked();
    void showStepBarLocked();
    void showStepText2Locked();
    void setProgressLocked(uint32_t value);
    void setRangeLocked(uint32_t total);
    void setStatusLocked(const FXWString& text);
    void setTotalProgressLocked(uint32_t value);
    void setTotalRangeLocked(uint32_t total);
    void estimateLocked(int64_t elapsed_seconds);

    // The back colour of the banner column and its children, now or when
    // the column is made.
    void setBannerColor(FXColor colour);
    FXColor getBannerColor() const { return bannerColor; }

    uint32_t getStepProgress() const;
    uint32_t getStepTotal() const;
    uint32_t getTotalProgress() const;
    uint32_t getTotalTotal() const;

    // Set when the user confirmed Cancel; the application polls it from
    // any thread.
    bool isCloseRequested() const { return closeRequested.load(std::memory_order_acquire); }

    // Builds the widgets, then the window.
    void create() override;
    // Images handed back, an open question deleted, then the window.
    void destroy() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;

    virtual void requestClose();
    // The open question ends its modal state and hides.
    virtual void closeQuestion();
    virtual void setOverallProgress(uint32_t value);
    virtual void estimateRemaining(int64_t elapsed_seconds);
    virtual void showRemainingTime(int64_t seconds);

    // Time spent paused (in a question, say) is left out of the estimate.
    void pauseClock();
    void resumeClock();

    FXQTextView* getTextView() const { return textView; }
    FXLabel* getTimeLabel() const { return timeLabel; }
    FXLabel* getStatusLabel() const { return statusLabel; }
    FXSwitcher* getStepSwitcher() const { return stepSwitcher; }
    FXButton* getCancelButton() const { return cancelButton; }
    FXButton* getCloseButton() const { return closeButton; }
    FXVerticalFrame* getBannerColumn() const { return bannerColumn; }
    FXQMessageBox* getQuestion() const { return question; }
    // The last estimate shown, in seconds; none before the first.
    std::optional<int64_t> getShownEstimate() const { return shownEstimate; }
    // How often the remaining-time text was rebuilt.
    uint64_t getShownCount() const { return shownCount; }

    long onKeyPress(FXObject*, FXSelector, void*);
    long onClose(FXObject*, FXSelector, void*);
    long onCancel(FXObject*, FXSelector, void*);
    long onQuestionAnswer(FXObject*, FXSelector, void*);
    long onCmdSetText(FXObject*, FXSelector, void*);
    long onCmdSetProgress(FXObject*, FXSelector, void*);
    long onCmdSetRange(FXObject*, FXSelector, void*);
    long onCmdSetStatus(FXObject*, FXSelector, void*);
    long onCmdShowStep(FXObject*, FXSelector, void*);
    long onCmdSetTotalProgress(FXObject*, FXSelector, void*);
    long onCmdSetTotalRange(FXObject*, FXSelector, void*);
    long onCmdEstimate(FXObject*, FXSelector, void*);
    long onCmdEnableButton(FXObject*, FXSelector, void*);
    long onDropQuestion(FXObject*, FXSelector, void*);

protected:
    FXQPendingDialog();
    // Runs the handler of the command id under the graphics lock.
    void runLocked(uint32_t id, void* data);
    // Seconds and milliseconds on the toolkit's clock.
    static int64_t nowSeconds();
    static int64_t nowMillis();
    // An answered question is hidden at once but deleted only once its own
    // handlers are over: the answer comes from inside them.
    void retireQuestion();
    void dropRetiredQuestion();

    FXQTextView* textView = nullptr;
    FXLabel* timeLabel = nullptr;
    FXLabel* statusLabel = nullptr;
    FXLabel* timeCaption = nullptr;
    FXSwitcher* stepSwitcher = nullptr;
    FXProgressBar* stepBar = nullptr;
    FXLabel* stepText1 = nullptr;
    FXLabel* stepText2 = nullptr;
    FXProgressBar* totalBar = nullptr;
    FXButton* cancelButton = nullptr;
    FXButton* closeButton = nullptr;
    FXVerticalFrame* bannerColumn = nullptr;
    FXIcon* bannerImage = nullptr;
    FXIcon* logoImage = nullptr;

    // The clock: none = not started / never shown / not paused, kept apart
    // from a clock that reads 0.
    std::optional<int64_t> startSeconds;
    std::optional<int64_t> lastShownSeconds;
    int64_t pausedMillis = 0;
    std::optional<int64_t> pauseStartMillis;
    int64_t lastEstimate = 0;
    std::optional<int64_t> shownEstimate;
    uint64_t shownCount = 0;

    std::atomic<bool> closeRequested{false};
    FXQMessageBox* question = nullptr;
    FXQMessageBox* retiredQuestion = nullptr;
    FXChore* dropChore = nullptr;
    FXColor bannerColor = kNoBannerColor;
};
