#include "disk/device_use_tables.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/loop.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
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
    if (type.rfind("fuse", 0) == 0 || type == "virtiofs")
        return use_access::through_link;
    for (const char* kind : {"overlay", "nfs", "nfs4", "cifs", "smb3", "ceph"})
        if (type == kind)
            return use_access::through_link;
    if (type == "tmpfs" || type == "devtmpfs" || type == "ramfs" || type == "btrfs")
        return use_access::by_path;
    return major(device) != 0 ? use_access::by_path : use_access::none;
}

// A descriptor closed with its holder.
struct tables_fd {
    int fd = -1;
    explicit tables_fd(int opened) : fd(opened) {}
    ~tables_fd() {
        if (fd >= 0)
            ::close(fd);
    }
    tables_fd(const tables_fd&) = delete;
    tables_fd& operator=(const tables_fd&) = delete;
};

// Reads what is left of `fd` piece by piece into `buffer`, handing each
// piece on; false when a read fails, errno telling why.
template <class Each>
bool tables_read_pieces(int fd, std::vector<char>* buffer, Each each) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer->data(), buffer->size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        each(buffer->data(), static_cast<std::size_t>(got));
    }
}

// A small file of the kernel's under a process's folder (its first 64 KiB
// at most); false when it cannot be opened or read.
bool tables_read_small(int folder, const std::string& name, std::string* text) {
    text->clear();
    const tables_fd file(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0)
        return false;
    std::vector<char> buffer(4096);
    return tables_read_pieces(file.fd, &buffer, [&](const char* data, std::size_t size) {
        if (text->size() < 65536)
            text->append(data, size);
    });
}

// A link under a process's folder; empty when it cannot be read, `error`
// telling why (ENAMETOOLONG for a name longer than the kernel gives back).
std::string tables_link_at(int folder, const std::string& name, int* error) {
    char buffer[4096];
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    *error = length < 0 ? errno : 0;
    if (length > 0 && static_cast<std::size_t>(length) >= sizeof buffer)
        *error = ENAMETOOLONG;
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Whether this thread may read every process's links and mappings: it holds
// CAP_SYS_PTRACE and no security module confines it. Without that right a
// link refused may hide a holder; with it, only a process the kernel shields
// from root itself refuses.
bool tables_may_read_every_link() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    if ((data[CAP_SYS_PTRACE / 32].effective & (1u << (CAP_SYS_PTRACE % 32))) == 0)
        return false;
    // The module's name for this process: none where no module gives one,
    // "unconfined" where one gives it free rein.
    std::ifstream in("/proc/thread-self/attr/current");
    std::string label;
    if (!in || !std::getline(in, label, '\0'))
        return true;
    while (!label.empty() && (label.back() == '\n' || label.back() == ' '))
        label.pop_back();
    return label.empty() || label == "unconfined" || label.find(":unconfined_t:") != std::string::npos;
}

// The names in an open folder as the kernel lists them, without a stream
// of the C library's (a buffer of its own and two more calls per folder).
template <class Each>
void tables_list(int folder, Each each) {
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t got = ::getdents64(folder, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                each(entry->d_name);
        }
    }
}

// The answers kept between scans (open files and mapped inodes told apart)
// are forgotten whole past this many, so that a machine whose processes
// come and go does not grow them without end.
constexpr std::size_t kTablesKeep = 1 << 16;

// The fields of a line split at every single separator, as the kernel
// writes them (a name's blanks are escaped, so none is part of a field;
// an empty field stays one).
std::vector<std::string> tables_fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = line.find(separator, at);
        fields.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return fields;
        at = next + 1;
    }
}

// A hex or decimal number of at most `digits` digits in [p, end); null when
// none is there.
const char* tables_number(const char* p, const char* end, unsigned base, unsigned digits, std::uint64_t* value) {
    *value = 0;
    unsigned count = 0;
    for (; p < end; ++p, ++count) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<unsigned>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = static_cast<unsigned>(*p - 'a' + 10);
        else
            break;
        if (count == digits)
            return nullptr;
        *value = *value * base + digit;
    }
    return count == 0 ? nullptr : p;
}

