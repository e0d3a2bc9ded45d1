/*
 * Serves sector requests from an image file or block device through one descriptor that the
 * constructor opens. The constructor also settles the sector size and last sector, which bound the
 * requests later. Each request ends up in raw_op, which counts it, applies the injected faults and
 * only then touches the medium. After a failed open the descriptor stays -1 and requests fail.
 */
#include "test_device.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filesystest {

TestDevice::TestDevice(const std::string& path, std::uint32_t size, bool read_only)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        open_error_ = errno;
        return;
    }
    const bool block = S_ISBLK(info.st_mode);
    if (!read_only) {
        // O_EXCL without O_CREAT has a meaning only for block devices, where the open fails with
        // EBUSY if the system is using the device, for example as a mounted volume.
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (block ? O_EXCL : 0));
        writable_ = fd_ >= 0;
        // Only a medium that refuses writing falls back to reading; a busy
        // device is not opened at all.
        if (fd_ < 0 && errno != EROFS && errno != EACCES) {
            open_error_ = errno;
            return;
        }
    }
    if (fd_ < 0)
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        open_error_ = errno;
        return;
    }
    // stat gives no usable size for a block device, so the ioctl below replaces this value.
    std::uint64_t bytes = static_cast<std::uint64_t>(info.st_size);
    if (block) {
        int logical = 0;
        if (::ioctl(fd_, BLKSSZGET, &logical) != 0 || ::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) {
            open_error_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size = static_cast<std::uint32_t>(logical);
    }
    sector_size = size;
    // A partial sector at the end is left out: 1300 bytes at 512 give 2 sectors and a last sector
    // of 1.
    const std::uint64_t sectors = bytes / size;
    last_sector = sectors == 0 ? 0 : sectors - 1;
}

TestDevice::~TestDevice()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Looks only at the first listed sector at or after the start. With sector 10 listed, a request
// for 2 sectors from 8 passes and one for 3 is hit.
bool TestDevice::touches(const std::set<da_sector>& sectors, da_sector first, da_sector count) const
{
    auto at = sectors.lower_bound(first);
    return at != sectors.end() && *at < first + count;
}

bool TestDevice::op(int code, da_sector first, void* buffer, da_sector count, da_sector* done)
{
    return raw_op(code, first, buffer, count, done);
}

bool TestDevice::raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done)
{
    // The count stays 0 unless the whole request succeeds, even if some bytes moved before an
    // error.
    if (done != nullptr)
        *done = 0;
    if (code == DISK_OP_READ) {
        ++reads;
        if (touches(bad_reads, first, count))
            return false;
    } else if (code == DISK_OP_WRITE) {
        ++writes;
        if (!writable_ || refuse_writes || touches(bad_writes, first, count))
            return false;
    } else {
        return false;
    }
    // The end may equal the sector count: with last sector 99, 2 sectors from 98 pass and 3 do
    // not.
    if (fd_ < 0 || first + count > last_sector + 1)
        return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint64_t left = count * sector_size;
    off_t at = static_cast<off_t>(first * sector_size);
    // pread and pwrite may move fewer bytes than asked, so the loop goes on from where they
    // stopped. A signal is retried; a result of 0, such as the end of the file, is a failure.
    while (left > 0) {
        const ssize_t n = code == DISK_OP_READ ? ::pread(fd_, bytes, left, at) : ::pwrite(fd_, bytes, left, at);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        at += n;
        left -= static_cast<std::uint64_t>(n);
    }
    if (done != nullptr)
        *done = count;
    return true;
}

}  // namespace filesystest
