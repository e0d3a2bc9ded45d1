// ReiserFS format: a new empty 3.6 volume.
#include "resizer/reiserfs/fs_reis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "reis_disk.h"

namespace resizer {

using namespace reisfs;

// ---- format ----

void ReiserFSProcessor::ZeroBlocks(std::uint64_t first, std::uint64_t count) {
    const std::uint64_t bytes = BlockBytes();
    // A piece spans up to 64 KiB, 16 blocks of 4096 bytes, and is never less than one block.
    // Nothing here fills the buffer, so its zeros have to come from AlignedBuffer itself. A count
    // of 0 writes nothing.
    const std::uint64_t piece = std::max<std::uint64_t>(1, kSuperOffset / bytes);
    AlignedBuffer zeros(piece * bytes, sectorSize);
    while (count != 0) {
        const std::uint64_t n = std::min(piece, count);
        WriteSectors(first * blockSize, n * blockSize, zeros.data());
        first += n;
        count -= n;
    }
}

// Relies on CalculateParameters having set blockCount, freeBlocks, superBlock and journalEnd. The
// writes below add up to progressTotal: with superBlock 16 and journalEnd 8211 they are 16 leading
// blocks, the super block, bitmap 0, 8192 journal blocks, the journal header, the root leaf and
// one block for each further bitmap. A write added or dropped here must be matched in that total.
void ReiserFSProcessor::Format() {
    const std::uint64_t bytes = BlockBytes();
    const std::uint64_t bits = BitsPerBitmap();
    const std::uint64_t bitmaps = BitmapCount(blockCount);
    progressTotal = (blockCount - freeBlocks) * blockSize;
    progress(0, progressTotal);
    root = journalEnd;

    ZeroBlocks(0, superBlock);

    AlignedBuffer buffer(bytes, sectorSize);
    std::uint8_t* sb = buffer.data();
    Put32(sb + kSbBlocks, blockCount);
    Put32(sb + kSbFree, freeBlocks);
    Put32(sb + kSbRoot, root);
    Put32(sb + kSbJournalStart, superBlock + 2);
    Put32(sb + kSbJournalDevice, 0);
    Put32(sb + kSbJournalSize, journalEnd - superBlock - 3);
    Put16(sb + kSbBlockSize, bytes);
    // Rounded down to an even count because the object id map holds pairs: (4096 - 204) / 8 * 2 =
    // 972.
    Put16(sb + kSbOidMax, (bytes - 204) / 8 * 2);
    Put16(sb + kSbOidCurrent, 2);
    Put16(sb + kSbUnmountState, 1);
    std::memcpy(sb + kSbMagic, kMagic36, sizeof kMagic36);
    Put16(sb + kSbState, 0);
    Put32(sb + kSbHash, 3);
    Put16(sb + kSbTreeHeight, 2);
    Put16(sb + kSbBitmaps, bitmaps);
    Put16(sb + kSbVersion, 2);
    std::memcpy(sb + kSbUuid, volumeId, 16);
    std::memcpy(sb + kSbLabel, label, 16);
    // The map's one pair, right behind the 204-byte super block: ids from 1 up to but not
    // including 3 are in use, which covers the root directory's ids 1 and 2.
    Put32(sb + 204, 1);
    Put32(sb + 208, 3);
    WriteSectors(superBlock * blockSize, blockSize, sb);

    // Bitmap 0: blocks 0 ... e used, bits past the end set.
    std::memset(sb, 0, bytes);
    const auto setBits = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t i = from; i < to; ++i) sb[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    };
    // The end is exclusive, so the + 1 takes in the root leaf at journalEnd.
    setBits(0, journalEnd + 1);
    if (blockCount < bits) setBits(blockCount, bits);
    WriteSectors((superBlock + 1) * blockSize, blockSize, sb);

    // The journal, its header carrying the same parameters as the super
    // block (checkers compare the two).
    ZeroBlocks(superBlock + 2, journalEnd - superBlock - 3);
    std::memset(sb, 0, bytes);
    Put32(sb + 12, superBlock + 2);
    Put32(sb + 20, journalEnd - superBlock - 3);
    WriteSectors((journalEnd - 1) * blockSize, blockSize, sb);

    // The root leaf: the root directory's stat data and its "." and "..".
    std::memset(sb, 0, bytes);
    Put16(sb + 0, 1);
    Put16(sb + 2, 2);
    // Free space left in the leaf: 24 bytes of block head, two 24-byte item heads and items of 44
    // and 48 bytes make 164. The items fill the block from its end downwards, so changing an
    // item's length also changes its location and this value.
    Put16(sb + 4, bytes - 164);
    std::memset(sb + 8, 0xFF, 16);
    std::uint8_t* head = sb + 24;
    Put32(head + 0, 1);
    Put32(head + 4, 2);
    Put64(head + 8, 0);
    Put16(head + 16, 0);
    Put16(head + 18, 44);
    Put16(head + 20, bytes - 44);
    Put16(head + 22, 1);
    head += 24;
    Put32(head + 0, 1);
    Put32(head + 4, 2);
    // The item type 3 sits in the top four bits and the offset 1 in the lower 60.
    Put64(head + 8, std::uint64_t{3} << 60 | 1);
    Put16(head + 16, 2);
    Put16(head + 18, 48);
    Put16(head + 20, bytes - 92);
    Put16(head + 22, 1);
    std::uint8_t* stat = sb + bytes - 44;
    const std::uint32_t now = CurrentTime();
    Put16(stat + 0, 040755);
    Put32(stat + 4, 3);
    // The directory's size equals the length of its one entry item, 48.
    Put64(stat + 8, 48);
    Put32(stat + 24, now);
    Put32(stat + 28, now);
    Put32(stat + 32, now);
    Put32(stat + 36, 1);
    // Two 16-byte entry heads come first, then the names in reverse order: ".." at 32 and "." at
    // 40, each padded to 8 bytes.
    std::uint8_t* entries = sb + bytes - 92;
    Put32(entries + 0, 1);
    Put32(entries + 4, 1);
    Put32(entries + 8, 2);
    Put16(entries + 12, 40);
    Put16(entries + 14, 4);
    Put32(entries + 16, 2);
    Put32(entries + 20, 0);
    Put32(entries + 24, 1);
    Put16(entries + 28, 32);
    Put16(entries + 30, 4);
    entries[32] = '.';
    entries[33] = '.';
    entries[40] = '.';
    WriteSectors(journalEnd * blockSize, blockSize, sb);

    // A later bitmap sits in the first block of the range it maps, hence bit 0. With 32768 bits
    // and 40000 blocks, bitmap 1 gets bit 0 and bits 7232 to 32767.
    for (std::uint64_t k = 1; k < bitmaps; ++k) {
        std::memset(sb, 0, bytes);
        sb[0] = 1;
        const std::uint64_t first = k * bits;
        if (blockCount < first + bits)
            for (std::uint64_t i = blockCount - first; i < bits; ++i) sb[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        WriteSectors(first * blockSize, blockSize, sb);
    }
    ReportProgress();
    CheckCopiedCount();
}

}  // namespace resizer
