#include "resizer/ext2/block_set_view.h"

#include <algorithm>

namespace resizer {

void BlockSetView::Build(std::uint64_t first, std::uint64_t end, Predicate predicate) {
    first_ = first;
    end_ = std::max(first, end);
    predicate_ = std::move(predicate);
    chunks_ = (end_ - first_ + kChunk - 1) / kChunk;
    prefix_.Resize(chunks_ + 1, std::max<std::uint64_t>(end_ - first_, 1));
    std::uint64_t count = 0;
    for (std::uint64_t k = 0; k < chunks_; ++k) {
        prefix_.Set(k, count);
        const std::uint64_t s = ChunkStart(k), e = std::min(s + kChunk, end_);
        for (std::uint64_t x = s; x < e; ++x)
            if (predicate_(x)) ++count;
    }
    prefix_.Set(chunks_, count);
    total_ = count;
}

void BlockSetView::Release() {
    prefix_.Resize(0, 0);
    predicate_ = nullptr;
    first_ = end_ = total_ = chunks_ = 0;
}

std::uint64_t BlockSetView::ChunkLength(std::uint64_t k) const {
    return std::min(kChunk, end_ - ChunkStart(k));
}

std::uint64_t BlockSetView::CountInChunk(std::uint64_t k, std::uint64_t a, std::uint64_t b) const {
    if (a >= b) return 0;
    const std::uint64_t inChunk = Prefix(k + 1) - Prefix(k);
    if (inChunk == 0) return 0;
    if (inChunk == ChunkLength(k)) return b - a;
    std::uint64_t n = 0;
    for (std::uint64_t x = a; x < b; ++x)
        if (predicate_(x)) ++n;
    return n;
}

std::uint64_t BlockSetView::Count(std::uint64_t a, std::uint64_t b) const {
    a = std::clamp(a, first_, end_);
    b = std::clamp(b, first_, end_);
    if (a >= b) return 0;
    const std::uint64_t ka = (a - first_) / kChunk;
    const std::uint64_t kb = (b - 1 - first_) / kChunk;
    if (ka == kb) return CountInChunk(ka, a, b);
    std::uint64_t n = CountInChunk(ka, a, ChunkStart(ka + 1));
    n += Prefix(kb) - Prefix(ka + 1);
    return n + CountInChunk(kb, ChunkStart(kb), b);
}

std::int64_t BlockSetView::Select(std::uint64_t n, std::uint64_t from) const {
    const std::uint64_t rank = Count(first_, from) + n;
    if (rank >= total_) return kNotFound;
    // The last chunk whose prefix is at most rank holds the position.
    std::uint64_t lo = 0, hi = chunks_ - 1;
    while (lo < hi) {
        const std::uint64_t mid = (lo + hi + 1) / 2;
        if (Prefix(mid) <= rank)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::uint64_t left = rank - Prefix(lo);
    const std::uint64_t s = ChunkStart(lo);
    if (Prefix(lo + 1) - Prefix(lo) == ChunkLength(lo)) return static_cast<std::int64_t>(s + left);
    for (std::uint64_t x = s; x < s + ChunkLength(lo); ++x) {
        if (!predicate_(x)) continue;
        if (left == 0) return static_cast<std::int64_t>(x);
        --left;
    }
    return kNotFound;
}

std::int64_t BlockSetView::Next(std::uint64_t from) const {
    from = std::max(from, first_);
    while (from < end_) {
        const std::uint64_t k = (from - first_) / kChunk;
        const std::uint64_t inChunk = Prefix(k + 1) - Prefix(k);
        const std::uint64_t chunkEnd = ChunkStart(k) + ChunkLength(k);
        if (inChunk == ChunkLength(k)) return static_cast<std::int64_t>(from);
        if (inChunk != 0)
            for (; from < chunkEnd; ++from)
                if (predicate_(from)) return static_cast<std::int64_t>(from);
        from = chunkEnd;
    }
    return kNotFound;
}

std::uint64_t BlockSetView::SelectFree(std::uint64_t n) const {
    const std::uint64_t length = end_ - first_;
    const std::uint64_t freeTotal = length - total_;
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
    std::uint64_t left = n - freeBefore(lo);
    const std::uint64_t s = ChunkStart(lo);
    if (Prefix(lo + 1) == Prefix(lo)) return s + left;
    for (std::uint64_t x = s; x < s + ChunkLength(lo); ++x) {
        if (predicate_(x)) continue;
        if (left == 0) return x;
        --left;
    }
    return end_;  // not reached: the chunk holds the position
}

}  // namespace resizer
