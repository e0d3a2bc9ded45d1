// Bitmaps, packed arrays and the rank index: the stated facts, the error
// records, and the index's answers against a plain walk over random maps.
#include "resizer/bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "resizer/errors.h"

namespace bitmap_test {

using namespace resizer;

namespace {

const MessageRecord* ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.record();
    }
    return nullptr;
}

std::int64_t NaiveFind(const Bitmap& b, bool set, std::uint64_t start, std::uint64_t n, std::uint64_t limit) {
    for (std::uint64_t i = start; i < limit; ++i) {
        bool bit = i < b.BitCount() ? b.Get(i) : false;
        if (bit == set && n-- == 0) return static_cast<std::int64_t>(i);
    }
    return kNotFound;
}

}  // namespace

TEST(Bitmap, SetGetRangeAndBounds) {
    Bitmap b(70);
    b.SetRange(3, 67, true);
    EXPECT_EQ(b.CountSet(0, 70), 64u);
    EXPECT_FALSE(b.Get(2));
    EXPECT_TRUE(b.Get(3));
    EXPECT_TRUE(b.Get(66));
    EXPECT_FALSE(b.Get(67));
    b.SetRange(10, 10, false);  // empty range: nothing
    EXPECT_EQ(b.CountSet(0, 70), 64u);
    EXPECT_EQ(ErrorOf([&] { b.Get(70); }), &msg::InvalidBitmapIndex);
    EXPECT_EQ(ErrorOf([&] { b.Set(70); }), &msg::InvalidBitmapIndex);
    EXPECT_EQ(ErrorOf([&] { b.SetRange(60, 71, true); }), &msg::InvalidBitmapIndex);
    EXPECT_EQ(b.Words()[2] >> 6, 0u) << "bits past the count stay clear";
}

TEST(Bitmap, ResizeClearsAndResizeZeroFrees) {
    Bitmap b(40);
    b.SetRange(0, 40, true);
    b.Resize(40);
    EXPECT_EQ(b.CountSet(0, 40), 0u);
    b.Resize(0);
    EXPECT_EQ(b.BitCount(), 0u);
    EXPECT_EQ(b.WordCount(), 0u);
}

TEST(Bitmap, TruncateShrinksOnly) {
    Bitmap b(64);
    b.SetRange(0, 64, true);
    b.Truncate(64);
    EXPECT_EQ(b.CountSet(0, 64), 64u) << "to the current size changes nothing";
    EXPECT_EQ(ErrorOf([&] { b.Truncate(65); }), &msg::ShrinkOnlyShrinks);
    b.Truncate(37);
    EXPECT_EQ(b.BitCount(), 37u);
    EXPECT_EQ(b.Words()[1], (1u << 5) - 1) << "dropped bits are cleared";
    Bitmap copy;
    copy.Assign(b);
    EXPECT_EQ(copy.CountSet(0, 37), 37u);
    // A bitmap cut to fewer words than it keeps copies only what its bits need.
    Bitmap wide(200);
    wide.SetRange(0, 200, true);
    wide.Truncate(37);
    Bitmap narrow;
    narrow.Assign(wide);
    EXPECT_EQ(narrow.WordCount(), 2u);
    EXPECT_EQ(narrow.CountSet(0, 37), 37u);
}

TEST(Bitmap, FindAndFindClear) {
    Bitmap b(10);
    b.SetRange(0, 10, true);
    EXPECT_EQ(b.FindClear(3, 2, 20), 12) << "positions past the end count as clear";
    EXPECT_EQ(b.FindClear(3, 10, 20), kNotFound);
    EXPECT_EQ(b.FindClear(20, 0, 20), kNotFound);

    Bitmap c(100);
    c.Set(17);
    c.Set(40);
    c.Set(99);
    EXPECT_EQ(c.Find(0, 0, 100), 17) << "n = 0 is the first set bit";
    EXPECT_EQ(c.Find(17, 0, 100), 17);
    EXPECT_EQ(c.Find(18, 1, 100), 99);
    EXPECT_EQ(c.Find(18, 1, 99), kNotFound) << "limit is exclusive";
    EXPECT_EQ(c.Find(0, 3, 1000), kNotFound);
}

