/*
 * Common base of the file system processors: placement on a disk, checked sector transfers, and
 * exchange of state with PartitionParameters. SetPlacement comes first, because it sets the start,
 * size, sector size and callbacks that the transfers use. Sector numbers are relative to the
 * partition; ReadSectors and WriteSectors check them against size, add start and then look for a
 * cancel. Block lists are broken into runs that go through the same two methods.
 */
#include "resizer/processor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "resizer/bitmap.h"
#include "runtime/random.h"

namespace resizer {

// Stands in for a missing cancel callback, so the transfer methods can call cancelFlag without a
// null test.
bool NeverCancelled() { return false; }

namespace {

int NoProgress(std::uint64_t, std::uint64_t) { return 0; }

bool Aligned(const void* buffer, std::uint32_t sectorSize) {
    return sectorSize != 0 && reinterpret_cast<std::uintptr_t>(buffer) % sectorSize == 0;
}

}  // namespace

namespace {

std::atomic<TimeSource> time_source{nullptr};

}  // namespace

std::uint32_t CurrentTime() {
    // Loaded once, so the pointer tested is the one called even if another thread swaps it
    // meanwhile.
    const TimeSource source = time_source.load();
    return source ? source() : static_cast<std::uint32_t>(std::time(nullptr));
}

// Returns the previous source so that a caller can put it back; null selects the system clock.
TimeSource SetTimeSource(TimeSource source) { return time_source.exchange(source); }

// The random volumeId is the starting point for a fresh identifier; reading a superblock or
// SetParameters may replace it.
FSProcessor::FSProcessor() : progress(NoProgress) { Processor::random_bytes(volumeId, sizeof volumeId); }

void FSProcessor::CreateSnapshot() { Raise(msg::CannotCreateSnapshot); }

// Does nothing, while the neighbouring base versions raise: a file system without boot sector work
// is not an error.
void FSProcessor::UpdateBootSector(const PartitionOptions*) {}

void FSProcessor::SetVolumeLabel(const PartitionOptions*) { Raise(msg::CannotSetLabel); }

void FSProcessor::CheckSnapshot(PackedArray*, Bitmap*) { Raise(msg::NoFreezeApi); }

FSProcessor* FSProcessor::Merge(FSProcessor*, const char16_t*) { Raise(msg::MergeImpossible); }

// Resets the record first, so fields not set below hold their defaults. partitionSize is the
// placed size, fsSize the size the file system itself covers.
void FSProcessor::GetParameters(PartitionParameters* out) {
    *out = PartitionParameters{};
    out->disk = disk;
    out->sectorSize = sectorSize;
    out->start = start;
    out->partitionSize = placedSize;
    out->fsSize = size;
    out->fsIndex = GetType();
    out->freeBlocks = freeBlocks;
    out->badBlocks = badBlocks;
    out->blockSize = blockSize;
    out->blockCount = blockCount;
    out->fileCount = fileCount;
    out->directoryCount = directoryCount;
    out->dataBytes = dataBytes;
    std::memcpy(out->bootRecords, bootRecords, sizeof bootRecords);
    out->fsFlags = fsFlags;
    out->cancelFlag = cancelFlagGiven;
    std::memcpy(out->volumeId, volumeId, sizeof volumeId);
    std::memcpy(out->label, label, sizeof label);
}

// Takes the file system figures but not the placement, so disk, start and placedSize must already
// be set for the last check to count. Values are assigned before they are checked, so they stay in
// the object when this raises.
void FSProcessor::SetParameters(const PartitionParameters* in) {
    size = in->fsSize;
    sectorSize = in->sectorSize;
    freeBlocks = in->freeBlocks;
    badBlocks = in->badBlocks;
    blockSize = in->blockSize;
    blockCount = in->blockCount;
    fileCount = in->fileCount;
    directoryCount = in->directoryCount;
    dataBytes = in->dataBytes;
    fsFlags = in->fsFlags;
    std::memcpy(volumeId, in->volumeId, sizeof volumeId);
    std::memcpy(label, in->label, sizeof label);
    // badBlocks is compared first, so the subtraction cannot wrap below zero.
    if (sectorSize == 0 || size == 0 || blockCount == 0 || badBlocks > blockCount ||
        freeBlocks > blockCount - badBlocks)
        Raise(msg::InvalidGenericInfo);
    // A placed processor must not reach beyond its partition.
    if (disk != nullptr && (size > placedSize || sectorSize != DiskSectorSize(disk)))
        Raise(msg::InvalidGenericInfo);
}

// All checks come before the first assignment, so a rejected placement leaves the processor
// unchanged. A sector size of 0 means take it from the disk; without a disk it must be given.
void FSProcessor::SetPlacement(Disk* placeDisk, std::uint32_t placeSectorSize, std::uint64_t placeStart,
                               std::uint64_t placeSize, CancelFlag cancel, ProgressFn progressFn,
                               const std::uint64_t* boot) {
    if (placeSectorSize == 0) {
        if (placeDisk == nullptr) Raise(msg::NoSectorSize);
        placeSectorSize = DiskSectorSize(placeDisk);
    } else if (placeDisk != nullptr && DiskSectorSize(placeDisk) != placeSectorSize) {
        Raise(msg::SectorSizeMismatch);
    }
    if (placeDisk != nullptr) {
        const std::uint64_t sectors = DiskSectorCount(placeDisk);
        // Subtracting instead of adding avoids overflow: with 1000 sectors and a start of 900, at
        // most 100 fit.
        if (placeStart > sectors || placeSize > sectors - placeStart) Raise(msg::InvalidPartitionSize);
    }
    cancelFlagGiven = cancel;
    // size begins as the whole partition and may shrink once the superblock is read.
    placedSize = size = placeSize;
    disk = placeDisk;
    start = placeStart;
    sectorSize = placeSectorSize;
    cancelFlag = cancel != nullptr ? cancel : NeverCancelled;
    progress = progressFn != nullptr ? progressFn : NoProgress;
    if (boot != nullptr) std::memcpy(bootRecords, boot, sizeof bootRecords);
}

void FSProcessor::ReadSectors(std::uint64_t sector, std::uint64_t count, void* buffer) {
    // Written so that sector + count is never formed and cannot overflow.
    if (count > size || sector > size - count) Raise(msg::ReadOutside);
    if (!Aligned(buffer, sectorSize)) Raise(msg::UnalignedRead);
    if (disk == nullptr || !DiskTransfer(disk, kDiskRead, start + sector, buffer, count)) Raise(msg::ReadError);
    // Checked after the transfer, so a cancelled read has already filled the buffer.
    if (cancelFlag()) Raise(msg::Cancelled);
}

void FSProcessor::WriteSectors(std::uint64_t sector, std::uint64_t count, const void* buffer) {
    if (count > size || sector > size - count) Raise(msg::WriteOutside);
    if (!Aligned(buffer, sectorSize)) Raise(msg::UnalignedWrite);
    // Set before the transfer, because even a failed write may have changed the disk. A request
    // refused by the checks above does not set it.
    writeAttempted = true;
    if (disk == nullptr || !DiskTransfer(disk, kDiskWrite, start + sector, const_cast<void*>(buffer), count))
        Raise(msg::WriteError);
    // Counted before the cancel check, so the total includes the sectors just written.
    sectorsWritten += count;
    if (cancelFlag()) Raise(msg::Cancelled);
}

// Tries DiskZero for each piece and falls back to writing from the zeros buffer, which holds
// zeroSectors sectors and must be aligned as WriteSectors demands.
void FSProcessor::ZeroSectors(std::uint64_t sector, std::uint64_t count, const void* zeros,
                              std::uint64_t zeroSectors) {
    if (count > size || sector > size - count) Raise(msg::WriteOutside);
    writeAttempted = true;
    // A piece at a time, so that progress moves and a cancel is seen while
    // a long run (a large journal) is zeroed; whole zero buffers a piece.
    std::uint64_t piece = std::max<std::uint64_t>(kZeroPieceBytes / sectorSize, 1);
    // Rounds down to a multiple of the buffer: a piece of 2048 with 300 zero sectors becomes 1800,
    // or six full writes.
    if (zeroSectors != 0 && zeroSectors <= piece) piece -= piece % zeroSectors;
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t n = std::min(piece, count - done);
        if (DiskZero(disk, start + sector + done, n)) {
            // Counted only on this path, since WriteSectors does its own counting in the other.
            sectorsWritten += n;
            if (cancelFlag()) Raise(msg::Cancelled);
        } else {
            for (std::uint64_t written = 0; written < n;) {
                const std::uint64_t w = std::min(zeroSectors, n - written);
                WriteSectors(sector + done + written, w, zeros);
                written += w;
            }
        }
        done += n;
        // The caller reports the end of the run.
        if (done < count) ReportProgress();
    }
}

