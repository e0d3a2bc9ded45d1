// Progress levels, records and windows: the splash before the application
// runs, the plain dialog after, and what each flag of a record does.
#include "appframe/progress_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "appframe/icon_animation.h"
#include "quorvel_fixture.h"
#include "runtime/resources.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "widgets/dialog_box.h"
#include "widgets/label.h"
#include "widgets/progress_bar.h"

namespace progress_test {

using Record = FXQuorvelApp::progressInfo;

// Makes splash.png look missing and passes other names, null included, on to the real opener. The
// null test comes first because strcmp must not be given null.
i_file* open_without_splash(const char* name) {
    if (name && std::strcmp(name, "splash.png") == 0) return nullptr;
    return open_resource(name);
}

// A receiver that counts what reaches it.
class Receiver : public FXQProgressBase {
public:
    // Has no window behind it, so the window operations below are stubs that note what was asked
    // for. The tests read those counters instead of looking at a screen.
    Receiver() : FXQProgressBase(nullptr, 0) {}
    void setText(const FXWString&) override { ++texts; }
    void hideBar() override { ++bars_hidden; }
    void recalcWindow() override {}
    void createWindow() override {}
    void showWindow() override { shown = true; }
    void hideWindow() override { shown = false; }
    bool isEnabledWindow() override { return true; }
    bool isShownWindow() override { return shown; }
    void setIconWindow(FXIcon*) override {}
    int texts = 0;
    int bars_hidden = 0;
    bool shown = false;
};

// Runs each test with an application already marked as running, so that beginProgress opens the
// plain dialog. Tests that need the state before that use SplashTest instead.
class ProgressTest : public appframetest::QuorvelFixture {
protected:
    // The hook is global, so the old one is saved first. It goes in before the application is
    // created, so that creation already finds no splash.png.
    void SetUp() override {
        saved_hook_ = resource_open_hook;
        resource_open_hook = open_without_splash;
        OpenScreen(800, 600, 32);
        app->create();
        app->setRunning();
    }
    // The application goes down while the hook is still in place. Restoring it afterwards keeps
    // the replacement from leaking into later tests, such as SplashTest, which needs the real
    // splash.png.
    void TearDown() override {
        app->destroy();
        resource_open_hook = saved_hook_;
    }
    // Gives null both when no progress window is open and when the open one is of another type, so
    // a test that relies on the pointer asserts it first.
    FXQProgressDialog* Dialog() { return dynamic_cast<FXQProgressDialog*>(app->getProgressWindow()); }
    static Record Text(const char16_t* text, uint32_t more = 0) {
        Record record;
        record.flags = FXQuorvelApp::PROGRESS_TEXT | more;
        record.text = FXWString(text);
        return record;
    }

private:
    resource_opener saved_hook_ = nullptr;
};

// Nested levels share one modal window: the second begin raises the level to 2 without replacing
// it, and the first end leaves it open for the outer level.
TEST_F(ProgressTest, LevelsOpenOneWindowAndCloseItAtTheLastEnd) {
    EXPECT_EQ(app->beginProgress(), 1);
    FXWindow* window = app->getProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(app->getModalWindow(), window);
    EXPECT_EQ(app->beginProgress(), 2);
    EXPECT_EQ(app->getProgressWindow(), window);
    // The result is 0 although the outer level still holds the window, so a 0 from endProgress
    // does not mean that progress is over.
    EXPECT_EQ(app->endProgress(0), 0);
    EXPECT_EQ(app->getProgressWindow(), window);
    app->endProgress(0);
    EXPECT_EQ(app->getProgressWindow(), nullptr);
    EXPECT_EQ(app->getModalWindow(), nullptr);

    // A level set on the way out: 3 at level 1 leaves 2 and the window.
    app->beginProgress();
    app->endProgress(3);
    EXPECT_EQ(app->getProgressLevel(), 2);
    EXPECT_NE(app->getProgressWindow(), nullptr);
    // One end more than there are levels: 2 goes to 1, then to 0, and the third call must leave
    // the level at 0 rather than take it below.
    app->endProgress(0);
    app->endProgress(0);
    app->endProgress(0);
    EXPECT_EQ(app->getProgressLevel(), 0);
    EXPECT_EQ(app->getProgressWindow(), nullptr);
}

TEST_F(ProgressTest, RecordFlags) {
    app->beginProgress();
    FXQProgressDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    struct Step {
        uint32_t flags;
        int32_t value;
        bool bar_shown;
        int32_t bar_value;  // -1: not checked
        bool window_shown;
    };
    // The rows share one dialog and build on each other, so their order matters. The second keeps
    // the 40 set by the first and ignores its own value 0; the third has no bar flag and hides the
    // bar; the fourth brings it back at 70. NO_SHOW there does not hide a window that is already
    // shown.
    const Step steps[] = {
        {FXQuorvelApp::PROGRESS_VALUE, 40, true, 40, true},
        {FXQuorvelApp::PROGRESS_KEEP_BAR, 0, true, 40, true},
        {0, 0, false, -1, true},
        {FXQuorvelApp::PROGRESS_VALUE | FXQuorvelApp::PROGRESS_NO_SHOW, 70, true, 70, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.flags);
        Record record;
        record.flags = step.flags;
        record.value = step.value;
        app->showProgress(record);
        EXPECT_EQ(dialog->getBar()->shown(), step.bar_shown);
        if (step.bar_value >= 0) {
            EXPECT_EQ(dialog->getBar()->getProgress(), static_cast<uint32_t>(step.bar_value));
        }
        EXPECT_EQ(dialog->shown(), step.window_shown);
    }
    app->showProgress(Text(u"Reading the partition table"));
    EXPECT_EQ(dialog->getLabel()->getText(), FXWString(u"Reading the partition table"));
    app->endProgress(0);
}

TEST_F(ProgressTest, SuppressionLastsUntilARecordWithoutTheKeepFlags) {
    app->beginProgress();
    app->showProgress(Text(u"Hidden", FXQuorvelApp::PROGRESS_SUPPRESS));
    EXPECT_FALSE(Dialog()->shown());
    // Records that keep the accumulated flags neither show nor lift it.
    app->showProgress(Text(u"Still hidden", FXQuorvelApp::PROGRESS_KEEP_SUPPRESSED));
    EXPECT_FALSE(Dialog()->shown());
    app->showProgress(Text(u"Still hidden", FXQuorvelApp::PROGRESS_KEEP_SUPPRESSED_TOO));
    // Ending the level does not lift the suppression. The next beginProgress therefore returns 0
    // and opens no window.
    app->endProgress(0);
    EXPECT_EQ(app->beginProgress(), 0);
    EXPECT_EQ(app->getProgressWindow(), nullptr);
    // Outside any level the record makes a window, which stays.
    app->showProgress(Text(u"Back"));
    // The flags equal the last record's alone: the suppress bits gathered earlier are gone, not
    // merged with the new ones.
    EXPECT_EQ(app->getProgressFlags(), static_cast<uint32_t>(FXQuorvelApp::PROGRESS_TEXT));
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->shown());
    // The window made outside a level did not count as one, so this begin still returns 1. The
    // matching end then takes that window away too.
    EXPECT_EQ(app->beginProgress(), 1);
    app->endProgress(0);
    EXPECT_EQ(app->getProgressWindow(), nullptr);
}

