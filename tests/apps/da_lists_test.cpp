// The disk and partition lists over sparse disk images of the test's own:
// the columns filled from the items' texts, which items each list shows,
// grouping by disk, the sort orders (a 1.5 TiB partition among them) and
// the column settings kept across a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "disk/discovery.h"
#include "diskaccess/da_init.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_disk_list.h"
#include "diskviews/da_partition_list.h"
#include "disktools_fixture.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "quorvel_fixture.h"
#include "runtime/message_catalogue.h"
#include "temp_dir.h"
#include "toolkit/shell.h"
#include "toolkit/registry.h"
#include "views/column_header.h"

namespace da_lists_test {

namespace {

constexpr uint64_t kTiB = 1ull << 40;
// The product is formed in 64 bits and divides evenly: 3 * 2^40 / 2 / 512 = 3221225472 sectors.
// That is above 2147483647, so a signed 32-bit sector count would go negative, yet below 2^32, so
// it still fits the size field of a DOS partition entry.
constexpr uint64_t kBigSectors = 3ull * kTiB / 2 / 512;  // 1.5 TiB, beyond 31 bits

// An active FAT32 primary, a 1.5 TiB primary, an extended partition with
// one logical, and free space after them on a 2 TiB image.
std::string BigLayout() {
    // The big partition starts at 10240, right where the first one ends (2048 + 8192), so the
    // extended one starts at 10240 + 3221225472 = 3221235712.
    const uint64_t extended = 10240 + kBigSectors;
    // The doubled backslashes leave a literal \n in the string, which the shell's printf in
    // MakeImages turns into line ends. The logical partition starts 2048 sectors into the extended
    // one, leaving room for the table that describes it. The layout ends well before the
    // 4294967296 sectors of a 2 TiB image.
    return "label: dos\\nstart=2048, size=8192, type=c, bootable\\nstart=10240, size=" +
           std::to_string(kBigSectors) + ", type=83\\nstart=" + std::to_string(extended) +
           ", size=1048576, type=5\\nstart=" + std::to_string(extended + 2048) + ", size=8192, type=7\\n";
}

std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string Message(int number) { return Utf8(FXWString(Processor::message_text(number))); }

}  // namespace

// A test calls MakeImages first, which needs the running application and creates the browser, and
// then Show, which needs that browser. There is one window at a time, and the list pointer Show
// returned ends with it.
class DaListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the event wait are process-wide hooks. They are replaced before the
        // application starts, and the previous ones are kept so that TearDown can put them back.
        previous_clock_ = fxsetclock(&appframetest::FixedClock::read);
        previous_wait_ = fxseteventwait(&appframetest::never_block);
        StartApp();
    }
    void TearDown() override {
        // Users go before what they use: the window's list refers to the browser, and both were
        // built on the application.
        CloseWindow();
        browser_.reset();
        app_.reset();
        // This restarts the library with an empty allow-list so that no image path stays
        // configured for a later test. The restart leaves the library initialised, hence the
        // shutdown and context reset after it.
        disktoolstest::DiscoverOnly({});
        da_shutdown();
        da_context_reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }
    // Kept apart from SetUp because the restart test calls it a second time. Both runs name the
    // same test.ini, which is how settings pass from one application to the next.
    void StartApp() {
        app_ = std::make_unique<appframetest::SettingsApp>(dir.file("test.ini"));
        appframetest::StartOnScreen(*app_, 800, 600);
    }
    // A sparse image with the sfdisk layout; false (skipped) without sfdisk.
    bool MakeImages(const std::vector<std::string>& layouts, uint64_t size) {
        // Checked before anything is created, so a false return leaves no images and no browser,
        // and the caller must skip.
        if (!wipertest::have_program("sfdisk")) return false;
        std::vector<std::string> paths;
        for (size_t i = 0; i < layouts.size(); ++i) {
            const std::string path = dir.file("disk" + std::to_string(i) + ".img");
            std::ofstream(path).close();
            // Opening and closing the stream only creates an empty file; truncate then sets its
            // length without writing data, so a 2 TiB image takes hardly any room. The checks here
            // are EXPECT because a fatal ASSERT can only be used in a function returning void.
            EXPECT_EQ(wipertest::run_command("truncate -s " + std::to_string(size) + " " + path), 0);
            // An empty layout leaves the image blank, a disk without a partition table.
            if (!layouts[i].empty()) {
                // The layout stands between single quotes as printf's format, so it must contain
                // neither a single quote nor a percent sign.
                EXPECT_EQ(wipertest::run_command("printf '" + layouts[i] + "' | sfdisk -q " + path + " >/dev/null 2>&1"),
                          0);
            }
            paths.push_back(path);
        }
        // Discovery restarts only once every table is written, and the browser is created after
        // that, on the restarted library.
        disktoolstest::DiscoverOnly(paths);
        browser_.reset(new FXQDaBrowser(app_.get(), nullptr, 0));
        return true;
    }
    // Shows a new list of the given type as the only window. Closing the old window first makes
    // every earlier list pointer and row item from Rows invalid, so a test has to copy what it
    // still needs. The shell owns the list, so the returned pointer must not be deleted.
    template <typename List>
    List* Show(uint32_t options, const char* settings = nullptr) {
        CloseWindow();
        shell_ = new FXShell(app_.get(), 0, 0, 0, 800, 600);
        auto* list = new List(shell_, browser_.get(), options);
        if (settings) list->setSettingsName(FXWString::fromUTF8(settings));
        list->addViewStyle(ICONSTYLE_LIST);
        list->addViewStyle(ICONSTYLE_DETAILS);
        // Requested on every call, even with a settings name. The restart test expects a saved
        // style to win over this one.
        list->setViewStyle(ICONSTYLE_DETAILS);
        list->position(0, 0, 800, 600);
        shell_->create();
        list->refresh(~0u);
        return list;
    }
    void CloseWindow() {
        // Makes the call harmless without a window, as in the first Show of a test or in TearDown
        // after a test that closed its own.
        if (!shell_) return;
        shell_->destroy();
        delete shell_;
        shell_ = nullptr;
    }
    // Collects the rows in display order, which the sort tests rely on. The items still belong to
    // the list. An entry is null if a row holds another kind of item. The optional groups vector
    // gets one id per row at the same index, 0 for a row outside any group.
    static std::vector<const FXQDaBrowserItem*> Rows(const FXQBrowserView* list,
                                                     std::vector<uint32_t>* groups = nullptr) {
        std::vector<const FXQDaBrowserItem*> out;
        for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
            out.push_back(dynamic_cast<const FXQDaBrowserItem*>(it.element()->getBrowserItem()));
            if (groups) groups->push_back(it.group() ? it.group()->getGroupId() : 0);
        }
        return out;
    }
    static std::string Cell(const FXQBrowserView* list, const FXQDaBrowserItem* item, int32_t column) {
        auto* row = dynamic_cast<const FXQIconItem*>(list->elementOf(item));
        // The marker differs from an empty cell, so a missing row cannot pass where a blank column
        // is expected.
        return row ? Utf8(row->getColumnText(column)) : "(no row)";
    }
    // Returns a loaded copy that the caller owns and that outlives the iterator, or null when the
    // model has no disk.
    std::unique_ptr<FXQDaDisk> FirstDisk() {
        std::unique_ptr<FXQBrowserIterator> it = browser_->newChildIterator(browser_->getRootItem());
        it->first();
        if (!it->isValid()) return nullptr;
        auto disk = std::unique_ptr<FXQDaDisk>(dynamic_cast<FXQDaDisk*>(it->current()->clone()));
        if (disk) disk->load();
        return disk;
    }

    // Declared before the application and the browser, and so destroyed after them: the images and
    // test.ini exist as long as anything may use them.
    wipertest::TempDir dir;
    std::unique_ptr<appframetest::SettingsApp> app_;
    disktoolstest::BrowserRef browser_;
    // Owned by hand: Show creates it, CloseWindow deletes it, and null means no window is open.
    FXShell* shell_ = nullptr;

