#include "disk/device_use_tables.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// sysfs gives partition starts and sizes in these units, whatever the
// device's own sector size.
constexpr std::uint64_t kTablesSysfsSector = 512;

std::string tables_read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool tables_read_number(const std::string& path, std::uint64_t* value) {
    const std::string text = tables_read_line(path);
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtoull(text.c_str(), &end, 10);
    return end != text.c_str();
}

// "MAJOR:MINOR" as the kernel writes it.
bool tables_parse_numbers(const std::string& text, dev_t* device) {
    unsigned major_number = 0, minor_number = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u:%u%c", &major_number, &minor_number, &tail) != 2)
        return false;
    *device = makedev(major_number, minor_number);
    return true;
}

// The names in a folder; false when it cannot be listed, errno telling why.
bool tables_entries(const std::string& folder, std::vector<std::string>* names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names->push_back(name);
    }
    ::closedir(dir);
    return true;
}

std::vector<std::string> tables_entries(const std::string& folder) {
    std::vector<std::string> names;
    tables_entries(folder, &names);
    return names;
}

bool tables_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The kernel's escapes of blanks and backslashes in mount tables (\040 and
// its kin).
std::string tables_unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string tables_without_deleted(std::string text) {
    const std::string deleted = " (deleted)";
    if (text.size() > deleted.size() && text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
        text.erase(text.size() - deleted.size());
    return text;
}

std::string tables_link(const std::string& path) {
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Whether files of a mount may be looked at: memory file systems and those
// of a local block device answer from the kernel; FUSE, network and stacked
// file systems may ask someone who does not answer.
bool tables_may_look(dev_t device, const std::string& type) {
    if (type.rfind("fuse", 0) == 0)
        return false;
    if (type == "tmpfs" || type == "devtmpfs" || type == "ramfs" || type == "btrfs")
        return true;
    return major(device) != 0;
}

bool tables_within(const std::string& point, const std::string& path) {
    if (point == "/")
        return true;
    return path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/');
}

// Asks the file's own inode, from the cache where the file system keeps
// one. A file that cannot be asked (gone, or not there yet) is left known by
// its name; one that is neither a block device nor a regular file is no use.
void tables_stat(const std::string& path, use_identity* id) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &st) != 0)
        return;
    if (S_ISBLK(st.stx_mode)) {
        id->kind = use_identity::block;
        id->rdev = makedev(st.stx_rdev_major, st.stx_rdev_minor);
    } else if (S_ISREG(st.stx_mode)) {
        id->kind = use_identity::file;
        id->dev = makedev(st.stx_dev_major, st.stx_dev_minor);
        id->ino = st.stx_ino;
    } else {
        id->kind = use_identity::other;
    }
}

}  // namespace

use_tables::use_tables(const da_device_use_sources& sources) : sources_(sources) {
    read_mounts(sources_.mountinfo, &mounts_);
    for (const use_mount& m : mounts_)
        may_look_by_id_[m.id] = m.may_look;
    // The sources after every mount is known: a source may lie below a
    // later line's mount point.
    for (use_mount& m : mounts_)
        m.source = identify(m.source.text);
    read_swaps();
    read_devices();
}

void use_tables::read_mounts(const std::string& table, std::vector<use_mount>* into) const {
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-")
            ++dash;
        if (words.size() < 5 || dash + 2 >= words.size())
            continue;
        use_mount m;
        m.id = std::atoi(words[0].c_str());
        tables_parse_numbers(words[2], &m.device);
        m.point = tables_unescape(words[4]);
        m.type = tables_unescape(words[dash + 1]);
        m.source.text = tables_unescape(words[dash + 2]);
        m.may_look = tables_may_look(m.device, m.type);
        into->push_back(std::move(m));
    }
}

void use_tables::read_swaps() {
    std::ifstream in(sources_.swaps);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name)
            swaps_.push_back(identify(tables_without_deleted(tables_unescape(name))));
    }
}

void use_tables::read_devices() {
    const std::string& root = sources_.block_class;
    for (const std::string& name : tables_entries(root)) {
        use_block_device d;
        d.name = name;
        d.folder = root + "/" + name;
        if (!tables_parse_numbers(tables_read_line(d.folder + "/dev"), &d.device))
            continue;
        std::uint64_t size = 0;
        if (tables_read_number(d.folder + "/size", &size))
            d.size = size * kTablesSysfsSector;
        d.partition = tables_exists(d.folder + "/partition");
        if (d.partition)
            continue;  // found again below its disk, with its place
        d.holders = tables_entries(d.folder + "/holders");
        const std::string backing = tables_without_deleted(tables_read_line(d.folder + "/loop/backing_file"));
        if (!backing.empty()) {
            d.loop = true;
            d.backing = identify(backing);
            tables_read_number(d.folder + "/loop/offset", &d.loop_offset);
        }
        const std::size_t disk = devices_.size();
        devices_.push_back(d);
        for (const std::string& entry : tables_entries(d.folder)) {
            const std::string folder = d.folder + "/" + entry;
            use_block_device p;
            std::uint64_t start = 0;
            if (!tables_exists(folder + "/partition") || !tables_read_number(folder + "/start", &start) ||
                !tables_read_number(folder + "/size", &size) ||
                !tables_parse_numbers(tables_read_line(folder + "/dev"), &p.device))
                continue;
            p.name = entry;
            p.folder = folder;
            p.partition = true;
            p.start = start * kTablesSysfsSector;
            p.size = size * kTablesSysfsSector;
            p.holders = tables_entries(folder + "/holders");
            devices_[disk].parts.push_back(devices_.size());
            devices_.push_back(std::move(p));
        }
    }
}

