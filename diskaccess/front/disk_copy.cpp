// The disk copy: the partition layout of one disk and every partition on it
// copied onto the current disk. In the model the target takes a copy of the
// source's table chain and each partition a record made from its source's;
// in real mode each partition is copied (or formatted) by the resizer and the
// table sectors are copied last, so a target stopped halfway is emptied again
// and never shows tables over partitions that were not written.
//
// A disk of an image computer is copied from its image: its tables come
// through its plain twin, each partition is restored by the image, and the
// image writes the rest of the disk.
#include "front/disk_copy.h"

#include "front/write_guard.h"

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "diskaccess/da_param.h"
#include "diskaccess/disk.h"
#include "front/disk_operations.h"
#include "diskaccess/front.h"
#include "front/partition_edit.h"
#include "front/fs_info.h"
#include "tables/holder_list.h"
#include "tables/holder_search.h"
#include "tables/table_entry.h"
#include "diskaccess/holder_chain.h"
#include "diskaccess/hooks.h"
#include "front/pending.h"
#include "tables/table_check.h"
#include "tables/volume_lock.h"
#include "resizer/entry_points.h"
#include "front/front_context.h"
#include "front/front_selection.h"
#include "front/image_computer.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// Pending codes of the partitions a disk copy makes.
constexpr std::uint32_t PENDING_COPY_PARTITION = 69;
constexpr std::uint32_t PENDING_FORMAT_PARTITION = 13;

bool in_real_mode() { return da_ctx().real != 0; }
bool in_sizing_mode() { return da_ctx().sizing != 0; }

std::unique_ptr<da_holder_copy> holder_copy_of(const holder* h) {
    return h ? std::make_unique<da_holder_copy>(h) : nullptr;
}

// A target partition's record kept aside while the target is emptied: the
// source's tables name its place but the source holds no partition there.
struct set_aside {
    std::unique_ptr<virt_fs> record;
    std::uint8_t letter = 0;
    da_sector first = 0;
};

std::vector<holder*> partitions_of(stddisk* d) {
    std::vector<holder*> list;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_partition())
            list.push_back(h);
    return list;
}

holder* source_partition_at(stddisk* source, const holder* target) {
    for (holder* h = source->holders.first; h; h = h->next)
        if (h->is_partition() && h->first == target->first && h->count <= target->count)
            return h;
    return nullptr;
}

bool source_lists_place(stddisk* source, da_sector first, da_sector count) {
    for (holder* h = source->holders.first; h; h = h->next)
        if (h->is_partition() && h->first == first && h->count == count)
            return true;
    return false;
}

// Whether everything the source's tables describe lies on the target.
bool fits_on(stddisk* target, holder* source_root) {
    bool fits = true;
    for_each_in_chain(source_root, [&](holder* h) {
        if (h != source_root && h->count && h->last() > target->last_sector)
            fits = false;
    });
    return fits;
}

void end_edit_on(const stddisk* d) {
    const da_partition_edit& edit = da_ctx().edit;
    if (!edit.open)
        return;
    const stddisk* edited = edit.edit_holder ? edit.edit_holder->get_disk() : da_find_disk(edit.disk);
    if (edited && edited != d)
        return;
    da_command_outcome end{DA_END_EDIT, 0};
    da_edit_end(end);
}

// The same analysis with checking as the disk check, not stopped by a cancel.
void analyse_source(stddisk* source) {
    for (holder* h = source->holders.first; h; h = h->next) {
        if (!h->is_partition())
            continue;
        virt_fs* v = da_get_virt_fs(h);
        if (!v || !v->entry || v->entry->image_holder || !da_fs_info_needs_analysis(v->entry, h))
            continue;
        bool ok = false;
        da_fs_info_analyse(v->entry, h, true, &ok, false);
    }
}

std::vector<set_aside> take_set_aside_records(stddisk* source, holder* tables, stddisk* target) {
    std::vector<set_aside> list;
    for_each_in_chain(tables, [&](holder* e) {
        if (e == tables || source_lists_place(source, e->first, e->count))
            return;
        for (holder* t = target->holders.first; t; t = t->next) {
            if (!t->is_partition() || t->first != e->first || t->count != e->count)
                continue;
            virt_fs* v = da_get_virt_fs(t);
            if (!v)
                continue;
            set_aside kept;
            kept.record.reset(static_cast<virt_fs*>(v->clone().release()));
            kept.record->entry = nullptr;  // the entry goes with the emptied partition
            kept.record->extent_first = t->first;
            kept.record->extent_size = t->count;
            kept.letter = t->letter();
            kept.first = t->first;
            t->set_user_data(nullptr);
            list.push_back(std::move(kept));
        }
    });
    return list;
}

set_aside* set_aside_at(std::vector<set_aside>& list, da_sector first) {
    for (set_aside& s : list)
        if (s.first == first)
            return &s;
    return nullptr;
}

std::uint8_t copied_letter_or_none(std::uint8_t letter) { return letter >= 'C' && letter <= 'Z' ? letter : 0; }

