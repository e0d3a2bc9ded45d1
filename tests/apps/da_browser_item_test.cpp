// The disk browser's items over a loop device of the test's own: kinds in
// the library's order, identities, lazy loads that leave the selection as
// it was, 64-bit sizes, and items whose object is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskviews/da_browser_item.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "loop_device.h"
#include "temp_dir.h"
#include "disk/discovery.h"

namespace da_browser_item_test {

namespace {

// Points discovery at the given paths alone: the device roots are emptied and the system, process,
// command line and memory paths lead nowhere, so the disks of the machine running the test stay
// out of the expected lists.
discovery_config BrowserItemOnly(const std::vector<std::string>& paths) {
    discovery_config config;
    config.allow_list = paths;
    config.devfs_roots.clear();
    config.sys_root = config.proc_root = config.cmdline_path = config.memory_path = "/nonexistent";
    return config;
}

// Two primaries (the first active), a 40 MiB gap, a Linux primary and an
// extended partition with two logicals.
const char* const kBrowserLayout =
    "label: dos\\n"
    "start=2048, size=8192, type=c, bootable\\n"
    "start=10240, size=8192, type=c\\n"
    "start=100352, size=8192, type=83\\n"
    "start=108544, size=32768, type=5\\n"
    "start=110592, size=8192, type=83\\n"
    "start=120832, size=8192, type=83\\n";

// Restarts the library on the given paths. Whatever an earlier test left is shut down and reset
// first, and the configuration and the processors are in place before da_init, because they have
// to be there when the library starts. The 3 TiB test calls it directly, without the fixture.
void DaBrowserItems_Start(const std::vector<std::string>& paths) {
    da_shutdown();
    da_context_reset();
    da_set_discovery_config(BrowserItemOnly(paths));
    da_register_processors();
    da_init(DA_INIT_LOGGED);
}

class DaBrowserItems : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does.
        // It must therefore cope with a null loop and with a library this test never started.
        if (!why.empty()) GTEST_SKIP() << why;
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        // 96 MiB are 100663296 bytes, or 196608 sectors of 512 bytes. The load test expects
        // exactly that count, so the two numbers have to change together.
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 96ull << 20);
        ASSERT_TRUE(loop->ok());
        // The layout spells its line ends as a backslash and an n, which the shell's printf turns
        // into real newlines for sfdisk. Since the text is the printf format inside single quotes,
        // a layout must hold neither a quote nor a percent sign.
        ASSERT_EQ(wipertest::run_command(std::string("printf '") + kBrowserLayout + "' | sfdisk -q " + loop->device() +
                                         " >/dev/null 2>&1"),
                  0);
        Start({loop->device()});
    }
    void TearDown() override {
        // The library is shut down while the loop device still exists, and the device is detached
        // last, so nothing in the library refers to a disk that has vanished.
        da_shutdown();
        da_set_discovery_config(BrowserItemOnly({}));
        da_context_reset();
        loop.reset();
    }
    static void Start(const std::vector<std::string>& paths) { DaBrowserItems_Start(paths); }
    // The first disk's items as the browser lists them: every holder in the
    // library's order, extended containers left out.
    static std::vector<std::unique_ptr<FXQDaBrowserItem>> Walk(const FXQDaBrowserItem* disk) {
        // The item constructors are given the disk alone and take the rest from the library's
        // current selection, so an item has to be built while its holder is current. Tables come
        // back in the same list as FXQDaExtended items; callers that want just partitions and free
        // areas skip them by kind.
        std::vector<std::unique_ptr<FXQDaBrowserItem>> items;
        // The mark goes on the settings stack first, so that the single pop with the mark at the
        // end brings back all three settings pushed after it.
        da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
        da_command(DA_PUSH_SETTING, DA_DISK);
        da_command(DA_PUSH_SETTING, DA_ENUM_DISK);
        da_command(DA_PUSH_SETTING, DA_PARTITION);
        da_command(DA_DISK, disk->diskHandle());
        da_command(DA_ENUM_DISK, disk->diskHandle());
        // Partition 0 puts the walk before the first holder. The same value read after
        // DA_NEXT_HOLDER means that there are no more holders, which ends the loop.
        da_command(DA_PARTITION, 0);
        for (;;) {
            da_command(DA_NEXT_HOLDER, 0);
            if (da_get_value(DA_PARTITION) == 0) break;
            if (da_get_value(DA_IS_TABLE))
                items.push_back(std::make_unique<FXQDaExtended>(disk));
            else
                items.push_back(std::make_unique<FXQDaHolder>(disk));
        }
        da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
        return items;
    }
    static std::unique_ptr<FXQDaDisk> FirstDisk(const FXQDaComputer& computer) {
        da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
        da_command(DA_PUSH_SETTING, DA_DISK);
        // Starting from disk 0, one DA_NEXT_DISK step reaches the first disk. If the value is
        // still 0 there is none and the result is null, which is why callers assert it before use.
        da_command(DA_DISK, 0);
        da_command(DA_NEXT_DISK, 0);
        std::unique_ptr<FXQDaDisk> disk;
        if (da_get_value(DA_DISK)) disk = std::make_unique<FXQDaDisk>(&computer);
        da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
        return disk;
    }
    // Looks a holder up by its exact first sector; a sector in the middle of a holder finds
    // nothing. The result points into the list, so the list has to outlive it.
    static const FXQDaHolder* Find(const std::vector<std::unique_ptr<FXQDaBrowserItem>>& items, uint64_t first) {
        for (const auto& item : items)
            if (auto* holder = dynamic_cast<const FXQDaHolder*>(item.get()))
                if (holder->firstSector() == first) return holder;
        return nullptr;
    }

    // Declared before the loop device and so destroyed after it: the directory with the image
    // outlasts the device that is backed by it.
    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
};

