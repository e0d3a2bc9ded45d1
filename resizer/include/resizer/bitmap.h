#pragma once
// Maps of used blocks and the questions every processor asks of them: how
// many are used in a range, and where the n-th used (or free) one lies.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace resizer {

// Number of set bits of every byte value.
constexpr std::array<std::uint8_t, 256> MakePopCountTable() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(std::popcount(i));
    return table;
}
inline constexpr std::array<std::uint8_t, 256> kPopCount = MakePopCountTable();

// Set bits of a word, without a library call on machines whose baseline
// has no population-count instruction.
constexpr unsigned PopCount32(std::uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// Returned by the searches when there is no answer.
inline constexpr std::int64_t kNotFound = -1;

// Bit i lives in word i / 32 at bit i % 32; bits past the count are kept 0.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(std::uint64_t bits) { Resize(bits); }

    std::uint64_t BitCount() const { return bits_; }
    const std::uint32_t* Words() const { return words_.data(); }
    std::uint32_t* Words() { return words_.data(); }
    std::size_t WordCount() const { return words_.size(); }

    // Sets the size and clears every bit; Resize(0) frees the storage.
    void Resize(std::uint64_t bits);
    void Assign(const Bitmap& other);
    // Shrinks to n bits, clearing the dropped ones.
    void Truncate(std::uint64_t n);

    bool Get(std::uint64_t i) const {
        if (i >= bits_) RaiseInvalidIndex();
        return (words_[i / 32] >> (i % 32)) & 1u;
    }
    void Set(std::uint64_t i, bool value = true) {
        if (i >= bits_) RaiseInvalidIndex();
        if (value)
            words_[i / 32] |= 1u << (i % 32);
        else
            words_[i / 32] &= ~(1u << (i % 32));
    }
    // Bits [start, start + 64), bit 0 for position start; positions before 0
    // or past the bit count read as clear.
    std::uint64_t Bits64(std::int64_t start) const;
    void Clear(std::uint64_t i) { Set(i, false); }
    // Sets bits [from, to) to value; nothing when from >= to.
    void SetRange(std::uint64_t from, std::uint64_t to, bool value);

    // Position of the (n + 1)-th set bit at or after start, below
    // min(limit, bit count); kNotFound when none.
    std::int64_t Find(std::uint64_t start, std::uint64_t n, std::uint64_t limit) const;
    // The same for clear bits below limit; positions from the bit count up to
    // limit count as clear.
    std::int64_t FindClear(std::uint64_t start, std::uint64_t n, std::uint64_t limit) const;
    // Set bits in [from, to); to is clamped to the bit count.
    std::uint64_t CountSet(std::uint64_t from, std::uint64_t to) const;
    // Marks [start, start + count) used; every bit must lie inside and be
    // clear, else "Attribute list corrupted" and nothing changes.
    void MarkRange(std::uint64_t start, std::uint64_t count);
    // Position of the (n + 1)-th set bit at or after start when it lies
    // within the first `words` 32-bit words from start's; kNotFound when it
    // lies further or nowhere.
    std::int64_t FindNear(std::uint64_t start, std::uint64_t n, unsigned words) const;

private:
    [[noreturn]] static void RaiseInvalidIndex();
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(words_.data()); }
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(words_.data()); }
    std::int64_t Search(bool wantSet, std::uint64_t start, std::uint64_t n, std::uint64_t end) const;

    std::uint64_t bits_ = 0;
    std::vector<std::uint32_t> words_;
};

// Unsigned integers of one bit width, packed.
class PackedArray {
public:
    PackedArray() = default;

    std::uint64_t Count() const { return count_; }
    unsigned Width() const { return width_; }
    std::uint64_t MaxValue() const { return maxValue_; }

