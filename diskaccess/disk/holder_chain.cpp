/*
 * Releases holder lists and holder chains through two functions installed at run time, so this
 * code needs no knowledge of how they are freed.
 */
#include "diskaccess/holder_chain.h"

#include <atomic>

namespace {
std::atomic<holder_list_release_fn> list_release{nullptr};
std::atomic<table_chain_release_fn> chain_release{nullptr};
}  // namespace

void da_set_holder_release(holder_list_release_fn release_list, table_chain_release_fn release_chain) {
    list_release.store(release_list);
    chain_release.store(release_chain);
}

void da_release_holder_list(holder_list& list) {
    if (auto release = list_release.load())
        release(list);
    // Done with or without a release function, so the caller's list always ends up empty.
    list = holder_list{};
}

void da_release_table_chain(holder* root) {
    if (!root)
        return;
    if (auto release = chain_release.load())
        release(root);
}

void holder_release::operator()(holder* h) const { da_release_table_chain(h); }
