// ReiserFS volumes: recognition, parameter records, label and registration.
#include "resizer/reiserfs/fs_reis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "resizer/factory.h"
#include "reis_disk.h"

namespace resizer {

using namespace reisfs;

// ---- recognition ----

void ReiserFSProcessor::ReadSuperblock() {
    // InvalidFileSystem means the volume is not accepted as this file system, ErrorInSuperblock
    // that it was recognised but cannot be handled. Members are filled in as the checks advance,
    // so after a throw some may already be changed.
    const std::uint64_t ss = sectorSize;
    if (ss != 0 && kSuperOffset % ss == 0) {
        const std::uint64_t first = kSuperOffset / ss;
        // Rounds the end of the super block up to a whole sector, so large sectors are read in
        // full.
        const std::uint64_t count = (kSuperOffset + kSuperBytes + ss - 1) / ss - first;
        if (placedSize >= first + count) {
            AlignedBuffer buffer(count * ss, ss);
            ReadSectors(first, count, buffer.data());
            const std::uint8_t* sb = buffer.data();
            const std::uint8_t* magic = sb + kSbMagic;
            bool known = true;
            if (HasMagic(magic, kMagic35)) {
                if (Get16(sb + kSbVersion) != 0) throw InvalidFileSystem();
                oldFormat = true;
            } else if (HasMagic(magic, kMagicJournalRelocated)) {
                throw ErrorInSuperblock(msg::UnsupportedFsVersion);
            } else if (HasMagic(magic, kMagic36)) {
                const unsigned version = Get16(sb + kSbVersion);
                if (version != 0 && version != 2) throw ErrorInSuperblock(msg::UnsupportedFsVersion);
                oldFormat = false;
            } else {
                // Without a known magic here the early layout is still tried below.
                known = false;
            }
            if (known) {
                const std::uint64_t bytes = Get16(sb + kSbBlockSize);
                // The test against 4096 also stops a block size of 0 before it is used as a
                // divisor.
                if (bytes % ss != 0 || bytes < 4096 || kSuperOffset % bytes != 0) throw InvalidFileSystem();
                blockSize = static_cast<std::uint32_t>(bytes / ss);
                superBlock = kSuperOffset / bytes;
                // SetParameters relies on this fixed distance: it rebuilds journalEnd from
                // superBlock + 2 and the journal size alone.
                if (Get32(sb + kSbJournalStart) != superBlock + 2) throw InvalidFileSystem();

                // The object id map holds 4-byte entries filling the block after the super block
                // fields. With 4096-byte blocks that leaves room for 1005 entries in the old
                // format and 973 in the new.
                const std::uint64_t oidLimit = (bytes - (oldFormat ? 76 : 204)) / 4;
                const unsigned oidMax = Get16(sb + kSbOidMax);
                if (oidMax > oidLimit || Get16(sb + kSbOidCurrent) > oidMax) throw InvalidFileSystem();

                const std::uint64_t blocks = Get32(sb + kSbBlocks);
                const std::uint64_t journalStart = Get32(sb + kSbJournalStart);
                const std::uint64_t jsize = Get32(sb + kSbJournalSize);
                // The subtraction comes after journalStart is known to be below blocks, so it
                // cannot wrap. It also keeps the journal and its extra block inside the volume.
                if (blocks == 0 || journalStart >= blocks || jsize >= blocks - journalStart) throw InvalidFileSystem();
                blockCount = blocks;
                const std::uint64_t bitmaps = BitmapCount(blocks);
                if (Get16(sb + kSbBitmaps) != bitmaps) throw InvalidFileSystem();
                // The extra block is the journal header. A journal starting at 18 with 8192 blocks
                // ends before block 8211.
                const std::uint64_t end = journalStart + jsize + 1;
                const std::uint64_t rootBlock = Get32(sb + kSbRoot);
                // The journal has to fit in the span of the first bitmap. The root must lie after
                // it and not on a multiple of BitsPerBitmap(), where the later bitmap blocks sit.
                if (end > BitsPerBitmap() || rootBlock < end || rootBlock >= blocks || rootBlock % BitsPerBitmap() == 0)
                    throw InvalidFileSystem();
                const std::uint64_t free = Get32(sb + kSbFree);
                if (free >= blocks - bitmaps) throw InvalidFileSystem();

                // placedSize counts sectors, so it is turned into whole blocks before the
                // comparison.
                if (placedSize / blockSize < blocks) throw ErrorInSuperblock(msg::InvalidPartitionSize);
                journalSize = jsize;
                journalEnd = end;
                root = rootBlock;
                freeBlocks = free;
                size = blocks * blockSize;
                safeShrink = blocks;  // until the tree is walked
                std::memset(label, 0, sizeof label);
                if (oldFormat) {
                    std::memset(volumeId, 0, sizeof volumeId);
                } else {
                    std::memcpy(volumeId, sb + kSbUuid, 16);
                    std::memcpy(label, sb + kSbLabel, 16);
                }
                return;
            }
        }
    }
    // The early layout kept its super block at 8 KiB.
    if (ss != 0 && kEarlyOffset % ss == 0) {
        const std::uint64_t first = kEarlyOffset / ss;
        const std::uint64_t count = (kEarlyOffset + kEarlyBytes + ss - 1) / ss - first;
        if (placedSize >= first + count) {
            AlignedBuffer buffer(count * ss, ss);
            ReadSectors(first, count, buffer.data());
            const std::size_t n = std::strlen(kMagic35);
            // The old magic at either offset identifies a volume that is recognised but not
            // supported.
            if (std::memcmp(buffer.data() + 52, kMagic35, n) == 0 || std::memcmp(buffer.data() + 20, kMagic35, n) == 0)
                throw ErrorInSuperblock(msg::UnsupportedFsVersion);
        }
    }
    throw InvalidFileSystem();
}

// ---- parameter records ----

void ReiserFSProcessor::GetParameters(PartitionParameters* out) {
    FSProcessor::GetParameters(out);
    for (int i = 0; i < 6; ++i) out->fsWordsC[i] = counters[i];
    out->fsWordsC[6] = static_cast<std::uint32_t>(journalSize);
    // A size the word cannot hold reads back as "keep every block".
    const std::uint64_t shrinkSectors = safeShrink * blockSize;
    // Stored in sectors: 1000 blocks of 8 sectors become 8000, which SetParameters divides back to
    // 1000.
    out->fsWordsC[7] = shrinkSectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(shrinkSectors);
    out->fsWordsA[1] = oldFormat ? kReiserOldFormat : 0;
}

void ReiserFSProcessor::SetParameters(const PartitionParameters* in) {
    // Must come first: the checks below use blockSize, blockCount and size, which this method does
    // not set itself.
    FSProcessor::SetParameters(in);
    const std::uint64_t bytes = BlockBytes();
    if (bytes < 4096 || kSuperOffset % bytes != 0) Raise(msg::InvalidGenericInfo);
    superBlock = kSuperOffset / bytes;
    oldFormat = (in->fsWordsA[1] & kReiserOldFormat) != 0;
    for (int i = 0; i < 6; ++i) counters[i] = in->fsWordsC[i];
    journalSize = in->fsWordsC[6];
    journalEnd = superBlock + 2 + journalSize + 1;
    // These limits stand in for the ones ReadSuperblock applies, since no super block is read
    // here.
    if (journalEnd > BitsPerBitmap() || journalEnd >= blockCount || blockCount > MaxBlocks(BitsPerBitmap()) ||
        size < blockCount * blockSize)
        Raise(msg::InvalidGenericInfo);
    const std::uint64_t shrinkSectors = in->fsWordsC[7];
    // Zero also means no shrink limit is known. Other values round up to whole blocks, so 8001
    // sectors at 8 per block give 1001 and the limit is never understated.
    safeShrink = shrinkSectors == 0xFFFFFFFFu || shrinkSectors == 0 ? blockCount
                                                                    : (shrinkSectors + blockSize - 1) / blockSize;
    // A limit above the volume's own size would be meaningless, so it is capped.
    if (safeShrink > blockCount) safeShrink = blockCount;
    if (oldFormat) std::memset(volumeId, 0, sizeof volumeId);
}

// ---- label ----

void ReiserFSProcessor::SetVolumeLabel(const PartitionOptions* opts) {
    if (opts == nullptr || !opts->setLabel) return;
    // The 3.5 format has no label field.
    if (oldFormat) Raise(msg::CannotSetLabel);
    ClearCancel();
    const std::uint64_t ss = sectorSize;
    // Reads and rewrites the whole sector span so that the other super block fields survive.
    // kSbLabel is applied from the buffer start, which holds only if the sector size divides
    // kSuperOffset, as ReadSuperblock requires.
    const std::uint64_t first = kSuperOffset / ss;
    const std::uint64_t count = (kSuperOffset + kSuperBytes + ss - 1) / ss - first;
    AlignedBuffer buffer(count * ss, ss);
    ReadSectors(first, count, buffer.data());
    std::memset(label, 0, sizeof label);
    // Copies 16 bytes whatever the text length, so the option's label must be a full 16-byte
    // field.
    std::memcpy(label, opts->label, 16);
    std::memcpy(buffer.data() + kSbLabel, label, 16);
    WriteSectors(first, count, buffer.data());
}

namespace {
// The object is allocated with new and handed over as a raw pointer, so releasing it falls to the
// caller.
FSProcessor* CreateReiser() { return new ReiserFSProcessor(); }
}  // namespace

// Has to run before a processor for kFsReiser can be created through the factory.
void RegisterReiserFSProcessor() { RegisterProcessor(kFsReiser, CreateReiser); }

}  // namespace resizer
