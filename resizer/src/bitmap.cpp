/*
 * Stores bits and fixed-width numbers compactly and finds or counts set and clear bits quickly.
 * Bitmap holds the bits and scans them directly; RankIndex keeps running totals of set bits per
 * chunk in a PackedArray and goes to the Bitmap only inside a chunk. RankIndex refers to the
 * Bitmap it was built from, so that object must stay alive, and Build must run again after its
 * bits change. Searches take a zero-based n, the number of matches to skip. Bits beyond the bit
 * count inside the stored words have to stay clear, because several methods count whole words.
 */
#include "resizer/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "resizer/errors.h"

static_assert(std::endian::native == std::endian::little, "the byte view of a bitmap needs a little-endian machine");

namespace resizer {

// ---- Bitmap ----

void Bitmap::Resize(std::uint64_t bits) {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    if (bits == 0) {
        std::vector<std::uint32_t>().swap(words_);
        bits_ = 0;
        return;
    }
    // All bits are clear afterwards on either path. The new vector is allocated before the swap,
    // so a failed allocation leaves the old content in place.
    if (bits != bits_) {
        std::vector<std::uint32_t> fresh((bits + 31) / 32);
        words_.swap(fresh);
        bits_ = bits;
    } else {
        std::fill(words_.begin(), words_.end(), 0u);
    }
}

void Bitmap::Assign(const Bitmap& other) {
    if (this == &other) return;
    // With equal bit counts this object may still own more words than needed after a Truncate;
    // those were zeroed there, so they need no copy.
    if (other.bits_ != bits_) Resize(other.bits_);
    // A truncated bitmap keeps its old words: copy only those its bits need.
    const std::size_t words = static_cast<std::size_t>((bits_ + 31) / 32);
    std::copy_n(other.words_.begin(), std::min(words, other.words_.size()), words_.begin());
}

void Bitmap::Truncate(std::uint64_t n) {
    if (n > bits_) Raise(msg::ShrinkOnlyShrinks);
    // For n = 40 word 1 keeps its low 8 bits and the words from 2 on are zeroed. The vector keeps
    // its length, so the dropped bits must be cleared here or whole-word counts would still see
    // them.
    if (n % 32 != 0) words_[n / 32] &= (1u << (n % 32)) - 1;
    for (std::uint64_t w = (n + 31) / 32; w < words_.size(); ++w) words_[w] = 0;
    bits_ = n;
}

void Bitmap::RaiseInvalidIndex() { Raise(msg::InvalidBitmapIndex); }

// Returns the 64 bits from start on, with bit 0 of the result standing for start. A negative start
// is allowed, and positions outside the bitmap read as zero.
std::uint64_t Bitmap::Bits64(std::int64_t start) const {
    const auto bits = static_cast<std::int64_t>(bits_);
    if (start >= bits || start <= -64) return 0;
    // The three 32-bit words that can overlap the window.
    const std::int64_t first = start >= 0 ? start / 32 : -((31 - start) / 32);
    std::uint64_t out = 0;
    for (std::int64_t w = first; w < first + 3; ++w) {
        if (w < 0 || w >= static_cast<std::int64_t>(words_.size())) continue;
        const std::int64_t shift = w * 32 - start;  // where the word's bit 0 lands
        const std::uint64_t word = words_[static_cast<std::size_t>(w)];
        // A shift by 64 or more is undefined in C++. It comes up when start is a multiple of 32:
        // from 32 the three words land at 0, 32 and 64.
        if (shift >= 64) break;
        out |= shift >= 0 ? word << shift : word >> -shift;
    }
    // Keeps only positions below the bit count: with 10 bits and start -5, the low 15 bits of the
    // result remain.
    if (bits - start < 64) out &= (std::uint64_t{1} << (bits - start)) - 1;
    return out;
}

// An empty or reversed range does nothing, even beyond the end. For 3 to 30 the bits 3 to 7 are
// set singly, 8 to 23 as two bytes, and 24 to 29 singly again.
void Bitmap::SetRange(std::uint64_t from, std::uint64_t to, bool value) {
    if (from >= to) return;
    if (to > bits_) Raise(msg::InvalidBitmapIndex);
    std::uint64_t i = from;
    for (; i < to && i % 8 != 0; ++i) Set(i, value);
    if (to - i >= 8) {
        std::uint64_t bytes = (to - i) / 8;
        std::memset(Bytes() + i / 8, value ? 0xFF : 0x00, bytes);
        i += bytes * 8;
    }
    for (; i < to; ++i) Set(i, value);
}

// Walks bits [start, end): single bits up to a byte boundary, then whole
// bytes whose count is not above what is left to skip, then the bits of the
// byte holding the answer.
std::int64_t Bitmap::Search(bool wantSet, std::uint64_t start, std::uint64_t n, std::uint64_t end) const {
    const std::uint8_t* bytes = Bytes();
    // Inverting the byte for a clear search turns the wanted bits into ones, so one count table
    // serves both searches.
    const std::uint8_t flip = wantSet ? 0x00 : 0xFF;
    std::uint64_t pos = start;
    while (pos < end) {
        if (pos % 8 == 0 && end - pos >= 8) {
            std::uint8_t b = bytes[pos / 8] ^ flip;
            std::uint64_t c = kPopCount[b];
            // The answer is match number n + 1, so a byte with exactly n matches is skipped as
            // well.
            if (c <= n) {
                n -= c;
                pos += 8;
                continue;
            }
            // The loop needs no bound, because this byte is known to hold more than n matches.
            for (unsigned bit = 0;; ++bit) {
                if ((b >> bit) & 1u) {
                    if (n == 0) return static_cast<std::int64_t>(pos + bit);
                    --n;
                }
            }
        }
        bool set = (bytes[pos / 8] >> (pos % 8)) & 1u;
        if (set == wantSet) {
            if (n == 0) return static_cast<std::int64_t>(pos);
            --n;
        }
        ++pos;
    }
    return kNotFound;
}

std::int64_t Bitmap::Find(std::uint64_t start, std::uint64_t n, std::uint64_t limit) const {
    std::uint64_t end = std::min(limit, bits_);
    if (start >= end) return kNotFound;
    return Search(true, start, n, end);
}

// Unlike Find, this can answer beyond the bit count, up to limit. With 100 bits, 4 of them clear
// from 90 on, a search from 90 for n = 6 leaves 2 to skip and returns 102.
std::int64_t Bitmap::FindClear(std::uint64_t start, std::uint64_t n, std::uint64_t limit) const {
    if (start >= limit) return kNotFound;
    std::uint64_t end = std::min(limit, bits_);
    if (start < end) {
        // Search first: counting the whole rest on every call made repeated
        // searches quadratic. Only a miss needs the count.
        std::int64_t found = Search(false, start, n, end);
        if (found != kNotFound) return found;
        n -= (end - start) - CountSet(start, end);
    }
    // Past the bit count every position is clear.
    std::uint64_t from = std::max(start, bits_);
    // Comparing n with the remaining distance avoids the overflow that from + n could produce.
    if (from >= limit || n >= limit - from) return kNotFound;
    return static_cast<std::int64_t>(from + n);
}

std::uint64_t Bitmap::CountSet(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, bits_);
    if (from >= to) return 0;
    const std::uint8_t* bytes = Bytes();
    std::uint64_t count = 0;
    std::uint64_t i = from;
    for (; i < to && i % 8 != 0; ++i) count += (bytes[i / 8] >> (i % 8)) & 1u;
    for (; to - i >= 8; i += 8) count += kPopCount[bytes[i / 8]];
    for (; i < to; ++i) count += (bytes[i / 8] >> (i % 8)) & 1u;
    return count;
}