// One line of a process's mappings: "START-END PERMS OFFSET MAJ:MIN INODE
// PATH", the numbers in hex but the inode. False for a line that maps no
// file (anonymous memory, the stack) or does not parse.
bool tables_parse_mapping(const char* p, const char* end, use_mapping* m) {
    std::uint64_t start = 0, stop = 0, major_number = 0, minor_number = 0, inode = 0;
    p = tables_number(p, end, 16, 16, &start);
    if (!p || p >= end || *p != '-')
        return false;
    p = tables_number(p + 1, end, 16, 16, &stop);
    if (!p)
        return false;
    auto skip_field = [&] {
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    };
    skip_field();  // permissions
    skip_field();  // offset
    while (p < end && *p == ' ')
        ++p;
    p = tables_number(p, end, 16, 8, &major_number);
    if (!p || p >= end || *p != ':')
        return false;
    p = tables_number(p + 1, end, 16, 8, &minor_number);
    if (!p || p >= end || *p != ' ')
        return false;
    p = tables_number(p + 1, end, 10, 20, &inode);
    if (!p || inode == 0)
        return false;
    while (p < end && *p == ' ')
        ++p;
    if (p >= end || *p != '/')
        return false;
    m->start = start;
    m->stop = stop;
    m->dev = makedev(static_cast<unsigned>(major_number), static_cast<unsigned>(minor_number));
    m->ino = static_cast<ino_t>(inode);
    m->path = std::string_view(p, static_cast<std::size_t>(end - p));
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
bool tables_stat(int folder, const std::string& path, use_identity* id) {
    struct statx st {};
    if (::statx(folder, path.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &st) != 0)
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

// The kernel's loop status asks the backing file's file system for the
// file's numbers, and a FUSE daemon or a server may never answer: each
// question is asked by a process of its own, and the look waits for it no
// longer than the sources say. A process is left behind where a thread
// could not be: a thread waiting on a daemon that read the request waits
// beyond any signal, and would keep the program from ending as long.

enum class tables_status { told, not_told, late };

// What the asking process writes, whole, into its pipe.
struct tables_loop_answer_bytes {
    loop_info64 info;
    int told;
};

// A question asked: the pipe the answer comes through (-1: answered at
// once, with nothing told), and the process that asks.
struct tables_loop_question {
    int fd = -1;
    pid_t asking = 0;
    bool answered = false;  // the process has written its answer, and ends
    ~tables_loop_question() {
        if (fd >= 0)
            ::close(fd);
        // One that never answered is never waited for.
        if (asking > 0)
            while (::waitpid(asking, nullptr, answered ? 0 : WNOHANG) < 0 && errno == EINTR) {
            }
    }
};

// The questions not yet answered, by device: one that hangs is asked once,
// not again by every later look, until its answer has come. Never freed,
// so that the program's end waits for none of them.
std::mutex tables_waiting_mutex;
std::map<dev_t, std::shared_ptr<tables_loop_question>>& tables_waiting() {
    static auto* waiting = new std::map<dev_t, std::shared_ptr<tables_loop_question>>;
    return *waiting;
}

// Whether an answer (or the end of the pipe) is there within `ms`.
bool tables_answer_ready(int fd, int ms) {
    pollfd p {fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// `size` bytes from a pipe; false at its end.
bool tables_read_all(int fd, void* into, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = ::read(fd, static_cast<char*>(into) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Starts the question for a loop device, asked by a process of its own;
// none when one asked before has not been answered yet. The node must be
// the device the tables name (a test's own tables name devices no node
// has): otherwise nothing is asked.
std::shared_ptr<tables_loop_question> tables_ask_loop(const std::string& node, dev_t device) {
    auto question = std::make_shared<tables_loop_question>();
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device)
        return question;
    {
        std::lock_guard<std::mutex> hold(tables_waiting_mutex);
        auto& waiting = tables_waiting();
        const auto earlier = waiting.find(device);
        if (earlier != waiting.end()) {
            if (!tables_answer_ready(earlier->second->fd, 0))
                return nullptr;
            earlier->second->answered = true;  // by now: its answer is of a past look
            waiting.erase(earlier);
        }
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return question;
    // Between fork and exit only system calls. The process keeps none of
    // the program's descriptors (a disk among them).
    const pid_t child = ::fork();
    if (child == 0) {
        const unsigned keep = static_cast<unsigned>(ends[1]);
        if (keep > 0)
            ::close_range(0, keep - 1, 0);
        ::close_range(keep + 1, ~0U, 0);
        tables_loop_answer_bytes answer {};
        const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        answer.told = fd >= 0 && ::ioctl(fd, LOOP_GET_STATUS64, &answer.info) == 0;
        (void)!::write(ends[1], &answer, sizeof answer);
        ::_exit(0);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return question;
    }
    question->fd = ends[0];
    question->asking = child;
    return question;
}

}  // namespace

bool use_asks_loop_status(long pid) {
    std::lock_guard<std::mutex> hold(tables_waiting_mutex);
    for (const auto& [device, question] : tables_waiting())
        if (question->asking == pid)
            return true;
    return false;
}

namespace {

// The file a loop device shows, as its status gives it: its file system's
// device and inode numbers, or the device it is over. A question not
// answered by `until` is kept among those that wait.
tables_status tables_loop_answer(dev_t device, const std::shared_ptr<tables_loop_question>& question,
                                 std::chrono::steady_clock::time_point until, use_identity* id) {
    if (!question)
        return tables_status::late;
    if (question->fd < 0)
        return tables_status::not_told;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!tables_answer_ready(question->fd, static_cast<int>(std::max<std::int64_t>(left.count(), 0)))) {
        std::lock_guard<std::mutex> hold(tables_waiting_mutex);
        tables_waiting()[device] = question;
        return tables_status::late;
    }
    question->answered = true;
    tables_loop_answer_bytes answer {};
    if (!tables_read_all(question->fd, &answer, sizeof answer) || !answer.told)
        return tables_status::not_told;
    const loop_info64& info = answer.info;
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
        return tables_status::not_told;
    }
    return tables_status::told;
}

// A small text of sysfs whole, a name's own newlines kept: only the last
// one is the kernel's. False when it cannot be read (a name longer than a
// page of sysfs).
bool tables_read_whole(const std::string& path, std::string* text) {
    text->clear();
    const tables_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0)
        return false;
    std::vector<char> buffer(4096);
    if (!tables_read_pieces(file.fd, &buffer, [&](const char* data, std::size_t size) { text->append(data, size); }))
        return false;
    if (!text->empty() && text->back() == '\n')
        text->pop_back();
    return true;
}

}  // namespace

bool use_read_whole(const std::string& path, std::string* text) {
    return tables_read_whole(path, text);
}

bool use_loop_shows(const std::string& node, dev_t device, use_identity* shown) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(da_device_use_sources().loop_status_ms);
    return tables_loop_answer(device, tables_ask_loop(node, device), until, shown) == tables_status::told;
}

bool use_read_mount_line(const std::string& line, use_mount* m) {
    // ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
    const std::vector<std::string> fields = tables_fields(line, ' ');
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-")
        ++dash;
    if (dash + 2 >= fields.size())
        return false;
    char* end = nullptr;
    const long id = std::strtol(fields[0].c_str(), &end, 10);
    if (fields[0].empty() || *end != '\0' || id < 0 || id > INT_MAX)
        return false;
    m->id = static_cast<int>(id);
    m->device = 0;
    tables_parse_numbers(fields[2], &m->device);
    m->point = tables_unescape(fields[4]);
    m->type = tables_unescape(fields[dash + 1]);
    m->source = {};
    m->source.text = tables_unescape(fields[dash + 2]);
    return true;
}

bool use_read_swap_line(const std::string& line, std::string* name) {
    // NAME, blanks up to its column, then TYPE, SIZE, USED and PRIORITY
    // after tabs.
    const std::string written = line.substr(0, line.find_first_of(" \t"));
    if (written.empty())
        return false;
    *name = tables_unescape(written);
    return true;
}

std::string use_mapping::range() const {
    char text[40];
    std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(stop));
    return text;
}

