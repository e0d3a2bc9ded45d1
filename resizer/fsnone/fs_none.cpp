/*
 * Handles a volume as a plain run of sectors, copying, clearing or streaming it without
 * interpreting a file system. SetParameters or CalculateParameters settles the size and whether
 * the boot sector needs patching, and CalculateParameters also sets the hidden-sector count, so it
 * has to run before Resize. Resize then copies from the source, converting between sector sizes,
 * and corrects the boot sector and the recorded boot positions. SectorWriter carries the forward
 * copies: between different disks it hands filled buffers to a writer thread so that reading can
 * go on meanwhile.
 */
#include "resizer/fs_none.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "resizer/stored_fields.h"
#include "resizer/bitmap.h"
#include "resizer/factory.h"

namespace resizer {

namespace {

constexpr std::uint64_t kChunkBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kMaxField32 = std::numeric_limits<std::uint32_t>::max();

// Sectors of a bytes that one copy chunk holds.
std::uint64_t ChunkSectors(std::uint64_t a) { return std::max<std::uint64_t>(64, kChunkBytes / a); }

// The writer thread of a raw copy: one queued slot is one write.
class RawWriteThread : public JobQueue::Thread {
public:
    explicit RawWriteThread(FSProcessor* target) : target_(target) {}
    void Process(void* job) override {
        auto* slot = static_cast<SectorWriter::Slot*>(job);
        target_->WriteSectors(slot->sector, slot->count, slot->buffer);
        target_->ReportProgress();
    }
    void Discard(void*) override {}  // slots belong to the writer

private:
    FSProcessor* target_;
};

}  // namespace

// ---- SectorWriter ----

SectorWriter::SectorWriter(std::uint64_t capacity, std::uint32_t sectorSize, std::uint8_t* buffer,
                           FSProcessor* target, bool sameDisk)
    : target_(target), slots_{} {
    // On one disk, or with too little room for four parts, there is no thread: slot 0 owns the
    // whole buffer and Write returns after the sectors are written.
    if (sameDisk || capacity < 4) {
        slots_[0] = Slot{buffer, capacity, 0, 0};
        return;
    }
    queue_ = std::make_unique<JobQueue>(new RawWriteThread(target), 2);
    // Four parts differing by at most one, the larger ones last.
    std::uint64_t remaining = capacity;
    // A capacity of 10 is split into 2, 2, 3 and 3, so no sector of the buffer is lost to
    // rounding.
    std::uint64_t offset = 0;
    for (unsigned i = 0; i < 4; ++i) {
        std::uint64_t part = remaining / (4 - i);
        slots_[i] = Slot{buffer + offset * sectorSize, part, 0, 0};
        offset += part;
        remaining -= part;
    }
}

SectorWriter::~SectorWriter() = default;

void SectorWriter::Write(std::uint64_t sector, std::uint64_t count) {
    if (!queue_) {
        target_->WriteSectors(sector, count, slots_[0].buffer);
        target_->ReportProgress();
        return;
    }
    Slot& slot = slots_[current_];
    slot.sector = sector;
    slot.count = count;
    queue_->Push(&slot);
    // The next slot is taken without asking whether its last write is done, so reuse relies on
    // Push holding the caller back. A slot must not be changed between Write and its turn coming
    // round again.
    current_ = (current_ + 1) % 4;
}

// Has to be called before the target is read again, as RelocateBootRecords does after a copy.
// Without a queue the writes are already done.
void SectorWriter::Finish() {
    if (queue_) queue_->Finish(true);
}

// ---- NoFSProcessor ----

void NoFSProcessor::SetParameters(const PartitionParameters* in) {
    size = in->partitionSize;
    sectorSize = in->sectorSize;
    if (size == 0 || sectorSize == 0) Raise(msg::InvalidRawInfo);
    // The limits of the real disk can be checked just when one is attached.
    if (disk != nullptr && (size > placedSize || sectorSize != DiskSectorSize(disk))) Raise(msg::InvalidRawInfo);
    fixBoot = in->fsIndex >= kFsNtfs && in->fsIndex <= kFsFat32;
    blockCount = size;
}

void NoFSProcessor::CalculateParameters(const PartitionOptions* opts, FSProcessor* source) {
    if (opts->blockSize > 1) Raise(msg::FormatImpossible);
    if (source != nullptr) {
        FSProcessor& s = *source;
        if (s.size == 0 || s.sectorSize == 0 || sectorSize == 0) Raise(msg::ResizeImpossible);
        if (sectorSize >= s.sectorSize) {
            if (sectorSize % s.sectorSize != 0) Raise(msg::ResizeImpossible);
            const std::uint64_t r = sectorSize / s.sectorSize;
            // Rounds up to whole target sectors: 1001 sectors of 512 bytes going to 4096-byte
            // sectors give 1000 / 8 + 1 = 126.
            const std::uint64_t needed = (s.size - 1) / r + 1;
            if (size < needed) Raise(msg::ResizeImpossible);
            size = needed;
        } else {
            if (s.sectorSize % sectorSize != 0) Raise(msg::ResizeImpossible);
            const std::uint64_t r = s.sectorSize / sectorSize;
            // Dividing size keeps the test free of the overflow that r * s.size could bring; once
            // it passes, the product is at most size.
            if (size / r < s.size) Raise(msg::ResizeImpossible);
            size = r * s.size;
        }
        if (s.GetType() == kFsNone)
            fixBoot = static_cast<const NoFSProcessor&>(s).fixBoot;
        else
            fixBoot = s.GetType() >= kFsNtfs && s.GetType() <= kFsFat32;
        blockCount = size;
    } else {
        if (opts->minimalSize) size = 1;
        freeBlocks = blockCount = size;
    }
    // The boot sector's hidden-sector field is 32 bits and counts forward
    // from the base: refuse a place it cannot describe before writing.
    if (fixBoot && (opts->hiddenBase > start || start - opts->hiddenBase > kMaxField32 || start > kMaxField32))
        Raise(msg::ResizeImpossible);
    // Without fixBoot the volume may lie before the base, where the unsigned subtraction would
    // wrap, so zero is used.
    hiddenSectors = start >= opts->hiddenBase ? start - opts->hiddenBase : 0;
}

void NoFSProcessor::PatchBootSector(std::uint8_t* sector0, std::uint64_t hidden) const {
    std::uint16_t heads = 0, sectorsPerTrack = 0;
    GetDiskGeometry(&heads, &sectorsPerTrack);
    Put16(sector0 + 24, sectorsPerTrack);
    Put16(sector0 + 26, heads);
    Put32(sector0 + 28, static_cast<std::uint32_t>(hidden));
}

void NoFSProcessor::Resize(FSProcessor* source) {
    FSProcessor& s = *source;
    const bool sameDisk = s.disk == disk;
    if (!sameDisk || s.start != start) {
        const std::uint64_t a = std::max(s.sectorSize, sectorSize);
        const std::uint64_t chunk = ChunkSectors(a);
        AlignedBuffer buffer(chunk * a, a);
        progressTotal = size;
        progress(0, size);

        // Going from sector 100 to 110, a forward copy would overwrite source sectors from 110 on
        // before reading them. In this direction the boot sector is in the last chunk handled,
        // where e - f is 0.
        if (sameDisk && s.start < start && start < s.start + size) {
            // Moving towards the end over itself: copy from the last chunk back.
            for (std::uint64_t e = size; e > 0;) {
                const std::uint64_t f = std::min(chunk, e);
                s.ReadSectors(e - f, f, buffer.data());
                if (e - f == 0 && fixBoot) PatchBootSector(buffer.data(), hiddenSectors);
                WriteSectors(e - f, f, buffer.data());
                ReportProgress();
                e -= f;
            }
        } else {
            // A move towards the beginning can run forward, since a chunk is read before its
            // sectors are overwritten. That depends on the writer having no thread when sameDisk
            // is set.
            SectorWriter writer(chunk, static_cast<std::uint32_t>(a), buffer.data(), this, sameDisk);
            if (sectorSize <= s.sectorSize) {
                const std::uint64_t r = a / sectorSize;
                for (std::uint64_t pos = 0; pos < s.size;) {
                    SectorWriter::Slot& slot = writer.Current();
                    const std::uint64_t count = std::min(slot.capacity, s.size - pos);
                    s.ReadSectors(pos, count, slot.buffer);
                    if (pos == 0 && fixBoot) PatchBootSector(slot.buffer, hiddenSectors);
                    writer.Write(r * pos, r * count);
                    pos += count;
                }
            } else {
                const std::uint64_t r = a / s.sectorSize;
                for (std::uint64_t pos = 0; pos < size;) {
                    SectorWriter::Slot& slot = writer.Current();
                    const std::uint64_t count = std::min(slot.capacity, size - pos);
                    // With 1001 source sectors, r = 8 and size 126, a chunk covering it all finds
                    // 1001 / 8 = 125 below 126. It reads 1001 sectors and clears the last 126 *
                    // 4096 - 1001 * 512 = 3584 bytes.
                    if (s.size / r < pos + count) {
                        // The source ends inside this chunk: the rest is zeros.
                        const std::uint64_t remaining = s.size - r * pos;
                        s.ReadSectors(r * pos, remaining, slot.buffer);
                        std::memset(slot.buffer + remaining * s.sectorSize, 0,
                                    count * a - remaining * s.sectorSize);
                    } else {
                        s.ReadSectors(r * pos, r * count, slot.buffer);
                    }
                    if (pos == 0 && fixBoot) PatchBootSector(slot.buffer, hiddenSectors);
                    writer.Write(pos, count);
                    pos += count;
                }
            }
            writer.Finish();
        }
    } else if (fixBoot) {
        AlignedBuffer sector(sectorSize, sectorSize);
        ReadSectors(0, 1, sector.data());
        PatchBootSector(sector.data(), hiddenSectors);
        WriteSectors(0, 1, sector.data());
    }
    if (s.sectorSize == 512 && sectorSize == 512) RelocateBootRecords(&s);
}

void NoFSProcessor::RelocateBootRecords(const FSProcessor* source) {
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t record = source->bootRecords[i];
        // Boot positions are disk sectors. Those inside the copied range move with the volume;
        // others, and zero for unset, stay as they are.
        if (record != 0 && record >= source->start && record - source->start < size)
            bootRecords[i] = start + (record - source->start);
    }
    if (bootRecords[0] <= start) return;
    AlignedBuffer sector(sectorSize, sectorSize);
    ReadSectors(bootRecords[0] - start, 1, sector.data());
    const std::uint8_t* b = sector.data();
    if (b[510] != 0x55 || b[511] != 0xAA || (b[0] != 0xE9 && b[0] != 0xEB)) {
        bootRecords[0] = 0;
        return;
    }
    if (fixBoot) {
        // The hidden-sector value here is the absolute start of the volume, not hiddenSectors,
        // which counts from hiddenBase.
        PatchBootSector(sector.data(), start);
        WriteSectors(bootRecords[0] - start, 1, sector.data());
    }
}

