// Holders on hand-made tables in memory: the walk's edge cases, identities,
// selection, entry slots, free space and room flags, drive letters and
// numbers, enumeration, pattern search and boot-area references.
#include "disk/chs.h"
#include "tables/pattern_search.h"
#include "disk/volume.h"
#include "tables/holder_list.h"
#include "tables/holder_search.h"
#include "tables/holder_enumeration.h"
#include "tables/partition_entries.h"
#include "tables/table_entry.h"
#include "tables/table_walker.h"
#include "tables/boot_area.h"
#include "tables/table_refresh.h"
#include "tables/boot_code.h"

#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace holder_test {

namespace {

using namespace tabletest;

constexpr da_sector cylinder = 1008;  // 16 heads of 63 sectors

// A disk of 100 cylinders with a table written by `fill`, checked.
struct checked_disk {
    // Must stay declared before disk, whose initialiser calls add_disk on it: members are
    // initialised in order of declaration.
    test_computer computer;
    ram_disk* disk = computer.add_disk(100 * cylinder);
    // A failed ASSERT_TRUE returns from this function only, so the calling test goes on after it.
    // Tests therefore check a holder for null before they use it where the walk might not have
    // made one.
    void check(std::uint32_t mode = 0) { ASSERT_TRUE(check_partition_tables(computer.get(), mode, disk)); }
};

// --- the walk ---------------------------------------------------------------------------------

TEST(TableWalk, EmptyLogicalTableVanishesInModeOneAndItsSuccessorMovesUp) {
    checked_disk c;
    std::uint8_t* mbr = c.disk->sector(0);
    put_entry(mbr, 0, 0x06, 63, 10 * cylinder - 63, true);
    put_entry(mbr, 1, 0x05, 20 * cylinder, 40 * cylinder);
    // First logical table: only a link on to the second.
    put_entry(c.disk->sector(20 * cylinder), 1, 0x05, 10 * cylinder, 20 * cylinder);
    // The link's 10 cylinders count from the start of the extended partition at cylinder 20, which
    // puts the second table at 30. The logical's 63 counts from its own table, so it begins at 30
    // * cylinder + 63.
    put_entry(c.disk->sector(30 * cylinder), 0, 0x83, 63, 10 * cylinder - 63);
    c.check();
    ASSERT_NE(partition_number(c.disk, 5), nullptr);
    // Taken before the chain is shortened, to show that the logical partition remains the same one
    // although the table above it goes away.
    const std::uint32_t identity = partition_number(c.disk, 5)->identity();

    c.check(WALK_REMOVE_EMPTY | WALK_WRITE);
    auto* root = static_cast<table_holder*>(c.disk->model_table());
    // Entry 1 of the root is the extended entry. Its target was the empty table at cylinder 20;
    // after the removal it has to be the table at 30.
    holder* first_logical = root->entry[1].target.get();
    ASSERT_NE(first_logical, nullptr);
    EXPECT_EQ(first_logical->first, 30 * cylinder);
    EXPECT_EQ(partition_number(c.disk, 5)->identity(), identity);
    // On the disk: the MBR's extended entry now starts at the second table.
    EXPECT_EQ(c.disk->sector(0)[446 + 16 + 8] | (c.disk->sector(0)[446 + 16 + 9] << 8) |
                  (c.disk->sector(0)[446 + 16 + 10] << 16),
              static_cast<int>(30 * cylinder));

    // A fresh read agrees.
    test_computer again;
    ram_disk* copy = again.add_disk(100 * cylinder);
    // Only the sector contents go to the second computer, which has no model yet, so what the walk
    // finds there comes from the written bytes alone.
    copy->data = c.disk->data;
    ASSERT_TRUE(check_partition_tables(again.get(), 0, nullptr));
    holder* logical = partition_number(copy, 5);
    ASSERT_NE(logical, nullptr);
    EXPECT_EQ(logical->first, 30 * cylinder + 63);
    EXPECT_EQ(logical->count, 10 * cylinder - 63);
}

// The boot flags of the MBR are the user's: a written table keeps the one
// there is and makes none active that nobody chose.
TEST(TableWalk, TheTableWriterChoosesNoActivePartition) {
    struct active_case {
        const char* what;
        std::array<std::uint8_t, 4> types;
        int active;  // the entry active before; -1 none
    };
    const active_case cases[] = {
        {"FAT32 in slot 2, none active", {0x83, 0x07, 0x0B, 0x00}, -1},
        {"an extended first, none active", {0x05, 0x83, 0x07, 0x00}, -1},
        {"all empty", {0, 0, 0, 0}, -1},
        {"slot 1 active", {0x0C, 0x83, 0x06, 0x00}, 1},
    };
    for (const active_case& a : cases) {
        SCOPED_TRACE(a.what);
        checked_disk c;
        // Slot i gets one cylinder at 10 + 10 * i, so slot 2 starts at cylinder 30. A type of 0
        // leaves the slot empty.
        for (int i = 0; i < 4; ++i)
            if (a.types[i])
                put_entry(c.disk->sector(0), i, a.types[i], (10 + 10 * i) * cylinder, cylinder);
        if (a.active >= 0)
            c.disk->sector(0)[446 + 16 * a.active] = 0x80;
        // In the all-empty case no entry has been put, so the signature has to come from here;
        // without it the walk would see an unsigned table instead of an empty one.
        sign(c.disk->sector(0));
        // The extended entry in slot 0 points at cylinder 10, so a logical table with one
        // partition is laid there for the walk to follow.
        if (a.types[0] == 0x05)
            put_entry(c.disk->sector(10 * cylinder), 0, 0x83, 63, 100);
        c.check();
        // No entry was edited, so the table is marked changed by hand to make the next pass with
        // WALK_WRITE write it back.
        c.disk->model_table()->set_changed(true);
        c.check(WALK_WRITE);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.disk->sector(0)[446 + 16 * i], i == a.active ? 0x80 : 0x00) << "entry " << i;
    }
}

