// An object the run finds in use just before its first write, over an
// image file of the test's own with two partitions, both checked: another
// program opens the image after the finish looked and after partition 1's
// wipe began its turn, as the second wipe starts. The box names the
// program; left out, partition 2 keeps every byte, the end names it in
// place of the final dialog and the exit status is no success; looked at
// again once the program is gone, it is wiped and the run ends well. A
// table another program writes meanwhile is read again before the first
// write, and every stop says what was wiped and what was not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "diskaccess/front.h"
#include "disktools/da_lock_dialog.h"
#include "disktools_fixture.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "held_open.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "widgets/events_file.h"
#include "widgets/events_replay.h"
#include "widgets/radio_button.h"
#include "in_process_wiper.h"
#include "wiper_application.h"
#include "wiper_wizard.h"
#include "wizard_steps.h"

namespace in_use_run_test {

constexpr uint64_t kSector = 512;
constexpr uint64_t kImageBytes = 16ull << 20;
// What the wipe of partition 1 or 2 writes: the partition, and before
// partition 1 the sectors from the end of the free space before it (a
// cylinder's end) that belong to nobody.
constexpr uint64_t kWipeFrom[] = {0, 2016, 10240};
constexpr uint64_t kWipeEnd[] = {0, 10240, 18432};
// The lock dialog's buttons, as their commands.
constexpr uint32_t kLookAgain = FXQDaLockDialog::ID_ANSWER_CANCEL + 1;
constexpr uint32_t kLeaveOut = FXQDaLockDialog::ID_ANSWER_CANCEL + 3;

using disktoolstest::Answerer;

// The wiper, with another program that opens the image as the second wipe
// starts (the run waits for the notice), and is gone before the user
// answers when the test says so.
class HeldDuringTheRun : public WiperApplication {
public:
    using WiperApplication::WiperApplication;
    void onOperationStart(uint32_t code) override {
        WiperApplication::onOperationStart(code);
        const bool counted = held_at != 0 ? code == held_at : code != DA_QUEUE_USER_OPERATION;
        if (counted && ++wipes == held_from) {
            if (in_place_of_the_program) {
                in_place_of_the_program();
                return;
            }
            program = std::make_unique<wipertest::HeldOpen>(image, O_RDONLY);
            pid = program->pid();
        }
    }
    int onDiskLockFailed(da_value volume, uint32_t flags, const char* name) override {
        ++questions;
        if (gone_when_asked) program.reset();
        if (when_asked) when_asked();
        const int answer = WiperApplication::onDiskLockFailed(volume, flags, name);
        answers.push_back(answer);
        return answer;
    }
    std::vector<int> answers;
    std::string image;
    std::unique_ptr<wipertest::HeldOpen> program;
    long pid = 0;
    int wipes = 0;
    int held_from = 2;  // the wipe whose start the program waits for
    // The operation whose starts count (0: every one after the wipes).
    uint32_t held_at = DA_QUEUE_USER_OPERATION;
    int questions = 0;
    bool gone_when_asked = false;
    // What the program does, once it is gone, before the user answers.
    std::function<void()> when_asked;
    // What happens as the second wipe starts, with no program at all.
    std::function<void()> in_place_of_the_program;
};

class InUseRun : public ::testing::Test, protected wipertest::InProcessWiper<HeldDuringTheRun> {
protected:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        image = dir.file("disk.img");
        const std::vector<uint8_t> noise = wipertest::seeded_bytes(kImageBytes, 2);
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
        ::close(fd);
        ASSERT_EQ(wipertest::run_command(std::string("printf 'label: dos\\n") + table + "' | sfdisk -q " + image +
                                         " >/dev/null 2>&1"),
                  0);
        if (fat_first) {
            if (!wipertest::have_program("mkfs.fat")) GTEST_SKIP() << "mkfs.fat missing";
            ASSERT_EQ(wipertest::run_command("mkfs.fat -F 12 --offset=2048 " + image + " 4096 >/dev/null 2>&1"), 0);
        }
        before = Image();
        auto made = std::make_unique<HeldDuringTheRun>(FXWString(u"test"), FXWString(u"vendor"), nullptr);
        made->image = image;
        made->held_from = held_from;
        ASSERT_NO_FATAL_FAILURE(Start(std::move(made), {image}));
    }
    void TearDown() override { Stop(); }
    std::vector<uint8_t> Image() {
        std::vector<uint8_t> data(kImageBytes);
        const int fd = ::open(image.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::pread(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
        ::close(fd);
        return data;
    }
    // Both partitions checked as clicks check them, what becomes of them
    // after the wipe (0: left as they are), the one algorithm: page 14.
    void ToSchedule(int32_t mode = 0) {
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
        FXQDaBrowser* browser = wizard->getDiskBrowser();
        std::unique_ptr<FXQBrowserIterator> disks = browser->newChildIterator(nullptr);
        disks->first();
        ASSERT_TRUE(disks->isValid());
        std::unique_ptr<FXQBrowserItem> disk(disks->current()->clone());
        std::unique_ptr<FXQBrowserIterator> it = browser->newChildIterator(disk.get());
        int checked = 0;
        for (it->first(); it->isValid(); it->next()) {
            std::unique_ptr<FXQBrowserItem> item(it->current()->clone());
            auto* holder = dynamic_cast<FXQDaHolder*>(item.get());
            if (!holder || holder->getKind() < FXQDaBrowserItem::KIND_PRIMARY) continue;
            holder->load();
            browser->markItem(LIST_CHECKED, holder, true, true);
            ++checked;
        }
        ASSERT_EQ(checked, 2);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
        std::vector<FXRadioButton*> radios;
        Radios(wizard, &radios);
        ASSERT_EQ(radios.size(), 3u);
        FXRadioButton* choice = radios[static_cast<size_t>(mode)];
        choice->setCheck(1);
        choice->getTarget()->dispatchMessage(choice, fxsel(SEL_COMMAND, choice->getSelector()),
                                             reinterpret_cast<void*>(1));
        ASSERT_EQ(wizard->getPartitionMode(), mode);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
    }
    // The shown radio buttons, in the page's order.
    // The disk checked whole (with its partition 1 too, left as it is after
    // the wipe, where `with_partition` is set), the one algorithm: page 14.
    void DiskToSchedule(bool with_partition = false) {
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
        FXQDaBrowser* browser = wizard->getDiskBrowser();
        ASSERT_NO_FATAL_FAILURE(wipertest::CheckDisk(browser, 1));
        if (with_partition) {
            ASSERT_NO_FATAL_FAILURE(wipertest::CheckPartition(browser, 1, 2048));
            ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
            ASSERT_NO_FATAL_FAILURE(wipertest::LeaveWipedPartitions(wizard));
            ASSERT_EQ(wizard->getPartitionMode(), 0);
        }
        int32_t page = Next();
        while (page != FXWiperWizard::PAGE_SCHEDULE && page != FXWiperWizard::PAGE_DISKS) page = Next();
        ASSERT_EQ(page, FXWiperWizard::PAGE_SCHEDULE);
    }
    static void Radios(FXWindow* window, std::vector<FXRadioButton*>* out) {
        for (FXWindow* child = window->getFirst(); child; child = child->getNext()) {
            auto* radio = dynamic_cast<FXRadioButton*>(child);
            if (radio && radio->shown() && radio->getTarget()) out->push_back(radio);
            Radios(child, out);
        }
    }
    int32_t Next() {
        wizard->onNext(nullptr, 0, nullptr);
        return wizard->getCurrentId();
    }
    // Another program writes a new table on the image; what the image
    // holds then.
    std::vector<uint8_t> Repartition(const char* table) {
        EXPECT_EQ(wipertest::run_command(std::string("printf 'label: dos\\n") + table +
                                         "' | sfdisk -q --force --no-reread --no-tell-kernel " + image +
                                         " >/dev/null 2>&1"),
                  0);
        return Image();
    }
    // The image as it was, with the wipes of these partitions all 0xFF.
    std::vector<uint8_t> Wiped(std::initializer_list<int> partitions) {
        std::vector<uint8_t> want = before;
        for (int number : partitions)
            std::fill(want.begin() + kWipeFrom[number] * kSector, want.begin() + kWipeEnd[number] * kSector, 0xFF);
        return want;
    }

    wipertest::TempDir dir;
    std::string image;
    std::vector<uint8_t> before;
    const char* table = "start=2048, size=8192, type=83\\nstart=10240, size=8192, type=83\\n";
    int held_from = 2;
    bool fat_first = false;  // partition 1 holds a FAT file system
};

TEST_F(InUseRun, LeftOutItKeepsEveryByteAndTheRunIsNoSuccess) {
    ToSchedule();
    {
        Answerer leave(app.get(), "FXQDaLockDialog", kLeaveOut);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(leave.answered, 1);
        const std::string& text = leave.seen.text;
        EXPECT_EQ(
            text.rfind("Nothing of partition 2 of disk 1 has been written, because it is in use: the program ", 0), 0u)
            << text;
        EXPECT_NE(text.find(" (process " + std::to_string(app->pid) + ") holds " + image +
                            " open. Close what uses it and look again, leave it out and go on with the rest of the "
                            "wipe, or stop the wipe."),
                  std::string::npos)
            << text;
        // The buttons say what the text offers, and the title what is in use.
        EXPECT_EQ(leave.seen.buttons,
                  (std::vector<std::string>{"Look again", "Leave it out and go on", "Stop the wipe"}));
        EXPECT_EQ(leave.seen.title, "Partition in use");
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The wipe ended, but not everything checked was wiped: this object was left out, because the "
                  "system or another program was using it: partition 2 of disk 1.");
    }
    EXPECT_EQ(app->questions, 1);
    EXPECT_EQ(wizard->runResult(), 0);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);
    EXPECT_TRUE(Image() == Wiped({1}));
}

