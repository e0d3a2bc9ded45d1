#pragma once
// A disk in memory for the resizer's tests: sectors of any size, transfers
// that fail on chosen sectors, and a count of transfers per thread.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "diskaccess/disk.h"

namespace rsztest {

class MemDisk : public plain_disk {
public:
    MemDisk(da_sector sectors, std::uint32_t sectorSize = 512) : data(sectors * sectorSize) {
        set_sector_size(this, sectorSize);
        last_sector = sectors - 1;
        set_geometry(this, 63, 254);
    }

    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (done) *done = 0;
        if (code != DISK_OP_READ && code != DISK_OP_WRITE) return code == DISK_OP_REREAD_TABLE;
        std::lock_guard<std::mutex> lock(mutex);
        if (first + count > last_sector + 1) return false;
        for (da_sector s = first; s < first + count; ++s)
            if ((code == DISK_OP_READ ? failReads : failWrites).count(s)) return false;
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        std::uint8_t* at = data.data() + first * sector_size;
        if (code == DISK_OP_READ)
            std::memcpy(bytes, at, count * sector_size);
        else
            std::memcpy(at, bytes, count * sector_size);
        if (code == DISK_OP_WRITE) {
            writes.push_back({first, count});
            writerThreads.insert(std::this_thread::get_id());
        }
        if (done) *done = count;
        return true;
    }

    std::uint8_t* Sector(da_sector s) { return data.data() + s * sector_size; }
    // Fills every sector with a pattern that names the sector and byte.
    void FillPattern(std::uint8_t seed = 1) {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(seed + i / sector_size * 7 + i % 251);
    }

    std::mutex mutex;
    std::vector<std::uint8_t> data;
    std::set<da_sector> failReads, failWrites;
    struct Write {
        da_sector first, count;
    };
    std::vector<Write> writes;
    std::set<std::thread::id> writerThreads;
};

}  // namespace rsztest
