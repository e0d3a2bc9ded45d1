// A process's mappings as the look at who uses a disk reads them: through
// its buffer of a fixed size, in the pieces a read returns.
//
// Input: a byte that sizes the pieces (1 to 256 bytes), then the text.
// The mappings handed on are the same whatever the pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "disk/device_use_tables.h"

namespace {

using fuzz_mapping = std::tuple<std::uint64_t, std::uint64_t, dev_t, ino_t, std::string>;

std::vector<fuzz_mapping> fuzz_read(const char* text, std::size_t size, std::size_t piece) {
    std::vector<fuzz_mapping> out;
    const use_maps_reader::sink each = [&](const use_mapping& m) {
        if (m.path.empty() || m.path.front() != '/' || m.ino == 0 || m.range().empty())
            std::abort();
        out.emplace_back(m.start, m.stop, m.dev, m.ino, std::string(m.path));
    };
    use_maps_reader reader;
    for (std::size_t at = 0; at < size; at += piece)
        reader.feed(text + at, std::min(piece, size - at), each);
    reader.finish(each);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    --size;
    if (fuzz_read(text, size, piece) != fuzz_read(text, size, std::max<std::size_t>(size, 1)))
        std::abort();
    return 0;
}
