// A disk re-partitioned by another program while the wizard is open, over
// an image file of the test's own: the user checked partition 2, went on to
// the list of queued wipes, then sfdisk wrote a new table in which partition
// 1 reaches over the old partition 2. Back to the disk page shows the layout
// read at the start, and Finish must not wipe by it: a box names the disk,
// nothing is written, and the wizard is back on the disk page with the disk
// read again and no check left. Checking the new partition 2 then wipes it
// and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appframe/message_box.h"
#include "diskaccess/front.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/wipe_queue.h"
#include "disktools_fixture.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "in_process_wiper.h"
#include "wiper_application.h"
#include "wiper_run.h"
#include "wiper_wizard.h"
#include "wizard_steps.h"

namespace table_changed_test {

constexpr uint64_t kSector = 512;
constexpr uint64_t kImageBytes = 16ull << 20;
constexpr const char* kTable = "start=2048, size=8192, type=83\\nstart=10240, size=8192, type=83\\n";
// What the other program writes: partition 1 over the old partition 2's first half.
constexpr const char* kNewTable = "start=2048, size=12288, type=83\\nstart=14336, size=4096, type=83\\n";

using disktoolstest::Answerer;

// The wiper whose first queued wipe, once done, lets the test act, as
// another program would while the run goes on.
class MidRunApp : public WiperApplication {
public:
    using WiperApplication::WiperApplication;
    uint8_t runUserOperation(uint32_t context, uint32_t holder, uint32_t* id) override {
        const uint8_t ran = WiperApplication::runUserOperation(context, holder, id);
        if (++wipes_run == 1 && after_first_wipe) after_first_wipe();
        return ran;
    }
    std::function<void()> after_first_wipe;
    int wipes_run = 0;
};

class TableChanged : public ::testing::Test, protected wipertest::InProcessWiper<MidRunApp> {
protected:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        image = dir.file("disk.img");
        wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 23));
        ASSERT_EQ(wipertest::WriteDosTable(image, kTable), 0);
        ASSERT_NO_FATAL_FAILURE(Start({image}));
        // As in the program's own loop: progress shows in the plain dialog,
        // with its animation.
        app->setRunning();
    }
    void TearDown() override { Stop(); }
    // The partitions the browser shows on the disk: (first sector, count).
    std::vector<std::pair<uint64_t, uint64_t>> Shown() {
        std::vector<std::pair<uint64_t, uint64_t>> shown;
        FXQDaBrowser* browser = wizard->getDiskBrowser();
        std::unique_ptr<FXQBrowserItem> disk = wipertest::BrowserDisk(browser, 1);
        if (!disk) return shown;
        std::unique_ptr<FXQBrowserIterator> it = browser->newChildIterator(disk.get());
        for (it->first(); it->isValid(); it->next()) {
            const auto* holder = dynamic_cast<const FXQDaHolder*>(it->current());
            if (holder && holder->getKind() >= FXQDaBrowserItem::KIND_PRIMARY)
                shown.emplace_back(holder->firstSector(), holder->sectorCount());
        }
        return shown;
    }
    int32_t Next() {
        wizard->onNext(nullptr, 0, nullptr);
        return wizard->getCurrentId();
    }
    int32_t Back() {
        wizard->onBack(nullptr, 0, nullptr);
        return wizard->getCurrentId();
    }
    // From the disk page with the partition at `first` checked to the list
    // of queued wipes, wiped partitions left as they are.
    void ToSchedule(uint64_t first) {
        ASSERT_EQ(wizard->getCurrentId(), FXWiperWizard::PAGE_DISKS);
        wipertest::CheckPartition(wizard->getDiskBrowser(), 1, first);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
        ASSERT_NO_FATAL_FAILURE(wipertest::LeaveWipedPartitions(wizard));
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
    }

    // Partition 2 of the old layout queued, the table changed meanwhile,
    // and Finish: the box about the change answered. The image as it was
    // before Finish.
    void ToTableBox(std::vector<uint8_t>* before) {
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
        ASSERT_EQ(Shown(), kOldLayout);
        ToSchedule(10240);
        ASSERT_EQ(wipertest::WriteDosTable(image, kNewTable), 0);
        *before = wipertest::read_bytes(image);

        // Back to the disk page: the layout read at the start, the check kept.
        EXPECT_EQ(Back(), FXWiperWizard::PAGE_ALGORITHM);
        EXPECT_EQ(Back(), FXWiperWizard::PAGE_PARTITIONS);
        EXPECT_EQ(Back(), FXWiperWizard::PAGE_DISKS);
        EXPECT_EQ(Shown(), kOldLayout);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        EXPECT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The partition table of disk 1 was changed by another program after the disks were read. Nothing "
                  "has been written. The disks have been read again: check what to wipe on the layout they have "
                  "now.");
    }

    static inline const std::vector<std::pair<uint64_t, uint64_t>> kOldLayout = {{2048, 8192}, {10240, 8192}};

    wipertest::TempDir dir;
    std::string image;
};

