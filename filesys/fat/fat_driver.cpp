// Recognition of the FAT boot sector, the volume's geometry, and the
// volume-level operations: allocation, release, free count, space.
#include "filesys/fat/fat_driver.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include "diskaccess/disk.h"
#include "fat_fields.h"
#include "fat_objects.h"
#include "filesys/block_cache.h"

namespace {

// Turns a boot sector into the volume's geometry and then manages the file allocation table built
// on it. The constructor runs Recognize before make_fat_handler, because the entry width comes out
// of the cluster count. After that, allocation and release go through handler_, while window_
// remembers the last free run found, freed_ the clusters given up since the last complete flush,
// and free_ the running free count. Table blocks are written by WriteBlock, which repeats them in
// each FAT copy when mirroring is on.
constexpr std::uint32_t kFat12MaxClusters = 4085;
constexpr std::uint32_t kFat16MaxClusters = 65525;
constexpr std::uint32_t kFat32MaxClusters = 0x0FFFFFEE;
constexpr std::uint32_t kEndOfChainEntry = 0xFFFFFFFF;  // cut to the entry width

constexpr std::uint32_t kInfoLeadSignature = 0x41615252;
constexpr std::uint32_t kInfoStructSignature = 0x61417272;
constexpr std::uint32_t kInfoFreeCountOffset = 488;

bool fat_info_signatures_hold(const std::uint8_t* sector)
{
    return Processor::Get32(sector) == kInfoLeadSignature && Processor::Get32(sector + 484) == kInfoStructSignature &&
           Processor::Get16(sector + 510) == 0xAA55;
}

}  // namespace

FATDriver::FATDriver(smart_op_disk& device, std::uint64_t partition_start, std::uint64_t volume_size,
                     const std::uint8_t* boot_sector)
    : FileSystemDriver(device, partition_start, volume_size),
      tail_state_(static_cast<std::uint32_t>(CurrentTimeMs()))
{
    if (sector_size() < 512)
        throw fe_corrupt;
    // Declared outside the branch so that the block is still held while Recognize reads through
    // boot_sector.
    block_handle boot;
    if (boot_sector == nullptr) {
        boot = block_handle(*this, 0, 1);
        boot_sector = boot.data();
    }
    Recognize(boot_sector);
    handler_ = make_fat_handler(*this, fat_bits_);
}

void FATDriver::Recognize(const std::uint8_t* boot)
{
    using Processor::Get16;
    if (Get16(boot + 510) != 0xAA55 || (boot[0] != 0xE9 && boot[0] != 0xEB))
        throw fe_corrupt;
    sectors_per_cluster_ = boot[13];
    // The last test lets only powers of two through: 8 & 7 is 0, but 12 & 11 is 8.
    if (sectors_per_cluster_ == 0 || sectors_per_cluster_ > 128 || (sectors_per_cluster_ & (sectors_per_cluster_ - 1)))
        throw fe_corrupt;
    reserved_sectors_ = Get16(boot + 14);
    fats_ = boot[16];
    if (reserved_sectors_ == 0 || fats_ < 1 || fats_ > 127)
        throw fe_corrupt;
    // The 16-bit table size at offset 22 is zero on FAT32, which keeps its table size in the
    // 32-bit field at offset 36.
    if (Get16(boot + 22) != 0)
        RecognizeFat1216(boot);
    else
        RecognizeFat32(boot);
}

