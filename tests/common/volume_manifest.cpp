#include "volume_manifest.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "temp_dir.h"

namespace wipertest {

const std::string& manifest_shell() {
    // One line a name: MODE SIZE LINKS INODE MAJOR,MINOR <tab> CONTENT <tab> PATH,
    // sorted by path in the C locale. %f is the raw mode in hexadecimal, its
    // first digit the type.
    static const std::string text =
        "manifest() { ( cd \"$1\" && find . | LC_ALL=C sort | while IFS= read -r p; do\n"
        "  [ \"$p\" = . ] && continue\n"
        "  s=$(stat -c '%f %s %h %i %t,%T' \"$p\") || exit 1\n"
        "  case $s in\n"
        "    8*) c=$(sha256sum < \"$p\") || exit 1; c=${c%% *} ;;\n"
        "    a*) c=$(readlink \"$p\") ;;\n"
        "    *) c=- ;;\n"
        "  esac\n"
        "  printf '%s\\t%s\\t%s\\n' \"$s\" \"$c\" \"$p\"\n"
        "done ) }\n";
    return text;
}

bool Manifest::parse(const std::string& text) {
    entries_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) return false;
        ManifestEntry e;
        std::istringstream head(line.substr(0, tab1));
        std::string mode;
        if (!(head >> mode >> e.size >> e.links >> e.inode >> e.device)) return false;
        char* end = nullptr;
        e.mode = static_cast<unsigned>(std::strtoul(mode.c_str(), &end, 16));
        if (*end != '\0') return false;
        e.content = line.substr(tab1 + 1, tab2 - tab1 - 1);
        e.path = line.substr(tab2 + 1);
        entries_.push_back(std::move(e));
    }
    return true;
}

const ManifestEntry* Manifest::find(const std::string& path) const {
    for (const ManifestEntry& e : entries_)
        if (e.path == path) return &e;
    return nullptr;
}

ManifestCounts Manifest::counts() const {
    ManifestCounts c;
    c.directories = 1;
    std::set<std::uint64_t> inodes;
    for (const ManifestEntry& e : entries_) {
        switch (e.type()) {
        case 0x8000:
            ++c.file_names;
            if (inodes.insert(e.inode).second) {
                ++c.files;
                c.data_bytes += e.size;
                c.extra_links += e.links > 1 ? e.links - 1 : 0;
            }
            break;
        case 0x4000: ++c.directories; break;
        case 0xA000: ++c.symlinks; break;
        case 0x6000: ++c.block_devices; break;
        case 0x2000: ++c.char_devices; break;
        case 0xC000: ++c.sockets; break;
        case 0x1000: ++c.fifos; break;
        default: break;
        }
    }
    return c;
}

std::string Manifest::comparable() const {
    std::string out;
    for (const ManifestEntry& e : entries_) {
        std::ostringstream line;
        line << std::hex << e.mode << std::dec << ' ' << e.size << ' ' << e.links << ' ' << e.device << ' '
             << e.content << ' ' << e.path << '\n';
        out += line.str();
    }
    return out;
}

std::string read_manifest(const std::string& dir, Manifest* manifest) {
    std::string output;
    if (run_captured(manifest_shell() + "manifest " + shell_quote(dir), &output) != 0)
        return "manifest of " + dir + ": " + output;
    if (!manifest->parse(output)) return "unreadable manifest: " + output;
    return {};
}

}  // namespace wipertest