const use_block_device* use_tables::device(dev_t numbers) const {
    for (const use_block_device& d : devices_)
        if (d.device == numbers)
            return &d;
    return nullptr;
}

std::string use_tables::program(long pid) const {
    return tables_read_line(sources_.proc + "/" + std::to_string(pid) + "/comm");
}

// Every mount on the way to the path must be one whose files may be looked
// at: the walk asks each of them.
bool use_tables::may_look_at_path(const std::string& path) const {
    if (path.empty() || path[0] != '/')
        return false;
    bool any = false;
    for (const use_mount& m : mounts_) {
        if (!tables_within(m.point, path))
            continue;
        if (!m.may_look)
            return false;
        any = true;
    }
    return any;
}

use_identity use_tables::identify(const std::string& path) {
    use_identity id;
    id.text = path;
    if (path.empty() || path[0] != '/')
        return id;
    id.kind = use_identity::named;
    if (may_look_at_path(path))
        tables_stat(path, &id);
    return id;
}

// The mount an open file lies on, by the id the kernel gives for it: known
// from this process's table, else from the table of the process's own mount
// namespace. -1 when the kernel does not tell.
int use_tables::mount_of_open(long pid, const std::string& fd) {
    const std::string process = sources_.proc + "/" + std::to_string(pid);
    std::ifstream in(process + "/fdinfo/" + fd);
    std::string line;
    int id = -1;
    while (std::getline(in, line))
        if (line.rfind("mnt_id:", 0) == 0) {
            id = std::atoi(line.c_str() + 7);
            break;
        }
    if (id < 0 || may_look_by_id_.count(id))
        return id;
    const std::string space = tables_link(process + "/ns/mnt");
    if (!space.empty() && namespaces_read_.insert(space).second) {
        std::vector<use_mount> theirs;
        read_mounts(process + "/mountinfo", &theirs);
        for (const use_mount& m : theirs)
            may_look_by_id_.emplace(m.id, m.may_look);
    }
    return id;
}

use_identity use_tables::identify_open(long pid, const std::string& fd, const std::string& text) {
    const std::string key = std::to_string(pid) + "/" + fd;
    auto known = known_.find(key);
    if (known != known_.end() && known->second.first == text)
        return known->second.second;
    const std::string name = tables_without_deleted(text);
    use_identity id;
    id.text = name;
    id.kind = use_identity::named;
    const int mount = mount_of_open(pid, fd);
    const auto by_id = may_look_by_id_.find(mount);
    const bool may_look = by_id != may_look_by_id_.end() ? by_id->second : mount < 0 && may_look_at_path(name);
    if (may_look) {
        // Through the process's own link: the file it has, whatever its
        // name now.
        tables_stat(sources_.proc + "/" + std::to_string(pid) + "/fd/" + fd, &id);
    }
    known_[key] = {text, id};
    return id;
}

void use_tables::scan(use_look* look) {
    std::vector<std::string> processes;
    if (!tables_entries(sources_.proc, &processes)) {
        look->blind_pid = 0;
        return;
    }
    for (const std::string& entry : processes) {
        char* end = nullptr;
        const long pid = std::strtol(entry.c_str(), &end, 10);
        if (entry.empty() || *end != '\0' || pid <= 0 || pid == sources_.self_pid)
            continue;
        const std::string folder = sources_.proc + "/" + entry + "/fd";
        std::vector<std::string> fds;
        if (!tables_entries(folder, &fds)) {
            // A process that ended meanwhile is no use; one whose files may
            // not be listed may be one.
            if (errno != ENOENT && errno != ESRCH && look->blind_pid < 0)
                look->blind_pid = pid;
            continue;
        }
        for (const std::string& fd : fds) {
            // Sockets, pipes and the like have no path; a link that cannot
            // be read belongs to a process that ended, or to one that the
            // kernel shields even from root (a process of an enclosing
            // system): neither is told by running otherwise.
            const std::string text = tables_link(folder + "/" + fd);
            if (text.empty() || text[0] != '/')
                continue;
            const use_identity id = identify_open(pid, fd, text);
            if (id.kind != use_identity::other)
                look->open[pid].insert(id);
        }
    }
}

use_look use_tables::look() {
    use_look result;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sources_.look_ms);
    scan(&result);
    for (int scans = 1; scans < sources_.look_scans || std::chrono::steady_clock::now() < until; ++scans) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sources_.scan_gap_ms));
        scan(&result);
    }
    return result;
}
