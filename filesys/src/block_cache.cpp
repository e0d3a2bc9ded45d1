#include "filesys/block_cache.h"

#include <new>

#include "cache_access.h"
#include "diskaccess/disk.h"
#include "filesys/driver.h"

namespace {

struct BlockCacheState {
    Processor::Mutex mutex;
    cache_block sentinel;
    std::uint64_t total = 0;

    BlockCacheState()
    {
        Processor::init_mutex(&mutex);
        sentinel.next = sentinel.prev = &sentinel;
    }
};

// Never destroyed: a driver may still release blocks while the program's
// statics go away.
BlockCacheState& block_cache_state()
{
    static BlockCacheState* state = new BlockCacheState;
    return *state;
}

std::size_t block_lead_bytes(std::uint32_t sector_size)
{
    return (sizeof(cache_block) + sector_size - 1) / sector_size * sector_size;
}

cache_block* allocate_cache_block(FileSystemDriver& driver, std::uint32_t start, std::uint32_t count)
{
    const std::uint32_t sector_size = driver.sector_size();
    const std::size_t lead = block_lead_bytes(sector_size);
    void* allocation = ::operator new(lead + std::size_t{count} * sector_size, std::align_val_t{sector_size});
    auto* block = new (static_cast<std::uint8_t*>(allocation) + lead - sizeof(cache_block)) cache_block;
    block->allocation = allocation;
    block->driver = &driver;
    block->start = start;
    block->count = count;
    return block;
}

void free_cache_block(cache_block* block)
{
    void* allocation = block->allocation;
    const std::uint32_t sector_size = block->driver->sector_size();
    block->~cache_block();
    ::operator delete(allocation, std::align_val_t{sector_size});
}

// The cache mutex is held for the list operations.
void unlink_cache_block(cache_block* block)
{
    block->prev->next = block->next;
    block->next->prev = block->prev;
    block->next = block->prev = nullptr;
}

void link_newest_cache_block(cache_block* block)
{
    cache_block& sentinel = block_cache_state().sentinel;
    block->prev = sentinel.prev;
    block->next = &sentinel;
    sentinel.prev->next = block;
    sentinel.prev = block;
}

void make_newest_cache_block(cache_block* block)
{
    if (block->next == &block_cache_state().sentinel)
        return;
    unlink_cache_block(block);
    link_newest_cache_block(block);
}

// Under the cache mutex. Removes the oldest unheld blocks until the total is
// within the budget. A driver whose lock is busy keeps its blocks this time,
// so the walk never waits for a driver while it holds the cache mutex. A
// dirty block is written alone: the driver's other dirty blocks may be held
// and changing on another thread. A dirty structure block stays until its
// driver flushes.
void evict_cache_blocks()
{
    BlockCacheState& state = block_cache_state();
    FileSystemDriver* locked = nullptr;
    for (cache_block* block = state.sentinel.next; block != &state.sentinel && state.total > kBlockCacheLimit;) {
        cache_block* next = block->next;
        if (block->use != 0) {
            block = next;
            continue;
        }
        FileSystemDriver* driver = block->driver;
        if (driver != locked) {
            if (locked != nullptr)
                Processor::unlock_mutex(locked->driver_lock());
            locked = pthread_mutex_trylock(driver->driver_lock()) == 0 ? driver : nullptr;
        }
        if (locked == nullptr || block->use != 0 ||
            (block->dirty && (block->structure || !driver->WriteBlock(*block)))) {
            block = next;
            continue;
        }
        drop_cached_block(block);
        block = next;
    }
    if (locked != nullptr)
        Processor::unlock_mutex(locked->driver_lock());
}

}  // namespace

Processor::Mutex* block_cache_mutex() { return &block_cache_state().mutex; }

std::uint64_t block_cache_bytes()
{
    Processor::MutexLock lock(block_cache_mutex());
    return block_cache_state().total;
}

void drop_cached_block(cache_block* block)
{
    FileSystemDriver& driver = *block->driver;
    block_cache_access::index(driver).erase(block->start);
    {
        Processor::MutexLock lock(block_cache_mutex());
        if (block->next != nullptr) {
            block_cache_state().total -= block_charge(block->count, driver.sector_size());
            unlink_cache_block(block);
        }
    }
    free_cache_block(block);
}

std::uint8_t* get_block(FileSystemDriver& driver, std::uint32_t start, std::uint32_t count, bool no_read)
{
    if (count == 0)
        throw fe_invalid;
    // A block outside the volume would read or write another one's sectors.
    if (std::uint64_t{start} + count > driver.volume_size())
        throw fe_write;
    auto& index = block_cache_access::index(driver);
    {
        Processor::MutexLock lock(driver.driver_lock());
        auto found = index.find(start);
        if (found != index.end()) {
            cache_block* block = found->second;
            if (block->count >= count) {
                ++block->use;
                return block->data();
            }
            // A shorter block never stands in for a longer request.
            if (block->use != 0)
                throw fe_corrupt;
            if (block->dirty && !driver.WriteBlock(*block))
                throw fe_write;
            drop_cached_block(block);
        }
    }

    cache_block* block = allocate_cache_block(driver, start, count);
    if (no_read) {
        block->unfilled = true;
    } else if (!driver.Transfer(DISK_OP_READ, start, block->data(), count)) {
        free_cache_block(block);
        throw fe_read;
    }
    block->use = 1;
    {
        Processor::MutexLock lock(driver.driver_lock());
        index[start] = block;
    }
    BlockCacheState& state = block_cache_state();
    Processor::MutexLock lock(&state.mutex);
    const std::uint64_t before = state.total;
    state.total += block_charge(count, driver.sector_size());
    if (state.total > kBlockCacheLimit && before <= kBlockCacheLimit)
        evict_cache_blocks();
    link_newest_cache_block(block);
    return block->data();
}

void release_block(FileSystemDriver& driver, std::uint8_t* data)
{
    cache_block* block = cache_block::of(data);
    BlockCacheState& state = block_cache_state();
    Processor::MutexLock driver_lock(driver.driver_lock());
    for (int round = 0;; ++round) {
        {
            Processor::MutexLock lock(&state.mutex);
            // Taken without reading and never filled: not the device's bytes.
            if (block->unfilled && !block->dirty) {
                block->use = 0;
                drop_cached_block(block);
                return;
            }
            // Within the budget, a dirty structure block (which waits for its
            // driver's flush) or a dirty block whose write was refused: kept
            // as the newest.
            if (state.total <= kBlockCacheLimit || (block->dirty && (block->structure || round > 0))) {
                make_newest_cache_block(block);
                block->use = 0;
                return;
            }
            if (!block->dirty) {
                block->use = 0;
                drop_cached_block(block);
                return;
            }
        }
        driver.WriteData();
    }
}

void block_handle::reset()
{
    if (data_ == nullptr)
        return;
    cache_block* block = record();
    if (block->use == 1)
        release_block(*block->driver, data_);
    else
        --block->use;
    data_ = nullptr;
}
