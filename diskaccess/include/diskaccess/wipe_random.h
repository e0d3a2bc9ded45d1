#pragma once
// Random source for wipe patterns: the ISAAC generator (32-bit words,
// 256-word state), seeded from the process's random bytes.
#include <array>
#include <cstdint>
#include <memory>

class WRandom {
public:
    virtual ~WRandom() = default;
    // The next 32-bit value.
    virtual std::uint32_t Next() = 0;
};

class WProgramRandom : public WRandom {
public:
    static constexpr std::size_t seed_bytes = 1024;

    // Seeds from random_bytes (two bytes drawn per seed byte, the first kept).
    WProgramRandom();
    // A fixed seed, for tests and reproducible runs.
    explicit WProgramRandom(const std::array<std::uint8_t, seed_bytes>& seed);
    ~WProgramRandom() override;
    WProgramRandom(const WProgramRandom&) = delete;
    WProgramRandom& operator=(const WProgramRandom&) = delete;

    std::uint32_t Next() override;

    // Places one more drawn seed byte while fewer than 1024 were placed.
    void AddSeedByte();

private:
    struct State {
        std::uint32_t count = 0;
        std::uint32_t results[256] = {};
        std::uint32_t memory[256] = {};
        std::uint32_t a = 0, b = 0, c = 0;
    };

    void SetSeedByte(std::size_t position, std::uint8_t value);
    void Init();
    void Generate();

    bool initialised_ = false;
    std::uint32_t seed_counter_ = 0;
    std::unique_ptr<State> state_;
};
