#pragma once
// A set of 256 characters (the text widget's word delimiters); only the low
// 8 bits of a unit count.
#include <cstdint>

#include "toolkit/wstring.h"

class FXStream;

class FXCharBitSet {
public:
    FXCharBitSet() = default;
    explicit FXCharBitSet(const FXWString& text) { add(text); }

    FXCharBitSet& assign(const FXWString& text);
    FXCharBitSet& add(const FXWString& text);
    FXCharBitSet& remove(const FXWString& text);
    bool has(char16_t unit) const { return (words_[(unit >> 5) & 7] >> (unit & 31)) & 1; }
    // The members 1 to 255 in ascending order.
    FXWString toString() const;

    // Eight 32-bit words in order.
    void save(FXStream& store) const;
    void load(FXStream& store);

private:
    uint32_t words_[8] = {};
};
