#pragma once
// The partition edit's working state. The front keeps what its reads need
// in the context's edit record; the rest of the plan (records, holder copies,
// the place and source chosen, the gap before a logical partition) lives
// here and is reset whenever an edit begins or is dropped.
#include "front/front_context.h"
#include "front/fs_info.h"
#include "front/pending.h"
#include "tables/holder.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace partition_edit {

constexpr std::uint8_t NO_ENTRY = 4;
constexpr std::uint32_t KIND_FORMAT_EXISTING = 70;
constexpr std::uint32_t KIND_PLACEMENT = 91;

struct edit_state {
    std::unique_ptr<virt_fs> own_record;  // the record while no holder carries it
    virt_fs* record = nullptr;            // the edit record
    holder* inherit = nullptr;            // the partition a new one is copied from
    holder* source = nullptr;             // 81/82
    std::unique_ptr<virt_fs> source_record;
    bool move = false;
    holder* place = nullptr;              // 72 on a disk that is not writable
    bool formats = false;                 // the edit makes a new file system
    resizer::PartitionParameters initial;
    std::unique_ptr<da_holder_copy> before, source_copy;
    std::unique_ptr<da_holder_copy> converted;  // the NTFS partition with the smaller clusters, converted
    bool converted_source = false;              // ... which is the source (81/82), not the edited one
    da_sector gap = 0;
    std::uint8_t placement = 0;
    bool primary = true;
    bool active = false;
    bool allow_grow = false;
    std::uint8_t entry_index = NO_ENTRY;
    bool lba = true;
    std::uint32_t hidden = HIDDEN_NONE;
    std::uint8_t wanted_letter = 0;
    bool explicit_letter = false;
    std::uint8_t fixed_letter = 0;
    std::uint32_t identity = 0;           // kept over the holders the plan makes
    bool lock_ignored = false;
};

extern edit_state state;

da_context& ctx();
da_partition_edit& edit();
bool real_mode();
bool sizing_mode();
bool unlogged();
bool has_error();
bool valid_letter(std::uint8_t l);
stddisk* edit_disk();
// Whether the record's file system was analysed and read without a message.
bool analysed(const virt_fs* record);
// What the raw-sector processor reads of a partition whose file system is
// not known: every sector is data.
resizer::PartitionParameters raw_view(const resizer::PartitionParameters& p);
// Forgets the plan: the working state and the front's edit record.
void reset_state();
// Clears what the last planning computed.
void clear_results();
// The 'computed' helper of the front's record.
void put(da_partition_edit::computed& c, std::uint64_t value);
// The type the partition gets: the one asked for, or the file system's.
std::uint8_t edit_type();
// Drops the selection the edit made and forgets the plan.
void release();
// The codes whose recorded values no longer hold after a change.
void forget_recorded(std::initializer_list<std::uint32_t> codes);

}  // namespace partition_edit