void FATDriver::RecognizeFat1216(const std::uint8_t* boot)
{
    using Processor::Get16;
    using Processor::Get32;
    sectors_per_fat_ = Get16(boot + 22);
    const std::uint32_t total = Get16(boot + 19) != 0 ? Get16(boot + 19) : Get32(boot + 32);
    if (total > volume_size())
        throw fe_corrupt;
    const std::uint32_t root_entries = Get16(boot + 17);
    const std::uint32_t per_sector = sector_size() / 32;
    // The root directory must fill whole sectors: 512 entries at 16 per 512-byte sector give 32
    // sectors, and the data area starts right after them.
    if (root_entries == 0 || root_entries % per_sector != 0)
        throw fe_corrupt;
    root_dir_sectors_ = root_entries / per_sector;
    const std::uint64_t first_data = std::uint64_t{reserved_sectors_} + std::uint64_t{fats_} * sectors_per_fat_ + root_dir_sectors_;
    if (first_data >= total)
        throw fe_corrupt;
    first_data_sector_ = static_cast<std::uint32_t>(first_data);
    std::uint64_t clusters = (total - first_data) / sectors_per_cluster_;
    if (clusters < 1 || clusters > kFat16MaxClusters)
        throw fe_corrupt;
    const bool fat12 = clusters <= kFat12MaxClusters;
    // Entry size in half bytes, so that the 1.5 bytes of a FAT12 entry stay an integer.
    const std::uint64_t half_bytes = fat12 ? 3 : 4;
    // A table too short for its clusters: only what it can address counts.
    if (((clusters + 2) * half_bytes - 1) / (2 * std::uint64_t{sector_size()}) >= sectors_per_fat_) {
        clusters = std::uint64_t{sectors_per_fat_} * 2 * sector_size() / half_bytes - 2;
        // The width was chosen from the uncut count. If the cut count would choose the other one,
        // the two contradict each other and the volume is refused.
        if ((clusters <= kFat12MaxClusters) != fat12)
            throw fe_corrupt;
    }
    // Tested after the cut, so only clusters that the table can address have to fit in the volume.
    if (sectors_per_cluster_ * clusters + first_data > volume_size())
        throw fe_corrupt;
    clusters_ = static_cast<std::uint32_t>(clusters);
    fat_bits_ = fat12 ? 12 : 16;
    root_cluster_ = 0;
    active_fat_sector_ = reserved_sectors_;
    mirrored_ = fats_ > 1;
    info_sector_ = 0;
    // Other systems read these two counts with the other entry width, or
    // refuse them: a change here could damage what they see.
    if (clusters_ == kFat12MaxClusters || clusters_ == kFat16MaxClusters)
        KeepReadOnly();
}

void FATDriver::RecognizeFat32(const std::uint8_t* boot)
{
    using Processor::Get16;
    using Processor::Get32;
    if (Get16(boot + 42) != 0)
        throw fe_corrupt;
    const std::uint32_t total = Get32(boot + 32) != 0 ? Get32(boot + 32) : Get16(boot + 19);
    sectors_per_fat_ = Get32(boot + 36);
    if (sectors_per_fat_ == 0)
        throw fe_corrupt;
    const std::uint64_t first_data = std::uint64_t{reserved_sectors_} + std::uint64_t{fats_} * sectors_per_fat_;
    if (first_data >= total)
        throw fe_corrupt;
    first_data_sector_ = static_cast<std::uint32_t>(first_data);
    std::uint64_t clusters = (total - first_data) / sectors_per_cluster_;
    if (clusters < 1 || clusters > kFat32MaxClusters)
        throw fe_corrupt;
    const std::uint32_t per_sector = sector_size() / 4;
    // clusters + 1 is the highest entry number in use. With 128 entries per sector, a 10-sector
    // table holds 1280 entries and so serves at most 1278 clusters.
    if ((clusters + 1) / per_sector >= sectors_per_fat_)
        clusters = std::uint64_t{sectors_per_fat_} * per_sector - 2;
    if (sectors_per_cluster_ * clusters + first_data > volume_size())
        throw fe_corrupt;
    clusters_ = static_cast<std::uint32_t>(clusters);
    root_cluster_ = Get32(boot + 44);
    // The subtraction is unsigned: a root cluster of 0 or 1 wraps to a huge number and is refused
    // by the same test as one past the end.
    if (root_cluster_ - 2 >= clusters_)
        throw fe_corrupt;
    const std::uint32_t flags = Get16(boot + 40);
    const std::uint32_t active = flags & 0x0F;
    if (active >= fats_)
        throw fe_corrupt;
    active_fat_sector_ = reserved_sectors_ + active * sectors_per_fat_;
    const std::uint32_t info = Get16(boot + 48);
    // The info sector must lie in the reserved area. Zero stands for "none" and turns off
    // everything that reads or writes the stored free count.
    info_sector_ = info < reserved_sectors_ ? info : 0;
    // Bit 7 of the flags switches mirroring off; then only the active copy selected above is kept
    // up to date.
    mirrored_ = fats_ > 1 && (flags & 0x80) == 0;
    root_dir_sectors_ = 0;
    fat_bits_ = 32;
}

