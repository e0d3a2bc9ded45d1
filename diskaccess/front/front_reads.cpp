/*
 * Answers property codes with one da_value each, in switch families split by owner: pending
 * record, current holder, open edit, computer, disk, context and selection. Pending and holder
 * reads try their own codes first and then fall through to parameter_property, which reads a
 * file-system parameter record. A failed read leaves its error through da_set_error and usually
 * returns 0, so a caller has to look at the error to tell a failure from a real zero. The context
 * and selection families return false for a code they do not know and set no error, which lets the
 * caller try another family. Strings handed to text_value share one buffer in the context.
 */
#include "front/front_reads.h"

#include "disk/computer.h"
#include "disk/volume.h"
#include "diskaccess/hooks.h"
#include "front/front_context.h"
#include "front/path_commands.h"
#include "front/fs_info.h"
#include "front/image_computer.h"
#include "front/image_job.h"
#include "front/pending.h"
#include "tables/holder_search.h"
#include "tables/holder_enumeration.h"
#include "tables/partition_entries.h"
#include "tables/table_check.h"
#include "tables/volume_lock.h"
#include "disk/cancel_flag.h"

namespace {

const char* const kNoError = "No error";

// Copies the string into the context and returns a pointer to that copy, so the result outlives s.
// The next call overwrites the same buffer: a client that reads a disk's model and then its second
// text must copy the first before it asks for the second.
da_value text_value(const std::string& s) {
    da_ctx().text = s;
    return reinterpret_cast<da_value>(da_ctx().text.c_str());
}

// A null message reads as code 0, which pairs with the "No error" text that message_text gives for
// it.
da_value message_code(const resizer::MessageRecord* m) { return m ? m->code : 0; }
da_value message_text(const resizer::MessageRecord* m) {
    return reinterpret_cast<da_value>(m ? m->text : kNoError);
}

// Fields of a parameter record.
da_value parameter_property(std::uint32_t code, const resizer::PartitionParameters& p) {
    const std::int32_t index = p.fsIndex;
    // Answers 2 for a set bit and 1 for a clear one, so 0 never comes from here. The bit is read
    // whatever fsIndex is, and the same word serves other file systems too (bit 0 picks between 12
    // and 16 FAT bits below), so the answer means something only for an ext2 record.
    auto feature = [&](std::uint32_t bit) -> da_value { return (p.fsWordsA[1] & bit) ? 2 : 1; };
    switch (code) {
    case DA_ANALYSE: return p.checked;
    case DA_LABEL: return reinterpret_cast<da_value>(p.label);
    case DA_EDIT_BLOCK_SIZE: return p.blockSize;
    case DA_EDIT_RESERVED_SECTORS: return p.fsWordsA[0];
    case DA_EDIT_FAT_COUNT: return p.fsWordsA[3] & 0xFF;
    // The sign is kept, so an index of -1 reads as -1 again once the client casts the value back
    // to a signed type.
    case DA_FS_INDEX: return static_cast<da_value>(static_cast<std::int64_t>(index));
    case DA_EDIT_BYTES_PER_INODE: return 0;  // the ext2 records do not carry it yet
    case DA_EDIT_EXT2_FILETYPE: return feature(4);
    case DA_EDIT_EXT2_LARGE_FILES: return feature(8);
    case DA_EDIT_EXT2_SPARSE: return feature(2);
    case DA_EDIT_EXT2_XATTR: return (p.fsWordsA[1] & 16) ? 2 : 1;
    // The record keeps the root directory's length in sectors, and a FAT directory entry takes 32
    // bytes. With 512-byte sectors a sector holds 16 entries, so 32 root sectors read as 512
    // entries; with 4096-byte sectors a sector holds 128.
    case DA_EDIT_ROOT_ENTRIES: return static_cast<da_value>(p.fsWordsA[4]) * (p.sectorSize / 32);
    case DA_BLOCK_COUNT: return p.blockCount;
    case DA_BAD_BLOCKS: return p.badBlocks;
    case DA_FREE_BLOCKS:
    case DA_FREE_BLOCKS_2: return p.freeBlocks;
    // The answer depends on the file-system index alone, not on the rest of the record: 6 always
    // gives 1, 7 and 4 follow their own switches, and any other index gives 0.
    case DA_FS_HAS_LETTER:
        if (index == 6)
            return 1;
        if (index == 7)
            return da_fat32_letter_switch();
        if (index == 4)
            return da_ntfs_letter_switch();
        return 0;
    case DA_DIRECTORY_COUNT: return p.directoryCount;
    case DA_FILE_COUNT: return p.fileCount;
    case DA_FS_WORD_A2: return p.fsWordsA[2];
    case DA_FS_WORD_A5: return p.fsWordsA[5];
    case DA_FS_WORD_A6: return p.fsWordsA[6];
    case DA_FS_WORD_A7: return p.fsWordsA[7];
    case DA_FS_WORD_B: return p.fsWordB;
    case DA_FS_WORD_C0: return p.fsWordsC[0];
    case DA_FS_WORD_C1: return p.fsWordsC[1];
    case DA_FS_WORD_C2: return p.fsWordsC[2];
    case DA_FS_WORD_C3: return p.fsWordsC[3];
    case DA_FS_WORD_C4: return p.fsWordsC[4];
    case DA_FS_WORD_C5: return p.fsWordsC[5];
    case DA_FS_WORD_C6: return p.fsWordsC[6];
    case DA_FS_WORD_C7: return p.fsWordsC[7];
    case DA_FAT_BITS:
        // Index 6 covers both FAT12 and FAT16, and bit 0 of the word tells them apart. Index 7 is
        // FAT32, and 0 stands for a record that is not FAT.
        if (index == 6)
            return (p.fsWordsA[1] & 1) ? 12 : 16;
        return index == 7 ? 32 : 0;
    case DA_FREE_SECTORS:
    // blockSize counts sectors, so 8 sectors a block and 1000 free blocks read as 8000. The cast
    // comes before the multiply so that the product is formed as a da_value and not in a narrower
    // type.
    case DA_FREE_SECTORS_2: return static_cast<da_value>(p.blockSize) * p.freeBlocks;
    case DA_FS_ERROR_CODE: return message_code(p.lastError);
    case DA_FS_ERROR_TEXT: return message_text(p.lastError);
    case DA_FS_SIZE: return p.fsSize;
    case DA_FS_FLAGS: return p.fsFlags;
    case DA_FS_VALID: return da_fs_has_blocks(index) && p.blockCount != 0;
    case DA_VOLUME_ID: return reinterpret_cast<da_value>(p.volumeId);
    // The byte count is handed out in 32-bit halves: 6 GiB, which is 0x180000000, reads as 1 here
    // and as 0x80000000 from the low code.
    case DA_DATA_BYTES_HIGH: return p.dataBytes >> 32;
    case DA_DATA_BYTES_LOW: return p.dataBytes & 0xFFFFFFFFu;
    // Placement, for the views that read the analysed record.
    case DA_FIRST_SECTOR: return p.start;
    case DA_SECTOR_COUNT: return p.partitionSize;
    // The pending and holder reads end here for a code that neither they nor this switch knows, so
    // this default reports the unknown code for them as well.
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}

// Grades the volume behind a holder: 0 without a volume, 1 for a volume object that is not a real
// volume, 2 for a real one and 3 for a real one with flag 8 set. The flags are read only once the
// volume is known to be real.
da_value volume_state(const holder* h) {
    const vol_handler* v = h->volume();
    if (!v)
        return 0;
    if (!v->is_real_volume())
        return 1;
    return (v->volume_flags() & 8) ? 3 : 2;
}

// All the tests must hold: a disk, room for both kinds of partition on it, and a place from the
// first to the last sector that suits a logical partition. The disk is tested first because the
// later calls go through it, so a holder without a disk answers false.
bool free_area_usable_logical(const holder* h) {
    stddisk* d = h->get_disk();
    return d && d->primary_room() && d->logical_room() && logical_place_ok(d, h->first, h->last());
}

// Looks for an entry of the disk's copies list with exactly the same first sector and length. An
// area that only overlaps a copy, or that has grown by one sector since, does not match.
bool copy_list_has(const holder* h) {
    const stddisk* d = h->get_disk();
    if (!d)
        return false;
    for (holder* c = d->copies.first; c; c = c->next)
        if (c->first == h->first && c->count == h->count)
            return true;
    return false;
}

}  // namespace

// What a pending record's copy answers.
da_value da_pending_property(std::uint32_t code) {
    // The record comes from the iterator alone, so a client has to step to a pending operation
    // before it reads. The holder selection plays no part here.
    const da_pending_op* op = da_ctx().pending_iterator;
    if (!op) {
        da_set_error(DA_ERR_HOLDER);
        return 0;
    }
    // These codes are answered by the record itself and come before the choice of a copy, so an
    // operation that holds no copy can still answer them.
    switch (code) {
    // The second-copy view stands for the state after the operation and gives its own id; the
    // other view gives the id that went before it.
    case DA_QUEUE_USER_OPERATION: return da_ctx().view_second ? op->id : op->previous_id;
    // The record stores a running total, so its own share is the difference from the record before
    // it: totals of 2 and then 5 read as 3 for the second. The first record has no predecessor and
    // subtracts 0.
    case DA_LOCK_IGNORED: return op->ignored_dismounts - (op->prev ? op->prev->ignored_dismounts : 0);
    case DA_PENDING_ARGUMENT: return op->argument;
    default: break;
    }
    // The third copy is answered strictly: if it is absent, the read fails. Copies 0 and 1 stand
    // in for each other, so a record that has only copy 1 still answers in the first-copy view,
    // and the error is left only when both are absent.
    const da_holder_copy* c = nullptr;
    if (da_ctx().view_third) {
        c = op->copies[2].get();
    } else {
        c = op->copies[da_ctx().view_second ? 1 : 0].get();
        if (!c)
            c = op->copies[da_ctx().view_second ? 0 : 1].get();
    }
    if (!c) {
        da_set_error(DA_ERR_HOLDER);
        return 0;
    }
    // The mask keeps the index within the eight schemes 0 to 7, whatever the client stored in the
    // view: 9 reads scheme 1.
    const std::uint32_t scheme = da_ctx().view.letter_scheme & 7;
    switch (code) {
    case DA_ACTIVE: return c->active;
    case DA_HIDE: return c->hidden;
    case DA_PARTITION_TYPE: return c->type;
    case DA_HAS_ENTRY: return c->class_flag;
    // NO_NUMBER and anything above it mark a holder without a number, which the client sees as 0.
    // DA_NUMBER below hands out the stored value unchanged, so the marker does show there.
    case DA_PARTITION_NUMBER: return c->numbers[0] >= NO_NUMBER ? 0 : c->numbers[0];
    case DA_HOLDER: return c->identity;
    case DA_LETTER: return c->letters[scheme];
    case DA_ENTRY_INDEX: return c->entry_index;
    case DA_EDIT_DISK: return c->disk_name;
    case DA_FIRST_SECTOR: return c->first;
    case DA_EDIT_PRIMARY: return c->primary;
    case DA_SECTOR_COUNT: return c->count;
    case DA_LETTER_VALUE: return c->letter_words[scheme];
    case DA_NUMBER: return c->numbers[da_ctx().view.number_scheme % 3];
    // Copies are answered as partitions without a look at their contents, so these two codes are
    // constants here.
    case DA_IS_FREE_SPACE: return 0;
    case DA_IS_PARTITION: return 1;
    default: return parameter_property(code, c->params);
    }
}

// What a holder answers, from itself or its parameter record.
da_value da_holder_property(std::uint32_t code) {
    holder* h = da_ctx().current;
    const da_partition_edit& edit = da_ctx().edit;
    if (!h) {
        // An open edit without an edit holder is creating a partition that the model does not hold
        // yet. Its type and disk come from the edit and the two constants describe it as a primary
        // with an entry. Other codes, the first sector and sector count included, are read from
        // the working record.
        if (edit.open && !edit.edit_holder) {
            // A new partition under edit answers for itself.
            switch (code) {
            case DA_PARTITION_TYPE: return edit.type;
            case DA_EDIT_DISK: return edit.disk;
            case DA_EDIT_PRIMARY: return 1;
            case DA_HAS_ENTRY: return 1;
            default: return parameter_property(code, edit.working);
            }
        }
        da_set_error(DA_ERR_HOLDER);
        return 0;
    }
    // Either of these may be null, and entry hangs off record. Codes that need one go through
    // need_entry or need_record, which leave the holder error and make the read give 0; codes
    // answered by the holder itself work without them.
    virt_fs* record = da_get_virt_fs(h);
    da_fs_info* entry = record ? record->entry : nullptr;
    // The on-disk view takes letters, numbers, disk and placement from what was analysed, and not
    // from the model, which may already carry pending changes. It affects only the codes that test
    // it.
    const bool on_disk = da_ctx().view_on_disk != 0;
    const std::uint32_t letter_scheme = da_ctx().view.letter_scheme & 7;
    const std::uint32_t number_scheme = da_ctx().view.number_scheme % 3;
    auto need_entry = [&]() {
        if (!entry)
            da_set_error(DA_ERR_HOLDER);
        return entry != nullptr;
    };
    auto need_record = [&]() {
        if (!record)
            da_set_error(DA_ERR_HOLDER);
        return record != nullptr;
    };
    vol_handler* volume = h->volume();
    switch (code) {
    case DA_ACTIVE: return h->is_active();
    case DA_NEW_PARTITION_KIND: return edit.open && edit.source_holder == h;
    case DA_MARK: return h->marked;
    case DA_PARTITION_NUMBER: {
        const std::uint32_t n = h->number_in_scheme(0);
        return n >= NO_NUMBER ? 0 : n;
    }
    case DA_HIDE: return h->hidden_state();
    case DA_HOLDER: return h->identity();
    case DA_LETTER:
        if (on_disk)
            return need_entry() ? entry->letters[letter_scheme] : 0;
        // While this holder is under edit, its letter is the one being edited, but only in the
        // scheme that the computer uses as its own; other schemes still show the model's letter. A
        // zero edit letter falls back to the inherited one. The scheme is compared here before
        // masking, so 8 or more is not folded onto 0 to 7 for this test.
        if (edit.open && edit.edit_holder == h && h->computer() &&
            da_ctx().view.letter_scheme == h->computer()->own_letter_scheme)
            return edit.letter ? edit.letter : edit.inherit_letter;
        return h->letter_in_scheme(letter_scheme);
    case DA_HOLDER_BY_LETTER:
        if (!volume)
            return 0;
        // The text sits in the shared context buffer and is valid until the next text read.
        return text_value(holder_label_text(h));
    case DA_PARTITION_TYPE: return da_holder_type_or_default(h);
    case DA_ENTRY_INDEX: return h->entry_index;
    case DA_EDIT_DISK:
        if (on_disk)
            return need_entry() ? entry->disk_name : 0;
        return h->get_disk() ? h->get_disk()->handle() : 0;
    case DA_FIRST_SECTOR:
        if (on_disk)
            return need_record() ? record->params.start : 0;
        return h->first;
    case DA_EDIT_PRIMARY: return h->is_primary();
    case DA_SECTOR_COUNT:
        if (on_disk)
            return need_record() ? record->params.partitionSize : 0;
        return h->count;
    case DA_EDIT_PLACEMENT: return h->is_free_space() && copy_list_has(h);
    case DA_HOLDER_CLIENT_WORD: return h->client_word();
    case DA_LOCK_VOLUME: return volume ? volume->lock_state : 0;
    // A partition always reads 0 here; only other holders show their client byte.
    case DA_HOLDER_SWITCH: return h->is_partition() ? 0 : h->client_byte();
    case DA_BOOT_AREA_TARGET: return need_record() ? record->boot_area_target : 0;
    case DA_HOLDER_IMAGE: return 0;
    case DA_IS_EDIT_HOLDER: return edit.open && edit.edit_holder == h;
    case DA_FREE_USABLE:
    case DA_FREE_PRIMARY:
    case DA_FREE_LOGICAL: {
        if (!h->is_free_space())
            return 0;
        const stddisk* d = h->get_disk();
        const bool logical = free_area_usable_logical(h);
        // A primary partition asks only for a free slot in the root table, while the logical test
        // also weighs the room and the place on the disk. DA_FREE_USABLE is satisfied by either.
        const bool primary = d && d->empty_root_slot();
        // The codes keep their fixed names and meanings: 216 answers the
        // test for a logical partition, 217 the one for a primary.
        if (code == DA_FREE_PRIMARY)
            return logical;
        if (code == DA_FREE_LOGICAL)
            return primary;
        return logical || primary;
    }
    case DA_IS_FREE_SPACE: return h->is_free_space();
    case DA_IS_PARTITION: return h->is_partition();
    case DA_IS_TABLE: return h->is_table();
    case DA_IS_ROOT_TABLE: return h->is_table() && !h->parent;
    case DA_HAS_ENTRY: return h->has_entry();
    case DA_FS_INFO_OWNED: return entry && entry->image_holder;
    case DA_VOLUME_STATE: return volume_state(h);
    case DA_LETTER_VALUE:
        if (on_disk)
            return need_entry() ? entry->letter_words[letter_scheme] : 0;
        return h->letter_word(letter_scheme);
    case DA_NUMBER:
        if (on_disk)
            return need_entry() ? entry->numbers[number_scheme] : 0;
        return h->number_in_scheme(number_scheme);
    case DA_LOCK_IGNORED: return da_ignored_locks();
    // Unlocked means a real volume that has no lock state at all, or one whose lock was marked as
    // ignored. The next code is not its plain opposite: a holder without a volume answers 0 to
    // both, and so does a locked volume once its dismount has been requested.
    case DA_VOLUME_UNLOCKED:
        return volume && volume->is_real_volume() &&
               (volume->lock_state == 0 || (volume->lock_state & VOL_LOCK_IGNORED));
    case DA_VOLUME_LOCKED:
        return volume && (volume->lock_state & ~VOL_LOCK_IGNORED) && !(volume->lock_state & VOL_LOCK_IGNORED) &&
               !volume->dismount_requested;
    case DA_HOLDER_FLAGS: return h->flags;
    case DA_HOLDER_NAMES: return 0;  // holders keep no name list here
    // The stamp is split into halves like the data bytes, and each half is a call of its own.
    // Without a volume both read 0 and no error is set.
    case DA_VOLUME_STAMP_HIGH: return volume ? da_volume_change_stamp(volume) >> 32 : 0;
    case DA_VOLUME_STAMP_LOW: return volume ? da_volume_change_stamp(volume) & 0xFFFFFFFFu : 0;
    case DA_PARTITION_TAG: return need_record() ? record->tag : 0;
    case DA_EDIT_ALLOW_GROW: return need_record() ? record->allow_grow : 0;
    case DA_EDIT_LARGE_CLUSTERS: return need_record() ? record->options.allowLargeClusters : 0;
    case DA_EDIT_EXACT_START: return need_record() ? record->options.exactStart : 0;
    case DA_EDIT_MOVE_FROM: return edit.open && edit.source_holder == h;
    // A missing record is an error, but an empty name is a plain 0. The pointer leads into the
    // record's own string, not into the shared text buffer, so it lasts only while the record and
    // its name are unchanged.
    case DA_EDIT_MERGE_NAME:
        return need_record() && !record->merge_name.empty() ? reinterpret_cast<da_value>(record->merge_name.c_str())
                                                             : 0;
    default: break;
    }
    // The parameter record: analysed on the disk, under edit, or the holder's.
    if (on_disk)
        return need_entry() ? parameter_property(code, entry->params) : 0;
    // Comes after the on-disk test, so that view shows the disk even for the holder under edit.
    // Until the working record is valid, the holder goes on answering from its own record.
    if (edit.open && edit.edit_holder == h && edit.working_valid)
        return parameter_property(code, edit.working);
    return need_record() ? parameter_property(code, record->params) : 0;
}

// Works only while an edit is open. Requested values are returned as they were set, whereas limits
// and results go through computed and can fail one by one.
da_value da_edit_property(std::uint32_t code) {
    const da_partition_edit& e = da_ctx().edit;
    if (!e.open) {
        da_set_error(DA_ERR_NO_EDIT);
        return 0;
    }
    // Tells a limit that was worked out as 0 from one that was not worked out: both read 0, but
    // only the second leaves DA_ERR_NOT_COMPUTED.
    auto computed = [](const da_partition_edit::computed& c) -> da_value {
        if (!c.valid) {
            da_set_error(DA_ERR_NOT_COMPUTED);
            return 0;
        }
        return c.value;
    };
    // The options live in the context beside the edit and not inside it, so an edit read draws on
    // both.
    const resizer::PartitionOptions& o = da_ctx().edit_options;
    switch (code) {
    case DA_EDIT_KIND: return e.kind;
    case DA_EDIT_AREA_START: return computed(e.area_start);
    case DA_EDIT_AREA_SIZE: return computed(e.area_size);
    case DA_EDIT_AREA_FLAG: return computed(e.area_flag);
    case DA_EDIT_MAX_SIZE: return computed(e.max_size);
    case DA_EDIT_MIN_SIZE: return computed(e.min_size);
    case DA_EDIT_RESULT_START: return computed(e.result_start);
    case DA_EDIT_RESULT_SIZE: return computed(e.result_size);
    case DA_EDIT_RESULT_VALID: return e.result_valid;
    case DA_EDIT_START: return e.requested_start;
    case DA_EDIT_SIZE: return e.requested_size;
    case DA_EDIT_OPT_BLOCK_SIZE: return o.blockSize;
    case DA_EDIT_OPT_FAT_COUNT: return o.fatCount;
    case DA_EDIT_OPT_FS_INDEX: return static_cast<da_value>(static_cast<std::int64_t>(o.fsIndex));
    case DA_EDIT_OPT_BYTES_PER_INODE: return o.bytesPerInode;
    // Counts 16 directory entries to a root sector, so 32 sectors read as 512 entries.
    case DA_EDIT_OPT_ROOT_ENTRIES: return static_cast<da_value>(o.rootSectors) * 16;
    case DA_EDIT_EXT2_FILETYPE_REQUEST: return e.ext2_requests[0];
    case DA_EDIT_EXT2_LARGE_FILES_REQUEST: return e.ext2_requests[1];
    case DA_EDIT_EXT2_SPARSE_REQUEST: return e.ext2_requests[2];
    case DA_EDIT_INHERIT: return da_ctx().edit.inherit_letter != 0;
    // True when the options ask for another file system than the working record has, and also
    // while there is no valid working record to compare with.
    case DA_EDIT_FS: return !e.working_valid || e.working.fsIndex != o.fsIndex;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}

// Codes that a holder or its parameter record answers.
da_value da_computer_property(std::uint32_t code, da_computer* c) {
    switch (code) {
    case DA_IMAGE_COMPUTER: return da_is_image_computer(c);
    case DA_LOCAL_COMPUTER: return c == local_computer_get();
    case DA_NO_COMPUTER: return 0;
    case DA_IMAGE_INDEX:
        // A selected filter of -1 also means that no index is chosen, so for a computer that is
        // not an image the error, and not the value, tells the two apart.
        if (!da_is_image_computer(c)) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return static_cast<da_value>(-1);
        }
        return static_cast<da_value>(static_cast<std::int64_t>(da_ctx().image_index));
    case DA_COMPUTER_PATH: return da_path_property(code);
    case DA_IMAGE_INFO_A:
    case DA_IMAGE_INFO_B: {
        archive_computer* image = da_as_image_computer(c);
        if (!image || !image->image()) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return 0;
        }
        // The filter is signed and the image takes an unsigned index, so with no filter set the -1
        // is passed on as 4294967295.
        const auto index = static_cast<std::uint32_t>(da_ctx().image_index);
        return code == DA_IMAGE_INFO_A ? image->image()->info_a(index) : image->image()->info_b(index);
    }
    // Letter schemes are numbered 0 to 7; a value of 8 or more means that the computer has none of
    // its own.
    case DA_COMPUTER_LETTERS_SET: return c->own_letter_scheme < 8;
    case DA_COMPUTER_BUSY: return c->busy;
    case DA_DISK_COUNT: {
        // The designated disk is left out even when it stands in the list: four listed disks, one
        // of them designated, read as 3. The image-index filter does not matter here.
        da_value n = 0;
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d != c->designated)
                ++n;
        return n;
    }
    case DA_COMPUTER_LETTER_MASK: return c->free_letters;
    case DA_COMPUTER_LETTERS_CHANGED: return c->letters_applied;
    case DA_COMPUTER_SCHEME: return c->scheme;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}

