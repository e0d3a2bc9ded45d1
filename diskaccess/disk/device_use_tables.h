#pragma once
// The kernel's tables that tell who uses a device (the mount table, swaps,
// the block class folder with each loop device's status, every process's
// open files and mappings), read
// without waiting on another file system: a name is looked at for its
// device or inode numbers only where it lies on a memory or local disk file
// system, and an open or mapped file through the process's own link, which
// reaches its inode without a walk, only where the file system answers that
// from what it holds.
#include "diskaccess/device_use.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// What a name in a table or an open file of a process stands for, as far as
// it may be known.
struct use_identity {
    // block: a block device (rdev); file: a regular file (dev, ino); named:
    // on a file system not looked into, known by its name alone.
    enum kind_t { other, block, file, named };
    kind_t kind = other;
    dev_t rdev = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string text;  // the name as the kernel wrote it, " (deleted)" dropped
    bool gone = false;     // the kernel marked the name deleted
    // On a file system whose numbers may not be had in time (FUSE and its
    // kin): told by its name as well as by any numbers it has.
    bool by_name = false;

    bool operator<(const use_identity& o) const {
        return std::tie(kind, rdev, dev, ino, text, gone, by_name) <
               std::tie(o.kind, o.rdev, o.dev, o.ino, o.text, o.gone, o.by_name);
    }
};

// One device of the block class folder.
struct use_block_device {
    std::string name;
    std::string folder;
    dev_t device = 0;
    std::uint64_t size = 0;  // bytes
    bool partition = false;
    std::uint64_t start = 0;         // a partition's first byte on its disk
    std::vector<std::size_t> parts;  // a disk's partitions (indexes into the list)
    std::vector<std::string> holders;
    bool loop = false;
    use_identity backing;       // a loop device's backing file, by its numbers wherever the kernel tells them
    bool backing_gone = false;  // the name the kernel gives for it is deleted
    // Neither the kernel's loop status (late: its file system did not
    // answer in time) nor the name told what it shows: it may be over any
    // file that lies where the kernel does not answer for it.
    bool backing_unsure = false;
    std::uint64_t loop_offset = 0;
    std::size_t disk = SIZE_MAX;  // a partition's disk (index into the list)
};

// How far the files of a mount may be asked: not at all, through a
// process's own link to an open or mapped file (the inode it holds, without
// a walk and without a request to a server), or by path as well.
enum class use_access { none, through_link, by_path };

struct use_mount {
    int id = 0;
    dev_t device = 0;
    std::string point, type;
    use_identity source;
    use_access access = use_access::none;
};

// Whether the process is one of this program's own, left behind asking
// the kernel what a loop device shows (it holds that loop device open).
bool use_asks_loop_status(long pid);

// A small text of sysfs whole (a loop device's backing name), a name's own
// newlines kept: only the last one is the kernel's. False when it cannot be
// read (a name longer than a page of sysfs).
bool use_read_whole(const std::string& path, std::string* text);

// The file (or device) the loop device at `node`, of device numbers
// `device`, shows, as its loop status tells: asked by a process of its own
// and waited for no longer than a look waits for it. False when it was not
// told in time, or not at all.
bool use_loop_shows(const std::string& node, dev_t device, use_identity* shown);

// One line of a mount table (the mount's id, device numbers, point, type
// and source, the kernel's escapes decoded); false for a line that is not
// one. Its access and the source's identity are left to the caller.
bool use_read_mount_line(const std::string& line, use_mount* m);

// The file or device named by one line of the swaps table (after its
// heading), decoded, " (deleted)" kept (a real name may end so too); false
// for a line that names none.
bool use_read_swap_line(const std::string& line, std::string* name);

// One mapping of a file, as a process's mappings list it: its addresses
// (that name its link in map_files), the file's device and inode numbers,
// its path. Valid while the reader hands it on.
struct use_mapping {
    std::uint64_t start = 0, stop = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string_view path;

    std::string range() const;  // the name of its link in map_files
};

// Reads a process's mappings as they come, through a buffer of a fixed
// size: each mapping of a file is handed on once its line is whole. A line
// longer than the buffer is read from its head (its numbers and the start
// of its path); the rest of it is skipped.
class use_maps_reader {
public:
    static constexpr std::size_t kBuffer = 64 * 1024;
    using sink = std::function<void(const use_mapping&)>;

    // The next bytes read, and the end of the text.
    void feed(const char* data, std::size_t size, const sink& each);
    void finish(const sink& each);

private:
    void line(const char* begin, const char* end, const sink& each);

    std::string held_;  // a line not yet whole; never more than kBuffer
    bool skipping_ = false;
    use_mapping mapping_;
};

// Every process's open files that a use can be, seen in one look.
struct use_look {
    std::map<long, std::set<use_identity>> open;
    // A process whose open files could not be listed, 0 when the process
    // folder itself could not be; -1 when every one could.
    long blind_pid = -1;
};

class use_tables {
public:
    // Reads the mount table, swaps and the block class folder.
    explicit use_tables(const da_device_use_sources& sources);

    // The union of the sources' scans of every process.
    use_look look();

    // The identity of a path named in a table or by the caller.
    use_identity identify(const std::string& path);

    const da_device_use_sources& sources() const { return sources_; }
    const std::vector<use_block_device>& devices() const { return devices_; }
    const std::vector<use_mount>& mounts() const { return mounts_; }
    const std::vector<use_identity>& swaps() const { return swaps_; }
    const use_block_device* device(dev_t numbers) const;
    std::string program(long pid) const;
    // Whether every mount on the way to the path answers from the kernel,
    // so that a walk to it cannot wait.
    bool may_look_at_path(const std::string& path) const;

private:
    void read_mounts(const std::string& table, std::vector<use_mount>* into) const;
    void read_swaps();
    void read_devices();
    void scan(use_look* look);
    // What became of a process's mappings: read, its process gone, or
    // refused. `fds` is the process's descriptor folder, open.
    enum class maps_read { read, gone, refused };
    maps_read scan_maps(long pid, int fds, std::set<use_identity>& into);
    use_identity identify_open(long pid, int fds, const std::string& fd, const std::string& text);
    bool identify_long(long pid, int fds, const std::string& fd, use_identity* id);
    int mount_of_open(long pid, int fds, const std::string& fd);
    use_access access_of_device(long pid, dev_t device);
    void read_namespace(long pid);
    void learn(const use_mount& m);

    da_device_use_sources sources_;
    // Whether a link refused is the kernel's shield (this program holds the
    // right to read every process's links) or may hide a holder.
    bool may_read_every_link_ = false;
    std::vector<use_mount> mounts_;
    // Every mount namespace seen so far: by mount id, and by the device
    // number that a mapping gives.
    std::map<int, use_access> access_by_id_;
    std::map<dev_t, use_access> access_by_device_;
    std::set<std::string> namespaces_read_;
    // Namespaces whose table read empty in this look (their process had
    // ended): asked again in the next look, not for every file of this one.
    std::set<std::string> namespaces_empty_;
    std::vector<use_identity> swaps_;
    std::vector<use_block_device> devices_;
    // Open files already told apart, by process and descriptor, with the
    // name they had; mapped inodes already told apart, by their device and
    // inode numbers. Both are forgotten whole when they grow past a bound.
    std::map<std::pair<long, std::string>, std::pair<std::string, use_identity>> known_;
    std::map<std::pair<dev_t, ino_t>, use_identity> mapped_;
    std::set<long> maps_read_;  // processes whose mappings this look has read
    std::vector<char> maps_buffer_;  // what a read of a process's mappings gets, one piece at a time
};