FATDriver::~FATDriver()
{
    DropDirectories();
    if (info_sector_ != 0 && free_ != info_free_) {
        try {
            // The strict count throws if the sector lacks its signatures, so a sector that is not
            // an info sector is never overwritten. This must come before Flush, which still has to
            // write the block dirtied here.
            const std::uint32_t count = FreeCount(true);
            block_handle info(*this, info_sector_, 1);
            WriteProbe(info_sector_);
            Processor::Put32(info.data() + kInfoFreeCountOffset, count);
            info.mark_structure_dirty();
            info_free_ = count;
        } catch (file_error) {
            // The count is only a hint: the next reader counts for itself.
        }
    }
    {
        Processor::MutexLock lock(driver_lock());
        Flush();
    }
    handler_.reset();
}

FileSystemDriver::DirectoryObject* FATDriver::OpenDirectory(std::uint32_t id)
{
    if (id != 0 && !IsCluster(id))
        throw fe_invalid;
    return new FATDirectory(*this, id);
}

void FATDriver::GetSpace(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available)
{
    const std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster_} * sector_size();
    // The total includes the sectors in front of the data area, so it exceeds what files can ever
    // occupy.
    total = (std::uint64_t{sectors_per_cluster_} * clusters_ + first_data_sector_) * sector_size();
    free = available = FreeCount(false) * cluster_bytes;
}

bool FATDriver::WriteBlock(cache_block& block)
{
    // Only blocks that start in the active copy are table blocks to be repeated; the rest take the
    // ordinary path.
    if (!mirrored_ || block.start < active_fat_sector_ || block.start >= active_fat_sector_ + sectors_per_fat_)
        return FileSystemDriver::WriteBlock(block);
    const std::uint32_t offset = block.start - active_fat_sector_;
    // A block may reach past the end of the table; uncut, it would spill into the start of the
    // next copy.
    const std::uint32_t count = std::min(block.count, sectors_per_fat_ - offset);
    bool written = true;
    // With 32 reserved sectors and 1000 per table, a block at sector 40 of the first copy goes to
    // 40 and 1040. Transfer stands first in the condition so that the remaining copies are still
    // written after one fails; the block then stays dirty.
    for (std::uint32_t copy = 0; copy < fats_; ++copy)
        written = Transfer(DISK_OP_WRITE, reserved_sectors_ + copy * sectors_per_fat_ + offset, block.data(), count) &&
                  written;
    if (!written) {
        NoteWriteFailure();
        return false;
    }
    block.structure = false;
    block.dirty = false;
    return true;
}

std::uint32_t FATDriver::ValidCluster(std::uint32_t n) const { return IsCluster(n) ? n : 2; }

void FATDriver::Flush()
{
    Processor::MutexLock lock(driver_lock());
    FileSystemDriver::Flush();
    // Until the table changes are on disk, the old chains there still name the freed clusters, and
    // reusing one would put new data into an old file. They are released only once no structure
    // block is left dirty.
    if (!HasDirtyStructure()) {
        freed_.clear();
        freed_count_ = 0;
    }
}

std::uint32_t FATDriver::AllocateCluster()
{
    // Passing more freed clusters than there are means a whole round found
    // no other free one: then they are handed out after all.
    std::uint64_t passed = 0;
    for (;;) {
        // Skip what was taken since the window was found, and what was freed
        // since the last flush.
        while (window_.start < window_.end) {
            if (handler_->GetEntry(window_.start) != 0) {
                ++window_.start;
                continue;
            }
            const std::uint32_t after = FreedRunEnd(window_.start, window_.end);
            if (after == window_.start)
                break;
            passed += after - window_.start;
            window_.start = after;
        }
        if (window_.start < window_.end)
            break;
        // A round passes each freed cluster once, so with 3 of them a fourth pass means that one
        // was met twice.
        if (passed > freed_count_) {
            Processor::MutexLock lock(driver_lock());
            freed_.clear();
            freed_count_ = 0;
        }
        FreeRunCursor found{window_.start, window_.end, window_.search};
        if (!handler_->FindFreeRun(found))
            throw fe_disk_full;
        window_ = found;
    }
    const std::uint32_t cluster = window_.start;
    // Marked as a chain end at once: the entry is no longer zero, so the cluster cannot be handed
    // out again, and the caller can link to it as a finished tail.
    handler_->SetEntry(cluster, kEndOfChainEntry);
    ++window_.start;
    --free_;
    return cluster;
}

