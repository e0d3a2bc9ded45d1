/*
 * Holds a single heap block and frees it on destruction or before a new allocation. Copying is
 * deleted, so two objects never free the same block. A default-constructed buffer has null data
 * and size 0 until Allocate is called.
 */
#pragma once
// An owned, zeroed block of memory aligned for sector I/O.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace resizer {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    AlignedBuffer(std::size_t bytes, std::size_t alignment) { Allocate(bytes, alignment); }
    ~AlignedBuffer() { Free(); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    void Allocate(std::size_t bytes, std::size_t alignment) {
        // Old contents are dropped first; if the allocation then throws, the buffer is left empty.
        Free();
        if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
        // A request for 0 bytes still yields a non-null pointer, while size() reports 0.
        data_ = static_cast<std::uint8_t*>(::operator new(bytes == 0 ? 1 : bytes, std::align_val_t{alignment}));
        alignment_ = alignment;
        size_ = bytes;
        std::memset(data_, 0, size_);
    }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void Free() {
        // Aligned delete must get the alignment used by new, hence the stored value.
        if (data_ != nullptr) ::operator delete(data_, std::align_val_t{alignment_});
        data_ = nullptr;
        size_ = 0;
    }

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t alignment_ = 0;
};

}  // namespace resizer