TEST(Bitmap, MarkRangeRefusesUsedOrOutsideBitsAndChangesNothing) {
    Bitmap b(50);
    b.Set(20);
    EXPECT_EQ(ErrorOf([&] { b.MarkRange(10, 15); }), msg::AttributeListCorrupted);
    EXPECT_EQ(b.CountSet(0, 50), 1u);
    EXPECT_EQ(ErrorOf([&] { b.MarkRange(45, 6); }), msg::AttributeListCorrupted);
    EXPECT_EQ(b.CountSet(0, 50), 1u);
    b.MarkRange(21, 29);
    EXPECT_EQ(b.CountSet(0, 50), 30u);
}

TEST(PackedArray, WidthsValuesAndErrors) {
    PackedArray a;
    a.Resize(10, 1);
    EXPECT_EQ(a.Width(), 1u);
    a.Resize(10, 2);
    EXPECT_EQ(a.Width(), 2u);
    a.Resize(1000, 100000);  // 17 bits: elements straddle words
    EXPECT_EQ(a.Width(), 17u);
    for (std::uint64_t i = 0; i < 1000; ++i) a.Set(i, (i * 7919) % 100001);
    for (std::uint64_t i = 0; i < 1000; ++i) ASSERT_EQ(a.Get(i), (i * 7919) % 100001) << i;
    EXPECT_EQ(ErrorOf([&] { a.Get(1000); }), &msg::InvalidIndexToGet);
    EXPECT_EQ(ErrorOf([&] { a.Set(1000, 1); }), &msg::InvalidIndexToSet);
    EXPECT_EQ(ErrorOf([&] { a.Set(0, 100001); }), &msg::InvalidValueToSet);

    PackedArray empty;
    EXPECT_EQ(ErrorOf([&] { empty.Get(0); }), &msg::GetFromEmptyArray);
    EXPECT_EQ(ErrorOf([&] { empty.Set(0, 0); }), &msg::SetInEmptyArray);

    PackedArray zero;
    zero.Resize(3, 0);  // no storage, every value 0
    EXPECT_EQ(zero.Count(), 3u);
    EXPECT_EQ(zero.Get(2), 0u);

    PackedArray huge;
    EXPECT_EQ(ErrorOf([&] { huge.Resize(std::uint64_t{1} << 60, 1u << 20); }), msg::NotEnoughMemory);
}

TEST(RankIndex, PartialLastChunkThatIsFullCountsAs128) {
    Bitmap b(200);
    b.Set(5);
    b.Set(100);
    b.SetRange(128, 200, true);
    RankIndex index;
    index.Build(b);
    const std::uint64_t c0 = 2;
    ASSERT_GE(index.EntryCount(), 3u);
    EXPECT_EQ(index.Entry(0), 0u);
    EXPECT_EQ(index.Entry(1), c0);
    EXPECT_EQ(index.Entry(2), c0 + 128);
    for (std::uint64_t k = 3; k < index.EntryCount(); ++k) EXPECT_EQ(index.Entry(k), c0 + 128);
    EXPECT_EQ(index.CountSet(0, 1000), 74u) << "the phantom bits are never counted";
    EXPECT_EQ(index.FindSet(129, 70), 199);
    EXPECT_EQ(index.FindSet(129, 71), kNotFound);
    EXPECT_EQ(index.FindClear(120, 8), 200) << "past the end is clear";
    EXPECT_EQ(index.FindClear(300, 4), 304);
}

