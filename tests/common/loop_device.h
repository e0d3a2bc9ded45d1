#pragma once
// A loop device over a sparse image file of the test's own, detached on
// destruction. Never a fixed device number: tests run in parallel.
#include <cstdint>
#include <memory>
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

// A loop device over bytes [offset, offset + size) of a device or file the
// test made, as a program that maps a piece of a disk sets one up; detached
// on destruction (or by Detach).
// The sectors a block device has written so far, its partitions' included,
// as the kernel counts them (a loop device's: what reached its image).
std::string WrittenSectors(const std::string& device);

class LoopOverRange {
public:
    LoopOverRange(const std::string& path, std::uint64_t offset, std::uint64_t size);
    ~LoopOverRange() { Detach(); }
    LoopOverRange(const LoopOverRange&) = delete;
    LoopOverRange& operator=(const LoopOverRange&) = delete;

    bool ok() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    void Detach();

private:
    std::string device_;
};

// A loop device over a sparse file of 16 MiB on a tmpfs of 4 MiB mounted at
// `folder`: every write past the first 4 MiB fails.
class FullMedium {
public:
    explicit FullMedium(const std::string& folder);
    ~FullMedium();
    FullMedium(const FullMedium&) = delete;
    FullMedium& operator=(const FullMedium&) = delete;

    bool ok() const { return loop_ && loop_->ok(); }
    std::string device() const { return loop_->device(); }

private:
    std::string mount_;
    bool mounted_ = false;
    std::unique_ptr<LoopDevice> loop_;
};

}  // namespace wipertest
