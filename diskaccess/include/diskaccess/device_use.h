#pragma once
// Whether the system uses a disk's device by other means than this program:
// mounted (by the kernel, or through FUSE), used as swap, held by another
// device (device mapper, RAID), or held open by another process (a FUSE
// daemon, a virtual machine). The exclusive open of a disk catches only the
// kernel's own claims: a FUSE daemon opens the device without O_EXCL, and the
// disk opens for writing all the same.
#include "diskaccess/da_types.h"

#include <cstdint>
#include <string>

class stddisk;

struct da_device_use {
    enum kind_t { none, mounted, swap, held, open };
    kind_t kind = none;
    std::string device;   // what is in use: /dev/NAME of the kernel's device, or the image file
    std::string where;    // mounted: the mount point; held: the holding device; open: the program's name
    std::string fs_type;  // mounted: the file system's type
    long pid = 0;         // open: the process

    explicit operator bool() const { return kind != none; }
};

// Where the kernel tells of the uses; tests point them at folders of their own.
struct da_device_use_sources {
    std::string mountinfo = "/proc/self/mountinfo";
    std::string swaps = "/proc/swaps";
    std::string block_class = "/sys/class/block";
    std::string proc = "/proc";
    // Descriptors of this process are the program's own: not a use.
    long self_pid = 0;
    // How long another process must go on holding the device open to count.
    int settle_ms = 0;

    // The defaults, this process and a second of settling, each path
    // replaced by its environment variable when that is set and not empty:
    // WIPER_MOUNTINFO, WIPER_SWAPS, WIPER_BLOCK_CLASS, WIPER_PROC.
    static da_device_use_sources from_environment();
};

// The first use found of the block device or image file at `path` that
// touches its bytes [first, first + count); count 0 stands for all of it. A
// whole disk is in use when it or one of the kernel's partitions of it in
// that range is; an image file through the loop devices backed by it, or a
// mount or swap of the file itself.
da_device_use da_find_device_use(const std::string& path, std::uint64_t first, std::uint64_t count,
                                 const da_device_use_sources& sources);

// The same for sectors [first, first + count) of a disk of the model (count
// 0: the whole disk), with the sources of the environment. None for a disk
// that has no device of this machine.
da_device_use da_disk_use(const stddisk* disk, da_sector first, da_sector count);
