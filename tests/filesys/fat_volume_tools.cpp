/*
 * These helpers run fsdrv and the FAT tools as child processes, make repeatable file contents and
 * turn the text of a long listing back into records. The runners pass back the child's status and
 * fill the caller's output string.
 */
#include "fat_volume_tools.h"

#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace filesystest {

int run_fsdrv(const std::string& arguments, std::string* output)
{
    std::string command = FSDRV_PATH;
    command += ' ';
    command += arguments;
    return wipertest::run_captured(command, output);
}

bool have_fat_tools()
{
    for (const char* tool : {"mkfs.fat", "fsck.fat", "mcopy", "mdir"})
        if (!wipertest::have_program(tool))
            return false;
    return true;
}

int fsck_fat(const std::string& image, std::string* output)
{
    return wipertest::run_captured("fsck.fat -n " + wipertest::shell_quote(image), output);
}

std::vector<std::uint8_t> pattern_bytes(std::uint64_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    // An xorshift state of 0 would stay 0, so seed 0 starts from 1.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

std::vector<ListedEntry> parse_listing(const std::string& text)
{
    std::vector<ListedEntry> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t at = 0;
        // Only the first six tabs separate fields; the rest of the line is the name, which may
        // itself hold tabs. Lines with fewer tabs are skipped, but a six-tab line whose number
        // fields hold no number makes std::stoull and its kin throw.
        for (int i = 0; i < 6; ++i) {
            const std::size_t tab = line.find('\t', at);
            if (tab == std::string::npos)
                break;
            fields.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        if (fields.size() != 6)
            continue;
        ListedEntry e;
        e.type = fields[0].empty() ? 0 : fields[0][0];
        e.size = std::stoull(fields[1]);
        e.allocated = std::stoull(fields[2]);
        e.attributes = static_cast<std::uint32_t>(std::stoul(fields[3], nullptr, 16));
        e.modified = std::stoll(fields[4]);
        e.short_name = fields[5];
        e.name = line.substr(at);
        entries.push_back(e);
    }
    return entries;
}

}  // namespace filesystest
