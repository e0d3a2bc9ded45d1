/*
 * Loads ICU's data package through the program's resource hook and registers it with ICU as common
 * data. init_icu_data opens a stream, asks for its size, reads the whole package into one aligned
 * block and hands that block over. The stream is read-only and forward-only: writing, pushing
 * back, peeking and rewinding just set its error flag.
 */
#include "runtime/icu_data.h"

#include <unicode/udata.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/resources.h"

std::unique_ptr<IcuFileStream> IcuFileStream::open(const char* name, const char*)
{
    // Only names that begin with "./" are served, and the hook gets the rest: "./a.dat" asks for
    // "a.dat".
    if (!name || std::strncmp(name, "./", 2) != 0)
        return nullptr;
    std::unique_ptr<i_file> stream(resource_open_hook(name + 2));
    if (!stream)
        return nullptr;
    return std::unique_ptr<IcuFileStream>(new IcuFileStream(std::move(stream)));
}

std::int32_t IcuFileStream::read(void* buffer, std::int32_t length)
{
    if (length <= 0)
        return 0;
    std::size_t got = 0;
    stream_->read(buffer, static_cast<std::size_t>(length), got);
    // A failed read reports 0 bytes even if some arrived, and sets both flags so that a loop
    // testing either one stops.
    if (stream_->failed()) {
        eof_ = error_ = true;
        return 0;
    }
    if (got < static_cast<std::size_t>(length))
        eof_ = true;
    return static_cast<std::int32_t>(got);
}

std::int32_t IcuFileStream::getc()
{
    unsigned char byte = 0;
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be taken for the -1 that means no
    // byte.
    return read(&byte, 1) == 1 ? byte : -1;
}

std::int32_t IcuFileStream::size()
{
    // A stream that cannot tell its size reports 0, which init_icu_data treats as failure.
    auto* sized = dynamic_cast<sized_file*>(stream_.get());
    if (!sized)
        return 0;
    std::uint64_t n = sized->size();
    return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
}

std::int32_t IcuFileStream::write(const void*, std::int32_t)
{
    error_ = true;
    return -1;
}

std::int32_t IcuFileStream::putc(std::int32_t)
{
    error_ = true;
    return -1;
}

std::int32_t IcuFileStream::ungetc(std::int32_t)
{
    error_ = true;
    return -1;
}

std::int32_t IcuFileStream::peek()
{
    error_ = true;
    return -1;
}

void IcuFileStream::rewind() { error_ = true; }

char* IcuFileStream::read_line(char*, std::int32_t)
{
    error_ = true;
    return nullptr;
}

void IcuFileStream::write_line(const char*) { error_ = true; }

bool init_icu_data()
{
    std::unique_ptr<IcuFileStream> stream = IcuFileStream::open((std::string("./") + icu_data_package).c_str(), "rb");
    if (!stream)
        return false;
    std::int32_t size = stream->size();
    if (size <= 0)
        return false;
    // ICU wants its common data 16-byte aligned, and keeps using it.
    std::size_t rounded = (static_cast<std::size_t>(size) + 15) & ~std::size_t(15);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes are rounded up to
    // 112, and the tail is zeroed.
    void* data = std::aligned_alloc(16, rounded);
    if (!data)
        return false;
    std::memset(data, 0, rounded);
    std::int32_t got = 0;
    while (got < size && !IcuFileStream::error(stream.get())) {
        std::int32_t n = stream->read(static_cast<char*>(data) + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    UErrorCode status = U_ZERO_ERROR;
    if (got == size)
        udata_setCommonData(data, &status);
    if (got != size || U_FAILURE(status)) {
        std::free(data);
        return false;
    }
    // Kept for the rest of the run: ICU reads from it.
    static std::vector<void*> kept;
    kept.push_back(data);
    return true;
}
