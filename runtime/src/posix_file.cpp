/*
 * Wraps a file descriptor in the runtime's file interface, with 64-bit offsets, and translates
 * errno into file_error codes. Reads, writes, flushes and truncation do nothing once an error is
 * set, whereas seeks still run. The object owns its descriptor and closes it when destroyed.
 */
#include "runtime/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// ---- errno

file_error errno_to_file_error(file_error fallback)
{
    // Must run straight after the failed call, before anything else can change errno. Codes not
    // listed, such as EACCES, give the caller's fallback.
    switch (errno) {
    case ENOENT: return fe_not_found;
    case ENOMEM: return fe_no_memory;
    case EBUSY: return fe_not_ready;
    case EEXIST: return fe_exists;
    case ENODEV: return fe_not_ready;
    case ENOSPC: return fe_disk_full;
    case EROFS: return fe_read_only;
    case ENOMEDIUM: return fe_not_ready;
    default: return fallback;
    }
}

// ---- posix_file

posix_file::~posix_file()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void posix_file::read(void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (failed() || count == 0)
        return;
    ssize_t n;
    // Retries only interrupted calls, so done may be less than count. At the end of the file done
    // is 0 with no error, and callers must loop if they need everything.
    do
        n = ::read(fd_, buffer, count);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        keep_error(errno_to_file_error(fe_read));
        return;
    }
    done = static_cast<std::size_t>(n);
}

void posix_file::write(const void* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    if (failed())
        return;
    const auto* bytes = static_cast<const char*>(buffer);
    // Goes on until everything is written: if 4 of 10 bytes are taken, the next call offers the
    // remaining 6. After an error, done still tells how much got out.
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            keep_error(errno_to_file_error(fe_write));
            return;
        }
        // Without this exit, a call that accepts nothing would repeat forever.
        if (n == 0) {
            keep_error(fe_disk_full);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void posix_file::flush()
{
    if (failed())
        return;
    if (::fsync(fd_) != 0)
        keep_error(errno_to_file_error(fe_write));
}

// Returns the new absolute position. A 0 can mean the start of the file or a failure, so the error
// has to be checked.
std::uint64_t posix_file::seek_to(std::int64_t offset, int whence)
{
    off64_t at = ::lseek64(fd_, offset, whence);
    if (at < 0) {
        keep_error(errno_to_file_error(fe_seek));
        return 0;
    }
    return static_cast<std::uint64_t>(at);
}

std::uint64_t posix_file::seek(std::uint64_t position)
{
    // Offsets are signed, so a larger position would turn negative in the cast.
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
        keep_error(fe_seek);
        return 0;
    }
    return seek_to(static_cast<std::int64_t>(position), SEEK_SET);
}

std::uint64_t posix_file::seek_relative(std::int64_t offset) { return seek_to(offset, SEEK_CUR); }

std::uint64_t posix_file::seek_from_end(std::int64_t offset) { return seek_to(offset, SEEK_END); }

void posix_file::truncate(std::uint64_t size)
{
    if (failed())
        return;
    if (size > static_cast<std::uint64_t>(INT64_MAX) || ::ftruncate64(fd_, static_cast<off64_t>(size)) != 0)
        keep_error(errno_to_file_error(fe_write));
}