// Claims a range that must be wholly free. The bounds test subtracts so that start + count cannot
// wrap, and the checks finish before any bit is set.
void Bitmap::MarkRange(std::uint64_t start, std::uint64_t count) {
    if (start > bits_ || count > bits_ - start || CountSet(start, start + count) != 0)
        Raise(msg::AttributeListCorrupted);
    SetRange(start, start + count, true);
}

// Looks through at most the given number of words, counting the one that holds start. kNotFound
// may therefore just mean that it gave up, and the caller has to search further another way.
std::int64_t Bitmap::FindNear(std::uint64_t start, std::uint64_t n, unsigned words) const {
    if (start >= bits_ || words == 0) return kNotFound;
    std::size_t w = static_cast<std::size_t>(start / 32);
    std::uint32_t word = words_[w] & (~0u << (start % 32));
    for (unsigned seen = 1;; ++seen) {
        const unsigned c = PopCount32(word);
        if (n < c) {
            // Each round removes the lowest set bit: 10110 in binary with n = 1 becomes 10100,
            // whose lowest set bit is 2.
            for (; n > 0; --n) word &= word - 1;
            // Bits past the count are clear, so this lies inside.
            return static_cast<std::int64_t>(w * 32 + static_cast<unsigned>(std::countr_zero(word)));
        }
        n -= c;
        if (seen >= words || ++w >= words_.size()) return kNotFound;
        word = words_[w];
    }
}

// ---- PackedArray ----

unsigned PackedArray::WidthFor(std::uint64_t maxValue) {
    return maxValue <= 1 ? 1 : static_cast<unsigned>(std::bit_width(maxValue));
}

