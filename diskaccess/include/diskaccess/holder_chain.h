#pragma once
// What a disk needs to know of the holders hanging off it (partitions, free
// space, partition tables). The holder classes live with the partition-table
// code; until it installs how holders are released, a disk has none to free.

#include <memory>
#include <vector>

class holder;

// Releases a holder with everything it owns (a table: the holders its
// entries describe), through the release the table code installs.
struct holder_release {
    void operator()(holder* h) const;
};
// The one owner of a holder: a disk's table roots, a table's entries and a
// holder list's own free space hold these; every other pointer only links.
using owned_holder = std::unique_ptr<holder, holder_release>;

// A doubly linked list of holders {first, last}. The links own nothing; the
// holders the list itself made (free space, plain copies) are in `owned`.
struct holder_list {
    holder* first = nullptr;
    holder* last = nullptr;
    std::vector<owned_holder> owned;
    bool empty() const { return first == nullptr; }
};

// Unlinks every holder, releases those the list owns and empties it.
using holder_list_release_fn = void (*)(holder_list& list);
// Releases every holder of a table chain starting at its root table.
using table_chain_release_fn = void (*)(holder* root);

void da_set_holder_release(holder_list_release_fn release_list, table_chain_release_fn release_chain);
void da_release_holder_list(holder_list& list);
void da_release_table_chain(holder* root);