TEST(TableWalk, TypeMapHidingReadAndWritten) {
    checked_disk c;
    std::uint8_t* mbr = c.disk->sector(0);
    put_entry(mbr, 0, 0xBB, 63, 1000);            // hidden NTFS
    put_entry(mbr, 1, 0x00, 2 * cylinder, 1000);  // hidden by type 0
    put_entry(mbr, 2, 0xBB, 4 * cylinder, 1000);  // hidden Linux
    const std::array<std::uint8_t, 4> map = {0x07, 0x06, 0x83, 0};
    // Start 0 and a zero drive byte leave the boot area with nothing but its type map.
    write_boot_area(mbr, map, 0, {0, 0, 0});
    c.check();
    EXPECT_EQ(c.disk->boot_area_marked(), 1);
    holder* ntfs = partition_number(c.disk, 1);
    ASSERT_NE(ntfs, nullptr);
    EXPECT_EQ(ntfs->type(), 0x07);
    EXPECT_EQ(ntfs->hidden_state(), HIDDEN_TYPE_BIT);
    // Type 0 would normally mean an empty slot. The map byte 0x06 is what makes this a partition,
    // and the hidden state records which of the two ways of hiding was used.
    EXPECT_EQ(partition_number(c.disk, 2)->hidden_state(), HIDDEN_TYPE_MAP);
    EXPECT_EQ(partition_number(c.disk, 2)->type(), 0x06);

    c.disk->model_table()->set_changed(true);
    c.check(WALK_WRITE);
    // 0x07 | 0x10 = 0x17. The type byte now carries both the real type and the hiding, so the map
    // byte of this slot is no longer needed and becomes 0.
    EXPECT_EQ(mbr[446 + 4], 0x17);  // FAT or NTFS: the hide bit
    EXPECT_EQ(mbr[430], 0x00);
    EXPECT_EQ(mbr[446 + 16 + 4], 0x00);  // hidden state 2: type 0, map keeps it
    EXPECT_EQ(mbr[431], 0x06);
    EXPECT_EQ(mbr[446 + 32 + 4], 0xBB);  // not FAT: 0xBB with the map
    EXPECT_EQ(mbr[432], 0x83);
    // Clearing the map byte of slot 0 changed the area, so its checksum must have been renewed in
    // the same write; a stale one would make the area unrecognised, as the flipped byte in
    // ThreeLayoutsRecognised shows.
    EXPECT_EQ(boot_area_checksum(mbr), 0);
}

TEST(TableWalk, OverlayDiskReadThroughTheRemapping) {
    checked_disk c;
    put_entry(c.disk->sector(0), 0, 0x55, 1, 62);  // the overlay keeps the table in sector 1
    put_entry(c.disk->sector(1), 0, 0x06, 63, 5000);
    c.check();
    // The partition comes from sector 1, and the disk counts as an ordinary one, with state 0 and
    // the remapping noted separately.
    EXPECT_EQ(c.disk->state(), 0);
    EXPECT_TRUE(c.disk->sector0_remapped());
    holder* p = partition_number(c.disk, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), 0x06);
    EXPECT_EQ(p->count, 5000u);

    // Type 0x44 takes the other path: the type itself becomes the disk's state, and no partition
    // is made from the entry.
    checked_disk special;
    put_entry(special.disk->sector(0), 0, 0x44, 63, 5000);
    special.check();
    EXPECT_EQ(special.disk->state(), 0x44);
    EXPECT_EQ(partition_number(special.disk, 1), nullptr);
}

TEST(TableWalk, UnreadableOrUnsignedTable) {
    checked_disk c;
    c.check();
    holder* root = c.disk->model_table();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->flags & HOLDER_NO_SIGNATURE, HOLDER_NO_SIGNATURE);
    // Accepting the blank table clears the missing-signature flag. It has to come before the
    // partition is created, as the room for a first partition is checked on the accepted disk.
    root->accept();
    EXPECT_EQ(root->flags & HOLDER_NO_SIGNATURE, 0u);
    // A blank, accepted disk takes a first partition.
    EXPECT_EQ(c.disk->primary_room(), 1);
    partition_holder* p = create_partition(c.disk, 63, 0, 10 * cylinder - 63, true, 0x06, nullptr, true);
    ASSERT_NE(p, nullptr);
    // The write turns the blank sector into a complete MBR: signature, partition entry and the
    // template's boot code, none of which were on the disk before.
    c.check(WALK_WRITE);
    EXPECT_EQ(c.disk->sector(0)[510], 0x55);
    EXPECT_EQ(c.disk->sector(0)[446 + 4], 0x06);
    EXPECT_EQ(c.disk->sector(0)[0], mbr_boot_code_template()[0]);  // boot code given
}

// --- identities, slots, selection ----------------------------------------------------------------

