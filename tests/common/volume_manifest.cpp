#include "volume_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "sha256.h"
#include "temp_dir.h"

namespace wipertest {

const std::string& manifest_shell() {
    // One line a name: MODE SIZE LINKS INODE MAJOR,MINOR <tab> CONTENT <tab> PATH,
    // sorted by path in the C locale. %f is the raw mode in hexadecimal, its
    // first digit the type. Files over 256 MiB (sparse ones, as a rule) are
    // hashed over their first and last MiB and the file's size, so that
    // reading their holes does not dominate a test. stat and sha256sum run
    // once for many names: a guest under emulation pays for every process.
    // A failure prints a line without tabs, which no manifest parses.
    static const std::string text =
        "manifest() { ( cd \"$1\" && t=$(printf '\\t') && {\n"
        "  find . ! -path . -exec stat -c 'S %f %s %h %i %t,%T %n' {} + || echo 'E stat'\n"
        "  find . -type f ! -size +262144k -exec sha256sum {} + || echo 'E sha256sum'\n"
        "  find . -type f -size +262144k | while IFS= read -r p; do\n"
        "    s=$(stat -c %s \"$p\") &&\n"
        "    c=$({ dd if=\"$p\" bs=1048576 count=1; dd if=\"$p\" bs=1048576 skip=$((s / 1048576 - 1)); } 2>/dev/null | sha256sum) ||\n"
        "    echo 'E big'\n"
        "    echo \"${c%% *}  $p\"\n"
        "  done\n"
        "  find . -type l | while IFS= read -r p; do c=$(readlink \"$p\") || echo 'E readlink'; echo \"L $c$t$p\"; done\n"
        "} | awk -v t=\"$t\" '\n"
        "  substr($0, 1, 2) == \"E \" { bad = 1; next }\n"
        "  substr($0, 1, 2) == \"S \" {\n"
        "    p = $0; for (i = 0; i < 6; i++) sub(/^[^ ]* /, \"\", p)\n"
        "    head[p] = $2 \" \" $3 \" \" $4 \" \" $5 \" \" $6; next }\n"
        "  substr($0, 1, 2) == \"L \" { i = index($0, t); c[substr($0, i + 1)] = substr($0, 3, i - 3); next }\n"
        "  { c[substr($0, 67)] = substr($0, 1, 64) }\n"
        "  END {\n"
        "    for (p in head) {\n"
        "      k = substr(head[p], 1, 1)\n"
        "      x = k == \"8\" || k == \"a\" ? c[p] : \"-\"\n"
        "      if (x == \"\") bad = 1\n"
        "      print head[p] t x t p }\n"
        "    if (bad) print \"manifest failed\" }' | LC_ALL=C sort -t \"$t\" -k3 ) }\n";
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

namespace {

// The content word of a regular file, as the shell text computes it.
bool file_content(const std::string& path, std::uint64_t size, std::string* content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Sha256 sha;
    // Sized to the file: most files of a filled volume are small, and a
    // mebibyte made and zeroed for each of thousands of them cost minutes
    // under AddressSanitizer (every large block is mapped and unmapped).
    constexpr std::uint64_t kMiB = 1 << 20;
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 4096, kMiB)));
    const auto hash_from = [&](std::uint64_t offset, std::uint64_t limit) {
        while (limit > 0) {
            const ssize_t n = ::pread(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), limit),
                                      static_cast<off_t>(offset));
            if (n < 0) return false;
            if (n == 0) break;
            sha.update(buffer.data(), static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
            limit -= static_cast<std::uint64_t>(n);
        }
        return true;
    };
    const bool ok = size > 256 * kMiB ? hash_from(0, kMiB) && hash_from((size / kMiB - 1) * kMiB, UINT64_MAX)
                                      : hash_from(0, UINT64_MAX);
    ::close(fd);
    *content = sha.hex();
    return ok;
}

}  // namespace

std::string read_manifest(const std::string& dir, Manifest* manifest) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        paths.push_back("./" + it->path().lexically_relative(dir).string());
    if (ec) return "walking " + dir + ": " + ec.message();
    std::sort(paths.begin(), paths.end());
    std::string text;
    char head[160];
    // A file's other names share its content: hashed once (a test's file
    // of 125 names over 20 MiB was a minute of hashing).
    std::map<std::pair<dev_t, ino_t>, std::string> linked;
    for (const std::string& path : paths) {
        const std::string full = dir + "/" + path.substr(2);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) return "lstat " + full + " failed";
        std::snprintf(head, sizeof head, "%x %llu %llu %llu %x,%x", static_cast<unsigned>(st.st_mode),
                      static_cast<unsigned long long>(st.st_size), static_cast<unsigned long long>(st.st_nlink),
                      static_cast<unsigned long long>(st.st_ino), major(st.st_rdev), minor(st.st_rdev));
        std::string content = "-";
        if (S_ISREG(st.st_mode)) {
            const auto known = st.st_nlink > 1 ? linked.find({st.st_dev, st.st_ino}) : linked.end();
            if (known != linked.end()) {
                content = known->second;
            } else {
                if (!file_content(full, static_cast<std::uint64_t>(st.st_size), &content))
                    return "reading " + full + " failed";
                if (st.st_nlink > 1) linked.emplace(std::make_pair(st.st_dev, st.st_ino), content);
            }
        } else if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(static_cast<std::size_t>(st.st_size) + 1);
            const ssize_t n = ::readlink(full.c_str(), target.data(), target.size());
            if (n < 0) return "readlink " + full + " failed";
            content.assign(target.data(), static_cast<std::size_t>(n));
        }
        text += std::string(head) + "\t" + content + "\t" + path + "\n";
    }
    if (!manifest->parse(text)) return "unreadable manifest: " + text;
    return {};
}

}  // namespace wipertest