void PackedArray::Resize(std::uint64_t count, std::uint64_t maxValue) {
    // With no entries or only zeros to hold, no storage is kept, but count_ is still recorded.
    if (count == 0 || maxValue == 0) {
        std::vector<std::uint64_t>().swap(data_);
        width_ = 0;
        mask_ = 0;
        maxValue_ = 0;
        count_ = count;
        return;
    }
    unsigned width = WidthFor(maxValue);
    std::uint64_t bits;
    // The product is checked before use, since a wrapped bit count would allocate too little. The
    // size leaves at least one word beyond what the values fill: 100 values of 10 bits need 16
    // words and get 17.
    if (__builtin_mul_overflow(count, std::uint64_t{width}, &bits) || bits / 64 + 2 > data_.max_size())
        Raise(msg::NotEnoughMemory);
    if (count != count_ || maxValue != maxValue_ || data_.empty()) {
        std::vector<std::uint64_t> fresh(bits / 64 + 2);
        data_.swap(fresh);
    } else {
        std::fill(data_.begin(), data_.end(), 0u);
    }
    count_ = count;
    maxValue_ = maxValue;
    width_ = width;
    // Shifting a 64-bit value by 64 is undefined, so the full width has its own mask.
    mask_ = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
}

void PackedArray::RaiseGet() const { Raise(count_ == 0 ? msg::GetFromEmptyArray : msg::InvalidIndexToGet); }

void PackedArray::RaiseSet(std::uint64_t i) const {
    if (i >= count_) Raise(count_ == 0 ? msg::SetInEmptyArray : msg::InvalidIndexToSet);
    Raise(msg::InvalidValueToSet);
}

// ---- RankIndex ----

void RankIndex::Build(const Bitmap& bitmap) {
    bitmap_ = &bitmap;
    walkValid_ = false;
    countValid_ = false;
    const std::uint64_t bits = bitmap.BitCount();
    std::uint64_t total = bitmap.CountSet(0, bits);
    const std::uint64_t d = bits % kChunk;
    if (d != 0 && bitmap.CountSet(bits - d, bits) == d) total += kChunk - d;

    // One entry for zero and one for a possible partial chunk: with chunks of 128, 300 bits give 4
    // entries, the last covering bits 256 to 299.
    const std::uint64_t entries = bits / kChunk + 2;
    prefix_.Resize(entries, total);
    std::uint64_t sum = 0;
    prefix_.Set(0, 0);
    for (std::uint64_t k = 1; k < entries; ++k) {
        std::uint64_t from = kChunk * (k - 1);
        if (from < bits) {
            std::uint64_t to = std::min(kChunk * k, bits);
            std::uint64_t c = bitmap.CountSet(from, to);
            sum += c == to - from ? kChunk : c;
        }
        prefix_.Set(k, sum);
    }
}

// Set bits of [a, b), a range inside a few chunks: whole empty or whole full
// chunks are answered from the index, the rest counted bit by bit.
std::uint64_t RankIndex::Window(std::uint64_t a, std::uint64_t b) const {
    std::uint64_t hi = (b + kChunk - 1) / kChunk;
    std::uint64_t lo = a / kChunk;
    std::uint64_t f = prefix_.Get(hi);
    std::uint64_t g = prefix_.Get(lo);
    if (f == g) return 0;
    if (f - g == kChunk * (hi - lo)) return b - a;
    return bitmap_->CountSet(a, b);
}

// Entries up to bit count / 128 count whole chunks only, so they are exact.
std::uint64_t RankIndex::Rank(std::uint64_t pos) const {
    const std::uint64_t k = pos / kChunk;
    std::uint64_t count = prefix_.Get(k);
    const std::uint32_t* words = bitmap_->Words();
    std::uint64_t w = k * (kChunk / 32);
    for (; w < pos / 32; ++w) count += PopCount32(words[w]);
    if (pos % 32 != 0) count += PopCount32(words[w] & ((1u << (pos % 32)) - 1));
    return count;
}

std::uint64_t RankIndex::CountSet(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, bitmap_->BitCount());
    if (from >= to) return 0;
    return Rank(to) - Rank(from);
}

