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
    if (bits == 0) {
        std::vector<std::uint32_t>().swap(words_);
        bits_ = 0;
        return;
    }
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
    if (other.bits_ != bits_) Resize(other.bits_);
    // A truncated bitmap keeps its old words: copy only those its bits need.
    const std::size_t words = static_cast<std::size_t>((bits_ + 31) / 32);
    std::copy_n(other.words_.begin(), std::min(words, other.words_.size()), words_.begin());
}

void Bitmap::Truncate(std::uint64_t n) {
    if (n > bits_) Raise(msg::ShrinkOnlyShrinks);
    if (n % 32 != 0) words_[n / 32] &= (1u << (n % 32)) - 1;
    for (std::uint64_t w = (n + 31) / 32; w < words_.size(); ++w) words_[w] = 0;
    bits_ = n;
}

void Bitmap::RaiseInvalidIndex() { Raise(msg::InvalidBitmapIndex); }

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
        if (shift >= 64) break;
        out |= shift >= 0 ? word << shift : word >> -shift;
    }
    if (bits - start < 64) out &= (std::uint64_t{1} << (bits - start)) - 1;
    return out;
}

void Bitmap::Set(std::uint64_t i, bool value) {
    if (i >= bits_) Raise(msg::InvalidBitmapIndex);
    if (value)
        words_[i / 32] |= 1u << (i % 32);
    else
        words_[i / 32] &= ~(1u << (i % 32));
}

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
    const std::uint8_t flip = wantSet ? 0x00 : 0xFF;
    std::uint64_t pos = start;
    while (pos < end) {
        if (pos % 8 == 0 && end - pos >= 8) {
            std::uint8_t b = bytes[pos / 8] ^ flip;
            std::uint64_t c = kPopCount[b];
            if (c <= n) {
                n -= c;
                pos += 8;
                continue;
            }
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

void Bitmap::MarkRange(std::uint64_t start, std::uint64_t count) {
    if (start > bits_ || count > bits_ - start || CountSet(start, start + count) != 0)
        Raise(msg::AttributeListCorrupted);
    SetRange(start, start + count, true);
}

// ---- PackedArray ----

unsigned PackedArray::WidthFor(std::uint64_t maxValue) {
    return maxValue <= 1 ? 1 : static_cast<unsigned>(std::bit_width(maxValue));
}

void PackedArray::Resize(std::uint64_t count, std::uint64_t maxValue) {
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
    mask_ = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
}

std::uint64_t PackedArray::Get(std::uint64_t i) const {
    if (i >= count_) Raise(count_ == 0 ? msg::GetFromEmptyArray : msg::InvalidIndexToGet);
    if (width_ == 0) return 0;
    std::uint64_t bit = i * width_;
    std::uint64_t k = bit / 64;
    unsigned s = bit % 64;
    std::uint64_t v = data_[k] >> s;
    if (s != 0) v |= data_[k + 1] << (64 - s);
    return v & mask_;
}

void PackedArray::Set(std::uint64_t i, std::uint64_t value) {
    if (i >= count_) Raise(count_ == 0 ? msg::SetInEmptyArray : msg::InvalidIndexToSet);
    if (value > maxValue_) Raise(msg::InvalidValueToSet);
    if (width_ == 0) return;
    std::uint64_t bit = i * width_;
    std::uint64_t k = bit / 64;
    unsigned s = bit % 64;
    data_[k] = (data_[k] & ~(mask_ << s)) | (value << s);
    if (s != 0 && s + width_ > 64) {
        unsigned r = 64 - s;
        data_[k + 1] = (data_[k + 1] & ~(mask_ >> r)) | (value >> r);
    }
}

// ---- RankIndex ----

void RankIndex::Build(const Bitmap& bitmap) {
    bitmap_ = &bitmap;
    const std::uint64_t bits = bitmap.BitCount();
    std::uint64_t total = bitmap.CountSet(0, bits);
    const std::uint64_t d = bits % kChunk;
    if (d != 0 && bitmap.CountSet(bits - d, bits) == d) total += kChunk - d;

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

std::uint64_t RankIndex::CountSet(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, bitmap_->BitCount());
    if (from >= to) return 0;
    if (to - from < kChunk) return Window(from, to);
    std::uint64_t head = 0, tail = 0;
    std::uint64_t firstBoundary = (from + kChunk - 1) / kChunk;
    if (from % kChunk != 0) head = Window(from, firstBoundary * kChunk);
    if (to % kChunk != 0) tail = Window(to / kChunk * kChunk, to);
    return head + tail + prefix_.Get(to / kChunk) - prefix_.Get(firstBoundary);
}

std::int64_t RankIndex::FindSet(std::uint64_t start, std::uint64_t n) const {
    const std::uint64_t bits = bitmap_->BitCount();
    if (start >= bits) return kNotFound;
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
        std::uint64_t low = s, high = full;
        while (low < high) {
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
        if (prefix_.Get(a + 1) == prefix_.Get(a)) return static_cast<std::int64_t>(kChunk * a + m);
        return bitmap_->FindClear(kChunk * a, m, kChunk * (a + 1));
    }
    if (s < full) n -= ClearEntry(full) - base;
    return bitmap_->FindClear(std::max(start, full * kChunk), n, std::numeric_limits<std::int64_t>::max());
}

}  // namespace resizer
