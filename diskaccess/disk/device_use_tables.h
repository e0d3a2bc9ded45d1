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

#include <cstdint>
#include <map>
#include <set>
#include <string>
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

    bool operator<(const use_identity& o) const {
        return std::tie(kind, rdev, dev, ino, text) < std::tie(o.kind, o.rdev, o.dev, o.ino, o.text);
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

private:
    void read_mounts(const std::string& table, std::vector<use_mount>* into) const;
    void read_swaps();
    void read_devices();
    void scan(use_look* look);
    void scan_maps(long pid, std::set<use_identity>* into);
    use_identity identify_open(long pid, const std::string& fd, const std::string& text);
    bool may_look_at_path(const std::string& path) const;
    int mount_of_open(long pid, const std::string& fd);
    use_access access_of_device(long pid, dev_t device);
    void read_namespace(long pid);
    void learn(const use_mount& m);

    da_device_use_sources sources_;
    std::vector<use_mount> mounts_;
    // Every mount namespace seen so far: by mount id, and by the device
    // number that a mapping gives.
    std::map<int, use_access> access_by_id_;
    std::map<dev_t, use_access> access_by_device_;
    std::set<std::string> namespaces_read_;
    std::vector<use_identity> swaps_;
    std::vector<use_block_device> devices_;
    // Open files already told apart, by "PID/FD", with the name they had.
    std::map<std::string, std::pair<std::string, use_identity>> known_;
    // Mapped inodes already told apart, by their device and inode numbers.
    std::map<std::pair<dev_t, ino_t>, use_identity> mapped_;
    std::string maps_text_;  // the buffer a process's mappings are read into
};
