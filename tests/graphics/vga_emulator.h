#pragma once
// A small model of the VGA graphics controller in 16-colour planar mode:
// four planes, four latches loaded by every read, write modes 0 and 2 with
// set/reset, the logical function (replace, and, or, exclusive-or) and the
// bit mask. It records every write with the bit mask it went through.
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/vga_planar.h"

class VgaEmulator : public GrVgaAccess {
public:
    struct WriteRecord {
        size_t offset;
        uint8_t mask;
        bool latched;  // the byte was read since the last write to it
    };

    explicit VgaEmulator(size_t bytes) {
        for (auto& p : planes) p.assign(bytes, 0);
    }

    void SetRegister(uint8_t index, uint8_t value) override {
        if (index < registers.size()) registers[index] = value;
        register_writes.emplace_back(index, value);
    }
    uint8_t Read(size_t offset) override {
        for (int p = 0; p < 4; ++p) latches[p] = planes[p].at(offset);
        last_read = static_cast<int64_t>(offset);
        return planes[registers[kGrVgaReadMap] & 3].at(offset);
    }
    void Write(size_t offset, uint8_t value) override {
        uint8_t mask = registers[kGrVgaBitMask];
        writes.push_back({offset, mask, last_read == static_cast<int64_t>(offset)});
        int mode = registers[kGrVgaMode] & 3;
        int function = (registers[kGrVgaFunction] >> 3) & 3;
        for (int p = 0; p < 4; ++p) {
            uint8_t data;
            if (mode == 2) {
                data = (value >> p) & 1 ? 0xFF : 0x00;
            } else {
                bool from_set_reset = (registers[kGrVgaEnableSetReset] >> p) & 1;
                data = from_set_reset ? ((registers[kGrVgaSetReset] >> p) & 1 ? 0xFF : 0x00) : value;
            }
            switch (function) {
            case 1: data &= latches[p]; break;
            case 2: data |= latches[p]; break;
            case 3: data ^= latches[p]; break;
            default: break;
            }
            planes[p].at(offset) = static_cast<uint8_t>((data & mask) | (latches[p] & ~mask));
        }
        last_read = -1;
    }

    // The palette index of the pixel at bit 7 - (x mod 8) of a byte.
    int Pixel(int32_t x, int32_t y, int32_t line_length) const {
        size_t at = static_cast<size_t>(y) * line_length + x / 8;
        int bit = 7 - (x & 7), value = 0;
        for (int p = 0; p < 4; ++p) value |= ((planes[p].at(at) >> bit) & 1) << p;
        return value;
    }
    void SetPixel(int32_t x, int32_t y, int32_t line_length, int value) {
        size_t at = static_cast<size_t>(y) * line_length + x / 8;
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        for (int p = 0; p < 4; ++p)
            planes[p].at(at) = static_cast<uint8_t>((value >> p) & 1 ? planes[p][at] | bit : planes[p][at] & ~bit);
    }

    std::array<std::vector<uint8_t>, 4> planes;
    std::array<uint8_t, 4> latches{};
    std::array<uint8_t, 9> registers{0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    std::vector<WriteRecord> writes;
    std::vector<std::pair<uint8_t, uint8_t>> register_writes;
    int64_t last_read = -1;
};
