#pragma once
// NTFS images made by Debian's mkntfs for the drivers' tests, populated
// through ntfs-3g and judged by the ntfs-3g tools.
#include <cstdint>
#include <string>
#include <vector>

namespace filesystest {

// mkntfs and the tools that read a volume back.
bool have_ntfs_tools();
// ntfs-3g can mount here (root, /dev/fuse, the program).
bool can_mount_ntfs();

// Makes `path` of `bytes` bytes (sparse) with mkntfs -F -f -Q and the given
// options. Empty on success, else what went wrong.
std::string make_ntfs_image(const std::string& path, std::uint64_t bytes, const std::string& options);
// Mounts the image through ntfs-3g on `mount_point`, runs the shell script
// there (its working folder) and unmounts. Empty on success.
std::string in_ntfs_mount(const std::string& image, const std::string& mount_point, const std::string& script);
// The record number ntfsls -i gives the file of the root folder.
std::int64_t ntfs_record_of(const std::string& image, const std::string& name);
// What ntfscat prints, and whether it exited 0.
bool ntfs_cat(const std::string& image, const std::string& arguments, std::vector<std::uint8_t>* bytes);
// ntfsfix -n and ntfsresize -i -f agree that the volume, the MFT and its
// mirror, and the cluster bitmap against every run list are sound. Empty
// when they do, else their output.
std::string ntfs_tools_complaints(const std::string& image);

}  // namespace filesystest