private:
    FXClock previous_clock_;
    FXEventWait previous_wait_;
};

// The disk row's columns, the holders' texts in theirs, free space without
// flags or type number, and one group per disk.
TEST_F(DaListsTest, ColumnsAndGroupingByDisk) {
    // The size applies to both images, so the second disk, with one 2 MiB partition, is almost
    // entirely free space.
    if (!MakeImages({BigLayout(), "label: dos\\nstart=2048, size=4096, type=83\\n"}, 2 * kTiB))
        GTEST_SKIP() << "sfdisk missing";
    auto* disks = Show<FXQDaDiskList>(0);
    const auto disk_rows = Rows(disks);
    ASSERT_EQ(disk_rows.size(), 2u);
    for (const FXQDaBrowserItem* item : disk_rows) {
        ASSERT_TRUE(item->isDiskKind());
        FXWString capacity, number, model, iface, details;
        item->getText(1, capacity);
        item->getText(2, number);
        item->getText(4, model);
        // Texts 5 and 6 may be missing, which the return value tells. The interface cell is text 5
        // followed by text 6, and it stays empty without text 5 even if there are details.
        const bool has_iface = item->getText(5, iface);
        const bool has_details = item->getText(6, details);
        EXPECT_FALSE(capacity.isEmpty());
        EXPECT_EQ(Cell(disks, item, FXQDaDiskList::COLUMN_CAPACITY), Utf8(capacity));
        EXPECT_EQ(Cell(disks, item, FXQDaDiskList::COLUMN_NUMBER), Utf8(number));
        EXPECT_EQ(Cell(disks, item, FXQDaDiskList::COLUMN_MODEL), Utf8(model));
        EXPECT_EQ(Cell(disks, item, FXQDaDiskList::COLUMN_IFACE),
                  has_iface ? Utf8(iface) + (has_details ? Utf8(details) : "") : "");
    }
    // Captions and keys as the settings know them.
    const FXQHeader* header = disks->getHeader();
    ASSERT_EQ(header->getNumItems(), 5);
    EXPECT_EQ(Utf8(header->getColumn(0)->caption), Message(375));
    EXPECT_EQ(Utf8(header->getColumn(4)->key), "IFACE");
    // Hidden from the start, yet the loop above found its cells filled: hiding a column does not
    // empty it.
    EXPECT_TRUE(header->isColumnHidden(header->findColumn(FXQDaDiskList::COLUMN_NUMBER)));

    // This closes the disk list, so the items in disk_rows must not be used from here on.
    auto* parts = Show<FXQDaPartitionList>(DALIST_RECURSIVE);
    std::vector<uint32_t> row_groups;
    const auto rows = Rows(parts, &row_groups);
    // A lower bound, because a disk can have more than one free area, such as the gap before its
    // first partition.
    ASSERT_GE(rows.size(), 6u);  // 4 partitions, free space on both disks
    std::vector<uint32_t> groups;
    size_t logicals = 0, frees = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const FXQDaBrowserItem* item = rows[r];
        ASSERT_TRUE(item->isHolderKind());
        // The group id is the disk's handle cut to 32 bits, so the expected value is cast the same
        // way.
        EXPECT_EQ(row_groups[r], static_cast<uint32_t>(item->diskHandle()));
        // Adds an entry only when the group changes from one row to the next. Rows grouped A A B B
        // give 2 entries, while A B A would give 3 and fail the check below.
        if (groups.empty() || groups.back() != row_groups[r]) groups.push_back(row_groups[r]);
        if (item->getKind() == FXQDaBrowserItem::KIND_LOGICAL) ++logicals;
        // The kinds are ordered numbers: among holders, those below KIND_PRIMARY are free space.
        const bool free = item->getKind() < FXQDaBrowserItem::KIND_PRIMARY;
        if (free) {
            ++frees;
            EXPECT_EQ(Cell(parts, item, FXQDaPartitionList::COLUMN_FLAGS), "");
            EXPECT_EQ(Cell(parts, item, FXQDaPartitionList::COLUMN_TYPENUMBER), "");
        }
        // Pairs the number getText takes with the column that shows that text.
        const struct {
            uint32_t type;
            int32_t column;
        } texts[] = {{0, FXQDaPartitionList::COLUMN_TYPE},     {7, FXQDaPartitionList::COLUMN_FLAGS},
                     {8, FXQDaPartitionList::COLUMN_CAPACITY}, {13, FXQDaPartitionList::COLUMN_NUMBER},
                     {14, FXQDaPartitionList::COLUMN_BEGIN},   {15, FXQDaPartitionList::COLUMN_END},
                     {20, FXQDaPartitionList::COLUMN_NUMBERLINUX}};
        for (const auto& t : texts) {
            FXWString want;
            // A false return means the item has no such text, and its cell must then be blank
            // rather than hold a leftover or a placeholder.
            if (item->getText(t.type, want))
                EXPECT_EQ(Cell(parts, item, t.column), Utf8(want)) << "text " << t.type;
            else
                EXPECT_EQ(Cell(parts, item, t.column), "") << "text " << t.type;
        }
    }
    EXPECT_EQ(groups.size(), 2u) << "the rows of one disk stay together";
    EXPECT_EQ(logicals, 1u);
    EXPECT_GE(frees, 2u);
}

