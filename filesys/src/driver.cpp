/*
 * Moves sectors between a device and a driver's cached blocks, decides the order in which dirty
 * blocks are written, and keeps the directory objects of all drivers on one shared list. Block
 * writes go through WriteBlock to Transfer, which maps volume sectors to device sectors and
 * refuses ranges past the volume. Directory objects join the list when constructed, GetDirectory
 * moves them to its newest end, and TrimDirectories frees the oldest unreferenced ones. Where
 * locks nest, the order is structure lock, driver lock, cache mutex; TrimDirectories goes against
 * it and therefore only tries the structure locks.
 */
#include "filesys/driver.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "cache_access.h"
#include "diskaccess/disk.h"
#include "filesys/block_cache.h"

namespace {

// Compared with the number of all listed objects, referenced ones included and over all drivers.
// Referenced objects are not freed, so the list can stay longer than this.
constexpr std::uint32_t kMaxIdleDirectories = 8;

// A ring through the sentinel: lru_next of the sentinel is the oldest object, lru_prev the newest,
// and an empty list points at itself. The link functions leave count alone, so whoever adds or
// removes an object adjusts it under the same lock.
struct DirectoryListState {
    LRUList<FileSystemDriver::DirectoryObject> sentinel;
    std::uint32_t count = 0;

    DirectoryListState() { sentinel.lru_next = sentinel.lru_prev = &sentinel; }
};

// Guarded by the block cache's mutex; never destroyed, like the cache.
DirectoryListState& directory_list_state()
{
    static DirectoryListState* state = new DirectoryListState;
    return *state;
}

using DirectoryLinks = LRUList<FileSystemDriver::DirectoryObject>;

void link_newest_directory(DirectoryLinks* node)
{
    DirectoryLinks& sentinel = directory_list_state().sentinel;
    node->lru_prev = sentinel.lru_prev;
    node->lru_next = &sentinel;
    sentinel.lru_prev->lru_next = node;
    sentinel.lru_prev = node;
}

// The null links mark the node as off the list; the DirectoryObject destructor tests for them so
// as not to unlink and count down twice.
void unlink_directory(DirectoryLinks* node)
{
    node->lru_prev->lru_next = node->lru_next;
    node->lru_next->lru_prev = node->lru_prev;
    node->lru_next = node->lru_prev = nullptr;
}

}  // namespace

// Wall clock time since 1970, which can jump when the system clock is set. 2 s and 500000000 ns
// give 2000 + 500 = 2500.
std::uint64_t CurrentTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000;
}

// Sector numbers are 32 bits wide, so a larger volume is cut to 0xFFFFFFFF sectors and Transfer
// refuses what lies beyond.
FileSystemDriver::FileSystemDriver(smart_op_disk& device, std::uint64_t partition_start, std::uint64_t volume_size)
    : volume_size_(volume_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(volume_size)),
      sector_size_(device.sector_size),
      device_(device),
      partition_start_(partition_start)
{
}

// Blocks are freed without being written, dirty ones included, so a flush has to come before.
// drop_cached_block takes the cache mutex again while it is held here, which needs a recursive
// mutex. It also erases the index entry, and so the loop ends.
FileSystemDriver::~FileSystemDriver()
{
    DropDirectories();
    Processor::MutexLock driver_lock(driver_lock_.get());
    Processor::MutexLock cache_lock(block_cache_mutex());
    while (!blocks_.empty())
        drop_cached_block(blocks_.begin()->second);
}

// Deletes the objects whatever their refs, so nobody may use one afterwards. The map entry goes
// first because the destructor only takes the object off the shared list. A second call finds an
// empty map and does nothing.
void FileSystemDriver::DropDirectories()
{
    Processor::MutexLock driver_lock(driver_lock_.get());
    Processor::MutexLock cache_lock(block_cache_mutex());
    while (!open_dirs_.empty()) {
        DirectoryObject* dir = open_dirs_.begin()->second;
        open_dirs_.erase(open_dirs_.begin());
        delete dir;
    }
}

// Only keeps the device alive as long as the driver holds it; transfers go on through device_,
// which the constructor set.
void FileSystemDriver::KeepDevice(std::unique_ptr<smart_op_disk> device)
{
    kept_device_ = std::move(device);
}