namespace {
// Calls transfer(first block, blocks in run, byte offset) for every run of
// consecutive block numbers of the list.
template <typename Transfer>
void ForEachRun(const std::uint64_t* blocks, std::uint64_t n, Transfer transfer) {
    std::uint64_t i = 0;
    while (i < n) {
        // For blocks 5, 6, 7, 20 the calls are (5, 3, 0) and (20, 1, 3). The last value is a
        // position in the list, which both callers scale by blockBytes.
        std::uint64_t run = 1;
        while (i + run < n && blocks[i + run] == blocks[i] + run) ++run;
        transfer(blocks[i], run, i);
        i += run;
    }
}
}  // namespace

// The buffer follows the order of the list, not of the disk, and needs room for n blocks.
// Neighbouring blocks are read in one transfer.
void FSProcessor::ReadBlockList(const std::uint64_t* blocks, std::uint64_t n, void* buffer) {
    const std::uint64_t blockBytes = std::uint64_t{blockSize} * sectorSize;
    ForEachRun(blocks, n, [&](std::uint64_t block, std::uint64_t run, std::uint64_t index) {
        ReadSectors(block * blockSize, run * blockSize, static_cast<std::uint8_t*>(buffer) + index * blockBytes);
    });
}

void FSProcessor::WriteBlockList(const std::uint64_t* blocks, std::uint64_t n, const void* buffer) {
    const std::uint64_t blockBytes = std::uint64_t{blockSize} * sectorSize;
    ForEachRun(blocks, n, [&](std::uint64_t block, std::uint64_t run, std::uint64_t index) {
        WriteSectors(block * blockSize, run * blockSize,
                     static_cast<const std::uint8_t*>(buffer) + index * blockBytes);
    });
    // Reported once for the whole list, not for each run.
    ReportProgress();
}

// Gives a raw processor the block size of another one, so that both number blocks alike. The count
// rounds down: 1001 sectors in blocks of 8 give 125.
void FSProcessor::ForceBlockSize(const FSProcessor* from) {
    if (GetType() != kFsNone) Raise(msg::ForceBlockSizeRawOnly);
    if (from->blockSize == 0) Raise(msg::InvalidGenericInfo);
    blockSize = from->blockSize;
    blockCount = size / blockSize;
}

// Holds only if progressTotal was set to the exact number of sectors to write and sectorsWritten
// was reset before the copy.
void FSProcessor::CheckCopiedCount() const {
    if (progressTotal != sectorsWritten) Raise(msg::CopiedCountDiffers);
}

void FSProcessor::GetDiskGeometry(std::uint16_t* heads, std::uint16_t* sectorsPerTrack) const {
    DiskGeometry(disk, heads, sectorsPerTrack);
}

}  // namespace resizer
