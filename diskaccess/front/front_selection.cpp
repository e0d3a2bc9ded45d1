/*
 * Keeps the context's selection of a computer, disk and holder, and carries out the commands that
 * set it or step through the model. Computer and disk are stored as an id and a handle and looked
 * up on each use, while the holder is stored as a pointer. The da_select functions keep the levels
 * in step: choosing a holder chooses its disk, and choosing a disk chooses its computer and drops
 * the old holder. Walk commands start from the selection and end with an empty one, so calling
 * them again starts over.
 */
#include "front/front_selection.h"

#include "disk/computer.h"
#include "front/front_context.h"
#include "front/image_computer.h"
#include "front/partition_edit.h"
#include "tables/holder_search.h"
#include "tables/holder_enumeration.h"
#include "tables/table_entry.h"

#include <vector>

namespace {

// Walks leave out disks outside the image-index filter and designated disks
// (unless they are asked for).
bool skipped_disk(const stddisk* d) {
    // A designated disk is let through only if the client asked for it and the computer has at
    // least one disk in its list. The index test comes afterwards and applies to designated disks
    // too; -1 means no filter.
    const da_computer* c = d->computer;
    if (c && d == c->designated && !(da_ctx().include_designated && c->disks.first))
        return true;
    const std::int32_t filter = da_ctx().image_index;
    return filter != -1 && da_disk_image_index(d) != filter;
}

// With a null computer the walk covers the disks of all computers. The starting disk need not
// belong to the computer, because disks that do not fit are simply stepped over.
stddisk* next_disk_of(da_computer* only, stddisk* after) {
    stddisk* d = da_next_disk(after);  // none: the first disk of all
    while (d && ((only && d->computer != only) || skipped_disk(d)))
        d = da_next_disk(d);
    return d;
}

// The chain of partition tables in table order: a table, then what its
// entries describe, depth first.
void table_order(holder* h, std::vector<holder*>& out) {
    // A root with entries A and X, where X is a table with entries L and M, comes out as root, A,
    // X, L, M. Empty entries have a null target and add nothing.
    if (!h)
        return;
    out.push_back(h);
    if (decoded_entry* e = h->entries())
        for (int i = 0; i < 4; ++i)
            table_order(e[i].target.get(), out);
}

// No disk and no holder selected.
void select_nothing() {
    // The computer stays selected, so a disk walk after this starts again within the same
    // computer.
    da_ctx().disk = 0;
    da_ctx().current = nullptr;
}

// Selects the disk, or, when there is none, no disk with error 3.
void select_disk_or_none(stddisk* d) {
    if (d) {
        da_select_disk(d);
        return;
    }
    select_nothing();
    da_set_error(DA_ERR_NO_DISK);
}

}  // namespace

// --- the selection ------------------------------------------------------------------------------

da_computer* da_current_computer() {
    // The id is looked up on each call and no pointer is kept, so callers must expect null even
    // when the context holds an id.
    const da_context& context = da_ctx();
    return context.computer ? da_find_computer(context.computer) : nullptr;
}

stddisk* da_current_disk() {
    const da_context& context = da_ctx();
    return context.disk ? da_find_disk(context.disk) : nullptr;
}

holder* da_current_holder() { return da_ctx().current; }

// Sets the image-index filter anew for the computer, which is why da_select_disk calls this only
// when the computer really changes. The selected disk and holder are not touched here.
void da_select_computer(da_computer* c) {
    da_context& context = da_ctx();
    context.computer = c ? c->id : 0;
    context.image_index = da_computer_image_index(c);
}

void da_select_disk(stddisk* d) {
    da_context& context = da_ctx();
    context.disk = d ? d->handle() : 0;
    context.current = nullptr;
    // The image-index filter stays while the computer does.
    if (d && d->computer && d->computer->id != context.computer)
        da_select_computer(d->computer);
}

// A null holder clears only the holder and leaves the disk selected.
void da_select_holder(holder* h) {
    // An image partition answers no disk; the list that holds it has one.
    if (stddisk* d = h ? (h->get_disk() ? h->get_disk() : h->disk) : nullptr)
        da_select_disk(d);
    // Must come after da_select_disk, which clears the current holder.
    da_ctx().current = h;
}

