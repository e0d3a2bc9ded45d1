/*
 * Finds stored fixtures under the folder WIPER_FIXTURES names and hands their contents to tests.
 * Gzip images are unpacked whole into memory, and writing one out to a file builds on that step,
 * so both take an empty result as failure. Stored texts are read as they stand.
 */
#include "stored_fixture.h"

#include <zlib.h>

#include <fstream>
#include <sstream>

namespace wipertest {

std::string fixture_path(const std::string& relative) {
    // Appended, not concatenated: g++ 12 warns falsely on the temporary.
    std::string path = WIPER_FIXTURES;
    path += '/';
    path += relative;
    return path;
}

std::vector<std::uint8_t> gunzip_fixture(const std::string& relative) {
    std::vector<std::uint8_t> out;
    gzFile in = gzopen(fixture_path(relative).c_str(), "rb");
    if (!in)
        return out;
    std::vector<std::uint8_t> buffer(1 << 16);
    int n;
    while ((n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    // A negative n is a read error: part of an image must not pass for the whole.
    const bool failed = n < 0;
    gzclose(in);
    if (failed)
        out.clear();
    return out;
}

bool unpack_fixture(const std::string& relative, const std::string& to) {
    const std::vector<std::uint8_t> bytes = gunzip_fixture(relative);
    if (bytes.empty())
        return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the answer, so that a failed write shows here and not unseen in the
    // destructor.
    return static_cast<bool>(out.flush());
}

std::string fixture_text(const std::string& relative) {
    std::ifstream in(fixture_path(relative));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace wipertest
