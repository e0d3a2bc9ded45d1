// A damaged disk, over an image file of the test's own: the sector of its
// first logical table is weak (reads fail until it is written). The user
// answers the read error of the start with "ignore all". Partition 1, whose
// table reads fine, is then wiped, and nothing else is written; the disk
// checked whole is wiped from its first sector to its last, the weak one
// included. Neither run asks about the weak sector again, and both end as
// a success.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "disktools_fixture.h"
#include "fault_disk.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "in_process_wiper.h"
#include "wiper_application.h"
#include "wiper_wizard.h"
#include "diskviews/wipe_queue.h"
#include "wizard_steps.h"

namespace weak_sector_test {

constexpr uint64_t kSector = 512;
constexpr uint64_t kImageBytes = 16ull << 20;
// Partition 1, and an extended partition whose first table is at 10240.
constexpr const char* kTable =
    "start=2048, size=8192, type=83\\nstart=10240, size=20480, type=5\\n"
    "start=12288, size=4096, type=83\\nstart=18432, size=4096, type=83\\n";
constexpr da_sector kWeakSector = 10240;

using disktoolstest::Answerer;

// Answers every message box, not just the first: a run that asks again
// must end in the test, not wait for a second answer.
class EveryBox : public Answerer {
public:
    EveryBox(FXQuorvelApp* app, uint32_t command) : Answerer(app, "FXQMessageBox", command), app_(app) {}
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        const int before = answered;
        const long handled = Answerer::onDefault(sender, selector, data);
        if (answered != before) app_->addChoreLocked(this, 1, nullptr, 0, false);
        return handled;
    }

private:
    FXQuorvelApp* app_;
};

class WeakSector : public ::testing::Test, protected wipertest::InProcessWiper<WiperApplication> {
protected:
    void SetUp() override {
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        image = dir.file("disk.img");
        wipertest::write_bytes(image, wipertest::seeded_bytes(kImageBytes, 31));
        ASSERT_EQ(wipertest::WriteDosTable(image, kTable), 0);
        before = wipertest::read_bytes(image);
        faults.arm = [](faulttest::fault_disk& disk) { disk.weaken_sector(kWeakSector); };
        beforeCreate = [this] {
            da_set_discovery_config(faults.config({image}));
            scanQuestion = std::make_unique<Answerer>(app.get(), "FXQMessageBox",
                                                      FXQMessageBox::ID_BUTTON_BASE + MBOX_IGNORE_ALL);
        };
        ASSERT_NO_FATAL_FAILURE(Start({image}));
        ASSERT_EQ(scanQuestion->answered, 1) << "the start asks about the weak sector";
        EXPECT_NE(scanQuestion->seen.text.find("10,240"), std::string::npos) << scanQuestion->seen.text;
        scanQuestion.reset();
        ASSERT_TRUE(faults.made.at(image)->weak(kWeakSector));
    }
    void TearDown() override {
        scanQuestion.reset();
        Stop();
    }
    int32_t Next() {
        wizard->onNext(nullptr, 0, nullptr);
        return wizard->getCurrentId();
    }
    // From the disk page to the list of queued wipes, wiped partitions left
    // as they are.
    void ToSchedule() {
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
        ASSERT_NO_FATAL_FAILURE(wipertest::LeaveWipedPartitions(wizard));
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
        ASSERT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
    }
    // Finish: the run ends at the final dialog, and no box comes before it.
    void Finish() {
        EveryBox question(app.get(), FXQMessageBox::ID_BUTTON_BASE + MBOX_CANCEL);
        Answerer finalDialog(app.get(), "Congratulation", FXDialogBox::ID_ACCEPT);
        Next();
        EXPECT_EQ(question.answered, 0) << question.seen.text;
        EXPECT_EQ(finalDialog.answered, 1);
        EXPECT_TRUE(wizard->ranWipes());
        EXPECT_EQ(wizard->runResult(), 0);
        EXPECT_EQ(app->exitStatus(), WiperApplication::kExitDone);
    }
    static bool AllOnes(const std::vector<uint8_t>& bytes, uint64_t first, uint64_t end) {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(first * kSector),
                           bytes.begin() + static_cast<std::ptrdiff_t>(end * kSector),
                           [](uint8_t b) { return b == 0xFF; });
    }
    bool Unchanged(const std::vector<uint8_t>& now, uint64_t first, uint64_t end) const {
        return std::equal(now.begin() + static_cast<std::ptrdiff_t>(first * kSector),
                          now.begin() + static_cast<std::ptrdiff_t>(end * kSector),
                          before.begin() + static_cast<std::ptrdiff_t>(first * kSector));
    }

    wipertest::TempDir dir;
    std::string image;
    std::vector<uint8_t> before;
    faulttest::fault_disks faults;
    std::unique_ptr<Answerer> scanQuestion;
};