// The index must answer exactly what a plain walk answers, on maps dense,
// sparse, full and empty, with sizes on and off chunk boundaries.
TEST(RankIndex, AgreesWithAPlainWalk) {
    std::mt19937 random(12345);
    for (std::uint64_t bits : {1u, 127u, 128u, 129u, 1000u, 4096u, 5003u}) {
        for (int density : {0, 3, 50, 97, 100}) {
            Bitmap b(bits);
            for (std::uint64_t i = 0; i < bits; ++i)
                if (static_cast<int>(random() % 100) < density) b.Set(i);
            // Runs of whole chunks too.
            if (bits > 600 && density == 50) b.SetRange(256, 512, true);
            RankIndex index;
            index.Build(b);
            for (int probe = 0; probe < 200; ++probe) {
                std::uint64_t from = random() % (bits + 10);
                std::uint64_t to = from + random() % (bits + 10);
                std::uint64_t n = random() % 300;
                SCOPED_TRACE(testing::Message() << "bits " << bits << " density " << density << " from " << from
                                                << " to " << to << " n " << n);
                ASSERT_EQ(index.CountSet(from, to), b.CountSet(from, to));
                ASSERT_EQ(index.FindSet(from, n), NaiveFind(b, true, from, n, bits));
                ASSERT_EQ(index.FindClear(from, n), NaiveFind(b, false, from, n, from + n + bits + 1));
                ASSERT_EQ(b.Find(from, n, to), NaiveFind(b, true, from, n, std::min<std::uint64_t>(to, bits)));
                ASSERT_EQ(b.FindClear(from, n, to), NaiveFind(b, false, from, n, to));
            }
        }
    }
}

// Select and CountBefore remember their last answer and walk on from it: a
// walk in order, one with gaps and jumps back, and the map's ends must give
// what a fresh search gives, also after the map changed and was rebuilt.
TEST(RankIndex, WalksInOrderAgreeWithSearches) {
    std::mt19937 random(777);
    for (std::uint64_t bits : {1u, 31u, 32u, 127u, 128u, 129u, 4096u, 5003u}) {
        for (int density : {0, 2, 60, 100}) {
            Bitmap b(bits);
            for (std::uint64_t i = 0; i < bits; ++i)
                if (static_cast<int>(random() % 100) < density) b.Set(i);
            // A long free gap, so a walk must fall back to the search.
            if (bits > 1000) b.SetRange(200, 900, false);
            RankIndex index;
            index.Build(b);
            const std::uint64_t total = b.CountSet(0, bits);
            SCOPED_TRACE(testing::Message() << "bits " << bits << " density " << density);
            // In order, through the end and one past it.
            for (std::uint64_t n = 0; n <= total; ++n)
                ASSERT_EQ(index.Select(n), NaiveFind(b, true, 0, n, bits)) << "n " << n;
            for (std::uint64_t pos = 0; pos <= bits + 2; ++pos)
                ASSERT_EQ(index.CountBefore(pos), b.CountSet(0, pos)) << "pos " << pos;
            // Steps forward and back of every size.
            for (int probe = 0; probe < 300; ++probe) {
                const std::uint64_t n = random() % (total + 2);
                ASSERT_EQ(index.Select(n), NaiveFind(b, true, 0, n, bits)) << "n " << n;
                const std::uint64_t pos = random() % (bits + 3);
                ASSERT_EQ(index.CountBefore(pos), b.CountSet(0, pos)) << "pos " << pos;
                const std::uint64_t near = pos + random() % 70;
                ASSERT_EQ(index.CountBefore(near), b.CountSet(0, near)) << "pos " << near;
            }
        }
    }
    // A rebuilt index forgets the walk of the map as it was.
    Bitmap b(300);
    b.SetRange(0, 300, true);
    RankIndex index;
    index.Build(b);
    EXPECT_EQ(index.Select(150), 150);
    EXPECT_EQ(index.CountBefore(150), 150u);
    b.SetRange(0, 100, false);
    index.Build(b);
    EXPECT_EQ(index.Select(150), 250);
    EXPECT_EQ(index.CountBefore(151), 51u);
    EXPECT_EQ(index.Select(200), kNotFound);
}

}  // namespace bitmap_test
