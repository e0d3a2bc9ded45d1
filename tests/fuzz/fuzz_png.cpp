// PNG data read from memory as the toolkit's pictures are: the decoded
// pixels are touched whole, so a wrong size shows as an overflow.
#include <cstddef>
#include <cstdint>

#include "toolkit/memory.h"
#include "toolkit/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    if (!fxreadpngdata(data, size, &pixels, width, height)) return 0;
    unsigned sum = 0;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    for (std::size_t i = 0; i < bytes; i += 97) sum += pixels[i];
    sum += pixels[bytes - 1];
    fxfree(&pixels);
    return sum == 0xFFFFFFFFu;
}
