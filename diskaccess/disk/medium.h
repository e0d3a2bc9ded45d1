#pragma once
// Which medium a path names. One medium may be reached under several names:
// two device nodes of one block device, or an image file and a loop device
// over it. Such names are one disk.
#include <cstdint>
#include <string>

struct medium_identity {
    bool known = false;  // the path could be examined
    bool file = false;   // a regular file: device and inode of the file
    std::uint64_t device = 0;
    std::uint64_t inode = 0;  // 0 for a block device
    bool operator==(const medium_identity& o) const {
        return known && o.known && file == o.file && device == o.device && inode == o.inode;
    }
};

// A block device is its device number, a regular file its device and inode,
// and a loop device (as sys_root/dev/block shows one) the file behind it, as
// its loop status tells within a moment (else the loop device itself; the
// file's name is never looked up). known stays false when the path cannot
// be examined.
medium_identity da_medium_identity(const std::string& path, const std::string& sys_root = "/sys");