TEST(Holders, IdentitiesOddWhenReadEvenWhenMade) {
    checked_disk c;
    put_entry(c.disk->sector(0), 0, 0x06, 63, 1000);
    c.check();
    holder* read = partition_number(c.disk, 1);
    EXPECT_EQ(read->identity() % 2, 1u);
    // The counter is saved before the partition is made, so that restoring it afterwards makes the
    // next even identity come out equal to the one just given.
    const std::uint32_t saved = saved_even_identity();
    partition_holder* made = create_partition(c.disk, 10 * cylinder, 0, cylinder, true, 0x83, nullptr, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->identity() % 2, 0u);
    restore_even_identity(saved);
    // This call itself takes the identity and moves the counter on, so the copy made for the other
    // disk below gets a later one.
    EXPECT_EQ(next_even_identity(), made->identity());  // a replay gives the same identity
    // A copy for the same disk keeps the identity; for another, a new even one.
    test_computer other;
    ram_disk* second = other.add_disk(100 * cylinder);
    auto* same = new partition_holder(c.disk, *static_cast<partition_holder*>(read), nullptr);
    auto* elsewhere = new partition_holder(second, *static_cast<partition_holder*>(read), nullptr);
    EXPECT_EQ(same->identity(), read->identity());
    EXPECT_EQ(elsewhere->identity() % 2, 0u);
    // These copies were never put in a table entry, so nothing else owns them and the test deletes
    // them itself, while both disks still exist.
    delete same;
    delete elsewhere;
}

TEST(Holders, ReusedSlotStartsClearOfBootFlagAndHiddenState) {
    checked_disk c;
    std::uint8_t* mbr = c.disk->sector(0);
    // 0x16 is 0x06 with the hide bit 0x10. Boot flag and hidden state are both set so that either
    // would show up if it leaked into the new partition.
    put_entry(mbr, 1, 0x16, 63, 1000, true);  // an active hidden FAT16 in slot 1
    put_entry(mbr, 2, 0x83, 2 * cylinder, 1000);
    c.check();
    // Fetched before the shift and kept: the same holder object must follow its entry to the new
    // slot.
    holder* old = da_find_holder_at(c.disk, 63, 1);
    ASSERT_TRUE(old->is_active());
    // The new partition asks for slot 1: the entry there moves into slot 0
    // and leaves a copy of itself behind, boot flag and hidden state included.
    partition_holder* p = create_partition(c.disk, 10 * cylinder, 0, cylinder, true, 0x0B, nullptr, true, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->entry_index, 1);
    EXPECT_FALSE(p->is_active());
    EXPECT_EQ(p->hidden_state(), HIDDEN_NONE);
    // Slot 0 was empty, so the shift goes downwards from slot 1, and the old holder's index has to
    // follow or the next write would put it in the wrong slot.
    EXPECT_EQ(old->entry_index, 0);
    EXPECT_TRUE(old->is_active());
    EXPECT_EQ(old->hidden_state(), HIDDEN_TYPE_BIT);
    c.check(WALK_WRITE);
    // The bytes agree with the model: slot 1 holds the new 0x0B without a boot flag, while 0x80
    // and 0x16 have gone to slot 0 together.
    EXPECT_EQ(mbr[446 + 16], 0x00);
    EXPECT_EQ(mbr[446 + 16 + 4], 0x0B);
    EXPECT_EQ(mbr[446], 0x80);
    EXPECT_EQ(mbr[446 + 4], 0x16);
}

TEST(Holders, MakeRoomShiftsTowardsTheEmptyEntry) {
    test_computer computer;
    ram_disk* disk = computer.add_disk(1000);
    table_holder t(disk, 0, 0, nullptr);
    holder* held[4] = {};
    for (int i = 0; i < 3; ++i) {
        t.entry[i].set_type(static_cast<std::uint8_t>(0x10 + i));
        t.entry[i].target.reset(new holder(disk, 10u * i, 1, static_cast<std::uint8_t>(i), &t));
        // Plain pointers are noted because the entries own their holders and make_room moves that
        // ownership between entries.
        held[i] = t.entry[i].target.get();
    }
    // Slot 3 is the empty one, so entry 2 goes to 3 first and then entry 1 to 2; the other order
    // would overwrite entry 2. Entry 0 lies outside the shift.
    make_room(&t, 1);
    EXPECT_EQ(t.entry[3].type(), 0x12);
    EXPECT_EQ(t.entry[2].type(), 0x11);
    EXPECT_EQ(t.entry[1].type(), 0x11);  // a copy the caller overwrites
    EXPECT_EQ(held[2]->entry_index, 3);
    EXPECT_EQ(held[1]->entry_index, 2);
    EXPECT_FALSE(t.entry[1].target);  // its holder moved on with the entry
}

TEST(Holders, Overlaps) {
    // Sectors 10 to 14 and 15 to 19 touch but share none, so neighbours do not overlap.
    EXPECT_FALSE(overlaps(10, 5, 15, 5));
    EXPECT_TRUE(overlaps(10, 5, 14, 1));
    EXPECT_TRUE(overlaps(14, 1, 10, 5));
    // The first range starts three sectors below the top of the number range and would wrap round
    // to end at 7. The wrapped part must not count, although sector 5 would lie in it.
    EXPECT_TRUE(overlaps(~da_sector(0) - 2, 10, 5, 1) == false);
}

