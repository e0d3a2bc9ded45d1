#pragma once
// Volumes filled and read back through the system that writes them: NTFS
// through ntfs-3g (FUSE), ext2/ext3 through a loop device mounted by this
// kernel. Scripts run in the mounted folder as their working folder, with
// `manifest DIR` defined (volume_manifest.h).
#include <cstdint>
#include <initializer_list>
#include <string>

#include "volume_manifest.h"

namespace wipertest {

// Why NTFS images cannot be mounted here (not root, no /dev/fuse, no
// ntfs-3g), or "".
std::string ntfs_mount_unavailable();
// Why ext2/ext3 images cannot be loop-mounted here, or "".
std::string ext_mount_unavailable();

// A new sparse image of `bytes` bytes with a file system made by a shell
// command, the image's quoted path appended. Empty on success.
std::string make_image(const std::string& image, std::uint64_t bytes, const std::string& mkfs);

enum class MountKind { Ntfs, Ext };

struct MountRequest {
    MountKind kind = MountKind::Ntfs;
    std::string image;
    std::string mount_point;  // made when missing
    bool read_only = false;
    std::uint64_t offset = 0;  // bytes before the volume in the image
};

// Why a test on volumes of this kind cannot run here: the mount is
// unavailable or a tool (the first missing) is not here. "" when it can.
std::string mount_test_unavailable(MountKind kind, std::initializer_list<const char*> tools);

// A read-write mount of the image at `mount_point`.
MountRequest mount_request(MountKind kind, const std::string& image, const std::string& mount_point,
                           std::uint64_t offset = 0);

// Mounts the image, runs the shell script (under set -e) in the mounted folder, unmounts
// (and detaches the loop device). `output`, when given, receives what the
// script printed on standard output. Empty on success, else the command
// and what it printed.
std::string in_mount(const MountRequest& request, const std::string& script, std::string* output = nullptr);

// The manifest of an image, read through a read-only mount.
std::string mount_manifest(MountRequest request, Manifest* manifest);

}  // namespace wipertest
