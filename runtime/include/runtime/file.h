#pragma once
// The file interfaces of the file object model. A read or write on an object
// that already carries an error moves no bytes; counts come back through the
// out argument and the reason stays in the object's error code.
#include <cstddef>
#include <cstdint>

#include "runtime/file_object.h"

// Reading stream. Reading at the end gives 0 bytes and no error; a caller
// that wanted more sets fe_end itself.
class i_file : public virtual file_object {
public:
    virtual void read(void* buffer, std::size_t count, std::size_t& done) = 0;
};

// A stream that knows its size. Never deleted through this base.
class sized_file {
public:
    virtual void rewind() = 0;
    virtual std::uint64_t size() = 0;

protected:
    ~sized_file() = default;
};

// Positioning. The seeks return the new position, or 0 with fe_seek.
class raccess_file : public virtual sized_file {
public:
    void rewind() override;          // seek to 0
    std::uint64_t size() override;   // end position, the current one kept

    virtual std::uint64_t seek(std::uint64_t position) = 0;
    virtual std::uint64_t seek_relative(std::int64_t offset) = 0;
    virtual std::uint64_t seek_from_end(std::int64_t offset) = 0;

protected:
    ~raccess_file() = default;
};

class si_file : public i_file, public virtual sized_file {};

class ri_file : public si_file, public virtual raccess_file {};

// Writing stream. A short write sets fe_disk_full.
class o_file : public virtual file_object {
public:
    virtual void write(const void* buffer, std::size_t count, std::size_t& done) = 0;
    virtual void flush() {}
};

class ro_file : public o_file, public virtual raccess_file {
public:
    virtual void truncate(std::uint64_t size) = 0;
};

class rio_file : public ri_file, public ro_file {};