void FileSystemDriver::NormalizeName(std::u16string&) {}

// Data blocks go out before structure blocks, so that structure is not written ahead of the data
// it may describe. A refused write does not stop the loop: WriteBlock notes it and leaves the
// block dirty, and callers learn of it through TakeWriteFailure. WriteData takes the driver lock
// again, so that mutex must be recursive.
void FileSystemDriver::Flush()
{
    Processor::MutexLock lock(driver_lock_.get());
    WriteData();
    for (auto& [start, block] : blocks_)
        if (block->dirty && block->structure)
            WriteBlock(*block);
}

// Leaves structure blocks dirty for Flush. release_block calls this when the cache is over its
// budget. The index is sorted by start sector, so the writes go up the volume.
void FileSystemDriver::WriteData()
{
    Processor::MutexLock lock(driver_lock_.get());
    for (auto& [start, block] : blocks_)
        if (block->dirty && !block->structure)
            WriteBlock(*block);
}

void FileSystemDriver::PutFilesFirst(const char16_t*, const char16_t*) { throw fe_not_supported; }

// The flags are cleared only after a complete transfer, so a refused block is tried again by the
// next flush. structure goes too: a block changed later must be marked anew.
bool FileSystemDriver::WriteBlock(cache_block& block)
{
    if (!Transfer(DISK_OP_WRITE, block.start, block.data(), block.count)) {
        NoteWriteFailure();
        return false;
    }
    block.structure = false;
    block.dirty = false;
    return true;
}

// The sum is made in 64 bits: sector 0xFFFFFFFF with count 2 gives 0x100000001 and is refused,
// where 32 bits would wrap to 1. A transfer that moved fewer sectors than asked counts as failed.
bool FileSystemDriver::Transfer(int code, std::uint32_t sector, void* buffer, std::uint32_t count)
{
    if (std::uint64_t{sector} + count > volume_size_)
        return false;
    da_sector done = 0;
    return device_.op(code, partition_start_ + sector, buffer, count, &done) && done == count;
}

// Returns false when a cached block overlaps the range, since the cache may hold newer bytes than
// the device. For sectors 100 to 107, a block starting at 107 overlaps, and so does one at 96 with
// 5 sectors, as it ends at 101; with 4 it ends at 100 and does not. A failed read throws, and out
// may then be partly filled.
bool FileSystemDriver::ReadUncached(std::uint32_t sector, std::uint32_t count, void* out)
{
    Processor::MutexLock lock(driver_lock_.get());
    const std::uint64_t end = std::uint64_t{sector} + count;
    auto after = blocks_.lower_bound(sector);
    if (after != blocks_.end() && after->first < end)
        return false;
    if (after != blocks_.begin()) {
        const cache_block* before = std::prev(after)->second;
        if (std::uint64_t{before->start} + before->count > sector)
            return false;
    }
    // Through an aligned buffer: the device may need one.
    constexpr std::uint32_t kChunkBytes = 256 * 1024;
    // With 4096-byte sectors a chunk is 64 sectors. The lower bound of 1 covers sectors larger
    // than the chunk, where the division gives 0.
    const std::uint32_t per_chunk = std::max<std::uint32_t>(1, kChunkBytes / sector_size_);
    struct AlignedFree {
        std::uint32_t alignment;
        void operator()(void* p) const { ::operator delete(p, std::align_val_t{alignment}); }
    };
    const std::uint32_t chunk = std::min(per_chunk, count);
    std::unique_ptr<void, AlignedFree> buffer(::operator new(std::size_t{chunk} * sector_size_,
                                                             std::align_val_t{sector_size_}),
                                              AlignedFree{sector_size_});
    auto* bytes = static_cast<std::uint8_t*>(out);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(chunk, count - done);
        if (!Transfer(DISK_OP_READ, sector + done, buffer.get(), n))
            throw fe_read;
        std::memcpy(bytes + std::size_t{done} * sector_size_, buffer.get(), std::size_t{n} * sector_size_);
        done += n;
    }
    return true;
}

