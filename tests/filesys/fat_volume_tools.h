#pragma once
// Running fsdrv and Debian's FAT tools on the drivers' test images.
#include <cstdint>
#include <string>
#include <vector>

#include "seeded_bytes.h"

namespace filesystest {

// fsdrv with the arguments (quoted by the caller); its exit status, and
// what it printed on both streams.
int run_fsdrv(const std::string& arguments, std::string* output);
bool have_fat_tools();  // mkfs.fat, fsck.fat, mcopy, mdir
// fsck.fat -n: its exit status and report.
int fsck_fat(const std::string& image, std::string* output);

// Deterministic bytes of a file of that size.
std::vector<std::uint8_t> pattern_bytes(std::uint64_t size, std::uint32_t seed);
using wipertest::write_bytes;

// One line of "fsdrv ls -l".
struct ListedEntry {
    char type = 0;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    std::uint32_t attributes = 0;
    std::int64_t modified = 0;
    std::string short_name;
    std::string name;
};
std::vector<ListedEntry> parse_listing(const std::string& text);

}  // namespace filesystest
