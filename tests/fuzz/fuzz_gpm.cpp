// gpm's data pipe: the bytes cut into reads of the sizes the first bytes
// choose, split into packets, and every packet decoded.
#include <cstddef>
#include <cstdint>

#include "graphics/mouse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    GrMousePacketReader reader;
    std::uint8_t previous = 0;
    std::size_t at = 1;
    std::uint8_t cut = data[0];
    while (at < size) {
        // Read sizes from 1 to 80 bytes: a read may be longer than the buffer.
        std::size_t count = cut % 80 + 1;
        if (count > size - at) count = size - at;
        reader.Add(data + at, static_cast<int>(count));
        at += count;
        cut = static_cast<std::uint8_t>(cut * 31 + 7);
        std::uint8_t packet[5];
        while (reader.Next(packet)) {
            (void)GrDecodeMousePacket(packet, previous);
            previous = packet[0];
        }
    }
    return 0;
}
