#include "disk/disk_u.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {
// The ATA RAID driver's request for the devices (major and minor number,
// one 16-bit word each, up to eight) that make up a set device.
constexpr unsigned long ata_raid_member_query = 0x80108800;

// Bytes moved per transfer through the bounce buffer.
constexpr std::size_t bounce_bytes = 16384;

int open_retrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::vector<std::string>& da_removable_devices() {
    static std::vector<std::string> list;
    return list;
}

disk_u::disk_u(const std::string& path, bool skip_removable, bool* success) {
    Processor::init_mutex(&mutex_);
    if (success)
        *success = false;

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return;
    block_device_ = S_ISBLK(st.st_mode);
    if (!block_device_ && !S_ISREG(st.st_mode))
        return;
    device_number_ = block_device_ ? st.st_rdev : 0;

    if (block_device_) {
        int probe = open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (probe < 0)
            return;
        bool refused = false;
        query_inquiry(probe, skip_removable, &refused);
        ::close(probe);
        if (refused) {
            da_removable_devices().push_back(path);
            return;
        }
    }

    if (!open_device(path) || !size_device())
        return;

    if (block_device_) {
        struct hd_geometry geometry {};
        if (::ioctl(fd_, HDIO_GETGEO, &geometry) == 0 && geometry.sectors != 0 &&
            geometry.heads != 0) {
            sectors_per_track = geometry.sectors;
            highest_head = static_cast<std::uint8_t>(geometry.heads - 1);
        }
        query_identify();
    }
    recompute_cylinders(this);
    device_path = path;
    valid = true;
    if (success)
        *success = true;
}

disk_u::~disk_u() {
    if (fd_ >= 0) {
        // The kernel writes a device's cache back on its last close only:
        // with another opener at that moment the blocks would wait there.
        if (!written_pages_.empty())
            ::fdatasync(fd_);
        ::close(fd_);
    }
    Processor::destroy_mutex(&mutex_);
}

void disk_u::query_inquiry(int fd, bool skip_removable, bool* refused) {
    std::array<std::uint8_t, 36> answer{};
    std::array<std::uint8_t, 6> command{0x12, 0, 0, 0, 36, 0};
    std::array<std::uint8_t, 32> sense{};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.cmd_len = command.size();
    io.mx_sb_len = sense.size();
    io.dxfer_len = answer.size();
    io.dxferp = answer.data();
    io.cmdp = command.data();
    io.sbp = sense.data();
    io.timeout = 5000;
    if (::ioctl(fd, SG_IO, &io) != 0 || (io.info & SG_INFO_OK_MASK) != SG_INFO_OK)
        return;
    const std::size_t end = static_cast<std::size_t>(answer[4]) + 5;
    for (std::size_t i = end; i < 32; ++i)
        answer[i] = 0;
    if (skip_removable && (answer[1] & 0x80)) {
        *refused = true;
        return;
    }
    // Vendor, a separator, product; the revision is not used.
    std::array<std::uint8_t, 25> model{};
    std::memcpy(model.data(), answer.data() + 8, 8);
    std::memcpy(model.data() + 9, answer.data() + 16, 16);
    set_model_text(this, model.data(), model.size());
}

void disk_u::query_identify() {
    std::array<std::uint8_t, 512> block{};
    if (::ioctl(fd_, HDIO_GET_IDENTITY, block.data()) != 0)
        return;
    identify_ = block;
    set_model_text(this, block.data() + 54, 40);
}

namespace {

bool read_only_device(int fd) {
    int read_only = 0;
    return ::ioctl(fd, BLKROGET, &read_only) == 0 && read_only != 0;
}

}  // namespace

bool disk_u::open_device(const std::string& path) {
    // Writable first: exclusive for a block device, so that a mounted or
    // busy one is refused; without O_DIRECT only where it is not supported.
    // Image files go through the page cache: with O_DIRECT every write into
    // a hole of a sparse file waits for its allocation. What they wrote is
    // flushed and dropped before it is read back.
    const int exclusive = block_device_ ? O_EXCL : 0;
    const int first_try = block_device_ ? O_DIRECT : 0;
    for (int direct : {first_try, 0}) {
        fd_ = open_retrying(path.c_str(), O_RDWR | exclusive | direct);
        if (fd_ >= 0 && block_device_ && read_only_device(fd_)) {
            // A write-protected device opens for writing all the same and
            // fails every write: it is read-only from the start.
            ::close(fd_);
            fd_ = -1;
            errno = EROFS;
            break;
        }
        if (fd_ >= 0) {
            direct_ = direct != 0;
            writable_ = true;
            return true;
        }
        if (errno != EINVAL)
            break;
    }
    write_refusal_ = errno;
    for (int direct : {first_try, 0}) {
        fd_ = open_retrying(path.c_str(), O_RDONLY | direct);
        if (fd_ >= 0) {
            direct_ = direct != 0;
            writable_ = false;
            return true;
        }
        if (errno != EINVAL)
            break;
    }
    return false;
}