// False when the holder has no record or no entry. An entry that belongs to an image holder is
// never due either, and is ruled out before the check against the holder is made.
bool da_partition_needs_analysis(holder* h) {
    virt_fs* v = da_get_virt_fs(h);
    return v && v->entry && !v->entry->image_holder && da_fs_info_needs_analysis(v->entry, h);
}

da_value da_disk_property(std::uint32_t code, stddisk* d) {
    switch (code) {
    case DA_DESIGNATED_DISK: return d->computer && d->computer->designated == d;
    // Reads 1 only if no partition is due for analysis, so a disk without partitions counts as
    // checked. The first one that is due settles the answer.
    case DA_CHECK_DISK:
        for (holder* h = d->holders.first; h; h = h->next)
            if (h->is_partition() && da_partition_needs_analysis(h))
                return 0;
        return 1;
    case DA_DISK_NUMBER: return d->disk_number();
    case DA_DISK_USER_WORD: return d->user_word;
    case DA_DISK_RESERVED: return d->reserved_value();
    case DA_DISK_STATE2: return d->state2();
    case DA_DISK_PATH: return da_path_property(code);
    // One partition with lock state 0 is enough for a 0. A disk without partitions reads 1, since
    // there is nothing left to lock.
    case DA_LOCK_DISK:
        for (holder* h = d->holders.first; h; h = h->next)
            if (h->is_partition() && h->lock_state() == 0)
                return 0;
        return 1;
    case DA_DISK_LETTERS_ALONE: return d->letters_alone();
    case DA_DISK_BIOS_EXTRA: return reinterpret_cast<da_value>(d->bios_extra());
    case DA_DISK_BIOS_PARAMETERS: return reinterpret_cast<da_value>(d->bios_parameters());
    case DA_DISK_RESERVED_169: return 0;
    case DA_DISK_BIOS_NUMBER: return d->bios_number;
    // An empty text gives a null pointer rather than an empty string. A present one goes through
    // the same buffer as the disk model.
    case DA_DISK_SECOND_TEXT: return d->second_text.empty() ? 0 : text_value(d->second_text);
    case DA_DISK_STATISTICS_A: return d->word172;
    case DA_DISK_STATISTICS_B: return d->word173;
    case DA_DISK_MARK: return d->marked;
    case DA_DISK_HAS_BIOS_NUMBER: return d->has_bios_number;
    case DA_DISK_BUS_KIND: return d->location.kind;
    case DA_DISK_HOST: return d->location.host;
    case DA_DISK_BUS: return d->location.bus;
    case DA_DISK_TARGET: return d->location.target;
    case DA_DISK_EDD_USED: return d->edd_used();
    case DA_DISK_HAS_TABLES: return d->has_tables();
    case DA_DISK_BOOT_AREA_MARKED: return d->boot_area_marked();
    case DA_DISK_WRITABLE: return d->is_writable();
    case DA_DISK_MODEL: return d->model_text.empty() ? 0 : text_value(d->model_text);
    case DA_DISK_CHS_LIMIT: return chs_limit_last_sector(d);
    case DA_DISK_SIGNATURE: return d->signature();
    case DA_DISK_OBJECT: return reinterpret_cast<da_value>(d);
    case DA_LAST_SECTOR: return d->last_sector;
    case DA_DISK_SPEED: return d->speed;
    // Wide text has a buffer of its own, so this read leaves narrow text untouched, but the next
    // device path replaces this one.
    case DA_DISK_DEVICE_PATH:
        da_ctx().wide_text = d->device_path_wide();
        return reinterpret_cast<da_value>(da_ctx().wide_text.c_str());
    case DA_DISK_STATE: return d->state();
    // The model keeps the highest cylinder number, counted from 0, and this code gives the count:
    // 1023 reads as 1024. DA_HIGHEST_HEAD gives the highest number itself, so a client that wants
    // the count of heads adds one.
    case DA_CYLINDERS: return d->highest_cylinder + 1;
    case DA_CYLINDER_LIMIT: return cylinder_limit(d);
    case DA_HIGHEST_HEAD: return d->highest_head;
    case DA_SECTORS_PER_TRACK: return d->sectors_per_track;
    case DA_SECTOR_SIZE: return d->sector_size;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}

// Codes read from the context whatever is selected.
bool da_context_property(std::uint32_t code, da_value* out) {
    // True means that the code belongs to this family, even if the value is 0 or null. For other
    // codes *out is left as it was.
    const da_view_options& v = da_ctx().view;
    switch (code) {
    case DA_COMPUTER: *out = da_ctx().computer; return true;
    case DA_INCLUDE_DESIGNATED_DISK: *out = da_ctx().include_designated; return true;
    case DA_IMAGE_JOB_RUN: *out = da_image_job_any_selected(); return true;
    case DA_IMAGE_JOB_VIEW: *out = da_ctx().image_job_view; return true;
    case DA_IMAGE_JOB_TEXT: *out = da_ctx().image_job.text; return true;
    case DA_IMAGE_JOB_WORD: *out = da_ctx().image_job.word; return true;
    case DA_IMAGE_JOB_HOLDER: *out = da_ctx().image_job.holder; return true;
    case DA_CANCEL: *out = da_cancel_requested(); return true;
    case DA_VERIFY_MODE: *out = da_ctx().verify; return true;
    case DA_ERROR: *out = da_ctx().error; return true;
    case DA_NO_LOCK_REFRESH: *out = da_ctx().no_lock_refresh; return true;
    case DA_NO_COMMIT_NOTICE: *out = da_ctx().no_commit_notice; return true;
    case DA_VIEW_THIRD_COPY: *out = da_ctx().view_third; return true;
    case DA_VIEW_PENDING_OPERATION: *out = da_ctx().pending_view; return true;
    case DA_PENDING_ITERATOR: *out = da_ctx().pending_iterator != nullptr; return true;
    case DA_VIEW_SECOND_COPY: *out = da_ctx().view_second; return true;
    case DA_VIEW_ON_DISK: *out = da_ctx().view_on_disk; return true;
    case DA_VIEW_FREE_SPACE: *out = v.free_space; return true;
    case DA_VIEW_COMPUTER: *out = v.computer; return true;
    case DA_VIEW_DESCENDING: *out = v.descending; return true;
    case DA_ENUM_DISK: *out = v.disk; return true;
    case DA_LETTER_SCHEME: *out = v.letter_scheme; return true;
    case DA_VIEW_SORT: *out = v.sort; return true;
    case DA_VIEW_BY_NUMBER: *out = v.by_number; return true;
    case DA_NUMBER_SCHEME: *out = v.number_scheme; return true;
    case DA_VIEW_HIDE_SPECIAL: *out = v.hide_special; return true;
    case DA_UNLOGGED: *out = da_ctx().unlogged; return true;
    case DA_CLIENT_WORD1: *out = da_ctx().client_words[0]; return true;
    case DA_CLIENT_WORD2: *out = da_ctx().client_words[1]; return true;
    case DA_COMPUTERS_CHANGED: *out = any_computer_changed(); return true;
    case DA_FS_INFO_COUNT: *out = da_fs_info_count(); return true;
    case DA_LOG_LENGTH: *out = da_installed_log_length(); return true;
    // With no record under the iterator this code and the next give 0 and no error, unlike
    // da_pending_property, so they can be asked at any time.
    case DA_PENDING_CODE: *out = da_ctx().pending_iterator ? da_ctx().pending_iterator->code : 0; return true;
    case DA_PENDING_WORK: *out = da_ctx().pending_iterator ? da_ctx().pending_iterator->amount : 0; return true;
    case DA_PENDING_COUNT: *out = da_pending_count(); return true;
    case DA_LAST_MESSAGE_CODE: *out = message_code(da_ctx().last_message); return true;
    case DA_LAST_MESSAGE_TEXT: *out = message_text(da_ctx().last_message); return true;
    case DA_VIEW_LAST: {
        // The enumeration is linked forward only, so the last holder is found by walking the whole
        // list. An empty one gives 0.
        holder* last = nullptr;
        for (holder* h = holder_enumeration_result().first; h; h = h->enum_next)
            last = h;
        *out = reinterpret_cast<da_value>(last);
        return true;
    }
    case DA_STACK_DEPTH: *out = da_installed_stack_depth(); return true;
    default: return false;
    }
}

// Codes that only the current selection answers (not a pending record).
bool da_selection_property(std::uint32_t code, da_value* out) {
    // DA_QUEUE_USER_OPERATION is known to da_pending_property as well, with an id taken from the
    // record; here it is the last user operation of the session. Which family is asked first
    // therefore decides the answer.
    switch (code) {
    case DA_DISK: *out = da_ctx().disk; return true;
    case DA_PARTITION: *out = reinterpret_cast<da_value>(da_ctx().current); return true;
    case DA_QUEUE_USER_OPERATION: *out = da_ctx().last_user_operation; return true;
    case DA_HOLDER_PATH:
    case DA_OBJECT_PATH: *out = da_path_property(code); return true;
    default: return false;
    }
}
