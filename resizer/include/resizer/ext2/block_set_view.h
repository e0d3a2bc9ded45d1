#pragma once
// A set of positions of a range, given by a function that answers for 64
// positions at a time, with one prefix count per 128 positions: counts and
// selects answer without a list of positions.
#include <cstdint>
#include <functional>

#include "resizer/bitmap.h"

namespace resizer {

class BlockSetView {
public:
    static constexpr std::uint64_t kChunk = 128;
    // Bit i of words(x) tells whether position x + i is in the set.
    using Words = std::function<std::uint64_t(std::uint64_t x)>;

    // The set of positions X in [first, end) whose bit words gives. The
    // function must keep its answers while the view is used.
    void Build(std::uint64_t first, std::uint64_t end, Words words);
    void Release();

    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return end_; }
    // Positions in the set.
    std::uint64_t Total() const { return total_; }
    bool Contains(std::uint64_t x) const { return x >= first_ && x < end_ && (words_(x) & 1u) != 0; }

    // Set positions in [a, b); a and b are clamped to the range.
    std::uint64_t Count(std::uint64_t a, std::uint64_t b) const;
    // Set position number n (from 0) at or after from; kNotFound when none.
    std::int64_t Select(std::uint64_t n, std::uint64_t from = 0) const;
    // The first set position at or after from; kNotFound when none.
    std::int64_t Next(std::uint64_t from) const;
    // Position number n (from 0) outside the set, counting from the range's
    // first position; positions past the end count as outside.
    std::uint64_t SelectFree(std::uint64_t n) const;

private:
    std::uint64_t Prefix(std::uint64_t k) const { return prefix_.Get(k); }
    std::uint64_t ChunkStart(std::uint64_t k) const { return first_ + k * kChunk; }
    std::uint64_t ChunkLength(std::uint64_t k) const;
    // The set's bits of [x, x + n), n at most 64, within the range.
    std::uint64_t Bits(std::uint64_t x, std::uint64_t n) const;
    // Set positions in [a, b) inside chunk k, with the chunk's counts as short cuts.
    std::uint64_t CountInChunk(std::uint64_t k, std::uint64_t a, std::uint64_t b) const;
    // Position number n of the set (clear positions when wantSet is false)
    // inside chunk k; the chunk holds it.
    std::uint64_t SelectInChunk(std::uint64_t k, std::uint64_t n, bool wantSet) const;

    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t chunks_ = 0;
    Words words_;
    PackedArray prefix_;  // entry k: set positions below first + 128 k
};

}  // namespace resizer