TEST_F(InUseRun, LookedAtAgainOnceTheProgramIsGoneItIsWiped) {
    ToSchedule();
    app->gone_when_asked = true;
    {
        Answerer again(app.get(), "FXQDaLockDialog", kLookAgain);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(again.answered, 1);
        EXPECT_EQ(final_dialog.answered, 1);
    }
    EXPECT_EQ(app->questions, 1);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitDone);
    EXPECT_TRUE(Image() == Wiped({1, 2}));
}

// A run that deletes the wiped partitions afterwards would delete one left
// out all the same: the box offers only to look again or to stop. Stopped,
// partition 2 and the table keep every byte, and the status is 3.
TEST_F(InUseRun, WhenTheWipedPartitionsAreDeletedAfterwardsItCanOnlyBeLookedAtAgainOrStopped) {
    ToSchedule(1);
    {
        Answerer stop(app.get(), "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Next();
        EXPECT_EQ(stop.answered, 1);
        EXPECT_EQ(stop.seen.buttons, (std::vector<std::string>{"Look again", "Stop the wipe"}));
        EXPECT_EQ(stop.seen.title, "Partition in use");
        // Nor does its text offer to leave it out.
        EXPECT_EQ(stop.seen.text.rfind("Nothing of partition 2 of disk 1 has been written, because it is in use: ", 0),
                  0u)
            << stop.seen.text;
        EXPECT_NE(stop.seen.text.find(" open. Close what uses it and look again, or stop the wipe."), std::string::npos)
            << stop.seen.text;
        EXPECT_EQ(stop.seen.text.find("leave it out"), std::string::npos) << stop.seen.text;
        EXPECT_EQ(ok.answered, 1);
        // Why the run ended, what it wrote and what not.
        EXPECT_EQ(ok.seen.text,
                  "The wipe was stopped at the question about partition 2 of disk 1, which is in use: nothing of it "
                  "was written. This was wiped: partition 1 of disk 1. This was not written: partition 2 of disk 1.");
    }
    EXPECT_NE(wizard->runResult(), 0);
    // The user stopped a run that had written: cancelled after it began.
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitCancelled);
    EXPECT_TRUE(Image() == Wiped({1}));
}