TEST_F(WeakSector, PartitionOneIsWipedAndNothingElse) {
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    wipertest::CheckPartition(wizard->getDiskBrowser(), 1, 2048);
    ASSERT_NO_FATAL_FAILURE(ToSchedule());
    Finish();
    const std::vector<uint8_t> now = wipertest::read_bytes(image);
    ASSERT_EQ(now.size(), before.size());
    // The wipe range: partition 1 and the gap before it that no table uses.
    uint64_t first = 1;
    while (first < 2048 && Unchanged(now, first, first + 1)) ++first;
    EXPECT_TRUE(AllOnes(now, first, 10240)) << "the wipe range from sector " << first << " lacks the pattern";
    EXPECT_TRUE(Unchanged(now, 0, 1)) << "the table was written";
    EXPECT_TRUE(Unchanged(now, 10240, kImageBytes / kSector)) << "written beyond partition 1";
    EXPECT_TRUE(faults.made.at(image)->weak(kWeakSector));
}

// The disk page shows what lies behind the unreadable table as an area of
// its own that could not be read; none of the page's free space reaches
// over it (the rest of the extended partition, sectors 10241 to 30719).
TEST_F(WeakSector, TheDiskPageShowsTheUnreadableAreaAndNoFreeSpaceOverIt) {
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    FXQDaBrowser* browser = wizard->getDiskBrowser();
    std::unique_ptr<FXQBrowserItem> disk = wipertest::BrowserDisk(browser, 1);
    ASSERT_TRUE(disk);
    std::unique_ptr<FXQBrowserIterator> it = browser->newChildIterator(disk.get());
    int unread = 0;
    for (it->first(); it->isValid(); it->next()) {
        std::unique_ptr<FXQBrowserItem> item(it->current()->clone());
        auto* holder = dynamic_cast<FXQDaHolder*>(item.get());
        ASSERT_TRUE(holder);
        const uint64_t first = holder->firstSector();
        const uint64_t last = first + holder->sectorCount() - 1;
        if (holder->isUnread()) {
            ++unread;
            EXPECT_EQ(first, kWeakSector + 1);
            EXPECT_EQ(last, 30719u);
            EXPECT_EQ(holder->getKind(), FXQDaBrowserItem::KIND_FREE);
            holder->load();
            std::string text;
            browser->getText(holder).toUTF8String(text);
            EXPECT_EQ(text, "Could not be read: contents unknown");
            continue;
        }
        if (holder->getKind() < FXQDaBrowserItem::KIND_PRIMARY) {
            EXPECT_TRUE(last < kWeakSector || first > 30719u)
                << "free space from sector " << first << " to " << last << " on the page";
        }
    }
    EXPECT_EQ(unread, 1);
}

// Partition 1 wiped in the default road (the wipe, then its format): every
// table byte but partition 1's entry stays as it was, and that entry's
// place did not change, so no table sector changes at all; sfdisk reads the
// same layout, logical partitions included.
TEST_F(WeakSector, PartitionOneWipedWithItsFormatLeavesEveryTableByte) {
    const std::string layout = wipertest::run_output("sfdisk -d " + image + " 2>/dev/null").out;
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    wipertest::CheckPartition(wizard->getDiskBrowser(), 1, 2048);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_PARTITIONS);
    ASSERT_EQ(wizard->getPartitionMode(), WIPE_MODE_FORMAT);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_ALGORITHM);
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_SCHEDULE);
    Finish();
    const std::vector<uint8_t> now = wipertest::read_bytes(image);
    for (const uint64_t sector : {uint64_t{0}, uint64_t{kWeakSector}, uint64_t{16384}})
        EXPECT_TRUE(Unchanged(now, sector, sector + 1)) << "table sector " << sector << " was written";
    EXPECT_EQ(wipertest::run_output("sfdisk -d " + image + " 2>/dev/null").out, layout);
    EXPECT_TRUE(faults.made.at(image)->weak(kWeakSector));
}

TEST_F(WeakSector, TheDiskWipedWholeHoldsThePatternInEverySector) {
    ASSERT_EQ(Next(), FXWiperWizard::PAGE_DISKS);
    wipertest::CheckDisk(wizard->getDiskBrowser(), 1);
    ASSERT_NO_FATAL_FAILURE(ToSchedule());
    Finish();
    EXPECT_TRUE(AllOnes(wipertest::read_bytes(image), 0, kImageBytes / kSector));
    EXPECT_FALSE(faults.made.at(image)->weak(kWeakSector)) << "the weak sector was never written";
}

}  // namespace weak_sector_test