// Without recursion a computer root lists nothing; a disk root lists its
// holders, logical ones included; the disk list keeps showing every disk
// when the model opens a disk or makes a partition current.
TEST_F(DaListsTest, WhichItemsEachListShows) {
    if (!MakeImages({BigLayout(), ""}, 2 * kTiB)) GTEST_SKIP() << "sfdisk missing";
    auto* parts = Show<FXQDaPartitionList>(0);
    EXPECT_TRUE(Rows(parts).empty());

    std::unique_ptr<FXQDaDisk> disk = FirstDisk();
    ASSERT_NE(disk, nullptr);
    // The opened item belongs to the model, not to a list, so the list created next starts from
    // this disk although its options are the same as before.
    browser_->setOpenedItem(disk.get(), false);
    parts = Show<FXQDaPartitionList>(0);
    const auto rows = Rows(parts);
    ASSERT_GE(rows.size(), 5u) << "four partitions and free space";
    size_t logicals = 0;
    for (const FXQDaBrowserItem* item : rows) {
        EXPECT_EQ(item->diskHandle(), disk->diskHandle());
        // Adds 1 for each logical partition, as the comparison converts to 0 or 1.
        logicals += item->getKind() == FXQDaBrowserItem::KIND_LOGICAL;
    }
    EXPECT_EQ(logicals, 1u);

    // The rows die with their list: a copy of the first one is kept.
    const std::unique_ptr<FXQBrowserItem> partition = rows.front()->copy();
    // With a disk open and a partition current, the disk list must still go up to the computer and
    // show both disks, the blank one included.
    browser_->setCurrentItem(partition.get(), false);
    auto* disks = Show<FXQDaDiskList>(0);
    EXPECT_EQ(Rows(disks).size(), 2u);
    EXPECT_EQ(disks->getViewRootItem()->getKind(), static_cast<uint32_t>(FXQDaBrowserItem::KIND_COMPUTER));
    // False means the root did not change.
    EXPECT_FALSE(disks->setRootItem(partition.get())) << "a partition's computer is the root already";
}