TEST(Holders, SelectingTheOnlyLogicalImpliesItsTables) {
    checked_disk c;
    std::uint8_t* mbr = c.disk->sector(0);
    put_entry(mbr, 0, 0x06, 63, 1000);
    put_entry(mbr, 1, 0x05, 10 * cylinder, 20 * cylinder);
    put_entry(c.disk->sector(10 * cylinder), 0, 0x83, 63, 1000);
    put_entry(c.disk->sector(10 * cylinder), 1, 0x05, 10 * cylinder, 10 * cylinder);
    put_entry(c.disk->sector(20 * cylinder), 0, 0x83, 63, 1000);
    c.check();
    // The pointers have to be taken now, since partition_number no longer finds a holder once it
    // is selected.
    holder* last = partition_number(c.disk, 6);
    holder* fifth = partition_number(c.disk, 5);
    // The table at cylinder 20 holds logical 6 alone; the one at cylinder 10 holds logical 5 and
    // the link to it.
    holder* inner = last->parent;
    holder* outer = inner->parent;
    last->select(true);
    // The selection has three values: 2 for a holder chosen directly, 1 for a table implied by its
    // contents, 0 for neither.
    EXPECT_EQ(last->selection, 2u);
    EXPECT_EQ(inner->selection, 1u);
    EXPECT_EQ(outer->selection, 0u);  // still holds logical 5
    // Selected holders leave the holder list.
    EXPECT_EQ(partition_number(c.disk, 6), nullptr);
    fifth->select(true);
    EXPECT_EQ(outer->selection, 1u);
    EXPECT_EQ(c.disk->model_table()->selection, 0u);  // the root never
    last->select(false);
    // An implied selection is withdrawn with its cause: the table at cylinder 20 now holds an
    // unselected partition again.
    EXPECT_EQ(inner->selection, 0u);
    // Logical 5 alone still implies its table: one unselected link is allowed.
    EXPECT_EQ(outer->selection, 1u);
    fifth->select(false);
    EXPECT_EQ(outer->selection, 0u);
    last->select(true);
    // Clearing goes over the whole computer and takes away direct and implied selections alike,
    // after which the partition is back in the holder list.
    clear_selection(c.computer.get());
    EXPECT_EQ(last->selection, 0u);
    EXPECT_EQ(inner->selection, 0u);
    EXPECT_EQ(partition_number(c.disk, 6), last);
}

// --- free space and room ---------------------------------------------------------------------

TEST(FreeSpace, GapsAndRoomFlags) {
    struct room_case {
        const char* what;
        std::array<std::uint8_t, 4> types;
        bool gap;
        std::array<std::uint8_t, 3> room;  // primary, logical, empty root slot
    };
    const room_case cases[] = {
        {"aligned gap, an empty slot, a FAT partition", {0x06, 0x83, 0x07, 0x00}, true, {1, 1, 1}},
        {"aligned gap, four slots with an extended one", {0x83, 0x83, 0x05, 0x83}, true, {1, 1, 0}},
        {"aligned gap, four data slots", {0x83, 0x83, 0x83, 0x83}, true, {0, 1, 0}},
        {"no room", {0x06, 0x83, 0x07, 0x00}, false, {0, 0, 0}},
    };
    for (const room_case& r : cases) {
        SCOPED_TRACE(r.what);
        checked_disk c;
        std::uint8_t* mbr = c.disk->sector(0);
        // A: cylinders 0-9; B: after a gap of 30 sectors up to cylinder 20;
        // then (with a gap) 10 free cylinders; C and D to the end.
        put_entry(mbr, 0, r.types[0], 63, 10 * cylinder - 63);
        // The entry starts 30 sectors into cylinder 10 and is 30 sectors shorter, so it ends
        // exactly at cylinder 20 whatever the case.
        put_entry(mbr, 1, r.types[1], 10 * cylinder + 30, 10 * cylinder - 30);
        // With a gap the third partition starts at cylinder 30 and leaves 20 to 30 free; without
        // one it follows the second directly.
        const da_sector c_start = r.gap ? 30 * cylinder : 20 * cylinder;
        if (r.types[3])
            put_entry(mbr, 3, r.types[3], 90 * cylinder, 10 * cylinder);
        const da_sector c_end = r.types[3] ? 90 * cylinder : 100 * cylinder;
        put_entry(mbr, 2, r.types[2], static_cast<std::uint32_t>(c_start),
                  static_cast<std::uint32_t>(c_end - c_start));
        // One logical partition fills the extended one from sector 63 to its end, so that no free
        // space inside it adds to the count.
        if (r.types[2] == 0x05)
            put_entry(c.disk->sector(c_start), 0, 0x83, 63, static_cast<std::uint32_t>(c_end - c_start - 63));
        c.check();
        std::vector<holder*> free_space;
        for (holder* h = c.disk->holders.first; h; h = h->next)
            if (h->is_free_space())
                free_space.push_back(h);
        if (r.gap) {
            // Only the aligned ten cylinders become a free-space holder; the 63 sectors before the
            // first partition and the 30 before the second do not.
            ASSERT_EQ(free_space.size(), 1u);
            EXPECT_EQ(free_space[0]->first, 20 * cylinder);
            EXPECT_EQ(free_space[0]->count, 10 * cylinder);
        } else {
            EXPECT_TRUE(free_space.empty());
        }
        // The three flags are independent. With four slots in use, one of them extended, primary
        // room is still expected although no root slot is empty; with four data partitions only
        // the logical room remains.
        EXPECT_EQ(c.disk->primary_room(), r.room[0]);
        EXPECT_EQ(c.disk->logical_room(), r.room[1]);
        EXPECT_EQ(c.disk->empty_root_slot(), r.room[2]);
    }
}