// A letter that another partition holds gives way to the lowest free one.
std::uint8_t take_letter(da_computer* c, std::uint8_t letter) {
    if (!c || !letter)
        return letter;
    if (!(c->free_letters & (1u << (letter - 'C')))) {
        letter = 0;
        for (std::uint8_t l = 'C'; l <= 'Z'; ++l)
            if (c->free_letters & (1u << (l - 'C'))) {
                letter = l;
                break;
            }
    }
    if (letter)
        c->free_letters &= ~(1u << (letter - 'C'));
    return letter;
}

struct copy_failure {
    const resizer::MessageRecord* message = nullptr;
    std::uint32_t identity = 0;
};

// One partition of the target. Returns false when the resizer failed.
bool copy_one(stddisk* source, stddisk* target, holder* t, std::vector<set_aside>& aside,
              resizer::ProgressFn progress, copy_failure& failure) {
    holder* src = source_partition_at(source, t);
    set_aside* kept = src ? nullptr : set_aside_at(aside, t->first);
    const bool no_letter = t->hidden_state() != HIDDEN_NONE || !da_type_takes_letter(t->type());
    std::unique_ptr<virt_fs> record;
    std::uint8_t letter = 0;
    if (kept && kept->record) {
        record = std::move(kept->record);
        letter = no_letter ? 0 : copied_letter_or_none(kept->letter);
    } else {
        virt_fs* source_record = src ? da_get_virt_fs(src) : nullptr;
        da_fs_info* source_info = source_record ? source_record->entry : nullptr;
        resizer::PartitionOptions options;
        options.keepBootSector = 1;
        options.progress = progress;
        if (!source_info)
            options.fsIndex = da_fs_index_for_type(t->type());
        da_fs_info* entry = source_info;
        if (in_real_mode()) {
            da_call_operation_hook(source_info ? PENDING_COPY_PARTITION : PENDING_FORMAT_PARTITION);
            da_fs_info* made = da_fs_info_get(nullptr, da_cancel_requested, false, target, t->first, t->count);
            // The entry may be an old one of the target at the same place: nothing of it stays.
            made->params = source_info ? source_info->params : resizer::PartitionParameters{};
            made->letters = source_info ? source_info->letters : decltype(made->letters){};
            made->letter_words = source_info ? source_info->letter_words : decltype(made->letter_words){};
            made->numbers = source_info ? source_info->numbers : decltype(made->numbers){};
            made->disk_name = source_info ? source_info->disk_name : 0;
            if (!source_info) {
                made->letters.fill(NO_LETTER);
                made->numbers.fill(NO_NUMBER);
            }
            made->params.disk = target;
            made->params.sectorSize = target->sector_size;
            made->params.start = t->first;
            made->params.partitionSize = t->count;
            made->params.cancelFlag = da_cancel_requested;
            const resizer::MessageRecord* message = nullptr;
            if (archive_holder* image_partition = da_as_image_holder(src)) {
                std::uint8_t modified = 0;
                message = da_image_restore(image_partition, made->params, options, &modified);
            } else if (source_info) {
                // A file system the analysis could not read is copied sector by sector.
                options.fsIndex = source_info->params.lastError ? 0 : source_info->params.fsIndex;
                std::uint8_t modified = 0;
                message = resizer::CopyPartition(&made->params, &source_info->params, &options, &modified);
                if (message == resizer::msg::ResizeImpossible && options.fsIndex != 0 &&
                    source_info->params.start == t->first && source_info->params.partitionSize == t->count) {
                    // A file system the resizer cannot copy, going to the same place
                    // and size: a copy of every sector is the same file system.
                    options.fsIndex = 0;
                    message = resizer::CopyPartition(&made->params, &source_info->params, &options, &modified);
                    if (!message) {
                        made->params = source_info->params;
                        made->params.disk = target;
                        made->params.cancelFlag = da_cancel_requested;
                    }
                }
            } else {
                message = resizer::FormatPartition(&made->params, &options);
            }
            if (message) {
                da_fs_info_drop_range(target, t->first, t->count);
                failure.message = message;
                failure.identity = src ? src->identity() : 0;
                return false;
            }
            made->claimed = 1;
            entry = made;
        }
        record = std::make_unique<virt_fs>();
        record->options.fsIndex = source_record ? source_record->options.fsIndex : options.fsIndex;
        record->entry = entry;
        if (entry)
            record->params = entry->params;
        record->params.disk = target;
        record->params.sectorSize = target->sector_size;
        record->params.start = t->first;
        record->params.partitionSize = t->count;
        if (!in_real_mode() && !source_info) {
            record->params.fsIndex = options.fsIndex;
            resizer::CalculateNewParameters(&record->params, &options);
        }
        record->extent_first = t->first;
        record->extent_size = t->count;
        if (src) {
            const da_computer* c = target->computer;
            letter = copied_letter_or_none(src->letter_in_scheme(c ? c->scheme : 7));
        } else {
            letter = no_letter ? 0 : 'C';
        }
    }
    letter = take_letter(target->computer, letter);
    record->letter = letter;
    record->explicit_letter = no_letter ? letter != 0 : letter == 0;
    da_set_virt_fs(t, std::move(record));
    t->set_letter(letter, in_real_mode());
    return true;
}

