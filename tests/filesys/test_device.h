#pragma once
// A disk object for the drivers' tests: an image file or a block device with
// a chosen sector size, faults to inject, and counts of its requests.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "diskaccess/disk.h"

namespace filesystest {

class TestDevice : public smart_op_disk {
public:
    // An image file takes sector_size; a block device keeps its own. A
    // writable block device is opened exclusively; a device or file that
    // cannot be opened for writing is opened read-only and refuses writes.
    TestDevice(const std::string& path, std::uint32_t sector_size = 512, bool read_only = false);
    ~TestDevice() override;

    bool ok() const { return fd_ >= 0; }
    // Why the open failed (an errno value), 0 when it did not.
    int open_error() const { return open_error_; }

    bool op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;

    // Faults: set them before the device is used from several threads.
    std::atomic<bool> refuse_writes{false};
    std::set<da_sector> bad_reads;   // a request that touches one fails whole
    std::set<da_sector> bad_writes;

    std::atomic<std::uint64_t> reads{0};   // requests, refused ones included
    std::atomic<std::uint64_t> writes{0};

private:
    bool touches(const std::set<da_sector>& sectors, da_sector first, da_sector count) const;

    int fd_ = -1;
    int open_error_ = 0;
    bool writable_ = false;
};

}  // namespace filesystest