void use_maps_reader::feed(const char* data, std::size_t size, const sink& each) {
    const char* const end = data + size;
    while (data < end) {
        const char* const newline = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
        const char* const stop = newline ? newline : end;
        if (newline && held_.empty() && !skipping_) {
            // A whole line in this piece: read where it lies, its head as
            // much as the buffer would hold.
            line(data, std::min(newline, data + kBuffer), each);
            data = newline + 1;
            continue;
        }
        if (!skipping_) {
            const std::size_t room = kBuffer - held_.size();
            const std::size_t piece = std::min(room, static_cast<std::size_t>(stop - data));
            held_.append(data, piece);
            if (piece < static_cast<std::size_t>(stop - data)) {
                // Longer than the buffer: its head tells the mapping.
                line(held_.data(), held_.data() + held_.size(), each);
                held_.clear();
                skipping_ = true;
            }
        }
        if (!newline)
            return;
        if (!skipping_)
            line(held_.data(), held_.data() + held_.size(), each);
        held_.clear();
        skipping_ = false;
        data = newline + 1;
    }
}

void use_maps_reader::finish(const sink& each) {
    if (!skipping_ && !held_.empty())
        line(held_.data(), held_.data() + held_.size(), each);
    held_.clear();
    skipping_ = false;
}

void use_maps_reader::line(const char* begin, const char* end, const sink& each) {
    if (tables_parse_mapping(begin, end, &mapping_))
        each(mapping_);
}

