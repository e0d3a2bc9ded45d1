#pragma once
// Thin wrappers of the C allocator for code that keeps C blocks: each takes
// the address of the caller's pointer and answers whether it worked. They
// never end the program; the caller decides what a failure means.
#include <cstdlib>
#include <cstring>

template <class T>
bool fxmalloc(T** pointer, size_t size) {
    *pointer = static_cast<T*>(std::malloc(size));
    return *pointer != nullptr;
}

// Zeroed.
template <class T>
bool fxcalloc(T** pointer, size_t size) {
    *pointer = static_cast<T*>(std::calloc(size, 1));
    return *pointer != nullptr;
}

// Size 0 frees the block and stores null. A failed resize leaves the block
// and the pointer as they were.
template <class T>
bool fxresize(T** pointer, size_t size) {
    if (size == 0) {
        std::free(*pointer);
        *pointer = nullptr;
        return true;
    }
    void* block = std::realloc(*pointer, size);
    if (!block) return false;
    *pointer = static_cast<T*>(block);
    return true;
}

// A new copy of size bytes of the source; null and false for no source.
template <class T>
bool fxdupblock(T** pointer, size_t size, const void* source) {
    *pointer = nullptr;
    if (!source) return false;
    void* block = std::malloc(size);
    if (!block) return false;
    if (size) std::memcpy(block, source, size);
    *pointer = static_cast<T*>(block);
    return true;
}

// Frees the block (when any) and always leaves the pointer null.
template <class T>
void fxfree(T** pointer) {
    std::free(*pointer);
    *pointer = nullptr;
}

// A copy of the UTF-16 text with its terminator (a null text copies as
// empty), to be freed with fxfree; null when the allocation fails.
char16_t* fxdupwtext(const char16_t* text);
