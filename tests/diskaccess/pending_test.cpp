// Amounts of work of pending operations, and the pending list read through
// the front's iterator and pending view.
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "front/pending.h"
#include "front/front_context.h"

#include <gtest/gtest.h>

#include <memory>

namespace pending_test {

namespace {

// A copy of a partition on a disk with the given speed (0: no disk).
std::unique_ptr<da_holder_copy> copy_of(da_sector first, da_sector count, std::uint32_t speed,
                                        std::uint32_t tables = 0, std::int32_t fs_index = 6, std::uint64_t fs_size = 0,
                                        std::uint64_t free_blocks = 0) {
    auto c = std::make_unique<da_holder_copy>();
    c->first = first;
    c->count = count;
    if (speed) {
        c->speed = speed;
        c->disk_sector_size = 512;
        c->table_holders = tables;
        c->disk = reinterpret_cast<stddisk*>(0x1000);  // only compared, never followed
    }
    c->params.start = first;
    c->params.partitionSize = count;
    c->params.fsIndex = fs_index;
    c->params.fsSize = fs_size ? fs_size : count;
    c->params.blockSize = 1;
    c->params.freeBlocks = free_blocks;
    return c;
}

struct amount_case {
    const char* what;
    std::uint32_t code;
    std::uint64_t a, b;
    std::uint64_t expected;
};

TEST(PendingAmount, FormulasByCode) {
    const std::uint64_t n = 1ull << 33;  // a disk of 4 TiB: the amount does not wrap
    const amount_case cases[] = {
        // (n x p + 1) sectors of 512 bytes at 1000 bytes per second.
        {"wipe disk, 3 passes", 34, n - 1, 3, (n * 3 + 1) * 512},
        {"wipe disk, no passes", 34, n - 1, 0, 512},
        {"unknown code", 999, 0, 0, 1},
        {"checkpoint", 52, 0, 0, 1},
        // S5 = S6 = 1 at the second copy's speed.
        {"active flag", 2, 0, 0, 2 * 512},
        // S1 = S2 = T1, two table holders on the disk.
        {"delete", 14, 0, 0, 2 * 4 * 512},
        // S2 = sectors x passes.
        {"wipe partition, 2 passes", 65, 0, 2, 1000 * 2 * 512},
        {"copy boot track", 38, 0, 0, (63 + 1 + 63) * 512},
    };
    for (const amount_case& c : cases) {
        auto first = copy_of(100, 1000, 1000, 2);
        auto second = copy_of(100, 1000, 1000, 2);
        EXPECT_EQ(da_operation_amount(c.code, first.get(), second.get(), nullptr, c.a, c.b), c.expected) << c.what;
    }
}

TEST(PendingAmount, CopiesWithoutDiskCountSpeedOne) {
    auto first = copy_of(0, 10, 0);
    auto second = copy_of(0, 10, 0);
    EXPECT_EQ(da_operation_amount(49, first.get(), second.get(), nullptr, 0, 0), 512u * 1000);
}

TEST(PendingAmount, ResizeMovesOnlyWhatLiesOutsideTheNewFileSystem) {
    // Old: 1000..1999 with 400 sectors used; new: 1500..2499 with 300 used,
    // on the same disk with one table. The old part outside the new one is
    // 500 sectors: read 500 clamped to 400, written 500 clamped to 300 and
    // raised to the tables plus the used sectors (302).
    auto before = copy_of(1000, 1000, 1000, 1, 6, 1000, 600);
    auto after = copy_of(1500, 1000, 1000, 1, 6, 1000, 700);
    const std::uint64_t expected = (2 + 400 + 2) * 512 + (2 + 2 + 302) * 512;
    EXPECT_EQ(da_operation_amount(9, before.get(), after.get(), nullptr, 0, 0), expected);
    // A new file system that cannot be used is copied whole (raw case).
    after->params.fsIndex = 0;
    const std::uint64_t raw = (2 + 1000 + 2) * 512 + (2 + 2 + 1000) * 512;
    EXPECT_EQ(da_operation_amount(9, before.get(), after.get(), nullptr, 0, 0), raw);
}

unsigned size_calls = 0;
void size_hook(std::uint32_t serial, std::uint32_t* previous_id, std::uint32_t* id, da_value*, std::uint64_t* amount) {
    ++size_calls;
    *previous_id = 4;
    *id = 5;
    *amount = 1234 + serial;
}

struct PendingList : ::testing::Test {
    void SetUp() override { da_context_reset(); }
    void TearDown() override {
        da_set_user_op_size_hook(nullptr);
        da_context_reset();
    }
};

TEST_F(PendingList, IteratorWalksTheRecordsAndThePendingViewReadsTheirCopies) {
    da_estimate_operation(34, copy_of(0, 2048, 1000), copy_of(0, 2048, 1000), nullptr, 2047, 1);
    da_estimate_operation(999, copy_of(100, 50, 1000), copy_of(200, 60, 1000), copy_of(300, 70, 1000), 0, 0);
    // No size hook: the user operation records 0, not 1.
    da_record_user_operation(9, 77);
    da_set_user_op_size_hook(size_hook);
    da_record_user_operation(9, 78);
    EXPECT_EQ(size_calls, 1u);
    EXPECT_EQ(da_get_value(DA_PENDING_COUNT), 4u);

    EXPECT_EQ(da_get_value(DA_PENDING_ITERATOR), 0u);
    da_command(DA_PENDING_ITERATOR, 0);
    EXPECT_EQ(da_get_value(DA_PENDING_CODE), 34u);
    EXPECT_EQ(da_get_value(DA_PENDING_WORK), (2048u * 1 + 1) * 512);

    da_command(DA_PENDING_ITERATOR, 1);
    EXPECT_EQ(da_get_value(DA_PENDING_CODE), 999u);
    EXPECT_EQ(da_get_value(DA_PENDING_WORK), 1u);
    // The pending view: first copy, second, third; selection-only codes fail.
    da_command(DA_VIEW_PENDING_OPERATION, 1);
    EXPECT_EQ(da_get_value(DA_FIRST_SECTOR), 100u);
    da_command(DA_VIEW_SECOND_COPY, 1);
    EXPECT_EQ(da_get_value(DA_SECTOR_COUNT), 60u);
    da_command(DA_VIEW_THIRD_COPY, 1);
    EXPECT_EQ(da_get_value(DA_FIRST_SECTOR), 300u);
    EXPECT_EQ(da_get_value(DA_IS_PARTITION), 1u);
    da_get_value(DA_DISK);
    EXPECT_EQ(da_get_value(DA_ERROR), 6u);
    da_command(DA_VIEW_THIRD_COPY, 0);
    da_command(DA_VIEW_SECOND_COPY, 0);

    da_command(DA_PENDING_ITERATOR, 1);
    EXPECT_EQ(da_get_value(DA_PENDING_CODE), 64u);
    EXPECT_EQ(da_get_value(DA_PENDING_WORK), 0u);
    EXPECT_EQ(da_get_value(DA_PENDING_ARGUMENT), 77u);
    da_command(DA_PENDING_ITERATOR, 1);
    EXPECT_EQ(da_get_value(DA_PENDING_WORK), 1243u);
    EXPECT_EQ(da_get_value(DA_QUEUE_USER_OPERATION), 4u);  // the previous id
    da_command(DA_VIEW_SECOND_COPY, 1);
    EXPECT_EQ(da_get_value(DA_QUEUE_USER_OPERATION), 5u);  // the id
    da_command(DA_VIEW_SECOND_COPY, 0);
    da_command(DA_VIEW_PENDING_OPERATION, 0);

    // Past the last record the iterator is off the list and stays there.
    da_command(DA_PENDING_ITERATOR, 1);
    EXPECT_EQ(da_get_value(DA_PENDING_ITERATOR), 0u);
    EXPECT_EQ(da_get_value(DA_PENDING_CODE), 0u);
    da_command(DA_PENDING_ITERATOR, 1);
    EXPECT_EQ(da_get_value(DA_PENDING_ITERATOR), 0u);
    da_command(DA_PENDING_ITERATOR, 0);
    EXPECT_EQ(da_get_value(DA_PENDING_CODE), 34u);

    da_pending_clear();
    EXPECT_EQ(da_get_value(DA_PENDING_COUNT), 0u);
    EXPECT_EQ(da_get_value(DA_PENDING_ITERATOR), 0u);
}

}  // namespace

}  // namespace pending_test
