#pragma once
// The write-back cache of device blocks that every driver reads and writes
// through. A block is a run of whole sectors of one volume; the cache keeps
// unheld blocks up to a budget of 4 MiB shared by all volumes, writes dirty
// ones when their driver flushes or when room is needed.
#include <atomic>
#include <cstddef>
#include <cstdint>

class FileSystemDriver;

// The record of one cached block; its data follows it in the same
// allocation, aligned to the sector size.
struct cache_block {
    cache_block* next = nullptr;  // the global list, oldest first
    cache_block* prev = nullptr;
    std::atomic<std::uint32_t> use{0};
    std::atomic<bool> dirty{false};
    // Taken without reading and not yet changed: its bytes are not the
    // device's, so it leaves the cache when its last holder drops it.
    bool unfilled = false;
    // Dirty with the volume's structure (a table or a directory): written
    // only by its driver's flush, after the file data, never to make room.
    // A write refused before that flush then leaves the table and the
    // directories as the last flush did, naming no cluster that the device
    // holds no entry for.
    std::atomic<bool> structure{false};
    FileSystemDriver* driver = nullptr;
    std::uint32_t start = 0;  // sector relative to the partition start
    std::uint32_t count = 0;  // sectors
    void* allocation = nullptr;

    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
    static cache_block* of(std::uint8_t* data) { return reinterpret_cast<cache_block*>(data) - 1; }
};

// The budget, and what a block is charged against it. Dirty structure
// blocks stay beyond it until their driver flushes.
constexpr std::uint64_t kBlockCacheLimit = 4194304;
constexpr std::uint64_t block_charge(std::uint32_t count, std::uint32_t sector_size)
{
    return (std::uint64_t{count} + 1) * sector_size + 31;
}

// The block at that sector, its use count raised. A cached block is answered
// when it holds at least `count` sectors; an unheld shorter one is written
// when dirty and read again at the asked length, a held shorter one gives
// fe_corrupt. With no_read the bytes are not read (the caller fills all of
// them). fe_read when the device refuses the read; nothing stays cached.
std::uint8_t* get_block(FileSystemDriver& driver, std::uint32_t start, std::uint32_t count, bool no_read);
// Called by the last holder.
void release_block(FileSystemDriver& driver, std::uint8_t* data);

// The sum of the charges of all cached blocks.
std::uint64_t block_cache_bytes();

// Holds one block. Copies raise its use count; the last holder releases it.
class block_handle {
public:
    block_handle() = default;
    block_handle(FileSystemDriver& driver, std::uint32_t start, std::uint32_t count, bool no_read = false)
        : data_(get_block(driver, start, count, no_read))
    {
    }
    block_handle(const block_handle& other) : data_(other.data_)
    {
        if (data_ != nullptr)
            ++record()->use;
    }
    block_handle(block_handle&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    block_handle& operator=(const block_handle& other)
    {
        if (this != &other) {
            block_handle copy(other);
            swap(copy);
        }
        return *this;
    }
    block_handle& operator=(block_handle&& other) noexcept
    {
        block_handle taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~block_handle() { reset(); }

    void reset();
    void swap(block_handle& other) noexcept
    {
        std::uint8_t* d = data_;
        data_ = other.data_;
        other.data_ = d;
    }

    explicit operator bool() const { return data_ != nullptr; }
    std::uint8_t* data() const { return data_; }
    cache_block* record() const { return cache_block::of(data_); }
    std::uint32_t start() const { return record()->start; }
    std::uint32_t count() const { return record()->count; }
    void mark_dirty() const
    {
        record()->unfilled = false;
        record()->dirty = true;
    }
    // Dirty with the volume's structure: kept until the driver's flush.
    void mark_structure_dirty() const
    {
        record()->structure = true;
        mark_dirty();
    }

private:
    std::uint8_t* data_ = nullptr;
};
