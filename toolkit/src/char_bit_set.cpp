/*
 * Keeps a set of characters as one bit per code from 0 to 255, changed by whole strings and saved
 * word by word in the order load reads back.
 */
#include "toolkit/char_bit_set.h"

#include "toolkit/stream.h"

FXCharBitSet& FXCharBitSet::assign(const FXWString& text) {
    for (uint32_t& word : words_) word = 0;
    return add(text);
}

FXCharBitSet& FXCharBitSet::add(const FXWString& text) {
    for (int32_t i = 0; i < text.length(); ++i) {
        char16_t unit = text.charAt(i);
        // Bits 5 to 7 pick the word and bits 0 to 4 the bit: 'A' (65) is bit 1 of word 2. Higher
        // bits are ignored, so U+0141 shares that bit.
        words_[(unit >> 5) & 7] |= 1u << (unit & 31);
    }
    return *this;
}

FXCharBitSet& FXCharBitSet::remove(const FXWString& text) {
    for (int32_t i = 0; i < text.length(); ++i) {
        char16_t unit = text.charAt(i);
        words_[(unit >> 5) & 7] &= ~(1u << (unit & 31));
    }
    return *this;
}

// Ascending and without duplicates; code 0 is left out even when its bit is set.
FXWString FXCharBitSet::toString() const {
    FXWString result;
    for (char16_t unit = 1; unit < 256; ++unit)
        if (has(unit)) result.append(unit);
    return result;
}

void FXCharBitSet::save(FXStream& store) const {
    for (uint32_t word : words_) store.save(word);
}

void FXCharBitSet::load(FXStream& store) {
    for (uint32_t& word : words_) store.load(word);
}
