/*
 * Keeps one list of file-system analyses and ties the model's partitions to its entries. After a
 * model read, da_refresh_holders keeps the records whose entry is still listed and builds the
 * others through da_fs_info_get, which reuses an unclaimed entry or asks the resizer for a new
 * one. A later analysis runs from virt_fs::check into da_fs_info_analyse, which first compares the
 * volume's change stamp and then copies fresh parameters into the record. Records hold plain
 * pointers to entries, so an entry is detached from its records before it is deleted. Type bytes
 * map to file-system indexes only once the processors are registered.
 */
#include "front/fs_info.h"

#include <cstring>

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "disk/da_list.h"
#include "diskaccess/device_use.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "tables/holder.h"
#include "tables/table_entry.h"
#include "tables/partition_types.h"
#include "tables/pattern_search.h"
#include "disk/volume.h"
#include "resizer/entry_points.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/ext2/fs_ext2.h"
#include "resizer/fs_none.h"
#include "resizer/hpfs/fs_hpfs.h"
#include "resizer/reiserfs/fs_reis.h"
#include "resizer/swap/fs_swap.h"
#include "resizer/ntfs/fs_ntfs.h"
#include "runtime/random.h"
#include "front/front_context.h"
#include "front/front_selection.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Owns its entries. New ones go to the front, so a search meets the newest first.
da_list<da_fs_info> cache;
bool registered = false;
bool ntfs_letters = false;
bool fat32_letters = true;

da_fs_analysers analysers{resizer::GetPartitionInfo, resizer::CheckPartition, resizer::CheckPartitionFull};

// Compares addresses after converting to the base class that params.disk is stored as. A null disk
// matches the entries made without one.
bool on_disk(const da_fs_info* e, const stddisk* disk) {
    return e->params.disk == static_cast<const resizer::Disk*>(disk);
}

bool touches(const da_fs_info* e, da_sector first, da_sector count) {
    // A touching range counts, with one sector of slack.
    const da_sector last = count ? first + count - 1 : first;
    // The slack lies above the entry: one at 100 with 50 sectors ends at 149, yet ranges starting
    // at 150 or 151 still touch it. Below it there is none: a range ending at 99 does not touch. A
    // count of 0 is tested as the single sector `first`.
    return e->params.start <= last && e->params.start + e->params.partitionSize + 1 >= first;
}

template <typename Fn>
void for_each_partition(Fn&& fn) {
    // h->next is read after the callback returns, so a callback may replace a holder's record but
    // must not unlink or delete the holder.
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            for (holder* h = d->holders.first; h; h = h->next)
                if (h->is_partition() && h->get_disk())
                    fn(c, d, h);
}

// Records that point at an entry about to go lose it.
void forget_entry(const da_fs_info* e) {
    // The record itself stays, with its own copy of the parameters; from then on adopt and check
    // do nothing for it.
    for_each_partition([e](da_computer*, stddisk*, holder* h) {
        if (virt_fs* v = da_get_virt_fs(h); v && v->entry == e)
            v->entry = nullptr;
    });
}

// The analyser's message is dropped here; the caller keeps just what was written into the entry's
// parameters.
void fill_through_resizer(da_fs_info* e, holder* h, bool check) {
    if (!check) {
        analysers.info(&e->params);
        return;
    }
    // A check holds the volume while it reads.
    vol_handler* volume = registered ? h->volume() : nullptr;
    // The check runs even when neither lock attempt succeeds. The flag makes sure that the lock is
    // released only if it was taken here.
    bool release = false;
    if (volume) {
        // Held to read: who else uses the partition does not matter here.
        da_device_use_scope reading(da_device_use_scope::reading);
        release = volume->try_lock() || volume->try_check_lock();
    }
    analysers.check(&e->params);
    if (release)
        volume->release_lock();
}

// Reads chunks at random places until sample_speed has enough.
void measure_speed(stddisk* disk) {
    const std::uint32_t sector = disk->sector_size ? disk->sector_size : 512;
    // 0x40000 bytes make 512 sectors of 512 bytes or 64 of 4096. A smaller disk gets a shorter
    // chunk, and one whose last_sector is 0 is skipped.
    const da_sector chunk = std::min<da_sector>(0x40000 / sector, disk->last_sector);
    if (chunk == 0)
        return;
    // Aligned to the sector size for direct reads.
    sector_buffer buffer(sector, chunk);
    if (!buffer)
        return;  // left unmeasured
    start_speed_measure(disk);
    int rounds = 0;
    do {
        // Keeps the whole chunk on the disk: with last_sector 1000 and a chunk of 512, room is
        // 488, so the start is 0 to 488 and no read goes past sector 999.
        const da_sector room = disk->last_sector - chunk;
        std::uint64_t draw = 0;
        Processor::random_bytes(&draw, sizeof draw);
        const da_sector at = room ? draw % (room + 1) : 0;
        da_sector done = 0;
        // Failed reads alone are counted, over the whole run and not in a row; the 65th one ends
        // the loop.
        if (!disk->op(DISK_OP_READ, at, buffer.data(), chunk, &done) && ++rounds > 64)
            break;  // a disk that cannot be read is left unmeasured
    } while (!sample_speed(disk, false));
    // Reached by both ways out of the loop, also after giving up on failed reads.
    sample_speed(disk, true);
}

}  // namespace

