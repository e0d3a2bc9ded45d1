#pragma once
// Bytes of a password: kept in storage of their own that is overwritten
// before it is given back, on every replacement and at the end, so that no
// copy of a password stays behind in freed memory.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace filesys {

template <typename T>
struct ZeroingAllocator {
    using value_type = T;
    ZeroingAllocator() = default;
    template <typename U>
    ZeroingAllocator(const ZeroingAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        explicit_bzero(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const ZeroingAllocator<U>&) const { return true; }
};

class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(std::string_view bytes) { assign(bytes); }
    SecretBytes(const char* bytes) : SecretBytes(std::string_view(bytes)) {}
    SecretBytes(const SecretBytes& other) { assign(other.view()); }
    SecretBytes& operator=(const SecretBytes& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    ~SecretBytes() { wipe(); }

    // The old bytes are overwritten first; the storage is sized once.
    void assign(std::string_view bytes) {
        wipe();
        std::vector<char, ZeroingAllocator<char>> fresh;
        fresh.reserve(bytes.size() + 1);
        fresh.assign(bytes.begin(), bytes.end());
        bytes_.swap(fresh);
    }
    // Appends within the storage when it has room, else moves to new storage.
    void append(std::string_view bytes) {
        if (bytes_.size() + bytes.size() > bytes_.capacity()) {
            std::vector<char, ZeroingAllocator<char>> fresh;
            fresh.reserve(bytes_.size() + bytes.size() + 1);
            fresh.assign(bytes_.begin(), bytes_.end());
            wipe();
            bytes_.swap(fresh);
        }
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void wipe() {
        if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
        bytes_.clear();
    }

    std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size(); }
    friend bool operator==(const SecretBytes& a, std::string_view b) { return a.view() == b; }

private:
    std::vector<char, ZeroingAllocator<char>> bytes_;
};

}  // namespace filesys
