#pragma once
// Writes of a block copy: the copying thread fills a slot's buffer and block
// list, flushes it and goes on with the next slot. On one disk the writes
// happen at once; between two disks a writer thread takes them from a
// capacity-2 queue over four slots.
#include <cstdint>
#include <memory>

#include "resizer/job_queue.h"
#include "resizer/processor.h"

namespace resizer {

class BlockWriter {
public:
    struct Slot {
        std::uint8_t* buffer;
        std::uint64_t* list;     // block numbers of the slot
        std::uint64_t capacity;  // blocks
        std::uint64_t filled;
    };

    // capacity in blocks of the target, over all of buffer and blockList;
    // stride = list entries per block.
    BlockWriter(std::uint64_t* blockList, std::uint64_t capacity, std::uint8_t* buffer, FSProcessor* target,
                const Disk* sourceDisk, std::uint64_t stride = 1);
    ~BlockWriter();

    Slot& Current() { return slots_[current_]; }
    const Slot& SlotAt(unsigned i) const { return slots_[i]; }
    // Writes the n blocks gathered in the current slot.
    void Flush(std::uint64_t n);
    // Waits for the queued writes; rethrows the writer's failure.
    void Finish();
    bool Queued() const { return queue_ != nullptr; }

    // How many slots a copy from disk to processor uses (1 on one disk, else 4).
    static unsigned SlotCount(const FSProcessor* processor, const Disk* disk) {
        return processor->disk == disk ? 1 : 4;
    }

private:
    FSProcessor* target_;
    std::unique_ptr<JobQueue> queue_;
    Slot slots_[4];
    unsigned current_ = 0;
};

}  // namespace resizer