TEST_F(ProgressTest, ReceiversGetRecordsUnlessSkippedAndAreHiddenAtLevelZero) {
    Receiver receiver;
    app->addProgressReceiver(&receiver);
    app->beginProgress();
    app->showProgress(Text(u"One"));
    EXPECT_EQ(receiver.texts, 1);
    EXPECT_TRUE(receiver.shown);
    // The record skips the receivers, so the count stays at 1 from the first text.
    app->showProgress(Text(u"Two", FXQuorvelApp::PROGRESS_NO_RECEIVERS));
    EXPECT_EQ(receiver.texts, 1);
    app->endProgress(0);
    EXPECT_FALSE(receiver.shown);
    // The receiver is a local that dies before TearDown destroys the application, so it has to be
    // unregistered here. The third text then shows that removal took effect, as the count is still
    // 1.
    app->removeProgressReceiver(&receiver);
    app->beginProgress();
    app->showProgress(Text(u"Three"));
    EXPECT_EQ(receiver.texts, 1);
    app->endProgress(0);
}

TEST_F(ProgressTest, PlainDialogGrowsButNeverShrinksAndAnswersCloseByOption) {
    app->beginProgress();
    FXQProgressDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    app->showProgress(Text(u"Short"));
    EXPECT_EQ(dialog->getWidth(), 250);
    FXQIconAnimation* animation = dialog->getAnimation();
    ASSERT_NE(animation->getImage(), nullptr);
    // No picture was set, so the dialog plays its own default strip, cut into 12 frames of 32x32.
    EXPECT_EQ(animation->getImage(), dialog->getDefaultPicture());
    EXPECT_EQ(animation->getFrameCount(), 12);
    EXPECT_EQ(animation->getFrameWidth(), 32);
    EXPECT_EQ(animation->getFrameHeight(), 32);
    const int32_t short_height = dialog->getHeight();
    app->showProgress(Text(u"A much longer text that wraps over several lines of the label in a window "
                           u"only two hundred and fifty pixels wide, so the window must grow"));
    const int32_t long_height = dialog->getHeight();
    EXPECT_GT(long_height, short_height);
    app->showProgress(Text(u"Short again"));
    // The height reached by the long text stays when a short one follows, so the window does not
    // jump between records.
    EXPECT_EQ(dialog->getHeight(), long_height);
    // Without PROGRESS_ANSWER_CLOSE the close message is left unhandled, result 0, and the window
    // stays up. The dialog built below with that option handles it and returns 1.
    EXPECT_EQ(dialog->dispatchMessage(dialog, fxsel(SEL_CLOSE, 0), nullptr), 0);
    EXPECT_TRUE(dialog->shown());
    app->endProgress(0);

    FXQProgressDialog answering(app->getRootWindow(), FXWString(u"Busy"), PROGRESS_ANSWER_CLOSE, 0, 0, 250, 0);
    EXPECT_EQ(answering.dispatchMessage(&answering, fxsel(SEL_CLOSE, 0), nullptr), 1);
}