// The table sectors of the source (its first track and every logical
// table), sector by sector; a sector that cannot be read is not written,
// and either failure fails the copy.
bool copy_table_areas(stddisk* source, stddisk* target) {
    std::vector<std::uint8_t> sector(source->sector_size);
    bool written = true;
    for (const sector_extent& e : table_extents(source))
        for (da_sector s = e.first; s < e.first + e.count && s <= target->last_sector; ++s)
            if (!source->op(DISK_OP_READ, s, sector.data(), 1, nullptr) ||
                !target->op(DISK_OP_WRITE, s, sector.data(), 1, nullptr))
                written = false;
    return written;
}

}  // namespace

void da_copy_disk(da_command_outcome& r) {
    stddisk* target = da_current_disk();
    if (!target) {
        da_set_error(DA_ERR_NO_DISK);
        return;
    }
    if (!target->is_writable()) {
        da_set_error(DA_ERR_NOT_WRITABLE);
        return;
    }
    stddisk* source = da_find_disk(r.argument);
    // An image's disk shows its tables through its plain twin.
    archive_disk* image_disk = da_as_image_disk(source);
    archive_computer* image_computer = image_disk ? da_as_image_computer(image_disk->computer) : nullptr;
    stddisk* table_source = image_disk ? image_disk->plain_twin() : source;
    // A disk copied onto itself would be emptied before it is read, and a
    // layout that does not fit would be written past the target's end.
    if (!source || source == target || !table_source || !source->has_tables() ||
        source->sector_size != target->sector_size || !table_source->model_table() ||
        !fits_on(target, table_source->model_table())) {
        da_set_error(DA_ERR_UNSUITABLE_DISK);
        return;
    }
    if (da_refuse_overlay_target(target, DA_COPY_DISK))
        return;

    da_lock_disk_volumes(source, LOCK_DISMOUNT, nullptr, true);
    end_edit_on(source);
    analyse_source(source);

    std::vector<set_aside> aside = take_set_aside_records(source, table_source->model_table(), target);

    // The copy writes the whole target: looked at just before it is
    // emptied, and written under that guard to the end of the copy.
    std::optional<da_device_use_scope> guard;
    if (in_real_mode()) {
        guard.emplace();
        if (!da_front_may_write(
                da_ask_before_write(*guard, target, 0, target->last_sector + 1, da_disk_object(target))))
            return;
    }
    da_empty_disk(target, 0, false);
    if (owned_holder* model = target->model_table_ref()) {
        target->clear_holders();
        model->reset();
        *model = copy_table_chain(target, static_cast<table_holder*>(table_source->model_table()));
    }
    recheck_tables(target->computer, nullptr);
    da_set_last_message(nullptr);

    const resizer::ProgressFn progress = da_get_step_progress_hook();
    const auto stopped = [] { return in_real_mode() && da_cancel_requested(); };
    copy_failure failure;
    if (!stopped())
        for (holder* t : partitions_of(target))
            if (!copy_one(source, target, t, aside, progress, failure))
                break;

    recheck_tables(target->computer, nullptr);
    if (in_sizing_mode())
        for (holder* t : partitions_of(target)) {
            if (holder* src = source_partition_at(source, t))
                da_estimate_operation(PENDING_COPY_PARTITION, holder_copy_of(src), holder_copy_of(t), nullptr,
                                      da_as_image_holder(src) ? 1 : 0, 0);
            else if (!set_aside_at(aside, t->first))
                da_estimate_operation(PENDING_FORMAT_PARTITION, nullptr, holder_copy_of(t), nullptr, 0, 0);
        }
    aside.clear();

    if (!stopped() && !failure.message) {
        da_image_object* image = image_computer ? image_computer->image() : nullptr;
        if (in_sizing_mode()) {
            const std::uint64_t sectors =
                image ? image->disk_image_sectors(image_disk->section) : extent_total(table_extents(table_source));
            da_estimate_operation(DA_COPY_DISK, da_first_holder_copy(source), holder_copy_of(target->model_table()), nullptr,
                                  sectors, 0);
        }
        if (in_real_mode()) {
            da_call_operation_hook(DA_COPY_DISK);
            if (image) {
                // The image writes what lies outside the partitions; a
                // failure is the copy's failure.
                const resizer::MessageRecord* m = image->write_disk_image(image_disk->section, target, progress);
                if (m) {
                    da_set_last_message(m);
                    if (m->code != resizer::kCodeCancelled)
                        da_set_error(DA_ERR_OPERATION);
                }
            } else if (!copy_table_areas(table_source, target)) {
                da_set_error(DA_ERR_OPERATION);
            }
            read_signature(target);
        }
    }

    if (stopped() || failure.message) {
        da_empty_disk(target, 0, false);
        if (failure.message && failure.message->code != resizer::kCodeCancelled) {
            da_set_last_message(failure.message);
            da_call_error_hook(source->handle(), failure.identity, DA_COPY_DISK, failure.message->code,
                               failure.message->text, 0);
            da_set_error(DA_ERR_OPERATION);
        }
    }
}
