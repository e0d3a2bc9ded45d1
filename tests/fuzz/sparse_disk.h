#pragma once
// A disk held in memory for the fuzz targets, read from a sparse image: the
// input is a little-endian 32-bit sector count followed by records of a
// 32-bit sector number and that sector's 512 bytes (a later record wins, a
// cut last record is padded with zeros). Sectors no record names read as
// zeros, so a small input can stand for a large disk with tables and
// structures far apart. A write is a finding: no parser may write while it
// reads, so it stops the run at once; only a disk made writable, for the
// targets that write on purpose, keeps what is written in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "diskaccess/disk.h"

namespace fuzzdisk {

constexpr std::size_t sector_bytes = 512;
constexpr std::size_t record_bytes = 4 + sector_bytes;

inline std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

class sparse_disk : public plain_disk {
public:
    // max_sectors bounds the disk so one input cannot ask for a scan of
    // terabytes; a count of 0 becomes 1.
    sparse_disk(const std::uint8_t* data, std::size_t size, std::uint32_t max_sectors, bool writable = false)
        : writable_(writable) {
        std::uint32_t count = size >= 4 ? le32(data) : 1;
        if (count == 0) count = 1;
        if (count > max_sectors) count = max_sectors;
        last_sector = count - 1;
        set_geometry(this, 63, 255);
        for (std::size_t at = 4; at < size; at += record_bytes) {
            const std::size_t left = size - at;
            if (left < 4) break;
            const std::uint32_t sector = le32(data + at);
            std::vector<std::uint8_t>& bytes = sectors_[sector];
            bytes.assign(sector_bytes, 0);
            const std::size_t have = left - 4 < sector_bytes ? left - 4 : sector_bytes;
            std::memcpy(bytes.data(), data + at + 4, have);
        }
    }

    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        if (done) *done = 0;
        if (code == DISK_OP_REREAD_TABLE) return true;
        if (code == DISK_OP_WRITE && writable_) {
            if (first > last_sector || count > last_sector + 1 - first) return false;
            const auto* bytes = static_cast<const std::uint8_t*>(buffer);
            for (da_sector s = 0; s < count; ++s)
                sectors_[static_cast<std::uint32_t>(first + s)].assign(bytes + s * sector_bytes,
                                                                       bytes + (s + 1) * sector_bytes);
            if (done) *done = count;
            return true;
        }
        if (code == DISK_OP_WRITE) {
            std::fprintf(stderr, "finding: write of %llu sectors at %llu while reading\n",
                         static_cast<unsigned long long>(count), static_cast<unsigned long long>(first));
            std::abort();
        }
        if (code != DISK_OP_READ || first > last_sector || count > last_sector + 1 - first) return false;
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        for (da_sector s = 0; s < count; ++s) {
            auto it = sectors_.find(first + s);
            if (it == sectors_.end())
                std::memset(bytes + s * sector_bytes, 0, sector_bytes);
            else
                std::memcpy(bytes + s * sector_bytes, it->second.data(), sector_bytes);
        }
        if (done) *done = count;
        return true;
    }

private:
    bool writable_;
    std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> sectors_;
};

}  // namespace fuzzdisk
