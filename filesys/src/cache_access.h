#pragma once
// What the block cache and the driver base share of each other's state.
#include <cstdint>
#include <map>

#include "filesys/block_cache.h"
#include "filesys/driver.h"
#include "runtime/mutex.h"

// The cache's global mutex: guards the list of blocks, the byte total, the
// list of directory objects and every driver's set of open directories.
Processor::Mutex* block_cache_mutex();

struct block_cache_access {
    static std::map<std::uint32_t, cache_block*>& index(FileSystemDriver& driver) { return driver.blocks_; }
};

// Takes the block out of its driver's index (whose driver lock the caller
// holds) and out of the cache, and frees it. Takes the cache mutex.
void drop_cached_block(cache_block* block);
