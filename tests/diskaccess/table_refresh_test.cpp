// The two table chains of a disk through a rescan, a commit and a replay,
// volumes given by a mount manager, and the CHS and LBA repairs of entries.
#include "disk/chs.h"
#include "disk/volume.h"
#include "tables/holder_search.h"
#include "tables/table_entry.h"
#include "tables/partition_types.h"
#include "tables/table_refresh.h"

#include "table_fixtures.h"

#include <gtest/gtest.h>

namespace table_refresh_test {

namespace {

using namespace tabletest;

// Sectors in one cylinder of 16 heads with 63 sectors each: 16 * 63 = 1008.
constexpr da_sector cylinder = 1008;

// Flattens a chain into the extents of its holders, each table before what its entries point to,
// so two chains compare by value though their holders are different objects. Types and empty slots
// leave no trace in the list; a null root gives an empty one.
std::vector<sector_extent> shape(holder* root) {
    std::vector<sector_extent> out;
    if (!root)
        return out;
    out.push_back({root->first, root->count});
    if (decoded_entry* e = root->entries())
        for (int i = 0; i < 4; ++i)
            if (e[i].target)
                for (const sector_extent& s : shape(e[i].target.get()))
                    out.push_back(s);
    return out;
}

// A volume without a disk behind it: its I/O fails, its label is fixed, and it remembers the
// partition it was bound to so a test can check the binding.
class stub_volume : public vol_handler {
public:
    bool raw_op(int, da_sector, void*, da_sector, da_sector*) override { return false; }
    bool is_real_volume() const override { return true; }
    std::uint32_t volume_flags() const override { return 0; }
    void bind_partition(holder* p) override { bound = p; }
    void drop_state() override {}
    std::string label_text() const override { return "LABEL"; }
    bool try_lock() override { return true; }
    bool apply_letter(char, bool*) override { return false; }
    bool force_dismount() override { return true; }
    bool release_lock() override { return true; }
    holder* bound = nullptr;
};

class stub_mounter : public volume_mounter_hook {
public:
    void release() override {}
    vol_handler* new_volume() override { return new stub_volume; }
    std::uint32_t free_letters() override { return 0; }
};

// Hands out the same stub as the mounter, so the test holds whichever of the two is asked for a
// volume.
class vol_computer : public da_computer {
public:
    vol_handler* new_volume() override { return new stub_volume; }
};

// The hook is global, so TearDown clears it again for the tests that run without this fixture.
struct RefreshFixture : ::testing::Test {
    void SetUp() override { install_table_refresh(); }
    void TearDown() override { da_set_table_refresh(nullptr); }
};

TEST_F(RefreshFixture, RescanBuildsBothChainsAndKeepsAnUnchangedModel) {
    test_computer c;
    ram_disk* d = c.add_disk(100 * cylinder);
    // Sectors 63 to 10079: the partition ends with its cylinder.
    put_entry(d->sector(0), 0, 0x06, 63, 10 * cylinder - 63);
    put_entry(d->sector(0), 1, 0x05, 20 * cylinder, 10 * cylinder);
    // The start in a logical table counts from that table's own sector, so this partition begins
    // at 20160 + 63 = 20223.
    put_entry(d->sector(20 * cylinder), 0, 0x83, 63, 10 * cylinder - 63);
    d->set_flags(DISK_FLAG_FOUND);
    EXPECT_EQ(refresh(c.get(), 0) & 3u, 3u);
    holder* model = d->model_table();
    holder* real = d->real_table_ref()->get();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(real, nullptr);
    // Two separate trees with equal contents; a shared one would let an edit of the model change
    // the record of what is on the disk.
    EXPECT_NE(model, real);
    EXPECT_EQ(shape(model), shape(real));
    // Number 5 is the first logical partition. The real chain reaches it through slot 1 of the
    // master boot record, then slot 0 of the extended table, and both copies must carry the same
    // identity.
    EXPECT_EQ(partition_number(d, 5)->identity(),
              static_cast<table_holder*>(real)->entry[1].target->entries()[0].target->identity());
    // The copy list holds the free space.
    std::size_t copies = 0;
    for (holder* h = d->copies.first; h; h = h->next, ++copies)
        EXPECT_TRUE(h->is_free_space());
    // The gaps are sectors 10080 to 20159 and 30240 to 100799.
    EXPECT_EQ(copies, 2u);  // between the partitions and after the last

    // Found again, unchanged: the model stays as it was.
    d->set_flags(DISK_FLAG_FOUND);
    refresh(c.get(), 0);
    // The same pointer, not just an equal shape, proves that the model was not rebuilt.
    EXPECT_EQ(d->model_table(), model);

    // Changed on the disk: read afresh.
    put_entry(d->sector(0), 2, 0x07, 50 * cylinder, 10 * cylinder);
    d->set_flags(DISK_FLAG_FOUND);
    EXPECT_EQ(refresh(c.get(), 0) & 1u, 1u);
    EXPECT_NE(partition_number(d, 3), nullptr);
    EXPECT_EQ(shape(d->model_table()), shape(d->real_table_ref()->get()));
}

TEST_F(RefreshFixture, MountManagerGivesRealPartitionsVolumes) {
    stub_mounter mounter;
    da_set_volume_mounter(&mounter);
    auto computer = std::make_unique<vol_computer>();
    ram_disk* d = new ram_disk(computer.get(), 100 * cylinder);
    d->has_bios_number = true;
    d->bios_number = 0x80;
    put_entry(d->sector(0), 0, 0x06, 63, 10 * cylinder - 63, true);
    put_entry(d->sector(0), 1, 0x83, 10 * cylinder, 10 * cylinder);
    d->set_flags(DISK_FLAG_FOUND);
    computer->refresh_flags = 2;
    refresh(computer.get(), 0);
    auto* real = static_cast<table_holder*>(d->real_table_ref()->get());
    ASSERT_NE(real, nullptr);
    holder* fat = real->entry[0].target.get();
    ASSERT_NE(fat->volume(), nullptr);
    // The volume belongs to the holder of the real chain, not to its counterpart in the model.
    EXPECT_EQ(static_cast<stub_volume*>(fat->volume())->bound, fat);
    EXPECT_EQ(fat->volume()->base_sector(), 63u);
    // The active FAT partition on BIOS disk 0x80 gets C, while the type 0x83 partition below has a
    // volume-less letter of 0.
    EXPECT_EQ(fat->letter(), 'C');
    EXPECT_EQ(real->entry[1].target->letter(), 0);
    EXPECT_EQ(holder_label_text(fat), "LABEL");
    computer.reset();
    // The mounter lives on this test's stack, so the global hook must let go of it before the test
    // returns.
    da_set_volume_mounter(nullptr);
}

TEST(TableChains, CommitAndReplayCopyOneChainOverTheOther) {
    test_computer c;
    ram_disk* d = c.add_disk(100 * cylinder);
    put_entry(d->sector(0), 0, 0x06, 63, 10 * cylinder - 63);
    put_entry(d->sector(0), 1, 0x83, 10 * cylinder, 10 * cylinder);
    ASSERT_TRUE(refresh_disk_model(d));
    // A copy by value, so it still shows the old layout after either chain is replaced.
    const std::vector<sector_extent> before = shape(d->real_table_ref()->get());
    remove_holder(partition_number(d, 2), true, false, nullptr, false);
    EXPECT_NE(shape(d->model_table()), before);
    model_from_real();  // before a replay: the model is what the disk holds
    EXPECT_EQ(shape(d->model_table()), before);
    // Looked up afresh, because the copy put a new partition 2 in place of the one removed above.
    ASSERT_NE(partition_number(d, 2), nullptr);
    remove_holder(partition_number(d, 2), true, false, nullptr, false);
    real_from_model();  // after a commit: the disk holds what the model says
    EXPECT_EQ(shape(d->real_table_ref()->get()), shape(d->model_table()));
    // Equal chains alone would also result if the model had gone back to the old layout; this
    // shows that the removal won.
    EXPECT_NE(shape(d->real_table_ref()->get()), before);
}

TEST(EntryRepair, ChsAndLbaFieldsFillEachOther) {
    test_computer c;
    ram_disk* d = c.add_disk(100 * cylinder);
    decoded_entry e;
    e.set_type(0x06);
    e.set_start(2 * cylinder);
    e.set_count(cylinder);
    ptable_entry_fix_chs(&e, d, 0);
    const chs_address first = unpack_chs(e.chs_first(), false);
    // The last sector is 2016 + 1008 - 1 = 3023, which is 2 * 1008 + 15 * 63 + 62. CHS sectors
    // count from 1, hence cylinder 2, head 15, sector 63.
    const chs_address last = unpack_chs(e.chs_last(), false);
    EXPECT_EQ(first.cylinder, 2u);
    EXPECT_EQ(first.head, 0);
    EXPECT_EQ(first.sector, 1);
    EXPECT_EQ(last.cylinder, 2u);
    EXPECT_EQ(last.head, 15);
    EXPECT_EQ(last.sector, 63);
    // Only CHS given: the sector numbers follow from it.
    decoded_entry chs_only;
    chs_only.raw = e.raw;
    chs_only.set_start(0);
    chs_only.set_count(0);
    ptable_entry_fix_chs(&chs_only, d, 0);
    // Cylinder 2, head 0, sector 1 gives 2 * 1008 = 2016, and the count is 3023 - 2016 + 1 = 1008.
    EXPECT_EQ(chs_only.start(), 2 * cylinder);
    EXPECT_EQ(chs_only.count(), cylinder);
}

TEST(EntryRepair, LbaTypesFollowTheChsLimit) {
    test_computer c;
    // The CHS limit is 1024 * 1008 = 1032192 sectors. Entry 0 ends below it at 100799, while
    // entries 1 and 2 start above it at 1512000 and 1612800.
    ram_disk* d = c.add_disk(2000 * cylinder);  // beyond 1024 cylinders
    d->has_bios_number = true;
    d->bios_number = 0x80;
    put_entry(d->sector(0), 0, 0x0E, 63, 100 * cylinder - 63, true);
    put_entry(d->sector(0), 1, 0x0C, 1500 * cylinder, 10 * cylinder);
    put_entry(d->sector(0), 2, 0x0F, 1600 * cylinder, 20 * cylinder);
    put_entry(d->sector(1600 * cylinder), 0, 0x0B, 63, 10 * cylinder - 63);
    ASSERT_TRUE(check_partition_tables(c.get(), 0, nullptr));
    ASSERT_TRUE(fix_lba_partition_types(c.get(), true, d, true));
    auto* root = static_cast<table_holder*>(d->model_table());
    EXPECT_EQ(root->entry[0].type(), 0x06);  // within the limit: the CHS type
    EXPECT_EQ(root->entry[1].type(), 0x0C);  // lettered beyond the limit: LBA
    EXPECT_EQ(root->entry[2].type(), 0x0F);  // its chain lies beyond the limit
    // The logical partition starts at 1612863, beyond the limit as well, and keeps its LBA type.
    EXPECT_EQ(root->entry[2].target->entries()[0].type(), 0x0B);
    EXPECT_TRUE(root->is_changed());

    // The call takes the holder an entry points to, but the type that changes is in the parent's
    // entry: here the link turns from 0x0F to 0x05.
    set_lba_type(root->entry[2].target.get(), false, true);
    EXPECT_EQ(root->entry[2].type(), 0x05);
    set_lba_type(root->entry[0].target.get(), true, true);
    EXPECT_EQ(root->entry[0].type(), 0x0E);
    // The way back from 0x0E has to pick a type by size: 100 * 1008 - 63 = 100737 sectors is too
    // many for the small FAT16 type 0x04.
    set_lba_type(root->entry[0].target.get(), false, true);
    EXPECT_EQ(root->entry[0].type(), 0x06);  // over 65535 sectors
}

}  // namespace

}  // namespace table_refresh_test