TEST_F(TableChanged, FinishWritesNothingByTheOldLayoutAndShowsTheNewOne) {
    std::vector<uint8_t> before;
    ASSERT_NO_FATAL_FAILURE(ToTableBox(&before));
    EXPECT_TRUE(wipertest::read_bytes(image) == before) << "the image was written";
    EXPECT_TRUE(wizard->shown());
    EXPECT_FALSE(wizard->ranWipes());
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitDone);
    EXPECT_EQ(Shown(), (std::vector<std::pair<uint64_t, uint64_t>>{{2048, 12288}, {14336, 4096}}));
    EXPECT_TRUE(wizard->getDiskBrowser()->isListEmpty(LIST_CHECKED));
    EXPECT_FALSE(wizard->getNextButton()->isEnabled());

    // Back goes to the welcome page, as from the disk page at the start.
    EXPECT_EQ(Back(), FXWiperWizard::PAGE_WELCOME);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    // The new partition 2 checked: its wipe writes it and nothing else.
    ToSchedule(14336);
    {
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(final_dialog.answered, 1);
    }
    EXPECT_TRUE(wizard->ranWipes());
    EXPECT_EQ(wizard->runResult(), 0);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitDone);
    std::vector<uint8_t> want = before;
    std::fill(want.begin() + 14336 * kSector, want.begin() + 18432 * kSector, 0xFF);
    EXPECT_TRUE(wipertest::read_bytes(image) == want) << "the image is not as the wipe of partition 2 leaves it";
}

// After the box the run may go on in any way a user has; each ends as a run
// that wiped nothing, and takes the program down cleanly: the disks' second
// reading showed its progress with an animation, whose picture must be
// freed once (the address build tells).
enum class WayOn { kQuitAtOnce, kCloseTheWindow, kCancelButton };

class TableChangedThen : public TableChanged, public ::testing::WithParamInterface<WayOn> {};

TEST_P(TableChangedThen, EndsCleanlyWithNothingWritten) {
    std::vector<uint8_t> before;
    ASSERT_NO_FATAL_FAILURE(ToTableBox(&before));
    switch (GetParam()) {
    case WayOn::kQuitAtOnce: break;
    case WayOn::kCloseTheWindow:
    case WayOn::kCancelButton: {
        Answerer yes(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_YES);
        if (GetParam() == WayOn::kCloseTheWindow)
            wizard->dispatchMessage(wizard, fxsel(SEL_CLOSE, 0), nullptr);
        else
            wizard->dispatchMessage(wizard, fxsel(SEL_COMMAND, FXQWizardDialog::ID_CANCEL_BUTTON), nullptr);
        EXPECT_EQ(yes.answered, 1);
        EXPECT_FALSE(wizard->shown());
        break;
    }
    }
    EXPECT_FALSE(wizard->ranWipes());
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitDone);
    Stop();
    EXPECT_TRUE(wipertest::read_bytes(image) == before) << "the image was written";
}

INSTANTIATE_TEST_SUITE_P(Ways, TableChangedThen,
                         ::testing::Values(WayOn::kQuitAtOnce, WayOn::kCloseTheWindow, WayOn::kCancelButton));

