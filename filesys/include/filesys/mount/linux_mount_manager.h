#pragma once
// The mount manager of this program: besides the disk volumes it gives
// letters to the floppy drives, the removable disks and the CD-ROM drives,
// and through its share browser it shows the network beside the letters.
#include <cstdint>
#include <memory>
#include <string>

#include "diskaccess/disk.h"
#include "filesys/driver.h"
#include "filesys/mount/mount_manager.h"
#include "filesys/samba_browser.h"

class VolumeWriteCheck;

class LinuxMountManager : public MountManager, public filesys::SambaBrowser {
public:
    class GenericHandler;
    class FloppyHandler;
    class RemovableHandler;
    class CDROMHandler;
    class Directory;
    class LetterIteratorWithNetwork;
    class SelfIterator;
    template <typename Record>
    class MapIterator;

    // Also sets the file-name codec to UTF-8.
    explicit LinuxMountManager(filesys::NetworkPaths paths = filesys::NetworkPaths::from_environment());

    // The installed manager when it is this program's kind, or none.
    static LinuxMountManager* Current();

    // Floppies at A: and B:, removable disks from A:, CD-ROM drives from C:.
    // A repeated scan keeps the drives it listed before (by device name).
    void ScanDrives() override;
    // The computer root and the network (kinds 17 and 18).
    i_dir* GetDirectory(file_type kind) override;

    // Asks the user through the password hook, with a directory of the host
    // (or of the share) and the host's user name.
    bool prompt_credentials(HostInfo* host, const std::u16string& share) override;

    // A record's display name, read under browse_lock.
    template <typename Record>
    std::u16string NameOf(const Record& record)
    {
        Processor::MutexLock browse(browse_lock.get());
        return record.name;
    }

protected:
    std::string share_mount_base() override;
};

// The computer root of the program's manager.
i_dir* get_computer_dir();

// A block device read through a descriptor of its own; a driver on it is
// made when a directory is first wanted.
//
// Locks, outside in: the handler's lock (the driver's life), the driver's
// own locks, the descriptor's lock. A transfer, which runs under the
// driver's locks, takes only the last.
class LinuxMountManager::GenericHandler : public MountManager::DriveHandler,
                                          public smart_op_disk,
                                          public WriteLookingDevice {
public:
    explicit GenericHandler(std::string device);
    ~GenericHandler() override;

    rio_dir* OpenPath(const std::u16string& path) override;
    file_error Dismount() override;
    std::string DeviceName() const override { return device_; }
    bool HasOpenObjects() override;
    std::string WriteRefusal() override;

    // A write refused because the system uses the device, or put off for a
    // look, fails at once, without the question a failing sector asks.
    [[nodiscard]] bool op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;
    [[nodiscard]] bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;
    bool flush() override;
    void LookBeforeWrites() override;
    void GiveUpWrites() override;

protected:
    virtual std::unique_ptr<FileSystemDriver> CreateDriver(std::uint64_t first, std::uint64_t count,
                                                           const std::uint8_t* data);
    virtual bool MediaChanged() = 0;
    virtual void DeviceOpened() {}
    // Subclasses call it from their destructors.
    void Close();
    // Reads one sector of the device into data (sector size bytes).
    bool ReadSector(da_sector sector, std::uint8_t* data);
    // Guards fd_ (and what MediaChanged and DeviceOpened touch); nothing
    // but the device is called under it.
    Processor::Mutex* device_lock() const { return device_lock_.get(); }

    int fd_ = -1;
    std::string device_;

private:
    bool Transfer(int code, da_sector first, void* buffer, da_sector count, da_sector* done);
    // The transfer itself, under the descriptor's lock.
    bool TransferLocked(int code, da_sector first, void* buffer, da_sector count, da_sector* done);
    // Whether writes may go on, looking when a look is due; called without
    // the descriptor's lock, as the look takes a while.
    bool WritesCleared();
    // Opens the device read-only and reads its sector size and size.
    bool OpenDevice();

    std::unique_ptr<FileSystemDriver> driver_;  // guarded by the handler's lock
    Processor::OwnedMutex handler_lock_;
    Processor::OwnedMutex device_lock_;
    bool writable_ = false;  // guarded by the descriptor's lock
    // Whether the system uses the device by other means; guarded by the
    // descriptor's lock.
    std::unique_ptr<VolumeWriteCheck> write_check_;
};

class LinuxMountManager::FloppyHandler : public GenericHandler {
public:
    explicit FloppyHandler(std::string device) : GenericHandler(device), block_device_(std::move(device)) {}
    ~FloppyHandler() override { Close(); }
    file_type GetKind() override { return ft_floppy; }

protected:
    std::unique_ptr<FileSystemDriver> CreateDriver(std::uint64_t first, std::uint64_t count,
                                                   const std::uint8_t* data) override;
    bool MediaChanged() override;

private:
    std::string block_device_;
};

class LinuxMountManager::RemovableHandler : public GenericHandler {
public:
    using GenericHandler::GenericHandler;
    ~RemovableHandler() override { Close(); }
    file_type GetKind() override { return ft_removable; }

protected:
    // The whole disk, else its first primary, else its first logical partition.
    std::unique_ptr<FileSystemDriver> CreateDriver(std::uint64_t first, std::uint64_t count,
                                                   const std::uint8_t* data) override;
    bool MediaChanged() override;
    void DeviceOpened() override;
};

// A CD-ROM drive: the disc mounted by the kernel on a private directory.
class LinuxMountManager::CDROMHandler : public MountManager::DriveHandler {
public:
    explicit CDROMHandler(std::string device);
    ~CDROMHandler() override;

    rio_dir* OpenPath(const std::u16string& path) override;
    file_type GetKind() override { return ft_cdrom; }
    file_error CountChanges(std::uint32_t& changes) override;
    std::string DeviceName() const override { return device_; }

    const std::string& MountPoint() const { return mount_point_; }

private:
    // Asks the drive; counts a change and marks a mounted disc as changed.
    void Poll();

    std::string device_;
    std::string mount_point_;
    int mount_state_ = 0;  // 0 not mounted, 1 mounted, 2 mounted but changed
    int fd_ = -1;
    std::uint32_t changes_ = 0;
    Processor::OwnedMutex cd_lock_;
};