FileSystemDriver::DirectoryObject* FileSystemDriver::GetDirectory(std::uint32_t id)
{
    {
        Processor::MutexLock lock(block_cache_mutex());
        auto found = open_dirs_.find(id);
        if (found != open_dirs_.end()) {
            DirectoryObject* dir = found->second;
            // An object followed by the sentinel is the newest already and needs no move.
            if (dir->lru_next != &directory_list_state().sentinel) {
                unlink_directory(dir);
                link_newest_directory(dir);
            }
            return dir;
        }
    }
    // The cache mutex is not held during OpenDirectory, so other drivers can go on using the
    // cache. The new object has put itself on the shared list in its constructor; only the map
    // entry is added here.
    DirectoryObject* dir = OpenDirectory(id);
    Processor::MutexLock lock(block_cache_mutex());
    open_dirs_[id] = dir;
    return dir;
}

// The extra reference keeps held out of the victims. With ten objects listed and the oldest
// referenced, the walk passes over it, takes the next two unreferenced ones and stops at eight.
void FileSystemDriver::TrimDirectories(DirectoryObject* held)
{
    if (held != nullptr)
        ++held->refs;
    std::vector<DirectoryObject*> victims;
    {
        Processor::MutexLock lock(block_cache_mutex());
        DirectoryListState& list = directory_list_state();
        for (DirectoryLinks* node = list.sentinel.lru_next; node != &list.sentinel && list.count > kMaxIdleDirectories;) {
            DirectoryLinks* next = node->lru_next;
            auto* dir = static_cast<DirectoryObject*>(node);
            // Counts change under the owner's structure lock: a driver busy
            // on another thread keeps its objects this time.
            if (pthread_mutex_trylock(dir->driver.structure_lock()) == 0) {
                // A victim's structure lock stays taken until the object is deleted below, so its
                // driver cannot work on the directory in between. The object leaves the map and
                // the list now, so no lookup finds it any more.
                if (dir->refs == 0) {
                    dir->driver.open_dirs_.erase(dir->id);
                    unlink_directory(dir);
                    --list.count;
                    victims.push_back(dir);
                } else {
                    Processor::unlock_mutex(dir->driver.structure_lock());
                }
            }
            node = next;
        }
    }
    for (DirectoryObject* dir : victims) {
        // The lock is fetched first because dir->driver cannot be read after the delete. Each
        // victim gives back the one lock its trylock took.
        Processor::Mutex* structure = dir->driver.structure_lock();
        delete dir;
        Processor::unlock_mutex(structure);
    }
    if (held != nullptr)
        --held->refs;
}

std::uint32_t FileSystemDriver::DirectoryCount()
{
    Processor::MutexLock lock(block_cache_mutex());
    return directory_list_state().count;
}

bool FileSystemDriver::HasDirtyBlocks()
{
    Processor::MutexLock lock(driver_lock_.get());
    for (const auto& [start, block] : blocks_)
        if (block->dirty)
            return true;
    return false;
}

bool FileSystemDriver::HasDirtyStructure()
{
    Processor::MutexLock lock(driver_lock_.get());
    for (const auto& [start, block] : blocks_)
        if (block->dirty && block->structure)
            return true;
    return false;
}

// Null when the device is of another kind; callers have to allow for that.
WriteLookingDevice* FileSystemDriver::LookingDevice() const { return dynamic_cast<WriteLookingDevice*>(&device_); }

void FileSystemDriver::LookBeforeWrites()
{
    if (WriteLookingDevice* looking = LookingDevice())
        looking->LookBeforeWrites();
}

void FileSystemDriver::LookBeforeFlush()
{
    if (HasDirtyBlocks())
        LookBeforeWrites();
}

// With look set, Retrying may run FlushIdle more than once. That does no harm, since blocks
// already written are clean and get skipped.
bool FileSystemDriver::FlushIfIdle(bool look)
{
    if (!look)
        return FlushIdle();
    LookBeforeFlush();
    return WriteLookingDevice::Retrying(LookingDevice(), [this] { return FlushIdle(); });
}

// False means either that the driver is still in use and nothing was written, or that a write was
// refused.
bool FileSystemDriver::FlushIdle()
{
    Processor::MutexLock structure(structure_lock_.get());
    if (refs != 0)
        return false;
    // A block whose write was refused stays dirty, so this flush tries it
    // again: what it answers covers every earlier refusal too.
    write_failed_ = false;
    {
        Processor::MutexLock lock(driver_lock_.get());
        Flush();
    }
    return !TakeWriteFailure();
}