TEST(FreeSpace, NoneBeyondAProtectiveEntryOfALargeDisk) {
    test_computer computer;
    ram_disk* d = computer.add_disk(da_sector{1} << 33);  // 4 TiB
    // The entry covers sectors 1 to 2^32 - 1, all that its 32-bit fields can reach. The other half
    // of the disk is unused, but it must not be offered as free, since no MBR entry could start
    // there.
    put_entry(d->sector(0), 0, 0xEE, 1, 0xFFFFFFFF);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    for (holder* h = d->holders.first; h; h = h->next)
        EXPECT_FALSE(h->is_free_space()) << "free space at " << h->first;
    EXPECT_EQ(d->primary_room(), 0);
    // Nor can a partition be made past what an entry can describe.
    EXPECT_EQ(create_partition(d, da_sector{1} << 32, 0, 2048, true, 0x83, nullptr, true), nullptr);
}

TEST(FreeSpace, ExtentLists) {
    checked_disk c;
    put_entry(c.disk->sector(0), 0, 0x06, 63, 10 * cylinder - 63);
    put_entry(c.disk->sector(0), 1, 0x05, 20 * cylinder, 10 * cylinder);
    put_entry(c.disk->sector(20 * cylinder), 0, 0x83, 63, 10 * cylinder - 63);
    c.check();
    // The extents are read from the disk's model, so it is refreshed before they are asked for.
    ASSERT_TRUE(refresh_disk_model(c.disk));
    const std::vector<sector_extent> gaps = free_extents(c.disk);
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0], (sector_extent{0, 63}));
    // From 10080 to 20223: the gap runs on through the extended table at 20160 up to the logical
    // partition. Free extents leave out data partitions only, so table sectors occur in this list
    // and in the next.
    EXPECT_EQ(gaps[1], (sector_extent{10 * cylinder, 10 * cylinder + 63}));
    EXPECT_EQ(gaps[2], (sector_extent{30 * cylinder, 70 * cylinder}));
    const std::vector<sector_extent> tables = table_extents(c.disk);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], (sector_extent{0, 63}));
    // A logical table counts as its one sector, while the MBR takes the whole 63 in front of the
    // first partition; together that makes 64.
    EXPECT_EQ(tables[1], (sector_extent{20 * cylinder, 1}));
    EXPECT_EQ(extent_total(tables), 64u);
}

// --- letters and numbers ------------------------------------------------------------------------

// One disk of the letter cases: primary entries and an optional chain.
struct letter_disk {
    std::vector<std::array<std::uint32_t, 3>> primaries;  // type, active, hidden-by-bit
    std::uint8_t extended_type = 0;                       // 0 none
    std::vector<std::uint8_t> logicals;
    bool bios = true;
    bool alone = false;
};

// Primaries take slots from 0 upwards, four cylinders each at 1, 6 and 11. The extended partition
// takes the next slot, so a shape that has one may have at most three primaries, and its 50
// cylinders hold at most five logicals.
ram_disk* build(test_computer& computer, const letter_disk& shape, std::uint8_t bios_number) {
    ram_disk* d = computer.add_disk(100 * cylinder);
    d->has_bios_number = shape.bios;
    d->bios_number = bios_number;
    std::uint8_t* mbr = d->sector(0);
    int slot = 0;
    for (const auto& p : shape.primaries) {
        // The third value hides the partition by the type bit: 0x06 becomes 0x16.
        const std::uint8_t type = static_cast<std::uint8_t>(p[2] ? p[0] | 0x10 : p[0]);
        put_entry(mbr, slot, type, (1 + 5 * slot) * cylinder, 4 * cylinder, p[1] != 0);
        ++slot;
    }
    if (shape.extended_type) {
        put_entry(mbr, slot, shape.extended_type, 40 * cylinder, 50 * cylinder);
        for (std::size_t i = 0; i < shape.logicals.size(); ++i) {
            // Table i lies at cylinder 40 + 10 * i. Its link gives the next one as 10 * (i + 1),
            // because links count from the start of the extended partition, not from the table
            // that holds them.
            std::uint8_t* t = d->sector((40 + 10 * i) * cylinder);
            put_entry(t, 0, shape.logicals[i], 63, 5 * cylinder);
            if (i + 1 < shape.logicals.size())
                put_entry(t, 1, 0x05, static_cast<std::uint32_t>(10 * (i + 1) * cylinder), 10 * cylinder);
        }
    }
    sign(mbr);
    if (shape.alone)
        d->set_letters_alone(1);
    return d;
}

// Gives one character for each partition in the order of the holder list, with a dash for none, so
// a gap in the lettering stays visible at its position.
std::string letters_of(stddisk* d, std::uint32_t scheme) {
    std::string text;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition()) {
            const std::uint8_t l = h->letter_in_scheme(scheme);
            text.push_back(l == NO_LETTER ? '-' : static_cast<char>(l));
        }
    return text;
}

