#pragma once
// A disk of this machine: a Linux block device, or an image file that acts
// as a disk of 512-byte sectors.
//
// A writable disk is opened with O_EXCL, so a mounted or busy disk is never
// written: it is opened read-only instead and the refusal is kept for the
// lock question. Transfers to block devices use O_DIRECT so that a read
// after a write reaches the medium; image files, and devices that refuse
// O_DIRECT, go through the page cache, and the disk flushes and drops the
// cache before it reads back what it wrote (a read of pages it did not write
// since the last drop needs no drop: the cache holds what the medium holds).
#include "diskaccess/disk.h"
#include "runtime/aligned_buffer.h"
#include "runtime/mutex.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class disk_u : public local_disk {
public:
    // Opens and sizes the device or image file at `path`. `success` tells
    // whether the disk can be used; a removable device is refused when
    // `skip_removable` is set (its path goes on the removable list).
    disk_u(const std::string& path, bool skip_removable, bool* success);
    ~disk_u() override;

    [[nodiscard]] bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;
    // An image file's range becomes zeros by fallocate (zero range, else a
    // punched hole), a block device's by its zero-out request.
    [[nodiscard]] bool raw_zero(da_sector first, da_sector count) override;
    [[nodiscard]] bool flush() override;
    const std::uint8_t* identify_block() const override {
        return identify_ ? identify_->data() : nullptr;
    }
    bool is_writable() const override { return writable_; }

    // Why the device could not be opened for writing (an errno value: EBUSY
    // when it is mounted or held by someone else), 0 when it was not refused.
    int write_refusal() const { return write_refusal_; }
    // True when transfers bypass the page cache.
    bool direct_io() const;
    // Switches to cached transfers, as the disk does by itself where the
    // device refuses O_DIRECT.
    bool use_cached_io();
    bool is_block_device() const { return block_device_; }
    // The device numbers of the members of an ATA RAID set, when the device
    // is one (empty otherwise).
    std::vector<dev_t> ata_raid_members();
    dev_t device_number() const { return device_number_; }

private:
    bool open_device(const std::string& path);
    bool size_device();
    void query_inquiry(int fd, bool skip_removable, bool* refused);
    void query_identify();
    bool transfer(int code, std::uint64_t offset, std::uint8_t* bytes, std::size_t length,
                  std::size_t* moved);
    // A read of an image file: holes are filled with zeros here, the rest read.
    bool read_sparse(std::uint64_t offset, std::uint8_t* bytes, std::size_t length, std::size_t* moved);
    bool drop_cache();
    // Notes a cached write of [offset, offset + length); tells whether a read
    // of that range touches a page written since the last drop.
    void note_written(std::uint64_t offset, std::uint64_t length);
    bool reads_written(std::uint64_t offset, std::uint64_t length) const;

    int fd_ = -1;
    mutable Processor::Mutex mutex_;
    bool writable_ = true;
    int write_refusal_ = 0;
    bool direct_ = false;
    // Page ranges [first, end) in bytes written without O_DIRECT since the
    // last drop, merged; past a bound on their number one range spans them.
    std::map<std::uint64_t, std::uint64_t> written_pages_;
    // Bytes [first, end) of an image file last found to hold data: reads
    // inside it look for no hole (were one punched since, its read is
    // zeros all the same).
    std::uint64_t data_first_ = 0;
    std::uint64_t data_end_ = 0;
    bool block_device_ = false;
    dev_t device_number_ = 0;
    std::optional<std::array<std::uint8_t, 512>> identify_;
    Processor::AlignedBuffer bounce_;
    std::size_t bounce_sectors_ = 0;
};

// The device paths of removable devices that discovery left out.
std::vector<std::string>& da_removable_devices();
