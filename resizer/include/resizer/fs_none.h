#pragma once
// The raw-sector processor: a partition as a plain run of sectors. It copies
// and moves what no other processor recognises, erases signatures as its
// format, and receives the blocks another processor streams out. A DOS-family
// boot sector in sector 0 keeps its geometry and hidden-sector count right
// for the new place.
#include <cstdint>
#include <memory>

#include "resizer/job_queue.h"
#include "resizer/processor.h"

namespace resizer {

class NoFSProcessor : public FSProcessor {
public:
    NoFSProcessor() { directoryCount = 0; }

    int GetType() const override { return kFsNone; }
    void ReadSuperblock() override { blockCount = size; }
    void ReadControlStructures(bool, bool, const PartitionParameters*) override {}
    void CreateSnapshot() override {}
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    void Resize(FSProcessor* source) override;
    void Format() override;
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;
    void UpdateBootSector(const PartitionOptions* opts) override;
    void SetParameters(const PartitionParameters* in) override;
    void CheckSnapshot(PackedArray* counts, Bitmap* map) override;

    bool fixBoot = false;           // sector 0 is a boot sector to keep in step
    std::uint64_t hiddenSectors = 0;  // start - the options' hidden base

private:
    void PatchBootSector(std::uint8_t* sector0, std::uint64_t hidden) const;
    void RelocateBootRecords(const FSProcessor* source);
};

// Writes of a raw copy: direct on one disk, through a writer thread and a
// capacity-2 queue over four buffers between two disks.
class SectorWriter {
public:
    struct Slot {
        std::uint8_t* buffer;
        std::uint64_t capacity;  // sectors of the writer's sector size
        std::uint64_t sector;    // target sector of the pending write
        std::uint64_t count;
    };

    // capacity in sectors of sectorSize bytes, all of buffer.
    SectorWriter(std::uint64_t capacity, std::uint32_t sectorSize, std::uint8_t* buffer, FSProcessor* target,
                 bool sameDisk);
    ~SectorWriter();

    Slot& Current() { return slots_[current_]; }
    const Slot& SlotAt(unsigned i) const { return slots_[i]; }
    // Writes count target sectors at sector from the current slot, then moves
    // on to the next slot (queued) or reuses the only one (direct).
    void Write(std::uint64_t sector, std::uint64_t count);
    // Waits for the queued writes; rethrows the writer's failure.
    void Finish();
    bool Queued() const { return queue_ != nullptr; }

private:
    FSProcessor* target_;
    Slot slots_[4];
    unsigned current_ = 0;
    std::unique_ptr<JobQueue> queue_;
};

void RegisterNoFSProcessor();

}  // namespace resizer
