// Checked objects the wizard cannot queue, over two image files of the
// test's own: after the user checked a partition of each, the first disk's
// table is written again behind the wiper's back and the library reads it
// again, as it does on its disks-changed notice; the partition checked
// there is then no longer the one the library has. The user hears which object will not be wiped
// before anything is written; going on wipes the rest, says again what was
// left out in place of the final dialog, and the exit status is no success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskaccess/log_cursor.h"
#include "front/command_log.h"
#include "disktools_fixture.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "in_process_wiper.h"
#include "wiper_application.h"
#include "wiper_wizard.h"
#include "wizard_steps.h"

namespace left_out_test {

constexpr uint64_t kSector = 512;
constexpr uint64_t kImageBytes = 16ull << 20;
constexpr uint64_t kPartitionSectors = 8192;
constexpr const char* kTable = "start=2048, size=8192, type=83\\nstart=10240, size=8192, type=83\\n";
// The first disk's table as another program writes it: partition 1 gone.
constexpr const char* kTableWithoutFirst = "start=10240, size=8192, type=83\\n";

using disktoolstest::Answerer;

class WipeLeftOut : public ::testing::Test, protected wipertest::InProcessWiper<WiperApplication> {
protected:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        for (int i = 0; i < 2; ++i) {
            images.push_back(dir.file("disk" + std::to_string(i) + ".img"));
            const std::vector<uint8_t> noise = wipertest::seeded_bytes(kImageBytes, 7 + i);
            const int fd = ::open(images.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
            ::close(fd);
            ASSERT_EQ(wipertest::WriteDosTable(images.back(), kTable), 0);
            before.push_back(Image(i));
        }
        ASSERT_NO_FATAL_FAILURE(Start(images));
    }
    void TearDown() override { Stop(); }
    std::vector<uint8_t> Image(int i) {
        std::vector<uint8_t> data(kImageBytes);
        const int fd = ::open(images[i].c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::pread(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
        ::close(fd);
        return data;
    }
    // Next, as its button sends it; the page the wizard then shows.
    int32_t Next() {
        wizard->onNext(nullptr, 0, nullptr);
        return wizard->getCurrentId();
    }
    // Page 0 to page 3 with these partitions checked, the first disk's table
    // written again without its partition 1 and read again in between.
    void ToAlgorithm(std::initializer_list<std::pair<int, uint64_t>> partitions) {
        ASSERT_EQ(wizard->getCurrentId(), FXWiperWizard::PAGE_WELCOME);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
        for (const auto& [disk, first] : partitions) wipertest::CheckPartition(wizard->getDiskBrowser(), disk, first);
        // The library tells of changes only while it watches for them.
        da_command(DA_WATCH_DISK_CHANGES, 1);
        ASSERT_EQ(wipertest::WriteDosTable(images[0], kTableWithoutFirst), 0);
        ASSERT_NE(app->onDisksChanged(), 0);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
        ASSERT_NO_FATAL_FAILURE(wipertest::LeaveWipedPartitions(wizard));
        ASSERT_EQ(wizard->getPartitionMode(), 0);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
        log_before = da_log_cursor_index();
    }
    // The second image as it was, but partition 2 (sectors 10240 on) all 0xFF.
    ::testing::AssertionResult SecondPartitionTwoWiped() {
        std::vector<uint8_t> want = before[1];
        std::fill_n(want.begin() + 10240 * kSector, kPartitionSectors * kSector, 0xFF);
        if (Image(1) == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the second image is not as the wipe leaves it";
    }

    wipertest::TempDir dir;
    std::vector<std::string> images;
    std::vector<std::vector<uint8_t>> before;
    uint32_t log_before = 0;
};

const char kQuestion[] =
    "This checked object can't be wiped, because it is no longer found as it was when it was checked: "
    "partition 1 of disk 1. Wipe the other checked objects without it? Choose No to stay and check the disks "
    "again.";

// No: the queueing is taken back and the wizard stays on page 3; nothing
// is written. Asked again and answered Yes: page 14 lists the one wipe,
// the finish wipes it and names the object left out in place of the final
// dialog, and the exit status is no success.
TEST_F(WipeLeftOut, TheUserIsToldBeforeAnythingIsWritten) {
    ToAlgorithm({{1, 2048}, {2, 10240}});
    {
        Answerer no(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_NO);
        EXPECT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
        EXPECT_EQ(no.answered, 1);
        EXPECT_EQ(no.seen.text, kQuestion);
        EXPECT_EQ(no.seen.buttons, (std::vector<std::string>{"Yes", "No"}));
    }
    EXPECT_EQ(da_log_cursor_index(), log_before);
    EXPECT_TRUE(wizard->leftOut().empty());

    {
        Answerer yes(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_YES);
        EXPECT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
        EXPECT_EQ(yes.seen.text, kQuestion);
    }
    EXPECT_EQ(wizard->leftOut(), (std::vector<FXWString>{FXWString(u"partition 1 of disk 1")}));
    {
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The wipe ended, but not everything checked was wiped: this object was left out, because it was "
                  "no longer found as it was when it was checked: partition 1 of disk 1.");
    }
    EXPECT_TRUE(wizard->ranWipes());
    EXPECT_EQ(wizard->runResult(), 0);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);
    EXPECT_TRUE(SecondPartitionTwoWiped());
    // The first image keeps every byte but its table, which the other
    // program wrote.
    std::vector<uint8_t> first = Image(0), first_before = before[0];
    std::fill_n(first.begin(), 512, 0);
    std::fill_n(first_before.begin(), 512, 0);
    EXPECT_TRUE(first == first_before);
}

// Nothing left to wipe: one box says so and why, and the wizard stays.
TEST_F(WipeLeftOut, NothingQueuedStaysWithTheReason) {
    ToAlgorithm({{1, 2048}});
    Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
    EXPECT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
    EXPECT_EQ(ok.answered, 1);
    EXPECT_EQ(ok.seen.text,
              "The checked object can't be wiped, because it is no longer found as it was when it was checked: "
              "partition 1 of disk 1. Nothing has been written. Go back and check the disks again.");
    EXPECT_EQ(da_log_cursor_index(), log_before);
    EXPECT_TRUE(wizard->leftOut().empty());
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitDone);
}

}  // namespace left_out_test