TEST_F(DaBrowserItems, KindsAndSectorsInTheLibraryOrder) {
    FXQDaComputer computer(nullptr);
    auto disk = FirstDisk(computer);
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->getKind(), 2u);
    EXPECT_EQ(disk->getParent()->getKind(), 1u);
    std::string seen;
    for (const auto& item : Walk(disk.get())) {
        if (item->getKind() == FXQDaBrowserItem::KIND_EXTENDED) continue;  // the walk leaves tables out
        const auto* holder = dynamic_cast<const FXQDaHolder*>(item.get());
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->getParent()->relationTo(holder), 2u);
        // Each holder is written as kind@first+count. The free areas expected below start right
        // after a partition or table and end on a multiple of 1008: 18432+81360 is 99792, or 99
        // times 1008, which leaves the sectors up to 100352 uncounted. Kind 8 is free space that
        // can take no partition, kind 9 free space that can, here inside the extended partition.
        seen += std::to_string(item->getKind()) + "@" + std::to_string(holder->firstSector()) + "+" +
                std::to_string(holder->sectorCount()) + " ";
    }
    // The gap takes no partition: all four slots of the root table are used.
    EXPECT_EQ(seen,
              "8@1+2015 10@2048+8192 10@10240+8192 8@18432+81360 10@100352+8192 9@108545+1327 11@110592+8192 "
              "9@118785+1167 11@120832+8192 9@129024+67536 ");
}

