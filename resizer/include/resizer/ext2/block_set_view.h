#pragma once
// A set of positions of a range, given by a predicate, with one prefix count
// per 128 positions: counts and selects answer without a list of positions.
#include <cstdint>
#include <functional>

#include "resizer/bitmap.h"

namespace resizer {

class BlockSetView {
public:
    static constexpr std::uint64_t kChunk = 128;
    using Predicate = std::function<bool(std::uint64_t)>;

    // The set of positions X in [first, end) with predicate(X). The
    // predicate must keep its answers while the view is used.
    void Build(std::uint64_t first, std::uint64_t end, Predicate predicate);
    void Release();

    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return end_; }
    // Positions in the set.
    std::uint64_t Total() const { return total_; }
    bool Contains(std::uint64_t x) const { return x >= first_ && x < end_ && predicate_(x); }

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
    // Set positions in [a, b) inside chunk k, with the chunk's counts as short cuts.
    std::uint64_t CountInChunk(std::uint64_t k, std::uint64_t a, std::uint64_t b) const;

    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t chunks_ = 0;
    Predicate predicate_;
    PackedArray prefix_;  // entry k: set positions below first + 128 k
};

}  // namespace resizer