// A strip that counts its deletions.
class CountedStrip : public FXImage {
public:
    // At 96x32 the strip holds three square frames of 32 pixels, matching the frame count of 3
    // passed to setAnimation.
    CountedStrip(FXApp* app, int* deleted)
        : FXImage(app, nullptr, IMAGE_OWNED | IMAGE_KEEP | IMAGE_ALPHA, 96, 32), deleted_(deleted) {}
    ~CountedStrip() override { ++*deleted_; }

private:
    // Points at a counter in the test, which can still be read after the strip itself is gone.
    int* deleted_;
};

// Runs the same sequence of picture changes with and without PROGRESS_OWNS_PICTURE. With it the
// dialog deletes each strip it replaces, so the count goes 0, 1, 2; without it the count stays at
// 0 and the test frees both strips itself.
TEST_F(ProgressTest, AnimationPicturesAreDeletedOnlyWhenTheWindowOwnsThem) {
    for (bool owns : {true, false}) {
        SCOPED_TRACE(owns ? "owned" : "the caller's");
        int deleted = 0;
        // The strips must come from the heap, because in the owned round the dialog deletes them.
        auto* first = new CountedStrip(app.get(), &deleted);
        auto* second = new CountedStrip(app.get(), &deleted);
        {
            FXQProgressDialog dialog(app->getRootWindow(), FXWString(u"Busy"), owns ? PROGRESS_OWNS_PICTURE : 0, 0,
                                     0, 250, 0);
            dialog.create();
            dialog.setAnimation(first, 3, 80);
            FXQIconAnimation* animation = dialog.getAnimation();
            EXPECT_EQ(animation->getImage(), first);
            EXPECT_EQ(animation->getFrameCount(), 3);
            EXPECT_EQ(animation->getDelay(), 80);
            EXPECT_TRUE(animation->isRunning());
            // The same picture again changes nothing.
            dialog.setAnimation(first, 3, 80);
            // Setting the picture already shown must not count as replacing it; otherwise an
            // owning dialog would delete the strip it is still playing.
            EXPECT_EQ(deleted, 0);
            dialog.setAnimation(second, 3, 80);
            EXPECT_EQ(deleted, owns ? 1 : 0);
            // Back to the default strip: the shown picture goes the same way.
            dialog.setAnimation(nullptr, 12, 80);
            EXPECT_EQ(animation->getImage(), dialog.getDefaultPicture());
            EXPECT_EQ(deleted, owns ? 2 : 0);
            // The caller's picture outlives the window.
            if (!owns) dialog.setAnimation(first, 3, 80);
        }
        // The dialog has been destroyed by now. In the owned round the count is still 2, since
        // both strips went earlier and the window ended on its default strip, so nothing is
        // deleted twice.
        EXPECT_EQ(deleted, owns ? 2 : 0);
        if (!owns) {
            EXPECT_EQ(deleted, 0);
            delete first;
            delete second;
        }
    }
}