use_tables::use_tables(const da_device_use_sources& sources)
    : sources_(sources), may_read_every_link_(tables_may_read_every_link()) {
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
        use_mount m;
        if (!use_read_mount_line(line, &m))
            continue;
        m.access = tables_access(m.device, m.type);
        into->push_back(std::move(m));
    }
}

void use_tables::read_swaps() {
    std::ifstream in(sources_.swaps);
    std::string line;
    std::getline(in, line);  // the heading
    for (std::string name; std::getline(in, line);) {
        if (!use_read_swap_line(line, &name))
            continue;
        // The kernel marks a deleted file as a file whose real name ends so
        // would be: it counts under both names.
        swaps_.push_back(identify(name));
        const std::string without = tables_without_deleted(name);
        if (without != name) {
            swaps_.push_back(identify(without));
            swaps_.back().gone = true;
        }
    }
}

void use_tables::read_devices() {
    const std::string& root = sources_.block_class;
    // The loop devices' status, asked of all at once and waited for until
    // one deadline: a look is late by one deadline at most, however many
    // file systems do not answer.
    std::vector<std::pair<std::size_t, std::shared_ptr<tables_loop_question>>> asked;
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
        // A bound loop device has its backing's name, unless it is longer
        // than sysfs gives: then only the loop status tells what it shows.
        const std::string backing_file = d.folder + "/loop/backing_file";
        std::string named;
        if (tables_read_whole(backing_file, &named) ? !named.empty() : tables_exists(backing_file)) {
            d.loop = true;
            const std::string backing = tables_without_deleted(named);
            d.backing_gone = backing != named;
            d.backing.kind = use_identity::named;
            d.backing.text = backing;
            d.backing.gone = d.backing_gone;
            d.backing.by_name = !backing.empty() && !may_look_at_path(backing);
            tables_read_number(d.folder + "/loop/offset", &d.loop_offset);
            asked.emplace_back(devices_.size(), sources_.loop_status_ms > 0
                                                    ? tables_ask_loop("/dev/" + name, d.device)
                                                    : nullptr);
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
    // The kernel follows the file's renames, so a name that is not marked
    // deleted is the file's, looked at where a walk to it cannot wait; one
    // that is may be another file's by now, and stays known by its name
    // alone. False when the name tells no numbers.
    auto by_its_name = [this](use_block_device& d) {
        if (d.backing.text.empty() || d.backing_gone)
            return false;
        const use_identity by_path = identify(d.backing.text);
        if (by_path.kind != use_identity::file && by_path.kind != use_identity::block)
            return false;
        const bool by_name = d.backing.by_name;
        d.backing = by_path;
        d.backing.by_name = by_name;
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sources_.loop_status_ms);
    for (const auto& [index, question] : asked) {
        use_block_device& d = devices_[index];
        use_identity told = d.backing;
        switch (tables_loop_answer(d.device, question, until, &told)) {
        case tables_status::told: d.backing = told; break;
        case tables_status::late:
            // On a busy machine the asking process may simply not have run
            // yet: a file whose name cannot wait is known by it all the
            // same. Only one that may lie where nobody answers stays unsure.
            if (!by_its_name(d))
                d.backing_unsure = true;
            break;
        case tables_status::not_told:
            if (d.backing.text.empty())
                d.backing_unsure = true;
            else
                by_its_name(d);
            break;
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
        tables_stat(AT_FDCWD, path, &id);
    return id;
}

// The mount an open file lies on, by the id the kernel gives for it: known
// from this process's table, else from the table of the process's own mount
// namespace. -1 when the kernel does not tell.
int use_tables::mount_of_open(long pid, int fds, const std::string& fd) {
    std::string text;
    tables_read_small(fds, "../fdinfo/" + fd, &text);
    int id = -1;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, 7, "mnt_id:") == 0) {
            id = std::atoi(text.c_str() + at + 7);
            break;
        }
        at = end + 1;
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
    if (space.empty() || namespaces_read_.count(space) || namespaces_empty_.count(space))
        return;
    std::vector<use_mount> theirs;
    read_mounts(process + "/mountinfo", &theirs);
    // A process that ended before its table was read tells nothing of its
    // namespace: the next look asks again.
    if (theirs.empty()) {
        namespaces_empty_.insert(space);
        return;
    }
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

use_identity use_tables::identify_open(long pid, int fds, const std::string& fd, const std::string& text) {
    const std::pair<long, std::string> key{pid, fd};
    auto known = known_.find(key);
    if (known != known_.end() && known->second.first == text)
        return known->second.second;
    const std::string name = tables_without_deleted(text);
    use_identity id;
    id.text = name;
    id.kind = use_identity::named;
    const int mount = mount_of_open(pid, fds, fd);
    const auto by_id = access_by_id_.find(mount);
    const bool may_ask = by_id != access_by_id_.end() ? by_id->second != use_access::none
                                                      : mount < 0 && may_look_at_path(name);
    // On FUSE and its kin the file is told by its name as well: a loop
    // device's status may not have given the numbers in time.
    id.gone = name != text;
    id.by_name = by_id != access_by_id_.end() ? by_id->second != use_access::by_path : !may_look_at_path(name);
    // Through the process's own link: the file it has, whatever its name
    // now, and wherever that name lies.
    int error = 0;
    const bool told = may_ask && tables_stat(fds, fd, &id) && tables_link_at(fds, fd, &error) == text;
    // A descriptor closed (or opened on another file) between reading its
    // link and asking for its file is known this once: kept, that answer
    // would hide a program that reopens the file from every later scan.
    if (by_id != access_by_id_.end() && (told || !may_ask))
        known_[key] = {text, id};
    return id;
}

// A descriptor whose name is too long for the kernel to give back: asked
// through the link itself, where its file system answers that from what it
// holds and is never asked by name (a memory or local disk file system).
// False when it cannot be told: the file may be anything, on a file system
// that may not be asked.
bool use_tables::identify_long(long pid, int fds, const std::string& fd, use_identity* id) {
    const auto by_id = access_by_id_.find(mount_of_open(pid, fds, fd));
    if (by_id != access_by_id_.end() && by_id->second == use_access::by_path && tables_stat(fds, fd, id))
        return true;
    // A descriptor closed meanwhile is no use (the link itself, not followed).
    struct stat st {};
    return ::fstatat(fds, fd.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

void use_tables::scan(use_look* look) {
    if (known_.size() > kTablesKeep)
        known_.clear();
    if (mapped_.size() > kTablesKeep)
        mapped_.clear();
    std::vector<std::string> processes;
    if (!tables_entries(sources_.proc, &processes)) {
        look->blind_pid = 0;
        return;
    }
    // A process that ended meanwhile is no use; one whose files may not be
    // read may be one.
    auto blind = [&](long pid, int error) {
        if (error != ENOENT && error != ESRCH && look->blind_pid < 0)
            look->blind_pid = pid;
    };
    for (const std::string& entry : processes) {
        char* end = nullptr;
        const long pid = std::strtol(entry.c_str(), &end, 10);
        if (entry.empty() || *end != '\0' || pid <= 0 || pid == sources_.self_pid || use_asks_loop_status(pid))
            continue;
        // The descriptor folder is walked to once a scan; the process's other
        // files are reached from there.
        const tables_fd listed(
            ::open((sources_.proc + "/" + entry + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (listed.fd < 0) {
            blind(pid, errno);
            continue;
        }
        // Links the kernel shields even from a program that holds the right
        // to read them (a process of an enclosing system) tell nothing of
        // the process, and neither do its mappings then, which the same rule
        // shields. Refused to a program without that right, they may hide a
        // holder.
        bool shielded = false;
        tables_list(listed.fd, [&](const char* name) {
            // Sockets, pipes and the like have no path; a link that cannot
            // be read belongs to a process that ended, or to a refused one.
            int error = 0;
            const std::string fd = name;
            const std::string text = tables_link_at(listed.fd, fd, &error);
            if (text.empty() && (error == EACCES || error == EPERM)) {
                if (may_read_every_link_)
                    shielded = true;
                else
                    blind(pid, error);
            }
            use_identity id;
            if (text.empty() && error == ENAMETOOLONG) {
                if (!identify_long(pid, listed.fd, fd, &id))
                    blind(pid, error);
            } else if (!text.empty() && text[0] == '/') {
                id = identify_open(pid, listed.fd, fd, text);
            }
            if (id.kind != use_identity::other)
                look->open[pid].insert(id);
        });
        // A mapping outlives the descriptor it was made from: the process
        // still reads and writes the file's pages. Mappings that may not be
        // read may hide one. A mapping is made to be used, not made again
        // and again as a descriptor may be reopened: a process's mappings
        // are read in one scan of each look (the kernel's writing of them is
        // the dearest part of a scan on a machine of many processes).
        if (!maps_read_.insert(pid).second)
            continue;
        std::set<use_identity>& files = look->open[pid];
        if (scan_maps(pid, listed.fd, files) == maps_read::refused && !shielded)
            blind(pid, EACCES);
        if (files.empty())
            look->open.erase(pid);
    }
}

// The files a process maps. Each is known by the inode the kernel names
// (a regular file by those numbers alone); a device node is asked through
// the process's own link to the mapping, under the same rule as an open
// file, once per inode.
use_tables::maps_read use_tables::scan_maps(long pid, int fds, std::set<use_identity>& into) {
    const tables_fd maps(::openat(fds, "../maps", O_RDONLY | O_CLOEXEC));
    if (maps.fd < 0)
        return errno == ENOENT || errno == ESRCH ? maps_read::gone : maps_read::refused;
    maps_buffer_.resize(use_maps_reader::kBuffer);
    std::pair<dev_t, ino_t> last{0, 0};
    const use_maps_reader::sink each = [&](const use_mapping& m) {
        const std::pair<dev_t, ino_t> key{m.dev, m.ino};
        if (key == last)
            return;  // the next segment of the same file
        last = key;
        use_identity file;
        file.kind = use_identity::file;
        file.dev = m.dev;
        file.ino = m.ino;
        into.insert(file);
        const auto known = mapped_.find(key);
        if (known != mapped_.end()) {
            if (known->second.kind != use_identity::other)
                into.insert(known->second);
            return;
        }
        use_identity id;
        id.kind = use_identity::named;
        id.text = tables_without_deleted(std::string(m.path));
        id.gone = id.text.size() != m.path.size();
        const use_access access = access_of_device(pid, m.dev);
        id.by_name = access != use_access::by_path;
        if (access != use_access::none && tables_stat(fds, "../map_files/" + m.range(), &id)) {
            mapped_[key] = id;
            if (id.kind != use_identity::other)
                into.insert(id);
        } else {
            into.insert(id);
        }
    };
    use_maps_reader reader;
    const bool read = tables_read_pieces(maps.fd, &maps_buffer_,
                                         [&](const char* data, std::size_t size) { reader.feed(data, size, each); });
    if (!read)
        return errno == ESRCH ? maps_read::gone : maps_read::refused;
    reader.finish(each);
    return maps_read::read;
}

use_look use_tables::look() {
    use_look result;
    namespaces_empty_.clear();
    maps_read_.clear();
    auto started = std::chrono::steady_clock::now();
    const auto until = started + std::chrono::milliseconds(sources_.look_ms);
    scan(&result);
    // Each process is seen once a scan: what spreads those sights over the
    // look is the time from one scan's start to the next, so a scan that
    // took the gap already is followed at once.
    for (int scans = 1; scans < sources_.look_scans || std::chrono::steady_clock::now() < until; ++scans) {
        std::this_thread::sleep_until(started + std::chrono::milliseconds(sources_.scan_gap_ms));
        started = std::chrono::steady_clock::now();
        scan(&result);
    }
    return result;
}
