// The pending-operations dialog: its widgets and sizes, the setters, the
// remaining time on a clock the test moves, and the Cancel question.
#include "appframe/pending_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "appframe/message_box.h"
#include "appframe/text_view.h"
#include "quorvel_fixture.h"
#include "runtime/resources.h"
#include "toolkit/event.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/switcher.h"
#include "widgets/vertical_frame.h"

namespace pending_dialog_test {

using appframetest::FixedClock;

// Drives the pending-operations dialog on a clock that the tests move by hand. The fixture builds
// the dialog, and its helpers send the messages that a button or the Escape key would cause. The
// estimate tests advance the clock, set the overall progress and then read the remaining time,
// because setting the progress is what brings the estimate up to date. The resource opener here
// refuses the banner picture and passes other names on, which lets one fixture build the dialog
// without its banner column.
i_file* open_without_banner_picture(const char* name) {
    if (name && std::strcmp(name, "banner.png") == 0) return nullptr;
    return open_resource(name);
}

class PendingDialogTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(800, 600, 32);
        app->create();
    }
    void TearDown() override {
        // The dialog goes first because it is a window of the application that is torn down next.
        dialog.reset();
        app->destroy();
    }

    FXQPendingDialog* Make(uint32_t options = 0) {
        // The new dialog is constructed before the assignment deletes the old one, so a test that
        // makes several resets the pointer in between to have only one at a time.
        dialog = std::make_unique<FXQPendingDialog>(app->FXApp::getRootWindow(), FXWString(u"Erasing"), options, 0,
                                                    0, 0, 0, 10, 10, 10, 10, 4, 4);
        dialog->create();
        return dialog.get();
    }
    // The clock counts milliseconds. Moving it tells the dialog nothing; the new time shows up at
    // the next call that reads the clock.
    void Advance(int64_t seconds) { FixedClock::now += seconds * 1000; }
    FXWString TimeText() const { return dialog->getTimeLabel()->getText(); }

    // The question's button of the flag, pressed the way a button sends it.
    void Answer(uint32_t flag) {
        FXQMessageBox* box = dialog->getQuestion();
        ASSERT_NE(box, nullptr);
        for (FXWindow* button = box->getButtonRow()->getFirst(); button; button = button->getNext()) {
            if (button->getSelector() != FXQMessageBox::ID_BUTTON_BASE + flag) continue;
            button->getTarget()->dispatchMessage(button, fxsel(SEL_COMMAND, button->getSelector()), nullptr);
            // The answer makes the dialog let go of the question, so the loop must not go on to
            // ask this button for its neighbour.
            return;
        }
        FAIL() << "no button " << flag;
    }
    void Escape(FXWindow* window) {
        FXEvent event;
        event.type = SEL_KEYPRESS;
        event.code = FX_KEYSYM_ESCAPE;
        window->dispatchMessage(window, fxsel(SEL_KEYPRESS, 0), &event);
    }
    // The message goes straight to the dialog and not through the button, so a disabled button
    // does not hold it back; the dialog itself has to ignore it.
    void Cancel() { dialog->dispatchMessage(dialog.get(), fxsel(SEL_COMMAND, FXQPendingDialog::ID_CANCEL_BUTTON), nullptr); }

    std::unique_ptr<FXQPendingDialog> dialog;
};

