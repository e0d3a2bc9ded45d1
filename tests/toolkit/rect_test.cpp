/*
 * Checks rectangle arithmetic, the streamed form of a rectangle and the algebra of clip regions.
 * Expected values are written out by hand, and regions are compared as areas, whatever order they
 * were built in.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/clip_region.h"
#include "toolkit/rect.h"
#include "toolkit/stream.h"

namespace rect_test {

namespace {

TEST(Rect, OperationsFromTheTable) {
    struct Case {
        const char* what;
        FXRect got;
        FXRect want;
    };
    // The four sides go left, right, top, bottom: growing 10, 10, 10, 10 by 1, 2, 3, 4 gives x 9,
    // y 7, width 10 + 1 + 2 and height 10 + 3 + 4. The binary operators differ from the assigning
    // ones: + counts an empty rectangle's corner, and * can leave a negative size, here 15 - 20 =
    // -5.
    const Case cases[] = {
        {"disjoint intersection is all zero", FXRect(10, 10, 5, 5) *= FXRect(20, 20, 5, 5), FXRect(0, 0, 0, 0)},
        {"overlapping intersection", FXRect(0, 0, 10, 10) *= FXRect(5, 6, 10, 10), FXRect(5, 6, 5, 4)},
        {"union with an empty other", FXRect(3, 4, 5, 6) += FXRect(0, 0, 0, 0), FXRect(3, 4, 5, 6)},
        {"union of an empty this", FXRect(0, 0, 0, 0) += FXRect(3, 4, 5, 6), FXRect(3, 4, 5, 6)},
        {"union bounds both", FXRect(0, 0, 2, 2) += FXRect(5, 5, 1, 1), FXRect(0, 0, 6, 6)},
        {"grow by four sides", FXRect(10, 10, 10, 10).grow(1, 2, 3, 4), FXRect(9, 7, 13, 17)},
        {"grow by one", FXRect(10, 10, 10, 10).grow(2), FXRect(8, 8, 14, 14)},
        {"grow by two", FXRect(10, 10, 10, 10).grow(1, 2), FXRect(9, 8, 12, 14)},
        {"shrink by four sides", FXRect(9, 7, 13, 17).shrink(1, 2, 3, 4), FXRect(10, 10, 10, 10)},
        {"binary union counts empty ones", FXRect(0, 0, 0, 0) + FXRect(3, 4, 5, 6), FXRect(0, 0, 8, 10)},
        {"binary intersection keeps what is left", FXRect(10, 10, 5, 5) * FXRect(20, 20, 5, 5),
         FXRect(20, 20, -5, -5)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Rect, StreamsAsFourTwoByteValues) {
    FXMemoryStream out;
    out.open(STREAM_SAVE, nullptr, 1);
    out << FXRect(1, -2, 300, 4);
    EXPECT_EQ(out.getPosition(), 8u);
    // Low byte first: -2 is fe ff, and 300, or 0x012c, is 2c 01.
    const uint8_t want[8] = {1, 0, 0xfe, 0xff, 0x2c, 1, 4, 0};
    EXPECT_EQ(std::memcmp(out.data(), want, 8), 0);
    FXMemoryStream in;
    // Reads straight from the memory of out, which must stay alive as long as in is used.
    in.open(STREAM_LOAD, const_cast<uint8_t*>(out.data()), 8);
    FXRect back;
    in >> back;
    EXPECT_EQ(back, FXRect(1, -2, 300, 4));
}

TEST(ClipRegion, Algebra) {
    const FXClipRegion box(0, 0, 10, 10);
    // The right edge is exclusive: a width of 10 from 0 holds x 0 to 9.
    EXPECT_FALSE(box.contains(10, 5));
    EXPECT_TRUE(box.contains(9, 5));
    EXPECT_TRUE(FXClipRegion(0, 0, 0, 5).isEmpty());

    FXClipRegion ab(0, 0, 10, 10), ba(20, 0, 5, 30);
    ab += FXClipRegion(20, 0, 5, 30);
    ba += FXClipRegion(0, 0, 10, 10);
    EXPECT_TRUE(ab == ba);
    EXPECT_FALSE(ab != ba);
    EXPECT_TRUE((ab - ab).isEmpty());

    FXRect bounds;
    ab.bounds(bounds);
    EXPECT_EQ(bounds, FXRect(0, 0, 25, 30));
    // bounds still holds the earlier result, so the zeros show that an empty region writes its
    // output too.
    FXClipRegion().bounds(bounds);
    EXPECT_EQ(bounds, FXRect(0, 0, 0, 0));

    const FXClipRegion left(0, 0, 10, 10), right(5, 0, 10, 10);
    EXPECT_TRUE(left * right == FXClipRegion(5, 0, 5, 10));
    // The shared columns 5 to 9 drop out, leaving 0 to 4 and 10 to 14.
    EXPECT_TRUE((left ^ right) == FXClipRegion(0, 0, 5, 10) + FXClipRegion(10, 0, 5, 10));
    FXClipRegion moved(left);
    moved.offset(3, 4);
    // 12, 13 is the last point of the moved box: 9 + 3 and 9 + 4.
    EXPECT_TRUE(moved.contains(12, 13));
    EXPECT_FALSE(moved.contains(2, 3));
    EXPECT_TRUE(left.contains(2, 3));  // the copy is its own
}

}  // namespace

}  // namespace rect_test