bool disk_u::size_device() {
    std::uint64_t bytes = 0;
    std::uint32_t size = 512;
    if (block_device_) {
        if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0)
            return false;
        int logical = 0;
        if (::ioctl(fd_, BLKSSZGET, &logical) == 0 && logical > 512 && logical < 32769)
            size = static_cast<std::uint32_t>(logical);
    } else {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return false;
        bytes = static_cast<std::uint64_t>(st.st_size);
    }
    const std::uint64_t sectors = bytes / size;
    if (sectors == 0 || !set_sector_size(this, size))
        return false;
    last_sector = sectors - 1;
    return true;
}

bool disk_u::direct_io() const {
    Processor::MutexLock lock(&mutex_);
    return direct_;
}

bool disk_u::use_cached_io() {
    Processor::MutexLock lock(&mutex_);
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0)
        return false;
    direct_ = false;
    return true;
}

bool disk_u::drop_cache() {
    if (::fdatasync(fd_) != 0)
        return false;
    if (block_device_)
        ::ioctl(fd_, BLKFLSBUF, 0);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
    written_pages_.clear();
    return true;
}

namespace {
constexpr std::uint64_t kCachePage = 4096;
// Enough for the scattered block writes of a resize; beyond it the ranges
// are merged into one, which drops more often but never less.
constexpr std::size_t kMaxWrittenRanges = 4096;
}  // namespace

void disk_u::note_written(std::uint64_t offset, std::uint64_t length) {
    std::uint64_t first = offset / kCachePage * kCachePage;
    std::uint64_t end = (offset + length + kCachePage - 1) / kCachePage * kCachePage;
    // Merge with every range that touches [first, end).
    auto it = written_pages_.upper_bound(first);
    if (it != written_pages_.begin() && std::prev(it)->second >= first)
        --it;
    while (it != written_pages_.end() && it->first <= end) {
        first = std::min(first, it->first);
        end = std::max(end, it->second);
        it = written_pages_.erase(it);
    }
    written_pages_.emplace(first, end);
    if (written_pages_.size() > kMaxWrittenRanges) {
        const std::uint64_t low = written_pages_.begin()->first;
        const std::uint64_t high = written_pages_.rbegin()->second;
        written_pages_.clear();
        written_pages_.emplace(low, high);
    }
}

bool disk_u::reads_written(std::uint64_t offset, std::uint64_t length) const {
    if (written_pages_.empty())
        return false;
    const std::uint64_t first = offset / kCachePage * kCachePage;
    const std::uint64_t end = (offset + length + kCachePage - 1) / kCachePage * kCachePage;
    // The last range starting before end is the only one that can reach first.
    auto it = written_pages_.lower_bound(end);
    if (it == written_pages_.begin())
        return false;
    return std::prev(it)->second > first;
}

