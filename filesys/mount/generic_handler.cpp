// Floppy drives and removable disks, read with the program's own drivers
// through a descriptor of the handler's own.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "diskaccess/volume.h"
#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_platform.h"
#include "driver_flush.h"
#include "volume_use.h"
#include "runtime/aligned_buffer.h"
#include "runtime/le_bytes.h"

namespace {

constexpr std::uint32_t kNoSize = 0xFFFFFFFEu;  // highest sector -2: no size known

bool is_extended_type(std::uint8_t type) { return type == 0x05 || type == 0x0F; }

// The first entry of a table sector that is a partition (not empty, not
// extended, not of size 0), or -1; extended: the first extended one instead.
int find_entry(const std::uint8_t* sector, bool extended)
{
    if (Processor::Get16(sector + 510) != 0xAA55)
        return -1;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* entry = sector + 446 + 16 * i;
        const std::uint32_t count = Processor::Get32(entry + 12);
        if (entry[4] == 0 || count == 0 || is_extended_type(entry[4]) != extended)
            continue;
        return i;
    }
    return -1;
}

}  // namespace

LinuxMountManager::GenericHandler::GenericHandler(std::string device)
    : device_(std::move(device)), write_check_(std::make_unique<VolumeWriteCheck>())
{
    sector_size = 512;
    last_sector = kNoSize;
    sectors_per_track = 63;
    highest_head = 15;
    highest_cylinder = 0;
}

LinuxMountManager::GenericHandler::~GenericHandler() = default;

void LinuxMountManager::GenericHandler::Close()
{
    Processor::MutexLock lock(handler_lock_.get());
    if (driver_) {
        bool open = false;
        {
            Processor::MutexLock device(device_lock_.get());
            open = fd_ >= 0;
        }
        // What was written stays written: the medium is still in the drive.
        if (open)
            driver_->FlushIfIdle();
        FileSystemDriver::Abandon(driver_.release());
    }
    Processor::MutexLock device(device_lock_.get());
    if (fd_ >= 0) {
        // The kernel writes a device's cache back on its last close only:
        // with another opener at that moment the blocks would wait there.
        if (writable_)
            fsync(fd_);
        close(fd_);
    }
    fd_ = -1;
}

bool LinuxMountManager::GenericHandler::HasOpenObjects()
{
    Processor::MutexLock lock(handler_lock_.get());
    if (!driver_)
        return false;
    Processor::MutexLock structure(driver_->structure_lock());
    return driver_->refs != 0;
}

std::unique_ptr<FileSystemDriver> LinuxMountManager::GenericHandler::CreateDriver(std::uint64_t first,
                                                                                 std::uint64_t count,
                                                                                 const std::uint8_t* data)
{
    return create_fs_driver(*this, first, count, data);
}

bool LinuxMountManager::GenericHandler::ReadSector(da_sector sector, std::uint8_t* data)
{
    da_sector done = 0;
    return Transfer(2, sector, data, 1, &done);
}

