// The mount table as the look at who uses a disk reads it: each line split
// at its single blanks, the kernel's escapes decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "disk/device_use_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        use_mount m;
        // A decoded name is never longer than the line it came from.
        if (use_read_mount_line(line, &m) &&
            (m.point.size() > line.size() || m.type.size() > line.size() || m.source.text.size() > line.size()))
            std::abort();
        at = end + 1;
    }
    return 0;
}
