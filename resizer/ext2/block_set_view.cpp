/*
 * Answers rank and select questions over a range of block numbers whose bits come from a callback,
 * 64 at a time. Build counts the set bits chunk by chunk into prefix sums; a query then finds its
 * chunk through the sums and reads words just where the sums do not settle the answer. The words
 * are not copied, so the set behind the callback must stay alive and unchanged until Release or
 * the next Build, or the sums would no longer fit. Positions are absolute block numbers, and n
 * counts from zero.
 */
#include "resizer/ext2/block_set_view.h"

#include <algorithm>
#include <bit>

namespace resizer {

namespace {
// A shift by 64 is undefined in C++, so a full word is a case of its own; n = 3 gives 7.
std::uint64_t LowBits(std::uint64_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// Position of set bit number n of word; the word holds it.
unsigned NthSetBit(std::uint64_t word, std::uint64_t n) {
    // Each step clears the lowest set bit: 0b10110 with n = 1 becomes 0b10100, whose lowest set
    // bit is 2.
    for (; n > 0; --n) word &= word - 1;
    return static_cast<unsigned>(std::countr_zero(word));
}
}  // namespace

void BlockSetView::Build(std::uint64_t first, std::uint64_t end, Words words) {
    first_ = first;
    end_ = std::max(first, end);
    words_ = std::move(words);
    chunks_ = (end_ - first_ + kChunk - 1) / kChunk;
    prefix_.Resize(chunks_ + 1, std::max<std::uint64_t>(end_ - first_, 1));
    std::uint64_t count = 0;
    for (std::uint64_t k = 0; k < chunks_; ++k) {
        prefix_.Set(k, count);
        const std::uint64_t s = ChunkStart(k), e = std::min(s + kChunk, end_);
        for (std::uint64_t x = s; x < e; x += 64) count += static_cast<std::uint64_t>(std::popcount(Bits(x, e - x)));
    }
    prefix_.Set(chunks_, count);
    total_ = count;
}

void BlockSetView::Release() {
    prefix_.Resize(0, 0);
    words_ = nullptr;
    first_ = end_ = total_ = chunks_ = 0;
}

std::uint64_t BlockSetView::ChunkLength(std::uint64_t k) const {
    return std::min(kChunk, end_ - ChunkStart(k));
}

std::uint64_t BlockSetView::Bits(std::uint64_t x, std::uint64_t n) const {
    return words_(x) & LowBits(std::min(n, end_ - x));
}

std::uint64_t BlockSetView::CountInChunk(std::uint64_t k, std::uint64_t a, std::uint64_t b) const {
    if (a >= b) return 0;
    const std::uint64_t inChunk = Prefix(k + 1) - Prefix(k);
    if (inChunk == 0) return 0;
    if (inChunk == ChunkLength(k)) return b - a;
    std::uint64_t n = 0;
    for (std::uint64_t x = a; x < b; x += 64) n += static_cast<std::uint64_t>(std::popcount(Bits(x, b - x)));
    return n;
}

std::uint64_t BlockSetView::SelectInChunk(std::uint64_t k, std::uint64_t n, bool wantSet) const {
    const std::uint64_t s = ChunkStart(k), e = s + ChunkLength(k);
    for (std::uint64_t x = s; x < e; x += 64) {
        const std::uint64_t length = std::min<std::uint64_t>(64, e - x);
        std::uint64_t word = Bits(x, length);
        // Complementing also sets the bits past the end of the range; the mask removes them.
        if (!wantSet) word = ~word & LowBits(length);
        const auto c = static_cast<std::uint64_t>(std::popcount(word));
        if (n < c) return x + NthSetBit(word, n);
        n -= c;
    }
    return e;  // not reached: the chunk holds the position
}

std::uint64_t BlockSetView::Count(std::uint64_t a, std::uint64_t b) const {
    a = std::clamp(a, first_, end_);
    b = std::clamp(b, first_, end_);
    if (a >= b) return 0;
    const std::uint64_t ka = (a - first_) / kChunk;
    // Taking b - 1 keeps an end on a chunk boundary out of the following chunk, which may not
    // exist.
    const std::uint64_t kb = (b - 1 - first_) / kChunk;
    if (ka == kb) return CountInChunk(ka, a, b);
    std::uint64_t n = CountInChunk(ka, a, ChunkStart(ka + 1));
    n += Prefix(kb) - Prefix(ka + 1);
    return n + CountInChunk(kb, ChunkStart(kb), b);
}

std::int64_t BlockSetView::Select(std::uint64_t n, std::uint64_t from) const {
    const std::uint64_t rank = Count(first_, from) + n;
    // This also returns for an empty range, before chunks_ - 1 could wrap below zero.
    if (rank >= total_) return kNotFound;
    // The last chunk whose prefix is at most rank holds the position.
    std::uint64_t lo = 0, hi = chunks_ - 1;
    while (lo < hi) {
        // Rounding up makes lo = mid move forward when hi is lo + 1. Chunks with equal sums
        // resolve to the last, which skips empty ones: sums 0, 5, 5, 9 with rank 5 give chunk 2.
        const std::uint64_t mid = (lo + hi + 1) / 2;
        if (Prefix(mid) <= rank)
            lo = mid;
        else
            hi = mid - 1;
    }
    const std::uint64_t left = rank - Prefix(lo);
    if (Prefix(lo + 1) - Prefix(lo) == ChunkLength(lo)) return static_cast<std::int64_t>(ChunkStart(lo) + left);
    return static_cast<std::int64_t>(SelectInChunk(lo, left, true));
}

std::int64_t BlockSetView::Next(std::uint64_t from) const {
    from = std::max(from, first_);
    while (from < end_) {
        const std::uint64_t k = (from - first_) / kChunk;
        const std::uint64_t inChunk = Prefix(k + 1) - Prefix(k);
        const std::uint64_t chunkEnd = ChunkStart(k) + ChunkLength(k);
        if (inChunk == ChunkLength(k)) return static_cast<std::int64_t>(from);
        if (inChunk == 0) {
            from = chunkEnd;
            continue;
        }
        const std::uint64_t word = Bits(from, chunkEnd - from);
        if (word != 0) return static_cast<std::int64_t>(from + static_cast<std::uint64_t>(std::countr_zero(word)));
        from = std::min(from + 64, chunkEnd);
    }
    return kNotFound;
}

std::uint64_t BlockSetView::SelectFree(std::uint64_t n) const {
    const std::uint64_t length = end_ - first_;
    const std::uint64_t freeTotal = length - total_;
    // Positions from end_ on count as free: 100 to 110 with three free positions inside and n = 5
    // gives 110 + 2 = 112.
    if (n >= freeTotal) return end_ + (n - freeTotal);
    const auto freeBefore = [&](std::uint64_t k) { return std::min(k * kChunk, length) - Prefix(k); };
    std::uint64_t lo = 0, hi = chunks_ - 1;
    while (lo < hi) {
        const std::uint64_t mid = (lo + hi + 1) / 2;
        if (freeBefore(mid) <= n)
            lo = mid;
        else
            hi = mid - 1;
    }
    const std::uint64_t left = n - freeBefore(lo);
    if (Prefix(lo + 1) == Prefix(lo)) return ChunkStart(lo) + left;
    return SelectInChunk(lo, left, false);
}

}  // namespace resizer