TEST(DriveLetters, SchemesOnEdgeCases) {
    struct letter_case {
        const char* what;
        std::vector<letter_disk> disks;
        std::uint32_t scheme;
        std::vector<std::string> letters;  // per disk, partitions by first sector
    };
    // One active primary and one logical. On two such disks, taking primaries first gives C and D
    // to the primaries and E and F to the logicals, hence CE and DF; in walk order the first disk
    // gets C and D.
    const letter_disk two_fat = {{{0x06, 1, 0}}, 0x05, {0x06}};
    const letter_disk fat32_lba = {{{0x0C, 0, 0}}, 0, {}};
    const letter_disk lba_chain = {{}, 0x0F, {0x06, 0x0B}};
    const letter_disk hidden = {{{0x06, 0, 1}, {0x06, 0, 0}}, 0, {}};
    const letter_disk alone = {{{0x06, 1, 0}}, 0, {}, true, true};
    // Schemes 0, 3 and 7 give letters to the LBA types 0x0C and 0x0F, while the others tried here
    // pass them over. In the last two cases D is missing from the first disk: the second disk's
    // primary still takes that place in the common order, though it shows a C of its own.
    const letter_case cases[] = {
        {"two BIOS disks, scheme 2: primaries first", {two_fat, two_fat}, 2, {"CE", "DF"}},
        {"two BIOS disks, scheme 0: walk order", {two_fat, two_fat}, 0, {"CD", "EF"}},
        {"FAT32 LBA primary, scheme 0", {fat32_lba}, 0, {"C"}},
        {"FAT32 LBA primary, scheme 1", {fat32_lba}, 1, {"-"}},
        {"FAT32 LBA primary, scheme 2", {fat32_lba}, 2, {"-"}},
        {"FAT32 LBA primary, scheme 3", {fat32_lba}, 3, {"C"}},
        {"FAT32 LBA primary, scheme 4", {fat32_lba}, 4, {"-"}},
        {"FAT32 LBA primary, scheme 5", {fat32_lba}, 5, {"-"}},
        {"FAT32 LBA primary, scheme 6", {fat32_lba}, 6, {"-"}},
        {"FAT32 LBA primary, scheme 7", {fat32_lba}, 7, {"C"}},
        {"0x0F chain, scheme 0", {lba_chain}, 0, {"CD"}},
        {"0x0F chain, scheme 2", {lba_chain}, 2, {"--"}},
        {"0x0F chain, scheme 3", {lba_chain}, 3, {"CD"}},
        {"0x0F chain, scheme 5", {lba_chain}, 5, {"--"}},
        {"0x0F chain, scheme 6", {lba_chain}, 6, {"--"}},
        {"0x0F chain, scheme 7", {lba_chain}, 7, {"CD"}},
        {"hidden FAT keeps its scheme-0 letter", {hidden}, 0, {"CD"}},
        {"hidden FAT has none in scheme 3", {hidden}, 3, {"-C"}},
        {"hidden FAT has none in scheme 7", {hidden}, 7, {"-C"}},
        {"letters of its own start at C", {two_fat, alone}, 7, {"CE", "C"}},
        {"letters of its own, scheme 2", {two_fat, alone}, 2, {"CE", "C"}},
    };
    for (const letter_case& lc : cases) {
        SCOPED_TRACE(lc.what);
        test_computer computer;
        std::vector<ram_disk*> disks;
        for (std::size_t i = 0; i < lc.disks.size(); ++i)
            disks.push_back(build(computer, lc.disks[i], static_cast<std::uint8_t>(0x80 + i)));
        // With a null disk the walk is not limited to one. All disks must be in the model before
        // letters are asked for, because a letter depends on the partitions of the other disks.
        ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
        for (std::size_t i = 0; i < disks.size(); ++i)
            EXPECT_EQ(letters_of(disks[i], lc.scheme), lc.letters[i]) << "disk " << i;
    }
}

TEST(DriveLetters, NumbersOfHiddenPartitions) {
    test_computer computer;
    ram_disk* d = computer.add_disk(100 * cylinder);
    std::uint8_t* mbr = d->sector(0);
    put_entry(mbr, 0, 0x16, cylinder, cylinder);      // hidden by the type bit
    put_entry(mbr, 1, 0x00, 3 * cylinder, cylinder);  // hidden through the map
    put_entry(mbr, 2, 0x83, 5 * cylinder, cylinder);
    // Without the 0x06 in the map, slot 1 with its type 0 would count as empty and no partition
    // would be found at cylinder 3.
    write_boot_area(mbr, {0, 0x06, 0, 0}, 0, {0, 0, 0});
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    holder* bit = da_find_holder_at(d, cylinder, 1);
    holder* mapped = da_find_holder_at(d, 3 * cylinder, 1);
    holder* plain = da_find_holder_at(d, 5 * cylinder, 1);
    const std::uint32_t none = NO_NUMBER;
    EXPECT_EQ((std::array<std::uint32_t, 3>{bit->number_in_scheme(0), bit->number_in_scheme(1), bit->number_in_scheme(2)}),
              (std::array<std::uint32_t, 3>{1, 1, 1}));
    // Scheme 0 counts all three partitions. Schemes 1 and 2 skip the one hidden through the map,
    // so the next partition moves from 3 to 2, whereas hiding by the type bit costs no number.
    EXPECT_EQ((std::array<std::uint32_t, 3>{mapped->number_in_scheme(0), mapped->number_in_scheme(1), mapped->number_in_scheme(2)}),
              (std::array<std::uint32_t, 3>{2, none, none}));
    EXPECT_EQ((std::array<std::uint32_t, 3>{plain->number_in_scheme(0), plain->number_in_scheme(1), plain->number_in_scheme(2)}),
              (std::array<std::uint32_t, 3>{3, 2, 2}));
}

