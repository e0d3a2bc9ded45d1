#include "diskaccess/front.h"

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "front/front_ops.h"
#include "front/fs_info.h"
#include "tables/holder.h"
#include "diskaccess/hooks.h"
#include "tables/partition_table.h"
#include "front/pending.h"
#include "tables/table_check.h"
#include "disk/volume.h"
#include "tables/volume_lock.h"

#include <cstring>

namespace {

da_context context;
da_log_append_fn log_append = nullptr;
da_count_fn log_length = nullptr;
da_count_fn stack_depth = nullptr;

const char* const kNoError = "No error";

bool in(std::uint32_t code, std::uint32_t low, std::uint32_t high) { return code >= low && code <= high; }

// --- walks --------------------------------------------------------------------------------

// Walks leave out disks outside the image-index filter and designated disks
// (unless they are asked for).
bool skipped_disk(const stddisk* d) {
    const da_computer* c = d->computer;
    if (c && d == c->designated && !(context.include_designated && c->disks.first))
        return true;
    return false;
}

stddisk* next_disk_of(da_computer* only, stddisk* after) {
    stddisk* d = da_next_disk(after);  // none: the first disk of all
    while (d && ((only && d->computer != only) || skipped_disk(d)))
        d = da_next_disk(d);
    return d;
}

// The chain of partition tables in table order: a table, then what its
// entries describe, depth first.
void table_order(holder* h, std::vector<holder*>& out) {
    if (!h)
        return;
    out.push_back(h);
    if (decoded_entry* e = h->entries())
        for (int i = 0; i < 4; ++i)
            table_order(e[i].target, out);
}

// --- property families ----------------------------------------------------------------------

da_value text_value(const std::string& s) {
    context.text = s;
    return reinterpret_cast<da_value>(context.text.c_str());
}

da_value message_code(const resizer::MessageRecord* m) { return m ? m->code : 0; }
da_value message_text(const resizer::MessageRecord* m) {
    return reinterpret_cast<da_value>(m ? m->text : kNoError);
}

// Fields of a parameter record.
da_value parameter_property(std::uint32_t code, const resizer::PartitionParameters& p) {
    const std::int32_t index = p.fsIndex;
    auto feature = [&](std::uint32_t bit) -> da_value { return (p.fsWordsA[1] & bit) ? 2 : 1; };
    switch (code) {
    case DA_ANALYSE: return p.checked;
    case DA_LABEL: return reinterpret_cast<da_value>(p.label);
    case DA_EDIT_BLOCK_SIZE: return p.blockSize;
    case DA_EDIT_RESERVED_SECTORS: return p.fsWordsA[0];
    case DA_EDIT_FAT_COUNT: return p.fsWordsA[3] & 0xFF;
    case DA_FS_INDEX: return static_cast<da_value>(static_cast<std::int64_t>(index));
    case DA_EDIT_BYTES_PER_INODE: return 0;  // the ext2 records do not carry it yet
    case DA_EDIT_EXT2_FILETYPE: return feature(4);
    case DA_EDIT_EXT2_LARGE_FILES: return feature(8);
    case DA_EDIT_EXT2_SPARSE: return feature(2);
    case DA_EDIT_EXT2_XATTR: return (p.fsWordsA[1] & 16) ? 2 : 1;
    case DA_EDIT_ROOT_ENTRIES: return static_cast<da_value>(p.fsWordsA[4]) * (p.sectorSize / 32);
    case DA_BLOCK_COUNT: return p.blockCount;
    case DA_BAD_BLOCKS: return p.badBlocks;
    case DA_FREE_BLOCKS:
    case DA_FREE_BLOCKS_2: return p.freeBlocks;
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
        if (index == 6)
            return (p.fsWordsA[1] & 1) ? 12 : 16;
        return index == 7 ? 32 : 0;
    case DA_FREE_SECTORS:
    case DA_FREE_SECTORS_2: return static_cast<da_value>(p.blockSize) * p.freeBlocks;
    case DA_FS_ERROR_CODE: return message_code(p.lastError);
    case DA_FS_ERROR_TEXT: return message_text(p.lastError);
    case DA_FS_SIZE: return p.fsSize;
    case DA_FS_FLAGS: return p.fsFlags;
    case DA_FS_VALID: return da_fs_has_blocks(index) && p.blockCount != 0;
    case DA_VOLUME_ID: return reinterpret_cast<da_value>(p.volumeId);
    case DA_DATA_BYTES_HIGH: return p.dataBytes >> 32;
    case DA_DATA_BYTES_LOW: return p.dataBytes & 0xFFFFFFFFu;
    // Placement, for the views that read the analysed record.
    case DA_FIRST_SECTOR: return p.start;
    case DA_SECTOR_COUNT: return p.partitionSize;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}

// What a pending record's copy answers.
da_value selection_property(std::uint32_t code) {
    const da_pending_op* op = context.pending_iterator;
    if (!op) {
        da_set_error(DA_ERR_HOLDER);
        return 0;
    }
    switch (code) {
    case DA_QUEUE_USER_OPERATION: return context.view_second ? op->id : op->previous_id;
    case DA_LOCK_IGNORED: return op->ignored_dismounts - (op->prev ? op->prev->ignored_dismounts : 0);
    case DA_PENDING_ARGUMENT: return op->argument;
    default: break;
    }
    const da_holder_copy* c = nullptr;
    if (context.view_third) {
        c = op->copies[2].get();
    } else {
        c = op->copies[context.view_second ? 1 : 0].get();
        if (!c)
            c = op->copies[context.view_second ? 0 : 1].get();
    }
    if (!c) {
        da_set_error(DA_ERR_HOLDER);
        return 0;
    }
    const std::uint32_t scheme = context.view.letter_scheme & 7;
    switch (code) {
    case DA_ACTIVE: return c->active;
    case DA_HIDE: return c->hidden;
    case DA_PARTITION_TYPE: return c->type;
    case DA_HAS_ENTRY: return c->class_flag;
    case DA_PARTITION_NUMBER: return c->numbers[0] >= NO_NUMBER ? 0 : c->numbers[0];
    case DA_HOLDER: return c->identity;
    case DA_LETTER: return c->letters[scheme];
    case DA_ENTRY_INDEX: return c->entry_index;
    case DA_EDIT_DISK: return c->disk_name;
    case DA_FIRST_SECTOR: return c->first;
    case DA_EDIT_PRIMARY: return c->primary;
    case DA_SECTOR_COUNT: return c->count;
    case DA_LETTER_VALUE: return c->letter_words[scheme];
    case DA_NUMBER: return c->numbers[context.view.number_scheme % 3];
    case DA_IS_FREE_SPACE: return 0;
    case DA_IS_PARTITION: return 1;
    default: return parameter_property(code, c->params);
    }
}

da_value volume_state(const holder* h) {
    const vol_handler* v = h->volume();
    if (!v)
        return 0;
    if (!v->is_real_volume())
        return 1;
    return (v->volume_flags() & 8) ? 3 : 2;
}

bool free_area_usable_logical(const holder* h) {
    const stddisk* d = h->get_disk();
    return d && d->primary_room() && d->logical_room();
}

bool copy_list_has(const holder* h) {
    const stddisk* d = h->get_disk();
    if (!d)
        return false;
    for (holder* c = d->copies.first; c; c = c->next)
        if (c->first == h->first && c->count == h->count)
            return true;
    return false;
}

// What a holder answers, from itself or its parameter record.
da_value holder_property(std::uint32_t code) {
    holder* h = context.current;
    const da_partition_edit& edit = context.edit;
    if (!h) {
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
    virt_fs* record = da_get_virt_fs(h);
    da_fs_info* entry = record ? record->entry : nullptr;
    const bool on_disk = context.view_on_disk != 0;
    const std::uint32_t letter_scheme = context.view.letter_scheme & 7;
    const std::uint32_t number_scheme = context.view.number_scheme % 3;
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
        if (edit.open && edit.edit_holder == h && h->computer() &&
            context.view.letter_scheme == h->computer()->own_letter_scheme)
            return edit.letter ? edit.letter : edit.inherit_letter;
        return h->letter_in_scheme(letter_scheme);
    case DA_HOLDER_BY_LETTER:
        if (!volume)
            return 0;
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
        const bool primary = d && d->empty_root_slot();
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
    case DA_VOLUME_UNLOCKED:
        return volume && volume->is_real_volume() &&
               (volume->lock_state == 0 || (volume->lock_state & VOL_LOCK_IGNORED));
    case DA_VOLUME_LOCKED:
        return volume && (volume->lock_state & ~VOL_LOCK_IGNORED) && !(volume->lock_state & VOL_LOCK_IGNORED) &&
               !volume->dismount_requested;
    case DA_HOLDER_FLAGS: return h->flags;
    case DA_HOLDER_NAMES: return 0;  // holders keep no name list here
    case DA_VOLUME_STAMP_HIGH: return volume ? da_volume_change_stamp(volume) >> 32 : 0;
    case DA_VOLUME_STAMP_LOW: return volume ? da_volume_change_stamp(volume) & 0xFFFFFFFFu : 0;
    case DA_PARTITION_TAG: return need_record() ? record->tag : 0;
    case DA_EDIT_ALLOW_GROW: return need_record() ? record->allow_grow : 0;
    case DA_EDIT_LARGE_CLUSTERS: return need_record() ? record->options.allowLargeClusters : 0;
    case DA_EDIT_EXACT_START: return need_record() ? record->options.exactStart : 0;
    case DA_EDIT_MOVE_FROM: return edit.open && edit.source_holder == h;
    case DA_EDIT_MERGE_NAME:
        return need_record() && !record->merge_name.empty() ? reinterpret_cast<da_value>(record->merge_name.c_str())
                                                             : 0;
    default: break;
    }
    // The parameter record: analysed on the disk, under edit, or the holder's.
    if (on_disk)
        return need_entry() ? parameter_property(code, entry->params) : 0;
    if (edit.open && edit.edit_holder == h && edit.working_valid)
        return parameter_property(code, edit.working);
    return need_record() ? parameter_property(code, record->params) : 0;
}

da_value edit_property(std::uint32_t code) {
    const da_partition_edit& e = context.edit;
    if (!e.open) {
        da_set_error(DA_ERR_NO_EDIT);
        return 0;
    }
    auto computed = [](const da_partition_edit::computed& c) -> da_value {
        if (!c.valid) {
            da_set_error(DA_ERR_NOT_COMPUTED);
            return 0;
        }
        return c.value;
    };
    const resizer::PartitionOptions& o = context.edit_options;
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
    case DA_EDIT_OPT_ROOT_ENTRIES: return static_cast<da_value>(o.rootSectors) * 16;
    case DA_EDIT_EXT2_FILETYPE_REQUEST: return e.ext2_requests[0];
    case DA_EDIT_EXT2_LARGE_FILES_REQUEST: return e.ext2_requests[1];
    case DA_EDIT_EXT2_SPARSE_REQUEST: return e.ext2_requests[2];
    case DA_EDIT_INHERIT: return context.edit.inherit_letter != 0;
    case DA_EDIT_FS: return !e.working_valid || e.working.fsIndex != o.fsIndex;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}

// Codes that a holder or its parameter record answers.
bool is_holder_read(std::uint32_t code) {
    switch (code) {
    case 2: case 11: case 23: case 26: case 39: case 46: case 48: case 49: case 51: case 55: case 62: case 63:
    case 67: case 71: case 73: case 74: case 75: case 76: case 77: case 78: case 79: case 80: case 81: case 83:
    case 84: case 85: case 86: case 87: case 88: case 89: case 90: case 91: case 101: case 107: case 112:
    case 113: case 141: case 142: case 145: case 146: case 147: case 148: case 150: case 164: case 165:
    case 166: case 193: case 194: case 195: case 196: case 197: case 199: case 202: case 203: case 205:
    case 206: case 210: case 211: case 212: case 213: case 215: case 216: case 217: case 218: case 219:
    case 220: case 221: case 222: case 224: case 225: case 226: case 227: case 228: case 229: case 230:
    case 239: case 240: case 244: case 246: case 247: case 250: case 251: case 253: case 254: case 257:
    case 258: case 259: case 260: case 261: case 262: return true;
    default: return false;
    }
}

bool is_computer_code(std::uint32_t code) {
    switch (code) {
    case 6: case 7: case 8: case 33: case 58: case 143: case 144: case 151: case 152: case 192: case 200:
    case 238: case 245: return true;
    default: return false;
    }
}

bool is_disk_code(std::uint32_t code) {
    return code == 15 || code == 25 || in(code, 41, 43) || code == 50 || code == 59 || code == 98 ||
           code == 108 || code == 109 || in(code, 167, 191) || in(code, 232, 235) || code == 252;
}

bool is_edit_read(std::uint32_t code) {
    switch (code) {
    case 153: case 198: case 201: case 223: case 236: case 237: case 207: case 208: case 214: case 154: case 163:
    case 155: case 156: case 157: case 158: case 162: case 159: case 160: case 161: case DA_EDIT_INHERIT:
    case DA_EDIT_FS: return true;
    default: return false;
    }
}

da_value computer_property(std::uint32_t code, da_computer* c) {
    switch (code) {
    case DA_IMAGE_COMPUTER: return da_is_image_computer(c);
    case DA_LOCAL_COMPUTER: return c == local_computer_get();
    case DA_NO_COMPUTER: return 0;
    case DA_IMAGE_INDEX:
        if (!da_is_image_computer(c)) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return static_cast<da_value>(-1);
        }
        return static_cast<da_value>(static_cast<std::int64_t>(context.image_index));
    case DA_COMPUTER_PATH: return da_path_property(code);
    case DA_IMAGE_INFO_A:
    case DA_IMAGE_INFO_B: da_set_error(DA_ERR_NO_COMPUTER); return 0;
    case DA_COMPUTER_LETTERS_SET: return c->own_letter_scheme < 8;
    case DA_COMPUTER_BUSY: return c->busy;
    case DA_DISK_COUNT: {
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

bool partition_needs_analysis(holder* h) {
    virt_fs* v = da_get_virt_fs(h);
    return v && v->entry && !v->entry->image_holder && da_fs_info_needs_analysis(v->entry, h);
}

da_value disk_property(std::uint32_t code, stddisk* d) {
    switch (code) {
    case DA_DESIGNATED_DISK: return d->computer && d->computer->designated == d;
    case DA_CHECK_DISK:
        for (holder* h = d->holders.first; h; h = h->next)
            if (h->is_partition() && partition_needs_analysis(h))
                return 0;
        return 1;
    case DA_DISK_NUMBER: return d->disk_number();
    case DA_DISK_USER_WORD: return d->user_word;
    case DA_DISK_RESERVED: return d->reserved_value();
    case DA_DISK_STATE2: return d->state2();
    case DA_DISK_PATH: return da_path_property(code);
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
    case DA_DISK_DEVICE_PATH:
        context.wide_text = d->device_path_wide();
        return reinterpret_cast<da_value>(context.wide_text.c_str());
    case DA_DISK_STATE: return d->state();
    case DA_CYLINDERS: return d->highest_cylinder + 1;
    case DA_CYLINDER_LIMIT: return cylinder_limit(d);
    case DA_HIGHEST_HEAD: return d->highest_head;
    case DA_SECTORS_PER_TRACK: return d->sectors_per_track;
    case DA_SECTOR_SIZE: return d->sector_size;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}

// Codes read from the context whatever is selected.
bool context_property(std::uint32_t code, da_value* out) {
    const da_view_options& v = context.view;
    switch (code) {
    case DA_COMPUTER: *out = context.computer; return true;
    case DA_INCLUDE_DESIGNATED_DISK: *out = context.include_designated; return true;
    case DA_IMAGE_JOB_RUN: {
        bool any = false;
        for (da_computer* c = da_computers().first; c && !any; c = c->next)
            for (stddisk* d = c->disks.first; d && !any; d = d->next)
                for (holder* h = d->holders.first; h && !any; h = h->next)
                    any = h->is_partition() && h->selection != 0;
        *out = any;
        return true;
    }
    case DA_IMAGE_JOB_VIEW: *out = context.image_job_view; return true;
    case DA_IMAGE_JOB_TEXT: *out = context.image_job.text; return true;
    case DA_IMAGE_JOB_WORD: *out = context.image_job.word; return true;
    case DA_IMAGE_JOB_HOLDER: *out = context.image_job.holder; return true;
    case DA_CANCEL: *out = da_cancel_requested(); return true;
    case DA_VERIFY_MODE: *out = context.verify; return true;
    case DA_ERROR: *out = context.error; return true;
    case DA_NO_LOCK_REFRESH: *out = context.no_lock_refresh; return true;
    case DA_NO_COMMIT_NOTICE: *out = context.no_commit_notice; return true;
    case DA_VIEW_THIRD_COPY: *out = context.view_third; return true;
    case DA_VIEW_PENDING_OPERATION: *out = context.pending_view; return true;
    case DA_PENDING_ITERATOR: *out = context.pending_iterator != nullptr; return true;
    case DA_VIEW_SECOND_COPY: *out = context.view_second; return true;
    case DA_VIEW_ON_DISK: *out = context.view_on_disk; return true;
    case DA_VIEW_FREE_SPACE: *out = v.free_space; return true;
    case DA_VIEW_COMPUTER: *out = v.computer; return true;
    case DA_VIEW_DESCENDING: *out = v.descending; return true;
    case DA_ENUM_DISK: *out = v.disk; return true;
    case DA_LETTER_SCHEME: *out = v.letter_scheme; return true;
    case DA_VIEW_SORT: *out = v.sort; return true;
    case DA_VIEW_BY_NUMBER: *out = v.by_number; return true;
    case DA_NUMBER_SCHEME: *out = v.number_scheme; return true;
    case DA_VIEW_HIDE_SPECIAL: *out = v.hide_special; return true;
    case DA_UNLOGGED: *out = context.unlogged; return true;
    case DA_CLIENT_WORD1: *out = context.client_words[0]; return true;
    case DA_CLIENT_WORD2: *out = context.client_words[1]; return true;
    case DA_COMPUTERS_CHANGED: *out = any_computer_changed(); return true;
    case DA_FS_INFO_COUNT: *out = da_fs_info_count(); return true;
    case DA_LOG_LENGTH: *out = log_length ? log_length() : 0; return true;
    case DA_PENDING_CODE: *out = context.pending_iterator ? context.pending_iterator->code : 0; return true;
    case DA_PENDING_WORK: *out = context.pending_iterator ? context.pending_iterator->amount : 0; return true;
    case DA_PENDING_COUNT: *out = da_pending_count(); return true;
    case DA_LAST_MESSAGE_CODE: *out = message_code(context.last_message); return true;
    case DA_LAST_MESSAGE_TEXT: *out = message_text(context.last_message); return true;
    case DA_VIEW_LAST: {
        holder* last = nullptr;
        for (holder* h = holder_enumeration_result().first; h; h = h->enum_next)
            last = h;
        *out = reinterpret_cast<da_value>(last);
        return true;
    }
    case DA_STACK_DEPTH: *out = stack_depth ? stack_depth() : 0; return true;
    default: return false;
    }
}

// Codes that only the current selection answers (not a pending record).
bool selection_context_property(std::uint32_t code, da_value* out) {
    switch (code) {
    case DA_DISK: *out = context.disk; return true;
    case DA_PARTITION: *out = reinterpret_cast<da_value>(context.current); return true;
    case DA_QUEUE_USER_OPERATION: *out = context.last_user_operation; return true;
    case DA_OBJECT_PATH: *out = da_path_property(code); return true;
    default: return false;
    }
}

// --- commands --------------------------------------------------------------------------------

bool need_disk(stddisk*& d) {
    d = da_current_disk();
    if (!d)
        da_set_error(DA_ERR_NO_DISK);
    return d != nullptr;
}

bool need_holder(holder*& h) {
    h = context.current;
    if (!h)
        da_set_error(DA_ERR_HOLDER);
    return h != nullptr;
}

// Selects the disk, or, when there is none, no disk with error 3.
void select_disk_or_none(stddisk* d) {
    if (d) {
        da_select_disk(d);
        return;
    }
    context.disk = 0;
    context.current = nullptr;
    da_set_error(DA_ERR_NO_DISK);
}

void select_or_fail(holder* h, std::uint32_t error) {
    da_select_holder(h);
    if (!h)
        da_set_error(error);
}

void log_as_holder(da_command_outcome& r) {
    r.code = DA_HOLDER;
    holder* h = context.current;
    r.argument = !h ? 0 : (context.edit.open && context.edit.edit_holder == h) ? 1 : h->identity();
}

void log_as_disk(da_command_outcome& r) {
    r.code = DA_DISK;
    r.argument = context.disk;
}

void prepare_tables() {
    install_table_refresh();
}

void init_computer(da_command_outcome& r) {
    prepare_tables();
    local_computer* c = local_computer_get_or_create(context.init_flags);
    r.code = DA_COMPUTER;
    if (!c) {
        da_select_computer(nullptr);
        da_set_error(DA_ERR_NO_COMPUTER);
        r.argument = 0;
        return;
    }
    da_refresh_holders(true);
    da_select_computer(c);
    r.argument = c->id;
}

void close_computer() {
    da_computer* c = da_current_computer();
    if (!c) {
        da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    for (stddisk* d = c->disks.first; d; d = d->next)
        da_fs_info_drop_range(d, 0, 0);
    if (context.edit.open) {
        const stddisk* edited = context.edit.edit_holder ? context.edit.edit_holder->get_disk() : da_find_disk(context.edit.disk);
        if (!edited || edited->computer == c)
            da_edit_drop();
    }
    if (context.current && context.current->computer() == c)
        context.current = nullptr;
    if (const stddisk* d = da_current_disk(); d && d->computer == c)
        context.disk = 0;
    da_pending_clear();
    da_set_holder_filter(nullptr);
    delete_computers_matching([c](da_computer* x) { return x == c; });
    da_select_computer(local_computer_get());
    da_rebuild_view_list();
}

void analyse_current() {
    holder* h = nullptr;
    if (!need_holder(h))
        return;
    virt_fs* v = da_get_virt_fs(h);
    if (!v) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    if (!v->entry) {
        v->entry = da_fs_info_get(h, da_cancel_requested, false, h->get_disk(), h->first, h->count);
        v->entry->claimed = 1;
    }
    bool ok = false;
    if (const resizer::MessageRecord* m = da_fs_info_analyse(v->entry, h, false, &ok, false)) {
        da_set_last_message(m);
        da_set_error(DA_ERR_ANALYSIS);
    }
}

da_value check_disk() {
    stddisk* d = nullptr;
    if (!need_disk(d))
        return 0;
    std::vector<holder*> todo;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition() && partition_needs_analysis(h))
            todo.push_back(h);
    const std::uint64_t n = todo.size();
    *da_progress_totals() = {0, n};
    da_value result = 1;
    for (holder* h : todo) {
        bool ok = false;
        da_fs_info_analyse(da_get_virt_fs(h)->entry, h, true, &ok, false);
        if (da_cancel_requested()) {
            result = 0;
            break;
        }
    }
    da_call_progress_hook(0, 0, n, n);
    *da_progress_totals() = {};
    return result;
}

void next_holder() {
    stddisk* d = nullptr;
    if (!need_disk(d))
        return;
    holder* h = context.current;
    context.current = h && h->get_disk() == d ? h->next : d->holders.first;
}

void next_table_holder() {
    stddisk* d = nullptr;
    if (!need_disk(d))
        return;
    std::vector<holder*> order;
    table_order(d->model_table(), order);
    holder* next = nullptr;
    if (!context.current) {
        next = order.empty() ? nullptr : order.front();
    } else {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == context.current) {
                next = i + 1 < order.size() ? order[i + 1] : nullptr;
                break;
            }
    }
    context.current = next;
}

void next_partition() {
    holder* h = context.current;
    stddisk* d = h ? h->get_disk() : nullptr;
    h = h ? h->next : nullptr;
    for (;;) {
        while (!h) {
            d = next_disk_of(nullptr, d);
            if (!d) {
                context.current = nullptr;
                return;
            }
            h = d->holders.first;
        }
        if (h->is_partition()) {
            da_select_holder(h);
            return;
        }
        h = h->next;
    }
}

void next_view_holder() {
    holder* h = context.current && context.current->in_enumeration ? context.current->enum_next
                                                                   : holder_enumeration_result().first;
    while (h && h->get_disk() && skipped_disk(h->get_disk()))
        h = h->enum_next;
    da_select_holder(h);
}

void next_disk(da_value argument) {
    da_computer* only = da_current_computer();
    if (argument)
        only = da_find_computer(context.view.computer);
    stddisk* d = next_disk_of(only, da_current_disk());
    if (d)
        da_select_disk(d);
    else
        context.disk = 0, context.current = nullptr;
}

void set_view_option(std::uint32_t code, da_value argument) {
    da_view_options& v = context.view;
    const auto u32 = static_cast<std::uint32_t>(argument);
    bool rebuild = true;
    switch (code) {
    case DA_VIEW_FREE_SPACE: v.free_space = argument != 0; break;
    case DA_VIEW_COMPUTER: v.computer = u32; break;
    case DA_VIEW_DESCENDING: v.descending = argument != 0; break;
    case DA_ENUM_DISK: v.disk = argument; break;
    case DA_LETTER_SCHEME:
        v.letter_scheme = u32;
        rebuild = !v.by_number && v.sort == 1;
        break;
    case DA_VIEW_SORT: v.sort = u32; break;
    case DA_VIEW_BY_NUMBER: v.by_number = argument != 0; break;
    case DA_NUMBER_SCHEME:
        v.number_scheme = u32;
        rebuild = v.by_number && v.sort == 1;
        break;
    case DA_VIEW_HIDE_SPECIAL: v.hide_special = argument != 0; break;
    default: break;
    }
    if (rebuild)
        da_rebuild_view_list();
}

void lock_volume(da_command_outcome& r) {
    holder* h = nullptr;
    if (!need_holder(h))
        return;
    vol_handler* v = h->volume();
    if (!h->is_partition() || !v) {
        da_set_error(DA_ERR_HOLDER);
        return;
    }
    if (!r.argument) {
        h->unlock_volume(LOCK_WRITE | LOCK_CHECK);
        return;
    }
    // A check made before the volume changed must not survive the lock.
    if (virt_fs* record = da_get_virt_fs(h); record && record->entry)
        da_fs_info_needs_analysis(record->entry, h);
    r.result = h->lock_volume(r.argument >= 2 ? LOCK_CHECK : LOCK_WRITE, false) ? 1 : 0;
}

// Runs one command; failures go to the context.
void run(da_command_outcome& r) {
    const std::uint32_t code = r.code;
    const da_value arg = r.argument;
    stddisk* d = nullptr;
    holder* h = nullptr;
    switch (code) {
    case DA_ACTIVE: case DA_DELETE_PARTITION: case DA_WIPE_DISK: case DA_COPY_DISK: case DA_COPY_GEOMETRY:
    case DA_COPY_BOOT_TRACK: case DA_HIDE: case DA_LABEL: case DA_DISK_STATE2: case DA_LETTER:
    case DA_PARTITION_TYPE: case DA_QUEUE_USER_OPERATION: case DA_WIPE_PARTITION: case DA_ENTRY_INDEX:
        da_disk_operation(r);
        return;
    case DA_EDIT_PARTITION: case DA_EDIT_PARTITION_RAW: case 11: case 12: case 13:
        da_edit_begin(r);
        return;
    case DA_END_EDIT: da_edit_end(r); return;
    case DA_SAVE_VIEW_OPTIONS: case DA_POP_SETTING: case DA_PUSH_SETTING: case DA_REBUILD:
        da_settings_command(r);
        return;
    case DA_RUN_IMAGE_JOB: case DA_OPEN_IMAGE_COMPUTER: da_image_command(r); return;
    case DA_COMPUTER_PATH: case DA_DISK_PATH: case DA_HOLDER_PATH: case DA_OBJECT_PATH:
        da_path_command(r);
        return;
    case DA_NEXT_IMAGE_INDEX: case DA_IMAGE_INDEX: case DA_IMAGE_SPEED:
        if (!da_is_image_computer(da_current_computer()))
            da_set_error(DA_ERR_NO_COMPUTER);
        return;
    case DA_CLEAR_MARKS: clear_marks(); return;
    case DA_IMAGE_COMPUTER: {
        da_computer* c = da_current_computer();
        do
            c = da_next_computer(c);
        while (c && !da_is_image_computer(c));
        da_select_computer(c);
        return;
    }
    case DA_LOCAL_COMPUTER: da_select_computer(local_computer_get()); return;
    case DA_NO_COMPUTER: da_select_computer(nullptr); return;
    case DA_DESIGNATED_DISK: {
        da_computer* c = da_current_computer();
        if (!c) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return;
        }
        if (!c->designated)
            da_set_error(DA_ERR_NO_DISK);
        if (c->designated)
            da_select_disk(c->designated);
        else
            context.disk = 0, context.current = nullptr;
        return;
    }
    case DA_NEXT_HOLDER: next_holder(); return;
    case DA_NEXT_PARTITION: next_partition(); return;
    case DA_NEXT_TABLE_HOLDER: next_table_holder(); return;
    case DA_INIT_COMPUTER: init_computer(r); return;
    case DA_IMAGE_JOB_RESET: context.image_job = da_image_job_state{}; return;
    case DA_ANALYSE: analyse_current(); return;
    case DA_CLOSE_COMPUTER: close_computer(); return;
    case DA_CHECK_DISK: r.result = check_disk(); return;
    case DA_MARK:
        if (!need_holder(h))
            return;
        if (!h->get_disk()) {
            da_set_error(DA_ERR_HOLDER);
            return;
        }
        h->marked = 1;
        h->get_disk()->marked = 1;
        return;
    case DA_APPLY_RECORDED_EDIT: {
        context.recording = 0;
        da_context::recorded_value saved[26];
        std::copy(std::begin(context.recorded), std::end(context.recorded), saved);
        for (auto& v : context.recorded)
            v = {};
        for (std::uint32_t i = 0; i < 26; ++i)
            if (saved[i].set)
                da_command(67 + i, saved[i].value);
        return;
    }
    case DA_NEXT_VIEW_HOLDER: next_view_holder(); return;
    case DA_COMPUTER: {
        da_computer* c = da_find_computer(static_cast<std::uint32_t>(arg));
        da_select_computer(c);
        if (!c)
            da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    case DA_PARTITION_NUMBER:
        if (!need_disk(d))
            return;
        if (arg == 0)
            context.current = nullptr;
        else
            select_or_fail(da_find_partition_number(d, static_cast<std::uint32_t>(arg), 0), DA_ERR_HOLDER);
        log_as_holder(r);
        return;
    case DA_DISK:
        if (arg == 0) {
            context.disk = 0;
            context.current = nullptr;
            return;
        }
        select_disk_or_none(da_find_disk(arg));
        return;
    case DA_DISK_NUMBER: {
        da_computer* c = da_current_computer();
        if (!c) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return;
        }
        select_disk_or_none(c->disks.nth(static_cast<std::size_t>(arg)));
        return;
    }
    case DA_DISK_USER_WORD:
        if (need_disk(d))
            d->user_word = static_cast<std::uint32_t>(arg);
        return;
    case DA_DISK_RESERVED:
        d = arg ? disk_by_reserved_value(da_current_computer(), static_cast<std::uint32_t>(arg)) : nullptr;
        if (d)
            da_select_disk(d);
        else
            context.disk = 0, context.current = nullptr;
        log_as_disk(r);
        return;
    case DA_INCLUDE_DESIGNATED_DISK: context.include_designated = arg != 0; return;
    case DA_HOLDER_AT: {
        if (!need_disk(d))
            return;
        if (context.edit.open && !context.unlogged) {
            da_command_outcome end{DA_END_EDIT, 0};
            da_edit_end(end);
        }
        holder* found = nullptr;
        for (holder* x = d->holders.first; x && !found; x = x->next)
            if (x->count && arg >= x->first && arg <= x->last())
                found = x;
        select_or_fail(found, DA_ERR_HOLDER);
        return;
    }
    case DA_PARTITION:
        // The address is checked against the model before it is used.
        if (arg == 0)
            context.current = nullptr;
        else
            select_or_fail(da_find_partition(arg), DA_ERR_HOLDER);
        return;
    case DA_HOLDER:
        if (arg == 0)
            context.current = nullptr;
        else if (arg == 1)
            select_or_fail(context.edit.open ? context.edit.edit_holder : nullptr, DA_ERR_HOLDER);
        else
            select_or_fail(da_find_holder_identity(static_cast<std::uint32_t>(arg)), DA_ERR_HOLDER);
        return;
    case DA_CHECKPOINT: return;
    case DA_SELECT_NO_IMAGE:
        da_select_computer(nullptr);
        da_set_error(DA_ERR_NO_COMPUTER);
        r.code = DA_COMPUTER;
        r.argument = 0;
        return;
    case DA_HOLDER_BY_LETTER: {
        const auto* text = reinterpret_cast<const char16_t*>(arg);
        da_computer* c = da_current_computer();
        select_or_fail(c && text ? da_computer_holder_by_id(c, text) : nullptr, DA_ERR_HOLDER);
        log_as_holder(r);
        return;
    }
    case DA_TABLE_ENTRY: {
        if (!need_holder(h))
            return;
        decoded_entry* e = h->entries();
        select_or_fail(e && arg < 4 ? e[arg].target : nullptr, DA_ERR_HOLDER);
        return;
    }
    case DA_PARTITION_TAG: {
        if (!need_holder(h))
            return;
        virt_fs* v = h->is_partition() ? da_get_virt_fs(h) : nullptr;
        if (v)
            v->tag = static_cast<std::uint32_t>(arg);
        else
            da_set_error(DA_ERR_HOLDER);
        return;
    }
    case DA_EDIT_INHERIT: case DA_EDIT_FS: case DA_EDIT_DISK: case DA_EDIT_PLACE: case DA_FIRST_SECTOR:
    case DA_EDIT_ALLOW_GROW: case DA_EDIT_BLOCK_SIZE: case DA_EDIT_LARGE_CLUSTERS: case DA_EDIT_RESERVED_SECTORS:
    case DA_EDIT_FAT_COUNT: case DA_FS_INDEX: case DA_EDIT_BYTES_PER_INODE: case DA_EDIT_MOVE_FROM:
    case DA_EDIT_COPY_FROM: case DA_EDIT_MERGE_NAME: case DA_EDIT_EXACT_START: case DA_EDIT_EXT2_FILETYPE:
    case DA_EDIT_EXT2_LARGE_FILES: case DA_EDIT_EXT2_SPARSE: case DA_EDIT_PRIMARY: case DA_EDIT_ROOT_ENTRIES:
    case DA_SECTOR_COUNT: case DA_EDIT_PLACEMENT:
        da_edit_value(r);
        return;
    case DA_IMAGE_JOB: context.image_job.value = arg; return;
    case DA_IMAGE_JOB_RUN:
        if (!arg)
            da_set_error(DA_ERR_NO_JOB);
        else
            da_image_command(r);
        return;
    case DA_IMAGE_JOB_VIEW: context.image_job_view = arg != 0; return;
    case DA_IMAGE_JOB_TEXT: context.image_job.text = arg; return;
    case DA_IMAGE_JOB_ADD:
        if (!arg)
            da_set_error(DA_ERR_NO_JOB);
        else
            context.image_job.object = arg;
        return;
    case DA_IMAGE_JOB_WORD: context.image_job.word = static_cast<std::uint32_t>(arg); return;
    case DA_IMAGE_JOB_HOLDER: {
        local_computer* c = local_computer_get();
        if (!c) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return;
        }
        const auto* text = reinterpret_cast<const char16_t*>(arg);
        context.image_job.holder = reinterpret_cast<da_value>(text ? da_computer_holder_by_id(c, text) : nullptr);
        return;
    }
    case DA_HOLDER_CLIENT_WORD:
        if (need_holder(h))
            h->set_client_word(static_cast<std::uint32_t>(arg));
        return;
    case DA_VERIFY_MODE: context.verify = arg != 0; return;
    case DA_LOCK_DISK:
        if (!need_disk(d))
            return;
        if (arg)
            r.result = da_lock_disk_volumes(d, LOCK_WRITE, nullptr, false) ? 1 : 0;
        else
            da_unlock_disk_volumes(d, LOCK_WRITE | LOCK_DISMOUNT | LOCK_CHECK, nullptr);
        return;
    case DA_DISK_LETTERS_ALONE:
        if (!need_disk(d))
            return;
        d->set_letters_alone(static_cast<std::uint8_t>(arg));
        recheck_tables(d->computer, nullptr);
        da_refresh_holders(true);
        return;
    case DA_NEXT_DISK: next_disk(arg); return;
    case DA_ERROR: context.error = static_cast<std::uint32_t>(arg); return;
    case DA_LOCK_VOLUME: lock_volume(r); return;
    case DA_HOLDER_SWITCH:
        if (need_holder(h) && !h->is_partition())
            h->hint(static_cast<int>(arg));
        return;
    case DA_NO_LOCK_REFRESH: context.no_lock_refresh = arg != 0; return;
    case DA_NO_COMMIT_NOTICE: context.no_commit_notice = arg != 0; return;
    case DA_VIEW_THIRD_COPY: context.view_third = arg != 0; return;
    case DA_VIEW_PENDING_OPERATION:
        if (arg && !context.pending_view)
            da_rebuild_if_needed(1);
        context.pending_view = arg != 0;
        return;
    case DA_PENDING_ITERATOR:
        if (arg == 0)
            context.pending_iterator = da_pending_first();
        else if (context.pending_iterator)
            context.pending_iterator = context.pending_iterator->next;
        return;
    case DA_VIEW_SECOND_COPY: context.view_second = arg != 0; return;
    case DA_VIEW_ON_DISK: context.view_on_disk = arg != 0; return;
    case DA_PROGRESS_TOTAL: da_set_progress_total(arg); return;
    case DA_WATCH_DISK_CHANGES:
        if (arg)
            da_disk_changes_enter();
        else
            da_disk_changes_leave();
        return;
    case DA_VIEW_FREE_SPACE: case DA_VIEW_COMPUTER: case DA_VIEW_DESCENDING: case DA_ENUM_DISK:
    case DA_LETTER_SCHEME: case DA_VIEW_SORT: case DA_VIEW_BY_NUMBER: case DA_NUMBER_SCHEME:
    case DA_VIEW_HIDE_SPECIAL:
        set_view_option(code, arg);
        return;
    case DA_RECORD_EDIT:
        for (auto& v : context.recorded)
            v = {};
        context.recording = arg != 0;
        return;
    case DA_UNLOGGED: context.unlogged = arg != 0; return;
    case DA_CLIENT_WORD1: context.client_words[0] = static_cast<std::uint32_t>(arg); return;
    case DA_CLIENT_WORD2: context.client_words[1] = static_cast<std::uint32_t>(arg); return;
    default:
        r.known = false;
        da_set_error(DA_ERR_UNKNOWN_CODE);
        return;
    }
}

}  // namespace

// --- the two entry points ------------------------------------------------------------------------

da_value da_command(std::uint32_t code, da_value argument) {
    if (code == DA_CANCEL) {
        // Set from any thread: touches the flag and nothing else.
        da_set_cancel(argument != 0);
        return 0;
    }
    context.error = DA_OK;
    da_set_cancel(false);
    if (context.verify && code != DA_VERIFY_MODE) {
        if (da_get_value(code) != argument)
            context.error = DA_ERR_VERIFY;
        return 0;
    }
    if (context.recording && in(code, 67, 92))
        context.recorded[code - 67] = {1, argument};
    da_command_outcome r;
    r.code = code;
    r.argument = argument;
    // Failures leave the front as error numbers, never as exceptions: one
    // that escapes a command (memory ran out) fails the command.
    try {
        run(r);
    } catch (...) {
        context.error = DA_ERR_OPERATION;
        return 0;
    }
    if (r.known && !r.no_log && log_append && da_code_is_loggable(r.code) && da_logging_allowed())
        return log_append(r.code, r.argument);
    return r.result;
}

da_value da_get_value(std::uint32_t code) {
    if (code != DA_ERROR)
        context.error = DA_OK;
    if (is_computer_code(code)) {
        da_computer* c = da_current_computer();
        if (!c) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return code == DA_IMAGE_INDEX ? static_cast<da_value>(-1) : 0;
        }
        return computer_property(code, c);
    }
    if (is_disk_code(code)) {
        stddisk* d = da_current_disk();
        if (!d) {
            da_set_error(DA_ERR_NO_DISK);
            return 0;
        }
        return disk_property(code, d);
    }
    da_value value = 0;
    if (context_property(code, &value))
        return value;
    if (!is_holder_read(code) && !is_edit_read(code) && code != DA_DISK && code != DA_PARTITION &&
        code != DA_QUEUE_USER_OPERATION && code != DA_OBJECT_PATH) {
        da_set_error(DA_ERR_UNKNOWN_CODE);
        return 0;
    }
    if (context.pending_view || context.image_job_view) {
        // Only the current selection answers these.
        if (code == DA_DISK || code == DA_PARTITION || code == DA_OBJECT_PATH || code == DA_IS_EDIT_HOLDER ||
            is_edit_read(code)) {
            da_set_error(DA_ERR_UNKNOWN_CODE);
            return 0;
        }
        return selection_property(code);
    }
    if (selection_context_property(code, &value))
        return value;
    if (is_edit_read(code))
        return edit_property(code);
    return holder_property(code);
}

