#pragma once
// Pixel storage of each framebuffer format (little-endian values), with the
// span fills and inversions that drawing spends most of its time in. The
// storage types hold no data. Every store stays inside the span: the last
// pixel of a framebuffer may sit right before unmapped memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gr_store {

inline void Put16(uint8_t* p, uint32_t v) {
    uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}
inline void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t Get16(const uint8_t* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}
inline uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline bool Aligned(const uint8_t* p, uintptr_t to) { return (reinterpret_cast<uintptr_t>(p) & (to - 1)) == 0; }

// Complements `length` bytes: bytes, then a 16-bit word, up to a 4-byte
// boundary, then whole 32-bit words, then the tail.
inline void InvertBytes(uint8_t* p, size_t length) {
    if (length && !Aligned(p, 2)) *p = static_cast<uint8_t>(~*p), ++p, --length;
    if (length >= 2 && !Aligned(p, 4)) Put16(p, ~Get16(p)), p += 2, length -= 2;
    for (; length >= 4; p += 4, length -= 4) Put32(p, ~Get32(p));
    if (length >= 2) Put16(p, ~Get16(p)), p += 2, length -= 2;
    if (length) *p = static_cast<uint8_t>(~*p);
}

}  // namespace gr_store

struct GrSurface8 {
    static constexpr int kBytes = 1;
    static constexpr uint32_t kMask = 0xFF;
    static uint32_t Read(const uint8_t* p) { return *p; }
    static void Write(uint8_t* p, uint32_t v) { *p = static_cast<uint8_t>(v); }
    static void Invert(uint8_t* p) { *p = static_cast<uint8_t>(~*p); }
    static void FillSpan(uint8_t* p, int32_t count, uint32_t pixel) {
        std::memset(p, static_cast<int>(pixel & 0xFF), static_cast<size_t>(count));
    }
    static void InvertSpan(uint8_t* p, int32_t count) { gr_store::InvertBytes(p, static_cast<size_t>(count)); }
};

struct GrSurface16 {
    static constexpr int kBytes = 2;
    static constexpr uint32_t kMask = 0xFFFF;
    static uint32_t Read(const uint8_t* p) { return gr_store::Get16(p); }
    static void Write(uint8_t* p, uint32_t v) { gr_store::Put16(p, v); }
    static void Invert(uint8_t* p) { gr_store::Put16(p, ~gr_store::Get16(p)); }
    // One 16-bit store to reach a 4-byte boundary, then the pixel twice per
    // 32-bit store, then the last pixel.
    static void FillSpan(uint8_t* p, int32_t count, uint32_t pixel) {
        pixel &= kMask;
        if (count > 0 && !gr_store::Aligned(p, 4)) gr_store::Put16(p, pixel), p += 2, --count;
        uint32_t twice = pixel | pixel << 16;
        for (; count >= 2; p += 4, count -= 2) gr_store::Put32(p, twice);
        if (count > 0) gr_store::Put16(p, pixel);
    }
    static void InvertSpan(uint8_t* p, int32_t count) { gr_store::InvertBytes(p, static_cast<size_t>(count) * 2); }
};

// Three bytes, never reached through a wider access: a single pixel is a
// byte and a 16-bit word (or the other way round, keeping the word aligned).
struct GrSurface24 {
    static constexpr int kBytes = 3;
    static constexpr uint32_t kMask = 0xFFFFFF;
    static uint32_t Read(const uint8_t* p) {
        if (gr_store::Aligned(p, 2)) return gr_store::Get16(p) | static_cast<uint32_t>(p[2]) << 16;
        return p[0] | gr_store::Get16(p + 1) << 8;
    }
    static void Write(uint8_t* p, uint32_t v) {
        if (gr_store::Aligned(p, 2)) {
            gr_store::Put16(p, v);
            p[2] = static_cast<uint8_t>(v >> 16);
        } else {
            p[0] = static_cast<uint8_t>(v);
            gr_store::Put16(p + 1, v >> 8);
        }
    }
    static void Invert(uint8_t* p) { Write(p, ~Read(p)); }
    // The pixel spread into a repeating pattern of three 32-bit words; a
    // byte and a 16-bit word reach the first 4-byte boundary, whole words
    // follow, and the tail goes out as a word and a byte.
    static void FillSpan(uint8_t* p, int32_t count, uint32_t pixel) {
        if (count <= 0) return;
        size_t length = static_cast<size_t>(count) * 3;
        size_t phase = 0;  // byte of the pixel that goes to p
        auto byte_at = [&](size_t i) { return static_cast<uint8_t>(pixel >> (8 * ((phase + i) % 3))); };
        auto put = [&](size_t n) {  // n = 1 or 2 bytes
            if (n == 1) *p = byte_at(0);
            else gr_store::Put16(p, static_cast<uint32_t>(byte_at(0)) | static_cast<uint32_t>(byte_at(1)) << 8);
            phase = (phase + n) % 3;
            p += n;
            length -= n;
        };
        if (length && !gr_store::Aligned(p, 2)) put(1);
        if (length >= 2 && !gr_store::Aligned(p, 4)) put(2);
        uint8_t pattern[12];
        for (size_t i = 0; i < 12; ++i) pattern[i] = byte_at(i);
        uint32_t words[3];
        std::memcpy(words, pattern, 12);
        size_t w = 0;
        for (; length >= 4; p += 4, length -= 4) {
            gr_store::Put32(p, words[w]);
            w = w == 2 ? 0 : w + 1;
        }
        phase = (phase + w) % 3;  // 4 bytes a word: one step of the phase each
        if (length >= 2) put(2);
        if (length) put(1);
    }
    static void InvertSpan(uint8_t* p, int32_t count) { gr_store::InvertBytes(p, static_cast<size_t>(count) * 3); }
};

struct GrSurface32 {
    static constexpr int kBytes = 4;
    static constexpr uint32_t kMask = 0xFFFFFFFF;
    static uint32_t Read(const uint8_t* p) { return gr_store::Get32(p); }
    static void Write(uint8_t* p, uint32_t v) { gr_store::Put32(p, v); }
    static void Invert(uint8_t* p) { gr_store::Put32(p, ~gr_store::Get32(p)); }
    static void FillSpan(uint8_t* p, int32_t count, uint32_t pixel) {
        for (; count > 0; --count, p += 4) gr_store::Put32(p, pixel);
    }
    static void InvertSpan(uint8_t* p, int32_t count) { gr_store::InvertBytes(p, static_cast<size_t>(count) * 4); }
};
