#pragma once
// Makes the driver for a volume: the FAT driver when the boot sector is a
// FAT one, else the NTFS driver, else none. The caller owns the driver.
#include <cstdint>
#include <memory>

#include "filesys/driver.h"

class smart_op_disk;

// boot_sector: the volume's first sector when the caller has read it
// already, else none (it is read from the device; a refused read answers
// none). volume_size is in sectors.
std::unique_ptr<FileSystemDriver> create_fs_driver(smart_op_disk& device, std::uint64_t partition_start,
                                                   std::uint64_t volume_size, const std::uint8_t* boot_sector = nullptr);
// Each answers none when its driver refuses the volume.
std::unique_ptr<FileSystemDriver> create_fat_driver(smart_op_disk& device, std::uint64_t partition_start,
                                                    std::uint64_t volume_size, const std::uint8_t* boot_sector);
std::unique_ptr<FileSystemDriver> create_ntfs_driver(smart_op_disk& device, std::uint64_t partition_start,
                                                     std::uint64_t volume_size, const std::uint8_t* boot_sector);
// The NTFS driver of a volume wrapped in the root directory that owns it;
// none when the volume is not one it can open.
std::unique_ptr<FileSystemDriver::RootDirReference> create_ntfs_root(smart_op_disk& device,
                                                                     std::uint64_t partition_start,
                                                                     std::uint64_t volume_size);
