/*
 * Maps a colour cut to three bits per channel onto the nearest of 16 fixed palette entries,
 * through a 512-entry table that holds only zeros until BuildTable has run.
 */
#include "graphics/colors.h"

namespace {
uint8_t g_table4[512];
}

const uint8_t GrColors4::kPalette[16][4] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0xAA, 0}, {0x00, 0xAA, 0x00, 0}, {0x00, 0xAA, 0xAA, 0},
    {0xAA, 0x00, 0x00, 0}, {0xAA, 0x00, 0xAA, 0}, {0xAA, 0x55, 0x00, 0}, {0xAA, 0xAA, 0xAA, 0},
    {0x55, 0x55, 0x55, 0}, {0x55, 0x55, 0xFF, 0}, {0x55, 0xFF, 0x55, 0}, {0x55, 0xFF, 0xFF, 0},
    {0xFF, 0x55, 0x55, 0}, {0xFF, 0x55, 0xFF, 0}, {0xFF, 0xFF, 0x55, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// Each cell stands for its darkest corner; ties keep the lower index.
void GrColors4::BuildTable() {
    for (int i = 0; i < 512; ++i) {
        // Red is in the low three bits, green in the next three, blue on top: i = 7 gives (224, 0,
        // 0), nearest to entry 4 at 54 * 54 = 2916.
        int r = (i & 7) << 5, g = ((i >> 3) & 7) << 5, b = ((i >> 6) & 7) << 5;
        int best = 0;
        int best_distance = r * r + g * g + b * b;
        for (int e = 1; e < 16; ++e) {
            int dr = r - kPalette[e][0], dg = g - kPalette[e][1], db = b - kPalette[e][2];
            int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best = e;
                best_distance = d;
            }
        }
        g_table4[i] = static_cast<uint8_t>(best);
    }
}

const uint8_t* GrColors4::Table() { return g_table4; }
