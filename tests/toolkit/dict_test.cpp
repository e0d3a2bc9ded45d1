/*
 * Tests the hash dictionary, FXDict with plain pointers as data and FXStringDict with texts:
 * case-blind keys, marked entries, growing and shrinking of the table, walking and the stream
 * form. A walk goes from first() by next() until the position reaches size(), which is the number
 * of slots, while no() counts the entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "toolkit/dict.h"
#include "toolkit/stream.h"
#include "toolkit/string_dict.h"

namespace dict_test {

namespace {

FXWString W(const std::string& text) { return FXWString::fromUTF8(text); }

// insert() returns the text that is in place afterwards, so a caller learns from the result
// whether an earlier entry won.
TEST(Dict, KeysIgnoreCaseAndInsertKeepsTheFirst) {
    FXStringDict dict;
    EXPECT_EQ(FXWString(dict.insert(W("Key"), u"one")), FXWString(u"one"));
    EXPECT_EQ(FXWString(dict.insert(W("KEY"), u"two")), FXWString(u"one"));
    EXPECT_EQ(FXWString(dict.find(W("kEy"))), FXWString(u"one"));
    EXPECT_EQ(dict.key(dict.first()), W("KEY"));
    EXPECT_EQ(dict.find(W("other")), nullptr);
    EXPECT_EQ(dict.no(), 1);
}

// An unmarked replace can't overwrite a marked entry and returns the text it left standing. In the
// other combinations the new text wins.
TEST(Dict, ReplaceFollowsTheMark) {
    FXStringDict dict;
    dict.replace(W("a"), u"user", true);
    EXPECT_EQ(FXWString(dict.replace(W("a"), u"system", false)), FXWString(u"user"));
    dict.replace(W("b"), u"first", false);
    EXPECT_EQ(FXWString(dict.replace(W("b"), u"second", false)), FXWString(u"second"));
    EXPECT_EQ(FXWString(dict.replace(W("b"), u"marked", true)), FXWString(u"marked"));
    // Replacing with the entry's own text copies before it releases.
    EXPECT_EQ(FXWString(dict.replace(W("b"), dict.find(W("b")), true)), FXWString(u"marked"));
}

TEST(Dict, GrowsAtTheFourthEntryAndShrinksBelowATenth) {
    FXDict dict;
    EXPECT_EQ(dict.size(), 4);
    // One is added so that the first tag is not null, which find() also returns for an absent key.
    auto tag = [](int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)); };
    for (int i = 0; i < 3; ++i) dict.insert(W("k" + std::to_string(i)), tag(i));
    EXPECT_EQ(dict.size(), 4);
    dict.insert(W("k3"), tag(3));
    EXPECT_EQ(dict.size(), 8);
    for (int i = 4; i < 60; ++i) dict.insert(W("k" + std::to_string(i)), tag(i));
    const int32_t grown = dict.size();
    EXPECT_EQ(grown, 128);  // 60 entries: 64 slots would be at 94 %
    // 13 of 128 slots is above a tenth; 12 is not.
    int i = 59;
    // Removes from the highest key down and stops with k0 to k12 left and i at 12, so the next
    // removal takes k12. That goes from 13 / 128, about 10.2 %, to 12 / 128, about 9.4 %, and
    // triggers the shrink.
    for (; dict.no() > 13; --i) dict.remove(W("k" + std::to_string(i)));
    EXPECT_EQ(dict.size(), grown);
    dict.remove(W("k" + std::to_string(i)));
    EXPECT_EQ(dict.no(), 12);
    EXPECT_EQ(dict.size(), 32);
    // Shrinking moves the entries to new slots, so positions from before are void, but every
    // remaining key must still be found.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(dict.find(W("k" + std::to_string(k))), tag(k)) << k;
    int32_t walked = 0;
    for (int32_t pos = dict.first(); pos < dict.size(); pos = dict.next(pos)) ++walked;
    EXPECT_EQ(walked, 12);
}

TEST(Dict, RemovedSlotsAreReusedAndWalkedPast) {
    FXStringDict dict;
    dict.insert(W("a"), u"1");
    dict.insert(W("b"), u"2");
    dict.remove(W("a"));
    dict.remove(W("missing"));
    EXPECT_EQ(dict.no(), 1);
    EXPECT_EQ(FXWString(dict.find(W("b"))), FXWString(u"2"));
    int32_t seen = 0;
    for (int32_t pos = dict.first(); pos < dict.size(); pos = dict.next(pos)) ++seen;
    EXPECT_EQ(seen, 1);
    // With a single entry left, stepping back from it gives -1, the end mark for backward walks.
    EXPECT_EQ(dict.prev(dict.last()), -1);
    dict.insert(W("a"), u"3");
    EXPECT_EQ(FXWString(dict.find(W("a"))), FXWString(u"3"));
}

// clear() leaves no slots at all, unlike a new dictionary with its 4. first() then equals size()
// and last() is -1, so walks end at once, and the next insert has to make a table again.
TEST(Dict, ClearedDictionaryTakesNewEntries) {
    FXStringDict dict;
    dict.insert(W("a"), u"1");
    dict.clear();
    EXPECT_EQ(dict.size(), 0);
    EXPECT_EQ(dict.first(), 0);
    EXPECT_EQ(dict.last(), -1);
    EXPECT_EQ(dict.find(W("a")), nullptr);
    dict.remove(W("a"));
    dict.insert(W("b"), u"2");
    EXPECT_EQ(FXWString(dict.find(W("b"))), FXWString(u"2"));
}

// The data pointers are not saved, only keys, marks and the table's layout. That is why both
// dictionaries can be compared position by position, and why no(), not find(), shows that a loaded
// key is there.
TEST(Dict, StreamFormKeepsKeysAndMarks) {
    FXDict dict;
    for (int i = 0; i < 5; ++i) dict.replace(W("key" + std::to_string(i)), nullptr, i % 2 == 1);
    dict.remove(W("key0"));
    FXMemoryStream out;
    out.open(STREAM_SAVE);
    dict.save(out);
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // The buffer now belongs to the test, which reads from it several times below and releases it
    // with std::free() at the end.
    out.takeBuffer(bytes, size);
    const size_t used = out.getPosition();

    FXDict loaded;
    FXMemoryStream in;
    in.open(STREAM_LOAD, bytes, used);
    loaded.load(in);
    EXPECT_EQ(in.status(), STREAM_OK);
    EXPECT_EQ(loaded.size(), dict.size());
    EXPECT_EQ(loaded.no(), 4);
    for (int32_t pos = dict.first(); pos < dict.size(); pos = dict.next(pos)) {
        EXPECT_EQ(loaded.key(pos), dict.key(pos));
        EXPECT_EQ(loaded.mark(pos), dict.mark(pos));
    }
    EXPECT_EQ(loaded.find(W("key3")), nullptr);  // present, without data
    loaded.insert(W("key9"), nullptr);
    EXPECT_EQ(loaded.no(), 5);

    // Damaged forms are refused and change nothing.
    for (size_t cut : {size_t{4}, size_t{9}, used - 1}) {
        FXDict other;
        FXMemoryStream short_in;
        short_in.open(STREAM_LOAD, bytes, cut);
        other.load(short_in);
        EXPECT_NE(short_in.status(), STREAM_OK) << cut;
        // A refused load leaves the new dictionary with its initial 4 slots.
        EXPECT_EQ(other.size(), 4) << cut;
    }
    bytes[0] = 3;  // a table size that is no power of two
    FXDict odd;
    FXMemoryStream odd_in;
    odd_in.open(STREAM_LOAD, bytes, used);
    odd.load(odd_in);
    EXPECT_EQ(odd_in.status(), STREAM_BAD_DATA);
    std::free(bytes);
}

// An empty key counts as a missing one and is fatal even for a lookup, so callers have to rule it
// out beforehand.
TEST(DictDeathTest, EmptyKeysEndTheProgram) {
    FXDict dict;
    EXPECT_DEATH(dict.insert(FXWString(), nullptr), "FXDict::insert: NULL key argument.");
    EXPECT_DEATH(dict.find(FXWString()), "FXDict::find: NULL key argument.");
}

}  // namespace

}  // namespace dict_test
