// A finishing step the library refuses when it is queued, over an image
// file of the test's own: a healthy disk whose one primary partition holds
// no FAT or NTFS file system, so a logical partition cannot be made again,
// and formatting one is refused. Both partitions are checked and are to
// be formatted after their wipe. The user hears which format will not be
// done before anything is written; going on wipes both, formats the
// primary, names the other at the end in place of the final dialog, and
// the exit status is no success.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "diskaccess/front.h"
#include "diskviews/wipe_queue.h"
#include "front/command_log.h"
#include "disktools_fixture.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "in_process_wiper.h"
#include "wiper_application.h"
#include "wiper_wizard.h"
#include "wizard_steps.h"

namespace refused_step_test {

constexpr uint64_t kSector = 512;
constexpr uint64_t kImageBytes = 16ull << 20;
// Partition 1 (Linux, no file system), an extended partition, and in it
// partition 5.
constexpr const char* kTable =
    "start=2048, size=4096, type=83\\nstart=6144, size=16384, type=5\\nstart=8192, size=8192, type=83\\n";
constexpr uint64_t kTrack = 63;  // the first track: the master boot record's
constexpr uint64_t kPrimary = 2048, kPrimaryCount = 4096, kExtended = 6144;
constexpr uint64_t kLogical = 8192, kLogicalCount = 8192;
// What a format without a file system clears at the partition's start.
constexpr uint64_t kCleared = 69632 / kSector;

using disktoolstest::Answerer;

class RefusedStep : public ::testing::Test, protected wipertest::InProcessWiper<WiperApplication> {
protected:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        image = dir.file("disk.img");
        wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 31));
        ASSERT_EQ(wipertest::WriteDosTable(image, kTable), 0);
        before = wipertest::read_bytes(image);
        ASSERT_NO_FATAL_FAILURE(Start({image}));
    }
    void TearDown() override { Stop(); }
    int32_t Next() {
        wizard->onNext(nullptr, 0, nullptr);
        return wizard->getCurrentId();
    }
    static std::vector<da_log_view_entry> Log() {
        std::vector<da_log_view_entry> log(da_log_length());
        log.resize(da_log_entries(log.data(), static_cast<uint32_t>(log.size())));
        return log;
    }

    wipertest::TempDir dir;
    std::string image;
    std::vector<uint8_t> before;
};

const char kQuestion[] =
    "This checked partition can be wiped, but it can't be formatted afterwards: partition 5 of disk 1 (the "
    "partition table of its disk leaves no place where it can be made again). Nothing has been written. Wipe "
    "everything checked and leave it as the wipe leaves it, without a file system? Choose No to stay and choose "
    "again.";

// No takes the queueing back and stays; Yes goes on with the format of
// partition 1 alone in the log, and the end says partition 5 was wiped but
// not formatted.
TEST_F(RefusedStep, ARefusedFormatIsToldBeforeAnythingIsWrittenAndNamedAtTheEnd) {
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    wipertest::CheckPartition(wizard->getDiskBrowser(), 1, kPrimary);
    wipertest::CheckPartition(wizard->getDiskBrowser(), 1, kLogical);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
    ASSERT_EQ(wizard->getPartitionMode(), WIPE_MODE_FORMAT);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
    const uint32_t log_before = da_log_cursor_index();
    {
        Answerer no(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_NO);
        EXPECT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
        EXPECT_EQ(no.answered, 1);
        EXPECT_EQ(no.seen.text, kQuestion);
        EXPECT_EQ(no.seen.buttons, (std::vector<std::string>{"Yes", "No"}));
    }
    EXPECT_EQ(da_log_cursor_index(), log_before);
    EXPECT_TRUE(wizard->stepsRefused().empty());
    {
        Answerer yes(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_YES);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
        EXPECT_EQ(yes.answered, 1);
    }
    // Two wipes and one format, and nothing of the trials.
    std::vector<uint32_t> codes;
    for (const da_log_view_entry& entry : Log())
        if (entry.code == DA_QUEUE_USER_OPERATION || entry.code == DA_EDIT_FS || entry.code == DA_CHECKPOINT)
            codes.push_back(entry.code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{DA_CHECKPOINT, DA_QUEUE_USER_OPERATION, DA_QUEUE_USER_OPERATION,
                                            DA_EDIT_FS}));
    {
        Answerer ok(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK);
        Answerer final_dialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(final_dialog.answered, 0);
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.seen.text,
                  "The wipe ended, but not everything chosen was done: this partition was wiped but not formatted: "
                  "partition 5 of disk 1 (the partition table of its disk leaves no place where it can be made "
                  "again).");
    }
    EXPECT_TRUE(wizard->ranWipes());
    EXPECT_EQ(wizard->runResult(), 0);
    EXPECT_EQ(app->exitStatus(), WiperApplication::kExitFailed);

    // Partition 5 holds the pattern alone; partition 1 the pattern but for
    // what its format clears; both tables and everything else as they
    // were. The wipe of a partition may take in the unused sectors before
    // it, after the first track and after the extended partition's table.
    std::vector<uint8_t> want = before;
    const auto fill = [&](uint64_t first, uint64_t count, uint8_t byte) {
        std::fill_n(want.begin() + static_cast<ptrdiff_t>(first * kSector), count * kSector, byte);
    };
    fill(kPrimary, kPrimaryCount, 0xFF);
    fill(kPrimary, kCleared, 0);
    fill(kPrimary + kPrimaryCount - 1, 1, 0);
    fill(kLogical, kLogicalCount, 0xFF);
    const std::vector<uint8_t> now = wipertest::read_bytes(image);
    ASSERT_EQ(now.size(), want.size());
    for (uint64_t s = 0; s < kImageBytes / kSector; ++s) {
        const auto at = [&](const std::vector<uint8_t>& bytes) { return bytes.begin() + static_cast<ptrdiff_t>(s * kSector); };
        if (std::equal(at(now), at(now) + kSector, at(want))) continue;
        const bool unused_before = (s >= kTrack && s < kPrimary) || (s > kExtended && s < kLogical);
        ASSERT_TRUE(unused_before && std::all_of(at(now), at(now) + kSector, [](uint8_t b) { return b == 0xFF; }))
            << "sector " << s;
    }
}

}  // namespace refused_step_test
