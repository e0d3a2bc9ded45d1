#include "disk/device_use_tables.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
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

// How far files of a mount may be asked. Memory file systems and those of a
// local block device answer from the kernel, whatever the way. FUSE,
// network and stacked file systems may ask someone who does not answer: a
// walk to a name of theirs may wait on a lookup, but the attributes of an
// inode an open file holds come from what they keep when told not to sync.
// Others (those that ask their server all the same) are not asked at all.
use_access tables_access(dev_t device, const std::string& type) {
    if (type.rfind("fuse", 0) == 0)
        return use_access::through_link;
    for (const char* kind : {"overlay", "nfs", "nfs4", "cifs", "smb3", "ceph"})
        if (type == kind)
            return use_access::through_link;
    if (type == "tmpfs" || type == "devtmpfs" || type == "ramfs" || type == "btrfs")
        return use_access::by_path;
    return major(device) != 0 ? use_access::by_path : use_access::none;
}

// A whole small file of the kernel's; false when it cannot be read.
bool tables_read_file(const std::string& path, std::string* text) {
    text->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

// One line of a process's mappings: "START-END PERMS OFFSET MAJ:MIN INODE
// PATH", the numbers in hex but the inode. False for a line that maps no
// file (anonymous memory, the stack) or does not parse.
struct tables_mapping {
    std::string range;  // the name of its link in map_files
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
};

bool tables_parse_mapping(const char* line, const char* end, tables_mapping* m) {
    char* next = nullptr;
    const unsigned long start = std::strtoul(line, &next, 16);
    if (next >= end || *next != '-')
        return false;
    const unsigned long stop = std::strtoul(next + 1, &next, 16);
    const char* p = next;
    auto skip_field = [&] {
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    };
    skip_field();  // permissions
    skip_field();  // offset
    const unsigned long major_number = std::strtoul(p, &next, 16);
    if (next >= end || *next != ':')
        return false;
    const unsigned long minor_number = std::strtoul(next + 1, &next, 16);
    const unsigned long long inode = std::strtoull(next, &next, 10);
    p = next;
    while (p < end && *p == ' ')
        ++p;
    if (inode == 0 || p >= end || *p != '/')
        return false;
    char range[40];
    std::snprintf(range, sizeof range, "%lx-%lx", start, stop);
    m->range = range;
    m->dev = makedev(major_number, minor_number);
    m->ino = static_cast<ino_t>(inode);
    m->path.assign(p, end);
    return true;
}

bool tables_within(const std::string& point, const std::string& path) {
    if (point == "/")
        return true;
    return path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/');
}

// Asks the file's own inode, from the cache where the file system keeps
// one. A file that cannot be asked (gone, or not there yet) is left known by
// its name; one that is neither a block device nor a regular file is no use.
// False when it could not be asked.
bool tables_stat(const std::string& path, use_identity* id) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &st) != 0)
        return false;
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
    return true;
}

// The file a loop device shows, as the kernel's loop status gives it: its
// file system's device and inode numbers, or the device it is over. The
// node must be the device the tables name (a test's own tables name
// devices no node has). False when the kernel does not tell.
bool tables_loop_backing(const std::string& node, dev_t device, use_identity* id) {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device)
        return false;
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    loop_info64 info {};
    const bool told = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    ::close(fd);
    if (!told)
        return false;
    // The kernel's own encoding of device numbers (major in bits 8 to 19,
    // minor in bits 0 to 7 and 20 to 31).
    auto numbers = [](std::uint64_t value) {
        return makedev(static_cast<unsigned>((value & 0xfff00) >> 8),
                       static_cast<unsigned>((value & 0xff) | ((value >> 12) & 0xfff00)));
    };
    if (info.lo_rdevice != 0) {
        id->kind = use_identity::block;
        id->rdev = numbers(info.lo_rdevice);
    } else if (info.lo_inode != 0) {
        id->kind = use_identity::file;
        id->dev = numbers(info.lo_device);
        id->ino = static_cast<ino_t>(info.lo_inode);
    } else {
        return false;
    }
    return true;
}

}  // namespace

