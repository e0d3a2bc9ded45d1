#pragma once
// FAT images made by Debian's mkfs.fat for the drivers' tests.
#include <cstdint>
#include <string>

namespace filesystest {

// Makes `path` of `bytes` bytes (sparse) and formats it with mkfs.fat and
// the given options ("-F 16 -s 4"). Empty on success, else what went wrong
// (the test skips when mkfs.fat is missing).
std::string make_fat_image(const std::string& path, std::uint64_t bytes, const std::string& options);
bool have_mkfs_fat();

}  // namespace filesystest
