#pragma once
// Value types shared by the whole disk-access library.
#include <cstdint>

// The front's argument and result values: wide enough for a pointer, a
// handle or a sector number.
using da_value = std::uint64_t;

// Sector numbers and sector counts: 64-bit, so disks of 2^32 sectors and more
// are modelled whole.
using da_sector = std::uint64_t;

// Codes of a disk object's I/O operation.
enum disk_op : int {
    DISK_OP_READ = 2,
    DISK_OP_WRITE = 3,
    DISK_OP_REREAD_TABLE = 5,
};

// Answers to the read/write error question.
enum da_io_answer : int {
    DA_IO_ABORT = 1,
    DA_IO_SKIP = 2,
    DA_IO_IGNORE_ALL = 3,
    DA_IO_RETRY = 5,
};

// A {done, total} progress pair, updated in place by its users.
struct da_progress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};
