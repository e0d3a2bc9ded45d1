#pragma once
// Whether the system uses a disk's device by other means than this program:
// mounted (by the kernel, or through FUSE), used as swap, held by another
// device (device mapper, RAID), shown by a loop device that someone uses, or
// held open or mapped by another process (a FUSE daemon, a virtual machine
// running from an image file). The exclusive open of a disk catches only the
// kernel's own claims: a FUSE daemon opens the device without O_EXCL, and
// the disk opens for writing all the same.
//
// Looks never wait on another file system: a FUSE or network file system
// that does not answer would stop the look. The kernel's loop status, which
// asks the backing file's file system, is asked with a deadline. Table entries are told by the
// names the kernel gives them, looked at for their device numbers only on
// memory and local disk file systems; an open or mapped file is asked
// through the process's own link to it, from what its file system keeps.
#include "diskaccess/da_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class stddisk;
namespace Processor {
class ThreadHandOver;
}

struct da_device_use {
    // unknown: the look could not see every process's open files (not run
    // as root), or could not learn in time which file a loop device that
    // may show the device's bytes shows (its file system does not answer),
    // so it cannot tell whether another program holds the device.
    enum kind_t { none, mounted, swap, held, open, unknown };
    kind_t kind = none;
    std::string device;   // what is in use: /dev/NAME of the kernel's device, or the image file
    std::string where;    // mounted: the mount point; held: the holding device; open: the program's name;
                          // unknown: the loop device that could not be asked in time, if that is why
    std::string fs_type;  // mounted: the file system's type
    long pid = 0;         // open: the process; unknown: one whose open files could not be read (0: none listed)

    explicit operator bool() const { return kind != none; }
};

// Where the kernel tells of the uses; tests point them at folders of their own.
struct da_device_use_sources {
    std::string mountinfo = "/proc/self/mountinfo";
    std::string swaps = "/proc/swaps";
    std::string block_class = "/sys/class/block";
    std::string proc = "/proc";
    // Descriptors of this process are the program's own: not a use.
    long self_pid = 0;
    // A process holds a device when a first look sees it open and a second
    // one this much later sees it again; a probe that opens it for a moment
    // does not. Each look is the union of at least `look_scans` scans of
    // every process, `scan_gap_ms` apart, over at least `look_ms`, so that a
    // program that closes and reopens the device all the time is seen in
    // every look, however slowly the scans go.
    int settle_ms = 0;
    int look_scans = 1;
    int look_ms = 0;
    int scan_gap_ms = 0;
    // How long a look waits for the kernel's loop status, which asks the
    // backing file's file system and may wait on a daemon that never
    // answers. 0: not asked at all, as if every answer came late.
    int loop_status_ms = 250;

    // The machine's own tables, this process, and the settling of a real
    // run. In a scripted run or a test (da_allow_device_use_overrides) each
    // path is replaced by its environment variable when that is set and not
    // empty: WIPER_MOUNTINFO, WIPER_SWAPS, WIPER_BLOCK_CLASS, WIPER_PROC;
    // and WIPER_LOOP_STATUS_MS replaces the loop status's deadline.
    static da_device_use_sources from_environment();
};

// Lets from_environment honour the variables above. Only a scripted run
// and the tests switch it on: for a user they would hide every use.
void da_allow_device_use_overrides(bool allow);

// Who uses what, taken once: the mount table, swaps, the block devices'
// holders and loop backings, and a first look at every process's open
// files. The second look is taken on the first question that needs it,
// once for all questions. Shared by every disk and partition one action asks
// about; safe to ask from several threads.
class da_device_use_snapshot {
public:
    explicit da_device_use_snapshot(const da_device_use_sources& sources);
    ~da_device_use_snapshot();
    da_device_use_snapshot(const da_device_use_snapshot&) = delete;
    da_device_use_snapshot& operator=(const da_device_use_snapshot&) = delete;

