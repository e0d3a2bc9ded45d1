// HPFS: recognition from the boot sector, the super block and the spare
// block; nothing else.
#include "resizer/hpfs/fs_hpfs.h"

#include <cstring>

#include "resizer/stored_fields.h"
#include "resizer/factory.h"

namespace resizer {

namespace {

inline constexpr MessageRecord ResizeIsDummy{1, "Internal error: HPFSProcessor::Resize is dummy"};
inline constexpr MessageRecord FormatIsDummy{1, "Internal error: HPFSProcessor::Format is dummy"};
inline constexpr MessageRecord StreamOutIsDummy{1, "Internal error: HPFSProcessor::StreamOut is dummy"};

// Sector numbers counted from the start of the volume, each block being one sector long.
constexpr std::uint64_t kSuperBlock = 16;
constexpr std::uint64_t kSpareBlock = 17;
// Boot block, reserved sectors and the two blocks above.
constexpr std::uint64_t kMinSectors = 17;

bool HasSignatures(const std::uint8_t* sector, std::uint32_t first, std::uint32_t second) {
    return Get32(sector) == first && Get32(sector + 4) == second;
}

}  // namespace

// Checks three sectors in turn and sets the processor's fields only after every check has passed,
// so a rejected volume leaves them as they were.
void HPFSProcessor::ReadSuperblock() {
    // The highest sector read below is 17, so a placement needs at least 18 sectors; 17 is
    // refused.
    if (sectorSize != 512 || placedSize <= kMinSectors) throw InvalidFileSystem();
    AlignedBuffer buffer(512, 512);
    std::uint8_t* b = buffer.data();
    ReadSectors(0, 1, b);
    if (Get16(b + 510) != 0xAA55 || std::memcmp(b + 54, "HPFS    ", 8) != 0) throw InvalidFileSystem();
    // The 16-bit sector count wins unless it is 0; then the 32-bit one counts. With 0 at offset 19
    // and 204800 at offset 32, total is 204800.
    const std::uint64_t total = Get16(b + 19) != 0 ? Get16(b + 19) : Get32(b + 32);
    if (total <= kMinSectors) throw InvalidFileSystem();
    // The one-sector buffer is reused by the next read, so the serial and name are copied out
    // first.
    std::uint8_t serial[4];
    std::uint8_t name[11];
    std::memcpy(serial, b + 39, sizeof serial);
    std::memcpy(name, b + 43, sizeof name);

    ReadSectors(kSuperBlock, 1, b);
    if (!HasSignatures(b, 0xF995E849, 0xFA53E9C5)) throw InvalidFileSystem();
    const std::uint64_t sectors = Get32(b + 16);
    const std::uint64_t bad = Get32(b + 20);
    const std::uint64_t bandSectors = Get32(b + 48);
    const std::uint64_t bandFirst = Get32(b + 52);
    const std::uint64_t bandLast = Get32(b + 56);
    // The super block may count fewer sectors than the boot sector, never more.
    if (sectors <= kMinSectors || sectors > total) throw InvalidFileSystem();
    // A band that runs backwards would wrap the 32-bit difference.
    if (bandLast < bandFirst || bandSectors != bandLast - bandFirst + 1) throw InvalidFileSystem();
    // More bad sectors than sectors is no count of this volume.
    if (bad > sectors) throw InvalidFileSystem();

    ReadSectors(kSpareBlock, 1, b);
    if (!HasSignatures(b, 0xF9911849, 0xFA5229C5)) throw InvalidFileSystem();

    // All signatures have matched by now, so a placement that is too small is reported as an error
    // of a recognised file system, not as a foreign format.
    if (placedSize < total) throw ErrorInSuperblock(msg::InvalidPartitionSize);
    size = total;
    // One sector per block, so the sector counts from the super block serve as block counts
    // unchanged.
    blockSize = 1;
    blockCount = sectors;
    badBlocks = bad;
    // No allocation map is read here, so 0 stands in place of a real free count.
    freeBlocks = 0;
    std::memset(volumeId, 0, sizeof volumeId);
    std::memcpy(volumeId, serial, sizeof serial);
    std::memset(label, 0, sizeof label);
    std::memcpy(label, name, sizeof name);
}

// Throws whatever the arguments, so a volume that ReadSuperblock accepted still ends as
// unsupported, with the file system's index in the error.
void HPFSProcessor::ReadControlStructures(bool, bool, const PartitionParameters*) {
    throw ErrorInSuperblock(msg::UnsupportedFilesystem, kFsHpfs);
}

void HPFSProcessor::CalculateParameters(const PartitionOptions*, FSProcessor*) { Raise(msg::FormatImpossible); }

void HPFSProcessor::Resize(FSProcessor*) { Raise(ResizeIsDummy); }

void HPFSProcessor::Format() { Raise(FormatIsDummy); }

void HPFSProcessor::StreamOut(FSProcessor*, Processor::Mutex*) { Raise(StreamOutIsDummy); }

namespace {
FSProcessor* CreateHPFSProcessor() { return new HPFSProcessor(); }
}  // namespace

void RegisterHPFSProcessor() { RegisterProcessor(kFsHpfs, CreateHPFSProcessor); }

}  // namespace resizer