void FATDriver::FreeChain(std::uint32_t first)
{
    ChainWalk walk(*this, first);
    while (walk.Next()) {
        for (std::uint32_t cluster = walk.run_start(); cluster < walk.run_end(); ++cluster) {
            // A damaged chain that runs into free clusters (or back into
            // itself, freed a moment ago) ends there: they are counted once.
            if (handler_->GetEntry(cluster) == 0)
                return;
            ForgetBlock(ClusterSector(cluster));
            handler_->SetEntry(cluster, 0);
            NoteFreed(cluster);
            ++free_;
        }
    }
}

// Keeps freed_ as a map from the first cluster of a run to the one after its last. Freeing 7 after
// 5 and 6 turns {5: 7} into {5: 8}; a cluster already inside a run is not counted twice.
// Neighbouring runs are not joined, which AllocateCluster copes with by asking again from the end
// of each.
void FATDriver::NoteFreed(std::uint32_t cluster)
{
    Processor::MutexLock lock(driver_lock());
    auto after = freed_.upper_bound(cluster);
    if (after != freed_.begin()) {
        auto before = std::prev(after);
        if (before->second > cluster)
            return;
        if (before->second == cluster) {
            before->second = cluster + 1;
            ++freed_count_;
            return;
        }
    }
    freed_[cluster] = cluster + 1;
    ++freed_count_;
}

// Returns the end of the freed run holding n, cut to limit, or n itself if n was not freed;
// AllocateCluster takes that equality as "usable".
std::uint32_t FATDriver::FreedRunEnd(std::uint32_t n, std::uint32_t limit)
{
    Processor::MutexLock lock(driver_lock());
    auto after = freed_.upper_bound(n);
    if (after == freed_.begin())
        return n;
    const std::uint32_t end = std::prev(after)->second;
    return end > n ? std::min(end, limit) : n;
}

std::uint32_t FATDriver::FreeCount(bool strict)
{
    if (info_sector_ != 0 && !free_valid_) {
        block_handle info(*this, info_sector_, 1);
        if (fat_info_signatures_hold(info.data())) {
            const std::uint32_t stored = Processor::Get32(info.data() + kInfoFreeCountOffset);
            // free_ - info_free_ is the change made before the stored count was read, and it is
            // carried over. With both at 0 and two clusters then taken, free_ has wrapped to 2^32
            // - 2, and a stored 100 brings it to 98.
            free_ += stored - info_free_;
            info_free_ = stored;
            free_valid_ = stored < clusters_;
        } else {
            info_sector_ = 0;
            if (strict)
                throw fe_corrupt;
        }
    }
    // The root directory of a FAT32 volume occupies at least one cluster, so a count this high is
    // impossible and the table is counted instead.
    if (info_sector_ != 0 && free_ >= clusters_)
        free_valid_ = false;
    if (!free_valid_) {
        free_ = handler_->CountFree();
        free_valid_ = true;
    }
    return free_;
}

FATDriver::ChainWalk::ChainWalk(FATDriver& driver, std::uint32_t first) : driver_(driver)
{
    cursor_.next = first;
}

bool FATDriver::ChainWalk::Next()
{
    if (!driver_.handler().NextRun(cursor_))
        return false;
    visited_ += cursor_.run_end - cursor_.run_start;
    // No chain can hold more clusters than the volume, so a larger sum means that it loops;
    // without this test the walk might not end.
    if (visited_ > driver_.clusters())
        throw fe_corrupt;
    return true;
}
