#pragma once
// What the mount manager asks of the system: the names of the floppy and
// CD-ROM devices, where mount points go, mounting and unmounting, and the
// floppy and CD requests. The default speaks to Linux; tests put their own
// in its place.
#include <linux/fd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MountPlatform {
public:
    virtual ~MountPlatform() = default;

    // Readable device of floppy unit 0 or 1, or empty.
    virtual std::string FloppyDevice(int unit);
    // The CD-ROM devices in the order the directory lists them; false when
    // there is no CD-ROM directory.
    virtual bool CdromDevices(std::vector<std::string>& out);
    // The directory under which mount points are made.
    virtual std::string MountBase();

    // 0, or the errno of the failure.
    virtual int Mount(const std::string& device, const std::string& target, const std::string& type,
                      unsigned long flags, const std::string& data);
    virtual int Unmount(const std::string& target);

    // The device's descriptor for a CD drive (read-only, non-blocking), or -1.
    virtual int OpenCdrom(const std::string& device);
    // Tray not closed automatically, door not locked.
    virtual void ClearCdromOptions(int fd);
    // More than 0 when the medium changed since the last request.
    virtual int CdromMediaChanged(int fd, const std::string& device);
    // The floppy drive's disk-changed bit.
    virtual bool FloppyChanged(int fd);
    virtual bool GetFloppyParameters(int fd, floppy_struct& out);
    // On the block device, opened without blocking for the request.
    virtual bool SetFloppyParameters(const std::string& device, const floppy_struct& parameters);
    virtual void UnlockDoor(int fd);

    // Milliseconds on a monotonic clock: how long a drive's writes go on
    // after a look found nobody else using it.
    virtual std::int64_t NowMs();
    // Called on the looking thread as a look at who else uses a drive's
    // device begins; nothing here.
    virtual void Looking(const std::string& device) { (void)device; }

    // Overrides of the device names and the mount base; empty keeps the
    // defaults ("/dev/floppy/N", "/devfs/floppy/N", "/dev/fdN";
    // "/dev/cdroms", "/devfs/cdroms", the sr devices of /sys/block; "/mnt").
    std::vector<std::string> floppy_names;
    std::string cdrom_dir;
    std::string mount_base;
};

MountPlatform& mount_platform();
// Installs another (none: the default again).
void set_mount_platform(std::unique_ptr<MountPlatform> platform);

// Whether two floppy parameter records agree, field by field.
bool same_floppy_parameters(const floppy_struct& a, const floppy_struct& b);
// The record for a boot sector's geometry, or false when the boot sector
// does not describe a floppy (heads 1 or 2, 1 to 63 sectors per track).
bool floppy_parameters_for(const std::uint8_t* boot_sector, const floppy_struct& drive, floppy_struct& out);