// An empty image lists nothing: with the option its disk still shows a
// group, with the note for a disk without partitions.
TEST_F(DaListsTest, DiskWithoutRowsKeepsItsGroup) {
    if (!MakeImages({BigLayout()}, 2 * kTiB)) GTEST_SKIP() << "sfdisk missing";
    // Every holder hidden: the disk has nothing to list.
    auto* parts = Show<FXQDaPartitionList>(DALIST_RECURSIVE);
    const auto rows = Rows(parts);
    ASSERT_FALSE(rows.empty());
    // The marks are kept in the browser rather than in the list, so they still apply to the lists
    // created below. Those are created only after the loop, because doing so ends the rows being
    // walked.
    for (const FXQDaBrowserItem* item : rows) browser_->markItem(LIST_HIDDEN, item, true, false);
    parts = Show<FXQDaPartitionList>(DALIST_RECURSIVE);
    EXPECT_TRUE(Rows(parts).empty());
    // Without the option, a disk with no rows has no group either.
    EXPECT_EQ(parts->findGroup(static_cast<uint32_t>(FirstDisk()->diskHandle())), nullptr);

    parts = Show<FXQDaPartitionList>(DALIST_RECURSIVE | DALIST_EMPTY_DISK_GROUPS);
    auto* group = dynamic_cast<FXQIconGroup*>(parts->findGroup(static_cast<uint32_t>(FirstDisk()->diskHandle())));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Utf8(group->getCaption()), Message(450));
}