void da_rebuild_view_list() {
    const da_view_options& v = da_ctx().view;
    holder_filter f;
    // The view says what to show and the filter what to leave out, so this flag and the next are
    // inverted. Changed view options reach the enumeration only through this call.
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

bool da_need_disk(stddisk*& d) {
    d = da_current_disk();
    if (!d)
        da_set_error(DA_ERR_NO_DISK);
    return d != nullptr;
}

bool da_need_holder(holder*& h) {
    h = da_ctx().current;
    if (!h)
        da_set_error(DA_ERR_HOLDER);
    return h != nullptr;
}

// The old selection is gone even on failure: a null holder is selected first, and then the error
// is set.
void da_select_or_fail(holder* h, std::uint32_t error) {
    da_select_holder(h);
    if (!h)
        da_set_error(error);
}

// Rewrites the command into a DA_HOLDER selection that names the result, so the outcome does not
// depend on how the holder was found. The argument follows the code of select_holder: 0 for none,
// 1 for the holder under edit, otherwise the identity.
void da_log_as_holder(da_command_outcome& r) {
    const da_context& context = da_ctx();
    r.code = DA_HOLDER;
    holder* h = context.current;
    r.argument = !h ? 0 : (context.edit.open && context.edit.edit_holder == h) ? 1 : h->identity();
}

void da_log_as_disk(da_command_outcome& r) {
    r.code = DA_DISK;
    r.argument = da_ctx().disk;
}

// --- selection and walk commands ---------------------------------------------------------------

namespace da_commands {

void select_computer(da_command_outcome& r) {
    da_computer* c = da_find_computer(static_cast<std::uint32_t>(r.argument));
    da_select_computer(c);
    if (!c)
        da_set_error(DA_ERR_NO_COMPUTER);
}

void select_local_computer(da_command_outcome&) { da_select_computer(local_computer_get()); }

void select_no_computer(da_command_outcome&) { da_select_computer(nullptr); }

// Looks onward from the current computer. Past the last image computer the selection becomes
// empty, without an error.
void next_image_computer(da_command_outcome&) {
    da_computer* c = da_current_computer();
    do
        c = da_next_computer(c);
    while (c && !da_is_image_computer(c));
    da_select_computer(c);
}

// Always ends in the error, and the outcome is rewritten as the selection of computer 0.
void select_no_image(da_command_outcome& r) {
    da_select_computer(nullptr);
    da_set_error(DA_ERR_NO_COMPUTER);
    r.code = DA_COMPUTER;
    r.argument = 0;
}

void select_designated_disk(da_command_outcome&) {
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
        select_nothing();
}

void select_disk(da_command_outcome& r) {
    if (r.argument == 0) {
        select_nothing();
        return;
    }
    select_disk_or_none(da_find_disk(r.argument));
}

void select_disk_number(da_command_outcome& r) {
    da_computer* c = da_current_computer();
    if (!c) {
        da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    // Counts along the computer's own list and not along the filtered walk, so disks that
    // next_disk would step over are counted as well.
    select_disk_or_none(c->disks.nth(static_cast<std::size_t>(r.argument)));
}

void select_disk_reserved(da_command_outcome& r) {
    // Zero and a value that no disk has both clear the selection without an error. The outcome
    // then names the disk by its handle, or 0.
    stddisk* d =
        r.argument ? disk_by_reserved_value(da_current_computer(), static_cast<std::uint32_t>(r.argument)) : nullptr;
    if (d)
        da_select_disk(d);
    else
        select_nothing();
    da_log_as_disk(r);
}

void include_designated_disk(da_command_outcome& r) { da_ctx().include_designated = r.argument != 0; }

void next_disk(da_command_outcome& r) {
    da_computer* only = da_current_computer();
    // A nonzero argument takes the computer from the view options in place of the selected one. If
    // that lookup finds none, the walk is open to all computers.
    if (r.argument)
        only = da_find_computer(da_ctx().view.computer);
    stddisk* d = next_disk_of(only, da_current_disk());
    if (d)
        da_select_disk(d);
    else
        select_nothing();
}

void select_partition_number(da_command_outcome& r) {
    stddisk* d = nullptr;
    if (!da_need_disk(d))
        return;
    // Zero clears the holder without an error. In either case the outcome is rewritten to name the
    // holder by identity, not by its number.
    if (r.argument == 0)
        da_ctx().current = nullptr;
    else
        da_select_or_fail(da_find_partition_number(d, static_cast<std::uint32_t>(r.argument), 0), DA_ERR_HOLDER);
    da_log_as_holder(r);
}

void select_holder_at(da_command_outcome& r) {
    stddisk* d = nullptr;
    if (!da_need_disk(d))
        return;
    // An open edit is ended before the list is searched, so the holder found is one that stands
    // after the edit has closed. In unlogged mode the edit stays open.
    if (da_ctx().edit.open && !da_ctx().unlogged) {
        da_command_outcome end{DA_END_EDIT, 0};
        da_edit_end(end);
    }
    holder* found = nullptr;
    for (holder* x = d->holders.first; x && !found; x = x->next)
        if (x->count && r.argument >= x->first && r.argument <= x->last())
            found = x;
    da_select_or_fail(found, DA_ERR_HOLDER);
}

void select_partition(da_command_outcome& r) {
    // The address is checked against the model before it is used.
    if (r.argument == 0)
        da_ctx().current = nullptr;
    else
        da_select_or_fail(da_find_partition(r.argument), DA_ERR_HOLDER);
}

void select_holder(da_command_outcome& r) {
    const da_context& context = da_ctx();
    // 0 clears the holder and 1 means the holder under edit, so identities are looked up only from
    // 2 on. During an edit that creates a partition there is no edit holder, and 1 fails.
    if (r.argument == 0)
        da_ctx().current = nullptr;
    else if (r.argument == 1)
        da_select_or_fail(context.edit.open ? context.edit.edit_holder : nullptr, DA_ERR_HOLDER);
    else
        da_select_or_fail(da_find_holder_identity(static_cast<std::uint32_t>(r.argument)), DA_ERR_HOLDER);
}

void select_holder_by_letter(da_command_outcome& r) {
    const auto* text = reinterpret_cast<const char16_t*>(r.argument);
    da_computer* c = da_current_computer();
    da_select_or_fail(c && text ? da_computer_holder_by_id(c, text) : nullptr, DA_ERR_HOLDER);
    da_log_as_holder(r);
}

void select_table_entry(da_command_outcome& r) {
    holder* h = nullptr;
    if (!da_need_holder(h))
        return;
    decoded_entry* e = h->entries();
    // Only entries 0 to 3 exist. A larger number, a holder without entries and an empty entry all
    // clear the selection and leave the holder error.
    da_select_or_fail(e && r.argument < 4 ? e[r.argument].target.get() : nullptr, DA_ERR_HOLDER);
}

void next_holder(da_command_outcome&) {
    stddisk* d = nullptr;
    if (!da_need_disk(d))
        return;
    holder* h = da_ctx().current;
    // A current holder on another disk does not count as a place in this one, so the walk begins
    // at the first holder. After the last it is null, and the next call begins again.
    da_ctx().current = h && h->get_disk() == d ? h->next : d->holders.first;
}

void next_partition(da_command_outcome&) {
    // Goes on from the current holder across disks and computers, passing over skipped disks. At
    // the end only the holder is cleared; the disk of the last partition stays selected.
    holder* h = da_ctx().current;
    stddisk* d = h ? h->disk : nullptr;
    h = h ? h->next : nullptr;
    for (;;) {
        // A loop and not a single test, because a disk may have no holders at all.
        while (!h) {
            d = next_disk_of(nullptr, d);
            if (!d) {
                da_ctx().current = nullptr;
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

void next_table_holder(da_command_outcome&) {
    stddisk* d = nullptr;
    if (!da_need_disk(d))
        return;
    // Bound by reference so that the result is stored without da_select_holder and the disk
    // selection stays. The order is built anew on each call; a current holder that is not in it
    // ends the walk with null.
    holder*& current = da_ctx().current;
    std::vector<holder*> order;
    table_order(d->model_table(), order);
    holder* next = nullptr;
    if (!current) {
        next = order.empty() ? nullptr : order.front();
    } else {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == current) {
                next = i + 1 < order.size() ? order[i + 1] : nullptr;
                break;
            }
    }
    current = next;
}

void next_view_holder(da_command_outcome&) {
    holder* current = da_ctx().current;
    // A holder outside the enumeration has no usable link, so the walk then starts at the first
    // result. Holders without a disk are not subject to the disk filter below.
    holder* h = current && current->in_enumeration ? current->enum_next : holder_enumeration_result().first;
    while (h && h->disk && skipped_disk(h->disk))
        h = h->enum_next;
    da_select_holder(h);
}

}  // namespace da_commands
