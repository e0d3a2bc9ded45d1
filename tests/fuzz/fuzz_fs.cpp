// One file-system processor's recogniser and strict checker over a
// partition filling a disk held in memory. FUZZ_FS_INDEX names the
// processor; the recogniser also runs with every processor registered, as
// the disk-access library detects an unknown partition.
#include <cstddef>
#include <cstdint>

#include "resizer/entry_points.h"
#include "resizer/ext2/fs_ext2.h"
#include "resizer/factory.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/fs_none.h"
#include "resizer/hpfs/fs_hpfs.h"
#include "resizer/ntfs/fs_ntfs.h"
#include "resizer/reiserfs/fs_reis.h"
#include "resizer/swap/fs_swap.h"
#include "sparse_disk.h"

namespace {

bool register_all() {
    resizer::ClearProcessorRegistry();
    resizer::RegisterNoFSProcessor();
    resizer::RegisterFATProcessors();
    resizer::RegisterExt2fsProcessor();
    resizer::RegisterExt3fsProcessor();
    resizer::RegisterNTFSProcessor();
    resizer::RegisterReiserFSProcessor();
    resizer::RegisterHPFSProcessor();
    resizer::RegisterLinuxSwapProcessor();
    return true;
}

resizer::PartitionParameters placement(fuzzdisk::sparse_disk* disk, bool detect) {
    resizer::PartitionParameters params;
    params.disk = disk;
    params.sectorSize = 512;
    params.partitionSize = disk->sector_count();
    params.fsIndex = FUZZ_FS_INDEX;
    params.detect = detect ? 1 : 0;
    return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = register_all();
    (void)registered;
    // 256 MiB: room for every seed, small enough that a full check of a
    // hostile volume stays quick.
    fuzzdisk::sparse_disk disk(data, size, 1u << 19);
    resizer::PartitionParameters detected = placement(&disk, true);
    (void)resizer::GetPartitionInfo(&detected);
    resizer::PartitionParameters named = placement(&disk, false);
    (void)resizer::CheckPartitionFull(&named);
    return 0;
}
