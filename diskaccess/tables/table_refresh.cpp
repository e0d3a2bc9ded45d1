/*
 * Keeps two table chains per disk in step, the model and the real one, by rereading the disk or by
 * copying one chain over the other. table_refresh rereads the disks that need it, compares, and
 * discards the real chain where the disk has changed, so that a later loop copies it again from
 * the model. The holder list links holders that the chains own, so clear_holders comes before a
 * chain is dropped. Once the chains are settled, recheck_tables runs for the whole computer and
 * the copy lists are then rebuilt from disk->holders.
 */
#include "tables/table_refresh.h"

#include "disk/computer.h"
#include "disk/volume.h"
#include "tables/holder_list.h"
#include "tables/table_check.h"
#include "tables/table_reread.h"
#include "tables/table_walker.h"

#include <vector>

namespace {

// Entries of two chains, in walk order: (first, count) of every holder.
std::vector<sector_extent> chain_shape(stddisk* disk, owned_holder* slot) {
    std::vector<sector_extent> shape;
    ptable_walker w;
    // The walker creates a holder for a filled entry that has none and reads its sector, so the
    // chains compared here have to be loaded already.
    ptable_walker_init(&w, disk, WALK_EXISTING, slot);
    do {
        if (ptable_walker_visit(&w))
            break;
        // In the pass that skips an entry its type is 0 although the slot still yields the holder;
        // testing the type keeps a holder from being listed twice.
        if (holder* h = ptable_walker_holder(&w))
            if (w.type != 0)
                shape.push_back({h->first, h->count});
    } while (ptable_walker_next(&w));
    return shape;
}

// Links h in at the tail and overwrites both of its links, so h must not be in another list.
void append_copy(holder_list& list, holder* h) {
    h->prev = list.last;
    h->next = nullptr;
    (list.last ? list.last->next : list.first) = h;
    list.last = h;
}

// Freeing the root frees the whole chain, because each entry's target owns the holder below it. A
// null slot is accepted.
void drop_chain(owned_holder* slot) {
    if (slot)
        slot->reset();
}

// Identity is left out: a chain read anew gives its partitions new identities, so only place and
// type can match across a reread.
bool same_partition(holder* a, holder* b) {
    return a->first == b->first && a->count == b->count && a->type() == b->type();
}

// Every partition of the real tables gets a volume from the mount manager;
// the model's partition of the same identity shares it and gives the letter.
void give_volumes(da_computer* computer) {
    if (!da_get_volume_mounter())
        return;
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!d->valid)
            continue;
        owned_holder* real = d->real_table_ref();
        if (!real)
            continue;
        // Partitions that already have a volume are passed over, so a repeated call only adds the
        // volumes still lacking.
        for_each_in_chain(real->get(), [&](holder* h) {
            if (!h->is_partition() || h->volume())
                return;
            vol_handler* made = computer->new_volume();
            if (!made)
                return;
            std::shared_ptr<vol_handler> volume(made);
            volume->attach_to_disk(d, h->first);
            // Counted from the volume's own start: 2048 sectors give 2047. An empty partition
            // gives 0 instead of wrapping around below zero.
            volume->last_sector = h->count ? h->count - 1 : 0;
            // The first match wins. The start is compared besides the identity, so a partition
            // moved in the model does not share this volume.
            holder* model = nullptr;
            for_each_in_chain(d->model_table(), [&](holder* m) {
                if (!model && m->is_partition() && m->identity() == h->identity() && m->first == h->first)
                    model = m;
            });
            // The real partition's letter comes first; the model's is taken only when that one is
            // outside C to Z. If both are, no letter is set before binding.
            std::uint8_t letter = h->letter_in_scheme(7);
            if (model && (letter < 'C' || letter > 'Z'))
                letter = model->letter_in_scheme(7);
            // The letter is confirmed first: binding lends it to the manager.
            if (letter >= 'C' && letter <= 'Z')
                h->set_letter_byte(letter);
            volume->bind_partition(h);
            h->set_volume(volume);
            if (model && !model->volume()) {
                model->set_volume(volume);
                model->set_letter_byte(h->letter());
            }
        });
    }
}