// Partition 1 holds a FAT file system; after the wipes it is formatted
// again or deleted, and another program opens the image as that step
// starts. The question and the stop say the partition was wiped and the
// step not written, never that nothing of it was.
struct StepAfterTheWipe {
    const char* name;
    int32_t mode;
    const char* question;  // how the question begins, the use after it
    const char* stop;      // how the end begins
};

void PrintTo(const StepAfterTheWipe& row, std::ostream* out) { *out << row.name; }

class InUseRunAfterTheWipe : public InUseRun, public ::testing::WithParamInterface<StepAfterTheWipe> {
protected:
    InUseRunAfterTheWipe() {
        table = "start=2048, size=8192, type=06\\nstart=10240, size=8192, type=83\\n";
        fat_first = true;
        held_from = 1;
    }
};

TEST_P(InUseRunAfterTheWipe, StoppedThereItSaysThePartitionWasWipedAndTheStepNotWritten) {
    const StepAfterTheWipe& row = GetParam();
    app->held_at = 0;
    ToSchedule(row.mode);
    {
        Answerer stop(app.get(), "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Next();
        ASSERT_EQ(stop.answered, 1);
        EXPECT_EQ(stop.seen.title, "Partition in use");
        EXPECT_EQ(stop.seen.text.rfind(std::string(row.question) + ", because it is in use: the program ", 0), 0u)
            << stop.seen.text;
        EXPECT_NE(stop.seen.text.find(" open. Close what uses it and look again, or stop the wipe."), std::string::npos)
            << stop.seen.text;
        EXPECT_EQ(stop.seen.buttons, (std::vector<std::string>{"Look again", "Stop the wipe"}));
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text.rfind(row.stop, 0), 0u) << ok.seen.text;
        EXPECT_EQ(ok.seen.text.find("nothing of it"), std::string::npos) << ok.seen.text;
    }
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitCancelled);
    // The wipes and nothing else: no format, and the table as it was.
    EXPECT_TRUE(Image() == Wiped({1, 2})) << "more than the wipes, or less";
}

