// The partition tables of a disk as discovery reads them: the master boot
// record and its extended chain walked into holders, then checked and made
// into the disk's model and real tables.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "disk/computer.h"
#include "tables/table_walker.h"
#include "tables/table_refresh.h"
#include "sparse_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto computer = std::make_unique<da_computer>();
    auto* disk = new fuzzdisk::sparse_disk(data, size, 1u << 26);
    recompute_cylinders(disk);
    disk->valid = true;
    disk->computer = computer.get();
    computer->disks.push_back(disk);  // the computer deletes it
    (void)ptable_read_chain(disk);
    (void)refresh_disk_model(disk);
    return 0;
}
