#pragma once
// Bytes that look random but come back the same for the same seed, and
// files made of them and read back: test data whose every byte is checked
// on the way back.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace wipertest {

// START sets the generator's state from the seed; tests that once used
// another keep it, so their data stay as they were.
inline std::vector<std::uint8_t> seeded_bytes(std::size_t size, std::uint32_t seed, std::uint32_t start = 1) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + start;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The whole file, read in blocks: byte by byte takes minutes under
// AddressSanitizer at -O0.
inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto* read = reinterpret_cast<const std::uint8_t*>(chunk);
        bytes.insert(bytes.end(), read, read + in.gcount());
    }
    return bytes;
}

}  // namespace wipertest
