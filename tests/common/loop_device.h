#pragma once
// A loop device over a sparse image file of the test's own, detached on
// destruction. Never a fixed device number: tests run in parallel.
#include <cstdint>
#include <string>

namespace wipertest {

class LoopDevice {
public:
    // Creates `image` of `bytes` bytes (sparse) and attaches it. When
    // sector_size is not 0 it is passed to losetup -b.
    LoopDevice(const std::string& image, std::uint64_t bytes, unsigned sector_size = 0);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool ok() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    const std::string& image() const { return image_; }

    // Why loop devices cannot be had here (not root, no losetup), or "".
    static std::string unavailable_reason();

private:
    std::string image_;
    std::string device_;
};

}  // namespace wipertest