    // With both non-zero: the array holds count values up to maxValue, all 0.
    // With either 0: no storage, width and maxValue 0, the count as given.
    void Resize(std::uint64_t count, std::uint64_t maxValue);
    // Inline: a copy asks these several times per cluster.
    std::uint64_t Get(std::uint64_t i) const {
        if (i >= count_) RaiseGet();
        if (width_ == 0) return 0;
        const std::uint64_t bit = i * width_;
        const std::uint64_t k = bit / 64;
        const unsigned s = bit % 64;
        std::uint64_t v = data_[k] >> s;
        if (s != 0) v |= data_[k + 1] << (64 - s);
        return v & mask_;
    }
    void Set(std::uint64_t i, std::uint64_t value) {
        if (i >= count_ || value > maxValue_) RaiseSet(i);
        if (width_ == 0) return;
        const std::uint64_t bit = i * width_;
        const std::uint64_t k = bit / 64;
        const unsigned s = bit % 64;
        data_[k] = (data_[k] & ~(mask_ << s)) | (value << s);
        if (s != 0 && s + width_ > 64) {
            const unsigned r = 64 - s;
            data_[k + 1] = (data_[k + 1] & ~(mask_ >> r)) | (value >> r);
        }
    }

    // Bits needed for values up to maxValue (1 for 0 and 1).
    static unsigned WidthFor(std::uint64_t maxValue);

private:
    [[noreturn]] void RaiseGet() const;
    [[noreturn]] void RaiseSet(std::uint64_t i) const;

    std::uint64_t count_ = 0;
    unsigned width_ = 0;
    std::uint64_t mask_ = 0;
    std::uint64_t maxValue_ = 0;
    std::vector<std::uint64_t> data_;  // one spare word, so two can always be read
};

// Prefix counts of set bits at every 128-bit chunk boundary of a bitmap. A
// final partial chunk whose bits are all set counts as 128, so a chunk is
// full exactly when its two bounding entries differ by 128.
class RankIndex {
public:
    static constexpr std::uint64_t kChunk = 128;

    // The bitmap is not owned and must stay unchanged while the index is used.
    void Build(const Bitmap& bitmap);

    std::uint64_t Entry(std::uint64_t k) const { return prefix_.Get(k); }
    std::uint64_t EntryCount() const { return prefix_.Count(); }

    // Set bits in [from, min(to, bit count)): the prefix count of each end
    // and the words of its own chunk.
    std::uint64_t CountSet(std::uint64_t from, std::uint64_t to) const;
    // Position of the (n + 1)-th set bit at or after start, kNotFound when none.
    std::int64_t FindSet(std::uint64_t start, std::uint64_t n) const;
    // Position of the (n + 1)-th set bit of the map, kNotFound when none.
    // Walks on from the previous answer when n is at or a little past its
    // own, so that asking in order costs a few words each; anything else
    // searches. Not for use from two threads at once.
    std::int64_t Select(std::uint64_t n) const;
    // Set bits in [0, min(pos, bit count)); counted on from the previous
    // answer when pos is at most 64 bits past the previous call's. Not for
    // use from two threads at once.
    std::uint64_t CountBefore(std::uint64_t pos) const {
        if (countValid_ && pos >= countPos_ && pos - countPos_ <= 64 && pos <= bitmap_->BitCount()) {
            const std::uint32_t* words = bitmap_->Words();
            for (std::uint64_t a = countPos_; a < pos;) {
                const unsigned shift = a % 32;
                const std::uint64_t take = std::min<std::uint64_t>(32 - shift, pos - a);
                std::uint32_t w = words[a / 32] >> shift;
                if (take < 32) w &= (1u << take) - 1;
                countAnswer_ += PopCount32(w);
                a += take;
            }
            countPos_ = pos;
            return countAnswer_;
        }
        return CountBeforeSearch(pos);
    }
    // Position of the (n + 1)-th clear bit at or after start; bits past the
    // end count as clear.
    std::int64_t FindClear(std::uint64_t start, std::uint64_t n) const;

private:
    std::uint64_t Window(std::uint64_t a, std::uint64_t b) const;
    // Set bits in [0, pos), pos at most the bit count.
    std::uint64_t Rank(std::uint64_t pos) const;
    std::uint64_t CountBeforeSearch(std::uint64_t pos) const;
    std::uint64_t ClearEntry(std::uint64_t k) const { return kChunk * k - prefix_.Get(k); }

    const Bitmap* bitmap_ = nullptr;
    PackedArray prefix_;
    // The last answer of Select: the bit at walkPos_ is set bit number walkRank_.
    mutable bool walkValid_ = false;
    mutable std::uint64_t walkPos_ = 0;
    mutable std::uint64_t walkRank_ = 0;
    // The last answer of CountBefore.
    mutable bool countValid_ = false;
    mutable std::uint64_t countPos_ = 0;
    mutable std::uint64_t countAnswer_ = 0;
};

}  // namespace resizer