bool LinuxMountManager::GenericHandler::OpenDevice()
{
    Processor::MutexLock lock(device_lock_.get());
    writable_ = false;
    // Raw devices are gone from current kernels: the block device is used.
    fd_ = open(device_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    DeviceOpened();
    int size = 0;
    if (ioctl(fd_, BLKSSZGET, &size) != 0 || size < 512 || size > 32768)
        size = 512;
    sector_size = static_cast<std::uint32_t>(size);
    // The medium's size, so that recognition checks a volume against it.
    std::uint64_t bytes = 0;
    struct stat st {};
    if (ioctl(fd_, BLKGETSIZE64, &bytes) != 0)
        bytes = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    last_sector = bytes >= sector_size ? bytes / sector_size - 1 : kNoSize;
    return true;
}

rio_dir* LinuxMountManager::GenericHandler::OpenPath(const std::u16string& path)
{
    Processor::MutexLock lock(handler_lock_.get());
    bool open = false;
    {
        Processor::MutexLock device(device_lock_.get());
        write_check_->Recheck();
        if (fd_ >= 0 && MediaChanged()) {
            close(fd_);
            fd_ = -1;
        }
        open = fd_ >= 0;
    }
    if (!open) {
        if (driver_) {
            {
                Processor::MutexLock structure(driver_->structure_lock());
                if (driver_->refs != 0)
                    return nullptr;  // objects of the old medium are still open
            }
            FileSystemDriver::Abandon(driver_.release());
        }
        if (!OpenDevice())
            return nullptr;
    }
    // Each access checks the device again before its first change.
    if (driver_)
        driver_->ProbeAgain();
    if (!driver_) {
        Processor::AlignedBuffer sector(sector_size, sector_size);
        if (ReadSector(0, sector.data()))
            driver_ = CreateDriver(0, last_sector + 1, sector.data());
        if (!driver_)
            return nullptr;
    }
    return new FileSystemDriver::DirReference(*driver_, path);
}

file_error LinuxMountManager::GenericHandler::Dismount()
{
    bool look = false;
    {
        Processor::MutexLock lock(handler_lock_.get());
        if (!driver_)
            return fe_none;
        look = driver_->HasDirtyBlocks();
    }
    // The look its writes need, before the locks that reads wait on.
    if (look)
        WritesCleared();
    return WriteLookingDevice::Retrying(this, [this] {
        Processor::MutexLock lock(handler_lock_.get());
        if (!driver_)
            return fe_none;
        if (const file_error error = flush_mounted_driver(*driver_); error != fe_none)
            return error;
        return flush() ? fe_none : fe_write;
    });
}

std::string LinuxMountManager::GenericHandler::WriteRefusal()
{
    Processor::MutexLock lock(device_lock_.get());
    return write_check_->RefusalText();
}

bool LinuxMountManager::GenericHandler::flush()
{
    Processor::MutexLock lock(device_lock_.get());
    return fd_ >= 0 && fsync(fd_) == 0;
}

bool LinuxMountManager::GenericHandler::op(int code, da_sector first, void* buffer, da_sector count,
                                           da_sector* done)
{
    // Under the driver's locks: a write whose look is due is put off, not
    // looked at here.
    if (code == 3) {
        const std::int64_t now = mount_platform().NowMs();
        VolumeWriteCheck::Gate gate = VolumeWriteCheck::Gate::go;
        {
            Processor::MutexLock lock(device_lock_.get());
            gate = write_check_->Pass(now);
        }
        if (gate != VolumeWriteCheck::Gate::go) {
            if (gate == VolumeWriteCheck::Gate::put_off)
                PutOff();
            else
                Refused();
            if (done != nullptr)
                *done = 0;
            return false;
        }
    }
    return smart_op_disk::op(code, first, buffer, count, done);
}

bool LinuxMountManager::GenericHandler::WritesCleared()
{
    // The exclusive open of a write sees only the kernel's claims: a FUSE
    // daemon or another program holds the device without one. Any use of
    // the device counts, as the handler may read a partition of it.
    std::uint64_t round = 0;
    const std::int64_t started = mount_platform().NowMs();
    {
        Processor::MutexLock lock(device_lock_.get());
        if (!write_check_->Due(started))
            return write_check_->IsCleared();
        round = write_check_->Looking();
    }
    const da_device_use use = device_write_use(device_);
    Processor::MutexLock lock(device_lock_.get());
    write_check_->Found(use, round, started);
    return !use;
}

void LinuxMountManager::GenericHandler::LookBeforeWrites() { WritesCleared(); }

void LinuxMountManager::GenericHandler::GiveUpWrites()
{
    Processor::MutexLock lock(device_lock_.get());
    write_check_->GiveUp(device_);
}

bool LinuxMountManager::GenericHandler::raw_op(int code, da_sector first, void* buffer, da_sector count,
                                               da_sector* done)
{
    return Transfer(code, first, buffer, count, done);
}

bool LinuxMountManager::GenericHandler::Transfer(int code, da_sector first, void* buffer, da_sector count,
                                                 da_sector* done)
{
    // A write has passed its gate in op just before; once a look has found
    // a use since, it is refused all the same (TransferLocked).
    Processor::MutexLock lock(device_lock_.get());
    return TransferLocked(code, first, buffer, count, done);
}

bool LinuxMountManager::GenericHandler::TransferLocked(int code, da_sector first, void* buffer, da_sector count,
                                                       da_sector* done)
{
    if (done != nullptr)
        *done = 0;
    if (fd_ < 0 || (code != 2 && code != 3))
        return false;
    if (MediaChanged()) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    if (code == 3 && write_check_->IsRefused())
        return false;
    if (code == 3 && !writable_) {
        // Exclusively: a device the system has mounted is never written.
        const int rw = open(device_.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
        if (rw < 0)
            return false;
        close(fd_);
        fd_ = rw;
        writable_ = true;
    }
    const std::uint64_t bytes = count * sector_size;
    const off_t offset = static_cast<off_t>(first * sector_size);
    std::uint64_t moved = 0;
    while (moved < bytes) {
        const ssize_t n = code == 2 ? pread(fd_, static_cast<std::uint8_t*>(buffer) + moved, bytes - moved,
                                            offset + static_cast<off_t>(moved))
                                    : pwrite(fd_, static_cast<const std::uint8_t*>(buffer) + moved,
                                             bytes - moved, offset + static_cast<off_t>(moved));
        if (n <= 0)
            break;
        moved += static_cast<std::uint64_t>(n);
    }
    if (done != nullptr)
        *done = moved / sector_size;
    return moved == bytes;
}

// Floppy drives.

bool LinuxMountManager::FloppyHandler::MediaChanged() { return mount_platform().FloppyChanged(fd_); }

std::unique_ptr<FileSystemDriver> LinuxMountManager::FloppyHandler::CreateDriver(std::uint64_t first,
                                                                                 std::uint64_t count,
                                                                                 const std::uint8_t* data)
{
    std::unique_ptr<FileSystemDriver> driver = GenericHandler::CreateDriver(first, count, data);
    if (!driver)
        return driver;
    MountPlatform& platform = mount_platform();
    floppy_struct drive{};
    floppy_struct wanted{};
    Processor::MutexLock lock(device_lock());
    if (fd_ >= 0 && platform.GetFloppyParameters(fd_, drive) && floppy_parameters_for(data, drive, wanted) &&
        !same_floppy_parameters(drive, wanted))
        platform.SetFloppyParameters(block_device_, wanted);
    return driver;
}

// Removable disks.

bool LinuxMountManager::RemovableHandler::MediaChanged()
{
    return mount_platform().CdromMediaChanged(fd_, device_) > 0;
}

void LinuxMountManager::RemovableHandler::DeviceOpened() { mount_platform().UnlockDoor(fd_); }

std::unique_ptr<FileSystemDriver> LinuxMountManager::RemovableHandler::CreateDriver(std::uint64_t first,
                                                                                    std::uint64_t count,
                                                                                    const std::uint8_t* data)
{
    std::unique_ptr<FileSystemDriver> driver = GenericHandler::CreateDriver(first, count, data);
    if (driver)
        return driver;
    std::vector<std::uint8_t> sector(data, data + sector_size);
    Processor::AlignedBuffer buffer(sector_size, sector_size);
    int entry = find_entry(sector.data(), false);
    std::uint64_t base = 0;
    if (entry < 0) {
        const int extended = find_entry(sector.data(), true);
        if (extended < 0)
            return nullptr;
        base = Processor::Get32(sector.data() + 446 + 16 * extended + 8);
        if (!ReadSector(base, buffer.data()))
            return nullptr;
        std::memcpy(sector.data(), buffer.data(), sector_size);
        entry = find_entry(sector.data(), false);
        if (entry < 0)
            return nullptr;
    }
    const std::uint8_t* record = sector.data() + 446 + 16 * entry;
    base += Processor::Get32(record + 8);
    const std::uint64_t length = Processor::Get32(record + 12);
    if (!ReadSector(base, buffer.data()))
        return nullptr;
    return GenericHandler::CreateDriver(base, length, buffer.data());
}
