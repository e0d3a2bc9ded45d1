/*
 * Produces 32-bit pseudo-random words with the ISAAC generator, seeded from the runtime's random
 * source or from a caller's fixed bytes. The seed is written into the result block, and the first
 * Next() spreads it over the memory table through Init(). Generate() then fills 256 results at a
 * time, which Next() hands out from the last to the first. Seeding therefore has to be finished
 * before the first Next(): a later seed byte only overwrites a pending result and never reaches
 * the memory table.
 */
#include "diskaccess/wipe_random.h"

#include "runtime/random.h"

namespace {

constexpr std::uint32_t golden_ratio = 0x9e3779b9u;

// One seed byte: two random bytes read as a little-endian 16-bit value,
// of which the low byte is kept.
std::uint8_t read_seed_byte() {
    std::uint8_t two[2] = {0, 0};
    Processor::random_bytes(two, sizeof two);
    const std::uint16_t value = static_cast<std::uint16_t>(two[0] | (two[1] << 8));
    return static_cast<std::uint8_t>(value & 0xFF);
}

inline void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                std::uint32_t& e, std::uint32_t& f, std::uint32_t& g, std::uint32_t& h) {
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
}

}  // namespace

WProgramRandom::WProgramRandom() : state_(std::make_unique<State>()) {
    for (std::size_t i = 0; i < seed_bytes; ++i)
        SetSeedByte(i, read_seed_byte());
}

WProgramRandom::WProgramRandom(const std::array<std::uint8_t, seed_bytes>& seed)
    : state_(std::make_unique<State>()) {
    for (std::size_t i = 0; i < seed_bytes; ++i)
        SetSeedByte(i, seed[i]);
}

WProgramRandom::~WProgramRandom() = default;

void WProgramRandom::SetSeedByte(std::size_t position, std::uint8_t value) {
    // The seed is the result block seen as bytes, in little-endian word order.
    std::uint32_t& word = state_->results[position / 4];
    const unsigned shift = static_cast<unsigned>(position % 4) * 8;
    // Clears the old byte before setting the new one, so a position can be seeded again. Position
    // 5 is word 1 with shift 8, which replaces bits 8 to 15.
    word = (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
}

void WProgramRandom::AddSeedByte() {
    if (seed_counter_ >= seed_bytes)
        return;
    SetSeedByte(seed_counter_, read_seed_byte());
    ++seed_counter_;
}

std::uint32_t WProgramRandom::Next() {
    if (!initialised_) {
        Init();
        initialised_ = true;
    }
    State& s = *state_;
    // Init() leaves count at 256, so the first word is results[255]. After results[0] the count is
    // 0 and a new batch is made; the decrement wraps there, but 255 replaces it at once.
    if (s.count-- == 0) {
        Generate();
        s.count = 255;
    }
    return s.results[s.count];
}

void WProgramRandom::Init() {
    State& s = *state_;
    s.a = s.b = s.c = 0;
    std::uint32_t a, b, c, d, e, f, g, h;
    a = b = c = d = e = f = g = h = golden_ratio;
    // These rounds work on constants alone, so the eight starting values are the same for each
    // generator and only the seed makes streams differ.
    for (int i = 0; i < 4; ++i)
        mix(a, b, c, d, e, f, g, h);

    // Two passes: the first mixes in the seed, the second the memory written
    // by the first, so every seed word reaches every memory word.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass reads each group of eight words before overwriting it, and a to h carry
        // over from the first pass.
        const std::uint32_t* source = pass == 0 ? s.results : s.memory;
        for (int i = 0; i < 256; i += 8) {
            a += source[i];     b += source[i + 1]; c += source[i + 2]; d += source[i + 3];
            e += source[i + 4]; f += source[i + 5]; g += source[i + 6]; h += source[i + 7];
            mix(a, b, c, d, e, f, g, h);
            s.memory[i] = a;     s.memory[i + 1] = b; s.memory[i + 2] = c; s.memory[i + 3] = d;
            s.memory[i + 4] = e; s.memory[i + 5] = f; s.memory[i + 6] = g; s.memory[i + 7] = h;
        }
    }
    Generate();
    s.count = 256;
}

void WProgramRandom::Generate() {
    State& s = *state_;
    std::uint32_t* const mm = s.memory;
    std::uint32_t a = s.a;
    // c grows by one per batch, so b gets a different addend each time.
    std::uint32_t b = s.b + (++s.c);
    auto at = [mm](std::uint32_t x) -> std::uint32_t { return mm[(x >> 2) & 0xFF]; };

    for (int i = 0; i < 256; ++i) {
        switch (i & 3) {
        case 0: a ^= a << 13; break;
        case 1: a ^= a >> 6; break;
        case 2: a ^= a << 2; break;
        default: a ^= a >> 16; break;
        }
        // The old word is kept because mm[i] is replaced before b is computed from it.
        const std::uint32_t x = mm[i];
        // First half pairs with the word 128 ahead, second half with 128 behind.
        a += mm[(i + 128) & 0xFF];
        const std::uint32_t y = at(x) + a + b;
        mm[i] = y;
        b = at(y >> 8) + x;
        s.results[i] = b;
    }
    s.a = a;
    s.b = b;
}