void NoFSProcessor::Format() {
    // Clears the first 69632 bytes, which is 136 sectors of 512 bytes or 17 of 4096, and the last
    // 512 bytes rounded up to a sector. The maximum with head keeps the two ranges apart; a volume
    // no larger than head is cleared in one write.
    const std::uint64_t head = std::min<std::uint64_t>((69632 + sectorSize - 1) / sectorSize, size);
    std::uint64_t tailStart = size;
    if (size > head) {
        const std::uint64_t tail = (512 + sectorSize - 1) / sectorSize;
        tailStart = size > tail ? std::max(size - tail, head) : head;
    }
    AlignedBuffer zeros(std::max(head, size - tailStart) * sectorSize, sectorSize);
    WriteSectors(0, head, zeros.data());
    if (tailStart < size) WriteSectors(tailStart, size - tailStart, zeros.data());
}

void NoFSProcessor::StreamOut(FSProcessor* raw, Processor::Mutex* lock) {
    const std::uint64_t chunk = ChunkSectors(sectorSize);
    AlignedBuffer buffer(chunk * sectorSize, sectorSize);
    raw->progressTotal = size;
    raw->progress(0, size);
    for (std::uint64_t pos = 0; pos < size;) {
        const std::uint64_t count = std::min(chunk, size - pos);
        // The lock covers just the read, so other holders can work between chunks and are not kept
        // waiting by the write. Sector numbers pass unconverted, so raw must use the same sector
        // size.
        if (lock != nullptr) {
            Processor::MutexLock hold(lock);
            ReadSectors(pos, count, buffer.data());
        } else {
            ReadSectors(pos, count, buffer.data());
        }
        raw->WriteSectors(pos, count, buffer.data());
        raw->ReportProgress();
        pos += count;
    }
}

