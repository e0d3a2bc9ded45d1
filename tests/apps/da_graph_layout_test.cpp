// The graph view's arithmetic: box widths along a line, the shared disk box
// width, the used-space bar.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "diskviews/da_graph_layout.h"

namespace da_graph_layout_test {

using disktools::GraphLineWidths;

int32_t Sum(const std::vector<int32_t>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

TEST(DaGraphLayout, BoxesShareTheLineByWeightAndEndAtItsEdge) {
    // 400 wide, a disk box of 100, weights 1, 1, 2: spare 228, scale 57.
    EXPECT_EQ(GraphLineWidths(400, 100, {1, 1, 2}), (std::vector<int32_t>{81, 81, 138}));

    // A tiny partition beside a huge one (64-bit counts) still gets 24.
    const std::vector<int32_t> tiny = GraphLineWidths(1024, 120, {1, int64_t{6} << 40, 2048});
    ASSERT_EQ(tiny.size(), 3u);
    EXPECT_GE(tiny[0], 24);
    EXPECT_GE(tiny[2], 24);
    EXPECT_EQ(120 + Sum(tiny), 1024);

    // Weights adding up to 0: 24 each, the last the rest.
    EXPECT_EQ(GraphLineWidths(300, 100, {0, 0, 0}), (std::vector<int32_t>{24, 24, 152}));
    // No disk box; a line narrower than its boxes never wraps.
    EXPECT_EQ(GraphLineWidths(200, -1, {1, 3}), (std::vector<int32_t>{68, 132}));
    EXPECT_EQ(GraphLineWidths(50, 40, {5, 5}), (std::vector<int32_t>{24, 0}));
    EXPECT_TRUE(GraphLineWidths(400, 100, {}).empty());
}

TEST(DaGraphLayout, TheDiskBoxWidthGrowsAndNeverShrinks) {
    disktools::GraphResetDiskBoxWidth();
    EXPECT_EQ(disktools::GraphDiskBoxWidth(), 0);
    EXPECT_EQ(disktools::GraphDiskBoxWidth(90), 90);
    EXPECT_EQ(disktools::GraphDiskBoxWidth(70), 90);
    EXPECT_EQ(disktools::GraphDiskBoxWidth(130), 130);
    EXPECT_EQ(disktools::GraphDiskBoxWidth(), 130);
    disktools::GraphResetDiskBoxWidth();
}

TEST(DaGraphLayout, TheUsedSpaceBar) {
    struct Case {
        int32_t box;
        uint64_t count, free;
        int32_t want;
    } const cases[] = {
        {106, 1000, 500, 50},           // half used
        {106, 1000, 0, 100},            // full: the whole inner width
        {106, 0, 0, 0},                 // a count of 0: no bar, no division
        {106, 1000, 1000, 0},           // empty
        {106, 1000, 5000, 0},           // more free than sectors: no wrap
        {4, 1000, 0, 0},                // narrower than the margins
        {106, uint64_t{1} << 40, uint64_t{1} << 39, 50},  // 64-bit counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(disktools::GraphUsedBarWidth(c.box, c.count, c.free), c.want)
            << c.box << " " << c.count << " " << c.free;
}

TEST(DaGraphLayout, LabelLine) {
    auto utf8 = [](const FXWString& s) {
        std::string out;
        s.toUTF8String(out);
        return out;
    };
    EXPECT_EQ(utf8(disktools::GraphLabelLine(FXWString(u"DATA"), u'C')), "DATA (C:)");
    EXPECT_EQ(utf8(disktools::GraphLabelLine(FXWString(), u'C')), "C:");
    EXPECT_EQ(utf8(disktools::GraphLabelLine(FXWString(u"DATA"), 0)), "DATA");
    EXPECT_EQ(utf8(disktools::GraphLabelLine(FXWString(), 0)), "");
}

}  // namespace da_graph_layout_test
