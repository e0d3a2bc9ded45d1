/*
 * Passes filled block lists to the target's WriteBlockList, either directly in Flush or through
 * one worker thread fed by a queue. The caller fills the current slot, calls Flush with the block
 * count, then takes the current slot again, as it may have changed. Finish comes after the last
 * Flush.
 */
#include "resizer/blkcopy.h"

namespace resizer {

namespace {
class BlockWriteThread : public JobQueue::Thread {
public:
    explicit BlockWriteThread(FSProcessor* target) : target_(target) {}
    void Process(void* job) override {
        auto* slot = static_cast<BlockWriter::Slot*>(job);
        target_->WriteBlockList(slot->list, slot->filled, slot->buffer);
    }
    void Discard(void*) override {}  // slots belong to the writer

private:
    FSProcessor* target_;
};
}  // namespace

BlockWriter::BlockWriter(std::uint64_t* blockList, std::uint64_t capacity, std::uint8_t* buffer,
                         FSProcessor* target, const Disk* sourceDisk, std::uint64_t stride)
    : target_(target), slots_{} {
    // Under four blocks, a four-way split would leave a slot with no room.
    if (target->disk == sourceDisk || capacity < 4) {
        slots_[0] = Slot{buffer, blockList, capacity, 0};
        return;
    }
    queue_ = std::make_unique<JobQueue>(new BlockWriteThread(target), 2);
    const std::uint64_t blockBytes = std::uint64_t{target->blockSize} * target->sectorSize;
    std::uint64_t remaining = capacity;
    std::uint64_t before = 0;
    for (unsigned i = 0; i < 4; ++i) {
        // Dividing by the slots left spreads the remainder: capacity 10 gives parts 2, 2, 3, 3
        // starting at blocks 0, 2, 4, 7.
        std::uint64_t part = remaining / (4 - i);
        slots_[i] = Slot{buffer + before * blockBytes, blockList + before * stride, part, 0};
        before += part;
        remaining -= part;
    }
}

BlockWriter::~BlockWriter() = default;

void BlockWriter::Flush(std::uint64_t n) {
    Slot& slot = slots_[current_];
    slot.filled = n;
    if (!queue_) {
        target_->WriteBlockList(slot.list, n, slot.buffer);
        return;
    }
    queue_->Push(&slot);
    current_ = (current_ + 1) % 4;
}

void BlockWriter::Finish() {
    if (queue_) queue_->Finish(true);
}

}  // namespace resizer