// The parameters hold the resizer's base class, so the result is null when there is no disk or it
// is not a stddisk.
stddisk* da_fs_info::disk() const { return dynamic_cast<stddisk*>(params.disk); }

// The merge name belongs to one edit of one record: a copy starts without it.
std::unique_ptr<holder_user_data> virt_fs::clone() const {
    // The entry pointer is copied too: the original and the copy share one cache entry.
    auto copy = std::make_unique<virt_fs>(*this);
    copy->merge_name.clear();
    return copy;
}

// Replaces the whole parameter block, label included, so edits made there are lost unless the
// caller puts them back.
void virt_fs::adopt() {
    if (entry)
        params = entry->params;
}

// Not a pure query despite the const: the test stores a new change stamp in the entry and may
// clear its checked mark.
bool virt_fs::needs_check(holder* h) const { return entry && da_fs_info_needs_analysis(entry, h); }

const resizer::MessageRecord* virt_fs::check(holder* h, bool check_flag, bool quiet) {
    if (!entry)
        return nullptr;
    bool ok = false;
    const resizer::MessageRecord* m = da_fs_info_analyse(entry, h, check_flag, &ok, quiet);
    // No message also covers an entry that needed no analysis, so the record is reset to the
    // entry's parameters in that case too.
    if (!m) {
        adopt();
        // A label set while the partition waited keeps its place.
        if (options.setLabel)
            std::memcpy(params.label, options.label, sizeof params.label);
    }
    return m;
}

bool virt_fs::marks_fat12() const { return (params.fsWordsA[1] & 1) != 0; }

// --- the cache ---------------------------------------------------------------------------

da_fs_info* da_fs_info_get(holder* h, resizer::CancelFlag cancel, bool check, stddisk* disk, da_sector first,
                           da_sector size) {
    // A holder's own disk and range override the arguments passed along with it.
    if (h) {
        disk = h->get_disk();
        first = h->first;
        size = h->count;
    }
    // An entry of 1000 sectors serves a partition of 1008 at the same start, but not one of 990. A
    // hit is returned as it stands: `check` and `cancel` have no effect on it, and marking it
    // claimed is left to the caller.
    for (da_fs_info* e = cache.first; e; e = e->next)
        if (!e->claimed && on_disk(e, disk) && e->params.start == first && e->params.partitionSize <= size)
            return e;
    auto* e = new da_fs_info;
    e->letters.fill(NO_LETTER);
    e->numbers.fill(NO_NUMBER);
    e->params.disk = disk;
    e->params.sectorSize = disk ? disk->sector_size : 0;
    e->params.start = first;
    e->params.partitionSize = size;
    e->params.cancelFlag = cancel;
    // Without a holder the entry records just the place and size, and nothing is read. With one,
    // the type byte supplies the index that the analysis starts from.
    if (h) {
        e->params.fsIndex = da_fs_index_for_type(h->type());
        e->params.detect = 1;
        fill_through_resizer(e, h, check);
    }
    // The analyser can write to the whole parameter block, so the flag is set again after it.
    e->params.cancelFlag = cancel;
    cache.push_front(e);
    return e;
}

// Claimed entries count here, unlike in da_fs_info_get.
da_fs_info* da_fs_info_find_overlap(stddisk* disk, da_sector first, da_sector count) {
    for (da_fs_info* e = cache.first; e; e = e->next)
        if (on_disk(e, disk) && touches(e, first, count))
            return e;
    return nullptr;
}

void da_fs_info_drop_range(stddisk* disk, da_sector first, da_sector count) {
    // Only 0 and 0 together mean the whole disk; a count of 0 at another sector tests that one
    // sector.
    const bool whole = first == 0 && count == 0;
    for (da_fs_info* e = cache.first; e;) {
        // Read before the entry may be deleted.
        da_fs_info* next = e->next;
        if (on_disk(e, disk) && (whole || touches(e, first, count))) {
            forget_entry(e);
            cache.unlink(e);
            delete e;
        }
        e = next;
    }
}