// Both partitions queued over an image file, and the table changed while
// partition 1 is wiped: partition 2's wipe stops before its first write,
// the run's box says why, and after OK the run is over with a failed
// status, as on a device.
TEST_F(TableChanged, MidRunChangeOnAnImageFileEndsTheRun) {
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    ASSERT_NO_FATAL_FAILURE(wipertest::CheckPartition(wizard->getDiskBrowser(), 1, 2048));
    ASSERT_NO_FATAL_FAILURE(ToSchedule(10240));
    const std::vector<uint8_t> before = wipertest::read_bytes(image);
    std::vector<uint8_t> after_change;
    app->after_first_wipe = [&] {
        EXPECT_EQ(wipertest::WriteDosTable(image, kNewTable), 0);
        after_change = wipertest::read_bytes(image);
    };
    {
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_GE(ok.answered, 1);
        EXPECT_NE(ok.seen.text.find("disk 1"), std::string::npos) << ok.seen.text;
    }
    EXPECT_EQ(app->wipes_run, 2);  // the second stopped at its check
    EXPECT_FALSE(wizard->shown());
    // Nothing left that would hold the program's loop: no progress level,
    // no window waiting for input.
    EXPECT_EQ(app->getProgressLevel(), 0);
    EXPECT_EQ(app->getModalWindow(), nullptr);
    EXPECT_FALSE(app->libraryBusy());
    EXPECT_EQ(FXQuorvelApp::runningWorkers(), 0);
    EXPECT_TRUE(wizard->ranWipes());
    EXPECT_NE(wizard->runResult(), 0);
    EXPECT_NE(app->exitStatus(), WiperApplication::kExitDone);
    // Partition 1 wiped, nothing written after the change.
    ASSERT_FALSE(after_change.empty());
    std::vector<uint8_t> want = before;
    std::fill(want.begin() + 2048 * kSector, want.begin() + 10240 * kSector, 0xFF);
    EXPECT_TRUE(std::equal(want.begin() + 2048 * kSector, want.end(), after_change.begin() + 2048 * kSector))
        << "partition 1 is not as its wipe leaves it";
    EXPECT_TRUE(wipertest::read_bytes(image) == after_change) << "the image was written after its table changed";
}

// Partition 1 checked, wiped partitions formatted again (a FAT16 one here),
// and the table changed as partition 1's wipe ends: partition 1 moved and
// its old place made partition 2. The wipe was looked at before its first
// write and runs; the format after it writes nothing by the old layout (no
// boot sector, FATs or root folder in the new partition 2), and the run
// says why with a failed status.
class TableChangedBeforeTheFormat : public TableChanged {
protected:
    static constexpr const char* kFat16 = "start=2048, size=8192, type=6\\nstart=10240, size=8192, type=83\\n";
    static constexpr const char* kMoved = "start=10240, size=8192, type=83\\nstart=2048, size=8192, type=83\\n";

    void SetUp() override {
        if (!wipertest::have_program("sfdisk") || !wipertest::have_program("mkfs.fat"))
            GTEST_SKIP() << "sfdisk or mkfs.fat missing";
        image = dir.file("disk.img");
        wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 29));
        ASSERT_EQ(wipertest::WriteDosTable(image, kFat16), 0);
        ASSERT_EQ(wipertest::run_command("mkfs.fat -F 16 -s 1 --offset 2048 " + image + " 4096 >/dev/null 2>&1"), 0);
        ASSERT_NO_FATAL_FAILURE(Start({image}));
        app->setRunning();
    }
};