// Drops an unheld block without writing it, even a dirty one. Only the exact start sector matches:
// a block of 4 sectors at 100 is not found through 102.
void FileSystemDriver::ForgetBlock(std::uint32_t sector)
{
    Processor::MutexLock lock(driver_lock_.get());
    auto found = blocks_.find(sector);
    if (found != blocks_.end() && found->second->use == 0)
        drop_cached_block(found->second);
}

// Moves a block to another sector without copying its bytes, and marks it dirty so that they get
// written there. An unheld block already at the new sector is dropped unwritten, as this one
// replaces it; a held one raises fe_corrupt.
void FileSystemDriver::RekeyBlock(std::uint8_t* data, std::uint32_t new_sector)
{
    cache_block* block = cache_block::of(data);
    if (std::uint64_t{new_sector} + block->count > volume_size_)
        throw fe_write;
    Processor::MutexLock lock(driver_lock_.get());
    if (new_sector == block->start) {
        block->unfilled = false;
        block->dirty = true;
        return;
    }
    auto there = blocks_.find(new_sector);
    if (there != blocks_.end()) {
        if (there->second->use != 0)
            throw fe_corrupt;
        drop_cached_block(there->second);
    }
    // The old key is erased while block->start still holds it. Key and start must agree, because
    // drop_cached_block finds the index entry through start.
    blocks_.erase(block->start);
    block->start = new_sector;
    blocks_[new_sector] = block;
    // Without these flags release_block would take the block for one that was never filled and
    // throw it away.
    block->unfilled = false;
    block->dirty = true;
}

void FileSystemDriver::ProbeAgain()
{
    Processor::MutexLock lock(driver_lock_.get());
    probed_ = false;
}

// Tests whether the device accepts writes by writing one sector back as it was read. A success is
// remembered until ProbeAgain.
void FileSystemDriver::WriteProbe(std::uint32_t sector)
{
    if (read_only_)
        throw fe_read_only;
    if (probed_)
        return;
    // Read afresh: a block taken without reading does not hold the device's
    // bytes yet, and the probe must write back only what is there.
    struct AlignedFree {
        std::uint32_t alignment;
        void operator()(void* p) const { ::operator delete(p, std::align_val_t{alignment}); }
    };
    std::unique_ptr<void, AlignedFree> buffer(::operator new(sector_size_, std::align_val_t{sector_size_}),
                                              AlignedFree{sector_size_});
    if (!Transfer(DISK_OP_READ, sector, buffer.get(), 1))
        throw fe_read;
    // An earlier mark is taken away first, so that put_off speaks of this write alone. If either
    // was set, the mark is put back for whoever asks next.
    const bool earlier = WriteLookingDevice::TakePutOff();
    const bool written = Transfer(DISK_OP_WRITE, sector, buffer.get(), 1);
    const bool put_off = WriteLookingDevice::TakePutOff();
    if (earlier || put_off)
        WriteLookingDevice::PutOff();
    if (!written) {
        // Put off until the device has looked: the change goes on in the
        // blocks, whose writes wait for that look; the next change probes.
        if (put_off)
            return;
        throw fe_read_only;
    }
    probed_ = true;
}

// If a derived constructor throws, the base destructor still runs and takes the object off the
// list again.
FileSystemDriver::DirectoryObject::DirectoryObject(FileSystemDriver& driver, std::uint32_t id)
    : driver(driver), id(id)
{
    Processor::MutexLock lock(block_cache_mutex());
    link_newest_directory(this);
    ++directory_list_state().count;
}

// Null links mean that TrimDirectories has already unlinked and counted the object. The driver's
// map is not touched here: whoever deletes the object erases its entry first.
FileSystemDriver::DirectoryObject::~DirectoryObject()
{
    Processor::MutexLock lock(block_cache_mutex());
    if (lru_next != nullptr) {
        unlink_directory(this);
        --directory_list_state().count;
    }
}

void FileSystemDriver::DirectoryObject::SetShortName(const char16_t*, const char16_t*) { throw fe_not_supported; }

void FileSystemDriver::FileObject::MakeContiguous(std::int64_t) { throw fe_not_supported; }