TEST_F(ProgressTest, TheIconGoesToTheWindow) {
    app->beginProgress();
    FXQProgressDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    FXIcon* icon = app->createPNGIcon("quorvel.png", 0, 0);
    ASSERT_NE(icon, nullptr);
    Record record;
    record.flags = FXQuorvelApp::PROGRESS_ICON;
    record.icon = icon;
    app->showProgress(record);
    EXPECT_EQ(dialog->getIcon(), icon);
    // The qualified name picks the progress base's setIcon explicitly. Passing null must clear the
    // window's icon rather than leave the old one.
    dialog->FXQProgressBase::setIcon(nullptr);
    EXPECT_EQ(dialog->getIcon(), nullptr);
    app->endProgress(0);
}

// The main window becomes the owner of the progress window, and deleting an owner takes its
// progress window along. The application must then forget both the progress window and the modal
// state, or it would keep pointers to a deleted window.
TEST_F(ProgressTest, DestroyingTheOwnerDeletesTheWindow) {
    auto* owner = new FXDialogBox(app.get(), FXWString(u"Owner"));
    owner->create();
    owner->show();
    app->setMainWindow(owner);
    app->beginProgress();
    ASSERT_NE(app->getProgressWindow(), nullptr);
    EXPECT_EQ(app->getProgressWindow()->getOwner(), owner);
    // Unset before the delete, so that the application does not go on naming a deleted window as
    // its main window.
    app->setMainWindow(nullptr);
    delete owner;
    EXPECT_EQ(app->getProgressWindow(), nullptr);
    EXPECT_EQ(app->getModalWindow(), nullptr);
    // The level outlives the window, so the begin still needs its end, which here has to cope with
    // there being no window to close.
    app->endProgress(0);
    EXPECT_EQ(app->getProgressLevel(), 0);
}

// Uses the bare fixture: no hook hides splash.png, and the application is not marked as running
// until the test does so itself.
class SplashTest : public appframetest::QuorvelFixture {};

TEST_F(SplashTest, BeforeRunningTheSplashSizedToItsPictureWithoutAnimation) {
    OpenScreen(800, 600, 32);
    app->create();
    size_t size = 0;
    // Checks for the resource up front, so that a missing picture fails with a clear message
    // instead of as a wrong window type further down. The loaded copy is the caller's to free.
    void* data = load_resource("splash.png", &size);
    ASSERT_NE(data, nullptr) << "splash.png is missing from the test's resources";
    std::free(data);
    app->beginProgress();
    auto* splash = dynamic_cast<FXQSplashDialog*>(app->getProgressWindow());
    ASSERT_NE(splash, nullptr);
    Record record;
    record.flags = FXQuorvelApp::PROGRESS_TEXT | FXQuorvelApp::PROGRESS_VALUE;
    record.text = FXWString(u"Looking for disks");
    record.value = 40;
    app->showProgress(record);
    ASSERT_NE(splash->getPicture(), nullptr);
    EXPECT_EQ(splash->getWidth(), splash->getPicture()->getWidth());
    EXPECT_EQ(splash->getHeight(), splash->getPicture()->getHeight());
    EXPECT_EQ(splash->getAnimation()->getImage(), nullptr);
    // The splash's first child spans its full width and ends exactly at its bottom edge, so the
    // picture stays visible above it.
    FXWindow* strip = splash->getFirst();
    EXPECT_EQ(strip->getX(), 0);
    EXPECT_EQ(strip->getWidth(), splash->getWidth());
    EXPECT_EQ(strip->getY() + strip->getHeight(), splash->getHeight());
    app->endProgress(0);
    // After setRunning the plain dialog.
    app->setRunning();
    app->beginProgress();
    EXPECT_EQ(dynamic_cast<FXQSplashDialog*>(app->getProgressWindow()), nullptr);
    EXPECT_NE(dynamic_cast<FXQProgressDialog*>(app->getProgressWindow()), nullptr);
    app->endProgress(0);
    // destroy ends the modal state of an open level.
    app->beginProgress();
    // The level is left open on purpose: destroy has to clear the window and the modal state
    // without a matching endProgress.
    app->destroy();
    EXPECT_EQ(app->getProgressWindow(), nullptr);
    EXPECT_EQ(app->getModalWindow(), nullptr);
}

}  // namespace progress_test