const StepAfterTheWipe kStepsAfterTheWipe[] = {
    {"Format", 2, "The wipe of the partition at sector 2048 of disk 1 is done, but its format has not been written",
     "The wipe was stopped at the question about the partition at sector 2048 of disk 1, which is in use: it had "
     "been wiped, but its format was not written."},
    {"Delete", 1, "The wipe of the partition at sector 2048 of disk 1 is done, but it has not been deleted",
     "The wipe was stopped at the question about the partition at sector 2048 of disk 1, which is in use: it had "
     "been wiped, but it was not deleted."},
};

INSTANTIATE_TEST_SUITE_P(Steps, InUseRunAfterTheWipe, ::testing::ValuesIn(kStepsAfterTheWipe),
                         [](const ::testing::TestParamInfo<StepAfterTheWipe>& info) {
                             return std::string(info.param.name);
                         });

// On a console without a mouse every answer of the question is reached by
// the keyboard alone, the focus starting on looking again; Escape stops.
struct KeyedAnswer {
    const char* name;
    const char* keys;  // events-file lines once the question is shown
    int answer;        // what the question answers the disk layer
};

void PrintTo(const KeyedAnswer& row, std::ostream* out) { *out << row.name; }

class InUseRunByKeys : public InUseRun, public ::testing::WithParamInterface<KeyedAnswer> {};

