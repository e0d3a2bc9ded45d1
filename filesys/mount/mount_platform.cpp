// The mount manager's requests to Linux.
#include "filesys/mount/mount_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "runtime/le_bytes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Gathers the requests to the kernel that the drives need: finding floppy and CD-ROM devices,
// mounting and unmounting, and the ioctl calls on open drives. One MountPlatform is shared by the
// process; mount_platform builds it on first use with settings from the environment, and
// set_mount_platform replaces it. Mount and Unmount return 0 or the errno value, while the ioctl
// calls report through a bool or their raw result. Two free functions compare floppy geometries
// and work one out from a boot sector.
constexpr unsigned long kScsiDoorUnlock = 0x5381;

// The first call of mount_platform may come from any drive's writer.
std::mutex& platform_mutex()
{
    // A local static is constructed on first use, and the language makes that step safe between
    // threads, so the mutex exists before anyone needs it.
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<MountPlatform>& platform_cell()
{
    static std::unique_ptr<MountPlatform> cell;
    return cell;
}

bool readable(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

// Entries of a directory in the order it lists them, without dot names.
bool list_devices(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return false;
    while (dirent* entry = readdir(d))
        if (entry->d_name[0] != '.')
            out.push_back(dir + "/" + entry->d_name);
    closedir(d);
    return true;
}

// The default, with the overrides of the environment.
std::unique_ptr<MountPlatform> environment_platform()
{
    auto platform = std::make_unique<MountPlatform>();
    if (const char* floppies = std::getenv("WIPER_FLOPPY"); floppies != nullptr && *floppies != 0) {
        std::string list = floppies;
        // Empty items are kept because the position is the unit number. For ",b" the first pass
        // stores "" and the second stores "b", so unit 0 has no device and unit 1 has b. The
        // position then becomes 3, past the length 2, and the loop ends.
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t comma = std::min(list.find(',', at), list.size());
            platform->floppy_names.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
    }
    if (const char* dir = std::getenv("WIPER_CDROM_DIR"))
        platform->cdrom_dir = dir;
    if (const char* base = std::getenv("WIPER_MOUNT_BASE"))
        platform->mount_base = base;
    return platform;
}

}  // namespace

MountPlatform& mount_platform()
{
    // The lock covers the test and the creation, so two first callers do not build two objects. It
    // does not cover the returned reference, which must not be used after set_mount_platform has
    // replaced the object.
    std::lock_guard<std::mutex> lock(platform_mutex());
    std::unique_ptr<MountPlatform>& cell = platform_cell();
    if (!cell)
        cell = environment_platform();
    return *cell;
}

std::int64_t MountPlatform::NowMs()
{
    using namespace std::chrono;
    // The steady clock is not moved by changes of the system time, so the values serve for
    // measuring intervals and not as dates.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void set_mount_platform(std::unique_ptr<MountPlatform> platform)
{
    std::lock_guard<std::mutex> lock(platform_mutex());
    // Storing null makes the next call of mount_platform read the environment again.
    platform_cell() = std::move(platform);
}

std::string MountPlatform::FloppyDevice(int unit)
{
    // A configured list replaces the search below completely: a unit beyond its end, or with an
    // unreadable name, has no drive.
    if (!floppy_names.empty()) {
        if (unit < static_cast<int>(floppy_names.size()) && readable(floppy_names[unit]))
            return floppy_names[unit];
        return {};
    }
    const std::string digit(1, static_cast<char>('0' + unit));
    // The first readable name wins. The single digit limits this to units 0 to 9.
    for (const std::string& name : {"/dev/floppy/" + digit, "/devfs/floppy/" + digit, "/dev/fd" + digit})
        if (readable(name))
            return name;
    return {};
}

bool MountPlatform::CdromDevices(std::vector<std::string>& out)
{
    // With a configured directory nothing else is searched, even if it cannot be opened.
    if (!cdrom_dir.empty())
        return list_devices(cdrom_dir, out);
    // A directory that opens ends the search even when it is empty; only a failed open leads to
    // the next source.
    if (list_devices("/dev/cdroms", out) || list_devices("/devfs/cdroms", out))
        return true;
    // Current kernels: the SCSI CD-ROM drives listed as block devices.
    DIR* d = opendir("/sys/block");
    if (d == nullptr)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(d))
        if (std::strncmp(entry->d_name, "sr", 2) == 0)
            names.push_back(entry->d_name);
    closedir(d);
    // The kernel lists names in no promised order, so sorting keeps the letters of ScanDrives the
    // same from run to run. The order is by text, which puts sr10 before sr2.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        out.push_back("/dev/" + name);
    return !names.empty();
}

std::string MountPlatform::MountBase() { return mount_base.empty() ? "/mnt" : mount_base; }

int MountPlatform::Mount(const std::string& device, const std::string& target, const std::string& type,
                         unsigned long flags, const std::string& data)
{
    if (mount(device.c_str(), target.c_str(), type.c_str(), flags, data.c_str()) == 0)
        return 0;
    return errno;
}

int MountPlatform::Unmount(const std::string& target)
{
    if (umount(target.c_str()) == 0)
        return 0;
    return errno;
}

int MountPlatform::OpenCdrom(const std::string& device)
{
    // O_NONBLOCK lets the open succeed with no disc in the drive, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    return open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// With these options set, the kernel would pull in the tray on an open and lock the door while the
// device is in use.
void MountPlatform::ClearCdromOptions(int fd) { ioctl(fd, CDROM_CLEAR_OPTIONS, CDO_AUTO_CLOSE | CDO_LOCK); }

int MountPlatform::CdromMediaChanged(int fd, const std::string&)
{
    // INT_MAX selects the current slot. The raw result is returned: 1 for a changed disc, 0 for
    // the same one and -1 when the call fails.
    return ioctl(fd, CDROM_MEDIA_CHANGED, INT_MAX);
}

bool MountPlatform::FloppyChanged(int fd)
{
    floppy_drive_struct state{};
    // A failed poll counts as no change.
    return ioctl(fd, FDPOLLDRVSTAT, &state) == 0 && (state.flags & FD_DISK_CHANGED) != 0;
}

bool MountPlatform::GetFloppyParameters(int fd, floppy_struct& out) { return ioctl(fd, FDGETPRM, &out) == 0; }

bool MountPlatform::SetFloppyParameters(const std::string& device, const floppy_struct& parameters)
{
    const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ioctl(fd, FDSETPRM, &parameters) == 0;
    close(fd);
    return done;
}

void MountPlatform::UnlockDoor(int fd) { ioctl(fd, kScsiDoorUnlock, 0); }

bool same_floppy_parameters(const floppy_struct& a, const floppy_struct& b)
{
    // The name member is a pointer and is compared by address, not by its text.
    return a.size == b.size && a.sect == b.sect && a.head == b.head && a.track == b.track &&
           a.stretch == b.stretch && a.gap == b.gap && a.rate == b.rate && a.spec1 == b.spec1 &&
           a.fmt_gap == b.fmt_gap && a.name == b.name;
}

// Takes sectors per track, heads and total sectors from the boot sector of a FAT disk and works
// out the tracks. It reads up to byte 35, so boot must hold at least 36 bytes. When it returns
// false, out is unchanged.
bool floppy_parameters_for(const std::uint8_t* boot, const floppy_struct& drive, floppy_struct& out)
{
    const unsigned sectors = Processor::Get16(boot + 24);
    const unsigned heads = Processor::Get16(boot + 26);
    if (sectors < 1 || sectors > 63 || heads < 1 || heads > 2)
        return false;
    std::uint32_t total = Processor::Get16(boot + 19);
    // The 16-bit count is 0 when the number of sectors is held in the 32-bit field instead.
    if (total == 0)
        total = Processor::Get32(boot + 32);
    // A total of 0 must stop here, since total - 1 below would wrap around.
    if (total == 0)
        return false;
    // The gap, rate and the other fields that the boot sector does not supply stay as the drive
    // has them.
    out = drive;
    out.sect = sectors;
    out.head = heads;
    // Rounds up to whole tracks. For 2880 sectors, 18 per track and 2 heads, 2879 / 18 is 159, 159
    // / 2 is 79, and adding 1 gives 80 tracks and a size of 2880. One sector more would give 81
    // tracks.
    out.track = ((total - 1) / sectors) / heads + 1;
    out.size = out.track * heads * sectors;
    return true;
}