// Each sort order as a key of the test's own, both ways; the 1.5 TiB
// partition sorts as the largest by capacity, used space and end.
TEST_F(DaListsTest, SortOrders) {
    if (!MakeImages({BigLayout()}, 2 * kTiB)) GTEST_SKIP() << "sfdisk missing";
    using PL = FXQDaPartitionList;
    using Key = std::function<int64_t(const FXQDaHolder*)>;
    // A missing letter is 0 and would sort first. Mapping it to 0x7fffffff puts it behind every
    // real letter: C is 67, D is 68, none is 2147483647.
    const auto letter = [](char16_t c) -> int64_t { return c ? c : 0x7fffffff; };
    const struct {
        const char* name;
        int32_t column;
        // Computes the expected rank from the holder itself, independently of the list's own
        // comparison and of the cell texts.
        Key key;
        // Set for CAPACITY and USED only. By END the big partition is not last, since the logical
        // partition behind it ends later.
        bool big_is_largest;
    } cases[] = {
        {"LETTER", PL::COLUMN_LETTER, [&](const FXQDaHolder* h) { return letter(h->letter()); }, false},
        {"LETTER95", PL::COLUMN_LETTER95, [&](const FXQDaHolder* h) { return letter(h->schemeLetter(2, 0)); }, false},
        {"FLAGS", PL::COLUMN_FLAGS,
         [](const FXQDaHolder* h) {
             // Active outweighs primary: an active primary ranks 3, any other primary 1, and a
             // logical partition that is not active 0.
             return int64_t{(h->getFlags() & FXQDaBrowserItem::FLAG_ACTIVE) ? 2 : 0} +
                    (h->getKind() == FXQDaBrowserItem::KIND_PRIMARY ? 1 : 0);
         },
         false},
        {"CAPACITY", PL::COLUMN_CAPACITY, [](const FXQDaHolder* h) { return int64_t(h->sectorCount()); }, true},
        {"FREE", PL::COLUMN_FREE, [](const FXQDaHolder* h) { return int64_t(h->freeSectors()); }, false},
        {"USED", PL::COLUMN_USED,
         [](const FXQDaHolder* h) { return int64_t(h->sectorCount()) - int64_t(h->freeSectors()); }, true},
        {"BEGIN", PL::COLUMN_BEGIN, [](const FXQDaHolder* h) { return int64_t(h->firstSector()); }, false},
        {"END", PL::COLUMN_END, [](const FXQDaHolder* h) { return int64_t(h->firstSector() + h->sectorCount()); },
         false},
        {"TYPENUMBER", PL::COLUMN_TYPENUMBER, [](const FXQDaHolder* h) { return int64_t(h->partitionType() & 0xff); },
         false},
        {"NUMBER", PL::COLUMN_NUMBER, [](const FXQDaHolder* h) { return int64_t(h->partitionNumber()); }, false},
    };
    auto* parts = Show<FXQDaPartitionList>(DALIST_RECURSIVE);
    EXPECT_EQ(parts->getSortKey(), static_cast<uint32_t>(PL::COLUMN_LETTER)) << "sorted by letter from the start";
    EXPECT_EQ(parts->getSortDirection(), 1);
    {
        // C, then D, then the unlettered.
        std::string letters;
        for (const FXQDaBrowserItem* item : Rows(parts)) {
            const char16_t c = static_cast<const FXQDaHolder*>(item)->letter();
            // One character per row, with a dash for no letter, so the expected order reads like
            // "CD---".
            letters += c ? static_cast<char>(c) : '-';
        }
        EXPECT_EQ(letters.substr(0, 2), "CD");
        // Searching from index 2 finds nothing when every row after C and D is without a letter.
        EXPECT_EQ(letters.find_first_not_of('-', 2), std::string::npos) << letters;
    }
    for (const auto& c : cases) {
        for (int32_t direction : {1, -1}) {
            parts->setSortOrder(static_cast<uint32_t>(c.column), direction);
            parts->sortElements();
            // Fetched again after each sort, since the vector holds the order at the time of the
            // call.
            const auto rows = Rows(parts);
            ASSERT_GE(rows.size(), 5u);
            // Comparing neighbours is enough to prove the whole order. Equal keys pass in both
            // directions, so the order among ties is left open.
            for (size_t i = 1; i < rows.size(); ++i) {
                const int64_t before = c.key(static_cast<const FXQDaHolder*>(rows[i - 1]));
                const int64_t after = c.key(static_cast<const FXQDaHolder*>(rows[i]));
                EXPECT_TRUE(direction > 0 ? before <= after : before >= after)
                    << c.name << " direction " << direction << " at row " << i;
            }
            if (c.big_is_largest) {
                // The largest row comes last when ascending and first when descending. Its exact
                // sector count shows that the size was not shortened on the way.
                const auto* big = static_cast<const FXQDaHolder*>(direction > 0 ? rows.back() : rows.front());
                EXPECT_EQ(big->sectorCount(), kBigSectors) << c.name << " direction " << direction;
            }
        }
    }
    // NAME, LABEL and TYPE go by their texts.
    for (int32_t column : {PL::COLUMN_NAME, PL::COLUMN_TYPE, PL::COLUMN_LABEL}) {
        parts->setSortOrder(static_cast<uint32_t>(column), 1);
        parts->sortElements();
        const auto rows = Rows(parts);
        for (size_t i = 1; i < rows.size(); ++i) {
            const FXWString a = FXWString::fromUTF8(Cell(parts, rows[i - 1], column));
            const FXWString b = FXWString::fromUTF8(Cell(parts, rows[i], column));
            // Case is folded, so texts differing only in case count as equal and may stand in
            // either order.
            EXPECT_LE(a.caseCompare(b, U_FOLD_CASE_DEFAULT), 0) << "column " << column << " at row " << i;
        }
    }
}