TEST_F(PendingDialogTest, WidgetsSettersAndBannerColour) {
    Make();
    EXPECT_TRUE(dialog->getOptions() & PENDING_CANCEL);
    ASSERT_NE(dialog->getBannerColumn(), nullptr);
    ASSERT_NE(dialog->getCancelButton(), nullptr);
    EXPECT_EQ(dialog->getCloseButton(), nullptr);
    EXPECT_EQ(dialog->getCancelButton()->getText(), FXWString(u"Cancel"));
    const int32_t column = dialog->getBannerColumn()->getWidth();
    EXPECT_EQ(column, app->createPNGIcon("banner.png", 0, 0)->getWidth());
    EXPECT_EQ(dialog->getDefaultWidth(), FXQPendingDialog::kDefaultWidth + column);
    // The column is as high as its two pictures.
    const int32_t pictures =
        app->createPNGIcon("banner.png", 0, 0)->getHeight() + app->createPNGIcon("quorvel.png", 0, 0)->getHeight();
    // 20 is the top and bottom padding of 10 each that Make passes in.
    EXPECT_GE(dialog->getDefaultHeight(), 20 + pictures);
    EXPECT_EQ(dialog->getDefaultHeight(), 20 + dialog->getBannerColumn()->getDefaultHeight(column));

    // Not set yet: the column keeps the colour the dialog was made with.
    EXPECT_EQ(dialog->getBannerColumn()->getBackColor(), FXQPendingDialog::kNoBannerColor);
    dialog->setBannerColor(0xFF336699);
    EXPECT_EQ(dialog->getBannerColumn()->getBackColor(), 0xFF336699u);
    for (FXWindow* child = dialog->getBannerColumn()->getFirst(); child; child = child->getNext())
        EXPECT_EQ(child->getBackColor(), 0xFF336699u);

    // Four different numbers, so a setter that reached the wrong bar would show.
    dialog->setRangeLocked(50);
    dialog->setProgressLocked(20);
    dialog->setTotalRangeLocked(900);
    dialog->setTotalProgressLocked(300);
    EXPECT_EQ(dialog->getStepTotal(), 50u);
    EXPECT_EQ(dialog->getStepProgress(), 20u);
    EXPECT_EQ(dialog->getTotalTotal(), 900u);
    EXPECT_EQ(dialog->getTotalProgress(), 300u);

    dialog->setStatusLocked(FXWString(u"Disk 1"));
    EXPECT_EQ(dialog->getStatusLabel()->getText(), FXWString(u"Disk 1"));
    // The pages are visited from 2 down to 0, so each call after the first has to change the page
    // and cannot pass on the state left before it.
    const struct {
        void (FXQPendingDialog::*show)();
        int32_t current;
    } steps[] = {
        {&FXQPendingDialog::showStepText2Locked, 2},
        {&FXQPendingDialog::showStepTextLocked, 1},
        {&FXQPendingDialog::showStepBarLocked, 0},
    };
    for (const auto& step : steps) {
        // Set again each round, or the reset by the earlier step would already have left the
        // expected text there.
        dialog->setStatusLocked(FXWString(u"Disk 1"));
        (dialog.get()->*step.show)();
        EXPECT_EQ(dialog->getStepSwitcher()->getCurrent(), step.current);
        // Each step resets the status line.
        EXPECT_EQ(dialog->getStatusLabel()->getText(), FXWString(u"Please wait..."));
    }
    dialog->enableButtonLocked(false);
    EXPECT_FALSE(dialog->getCancelButton()->getFlags() & FLAG_ENABLED);
    dialog->enableButtonLocked(true);
    EXPECT_TRUE(dialog->getCancelButton()->getFlags() & FLAG_ENABLED);
}

TEST_F(PendingDialogTest, ColourSetBeforeCreationAndSettersBeforeIt) {
    dialog = std::make_unique<FXQPendingDialog>(app->FXApp::getRootWindow(), FXWString(u"Erasing"), 0, 0, 0, 0, 0,
                                                10, 10, 10, 10, 4, 4);
    // Nothing to change yet: no crash, no effect.
    dialog->setTotalProgressLocked(5);
    dialog->setTextLocked(FXWString(u"Erasing"));
    EXPECT_EQ(dialog->getTotalProgress(), 0u);
    // A colour set before create is remembered and reaches the column and its children once create
    // has run.
    dialog->setBannerColor(0xFF102030);
    dialog->create();
    for (FXWindow* child = dialog->getBannerColumn()->getFirst(); child; child = child->getNext())
        EXPECT_EQ(child->getBackColor(), 0xFF102030u);
    EXPECT_EQ(dialog->getBannerColumn()->getBackColor(), 0xFF102030u);
}

class NoBannerTest : public PendingDialogTest {
protected:
    void SetUp() override {
        saved_ = resource_open_hook;
        // The hook is in place before the base SetUp and is taken back only after the base
        // TearDown, so the application and the dialog live entirely under it. It is a global, so
        // leaving it set would hide the picture from later tests.
        resource_open_hook = open_without_banner_picture;
        PendingDialogTest::SetUp();
    }
    void TearDown() override {
        PendingDialogTest::TearDown();
        resource_open_hook = saved_;
    }

private:
    resource_opener saved_ = nullptr;
};

