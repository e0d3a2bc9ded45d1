#pragma once
// The one check before the mount manager writes a volume: whether the system
// uses the volume's sectors by other means (mounted by the kernel or through
// FUSE, swap, part of another device, open in another program). A FUSE daemon
// opens the device without claiming it, so an exclusive open alone lets the
// write through, and the daemon's next write then undoes ours.
#include <string>

#include "diskaccess/device_use.h"

// The first use of sectors [first, first + count) of the disk, or none.
da_device_use volume_write_use(const stddisk* disk, da_sector first, da_sector count);

// The refusal for the user, naming what uses the volume.
std::string volume_use_text(const da_device_use& use);