// The view style, sort column and order, visible columns and their order
// come back after a restart through the settings file.
TEST_F(DaListsTest, ColumnSettingsSurviveARestart) {
    if (!MakeImages({BigLayout()}, 2 * kTiB)) GTEST_SKIP() << "sfdisk missing";
    using PL = FXQDaPartitionList;
    auto* parts = Show<PL>(DALIST_RECURSIVE, "PartitionList");
    parts->setViewStyle(ICONSTYLE_LIST);
    FXQHeader* header = parts->getHeader();
    // One column is shown and another hidden, so the restart has to bring back both kinds of
    // change.
    header->showColumn(header->findColumn(PL::COLUMN_BEGIN));
    header->hideColumn(header->findColumn(PL::COLUMN_TYPE));
    // CAPACITY moved to the front after NAME.
    FXQColumn capacity = *header->getColumn(header->findColumn(PL::COLUMN_CAPACITY));
    // The column was copied by value beforehand, because removing it takes the original out of the
    // header. Its index is looked up by id, as positions shift when columns move.
    header->removeItem(header->findColumn(PL::COLUMN_CAPACITY));
    header->insertColumn(1, capacity);
    parts->sortByColumnId(PL::COLUMN_END);
    parts->sortByColumnId(PL::COLUMN_END);  // again: descending
    // Fatal, because the check after the restart means nothing unless the order was descending
    // before it.
    ASSERT_EQ(parts->getSortDirection(), -1);
    CloseWindow();
    // Written while the application still exists, as the registry is reached through it, and after
    // the window has closed.
    ASSERT_TRUE(app_->getRegistry()->writeUser());
    browser_.reset();
    app_.reset();

    // Only the application and browser are new. The disk library keeps running on the same image,
    // so no new discovery is needed.
    StartApp();
    browser_.reset(new FXQDaBrowser(app_.get(), nullptr, 0));
    parts = Show<PL>(DALIST_RECURSIVE, "PartitionList");
    header = parts->getHeader();
    // Show asked for the detail style again, so the list style can only have come from the
    // settings file.
    EXPECT_EQ(parts->getViewStyle(), static_cast<uint32_t>(ICONSTYLE_LIST));
    EXPECT_EQ(parts->getSortKey(), static_cast<uint32_t>(PL::COLUMN_END));
    EXPECT_EQ(parts->getSortDirection(), -1);
    EXPECT_FALSE(header->isColumnHidden(header->findColumn(PL::COLUMN_BEGIN)));
    EXPECT_TRUE(header->isColumnHidden(header->findColumn(PL::COLUMN_TYPE)));
    // Index 1 is where the column was inserted before the restart.
    EXPECT_EQ(header->findColumn(PL::COLUMN_CAPACITY), 1);
}

}  // namespace da_lists_test
