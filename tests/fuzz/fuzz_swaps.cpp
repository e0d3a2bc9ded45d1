// The swaps table as the look at who uses a disk reads it: the heading,
// then each line's name up to its column, decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "disk/device_use_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = text.find('\n');  // the heading
    while (at != std::string::npos && at < text.size()) {
        ++at;
        std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string name;
        if (use_read_swap_line(line, &name) && (name.empty() || name.size() > line.size()))
            std::abort();
        at = end;
    }
    return 0;
}
