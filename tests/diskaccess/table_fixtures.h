/*
 * Serves the library's sector reads and writes from a map in memory, so that a test can lay out
 * tables byte by byte and see what the library makes of them. A test takes a disk from
 * test_computer and fills its sectors through sector() and put_entry(); library code then reaches
 * the same bytes through raw_op(). The direct way skips the writable flag and the write count, so
 * what a test lays down itself never shows in writes.
 */
#pragma once
// Disks in memory with hand-made partition tables, for the holder, table
// check and volume tests.
#include "disk/computer.h"
#include "tables/holder_search.h"
#include "tables/table_check.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace tabletest {

// Sectors are kept only once touched; the rest read as zeros.
class ram_disk : public plain_disk {
public:
    ram_disk(da_computer* owner, da_sector sectors) {
        last_sector = sectors - 1;
        recompute_cylinders(this);
        valid = true;
        computer = owner;
        owner->disks.push_back(this);
    }
    // Moves the whole request or nothing: done ends as 0 or as count, never between.
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (done)
            *done = 0;
        if (code == DISK_OP_REREAD_TABLE)
            return true;
        // last_sector is inclusive. With 100 sectors it is 99, so first 98 with count 2 passes and
        // count 3 is refused.
        if ((code != DISK_OP_READ && code != DISK_OP_WRITE) || first + count > last_sector + 1)
            return false;
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        if (code == DISK_OP_WRITE && !writable)
            return false;
        // Counts requests, not sectors; refused writes have returned before this.
        if (code == DISK_OP_WRITE)
            ++writes;
        for (da_sector s = 0; s < count; ++s) {
            if (code == DISK_OP_WRITE) {
                std::memcpy(sector(first + s), bytes + s * 512, 512);
            } else {
                // Looks up without sector(), which would add an entry for every sector read.
                auto it = data.find(first + s);
                if (it == data.end())
                    std::memset(bytes + s * 512, 0, 512);
                else
                    std::memcpy(bytes + s * 512, it->second.data(), 512);
            }
        }
        if (done)
            *done = count;
        return true;
    }
    bool is_writable() const override { return writable; }

    // The pointer stays good while other sectors are added, since a std::map does not move its
    // elements.
    std::uint8_t* sector(da_sector s) {
        std::vector<std::uint8_t>& bytes = data[s];
        bytes.resize(512);
        return bytes.data();
    }

    std::map<da_sector, std::vector<std::uint8_t>> data;
    bool writable = true;
    int writes = 0;
};

inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void sign(std::uint8_t* sector) {
    sector[510] = 0x55;
    sector[511] = 0xAA;
}

// Writes entry `i` of a partition sector (no CHS).
inline void put_entry(std::uint8_t* sector, int i, std::uint8_t type, std::uint32_t start,
                      std::uint32_t count, bool active = false) {
    // Entry 3 ends at byte 509, right before the signature, so `i` must be 0 to 3.
    std::uint8_t* e = sector + 446 + 16 * i;
    std::memset(e, 0, 16);
    e[0] = active ? 0x80 : 0;
    e[4] = type;
    put32(e + 8, start);
    put32(e + 12, count);
    sign(sector);
}

// A computer of the test's own, deleted with its disks.
struct test_computer {
    std::unique_ptr<da_computer> computer = std::make_unique<da_computer>();
    da_computer* operator->() const { return computer.get(); }
    da_computer* get() const { return computer.get(); }
    ram_disk* add_disk(da_sector sectors) { return new ram_disk(computer.get(), sectors); }
};

inline holder* partition_number(stddisk* d, std::uint32_t n) { return da_find_partition_number(d, n, 0); }

}  // namespace tabletest