void da_fs_info_clear() {
    // Records are detached while the entries still exist; after delete_all their pointers would
    // dangle.
    for (da_fs_info* e = cache.first; e; e = e->next)
        forget_entry(e);
    cache.delete_all();
}

std::uint32_t da_fs_info_count() { return static_cast<std::uint32_t>(cache.count()); }

da_fs_info* da_fs_info_first() { return cache.first; }

// False also means that nothing can be told, as without a real volume. With `remember` a change is
// reported once: stored 5 and now 7 gives true, and the next call gives false until the stamp
// moves again.
bool da_fs_info_stamp_changed(da_fs_info* entry, holder* h, bool remember) {
    vol_handler* volume = h ? h->volume() : nullptr;
    if (!entry || !volume || !volume->is_real_volume())
        return false;
    const std::uint64_t stamp = da_volume_change_stamp(volume);
    if (stamp == entry->params.changeStamp)
        return false;
    if (remember)
        entry->params.changeStamp = stamp;
    return true;
}

bool da_fs_info_needs_analysis(da_fs_info* entry, holder* h) {
    if (!entry)
        return false;
    // The call comes first in the condition, so the new stamp is stored even for an entry that was
    // not checked.
    if (da_fs_info_stamp_changed(entry, h, true) && entry->params.checked) {
        // A check made before the volume changed no longer holds, unless the
        // volume is locked by us.
        const std::uint32_t state = h && h->volume() ? h->volume()->lock_state : 0;
        // The old result survives only if VOL_LOCK_IGNORED is set together with VOL_LOCKED or
        // VOL_DISMOUNT; one of the two parts alone is not enough.
        if (!(state & VOL_LOCK_IGNORED) || !(state & (VOL_LOCKED | VOL_DISMOUNT))) {
            entry->params.checked = 0;
            entry->params.lastError = nullptr;
        }
    }
    // A remembered error counts as an answer, so a failed entry is not analysed again while the
    // error stands.
    return !entry->params.checked && !entry->params.lastError;
}

const resizer::MessageRecord* da_fs_info_analyse(da_fs_info* entry, holder* h, bool check, bool* ok, bool quiet) {
    *ok = false;
    if (!da_fs_info_needs_analysis(entry, h))
        return nullptr;
    da_progress* totals = da_progress_totals();
    // A caller that announced no total gets a run of one item.
    if (totals->total == 0)
        *totals = {0, 1};
    const da_value identity = h ? h->identity() : 0;
    da_call_progress_hook(identity, 0, totals->done, totals->total);
    const resizer::MessageRecord* message = nullptr;
    if (entry->image_holder)
        message = da_image_analyse(entry, h);
    else
        message = analysers.full(&entry->params);
    // Failures count as done too. With a total of 3, the first two calls leave 1 and 2; the third
    // reports 3 of 3 and clears the totals, so that the next call starts a new run.
    if (++totals->done >= totals->total) {
        da_call_progress_hook(0, 0, totals->total, totals->total);
        *totals = {};
    }
    if (message) {
        // Quiet mode and cancelling silence only the hook; the caller still gets the message.
        if (!quiet && message->code != resizer::kCodeCancelled)
            da_call_error_hook(0, identity, DA_ANALYSE, message->code, message->text, check);
        return message;
    }
    *ok = true;
    if (virt_fs* v = da_get_virt_fs(h)) {
        v->params = entry->params;
        if (v->options.setLabel)
            std::copy(std::begin(v->options.label), std::end(v->options.label), std::begin(v->params.label));
    }
    return nullptr;
}

// --- records -------------------------------------------------------------------------------

virt_fs* da_get_virt_fs(const holder* h) { return h ? dynamic_cast<virt_fs*>(h->user_data()) : nullptr; }

// Takes ownership; without a holder the record is destroyed on return.
void da_set_virt_fs(holder* h, std::unique_ptr<virt_fs> record) {
    if (h)
        h->set_user_data(std::move(record));
}

