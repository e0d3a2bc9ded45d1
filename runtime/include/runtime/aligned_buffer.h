#pragma once
// An owned, zeroed block of memory aligned for sector I/O (O_DIRECT wants the
// buffer aligned to the sector size).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace Processor {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    // Throws std::bad_alloc when the memory is not there; code that must
    // report the failure as a value uses TryAllocate instead.
    AlignedBuffer(std::size_t bytes, std::size_t alignment) { Allocate(bytes, alignment); }
    ~AlignedBuffer() { Free(); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept { Take(other); }
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
        if (this != &other) {
            Free();
            Take(other);
        }
        return *this;
    }

    void Allocate(std::size_t bytes, std::size_t alignment) {
        if (!TryAllocate(bytes, alignment)) throw std::bad_alloc();
    }
    // False, with the buffer empty, when the memory is not there.
    [[nodiscard]] bool TryAllocate(std::size_t bytes, std::size_t alignment) noexcept {
        Free();
        if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
        // A large buffer comes zeroed from the kernel, its pages made only
        // where it is used; clearing it here would touch every page.
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        if (bytes >= kMappedBytes && alignment <= page) {
            void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) return false;
            data_ = static_cast<std::uint8_t*>(memory);
            mapped_ = true;
            alignment_ = alignment;
            size_ = bytes;
            return true;
        }
        void* memory = ::operator new(bytes == 0 ? 1 : bytes, std::align_val_t{alignment}, std::nothrow);
        if (memory == nullptr) return false;
        data_ = static_cast<std::uint8_t*>(memory);
        alignment_ = alignment;
        size_ = bytes;
        std::memset(data_, 0, size_);
        return true;
    }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }

private:
    static constexpr std::size_t kMappedBytes = std::size_t{1} << 20;

    void Free() noexcept {
        if (data_ != nullptr && mapped_)
            ::munmap(data_, size_);
        else if (data_ != nullptr)
            ::operator delete(data_, std::align_val_t{alignment_});
        data_ = nullptr;
        size_ = 0;
        mapped_ = false;
    }
    void Take(AlignedBuffer& other) noexcept {
        data_ = other.data_;
        size_ = other.size_;
        alignment_ = other.alignment_;
        mapped_ = other.mapped_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.mapped_ = false;
    }

    std::uint8_t* data_ = nullptr;
    bool mapped_ = false;
    std::size_t size_ = 0;
    std::size_t alignment_ = 0;
};

}  // namespace Processor