// One positioned transfer; a device that refuses O_DIRECT for it is switched
// to cached transfers and the transfer repeated once.
bool disk_u::transfer(int code, std::uint64_t offset, std::uint8_t* bytes, std::size_t length,
                      std::size_t* moved) {
    *moved = 0;
    if (code == DISK_OP_READ && reads_written(offset, length) && !drop_cache())
        return false;
    if (code == DISK_OP_READ && !block_device_)
        return read_sparse(offset, bytes, length, moved);
    for (;;) {
        ssize_t n;
        do {
            n = code == DISK_OP_READ
                    ? ::pread(fd_, bytes + *moved, length - *moved,
                              static_cast<off_t>(offset + *moved))
                    : ::pwrite(fd_, bytes + *moved, length - *moved,
                               static_cast<off_t>(offset + *moved));
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EINVAL && direct_ && *moved == 0) {
            if (!use_cached_io())  // the disk mutex is recursive
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        *moved += static_cast<std::size_t>(n);
        if (code == DISK_OP_WRITE && !direct_)
            note_written(offset + *moved - static_cast<std::size_t>(n), static_cast<std::size_t>(n));
        if (*moved == length)
            return true;
        // A short transfer: go on from where it stopped, unless the next
        // attempt moves nothing.
    }
}

// The holes of a sparse image are zeros filled here: read through the
// kernel, every page of them would be made, zeroed and cached first.
bool disk_u::read_sparse(std::uint64_t offset, std::uint8_t* bytes, std::size_t length,
                         std::size_t* moved) {
    const std::uint64_t end = offset + length;
    std::uint64_t at = offset;
    while (at < end) {
        std::uint64_t data_end = end;
        if (at >= data_first_ && at < data_end_) {
            data_end = std::min(end, data_end_);
        } else {
            const off_t data = ::lseek(fd_, static_cast<off_t>(at), SEEK_DATA);
            std::uint64_t data_start = at;
            if (data >= 0) {
                data_start = std::min<std::uint64_t>(static_cast<std::uint64_t>(data), end);
            } else if (errno == ENXIO) {
                // No data from here to the end of the file, unless the
                // file ends before the run: then the read below fails.
                struct stat st {};
                if (::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= end)
                    data_start = end;
            }
            if (data_start > at) {
                std::memset(bytes + (at - offset), 0, data_start - at);
                *moved += data_start - at;
                at = data_start;
                continue;
            }
            const off_t hole = data >= 0 ? ::lseek(fd_, static_cast<off_t>(at), SEEK_HOLE) : -1;
            if (hole > static_cast<off_t>(at)) {
                data_first_ = at;
                data_end_ = static_cast<std::uint64_t>(hole);
                data_end = std::min(end, data_end_);
            }
        }
        while (at < data_end) {
            const ssize_t n = ::pread(fd_, bytes + (at - offset), data_end - at, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += static_cast<std::uint64_t>(n);
            *moved += static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool disk_u::raw_zero(da_sector first, da_sector count) {
    Processor::MutexLock lock(&mutex_);
    if (fd_ < 0 || !writable_ || first > last_sector + 1 || count > last_sector + 1 - first)
        return false;
    if (count == 0)
        return true;
    const std::uint64_t offset = first * sector_size;
    const std::uint64_t length = count * sector_size;
    if (block_device_) {
        // The kernel drops its cached pages of the range itself.
        std::uint64_t range[2] = {offset, length};
        return ::ioctl(fd_, BLKZEROOUT, range) == 0;
    }
    int result;
    for (int mode : {FALLOC_FL_ZERO_RANGE | FALLOC_FL_KEEP_SIZE, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE}) {
        do {
            result = ::fallocate(fd_, mode, static_cast<off_t>(offset), static_cast<off_t>(length));
        } while (result != 0 && errno == EINTR);
        if (result == 0)
            break;
    }
    if (result != 0)
        return false;
    note_written(offset, length);
    return true;
}

bool disk_u::raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) {
    Processor::MutexLock lock(&mutex_);
    if (code == DISK_OP_REREAD_TABLE) {
        if (!written.load())
            return true;
        bool reread = !block_device_ || ::ioctl(fd_, BLKRRPART, 0) == 0;
        written.store(!reread);
        return reread;
    }
    if (code != DISK_OP_READ && code != DISK_OP_WRITE)
        return false;
    if (done)
        *done = 0;
    if (fd_ < 0)
        return false;
    // Nothing beyond the last sector: an image file would grow.
    if (first > last_sector + 1 || count > last_sector + 1 - first)
        return false;
    if (count == 0)
        return true;

    const std::size_t size = sector_size;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t offset = first * size;
    const bool aligned = reinterpret_cast<std::uintptr_t>(buffer) % size == 0;

    if (aligned || !direct_) {
        std::size_t moved = 0;
        bool ok = transfer(code, offset, bytes, count * size, &moved);
        if (done)
            *done = moved / size;
        return ok;
    }

    // O_DIRECT needs an aligned buffer: go through the bounce buffer.
    if (bounce_.empty()) {
        bounce_sectors_ = bounce_bytes / size ? bounce_bytes / size : 1;
        if (!bounce_.TryAllocate(bounce_sectors_ * size, size))
            return false;
    }
    da_sector moved_sectors = 0;
    while (moved_sectors < count) {
        const da_sector n = std::min<da_sector>(bounce_sectors_, count - moved_sectors);
        std::uint8_t* part = bytes + moved_sectors * size;
        if (code == DISK_OP_WRITE)
            std::memcpy(bounce_.data(), part, n * size);
        std::size_t moved = 0;
        bool ok = transfer(code, offset + moved_sectors * size, bounce_.data(), n * size, &moved);
        if (code == DISK_OP_READ && moved > 0)
            std::memcpy(part, bounce_.data(), moved);
        moved_sectors += moved / size;
        if (done)
            *done = moved_sectors;
        if (!ok)
            return false;
    }
    return true;
}

std::vector<dev_t> disk_u::ata_raid_members() {
    std::vector<dev_t> members;
    // Meant for the ATA RAID driver's set devices only: another driver may
    // read the request number as something else entirely.
    if (!block_device_ || fd_ < 0 || location.kind != BUS_ATA_RAID)
        return members;
    std::array<std::uint16_t, 8> list{};
    Processor::MutexLock lock(&mutex_);
    int count = ::ioctl(fd_, ata_raid_member_query, list.data());
    for (int i = 0; i < count && i < static_cast<int>(list.size()); ++i)
        members.push_back(makedev(list[i] >> 8, list[i] & 0xFF));
    return members;
}

bool disk_u::flush() {
    Processor::MutexLock lock(&mutex_);
    if (fd_ < 0)
        return false;
    return ::fdatasync(fd_) == 0;
}
