// The disk-tool application: its questions, texts, dialogs and runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "appframe/icon_animation.h"
#include "appframe/message_box.h"
#include "appframe/progress_dialog.h"
#include "diskaccess/hooks.h"
#include "disktools/da_app.h"
#include "disktools/da_lock_dialog.h"
#include "disktools/da_pending_dialog.h"
#include "disktools_fixture.h"
#include "runtime/message_catalogue.h"

namespace da_app_test {

using disktoolstest::Answerer;
using disktoolstest::DaAppFixture;

std::string CatalogueText(int number) {
    std::string out;
    icu::UnicodeString(Processor::message_text(number)).toUTF8String(out);
    return out;
}

class DaAppTest : public DaAppFixture {};

// The question's text by the transfer that failed, with the whole 64-bit
// sector; the same four buttons for every code; the answer by the button.
TEST_F(DaAppTest, ReadWriteQuestionTextsButtonsAndAnswers) {
    Create(false);
    const uint64_t sector = 5'000'000'123ULL;  // beyond 32 bits
    const struct {
        int operation;
        const char* text;
    } texts[] = {
        {2, "Sector 5,000,000,123 of disk 0 could not be read."},
        {3, "Sector 5,000,000,123 of disk 0 could not be written."},
        {4, "Sector 5,000,000,123 of disk 0 does not hold the data that was written to it."},
        {5, "The operating system could not load the new partition table of disk 0."},
        {6, ""},
    };
    for (const auto& t : texts) {
        Answerer answerer(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_RETRY);
        EXPECT_EQ(da_call_io_error_hook(0, t.operation, sector, 0), FXQFdiskApp::DISK_ERROR_RETRY);
        EXPECT_EQ(answerer.seen.text, t.text) << t.operation;
        EXPECT_EQ(answerer.seen.buttons.size(), 4u) << t.operation;
    }
    const struct {
        uint32_t command;
        int answer;
    } answers[] = {
        {FXQMessageBox::ID_BUTTON_BASE + MBOX_RETRY, 5},
        {FXQMessageBox::ID_BUTTON_BASE + MBOX_IGNORE, 2},
        {FXQMessageBox::ID_BUTTON_BASE + MBOX_IGNORE_ALL, 3},
        {FXQMessageBox::ID_BUTTON_BASE + MBOX_CANCEL, 1},
        {FXDialogBox::ID_CANCEL, 1},  // Escape, or the box closed
    };
    for (const auto& a : answers) {
        Answerer answerer(app.get(), "FXQMessageBox", a.command);
        EXPECT_EQ(da_call_io_error_hook(0, 3, 1, 0), a.answer) << a.command;
        EXPECT_EQ(answerer.answered, 1);
    }
}

TEST_F(DaAppTest, ErrorTextsByCode) {
    Create(false);
    EXPECT_EQ(Utf8(app->getErrorText(0, nullptr)), "");
    EXPECT_EQ(Utf8(app->getErrorText(12, nullptr)), CatalogueText(1471));
    EXPECT_EQ(Utf8(app->getErrorText(39, nullptr)), CatalogueText(1456));
    EXPECT_EQ(Utf8(app->getErrorText(13, "A text of its own")), "A text of its own");
    app->onErrorReport(0, 0, 23, 7, "Format impossible", 0);
    EXPECT_EQ(app->lastErrorCode(), 7);
    EXPECT_EQ(Utf8(app->getErrorText(0, nullptr)), CatalogueText(1457));
    // A code of no table: the report's own text before the general one.
    app->onErrorReport(0, 0, 23, 13, "Something odd", 0);
    EXPECT_EQ(Utf8(app->getErrorText(0, nullptr)), "Something odd");
}

// Retry and Cancel always; the forced-dismount retry when the layer offers
// it; a third kind of answer by the lock policy. Never wider than 400.
TEST_F(DaAppTest, LockQuestionButtonsByFlagsAndPolicy) {
    Create(false);
    // A caption as the button shows it, without the mark of its underlined letter.
    const auto caption = [](int number) {
        std::string text = CatalogueText(number);
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        return text;
    };
    const std::string retry = caption(907), dismount = caption(903), cancel = caption(902);
    const struct {
        uint32_t flags;
        int32_t policy;
        std::vector<std::string> buttons;
    } cases[] = {
        {0, 0, {retry, cancel}},
        {1, 0, {retry, dismount, cancel}},
        {0, 1, {retry, caption(905), cancel}},
        {1, 2, {retry, dismount, caption(904), cancel}},
    };
    for (const auto& c : cases) {
        app->policy = c.policy;
        Answerer answerer(app.get(), "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL);
        EXPECT_EQ(da_call_lock_hook(0, c.flags, "volume"), LOCK_ANSWER_FAIL);
        EXPECT_EQ(answerer.seen.buttons, c.buttons) << c.flags << " " << c.policy;
        EXPECT_LE(answerer.seen.default_width, FXQDaLockDialog::kMaxDefaultWidth);
        EXPECT_EQ(answerer.seen.text.rfind("The volume could not be locked.", 0), 0u) << "[" << answerer.seen.text << "]";
    }
    app->policy = 1;
    const struct {
        uint32_t id;
        int answer;
    } answers[] = {{69, LOCK_ANSWER_RETRY}, {70, LOCK_ANSWER_DISMOUNT}, {71, LOCK_ANSWER_IGNORE}, {68, 1}};
    for (const auto& a : answers) {
        Answerer answerer(app.get(), "FXQDaLockDialog", a.id);
        EXPECT_EQ(da_call_lock_hook(0, 1, nullptr), a.answer) << a.id;
    }
}

// The question about an object in use: its title names the object, its
// buttons are the answers its text offers; a run's question offers leaving
// the object out and stopping the wipe, one write's question only looking
// again and stopping writing. Stopping fails the lock either way.
TEST_F(DaAppTest, InUseQuestionCaptionsAndTextFollowWhatAsks) {
    Create(false);
    const struct {
        uint32_t flags;
        const char* title;
        std::vector<std::string> buttons;
        const char* last_sentence;
    } cases[] = {
        {LOCK_QUESTION_IN_USE | LOCK_QUESTION_PARTITION, "Partition in use",
         {"Look again", "Leave it out and go on", "Stop the wipe"},
         "Close what uses it and look again, leave it out and go on with the rest of the wipe, or stop the wipe."},
        {LOCK_QUESTION_IN_USE | LOCK_QUESTION_WRITE, "Disk in use", {"Look again", "Stop writing"},
         "Close what uses it and look again, or stop writing."},
    };
    for (const auto& c : cases) {
        Answerer answerer(app.get(), "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL);
        EXPECT_EQ(da_call_lock_hook(0, c.flags, "Held."), LOCK_ANSWER_FAIL);
        EXPECT_EQ(answerer.seen.title, c.title);
        EXPECT_EQ(answerer.seen.buttons, c.buttons) << c.flags;
        EXPECT_EQ(answerer.seen.text, std::string("Held. ") + c.last_sentence);
    }
}

// Two notices before the GUI runs its chores give one run; a notice during
// library work waits until the work is over.
TEST_F(DaAppTest, DisksChangedNoticesCollapseAndWaitForLibraryWork) {
    Create(false);
    da_call_disks_changed_hook();
    da_call_disks_changed_hook();
    while (app->runExtraChore()) {
    }
    EXPECT_EQ(app->disks_changed, 1);
    app->beginLibraryWork();
    da_call_disks_changed_hook();
    while (app->runExtraChore()) {
    }
    EXPECT_EQ(app->disks_changed, 1);
    app->endLibraryWork();
    while (app->runExtraChore()) {
    }
    EXPECT_EQ(app->disks_changed, 2);
}

TEST_F(DaAppTest, ObserversAreHeldOnce) {
    Create(false);
    int a = 0, b = 0;
    auto* first = reinterpret_cast<FXQBrowser*>(&a);
    auto* second = reinterpret_cast<FXQBrowser*>(&b);
    app->addDiskObserver(first);
    app->addDiskObserver(first);
    app->addDiskObserver(second);
    EXPECT_EQ(app->diskObservers().size(), 2u);
    app->removeDiskObserver(first);
    EXPECT_EQ(app->diskObservers(), (std::set<FXQBrowser*>{second}));
    app->removeDiskObserver(second);
}

// The hooks go back to what was there when the application is destroyed.
TEST_F(DaAppTest, HooksInstalledAndPutBack) {
    const auto io_before = da_get_io_error_hook();
    const auto progress_before = da_get_progress_hook();
    Create(false);
    EXPECT_NE(da_get_io_error_hook(), io_before);
    EXPECT_NE(da_get_progress_hook(), progress_before);
    app->removeHooks();
    EXPECT_EQ(da_get_io_error_hook(), io_before);
    EXPECT_EQ(da_get_progress_hook(), progress_before);
    app->installHooks();
}

// No usable disk: the problem is shown, and run answers -1 at once.
TEST_F(DaAppTest, NoUsableDiskFailsTheRun) {
    Answerer answerer(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
    Create(true);
    EXPECT_TRUE(app->failed());
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(app->run(), -1);
}

// An image file of the test's own as the only disk; nothing queued: the
// dialog opens and closes and the run succeeds.
TEST_F(DaAppTest, EmptyPendingListSucceeds) {
    const std::string image = dir.file("disk.img");
    {
        std::ofstream file(image, std::ios::binary);
        file.seekp(8 * 1024 * 1024 - 1);
        file.put('\0');
    }
    disktoolstest::AllowOnly({image});
    Create(true);
    ASSERT_FALSE(app->failed());
    EXPECT_EQ(app->runPending(), 0);
    EXPECT_EQ(app->pendingDialog(), nullptr);
}

// Outside the dialog the engine's progress opens a level at its start and
// closes it at its end; a total of 1 shows no percentage on the way.
TEST_F(DaAppTest, EngineProgressOutsideTheDialogOpensAndClosesALevel) {
    Create(false);
    const int32_t before = app->getProgressLevel();
    app->onProgress(0, 0, 0, 1);
    EXPECT_EQ(app->getProgressLevel(), before + 1);
    EXPECT_EQ(app->getProgressFlags() & FXQuorvelApp::PROGRESS_VALUE, 0u);
    app->onProgress(0, 0, 1, 1);
    EXPECT_EQ(app->getProgressLevel(), before);
}

// The engine's progress strip stays only with a progress window that frees
// it: a window that keeps its pictures (as the start-up splash does) shows
// it no longer once told, and no window at all leaves nothing behind (the
// address build's leak check sees a strip left over).
TEST_F(DaAppTest, TheProgressStripStaysOnlyWithAWindowThatFreesIt) {
    Create(false);
    app->setRunning();
    constexpr uint32_t kKeepsPictures = 0x00220000;  // the plain window's options less the owning bit
    struct window_case {
        const char* what;
        std::function<FXQProgressBase*()> window;
        bool shows_strip;
    };
    const window_case cases[] = {
        {"the application's own", nullptr, true},
        {"one that keeps its pictures",
         [this] {
             return new FXQProgressDialog(app->getRootWindow(), FXWString(u"Progress"), kKeepsPictures, 0, 0, 250, 0);
         },
         false},
        {"none", [] { return static_cast<FXQProgressBase*>(nullptr); }, false},
    };
    for (const window_case& c : cases) {
        SCOPED_TRACE(c.what);
        app->progress_window = c.window;
        app->onProgress(0, 0, 0, 10);
        auto* window = dynamic_cast<FXQProgressBase*>(app->getProgressWindow());
        if (c.window && !c.window()) {
            EXPECT_EQ(window, nullptr);
        } else {
            ASSERT_NE(window, nullptr);
            ASSERT_NE(window->getAnimation(), nullptr);
            const FXImage* shown = window->getAnimation()->getImage();
            const bool strip = shown && shown != window->getDefaultPicture();
            EXPECT_EQ(strip, c.shows_strip);
            if (strip) EXPECT_EQ(window->getAnimation()->getFrameCount(), 14);
        }
        app->onProgress(0, 0, 10, 10);
        EXPECT_EQ(app->getProgressLevel(), 0);
    }
}

TEST_F(DaAppTest, VolumeTextOfAHolderWithoutLetterIsEmpty) {
    Create(false);
    EXPECT_EQ(Utf8(app->volumeText(0, true)), "");
}

}  // namespace da_app_test