TEST_P(InUseRunByKeys, EachAnswerIsReachedByTheKeyboardAlone) {
    const KeyedAnswer& row = GetParam();
    ToSchedule();
    const bool again = row.answer == LOCK_ANSWER_RETRY;
    app->gone_when_asked = again;
    std::vector<eventsfile::Event> events;
    std::string error;
    ASSERT_TRUE(eventsfile::ParseEvents(std::string("wait shown FXQDaLockDialog 120\n") + row.keys, &events, &error))
        << error;
    // Once the keys are over, the boxes after the question are answered as
    // the loop waits (a chore would keep it from ever waiting for the
    // keys); a question the keys left open is closed as a stop, and counted.
    int left_open = 0, ok = 0, final_dialog = 0;
    {
        eventsreplay::Replay keys(*app, events, {}, {}, eventsreplay::Clock::kReal);
        keys.setAfterEnd([&] {
            auto* dialog = dynamic_cast<FXWindow*>(app->getModalWindow());
            if (!dialog) return;
            const std::string name = dialog->getClassName();
            uint32_t command = 0;
            if (name == "FXQDaLockDialog") ++left_open, command = FXQDaLockDialog::ID_ANSWER_CANCEL;
            if (name == "FXQMessageBox") ++ok, command = FXQMessageBox::ID_BUTTON_BASE + MBOX_OK;
            if (name == "Congratulation") ++final_dialog, command = FXDialogBox::ID_ACCEPT;
            if (command) dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, command), nullptr);
        });
        Next();
        EXPECT_TRUE(keys.ended());
    }
    EXPECT_EQ(left_open, 0);
    EXPECT_EQ(final_dialog, again ? 1 : 0);
    EXPECT_EQ(ok, again ? 0 : 1);
    EXPECT_EQ(app->answers, std::vector<int>{row.answer});
    EXPECT_EQ(app->exitStatus() == WiperApplication::kExitDone, again);
    EXPECT_TRUE(Image() == (again ? Wiped({1, 2}) : Wiped({1})));
}

const KeyedAnswer kKeyedAnswers[] = {
    {"ReturnLooksAgain", "key-press Return\nkey-release Return\n", LOCK_ANSWER_RETRY},
    {"SpaceLooksAgain", "key-press space\nkey-release space\n", LOCK_ANSWER_RETRY},
    {"ItsLetterLooksAgain", "key-press a\nkey-release a\n", LOCK_ANSWER_RETRY},
    {"TabThenReturnLeavesItOut", "key-press Tab\nkey-release Tab\nkey-press Return\nkey-release Return\n",
     LOCK_ANSWER_CONTINUE},
    {"DownThenReturnLeavesItOut", "key-press Down\nkey-release Down\nkey-press Return\nkey-release Return\n",
     LOCK_ANSWER_CONTINUE},
    {"ItsLetterLeavesItOut", "key-press l\nkey-release l\n", LOCK_ANSWER_CONTINUE},
    {"DownDownUpThenReturnLeavesItOut",
     "key-press Down\nkey-release Down\nkey-press Down\nkey-release Down\nkey-press Up\nkey-release Up\n"
     "key-press Return\nkey-release Return\n",
     LOCK_ANSWER_CONTINUE},
    {"TwiceTabThenReturnStops",
     "key-press Tab\nkey-release Tab\nkey-press Tab\nkey-release Tab\nkey-press Return\nkey-release Return\n",
     LOCK_ANSWER_FAIL},
    {"ItsLetterStops", "key-press s\nkey-release s\n", LOCK_ANSWER_FAIL},
    {"EscapeStops", "key-press Escape\nkey-release Escape\n", LOCK_ANSWER_FAIL},
};

INSTANTIATE_TEST_SUITE_P(Answers, InUseRunByKeys, ::testing::ValuesIn(kKeyedAnswers),
                         [](const ::testing::TestParamInfo<KeyedAnswer>& info) { return std::string(info.param.name); });