TEST(Enumeration, OrderOneListsLettersThenTheUnletteredThenTablesAndFreeSpace) {
    test_computer computer;
    // The Linux partition comes first on the disk, so the expected order cannot come about by
    // position alone. The partitions leave cylinders 0, 5, 10 and 15 to 99 free, which are the
    // four gaps.
    ram_disk* d = build(computer, {{{0x83, 0, 0}, {0x06, 0, 0}, {0x07, 0, 0}}, 0, {}}, 0x80);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    holder_filter filter;
    filter.order = 1;
    filter.letter_scheme = 7;
    da_set_holder_filter(&filter);
    std::string order;
    std::uint32_t counted = 0;
    for (holder* h = holder_enumeration_result().first; h; h = h->enum_next, ++counted) {
        if (h->is_partition()) {
            const std::uint8_t l = h->letter_in_scheme(7);
            order.push_back(l == NO_LETTER ? '-' : static_cast<char>(l));
        } else {
            order.push_back(h->is_table() ? 'T' : 'F');
        }
    }
    EXPECT_EQ(order, "CD-FFFF");  // the root table is not listed; four gaps
    EXPECT_EQ(counted, holder_enumeration_result().count);
    filter.descending = true;
    // The filter is set again because the changed field takes effect through this call, which
    // builds the result anew.
    da_set_holder_filter(&filter);
    order.clear();
    for (holder* h = holder_enumeration_result().first; h; h = h->enum_next)
        if (h->is_partition())
            order.push_back(h->letter_in_scheme(7) == NO_LETTER ? '-' : static_cast<char>(h->letter_in_scheme(7)));
    // Descending turns round the letters only; the partition without a letter still comes after
    // them.
    EXPECT_EQ(order, "DC-");
    // A partition that goes leaves no dangling result.
    remove_holder(partition_number(d, 2), true, false, nullptr, false);
    // The result is walked without setting the filter again, so the removal itself must have
    // unlinked the holder and lowered the count.
    std::uint32_t left = 0;
    for (holder* h = holder_enumeration_result().first; h; h = h->enum_next)
        ++left;
    EXPECT_EQ(left, holder_enumeration_result().count);
    // The filter is global while the one set here and the computer are local, so it is cleared
    // before they go out of scope.
    da_set_holder_filter(nullptr);
    EXPECT_EQ(holder_enumeration_result().first, nullptr);
}

TEST(BootArea, ThreeLayoutsRecognised) {
    struct layout_case {
        const char* what;
        int layout;
        bool has_start;
        da_sector start;
        std::uint8_t drive;
        std::uint8_t map0;
    };
    std::array<std::uint8_t, 512> fourteen{}, map_only{}, sixteen{}, older{}, broken{};
    write_boot_area(fourteen.data(), {0x07, 0, 0, 0}, 5000, {0x81, 1, 2});
    write_boot_area(map_only.data(), {0x07, 0, 0, 0}, 5000, {0, 0, 0});  // no drive: no start
    // 16 bytes from 424: type map, flag byte with the drive, start at 429.
    sixteen[424] = 0x0B;
    sixteen[428] = 0x80;
    put32(sixteen.data() + 429, 7000);
    sixteen[438] = 16;
    // Summed while byte 433 is still 0: the bytes add up to 270, or 0x0E in the low byte, so 433
    // becomes 0xF2 and the whole area sums to 0 modulo 256.
    unsigned sum = 0;
    for (int i = 424; i < 440; ++i)
        sum += sixteen[i];
    sixteen[433] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    // The older layout: a marker word and a packed CHS start.
    older[428] = 0x78;
    older[429] = 0x56;
    older[430] = 0x80;
    // Sectors count from 1, so this is 2 * 1008 + 1 * 63 + 0 = 2079, the start expected below.
    pack_chs(older.data() + 431, chs_address{1, 1, 2});  // sector 1, head 1, cylinder 2
    broken = fourteen;
    broken[426] ^= 1;  // the checksum no longer holds
    test_computer computer;
    // The older layout stores cylinder, head and sector, so the parser needs a disk to take the
    // geometry from.
    ram_disk* d = computer.add_disk(100 * cylinder);
    const std::pair<const std::uint8_t*, layout_case> cases[] = {
        {fourteen.data(), {"14-byte layout", 14, true, 5000, 0x81, 0x07}},
        {map_only.data(), {"14-byte layout with a type map only", 14, false, 0, 0, 0x07}},
        {sixteen.data(), {"16-byte layout", 16, true, 7000, 0x80, 0x0B}},
        {older.data(), {"older layout", 1, true, 2 * cylinder + 63, 0x80, 0}},
        {broken.data(), {"bad checksum", 0, false, 0, 0, 0}},
    };
    for (const auto& [sector, c] : cases) {
        SCOPED_TRACE(c.what);
        // An area that fails its checksum yields layout 0 and zero fields, although the start and
        // type map in the broken copy are intact.
        const boot_area_parse parsed = parse_boot_area(sector, d);
        EXPECT_EQ(parsed.layout, c.layout);
        EXPECT_EQ(parsed.has_start, c.has_start);
        EXPECT_EQ(parsed.start, c.start);
        EXPECT_EQ(parsed.bytes[0], c.drive);
        EXPECT_EQ(parsed.type_map[0], c.map0);
    }
}

