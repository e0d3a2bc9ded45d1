// The file-system information cache across rereads of the model, analysis
// through the front, and the type predicates.
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "diskaccess/hooks.h"
#include "tables/holder.h"
#include "tables/table_refresh.h"

#include "table_fixtures.h"
#include "front/front_context.h"

#include <gtest/gtest.h>

namespace fs_info_test {

namespace {

using namespace tabletest;

constexpr da_sector cylinder = 1008;

unsigned analyses = 0;
unsigned full_analyses = 0;
const resizer::MessageRecord* full_answer = nullptr;
std::vector<std::pair<da_value, std::uint8_t>> progress;

// Fills the first two analyser slots. With blockSize 1 the block count equals the partition size,
// and setting checked makes the cached record count as done, so a later DA_ANALYSE has no reason
// to call the full analyser.
const resizer::MessageRecord* fake_check(resizer::PartitionParameters* p) {
    ++analyses;
    p->fsIndex = 6;
    p->fsSize = p->partitionSize;
    p->blockSize = 1;
    p->blockCount = p->partitionSize;
    p->checked = 1;
    return nullptr;
}

// Fills the third slot. When full_answer is set it returns early and leaves checked as it was, so
// a failed record still reads as unchecked; the message is stored in lastError as well as
// returned.
const resizer::MessageRecord* fake_full(resizer::PartitionParameters* p) {
    ++full_analyses;
    if (full_answer) {
        p->lastError = full_answer;
        return full_answer;
    }
    p->checked = 1;
    return nullptr;
}

int count_progress(da_value holder, std::uint8_t phase, std::uint64_t, std::uint64_t) {
    progress.emplace_back(holder, phase);
    return 0;
}

struct CacheFixture : ::testing::Test {
    void SetUp() override {
        install_table_refresh();
        da_context_reset();
        da_register_processors();
        saved_ = da_get_fs_analysers();
        da_set_fs_analysers({fake_check, fake_check, fake_full});
        da_set_progress_hook(count_progress);
        // The counters, the answer and the progress list are globals that outlive a single test,
        // so they must be reset here or the expected counts would include earlier runs.
        analyses = full_analyses = 0;
        full_answer = nullptr;
        progress.clear();
    }
    void TearDown() override {
        // The hook and the fakes are taken out before the cache is cleared, so nothing the
        // clearing does can reach them.
        da_set_progress_hook(nullptr);
        da_set_fs_analysers(saved_);
        da_fs_info_clear();
        da_context_reset();
        da_set_table_refresh(nullptr);
    }
    // Repeats a full read after a test has edited sectors: the model is refreshed first, then the
    // holders are gone through. The tests look up holders and entries again afterwards instead of
    // relying on earlier holder pointers.
    void reread(ram_disk* d, da_computer* c) {
        d->set_flags(DISK_FLAG_FOUND);
        refresh(c, 0);
        da_refresh_holders(true);
    }
    da_fs_analysers saved_{};
};

TEST_F(CacheFixture, GrownPartitionKeepsItsEntryAndAMovedOneGetsANewOne) {
    test_computer c;
    ram_disk* d = c.add_disk(100 * cylinder);
    // 63 + (10 * 1008 - 63) = 10080, so partition 1 ends exactly where cylinder 10 begins and has
    // free room behind it to grow.
    put_entry(d->sector(0), 0, 0x06, 63, 10 * cylinder - 63);
    put_entry(d->sector(0), 1, 0x0B, 20 * cylinder, 10 * cylinder);
    reread(d, c.get());
    EXPECT_EQ(analyses, 2u);
    EXPECT_EQ(da_fs_info_count(), 2u);
    // Each partition reported once, then the completion.
    EXPECT_EQ(progress.size(), 3u);
    da_fs_info* first_entry = da_get_virt_fs(partition_number(d, 1))->entry;
    da_fs_info* second_entry = da_get_virt_fs(partition_number(d, 2))->entry;
    ASSERT_NE(first_entry, nullptr);
    EXPECT_EQ(first_entry->letters[7], 'C');  // letters taken from the holder

    // Read again unchanged: nothing analysed, no progress.
    progress.clear();
    reread(d, c.get());
    EXPECT_EQ(analyses, 2u);
    EXPECT_TRUE(progress.empty());

    // Partition 1 grows in place, partition 2 moves.
    put_entry(d->sector(0), 0, 0x06, 63, 15 * cylinder - 63);
    put_entry(d->sector(0), 1, 0x0B, 40 * cylinder, 10 * cylinder);
    progress.clear();
    reread(d, c.get());
    // The same start with a larger size reuses the entry. The one new analysis, from 2 to 3,
    // belongs to partition 2, and the two progress calls are that partition and the completion.
    EXPECT_EQ(da_get_virt_fs(partition_number(d, 1))->entry, first_entry);
    da_fs_info* moved = da_get_virt_fs(partition_number(d, 2))->entry;
    EXPECT_NE(moved, second_entry);
    EXPECT_EQ(moved->params.start, 40 * cylinder);
    EXPECT_EQ(analyses, 3u);
    EXPECT_EQ(progress.size(), 2u);
    // The entry for the old place at cylinder 20 is still cached: a move adds an entry and removes
    // none.
    EXPECT_EQ(da_fs_info_count(), 3u);

    // Dropping the old range removes the stale entry only.
    da_fs_info_drop_range(d, 20 * cylinder, 10 * cylinder);
    EXPECT_EQ(da_fs_info_count(), 2u);
    EXPECT_EQ(da_get_virt_fs(partition_number(d, 2))->entry, moved);
    // A shrunk partition cannot reuse a larger entry.
    EXPECT_NE(da_fs_info_get(nullptr, nullptr, false, d, 40 * cylinder, 5 * cylinder), moved);
    // A range that begins one sector past an entry's end still counts as
    // touching it; (disk, 0, 0) drops all.
    EXPECT_EQ(da_fs_info_find_overlap(d, 50 * cylinder + 1, 10), moved);
    // The moved entry covers sectors 40320 to 50399. A start at 50401 is still accepted above;
    // 50402 is the first that lies too far away.
    EXPECT_EQ(da_fs_info_find_overlap(d, 50 * cylinder + 2, 10), nullptr);
    da_fs_info_drop_range(d, 0, 0);
    EXPECT_EQ(da_fs_info_count(), 0u);
    // Dropping an entry also clears the pointer to it in the partition's own record, which would
    // otherwise refer to a removed entry.
    EXPECT_EQ(da_get_virt_fs(partition_number(d, 1))->entry, nullptr);
}

TEST_F(CacheFixture, AnalyseThroughTheFront) {
    test_computer c;
    ram_disk* d = c.add_disk(100 * cylinder);
    put_entry(d->sector(0), 0, 0x06, 63, 10 * cylinder - 63);
    put_entry(d->sector(0), 1, 0x83, 20 * cylinder, 10 * cylinder);
    reread(d, c.get());
    holder* p1 = partition_number(d, 1);
    holder* p2 = partition_number(d, 2);

    // Checked at the refresh: nothing to analyse, the disk needs no check.
    da_command(DA_PARTITION, reinterpret_cast<da_value>(p1));
    ASSERT_EQ(da_get_value(DA_ERROR), 0u);
    EXPECT_EQ(da_get_value(DA_CHECK_DISK), 1u);
    da_command(DA_ANALYSE, 0);
    EXPECT_EQ(full_analyses, 0u);

    // An unchecked entry is analysed; a message becomes the last message.
    da_get_virt_fs(p2)->entry->params.checked = 0;
    // Partition 1 is still the current one, yet clearing the mark of partition 2 changes the
    // answer: the value speaks for the whole disk, and 1 means that no check is needed.
    EXPECT_EQ(da_get_value(DA_CHECK_DISK), 0u);
    full_answer = resizer::msg::InvalidFormat;
    da_command(DA_PARTITION, reinterpret_cast<da_value>(p2));
    da_command(DA_ANALYSE, 0);
    EXPECT_EQ(full_analyses, 1u);
    // The front has its own error number, 15, for an analysis that returned a message; the code
    // and text of the message itself are read through separate values.
    EXPECT_EQ(da_get_value(DA_ERROR), 15u);
    EXPECT_EQ(da_get_value(DA_LAST_MESSAGE_CODE), 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(da_get_value(DA_LAST_MESSAGE_TEXT)), "Invalid format");
    // A failed analysis is not repeated.
    da_command(DA_ANALYSE, 0);
    // full_answer is still set, so a second run would have raised the count to 2.
    EXPECT_EQ(full_analyses, 1u);
    EXPECT_EQ(da_get_value(DA_ERROR), 0u);

    // Free space has no parameter record.
    da_command(DA_HOLDER_AT, 50 * cylinder);
    // The partitions end at cylinders 10 and 30, so cylinder 50 falls in the gap that runs to the
    // end of the disk.
    EXPECT_EQ(da_get_value(DA_IS_FREE_SPACE), 1u);
    da_command(DA_ANALYSE, 0);
    EXPECT_EQ(da_get_value(DA_ERROR), 7u);

    // The analysed record and the holder's own read the same here.
    da_command(DA_PARTITION, reinterpret_cast<da_value>(p1));
    da_command(DA_VIEW_ON_DISK, 1);
    EXPECT_EQ(da_get_value(DA_FS_SIZE), 10 * cylinder - 63);
    EXPECT_EQ(da_get_value(DA_LETTER), static_cast<da_value>('C'));
    da_command(DA_VIEW_ON_DISK, 0);
    EXPECT_EQ(da_get_value(DA_FAT_BITS), 16u);
    EXPECT_EQ(da_get_value(DA_FS_INFO_COUNT), 2u);
}

TEST(VirtFs, ACopyLeavesTheMergeNameWithTheEditThatGaveIt) {
    virt_fs record;
    record.tag = 7;
    record.params.fsIndex = 6;
    record.merge_name = u"MERGED";
    // The clone carries the tag and the parameters over but starts with an empty merge name, so a
    // name given by one edit is not applied again through a copy.
    const auto copy = record.clone();
    const auto* v = static_cast<const virt_fs*>(copy.get());
    EXPECT_EQ(v->tag, 7u);
    EXPECT_EQ(v->params.fsIndex, 6);
    EXPECT_TRUE(v->merge_name.empty());
    // Without a cache entry there is nothing to check or adopt.
    EXPECT_FALSE(record.needs_check(nullptr));
    EXPECT_EQ(record.check(nullptr, true, true), nullptr);
}

TEST(TypePredicates, Table) {
    // Registration is global and the fixture above registers processors too, so they are forgotten
    // first to see the empty state whatever ran before.
    da_forget_processors();
    EXPECT_EQ(da_fs_index_for_type(0x83), 0);  // nothing before registration
    EXPECT_FALSE(da_type_matches_fs(2, 0x83));
    da_register_processors();
    EXPECT_EQ(da_fs_index_for_type(0x83), 3);
    // Type 0x83 maps to index 3, yet index 2 matches it as well: several file systems can share a
    // type, so matching is more than comparing indexes.
    EXPECT_TRUE(da_type_matches_fs(2, 0x83));
    const std::pair<std::uint8_t, int> by_type[] = {{0x01, 6}, {0x04, 6}, {0x06, 6}, {0x0E, 6}, {0x12, 6},
                                                    {0x07, 4}, {0x0B, 7}, {0x0C, 7}, {0xBC, 7}, {0x82, 8},
                                                    {0x05, 0}, {0x00, 0}, {0xEE, 0}};
    for (auto [type, index] : by_type)
        EXPECT_EQ(da_fs_index_for_type(type), index) << int(type);
    EXPECT_TRUE(da_type_matches_fs(0, 0x0F));
    EXPECT_FALSE(da_type_matches_fs(7, 0x06));
    EXPECT_EQ(da_default_type_for_fs(6, false, 1000, true), 0x01);
    // The limit lies at 65536 sectors: 65535 still gets 0x04, one sector more gets 0x06. A true
    // second argument picks the LBA variant instead, 0x0E here and 0x0C for index 7.
    EXPECT_EQ(da_default_type_for_fs(6, false, 65535, false), 0x04);
    EXPECT_EQ(da_default_type_for_fs(6, false, 65536, false), 0x06);
    EXPECT_EQ(da_default_type_for_fs(6, true, 65536, false), 0x0E);
    EXPECT_EQ(da_default_type_for_fs(7, true, 0, false), 0x0C);
    EXPECT_EQ(da_default_type_for_fs(0, false, 0, false), 0xBB);
    EXPECT_EQ(da_label_limit(4), 64u);
    EXPECT_EQ(da_volume_id_size(4), 8u);
    // Letters: FAT always, FAT32 and NTFS by their switches.
    EXPECT_TRUE(da_type_takes_letter(0x0C));
    EXPECT_FALSE(da_type_takes_letter(0x07));
    // The first switch governs NTFS and the second FAT32, so this call turns both answers round.
    da_set_letter_switches(true, false);
    EXPECT_TRUE(da_type_takes_letter(0x07));
    EXPECT_FALSE(da_type_takes_letter(0x0C));
    // The switches are global; this restores the state the two checks before the first call relied
    // on.
    da_set_letter_switches(false, true);
}

}  // namespace

}  // namespace fs_info_test