// Partition 2 moved while its question waits: the program that held the
// image writes a new table and exits, the user looks again. Nothing is
// written by the old layout, and the end says why and what was wiped.
TEST_F(InUseRun, ATableChangedWhileTheQuestionWaitsIsReadBeforeTheFirstWrite) {
    ToSchedule();
    std::vector<uint8_t> repartitioned;
    app->when_asked = [&] {
        app->program.reset();
        repartitioned = Repartition("start=2048, size=8192, type=83\\nstart=12288, size=6144, type=83\\n");
    };
    {
        Answerer again(app.get(), "FXQDaLockDialog", kLookAgain);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(again.answered, 1);
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "Nothing of partition 2 of disk 1 was written: the partition table of disk 1 was changed by another "
                  "program after this wipe was chosen, so its wipe stopped before its first write. Read the disks "
                  "again and choose what to wipe on the layout they have now. This was wiped: partition 1 of disk 1. "
                  "This was not written: partition 2 of disk 1.");
    }
    EXPECT_EQ(app->questions, 1);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);
    // The end's viewer may copy sectors onto a file another program holds:
    // stopping that copy at its question makes the failed run no cancel.
    app->when_asked = nullptr;
    {
        Answerer stop(app.get(), "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL);
        EXPECT_EQ(da_call_lock_hook(0, LOCK_QUESTION_IN_USE | LOCK_QUESTION_WRITE, "Held."), LOCK_ANSWER_FAIL);
        EXPECT_EQ(stop.answered, 1);
        EXPECT_EQ(stop.seen.buttons, (std::vector<std::string>{"Look again", "Stop writing"}));
    }
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);
    ASSERT_FALSE(repartitioned.empty());
    EXPECT_TRUE(Image() == repartitioned) << "written after the table changed";
    std::vector<uint8_t> wiped_first = Wiped({1});
    std::copy(repartitioned.begin(), repartitioned.begin() + kSector, wiped_first.begin());
    EXPECT_TRUE(repartitioned == wiped_first) << "partition 1 not wiped, or more than the table changed";
}

// The table changed while partition 1 is wiped, with nobody holding the
// image: the stop names what was wiped and what was not.
TEST_F(InUseRun, ATableChangedDuringTheRunIsToldObjectByObject) {
    ToSchedule();
    std::vector<uint8_t> repartitioned;
    app->in_place_of_the_program = [&] {
        repartitioned = Repartition("start=2048, size=12288, type=83\\nstart=14336, size=4096, type=83\\n");
    };
    {
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text.rfind("Nothing of partition 2 of disk 1 was written: the partition table of disk 1 "
                                     "was changed by another program",
                                     0),
                  0u)
            << ok.seen.text;
        EXPECT_NE(ok.seen.text.find("now. This was wiped: partition 1 of disk 1. This was not written: partition 2 "
                                    "of disk 1."),
                  std::string::npos)
            << ok.seen.text;
    }
    EXPECT_EQ(app->questions, 0);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);
    EXPECT_TRUE(Image() == repartitioned);
}

// Partition 2 starts 60 sectors after partition 1 ends, with no free-space
// holder between them: both wipe ranges take the gap. Partition 1 is held
// as its wipe starts and left out; the program is gone by then. Partition 2
// gets its own look and is wiped, gap and all, and only partition 1 is
// named as in use.
class InUseRunWithAGap : public InUseRun {
protected:
    InUseRunWithAGap() {
        table = "start=2048, size=8192, type=83\\nstart=10300, size=8192, type=83\\n";
        held_from = 1;
    }
};

TEST_F(InUseRunWithAGap, LeavingOutPartitionOneStillWipesPartitionTwo) {
    ToSchedule();
    app->gone_when_asked = true;
    {
        Answerer leave(app.get(), "FXQDaLockDialog", kLeaveOut);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(leave.answered, 1);
        EXPECT_EQ(leave.seen.text.rfind("Nothing of partition 1 of disk 1 has been written", 0), 0u) << leave.seen.text;
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The wipe ended, but not everything checked was wiped: this object was left out, because the "
                  "system or another program was using it: partition 1 of disk 1.");
    }
    EXPECT_EQ(app->questions, 1);
    EXPECT_EQ(wizard->runResult(), 0);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);
    std::vector<uint8_t> want = before;
    std::fill(want.begin() + 10240 * kSector, want.begin() + (10300 + 8192) * kSector, 0xFF);
    EXPECT_TRUE(Image() == want) << "partition 2 and the gap before it are not all that was written";
}

