/*
 * Writes the resolver configuration so that readers find either the old file or the complete new
 * one. The text is built in memory, written to a temporary file beside the real target, and
 * renamed over it as the last step. A failure before that leaves the old file in place.
 */
#include "filesys/name_server_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "filesys/address_lists.h"

namespace filesys {

namespace {

std::string name_server_directory_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A file reached through symbolic links is replaced at its target, so the
// link (often into a writable folder of a read-only system) stays.
std::string final_target(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 16; ++depth) {
        // A path that does not exist also ends the search, so a missing file is created there. The
        // depth limit ends circular links.
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char target[PATH_MAX];
        ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length <= 0) return current;
        std::string next(target, static_cast<std::size_t>(length));
        // A relative link counts from the folder of the link: /etc/resolv.conf pointing to
        // ../run/r gives /etc/../run/r.
        current = next.front() == '/' ? next : name_server_directory_of(current) + "/" + next;
    }
    return current;
}

bool write_all_bytes(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool write_name_server_file(const std::string& path, const std::vector<std::string>& name_servers,
                            const std::vector<std::string>& search_domains) {
    std::string contents;
    for (const std::string& server : name_servers)
        if (is_ipv4_address(server)) contents += "nameserver " + server + "\n";
    std::string search;
    for (const std::string& domain : search_domains)
        if (is_host_name(domain)) search += " " + domain;
    // Entries that fail their check are left out. If none remain, the file is still replaced, by
    // an empty one.
    if (!search.empty()) contents += "search" + search + "\n";

    const std::string target = final_target(path);
    // The same folder keeps both names on one file system, which rename requires.
    std::string temporary = name_server_directory_of(target) + "/.resolv.conf.XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file readable by its owner only; other users' programs need to read it
    // too.
    bool written = fchmod(fd, 0644) == 0 && write_all_bytes(fd, contents);
    // close stands first so that it also runs after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace filesys
