#pragma once
// How ICU's data package reaches ICU. ICU here has its data built in and
// reads no files of its own, so the package is found through the resource
// opener (working directory, then the resource archive) and handed to ICU
// whole before the first ICU call.
#include <cstdint>
#include <memory>

#include "runtime/file.h"

// The data package's file name.
constexpr const char icu_data_package[] = "icudt72l.dat";

// A read-only stream over a resource, with the end-of-file and error flags
// of ICU's file-stream interface. Only names beginning "./" are opened (the
// rest of the name goes to the resource opener); writing and line
// operations are not supported and only set the error flag.
class IcuFileStream {
public:
    // Null for a name without the "./" prefix or one the opener cannot find.
    static std::unique_ptr<IcuFileStream> open(const char* name, const char* mode);

    // One read of the stream: the count read; sets the end-of-file flag when
    // fewer than length bytes came, both flags (and returns 0) on an error.
    std::int32_t read(void* buffer, std::int32_t length);
    // One byte 0..255, or -1.
    std::int32_t getc();
    std::int32_t size();
    bool eof() const { return eof_; }
    // True for a null stream too.
    static bool error(const IcuFileStream* stream) { return !stream || stream->error_; }
    void set_error() { error_ = true; }

    // Unsupported: each sets the error flag.
    std::int32_t write(const void* buffer, std::int32_t length);
    std::int32_t putc(std::int32_t c);
    std::int32_t ungetc(std::int32_t c);
    std::int32_t peek();
    void rewind();
    char* read_line(char* buffer, std::int32_t length);
    void write_line(const char* text);

private:
    explicit IcuFileStream(std::unique_ptr<i_file> stream) : stream_(std::move(stream)) {}

    std::unique_ptr<i_file> stream_;
    bool eof_ = false;
    bool error_ = false;
};

// Looks for "icudt72l.dat" through the resource opener and hands it to ICU
// (kept in memory for the rest of the run). Call it before the first ICU
// call. True when a package was found and ICU took it; false leaves ICU on
// its built-in data.
bool init_icu_data();
