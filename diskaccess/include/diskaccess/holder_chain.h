#pragma once
// What a disk needs to know of the holders hanging off it (partitions, free
// space, partition tables). The holder classes live with the partition-table
// code; until it installs how holders are released, a disk has none to free.

class holder;

// A doubly linked list of holders {first, last}.
struct holder_list {
    holder* first = nullptr;
    holder* last = nullptr;
    bool empty() const { return first == nullptr; }
};

// Deletes every holder that the list owns and empties it.
using holder_list_release_fn = void (*)(holder_list& list);
// Releases every holder of a table chain starting at its root table.
using table_chain_release_fn = void (*)(holder* root);

void da_set_holder_release(holder_list_release_fn release_list, table_chain_release_fn release_chain);
void da_release_holder_list(holder_list& list);
void da_release_table_chain(holder* root);
