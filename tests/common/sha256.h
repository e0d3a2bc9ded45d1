#pragma once
// SHA-256 for the tests' manifests, so that hashing thousands of files
// costs no process each.
#include <cstddef>
#include <cstdint>
#include <string>

namespace wipertest {

class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    // The digest in lowercase hexadecimal; the object is spent afterwards.
    std::string hex();

private:
    void block(const std::uint8_t* p);
    std::uint32_t h_[8];
    std::uint8_t buffer_[64];
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace wipertest
