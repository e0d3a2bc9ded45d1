/*
 * Finds the driver for a volume by trying FAT first and NTFS second. Each driver's constructor is
 * the test: it throws when it cannot take the volume, and the create functions turn that into a
 * null pointer, which callers must check. When the caller has no boot sector, create_fs_driver
 * reads one sector at the partition start and shows the same bytes to both drivers.
 * create_ntfs_root skips the FAT attempt and hands the new driver over to a root directory
 * reference.
 */
#include "filesys/driver_factory.h"

#include <memory>
#include <new>

#include "diskaccess/disk.h"
#include "filesys/driver_adapters.h"
#include "filesys/fat/fat_driver.h"
#include "filesys/ntfs/ntfs_driver.h"

std::unique_ptr<FileSystemDriver> create_fat_driver(smart_op_disk& device, std::uint64_t partition_start,
                                                    std::uint64_t volume_size, const std::uint8_t* boot_sector)
{
    try {
        return std::make_unique<FATDriver>(device, partition_start, volume_size, boot_sector);
    } catch (...) {
        // Not a FAT volume, or no memory to make the driver: the next
        // driver may try.
        return nullptr;
    }
}

std::unique_ptr<FileSystemDriver> create_ntfs_driver(smart_op_disk& device, std::uint64_t partition_start,
                                                     std::uint64_t volume_size, const std::uint8_t* boot_sector)
{
    try {
        return std::make_unique<ntfs::NTFSDriver>(device, partition_start, volume_size, boot_sector);
    } catch (...) {
        // Not an NTFS volume, or one that cannot be opened.
        return nullptr;
    }
}

std::unique_ptr<FileSystemDriver> create_fs_driver(smart_op_disk& device, std::uint64_t partition_start,
                                                   std::uint64_t volume_size, const std::uint8_t* boot_sector)
{
    // Memory from the aligned operator new must go back through the aligned delete with the same
    // alignment, so the deleter carries the sector size along.
    struct AlignedFree {
        std::uint32_t alignment;
        void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{alignment}); }
    };
    std::unique_ptr<std::uint8_t, AlignedFree> buffer(nullptr, AlignedFree{device.sector_size});
    if (boot_sector == nullptr) {
        if (device.sector_size == 0 || volume_size == 0)
            return nullptr;
        buffer.reset(static_cast<std::uint8_t*>(::operator new(device.sector_size, std::align_val_t{device.sector_size})));
        da_sector done = 0;
        // The call must succeed and also report exactly one sector done; otherwise the buffer
        // holds nothing fit to probe.
        if (!device.op(DISK_OP_READ, partition_start, buffer.get(), 1, &done) || done != 1)
            return nullptr;
        boot_sector = buffer.get();
    }
    if (auto fat = create_fat_driver(device, partition_start, volume_size, boot_sector))
        return fat;
    return create_ntfs_driver(device, partition_start, volume_size, boot_sector);
}

std::unique_ptr<FileSystemDriver::RootDirReference> create_ntfs_root(smart_op_disk& device,
                                                                     std::uint64_t partition_start,
                                                                     std::uint64_t volume_size)
{
    std::unique_ptr<FileSystemDriver> driver = create_ntfs_driver(device, partition_start, volume_size, nullptr);
    if (!driver)
        return nullptr;
    try {
        // If this allocation fails, the driver has not been moved yet, so the local pointer still
        // frees it on return.
        return std::make_unique<FileSystemDriver::RootDirReference>(std::move(driver));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
