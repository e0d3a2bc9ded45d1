#pragma once
// A file of the file object model on a Linux descriptor, and errno mapped to
// file errors.
#include <cstdint>

#include "runtime/file.h"

// A file on an open descriptor, closed with the object. Read, write, flush
// and truncate move nothing once the file carries an error; seeks run
// regardless.
class posix_file : public rio_file {
public:
    explicit posix_file(int descriptor) : fd_(descriptor) {}
    ~posix_file() override;
    posix_file(const posix_file&) = delete;
    posix_file& operator=(const posix_file&) = delete;

    void read(void* buffer, std::size_t count, std::size_t& done) override;
    void write(const void* buffer, std::size_t count, std::size_t& done) override;
    void flush() override;
    std::uint64_t seek(std::uint64_t position) override;
    std::uint64_t seek_relative(std::int64_t offset) override;
    std::uint64_t seek_from_end(std::int64_t offset) override;
    void truncate(std::uint64_t size) override;

    int descriptor() const { return fd_; }

private:
    std::uint64_t seek_to(std::int64_t offset, int whence);

    int fd_;
};

// The calling thread's errno as a file error; values without a meaning of
// their own give fallback.
file_error errno_to_file_error(file_error fallback);