// Works in two passes. The first must finish claiming the entries of surviving records before the
// second hands out entries, or a partition could be given one that another still uses.
void da_refresh_holders(bool take_letters) {
    for (da_fs_info* e = cache.first; e; e = e->next)
        e->claimed = 0;
    // Records still tied to a cached entry stay; every other one goes.
    std::uint32_t missing = 0;
    for_each_partition([&](da_computer*, stddisk*, holder* h) {
        virt_fs* v = da_get_virt_fs(h);
        if (v && v->entry && cache.contains(v->entry)) {
            v->entry->claimed = 1;
            return;
        }
        if (h->user_data())
            h->set_user_data(nullptr);
        // The same match as in da_fs_info_get, used here just to count the analyses to come for
        // the progress total.
        bool found = false;
        for (da_fs_info* e = cache.first; e && !found; e = e->next)
            found = !e->claimed && on_disk(e, h->get_disk()) && e->params.start == h->first &&
                    e->params.partitionSize <= h->count;
        if (!found)
            ++missing;
    });
    std::uint32_t reported = 0;
    bool any_progress = false;
    const std::uint32_t init_flags = da_context_init_flags();
    for_each_partition([&](da_computer*, stddisk* d, holder* h) {
        if (da_get_virt_fs(h))
            return;
        // Asked again because entries have been claimed since the count; the answer decides only
        // whether progress is reported.
        bool found = false;
        for (da_fs_info* e = cache.first; e && !found; e = e->next)
            found = !e->claimed && on_disk(e, d) && e->params.start == h->first && e->params.partitionSize <= h->count;
        if (!found) {
            da_call_progress_hook(h->identity(), 1, reported, missing);
            ++reported;
            any_progress = true;
        }
        auto v = std::make_unique<virt_fs>();
        // Init flag 0x400 turns the check off, and a new entry then gets the lighter info call
        // without a volume lock.
        v->entry = da_fs_info_get(h, da_cancel_requested, (init_flags & 0x400) == 0, d, h->first, h->count);
        v->params = v->entry->params;
        // Kept in the entry because it outlives the holder. Partitions whose record survived the
        // first pass returned above, so their entries keep the letters saved earlier.
        if (take_letters) {
            for (std::uint32_t s = 0; s < 8; ++s) {
                v->entry->letters[s] = h->letter_in_scheme(s);
                v->entry->letter_words[s] = h->letter_word(s);
            }
            for (std::uint32_t s = 0; s < 3; ++s)
                v->entry->numbers[s] = h->number_in_scheme(s);
            v->entry->disk_name = d->handle();
        }
        v->entry->claimed = 1;
        v->options.fsIndex = v->params.fsIndex;
        v->boot_area_target = da_boot_area_points_at(h) ? 1 : 0;
        const std::uint8_t letter = h->letter();
        v->letter = letter >= 'C' && letter <= 'Z' ? letter : 0;
        // Set when the letter departs from what the type suggests. With the NTFS switch off, a
        // 0x07 partition with D gives 1 and one without a letter gives 0; with the switch on and
        // the partition visible, it is the other way round.
        if (h->hidden_state() != HIDDEN_NONE || !da_type_takes_letter(h->type()))
            v->explicit_letter = v->letter != 0;
        else
            v->explicit_letter = v->letter == 0;
        v->extent_first = h->first;
        v->extent_size = h->count;
        if (!h->is_primary() && h->parent) {
            // A logical partition reaches back to its table sector.
            v->extent_first = h->parent->first;
            // Both ranges end at the same sector: a table at 63 and a partition at 126 with 1000
            // sectors give an extent from 63 of 1063.
            v->extent_size = h->first + h->count - h->parent->first;
        }
        h->set_user_data(std::move(v));
    });
    // Init flag 0x800 skips the measuring. A disk whose speed is already above 1000 is not read
    // again.
    if ((init_flags & 0x800) == 0)
        for (da_computer* c = da_computers().first; c; c = c->next)
            for (stddisk* d = c->disks.first; d; d = d->next)
                if (d->measuring && d->speed <= 1000)
                    measure_speed(d);
    // Brings the progress to its end: after 0, 1 and 2 of 3 in the loop, this sends 3 of 3.
    if (any_progress)
        for (std::uint32_t j = reported; j <= missing; ++j)
            da_call_progress_hook(0, 1, j, missing);
    da_rebuild_view_list();
}

da_fs_analysers da_get_fs_analysers() { return analysers; }

void da_set_fs_analysers(const da_fs_analysers& a) { analysers = a; }

// --- processors and predicates ---------------------------------------------------------------

void da_register_processors() {
    resizer::RegisterNoFSProcessor();
    resizer::RegisterFATProcessors();
    resizer::RegisterHPFSProcessor();
    resizer::RegisterExt3fsProcessor();
    resizer::RegisterExt2fsProcessor();
    resizer::RegisterReiserFSProcessor();
    resizer::RegisterNTFSProcessor();
    resizer::RegisterLinuxSwapProcessor();
    registered = true;
}

bool da_processors_registered() { return registered; }