// Bit 1 of result runs the second half, in which bit 2 there or in refresh_flags has the letters
// assigned. A changed disk sets both; bits the caller passes in count too.
std::uint32_t table_refresh(da_computer* computer, std::uint32_t result, std::uint32_t refresh_flags) {
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!d->valid)
            continue;
        owned_holder* model = d->model_table_ref();
        owned_holder* real = d->real_table_ref();
        if (!model)
            continue;
        bool reread = (d->flags() & DISK_FLAG_REREAD) != 0;
        // Without the flag, a disk is also reread when one of its real partitions has the file
        // system id of a recorded location. That location is updated to the partition's place, and
        // the search stops at the first match.
        if (!reread && real && *real)
            for (fs_location* loc = computer->locations.first; loc && !reread; loc = loc->next)
                for_each_in_chain(real->get(), [&](holder* h) {
                    vol_handler* v = h->volume();
                    if (!reread && v && v->fs_id() && v->fs_id() == loc->fs_id) {
                        loc->disk_handle = d->handle();
                        loc->first = h->first;
                        loc->count = h->count;
                        reread = true;
                    }
                });
        if (!reread)
            continue;
        d->clear_holders();
        // Set aside rather than freed, since a disk found unchanged gets it back below with
        // whatever edits it held.
        owned_holder old_model = std::move(*model);
        d->set_state(0xBB);
        if (!ptable_walk(d, WALK_EXISTING))
            ptable_warn("Partition tables of " + d->device_path + " read again with errors");
        // The same places with other bytes (a type, a boot flag) is another
        // table too: a second read must not find it changed again.
        if (real && *real && chain_shape(d, model) == chain_shape(d, real) &&
            same_tables_on_disk(model->get(), real->get())) {
            // The fresh read is discarded and result is not raised, so this disk alone causes no
            // recheck.
            drop_chain(model);
            *model = std::move(old_model);
            continue;
        }
        // A partition with a file system id that is gone from the new tables is recorded as a
        // location before its chain is freed; the search above looks for that id in a later
        // refresh.
        if (real && *real)
            for_each_in_chain(real->get(), [&](holder* h) {
                vol_handler* v = h->volume();
                if (!h->is_partition() || !v || !v->fs_id())
                    return;
                bool kept = false;
                for_each_in_chain(model->get(), [&](holder* f) {
                    if (f->is_partition() && same_partition(f, h))
                        kept = true;
                });
                if (kept)
                    return;
                for (fs_location* loc = computer->locations.first; loc; loc = loc->next)
                    if (loc->fs_id == v->fs_id())
                        return;
                auto* loc = new fs_location;
                loc->fs_id = v->fs_id();
                loc->disk_handle = d->handle();
                loc->first = h->first;
                loc->count = h->count;
                computer->locations.push_back(loc);
            });
        old_model.reset();
        drop_chain(real);
        // Marks the copy list stale, so the last loop rebuilds it.
        d->set_flags(d->flags() & ~DISK_FLAG_COPIES);
        result |= 3;
    }
    if (result & 1) {
        recheck_tables(computer, nullptr, WALK_EXISTING);
        if ((refresh_flags & 2) || (result & 2)) {
            give_volumes(computer);
            if (computer->assign_mount_letters())
                result |= 2;
        }
        // Fills only the real chains that are empty, such as those dropped above.
        for (stddisk* d = computer->disks.first; d; d = d->next) {
            owned_holder* model = d->model_table_ref();
            owned_holder* real = d->real_table_ref();
            if (!d->valid || !model || !real || *real || !*model)
                continue;
            d->save_state();
            *real = copy_table_chain(d, static_cast<table_holder*>(model->get()));
        }
        // Called again because the chains just copied were still empty at the first call.
        give_volumes(computer);
        recheck_tables(computer, nullptr, WALK_REMOVE_EMPTY);
        for (stddisk* d = computer->disks.first; d; d = d->next)
            if (d->valid && !(d->flags() & DISK_FLAG_COPIES))
                rebuild_copy_list(d);
    }
    return result;
}

}  // namespace

bool read_model_table(stddisk* disk) {
    owned_holder* model = disk ? disk->model_table_ref() : nullptr;
    if (!model)
        return false;
    disk->clear_holders();
    drop_chain(model);
    disk->set_state(0xBB);
    return ptable_walk(disk, WALK_EXISTING);
}

bool refresh_disk_model(stddisk* disk) {
    if (!disk || !disk->computer)
        return false;
    // Only this first check decides the return value; the real chain is made and the tables
    // rechecked even when it reports failure.
    const bool result = check_partition_tables(disk->computer, 0, nullptr);
    owned_holder* model = disk->model_table_ref();
    owned_holder* real = disk->real_table_ref();
    if (model && real && !*real && *model) {
        disk->save_state();
        *real = copy_table_chain(disk, static_cast<table_holder*>(model->get()));
    }
    recheck_tables(disk->computer, nullptr, WALK_REMOVE_EMPTY);
    return result;
}

void real_from_model() {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        bool reread = false;
        for (stddisk* d = c->disks.first; d; d = d->next) {
            owned_holder* model = d->model_table_ref();
            owned_holder* real = d->real_table_ref();
            if (!d->valid || !model || !real || !*model || !*real)
                continue;
            d->clear_holders();
            drop_chain(real);
            if (d->tables_unsure) {
                // A table write failed: what the disk holds is read back,
                // not what the model wanted it to hold.
                d->tables_unsure = false;
                drop_chain(model);
                d->set_state(0xBB);
                if (!ptable_walk(d, WALK_EXISTING))
                    ptable_warn("Partition tables of " + d->device_path + " read back with errors");
                reread = true;
                if (!*model)
                    continue;
            }
            d->save_state();
            *real = copy_table_chain(d, static_cast<table_holder*>(model->get()));
        }
        // The partitions read back are new holders without volumes; they can be bound only now
        // that the real chain exists.
        if (reread)
            give_volumes(c);
        recheck_tables(c, nullptr, WALK_REMOVE_EMPTY);
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->valid)
                rebuild_copy_list(d);
    }
}

void model_from_real() {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (!d->valid)
                continue;
            // Counterpart of the save_state that precedes each copy into the real chain. It runs
            // even for a disk whose chains are then skipped.
            d->restore_state();
            owned_holder* model = d->model_table_ref();
            owned_holder* real = d->real_table_ref();
            if (!model || !real || !*model || !*real)
                continue;
            d->clear_holders();
            drop_chain(model);
            *model = copy_table_chain(d, static_cast<table_holder*>(real->get()));
        }
        recheck_tables(c, nullptr, WALK_REMOVE_EMPTY);
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->valid)
                rebuild_copy_list(d);
    }
}

void rebuild_copy_list(stddisk* disk) {
    if (!disk)
        return;
    holder_list_clear(disk->copies);
    // Reads disk->holders, so that list must be current. Copies are needed because a holder has a
    // single pair of links, already in use there.
    for (holder* h = disk->holders.first; h; h = h->next)
        if (h->is_free_space())
            append_copy(disk->copies, holder_list_keep(disk->copies, holder::plain_copy(*h)));
    // With the flag set, table_refresh leaves this list alone until the disk's tables change.
    disk->set_flags(disk->flags() | DISK_FLAG_COPIES);
}

void install_table_refresh() {
    install_holder_release();
    da_set_table_refresh(table_refresh);
}
