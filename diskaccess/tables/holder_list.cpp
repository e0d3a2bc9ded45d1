/*
 * Keeps each disk's doubly linked list of holders sorted by first sector, hands out partition
 * identities, and releases or copies table chains. Linking and owning are separate: a linked
 * holder belongs either to the list's owned vector or to the table entry that points at it. The
 * in_list flag guards insert and unlink, so repeating either does nothing.
 */
#include "tables/holder_list.h"

#include "disk/computer.h"

#include <algorithm>
#include <vector>

namespace {

// Both counters are raised by 2 before use, so each holds the last identity given and keeps its
// parity.
std::uint32_t even_counter = 218;  // the first even identity is 220
std::uint32_t odd_counter = 217;   // the first odd identity is 219

}  // namespace

// --- identities ----------------------------------------------------------------------

std::uint32_t next_odd_identity() { return odd_counter += 2; }
std::uint32_t next_even_identity() { return even_counter += 2; }
std::uint32_t saved_even_identity() { return even_counter; }
void restore_even_identity(std::uint32_t value) { even_counter = value; }

// --- the holder list ----------------------------------------------------------------------

void holder_list_insert(stddisk* disk, holder* h) {
    if (!disk || !h || h->in_list)
        return;
    holder_list& list = disk->holders;
    // The search runs from the back and stops at the first start that is not greater. With starts
    // 0, 63, 500, a new 63 lands between the old 63 and 500.
    holder* after = list.last;
    while (after && after->first > h->first)
        after = after->prev;
    h->prev = after;
    h->next = after ? after->next : list.first;
    if (h->next)
        h->next->prev = h;
    else
        list.last = h;
    if (after)
        after->next = h;
    else
        list.first = h;
    h->in_list = true;
}

void holder_list_unlink(stddisk* disk, holder* h) {
    if (!disk || !h || !h->in_list)
        return;
    holder_list& list = disk->holders;
    (h->prev ? h->prev->next : list.first) = h->next;
    (h->next ? h->next->prev : list.last) = h->prev;
    h->next = h->prev = nullptr;
    h->in_list = false;
}

void holder_list_clear(holder_list& list) {
    holder* h = list.first;
    // The owned holders are moved aside and kept alive, because the loop below still reads next
    // from them. Releasing them first would leave it following freed memory.
    std::vector<owned_holder> owned = std::move(list.owned);
    list = holder_list{};
    while (h) {
        holder* next = h->next;
        h->next = h->prev = nullptr;
        h->in_list = false;
        h = next;
    }
    owned.clear();  // what the list made goes with it, the rest belongs to its table
}

holder* holder_list_keep(holder_list& list, owned_holder h) {
    list.owned.push_back(std::move(h));
    return list.owned.back().get();
}

// Unlink the holder first: erasing deletes it while its neighbours would still point at it.
void holder_list_drop(holder_list& list, holder* h) {
    const auto it = std::find_if(list.owned.begin(), list.owned.end(),
                                 [h](const owned_holder& o) { return o.get() == h; });
    if (it != list.owned.end())
        list.owned.erase(it);
}

void release_table_chain(holder* root) {
    if (root && root->in_list && root->disk)
        holder_list_unlink(root->disk, root);
    delete root;
}

namespace {
owned_holder copy_subtree(stddisk* disk, const holder* source, table_holder* parent) {
    if (source->is_table()) {
        const auto* t = static_cast<const table_holder*>(source);
        auto* copy = new table_holder(disk, *t, parent);
        // Owned before the recursion starts, so a failure in a deeper copy releases what was built
        // so far.
        owned_holder owner(copy);
        for (int i = 0; i < 4; ++i)
            if (t->entry[i].target)
                copy->entry[i].target = copy_subtree(disk, t->entry[i].target.get(), copy);
        return owner;
    }
    if (source->is_partition())
        return owned_holder(new partition_holder(disk, *static_cast<const partition_holder*>(source), parent));
    return owned_holder(new holder(disk, *source, parent));
}
}  // namespace

owned_holder copy_table_chain(stddisk* disk, const table_holder* root) {
    if (!root)
        return nullptr;
    return copy_subtree(disk, root, nullptr);
}
