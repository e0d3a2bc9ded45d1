#pragma once
// Who a disk's device or image file is, whatever object or name stands for
// it now: guards and left-out ranges hold to the device, so that a disk
// object freed and another made in its memory inherits neither.
#include <cstdint>
#include <string>

class stddisk;

struct da_device_key {
    // block: by device numbers; file: by file system and inode; named: a
    // path that could not be looked at, by its text; object: a disk with no
    // device of this machine, by the object itself.
    enum kind_t { object, block, file, named };
    kind_t kind = object;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::string name;
    const void* address = nullptr;

    bool operator==(const da_device_key&) const = default;
};

// The key of the disk's device or image file as it is now.
da_device_key da_device_key_of(const stddisk* disk);
