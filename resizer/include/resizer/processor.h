#pragma once
// The file-system processor: one object per opened or planned file system.
// It reads and writes its partition only through the disk object's transfer,
// bounded by its size, on sector-aligned buffers, and stops with
// "Operation canceled by user" when the cancel flag is seen after a transfer.
//
// Processors throw resizer::Error; the entry points (entry_points.h) catch
// everything and return message records.
#include <cstdint>

#include "resizer/disk_io.h"
#include "resizer/errors.h"
#include "resizer/partition_records.h"
#include "runtime/mutex.h"

namespace resizer {

class Bitmap;
class PackedArray;

// The cancel flag of a processor that was given none: never set.
bool NeverCancelled();

class FSProcessor {
public:
    // The most that one zeroing call or run of zero writes covers.
    static constexpr std::uint64_t kZeroPieceBytes = std::uint64_t{4} << 20;

    FSProcessor();
    virtual ~FSProcessor() = default;
    FSProcessor(const FSProcessor&) = delete;
    FSProcessor& operator=(const FSProcessor&) = delete;

    // File-system index 0..8 (the factory index).
    virtual int GetType() const = 0;
    // Reads and validates the first structures: InvalidFileSystem when this
    // is not the processor's file system, ErrorInSuperblock when it is but
    // they are unusable.
    virtual void ReadSuperblock() = 0;
    // Allocation maps, tables and directories. lenient tolerates what a strict
    // check rejects; known is a trusted earlier record of this file system.
    virtual void ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) = 0;
    virtual void CreateSnapshot();
    // Lays out this (target) processor from the options and an optional source.
    virtual void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) = 0;
    // Writes the source's data into this processor's layout.
    virtual void Resize(FSProcessor* source) = 0;
    virtual void Format() = 0;
    // Writes the blocks in use into a raw-sector processor; lock (may be null)
    // is held around reads of this processor's disk.
    virtual void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) = 0;
    virtual void UpdateBootSector(const PartitionOptions* opts);
    virtual void GetParameters(PartitionParameters* out);
    virtual void SetParameters(const PartitionParameters* in);
    virtual void SetVolumeLabel(const PartitionOptions* opts);
    virtual void CheckSnapshot(PackedArray* counts, Bitmap* map);
    // Merges second into this one. On success the returned processor owns
    // this one and second; on failure the caller still owns both.
    virtual FSProcessor* Merge(FSProcessor* second, const char16_t* directory);

    // Places the processor: a sector size of 0 is taken from the disk. A
    // placement that does not lie inside the disk is refused.
    void SetPlacement(Disk* disk, std::uint32_t sectorSize, std::uint64_t start, std::uint64_t size,
                      CancelFlag cancel, ProgressFn progress, const std::uint64_t* bootRecords);

    // Sector I/O relative to start, inside [0, size), on buffers aligned to
    // the sector size.
    void ReadSectors(std::uint64_t sector, std::uint64_t count, void* buffer);
    void WriteSectors(std::uint64_t sector, std::uint64_t count, const void* buffer);
    // Makes [sector, sector + count) zeros: by the disk's zeroing call where
    // it has one, else written from zeros, a buffer of zeroSectors sectors
    // of zero bytes, at a time. Counted as written either way. At most
    // kZeroPieceBytes go in one call, with progress between pieces.
    void ZeroSectors(std::uint64_t sector, std::uint64_t count, const void* zeros, std::uint64_t zeroSectors);
    // n blocks named in buffer order; every run of consecutive numbers is one
    // transfer. WriteBlockList reports progress once at the end.
    void ReadBlockList(const std::uint64_t* blocks, std::uint64_t n, void* buffer);
    void WriteBlockList(const std::uint64_t* blocks, std::uint64_t n, const void* buffer);

    // From now on the cancel flag is not looked at.
    void ClearCancel() { cancelFlag = NeverCancelled; }
    // Raw-sector processors only: take from's block size.
    void ForceBlockSize(const FSProcessor* from);
    void CheckCopiedCount() const;
    void GetDiskGeometry(std::uint16_t* heads, std::uint16_t* sectorsPerTrack) const;
    void ReportProgress() { progress(sectorsWritten, progressTotal); }

    Disk* disk = nullptr;
    std::uint32_t sectorSize = 0;
    std::uint64_t start = 0;
    std::uint64_t placedSize = 1;       // partition size as placed
    std::uint64_t size = 1;             // sectors of the file system; the I/O bound
    std::uint64_t freeBlocks = 0;
    std::uint64_t badBlocks = 0;
    std::uint32_t blockSize = 1;        // sectors per block
    std::uint64_t blockCount = 0;
    std::uint32_t fsFlags = 0;
    std::uint64_t progressTotal = 0;    // sectors the current copy is going to write
    std::uint64_t sectorsWritten = 0;
    // A write was tried: even a failed one may have changed some sectors.
    bool writeAttempted = false;
    std::uint8_t label[64] = {};
    std::uint8_t volumeId[16] = {};
    std::uint32_t fileCount = 0;
    std::uint32_t directoryCount = 1;
    std::uint64_t dataBytes = 0;
    std::uint64_t bootRecords[4] = {};
    CancelFlag cancelFlagGiven = nullptr;
    CancelFlag cancelFlag = NeverCancelled;  // never null
    ProgressFn progress;
};

// Seconds since the epoch, for time stamps of new structures.
std::uint32_t CurrentTime();
// Where CurrentTime reads the clock: null puts the system's clock back;
// returns the previous source. Tests use it for fixed times.
using TimeSource = std::uint32_t (*)();
TimeSource SetTimeSource(TimeSource source);

}  // namespace resizer