TEST(Holders, LettersOfVolumesAndTheFreeLetterMask) {
    checked_disk c;
    put_entry(c.disk->sector(0), 0, 0x06, 63, cylinder);
    c.check();
    holder* p = partition_number(c.disk, 1);
    // A volume that agrees to everything and only notes the last letter it was given, so the test
    // can tell a letter passed on to the volume from one changed in the holder alone.
    struct letter_volume : vol_handler {
        bool raw_op(int, da_sector, void*, da_sector, da_sector*) override { return false; }
        bool is_real_volume() const override { return true; }
        std::uint32_t volume_flags() const override { return 0; }
        void bind_partition(holder*) override {}
        void drop_state() override {}
        std::string label_text() const override { return {}; }
        bool try_lock() override { return true; }
        bool apply_letter(char l, bool* changed) override {
            applied = l;
            *changed = true;
            return true;
        }
        bool force_dismount() override { return true; }
        bool release_lock() override { return true; }
        char applied = 0;
    };
    auto volume = std::make_shared<letter_volume>();
    p->attach_volume(false, volume, 'E');
    EXPECT_EQ(p->letter(), 'E');
    // With true the letter goes through to the volume, and the computer counts one applied letter;
    // attaching the volume with E had set the holder's letter without that.
    p->set_letter('G', true);
    EXPECT_EQ(p->letter(), 'G');
    EXPECT_EQ(volume->applied, 'G');
    EXPECT_EQ(c.computer->letters_applied, 1);
    p->set_letter('a', false);  // not a drive letter
    EXPECT_EQ(p->letter(), 0);
    // The letter removed by the previous call is given back, because the mask below needs a
    // partition that has one.
    p->set_letter('G', false);
    c.computer->free_letters = 0;
    p->select(true);
    // Bit 0 stands for C, so G is bit 4 and the mask 16. Selecting a partition offers its letter
    // as free, and clearing the selection takes it back.
    EXPECT_EQ(c.computer->free_letters, 1u << ('G' - 'C'));
    clear_selection(c.computer.get());
    EXPECT_EQ(c.computer->free_letters, 0u);
}

// --- pattern search and boot-area references ----------------------------------------------------------

TEST(PatternSearch, BytesAndUnits) {
    // The table maps each byte to a class and bytes match when their classes do: h and H both
    // become H, so the text and the pattern need no folding beforehand.
    std::vector<std::uint8_t> classes(256);
    for (int i = 0; i < 256; ++i)
        classes[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);  // case folded
    const std::uint8_t text[] = "xxHeLLo world";
    const std::uint8_t pattern[] = "hello";
    EXPECT_EQ(da_search_pattern(text, 13, pattern, 5, classes.data(), false), text + 2);
    EXPECT_EQ(da_search_pattern(text, 4, pattern, 5, classes.data(), false), nullptr);
    // The match would need bytes 2 to 6, but only 0 to 5 are given: it must lie wholly inside the
    // length, even when its beginning fits.
    EXPECT_EQ(da_search_pattern(text, 6, pattern, 5, classes.data(), false), nullptr);

    // For 16-bit units the table needs 65536 places. Only A and B keep a class of their own; all
    // other units share 0xFF.
    std::vector<std::uint8_t> units(65536);
    for (int i = 0; i < 65536; ++i)
        units[i] = static_cast<std::uint8_t>(i == 0x0041 || i == 0x0042 ? i : 0xFF);
    const std::uint8_t wide[] = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00};  // "AB" at the odd offset 1
    const std::uint8_t wide_pattern[] = {0x41, 0x00, 0x42, 0x00};
    // Read from offset 0 the units are 0x4100 and 0x4200, which do not match. The search has to
    // advance by single bytes to find 0x0041 and 0x0042 at offset 1. The pattern length, 4, is in
    // bytes.
    EXPECT_EQ(da_search_pattern(wide, sizeof wide, wide_pattern, 4, units.data(), true), wide + 1);
}

TEST(BootArea, ReferenceFromTheFirstBiosDisk) {
    test_computer computer;
    ram_disk* first = computer.add_disk(100 * cylinder);
    ram_disk* second = computer.add_disk(100 * cylinder);
    first->has_bios_number = second->has_bios_number = true;
    first->bios_number = 0x80;
    second->bios_number = 0x81;
    put_entry(first->sector(0), 0, 0x06, 63, cylinder);
    put_entry(second->sector(0), 0, 0x06, 10 * cylinder, 10 * cylinder);
    // The first disk's boot area names drive 0x81 and cylinder 12. The target covers cylinders 10
    // to 20, so a reference into the middle of a partition counts as well as one to its start.
    write_boot_area(first->sector(0), {}, 12 * cylinder, {0x81, 0, 0});
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    holder* target = partition_number(second, 1);
    EXPECT_TRUE(da_boot_area_points_at(target));
    // With 0x80 the same sector number refers to the first disk, so the drive byte decides as much
    // as the start does.
    first->boot_area()->bytes[0] = 0x80;
    EXPECT_FALSE(da_boot_area_points_at(target));
    // The reference is put back, as the removal below is to find and clear it.
    first->boot_area()->bytes[0] = 0x81;

    remove_holder(target, true, false, nullptr, false);
    EXPECT_EQ(first->boot_area()->start, 0u);
    EXPECT_EQ(first->boot_area()->bytes, (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
    // The boot area lies in the first disk's MBR, so clearing it has to mark that disk's table as
    // changed, although the removed partition was on the other disk; otherwise the next write
    // could pass it over.
    EXPECT_TRUE(first->model_table()->is_changed());
}

}  // namespace

}  // namespace holder_test