// Clears just the flag; the processors registered with the resizer are not withdrawn.
void da_forget_processors() { registered = false; }

// Several indexes share a type, so this is only a first guess: 0x07 gives 4 and never 5, and 0x83
// gives 3 and never 1 or 2. Unknown types give 0, as does every type before registration.
int da_fs_index_for_type(std::uint8_t type) {
    if (!registered)
        return 0;
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x0E: case 0x12: return 6;
    case 0x07: return 4;
    case 0x0B: case 0x0C: case 0xBC: return 7;
    case 0x82: return 8;
    case 0x83: return 3;
    default: return 0;
    }
}

std::uint8_t da_default_type_for_fs(int index, bool lba, da_sector size, bool fat12) {
    switch (index) {
    case 0: return 0xBB;
    case 1: case 2: case 3: return 0x83;
    case 4: case 5: return 0x07;
    case 6:
        // LBA wins over FAT12. Without either, 65535 sectors give 0x04 and 65536 give 0x06.
        if (lba)
            return 0x0E;
        if (fat12)
            return 0x01;
        return size < 65536 ? 0x04 : 0x06;
    case 7: return lba ? 0x0C : 0x0B;
    case 8: return 0x82;
    default: return 0;
    }
}

// Accepts whole groups of types where da_default_type_for_fs picks one. Before registration
// nothing matches, not even index 0 with type 0.
bool da_type_matches_fs(int index, std::uint8_t type) {
    if (!registered)
        return false;
    switch (index) {
    case 0: return type == 0 || is_extended_partition_type(type);
    case 1: case 2: case 3: return type == 0x83;
    case 4: case 5: return type == 0x07;
    case 6: return is_fat16_type(type);
    case 7: return is_fat32_type(type);
    case 8: return type == 0x82;
    default: return false;
    }
}

// Follows the switches as they are now; explicit_letter in records already built is not worked out
// again when they change.
bool da_type_takes_letter(std::uint8_t type) {
    return is_fat16_type(type) || (is_fat32_type(type) && fat32_letters) || (type == 0x07 && ntfs_letters);
}

std::uint32_t da_label_limit(int index) {
    if (index >= 1 && index <= 3)
        return 16;
    if (index == 4)
        return 64;
    return index >= 5 && index <= 7 ? 11 : 0;
}

// In bytes: a 16-byte UUID for the Linux file systems, the 8-byte NTFS serial number, and 4 bytes
// for 5 to 7. 0 means that there is no ID to set.
std::uint32_t da_volume_id_size(int index) {
    if (index >= 1 && index <= 3)
        return 16;
    if (index == 4)
        return 8;
    return index >= 5 && index <= 7 ? 4 : 0;
}

// Not a plain yes or no: 6 means that there is no partition to ask about, so a test for nonzero
// would take it for FAT12. A partition without a record gives 0.
int da_holder_is_fat12(const holder* h) {
    if (!h || !h->is_partition())
        return 6;
    const virt_fs* v = da_get_virt_fs(h);
    return v && (v->params.fsWordsA[1] & 1) ? 1 : 0;
}

std::uint8_t da_holder_type_or_default(const holder* h) {
    if (!h)
        return 0;
    if (h->has_entry())
        return h->type();
    const virt_fs* v = da_get_virt_fs(h);
    if (!v)
        return da_default_type_for_fs(0, false, h->count, false);
    // LBA is passed as false, so a holder without a table entry gets 0x06 or 0x0B, not 0x0E or
    // 0x0C.
    return da_default_type_for_fs(v->params.fsIndex, false, h->count, (v->params.fsWordsA[1] & 1) != 0);
}

bool da_fs_is_ntfs(int i) { return i == 4; }
bool da_fs_has_blocks(int i) { return (i >= 1 && i <= 4) || i == 6 || i == 7; }
bool da_fs_is_linux(int i) { return i >= 1 && i <= 3; }
bool da_fs_is_ext(int i) { return i == 2 || i == 3; }
bool da_fs_is_fat(int i) { return i == 6 || i == 7; }
// Index 5 belongs here but not to da_fs_is_fat, although its label and volume ID limits equal
// those of 6 and 7.
bool da_fs_is_windows(int i) { return i >= 4 && i <= 7; }
bool da_fs_is_named(int i) { return (i >= 2 && i <= 4) || i == 6 || i == 7; }

void da_set_letter_switches(bool ntfs, bool fat32) {
    ntfs_letters = ntfs;
    fat32_letters = fat32;
}
bool da_ntfs_letter_switch() { return ntfs_letters; }
bool da_fat32_letter_switch() { return fat32_letters; }