void NoFSProcessor::UpdateBootSector(const PartitionOptions* opts) {
    const bool patch = opts->keepBootSector == 0 && fixBoot;
    // Checked before hiddenSectors changes, so a refused call leaves the old value. When no patch
    // is wanted the field is still updated, but the disk is not touched.
    if (patch && (opts->hiddenBase > start || start - opts->hiddenBase > kMaxField32)) Raise(msg::ResizeImpossible);
    hiddenSectors = start >= opts->hiddenBase ? start - opts->hiddenBase : 0;
    if (!patch) return;
    AlignedBuffer sector(sectorSize, sectorSize);
    ReadSectors(0, 1, sector.data());
    PatchBootSector(sector.data(), hiddenSectors);
    WriteSectors(0, 1, sector.data());
}

void NoFSProcessor::CheckSnapshot(PackedArray* counts, Bitmap* map) {
    // Nothing is known about which sectors matter, so the whole volume is marked as in use.
    counts->Resize(1, 0);
    map->Resize(size);
    map->SetRange(0, size, true);
}

namespace {
FSProcessor* CreateNoFSProcessor() { return new NoFSProcessor(); }
}  // namespace

void RegisterNoFSProcessor() { RegisterProcessor(kFsNone, CreateNoFSProcessor); }

}  // namespace resizer