use_tables::use_tables(const da_device_use_sources& sources) : sources_(sources) {
    read_mounts(sources_.mountinfo, &mounts_);
    for (const use_mount& m : mounts_)
        learn(m);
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
        m.access = tables_access(m.device, m.type);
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
        const std::string named = tables_read_line(d.folder + "/loop/backing_file");
        const std::string backing = tables_without_deleted(named);
        if (!backing.empty()) {
            d.loop = true;
            d.backing_gone = backing != named;
            // The kernel follows the file's renames, so a name that is not
            // marked deleted is the file's; one that is may be another
            // file's by now, and only the kernel's loop status tells which
            // file it was. That asks the file system for the file's
            // attributes: only one that answers from what it holds is asked.
            if (!d.backing_gone)
                d.backing = identify(backing);
            if (d.backing.kind != use_identity::file && d.backing.kind != use_identity::block) {
                use_identity told;
                told.kind = use_identity::named;  // by its name alone, where the kernel does not tell
                told.text = backing;
                if ((may_look_at_path(backing) && tables_loop_backing("/dev/" + name, d.device, &told)) ||
                    d.backing_gone)
                    d.backing = told;
            }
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
            p.disk = disk;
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
        if (m.access != use_access::by_path)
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
    if (id >= 0 && !access_by_id_.count(id))
        read_namespace(pid);
    return id;
}

void use_tables::learn(const use_mount& m) {
    access_by_id_.emplace(m.id, m.access);
    access_by_device_.emplace(m.device, m.access);
}

// The mounts of the process's own mount namespace, once per namespace.
void use_tables::read_namespace(long pid) {
    const std::string process = sources_.proc + "/" + std::to_string(pid);
    const std::string space = tables_link(process + "/ns/mnt");
    if (space.empty() || namespaces_read_.count(space))
        return;
    std::vector<use_mount> theirs;
    read_mounts(process + "/mountinfo", &theirs);
    // A process that ended before its table was read tells nothing of its
    // namespace: the next one in it is asked.
    if (theirs.empty())
        return;
    namespaces_read_.insert(space);
    for (const use_mount& m : theirs)
        learn(m);
}

// A mapping names no mount, only the file system's device number.
use_access use_tables::access_of_device(long pid, dev_t device) {
    auto known = access_by_device_.find(device);
    if (known == access_by_device_.end()) {
        read_namespace(pid);
        known = access_by_device_.find(device);
    }
    return known != access_by_device_.end() ? known->second : use_access::none;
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
    const auto by_id = access_by_id_.find(mount);
    const bool may_ask = by_id != access_by_id_.end() ? by_id->second != use_access::none
                                                      : mount < 0 && may_look_at_path(name);
    // Through the process's own link: the file it has, whatever its name
    // now, and wherever that name lies.
    const std::string link = sources_.proc + "/" + std::to_string(pid) + "/fd/" + fd;
    const bool told = may_ask && tables_stat(link, &id) && tables_link(link) == text;
    // A descriptor closed (or opened on another file) between reading its
    // link and asking for its file is known this once: kept, that answer
    // would hide a program that reopens the file from every later scan.
    if (by_id != access_by_id_.end() && (told || !may_ask))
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
        // A mapping outlives the descriptor it was made from: the process
        // still reads and writes the file's pages.
        std::set<use_identity> mapped;
        scan_maps(pid, &mapped);
        if (!mapped.empty())
            look->open[pid].insert(mapped.begin(), mapped.end());
    }
}

// The files a process maps. Each is known by the inode the kernel names
// (a regular file by those numbers alone); a device node is asked through
// the process's own link to the mapping, under the same rule as an open
// file, once per inode. Mappings that cannot be read are skipped as links
// that cannot be read are.
void use_tables::scan_maps(long pid, std::set<use_identity>* into) {
    const std::string process = sources_.proc + "/" + std::to_string(pid);
    if (!tables_read_file(process + "/maps", &maps_text_))
        return;
    std::pair<dev_t, ino_t> last{0, 0};
    tables_mapping m;
    for (std::size_t at = 0; at < maps_text_.size();) {
        std::size_t end = maps_text_.find('\n', at);
        if (end == std::string::npos)
            end = maps_text_.size();
        const char* line = maps_text_.data() + at;
        const char* stop = maps_text_.data() + end;
        at = end + 1;
        if (!tables_parse_mapping(line, stop, &m))
            continue;
        const std::pair<dev_t, ino_t> key{m.dev, m.ino};
        if (key == last)
            continue;  // the next segment of the same file
        last = key;
        use_identity file;
        file.kind = use_identity::file;
        file.dev = m.dev;
        file.ino = m.ino;
        into->insert(file);
        const auto known = mapped_.find(key);
        if (known != mapped_.end()) {
            if (known->second.kind != use_identity::other)
                into->insert(known->second);
            continue;
        }
        use_identity id;
        id.kind = use_identity::named;
        id.text = tables_without_deleted(m.path);
        if (access_of_device(pid, m.dev) != use_access::none &&
            tables_stat(process + "/map_files/" + m.range, &id)) {
            mapped_[key] = id;
            if (id.kind != use_identity::other)
                into->insert(id);
        } else {
            into->insert(id);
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