std::int64_t RankIndex::FindSet(std::uint64_t start, std::uint64_t n) const {
    const std::uint64_t bits = bitmap_->BitCount();
    if (start >= bits) return kNotFound;
    // The part of a chunk before the next boundary is settled first, so the search below can work
    // on whole chunks.
    if (start % kChunk != 0) {
        std::uint64_t boundary = std::min((start / kChunk + 1) * kChunk, bits);
        std::uint64_t c = Window(start, boundary);
        if (n < c) {
            if (c == boundary - start) return static_cast<std::int64_t>(start + n);
            return bitmap_->Find(start, n, bits);
        }
        n -= c;
        start = boundary;
        if (start >= bits) return kNotFound;
    }
    // Whole chunks through the prefix counts, the final partial one directly.
    const std::uint64_t full = bits / kChunk;
    std::uint64_t s = start / kChunk;
    std::uint64_t base = prefix_.Get(s);
    if (s < full && prefix_.Get(full) - base > n) {
        // Finds the last chunk whose entry is not above n + base. With entries 0, 100, 150, 278
        // and n = 160 from the start, that is chunk 2 with m = 10; the chunk is full, so the
        // answer is 256 + 10 = 266.
        std::uint64_t low = s, high = full;
        while (low < high) {
            // Rounding up is what ends the loop: with high one above low, rounding down would set
            // low to itself forever.
            std::uint64_t r = (low + high + 1) / 2;
            if (n + base < prefix_.Get(r))
                high = r - 1;
            else
                low = r;
        }
        std::uint64_t a = low;
        std::uint64_t m = n + base - prefix_.Get(a);
        if (prefix_.Get(a + 1) - prefix_.Get(a) == kChunk) return static_cast<std::int64_t>(kChunk * a + m);
        return bitmap_->Find(kChunk * a, m, bits);
    }
    if (s < full) n -= prefix_.Get(full) - base;
    return bitmap_->Find(std::max(start, full * kChunk), n, bits);
}

// Keeps the position and its count besides returning it; Build drops them because they belong to
// the old bits.
std::uint64_t RankIndex::CountBeforeSearch(std::uint64_t pos) const {
    pos = std::min(pos, bitmap_->BitCount());
    countAnswer_ = Rank(pos);
    countPos_ = pos;
    countValid_ = true;
    return countAnswer_;
}

std::int64_t RankIndex::Select(std::uint64_t n) const {
    // A copy asks for its clusters in disk order: the next one is usually a
    // few bits on. Four words reach past any chunk the search would skip.
    constexpr unsigned kWalkWords = 4;
    // walkPos_ is the position of set bit number walkRank_. If rank 10 lies at 40, a request for
    // 12 looks from 41 on and skips one. A smaller n, or a miss nearby, goes through the full
    // index search.
    if (walkValid_ && n >= walkRank_) {
        if (n == walkRank_) return static_cast<std::int64_t>(walkPos_);
        const std::int64_t found = bitmap_->FindNear(walkPos_ + 1, n - walkRank_ - 1, kWalkWords);
        if (found != kNotFound) {
            walkPos_ = static_cast<std::uint64_t>(found);
            walkRank_ = n;
            return found;
        }
    }
    const std::int64_t found = FindSet(0, n);
    if (found != kNotFound) {
        walkValid_ = true;
        walkPos_ = static_cast<std::uint64_t>(found);
        walkRank_ = n;
    }
    return found;
}

// Mirrors FindSet with clear counts, except that positions past the bit count are clear, so a miss
// occurs only when the answer would not fit a signed 64-bit number.
std::int64_t RankIndex::FindClear(std::uint64_t start, std::uint64_t n) const {
    const std::uint64_t bits = bitmap_->BitCount();
    const auto beyond = [](std::uint64_t from, std::uint64_t k) -> std::int64_t {
        if (k > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - from) return kNotFound;
        return static_cast<std::int64_t>(from + k);
    };
    if (start >= bits) return beyond(start, n);
    if (start % kChunk != 0) {
        std::uint64_t boundary = std::min((start / kChunk + 1) * kChunk, bits);
        std::uint64_t c = (boundary - start) - Window(start, boundary);
        if (n < c) {
            if (c == boundary - start) return static_cast<std::int64_t>(start + n);
            return bitmap_->FindClear(start, n, boundary);
        }
        n -= c;
        start = boundary;
        if (start >= bits) return beyond(start, n);
    }
    const std::uint64_t full = bits / kChunk;
    std::uint64_t s = start / kChunk;
    std::uint64_t base = ClearEntry(s);
    if (s < full && ClearEntry(full) - base > n) {
        std::uint64_t low = s, high = full;
        while (low < high) {
            std::uint64_t r = (low + high + 1) / 2;
            if (n + base < ClearEntry(r))
                high = r - 1;
            else
                low = r;
        }
        std::uint64_t a = low;
        std::uint64_t m = n + base - ClearEntry(a);
        // Equal entries mean the chunk has no set bit, so the position follows by plain addition.
        if (prefix_.Get(a + 1) == prefix_.Get(a)) return static_cast<std::int64_t>(kChunk * a + m);
        return bitmap_->FindClear(kChunk * a, m, kChunk * (a + 1));
    }
    if (s < full) n -= ClearEntry(full) - base;
    return bitmap_->FindClear(std::max(start, full * kChunk), n, std::numeric_limits<std::int64_t>::max());
}

}  // namespace resizer