    // The first use found of the block device or image file at `path` that
    // touches its bytes [first, first + count); count 0 stands for all of
    // it. A whole disk is in use when it, one of the kernel's partitions of
    // it in that range, or a loop device over that range (and so on down)
    // is; a partition also when its whole disk is held or mounted, or a
    // loop device over the disk shows the range; an image file when it is
    // mounted, swap, held open, or a loop device over the range is in use. What a loop device shows is its
    // backing file's (or device's): those bytes of it, under any name, and
    // every other loop device over them count too.
    da_device_use find(const std::string& path, std::uint64_t first, std::uint64_t count) const;
    // The same for sectors [first, first + count) of a disk of the model
    // (count 0: the whole disk). None for a disk that has no device of this
    // machine.
    da_device_use find(const stddisk* disk, da_sector first, da_sector count) const;

    struct state;

private:
    std::unique_ptr<state> state_;
};

// The first use with a snapshot of its own.
da_device_use da_find_device_use(const std::string& path, std::uint64_t first, std::uint64_t count,
                                 const da_device_use_sources& sources);

// While one lives, every da_disk_use of this thread answers from one
// snapshot (writing), or without any look (reading: a lock taken only to
// read needs none). A writing scope made while another is current joins it.
// The snapshot is taken when the scope is made, outside any volume's lock.
//
// A writing scope is also the guard of one write action: the action names
// the sectors it will write (guard), each is looked at then, outside every
// lock, and the action's writes go only where a guard found no use
// (da_write_guarded, the disk layer's gate). A reading scope guards nothing.
class da_device_use_scope {
public:
    enum mode_t { writing, reading };
    explicit da_device_use_scope(mode_t mode = writing);
    ~da_device_use_scope();
    da_device_use_scope(const da_device_use_scope&) = delete;
    da_device_use_scope& operator=(const da_device_use_scope&) = delete;

    // A fresh snapshot from now on: the user may have freed the disk. The
    // guarded ranges are looked at again in it.
    void renew();
    // Asks about the range now, so that a second look it needs is taken
    // here and not under the lock that asks next.
    void prepare(const stddisk* disk, da_sector first, da_sector count);
    // Sectors [first, first + count) of the disk (count 0: all of it) are
    // what this action will write: looked at now, and open to its writes
    // while no use is found in them. The first use found, or none. In a
    // reading scope nothing is guarded and the answer is "unknown".
    da_device_use guard(const stddisk* disk, da_sector first, da_sector count);

    // What one writing action guarded: shared with the workers it starts
    // (handed over when they start), and closed when the action ends.
    struct book;

private:
    friend da_device_use da_disk_use(const stddisk* disk, da_sector first, da_sector count);
    friend bool da_device_use_looks();
    friend bool da_write_guarded(const stddisk* disk, da_sector first, da_sector count);
    da_device_use_scope* owner();
    da_device_use_scope* outer_ = nullptr;
    da_device_use_scope* joined_ = nullptr;  // the scope this one joined, or none
    mode_t mode_;
    std::shared_ptr<const da_device_use_snapshot> snapshot_;
    std::shared_ptr<book> book_;  // a writing scope's own, that no other joined
    // What the thread handed to the threads it started before this scope.
    std::shared_ptr<Processor::ThreadHandOver> handed_before_;
};

// Whether da_disk_use looks on this thread: false in a reading scope, whose
// "none" is no answer that a later write may rely on.
bool da_device_use_looks();

// The use of sectors [first, first + count) of a disk of the model (count
// 0: the whole disk): from the thread's scope when one lives, else from a
// snapshot of its own with the sources of the environment.
da_device_use da_disk_use(const stddisk* disk, da_sector first, da_sector count);

// Whether this thread's action may write sectors [first, first + count) of
// the disk: a writing scope is current and one range it guarded on the
// disk's device (by its device numbers, or an image file's inode) holds them
// all, with no use found by its latest look. Under a reading scope nothing
// may be written. A thread with no scope of its own (a worker, as the
// resizer's writer threads) writes under the guard of the action that
// started it, while that action runs; a worker of no action, or of a reading
// one, writes nothing. The disk layer lets every write to a device or image
// file through only where this answers true.
bool da_write_guarded(const stddisk* disk, da_sector first, da_sector count);