TEST_F(NoBannerTest, WithoutTheBannerPictureNoColumnAndTheDefaultSize) {
    Make(PENDING_CLOSE_BUTTON);
    EXPECT_EQ(dialog->getBannerColumn(), nullptr);
    EXPECT_EQ(dialog->getDefaultWidth(), 370);
    EXPECT_EQ(dialog->getDefaultHeight(), 400);
    dialog->setBannerColor(0xFF000000);  // no column: nothing to paint
    ASSERT_NE(dialog->getCloseButton(), nullptr);
    EXPECT_EQ(dialog->getCloseButton()->getText(), FXWString(u"Close"));
}

TEST_F(PendingDialogTest, RemainingTime) {
    // advance is relative to the step before, while progress is absolute. Each case starts with no
    // advance and no progress, so the elapsed time is the sum of its advances.
    struct Step {
        int64_t advance;    // seconds since the previous step
        uint32_t progress;  // overall progress of 1000
        std::optional<int64_t> shown;
    };
    struct Case {
        const char* name;
        uint32_t options;
        std::vector<Step> steps;
    };
    // The expected value is elapsed * (1000 - progress) / progress: 60 s at 250 gives 60 * 750 /
    // 250 = 180. In the third case 66 s at 300 gives 154, and 77 s at 320 gives 163.6, shown as
    // 164. The first estimate needs more than 10 s, so 10 shows nothing and 11 shows 33.
    const Case cases[] = {
        {"a quarter after a minute", 0, {{0, 0, std::nullopt}, {60, 250, 180}}},
        {"nothing before 11 s", 0, {{0, 0, std::nullopt}, {10, 250, std::nullopt}, {1, 250, 33}}},
        {"refreshed every 10 s unless it drops",
         0,
         {{0, 0, std::nullopt},
          {60, 250, 180},
          {5, 260, 180},    // 185 would rise: too soon
          {1, 300, 154},    // drops: shown at once
          {5, 310, 154},    // 159, too soon
          {6, 320, 164}}},  // 11 s later
        {"switched off", PENDING_NO_ESTIMATE, {{0, 0, std::nullopt}, {60, 250, std::nullopt}}},
        {"done shows nothing new", 0, {{0, 0, std::nullopt}, {60, 1000, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.options);
        dialog->setTotalRangeLocked(1000);
        for (const Step& step : c.steps) {
            Advance(step.advance);
            dialog->setTotalProgressLocked(step.progress);
            EXPECT_EQ(dialog->getShownEstimate(), step.shown);
        }
        if (c.options & PENDING_NO_ESTIMATE) {
            EXPECT_TRUE(TimeText().isEmpty());
        }
        dialog.reset();
    }
}

TEST_F(PendingDialogTest, TheTextNamesEachPartInItsPluralForm) {
    Make();
    // Seconds are named even when zero, while larger parts that are zero are left out: 2 * 86400 +
    // 60 + 2 has no hours, so the text goes from days to minutes.
    const struct {
        int64_t seconds;
        const char16_t* text;
    } cases[] = {
        {180, u"3 minutes 0 seconds"},
        {86400 + 3 * 3600 + 11 * 60 + 21, u"1 day 3 hours 11 minutes 21 seconds"},
        {21 * 3600 + 1, u"21 hours 1 second"},
        {2 * 86400 + 60 + 2, u"2 days 1 minute 2 seconds"},
    };
    for (const auto& c : cases) {
        // 11 s apart, so each is shown.
        dialog->showRemainingTime(c.seconds);
        EXPECT_EQ(TimeText(), FXWString(c.text)) << c.seconds;
        // Without the wait a rise such as 180 to 97881 would be held back.
        Advance(11);
    }
}

TEST_F(PendingDialogTest, APausedClockLeavesThePauseOut) {
    Make();
    dialog->setTotalRangeLocked(1000);
    dialog->setTotalProgressLocked(0);
    Advance(10);
    dialog->pauseClock();
    Advance(30);
    // While paused the pause is not counted either: 10 s is too early.
    dialog->setTotalProgressLocked(250);
    EXPECT_EQ(dialog->getShownEstimate(), std::nullopt);
    FixedClock::now += 400;  // part of a second is kept for later
    dialog->resumeClock();
    Advance(50);
    // Since the start 10 + 30.4 + 50 - 0.4 = 90 s have passed. Only the 30 whole seconds of the
    // pause are taken off, which leaves 60 s and 60 * 750 / 250 = 180.
    FixedClock::now -= 400;
    dialog->setTotalProgressLocked(250);
    EXPECT_EQ(dialog->getShownEstimate(), 180);
    // Resuming again without a pause changes nothing.
    dialog->resumeClock();
    Advance(20);
    dialog->setTotalProgressLocked(250);
    // 80 s count by now, and 80 * 750 / 250 = 240. The rise is shown because the last change was
    // 20 s ago.
    EXPECT_EQ(dialog->getShownEstimate(), 240);
}

TEST_F(PendingDialogTest, CancelAsksAndOnlyYesRequestsTheClose) {
    Make();
    dialog->show();
    dialog->enableButtonLocked(false);
    Cancel();
    EXPECT_EQ(dialog->getQuestion(), nullptr);
    dialog->enableButtonLocked(true);

    enum class Way { No, Escape, Yes };
    // Yes has to come last: No and Escape are checked to leave the close request unset, and
    // nothing here clears it once Yes has set it.
    for (Way way : {Way::No, Way::Escape, Way::Yes}) {
        Cancel();
        FXQMessageBox* box = dialog->getQuestion();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->shown());
        EXPECT_EQ(app->getModalWindow(), box);
        // A second Cancel shows the same question.
        Cancel();
        EXPECT_EQ(dialog->getQuestion(), box);
        if (way == Way::No) Answer(MBOX_NO);
        if (way == Way::Escape) Escape(box);
        if (way == Way::Yes) Answer(MBOX_YES);
        EXPECT_EQ(dialog->getQuestion(), nullptr);
        EXPECT_NE(app->getModalWindow(), box);
        EXPECT_EQ(dialog->isCloseRequested(), way == Way::Yes);
    }
}

TEST_F(PendingDialogTest, TimeInTheQuestionIsNotCounted) {
    Make();
    dialog->show();
    dialog->setTotalRangeLocked(1000);
    dialog->setTotalProgressLocked(0);
    Advance(30);
    Cancel();
    Advance(45);
    Answer(MBOX_NO);
    Advance(30);
    dialog->setTotalProgressLocked(250);
    // 105 s went by, 45 of them with the question open. The other 60 give 60 * 750 / 250 = 180,
    // while counting them all would give 315.
    EXPECT_EQ(dialog->getShownEstimate(), 180);
}

TEST_F(PendingDialogTest, ClosingAsksUnlessTheCloseButtonIsThere) {
    Make();
    dialog->show();
    Escape(dialog.get());
    ASSERT_NE(dialog->getQuestion(), nullptr);
    EXPECT_TRUE(dialog->getQuestion()->shown());
    // The question is hidden, kept, and shown again by the next Cancel.
    dialog->closeQuestion();
    FXQMessageBox* box = dialog->getQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->shown());
    EXPECT_NE(app->getModalWindow(), box);
    Cancel();
    EXPECT_EQ(dialog->getQuestion(), box);
    EXPECT_TRUE(box->shown());
    // destroy takes the open question with it.
    dialog->destroy();
    EXPECT_EQ(dialog->getQuestion(), nullptr);
    EXPECT_EQ(app->getModalWindow(), nullptr);
    dialog.reset();

    // With the close button, closing ends the loop at once with 0.
    Make(PENDING_CLOSE_BUTTON);
    appframetest::ChoreRecorder closer;
    closer.on_chore = [this] { dialog->dispatchMessage(dialog.get(), fxsel(SEL_CLOSE, 0), nullptr); };
    // execute blocks until the dialog is closed, so the chore that sends the closing message has
    // to be queued before the call. closer is a local of the test and so outlives the loop that
    // runs it.
    app->addChoreLocked(&closer, 1, nullptr, 0, false);
    EXPECT_EQ(dialog->execute(PLACEMENT_OWNER), 0);
    EXPECT_EQ(dialog->getQuestion(), nullptr);
    EXPECT_FALSE(dialog->isCloseRequested());
}

}  // namespace pending_dialog_test