// --- context ------------------------------------------------------------------------------------

da_context& da_ctx() { return context; }

void da_context_reset() {
    da_pending_clear();
    context.~da_context();
    new (&context) da_context();
    da_set_cancel(false);
}

bool da_code_is_loggable(std::uint32_t code) { return !in(code, 22, 29) && !in(code, 95, 137); }

bool da_logging_allowed() {
    return !context.sizing && !context.real && !context.unlogged && !context.pending_view && !context.image_job_view;
}

void da_set_log_append(da_log_append_fn fn) { log_append = fn; }
da_log_append_fn da_get_log_append() { return log_append; }

void da_set_log_counters(da_count_fn length, da_count_fn depth) {
    log_length = length;
    stack_depth = depth;
}

da_computer* da_current_computer() { return context.computer ? da_find_computer(context.computer) : nullptr; }

stddisk* da_current_disk() {
    stddisk* d = context.disk ? da_find_disk(context.disk) : nullptr;
    return d;
}

holder* da_current_holder() { return context.current; }

void da_select_computer(da_computer* c) {
    context.computer = c ? c->id : 0;
    context.image_index = -1;  // an image computer's own index once those exist
}

void da_select_disk(stddisk* d) {
    context.disk = d ? d->handle() : 0;
    context.current = nullptr;
    if (d && d->computer)
        da_select_computer(d->computer);
}

void da_select_holder(holder* h) {
    if (h && h->get_disk()) {
        da_select_disk(h->get_disk());
    }
    context.current = h;
}

void da_set_error(std::uint32_t error) { context.error = error; }

void da_set_last_message(const resizer::MessageRecord* message) { context.last_message = message; }

std::uint32_t da_context_init_flags() { return context.init_flags; }

std::uint32_t da_image_job_word() { return context.image_job.word; }

void da_rebuild_view_list() {
    const da_view_options& v = context.view;
    holder_filter f;
    f.exclude_free_space = !v.free_space;
    f.include_logical_tables = !v.hide_special;
    f.descending = v.descending;
    f.by_number = v.by_number;
    f.computer_id = v.computer;
    f.disk_handle = v.disk;
    f.letter_scheme = v.letter_scheme;
    f.number_scheme = v.number_scheme;
    f.order = v.sort;
    da_set_holder_filter(&f);
}

void da_pending_iterator_reset() { context.pending_iterator = nullptr; }

bool da_is_image_computer(const da_computer*) { return false; }

std::uint64_t da_volume_change_stamp(const vol_handler*) { return 0; }

const resizer::MessageRecord* da_image_analyse(da_fs_info*, holder*) { return nullptr; }
