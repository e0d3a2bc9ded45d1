#pragma once
// Pending operations: what a commit would carry out and how long each step
// will take. A sizing rebuild records one record per replayed operation with
// copies of the partitions it touches and an estimated amount of work.
#include "diskaccess/da_types.h"
#include "tables/holder.h"
#include "resizer/partition_records.h"

#include <array>
#include <cstdint>
#include <memory>

// What a pending record keeps of a holder: its place, its identity and
// letters as they were, the flags the views read, and its parameter record.
struct da_holder_copy {
    // From a holder, with the given parameter record or else the holder's own
    // (zeros when it has none).
    explicit da_holder_copy(const holder* h, const resizer::PartitionParameters* params = nullptr);
    da_holder_copy() = default;

    // Holder data.
    stddisk* disk = nullptr;
    da_value disk_name = 0;
    da_sector first = 0;
    da_sector count = 0;
    std::uint32_t identity = 0;
    std::uint8_t entry_index = 0;
    std::uint8_t primary = 0;
    std::array<std::uint8_t, 8> letters{};
    std::array<std::uint32_t, 8> letter_words{};
    std::array<std::uint32_t, 3> numbers{};
    // Disk figures the estimate uses, taken when the copy is made.
    std::uint32_t speed = 1;  // bytes per second; 1 without a disk
    std::uint32_t disk_sector_size = 0;  // 0 without a disk
    std::uint32_t table_holders = 0;  // partition-table holders on the disk

    // Saved flags.
    std::uint8_t active = 0;
    std::uint32_t hidden = 0;
    std::uint8_t type = 0;
    std::uint8_t class_flag = 0;  // 1 for a partition (it has a table entry)
    resizer::PartitionParameters params;
};

struct da_pending_op {
    da_pending_op* next = nullptr;
    da_pending_op* prev = nullptr;
    std::uint32_t code = 0;
    std::unique_ptr<da_holder_copy> copies[3];
    std::uint64_t amount = 1;
    da_value argument = 0;
    std::uint32_t previous_id = 0;
    std::uint32_t id = 0;
    std::uint32_t ignored_dismounts = 0;
};

// The amount of work of an operation; a and b are its two values (34: the
// disk's last sector and the pass count; 65: b the pass count; 36, 98, 101:
// a the sectors of the image or copy).
std::uint64_t da_operation_amount(std::uint32_t code, const da_holder_copy* first, const da_holder_copy* second,
                                  const da_holder_copy* third, std::uint64_t a, std::uint64_t b);

// Records an operation with its amount; the copies become the record's.
da_pending_op* da_estimate_operation(std::uint32_t code, std::unique_ptr<da_holder_copy> first,
                                     std::unique_ptr<da_holder_copy> second,
                                     std::unique_ptr<da_holder_copy> third, std::uint64_t a, std::uint64_t b);
// Records a queued user operation: the size hook gives its amount (0
// without a hook) and its ids.
da_pending_op* da_record_user_operation(std::uint32_t serial, da_value argument);

da_pending_op* da_pending_first();
std::uint32_t da_pending_count();
// Empties the list (and takes the iterator off it).
void da_pending_clear();
