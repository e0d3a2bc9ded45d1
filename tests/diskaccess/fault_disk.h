#pragma once
// A disk over an image file that fails where a test tells it to: every
// write from the Nth on, every transfer that touches a chosen sector, a
// weak sector (its reads fail until it is written), or the flush. Made by discovery through its disk maker, so the front, the
// commit and the wipe engine meet the faults as they would meet a failing
// device, without filling a file system to provoke them.
#include "disk/discovery.h"
#include "disk/disk_u.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace faulttest {

class fault_disk : public disk_u {
public:
    fault_disk(const std::string& path, bool* success) : disk_u(path, false, success) {}

    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        const bool transfer = code == DISK_OP_READ || code == DISK_OP_WRITE;
        if (transfer && fails(code, first, count)) {
            if (done)
                *done = 0;
            return false;
        }
        if (code == DISK_OP_WRITE)
            sectors_written.fetch_add(count);
        const bool ok = disk_u::raw_op(code, first, buffer, count, done);
        if (ok && code == DISK_OP_WRITE)
            heal(first, count);
        return ok;
    }

    [[nodiscard]] bool raw_zero(da_sector first, da_sector count) override {
        const bool ok = disk_u::raw_zero(first, count);
        if (ok)
            heal(first, count);
        return ok;
    }

    [[nodiscard]] bool flush() override { return !fail_flush.load() && disk_u::flush(); }

    // Writes from the `n`th (1 = the next one) on fail; 0 stops that.
    void fail_writes_from(std::uint64_t n) {
        std::lock_guard<std::mutex> lock(plan_mutex_);
        writes_seen_ = 0;
        fail_from_ = n;
    }
    // Every read or write (as asked) that touches `sector` fails.
    void fail_sector(da_sector sector, bool reads, bool writes) {
        std::lock_guard<std::mutex> lock(plan_mutex_);
        if (reads)
            bad_reads_.insert(sector);
        if (writes)
            bad_writes_.insert(sector);
    }

    // Reads that touch `sector` fail until a write covers it.
    void weaken_sector(da_sector sector) {
        std::lock_guard<std::mutex> lock(plan_mutex_);
        weak_.insert(sector);
    }
    bool weak(da_sector sector) {
        std::lock_guard<std::mutex> lock(plan_mutex_);
        return weak_.count(sector) != 0;
    }

    std::atomic<bool> fail_flush{false};
    std::atomic<std::uint64_t> failed_reads{0};
    std::atomic<std::uint64_t> sectors_written{0};  // by transfers that succeeded

private:
    bool fails(int code, da_sector first, da_sector count) {
        std::lock_guard<std::mutex> lock(plan_mutex_);
        if (code == DISK_OP_WRITE && fail_from_ != 0 && ++writes_seen_ >= fail_from_)
            return true;
        const auto touches = [&](const std::set<da_sector>& set) {
            auto it = set.lower_bound(first);
            return it != set.end() && *it < first + count;
        };
        const bool failed = code == DISK_OP_READ ? touches(bad_reads_) || touches(weak_) : touches(bad_writes_);
        if (failed && code == DISK_OP_READ)
            failed_reads.fetch_add(1);
        return failed;
    }
    void heal(da_sector first, da_sector count) {
        std::lock_guard<std::mutex> lock(plan_mutex_);
        weak_.erase(weak_.lower_bound(first), weak_.lower_bound(first + count));
    }

    std::mutex plan_mutex_;
    std::uint64_t writes_seen_ = 0;
    std::uint64_t fail_from_ = 0;
    std::set<da_sector> bad_reads_;
    std::set<da_sector> bad_writes_;
    std::set<da_sector> weak_;
};

// Discovery that makes a fault_disk of every path; the disks it made, by
// path, for the test to arm.
struct fault_disks {
    std::map<std::string, fault_disk*> made;
    // Run on each disk as it is made, before discovery reads it.
    std::function<void(fault_disk&)> arm;

    discovery_config config(const std::vector<std::string>& paths) {
        discovery_config c;
        c.allow_list = paths;
        c.devfs_roots.clear();
        c.sys_root = "/nonexistent";
        c.cmdline_path = "/nonexistent";
        c.memory_path = "/nonexistent";
        c.disk_maker = [this](const std::string& path, bool) -> disk_u* {
            bool ok = false;
            auto disk = std::make_unique<fault_disk>(path, &ok);
            if (!ok)
                return nullptr;
            made[path] = disk.get();
            if (arm)
                arm(*disk);
            return disk.release();
        };
        return c;
    }
};

}  // namespace faulttest