TEST_F(TableChangedBeforeTheFormat, TheFormatWritesNothingByTheOldLayout) {
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    wipertest::CheckPartition(wizard->getDiskBrowser(), 1, 2048);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
    // The page's third radio, as a click chooses it.
    std::vector<FXRadioButton*> radios;
    const std::function<void(FXWindow*)> collect = [&](FXWindow* window) {
        for (FXWindow* child = window->getFirst(); child; child = child->getNext()) {
            auto* radio = dynamic_cast<FXRadioButton*>(child);
            if (radio && radio->shown() && radio->getTarget()) radios.push_back(radio);
            collect(child);
        }
    };
    collect(wizard);
    ASSERT_EQ(radios.size(), 3u);
    FXRadioButton* format = radios[WIPE_MODE_FORMAT];
    format->setCheck(1);
    format->getTarget()->dispatchMessage(format, fxsel(SEL_COMMAND, format->getSelector()), reinterpret_cast<void*>(1));
    ASSERT_EQ(wizard->getPartitionMode(), WIPE_MODE_FORMAT);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
    std::vector<uint8_t> after_change;
    app->after_first_wipe = [&] {
        EXPECT_EQ(wipertest::WriteDosTable(image, kMoved), 0);
        after_change = wipertest::read_bytes(image);
    };
    std::vector<std::string> said;
    {
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_GE(ok.answered, 1);
        EXPECT_NE(ok.seen.text.find("the partition table of disk 1 was changed by another program"), std::string::npos)
            << ok.seen.text;
    }
    EXPECT_EQ(app->wipes_run, 1);
    EXPECT_NE(wizard->runResult(), 0);
    EXPECT_NE(app->exitStatus(), WiperApplication::kExitDone);
    ASSERT_FALSE(after_change.empty()) << "the table was not changed";
    // Partition 1 wiped before the change.
    EXPECT_TRUE(std::all_of(after_change.begin() + 2048 * kSector, after_change.begin() + 10240 * kSector,
                            [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(wipertest::read_bytes(image) == after_change) << "written by the old layout after the change";
}

// The program itself, as a user meets the box: the script dumps into two
// pipes of the test's on the last page, and the test changes the table
// between them, so Finish comes only after the change. Either way on after
// the box, the run ends with status 0 and, in the address build, nothing
// reported.

// Reads the pipe until its writer closes it; false when nobody wrote to it
// in time. The pipe is opened either way, so a writer waiting for a reader
// goes on.
bool DrainPipe(const std::string& path, std::chrono::seconds limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool got = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) got = true;
        if (n == 0 && got) break;
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no writer yet
    }
    ::close(fd);
    return got;
}

class TableChangedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << wipertest::kOnesAlgorithm;
        image = dir.file("disk.img");
        wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 23));
        ASSERT_EQ(wipertest::WriteDosTable(image, kTable), 0);
        ASSERT_EQ(::mkfifo(dir.file("before").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(dir.file("after").c_str(), 0600), 0);
    }
    // Partition 2 of the old layout queued, the table changed before Finish,
    // the box answered, then `then`; the run's output.
    wipertest::CommandOutput Run(const std::function<void(wipertest::Events&)>& then) {
        wipertest::Events events;
        events.page(0).key("Return").page(2).key("Tab").key("Tab").key("Tab");
        events.key("Right").key("Right").key("Right").key("space").key("Return").page(13);
        events.key("Up").key("Up").key("space").key("Return").page(3).key("Return").page(14);
        events.line("dump " + dir.file("before")).line("dump " + dir.file("after"));
        events.key("Return").line("wait shown FXQMessageBox 60").line("wait idle 30");
        events.line("dump " + dir.file("box")).key("Return").page(2);
        then(events);
        bool changed = false;
        std::thread other_program([&] {
            if (DrainPipe(dir.file("before"), std::chrono::seconds(240)))
                changed = wipertest::WriteDosTable(image, kNewTable) == 0;
            DrainPipe(dir.file("after"), std::chrono::seconds(240));
        });
        wipertest::CommandOutput run =
            wipertest::RunWiper(dir, image, events, wipertest::kScreen, "", "timeout 600 env");
        other_program.join();
        EXPECT_TRUE(changed);
        EXPECT_NE(wipertest::ReadText(dir.file("box")).find("was changed by another program"), std::string::npos)
            << wipertest::ReadText(dir.file("box"));
        EXPECT_EQ(run.out.find("Sanitizer"), std::string::npos) << run.out;
        return run;
    }

    wipertest::TempDir dir;
    std::string image;
};

TEST_F(TableChangedProgram, QuitAfterTheBox) {
    const std::vector<uint8_t> before = wipertest::read_bytes(image);
    const wipertest::CommandOutput run = Run([](wipertest::Events&) {});
    EXPECT_EQ(run.status, 0) << run.out;
    // Only the other program's table differs.
    const std::vector<uint8_t> after = wipertest::read_bytes(image);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin() + kSector, after.end(), before.begin() + kSector)) << "the image was written";
}

TEST_F(TableChangedProgram, WipeTheNewLayoutAfterTheBox) {
    // Where the new layout's partition 2 stands on the disk page.
    const std::string probe = dir.file("probe.img");
    wipertest::write_bytes(probe, std::vector<uint8_t>(kImageBytes, 0));
    ASSERT_EQ(wipertest::WriteDosTable(probe, kNewTable), 0);
    const wipertest::WizardLayout layout = wipertest::ProbeLayout(dir, probe);
    const auto box = std::find_if(layout.boxes.begin(), layout.boxes.end(),
                                  [](const wipertest::Box& b) { return b.partition != 0 && b.first == 14336; });
    ASSERT_NE(box, layout.boxes.end());

    const std::vector<uint8_t> before = wipertest::read_bytes(image);
    const wipertest::CommandOutput run = Run([&](wipertest::Events& wipe) {
        wipe.click(*box).line("wait idle 30").key("Return").page(13);
        wipe.key("Up").key("Up").key("space").key("Return").page(3).key("Return").page(14).key("Return");
        wipe.line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30").key("Return");
    });
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<uint8_t> after = wipertest::read_bytes(image);
    ASSERT_EQ(after.size(), before.size());
    std::vector<uint8_t> want = before;
    std::fill(want.begin() + 14336 * kSector, want.begin() + 18432 * kSector, 0xFF);
    EXPECT_TRUE(std::equal(after.begin() + kSector, after.end(), want.begin() + kSector))
        << "the image is not as the wipe of the new partition 2 leaves it";
}

}  // namespace table_changed_test
