/*
 * Keeps the plan of the partition edit in two places that belong together: the working state here
 * and the edit record inside the front's context. The small accessors read the context afresh on
 * each call. clear_results wipes only the computed outcome, while reset_state wipes both places,
 * and release drops the selections of the computers before it does so.
 */
#include "front/partition_edit_state.h"

#include "disk/computer.h"
#include "diskaccess/da_param.h"
#include "front/front_selection.h"
#include "tables/holder_enumeration.h"
#include "tables/partition_types.h"

namespace partition_edit {

edit_state state;

da_context& ctx() { return da_ctx(); }
da_partition_edit& edit() { return da_ctx().edit; }
bool real_mode() { return ctx().real != 0; }
bool sizing_mode() { return ctx().sizing != 0; }
bool unlogged() { return ctx().unlogged != 0; }
bool has_error() { return ctx().error != DA_OK; }

bool valid_letter(std::uint8_t l) { return l >= 'C' && l <= 'Z'; }

stddisk* edit_disk() { return da_find_disk(edit().disk); }

// Whether the record's file system was analysed and read without a message.
bool analysed(const virt_fs* record) {
    return record && record->entry && !record->entry->params.lastError &&
           (record->entry->params.checked || record->entry->params.fsIndex != 0 || record->entry->params.fsSize);
}

// What the raw-sector processor reads of a partition whose file system is
// not known: every sector is data.
resizer::PartitionParameters raw_view(const resizer::PartitionParameters& p) {
    // A record that was read without error, has blocks and carries fsIndex 0 passes through
    // unchanged. Otherwise the view uses one-sector blocks, so a partition of 1000 sectors becomes
    // 1000 blocks, and only the disk, place, sizes, cancel flag and change stamp are carried over.
    if (!p.lastError && p.blockCount && p.fsIndex == 0)
        return p;
    resizer::PartitionParameters raw;
    raw.disk = p.disk;
    raw.sectorSize = p.sectorSize;
    raw.start = p.start;
    raw.partitionSize = p.partitionSize;
    raw.cancelFlag = p.cancelFlag;
    raw.fsSize = p.partitionSize;
    raw.blockSize = 1;
    raw.blockCount = p.partitionSize;
    raw.changeStamp = p.changeStamp;
    return raw;
}

void reset_state() {
    state = edit_state{};
    edit() = da_partition_edit{};
}

void clear_results() {
    da_partition_edit& e = edit();
    e.area_start = e.area_size = e.max_size = e.min_size = e.result_start = e.result_size = {};
    e.area_flag = {1, true};
    e.result_valid = false;
}

// The 'computed' helper of the front's record.
void put(da_partition_edit::computed& c, std::uint64_t value) { c = {value, true}; }

std::uint8_t edit_type() {
    const da_partition_edit& e = edit();
    if (e.type)
        return e.type;
    const virt_fs* r = state.record;
    return da_default_type_for_fs(ctx().edit_options.fsIndex, state.lba,
                                  e.result_valid ? e.result_size.value : e.requested_size,
                                  r && r->marks_fat12());
}

void forget_recorded(std::initializer_list<std::uint32_t> codes) {
    if (!ctx().recording)
        return;
    // Slot 0 belongs to code 67, so code 70 clears slot 3; a code below 67 would wrap around and
    // must not be passed.
    for (std::uint32_t code : codes)
        ctx().recorded[code - 67].set = 0;
}

void release() {
    for (da_computer* c = da_computers().first; c; c = c->next)
        clear_selection(c);
    reset_state();
}

}  // namespace partition_edit
