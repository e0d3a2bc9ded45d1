// The second read of a disk's partition tables, and its comparison with the
// tables the model was read from. The input is a sparse disk (sparse_disk.h)
// whose record numbers carry two marks in their high bits:
//   0x80000000 | n  the sector n as another program writes it after the
//                   first read (a write heals a weak sector);
//   0x40000000 | n  the sector n is weak: its reads fail until it is
//                   written; with 0x20000000 also set, the first read's
//                   error is answered "ignore all" (the sector is skipped).
// Findings: a disk read twice unchanged that does not compare the same, a
// write while reading, and a second read that leaves the disk's own record
// (its overlay state) other than the model knows it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "disk/computer.h"
#include "diskaccess/table_reread.h"
#include "sparse_disk.h"
#include "tables/table_refresh.h"
#include "tables/table_walker.h"

namespace {

constexpr std::uint32_t kLater = 0x80000000u;
constexpr std::uint32_t kWeak = 0x40000000u;
constexpr std::uint32_t kSkipped = 0x20000000u;
constexpr std::uint32_t kSector = 0x0FFFFFFFu;

class reread_disk : public fuzzdisk::sparse_disk {
public:
    reread_disk(const std::uint8_t* data, std::size_t size) : sparse_disk(data, size, 1u << 26, true) {}

    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (code == DISK_OP_WRITE && !writes_allowed) {
            std::fprintf(stderr, "finding: write of %llu sectors at %llu while reading\n",
                         static_cast<unsigned long long>(count), static_cast<unsigned long long>(first));
            std::abort();
        }
        if (code == DISK_OP_READ) {
            auto it = weak.lower_bound(first);
            if (it != weak.end() && *it < first + count) {
                if (done) *done = 0;
                return false;
            }
        }
        const bool ok = sparse_disk::raw_op(code, first, buffer, count, done);
        if (ok && code == DISK_OP_WRITE) weak.erase(weak.lower_bound(first), weak.lower_bound(first + count));
        return ok;
    }

    bool writes_allowed = false;
    std::set<da_sector> weak;
};

struct later_write {
    da_sector sector;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto computer = std::make_unique<da_computer>();
    auto* disk = new reread_disk(data, size);
    recompute_cylinders(disk);
    disk->valid = true;
    disk->computer = computer.get();
    computer->disks.push_back(disk);  // the computer deletes it

    std::vector<later_write> later;
    for (std::size_t at = 4; at + 4 <= size; at += fuzzdisk::record_bytes) {
        const std::uint32_t number = fuzzdisk::le32(data + at);
        const da_sector sector = number & kSector;
        if (number & kLater) {
            std::vector<std::uint8_t> bytes(fuzzdisk::sector_bytes, 0);
            const std::size_t have = std::min(size - at - 4, fuzzdisk::sector_bytes);
            std::copy(data + at + 4, data + at + 4 + have, bytes.begin());
            later.push_back({sector, std::move(bytes)});
        } else if (number & kWeak) {
            disk->weak.insert(sector);
            if (number & kSkipped) disk->ignore_all.store(true);
        }
    }

    (void)ptable_read_chain(disk);
    (void)refresh_disk_model(disk);
    const bool remapped = disk->sector0_remapped();
    const std::uint8_t state = disk->state();

    // Nothing changed: the same, whatever could not be read.
    if (da_reread_tables(disk) != DA_TABLES_SAME) {
        std::fprintf(stderr, "finding: a disk read again unchanged compares as changed\n");
        std::abort();
    }
    if (disk->sector0_remapped() != remapped || disk->state() != state) {
        std::fprintf(stderr, "finding: a second read changed the disk's overlay state\n");
        std::abort();
    }

    if (later.empty()) return 0;
    disk->writes_allowed = true;
    for (const later_write& w : later) {
        da_sector done = 0;
        (void)disk->raw_op(DISK_OP_WRITE, w.sector, const_cast<std::uint8_t*>(w.bytes.data()), 1, &done);
    }
    disk->writes_allowed = false;
    (void)da_reread_tables(disk);
    if (disk->sector0_remapped() != remapped || disk->state() != state) {
        std::fprintf(stderr, "finding: a second read changed the disk's overlay state\n");
        std::abort();
    }
    return 0;
}