TEST_F(DaBrowserItems, IdentitiesAndRelations) {
    FXQDaComputer computer(nullptr);
    auto disk = FirstDisk(computer);
    ASSERT_TRUE(disk);
    const auto first = Walk(disk.get());
    const auto second = Walk(disk.get());  // built later for the same objects
    const FXQDaHolder* primary = Find(first, 2048);
    const FXQDaHolder* primary_again = Find(second, 2048);
    const FXQDaHolder* logical = Find(first, 110592);
    const FXQDaHolder* gap = Find(first, 18432);
    const FXQDaHolder* gap_again = Find(second, 18432);
    const FXQDaHolder* free_inside = Find(first, 108545);
    ASSERT_TRUE(primary && primary_again && logical && gap && gap_again && free_inside);

    // The extended container is the table at 108544.
    const FXQDaExtended* extended = nullptr;
    for (const auto& item : first)
        if (auto* e = dynamic_cast<const FXQDaExtended*>(item.get()))
            if (e->firstSector() == 108544) extended = e;
    ASSERT_TRUE(extended);

    FXQDaComputer other_computer(nullptr);
    // The relation is 0 for unrelated items, 1 for the same object and 2 when the first item
    // contains the second. It is directed, so a disk over its partition gives 2 and the partition
    // over its disk 0, and it reaches through levels: the computer contains a partition as well as
    // a disk.
    const struct {
        const char* what;
        const FXQDaBrowserItem* item;
        const FXQDaBrowserItem* other;
        uint32_t relation;
    } cases[] = {
        {"one partition built twice", primary, primary_again, 1},
        {"one free area built twice", gap, gap_again, 1},
        {"free areas with other first sectors", gap, free_inside, 0},
        {"two partitions", primary, logical, 0},
        {"extended over its logical", extended, logical, 2},
        {"extended over a primary", extended, primary, 0},
        {"extended over itself", extended, extended, 1},
        {"disk over its logical", disk.get(), logical, 2},
        {"disk over the computer", disk.get(), &computer, 0},
        {"computer over a disk", &computer, disk.get(), 2},
        {"computer over a partition", &computer, logical, 2},
        {"computer over a computer", &computer, &other_computer, 1},
        {"partition over its disk", primary, disk.get(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.item->relationTo(c.other), c.relation) << c.what;
    EXPECT_TRUE(primary->equals(primary_again));
    EXPECT_FALSE(gap->equals(free_inside));

    // A different base word makes another holder.
    std::unique_ptr<FXQDaHolder> marked(static_cast<FXQDaHolder*>(primary->clone()));
    marked->itemWord = 7;
    EXPECT_FALSE(primary->isSameHolder(marked.get()));
}

TEST_F(DaBrowserItems, LoadsLeaveTheSelectionAndCopiesStayLoaded) {
    FXQDaComputer computer(nullptr);
    auto disk = FirstDisk(computer);
    ASSERT_TRUE(disk);
    const auto items = Walk(disk.get());
    const FXQDaHolder* primary = Find(items, 2048);
    const FXQDaHolder* logical = Find(items, 110592);
    ASSERT_TRUE(primary && logical);

    // Something else is current while the items load.
    da_command(DA_DISK, disk->disk());
    // The disk has to be current before a holder on it can be selected by its identity. A logical
    // partition is chosen because the load below is of a primary, so a selection left behind by
    // the load would show.
    da_command(DA_HOLDER, logical->identity());
    const da_value before_disk = da_get_value(DA_DISK), before_partition = da_get_value(DA_PARTITION);

    // Walk builds items without loading them, and a clone of an unloaded item is unloaded too.
    // Loading the clone keeps the list's own item unread.
    std::unique_ptr<FXQDaHolder> holder(static_cast<FXQDaHolder*>(primary->clone()));
    EXPECT_FALSE(holder->isLoaded());
    holder->load();
    disk->load();
    EXPECT_EQ(da_get_value(DA_DISK), before_disk);
    EXPECT_EQ(da_get_value(DA_PARTITION), before_partition);
    EXPECT_EQ(da_get_value(DA_VIEW_ON_DISK), 0u);
    EXPECT_EQ(da_get_value(DA_NUMBER_SCHEME), 0u);

    EXPECT_TRUE(holder->isLoaded());
    // These values come from the layout: type=c, the first partition, and bootable, which becomes
    // the active flag.
    EXPECT_EQ(holder->partitionType(), 0x0Cu);
    EXPECT_EQ(holder->partitionNumber(), 1u);
    EXPECT_EQ(holder->sectorSize(), 512u);
    EXPECT_TRUE(holder->getFlags() & FXQDaBrowserItem::FLAG_ACTIVE);
    EXPECT_EQ(holder->linuxName(0), holder->linuxName(1));
    EXPECT_EQ(disk->sectorCount(), 196608u);
    EXPECT_EQ(disk->sectorSize(), 512u);

    // The type changes in the library's model; a copy of the loaded item
    // reads nothing, an unloaded one reads again.
    da_command(DA_HOLDER, primary->identity());
    da_command(DA_PARTITION_TYPE, 0x83);
    std::unique_ptr<FXQDaHolder> copy(static_cast<FXQDaHolder*>(holder->clone()));
    EXPECT_TRUE(copy->isLoaded());
    copy->load();
    EXPECT_EQ(copy->partitionType(), 0x0Cu);
    EXPECT_EQ(copy->linuxName(0), holder->linuxName(0));
    EXPECT_EQ(copy->schemeNumber(1), holder->schemeNumber(1));
    // Dropping the loaded state is what makes the next load go back to the library, where the type
    // is now 0x83 and no longer 0x0C.
    copy->unload();
    copy->load();
    EXPECT_EQ(copy->partitionType(), 0x83u);
}

// During an edit the edited holder is current: a load selects nothing, so
// it reads the edited holder, and keeps the scheme texts of its last load.
TEST_F(DaBrowserItems, ALoadDuringAnEditReadsTheEditedHolder) {
    FXQDaComputer computer(nullptr);
    auto disk = FirstDisk(computer);
    ASSERT_TRUE(disk);
    const auto items = Walk(disk.get());
    const FXQDaHolder* primary = Find(items, 10240);
    const FXQDaHolder* logical = Find(items, 110592);
    ASSERT_TRUE(primary && logical);
    std::unique_ptr<FXQDaHolder> holder(static_cast<FXQDaHolder*>(primary->clone()));
    holder->load();
    ASSERT_EQ(holder->getKind(), 10u);
    const FXWString number = holder->schemeNumber(0), name = holder->linuxName(1);

    // The edit opens on the current holder, so the logical partition is selected first. The item
    // loaded during the edit stands for the primary at 10240, which makes a mix-up visible: kind
    // 10 turns into 11 and the type becomes 0x83.
    logical->makeCurrent();
    da_command(DA_EDIT_PARTITION, 0);
    ASSERT_NE(da_get_value(DA_EDIT_KIND), 0u) << "no edit could be opened";
    // Read after the edit is open, so that the comparison below is with the holder the edit itself
    // made current.
    const da_value edited = da_get_value(DA_PARTITION);
    holder->unload();
    holder->load();
    EXPECT_EQ(da_get_value(DA_PARTITION), edited);
    EXPECT_EQ(holder->getKind(), 11u);
    EXPECT_EQ(holder->partitionType(), 0x83u);
    EXPECT_EQ(holder->schemeNumber(0), number);
    EXPECT_EQ(holder->linuxName(1), name);
    da_command(DA_END_EDIT, 0);
}

TEST_F(DaBrowserItems, ItemsWhoseObjectIsGoneAreNotSelected) {
    FXQDaComputer computer(nullptr);
    auto disk = FirstDisk(computer);
    ASSERT_TRUE(disk);
    const auto items = Walk(disk.get());
    const FXQDaHolder* linux_primary = Find(items, 100352);
    const FXQDaHolder* gap = Find(items, 18432);
    ASSERT_TRUE(linux_primary && gap);
    // All three can be selected before the deletion, so a refusal afterwards is due to the
    // deletion and not to a bad identity.
    EXPECT_TRUE(linux_primary->makeCurrentChecked());
    EXPECT_TRUE(gap->makeCurrentChecked());
    EXPECT_TRUE(disk->makeCurrentChecked());

    // Deleting the partition merges it into the gap: the partition's
    // identity selects nothing, and the free area at the gap's first sector
    // is another one.
    linux_primary->makeCurrent();
    // Deletes whichever holder is current, hence the makeCurrent just before. The merged area
    // still starts at 18432 but is no longer 81360 sectors long, so the old gap item is refused
    // although its first sector matches.
    da_command(DA_DELETE_PARTITION, 0);
    EXPECT_FALSE(linux_primary->makeCurrentChecked());
    EXPECT_FALSE(gap->makeCurrentChecked());
    EXPECT_TRUE(disk->makeCurrentChecked());
}

TEST(DaBrowserItemSizes, ADiskOfThreeTebibytesKeepsItsSize) {
    wipertest::TempDir dir;
    const std::string image = dir.file("huge.img");
    // truncate makes a sparse file, so the 3 TiB take up next to no space. The image is handed to
    // the library as a plain file, and the test needs neither a loop device nor sfdisk.
    ASSERT_EQ(wipertest::run_command("truncate -s 3T " + image), 0);
    DaBrowserItems_Start({image});
    FXQDaComputer computer(nullptr);
    // The disk stays selected here, without a push and pop, because the FXQDaDisk constructor
    // reads the current disk.
    da_command(DA_DISK, 0);
    da_command(DA_NEXT_DISK, 0);
    ASSERT_NE(da_get_value(DA_DISK), 0u);
    FXQDaDisk disk(&computer);
    disk.load();
    // 3 TiB divided by 512 is 6442450944 sectors, above the 32-bit limit of 4294967296. A count
    // cut to 32 bits would come out as 2147483648.
    EXPECT_EQ(disk.sectorCount(), 6442450944ull);
    EXPECT_EQ(disk.sizeUnit(), 4);
    da_shutdown();
    da_set_discovery_config(BrowserItemOnly({}));
    da_context_reset();
}

}  // namespace

}  // namespace da_browser_item_test