// A whole disk held as its empty table is about to be written, the run
// stopped at the question: nothing written, and the end says so.
TEST_F(InUseRun, AWholeDiskStoppedAtTheQuestionKeepsEveryByte) {
    app->held_at = DA_WIPE_DISK;
    app->held_from = 1;
    ASSERT_NO_FATAL_FAILURE(DiskToSchedule());
    {
        Answerer stop(app.get(), "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Next();
        EXPECT_EQ(stop.answered, 1);
        EXPECT_EQ(stop.seen.title, "Disk in use");
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The wipe was stopped at the question about disk 1, which is in use: nothing of it was written. "
                  "This was not written: disk 1.");
    }
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitCancelled);
    EXPECT_TRUE(Image() == before);
}

// The empty table of a whole disk is written (its own look found the disk
// free), then another program opens the image as the wipe after it starts:
// the question and the stop say the table is gone and nothing else was
// written, never "not written", and the status is the user's cancel.
TEST_F(InUseRun, AWholeDiskStoppedAfterItsEmptyTableSaysTheTableWasEmptied) {
    app->held_from = 1;
    ASSERT_NO_FATAL_FAILURE(DiskToSchedule());
    {
        Answerer stop(app.get(), "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Next();
        EXPECT_EQ(stop.answered, 1);
        EXPECT_EQ(stop.seen.text.rfind("The partition table of disk 1 has been emptied, but nothing else of it has "
                                       "been written, because it is in use: the program ",
                                       0),
                  0u)
            << stop.seen.text;
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The wipe was stopped at the question about disk 1, which is in use: its partition table had been "
                  "emptied, but nothing else of it was written. This had only its partition table emptied, no "
                  "other sector overwritten: disk 1.");
    }
    EXPECT_EQ(app->questions, 1);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitCancelled);
    const std::vector<uint8_t> now = Image();
    EXPECT_TRUE(std::equal(now.begin() + kSector, now.end(), before.begin() + kSector)) << "more than the table";
    EXPECT_TRUE(std::all_of(now.begin() + 446, now.begin() + 510, [](uint8_t b) { return b == 0; }))
        << "the table was not emptied";
    EXPECT_EQ(now[510], 0x55);
    EXPECT_EQ(now[511], 0xAA);
}

// The same disk with a partition of it checked too, left as it is after
// the wipe, where the question offers to leave the disk out: left out, the
// end says its table is gone all the same, and the run is no success.
TEST_F(InUseRun, AWholeDiskLeftOutAfterItsEmptyTableSaysTheTableWasEmptied) {
    app->held_from = 1;
    ASSERT_NO_FATAL_FAILURE(DiskToSchedule(true));
    {
        Answerer leave(app.get(), "FXQDaLockDialog", kLeaveOut);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(leave.answered, 1);
        EXPECT_EQ(leave.seen.text.rfind("The partition table of disk 1 has been emptied, but nothing else of it has "
                                        "been written",
                                        0),
                  0u)
            << leave.seen.text;
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The wipe ended, but not everything checked was wiped: this object was left out, because the "
                  "system or another program was using it: disk 1. This had only its partition table emptied, no "
                  "other sector overwritten: disk 1.");
    }
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);
    const std::vector<uint8_t> now = Image();
    EXPECT_TRUE(std::equal(now.begin() + kSector, now.end(), before.begin() + kSector)) << "more than the table";
    EXPECT_TRUE(std::all_of(now.begin() + 446, now.begin() + 510, [](uint8_t b) { return b == 0; }))
        << "the table was not emptied";
}

}  // namespace in_use_run_test
