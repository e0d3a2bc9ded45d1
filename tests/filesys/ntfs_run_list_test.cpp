// The mapping-pair codec and the run table on the run lists NTFS writes.
#include <gtest/gtest.h>

#include <vector>

#include "filesys/ntfs/run_list.h"
#include "runtime/file_object.h"

namespace ntfs_run_list_test {

namespace {

using ntfs::Extent;
using ntfs::kSparseLcn;
using ntfs::RunTable;
using Bytes = std::vector<std::uint8_t>;

// last_vcn is inclusive: 0x18 clusters from VCN 0 end at 0x17, and the empty list gives 0 minus 1,
// all ones. encoded_length is the size after writing the runs again, terminator included, so it
// can be shorter than the list.
struct DecodeCase {
    const char* what;
    Bytes list;
    std::uint64_t last_vcn;
    std::vector<ntfs::Run> runs;
    std::size_t encoded_length;
};

TEST(NtfsRunList, Decodes) {
    // A header byte holds the length's width in its low half and the LCN delta's width in its high
    // half. 0x21 0x18 0x34 0x56 is thus 0x18 clusters at 0x5634, and the delta 0xF0 that follows
    // is -16, giving 0x5624. Fields are little-endian and signed.
    const DecodeCase cases[] = {
        {"one run", {0x21, 0x18, 0x34, 0x56, 0x00}, 0x17, {{0x5634, 0, 0x18}}, 5},
        {"negative delta",
         {0x21, 0x18, 0x34, 0x56, 0x11, 0x10, 0xF0, 0x00},
         0x27,
         {{0x5634, 0, 0x18}, {0x5624, 0x18, 0x10}},
         8},
        {"sparse keeps the previous LCN",
         {0x21, 0x18, 0x34, 0x56, 0x01, 0x08, 0x11, 0x10, 0xF0, 0x00},
         0x2F,
         {{0x5634, 0, 0x18}, {kSparseLcn, 0x18, 8}, {0x5624, 0x20, 0x10}},
         10},
        {"wide fields decode as the minimal form", {0x32, 0x05, 0x00, 0x10, 0x00, 0x00, 0x00}, 4, {{0x10, 0, 5}}, 4},
        {"five-byte positive", {0x51, 0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}, 0, {{0x80000000u, 0, 1}}, 8},
        {"empty", {0x00}, ~std::uint64_t{0}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunTable table;
        EXPECT_EQ(table.Decode(c.list.data(), c.list.size(), 0, c.last_vcn), c.last_vcn);
        EXPECT_EQ(table.runs(), c.runs);
        // For the wide list, 0x32 with 2 + 3 field bytes shrinks to 0x11 0x05 0x10 and the
        // terminator, 4 bytes instead of 7.
        EXPECT_EQ(table.EncodedLength(), c.encoded_length);
    }
}

TEST(NtfsRunList, RefusesMalformedLists) {
    const struct {
        const char* what;
        Bytes list;
        std::uint64_t last_vcn;
    } cases[] = {
        {"negative length", {0x11, 0x80, 0x10, 0x00}, 0},
        {"zero-width length", {0x10, 0x10, 0x00}, 0},
        {"six-byte field", {0x61, 0x01, 1, 2, 3, 4, 5, 6, 0x00}, 0},
        {"fifth byte neither 00 nor FF", {0x51, 0x01, 0, 0, 0, 0x80, 0x01, 0x00}, 0},
        {"LCN below zero", {0x11, 0x01, 0x10, 0x11, 0x01, 0xE0, 0x00}, 1},
        {"no terminator inside the record", {0x21, 0x18, 0x34, 0x56}, 0x17},
        {"one cluster more than the header's range", {0x21, 0x19, 0x34, 0x56, 0x00}, 0x17},
        {"fields past the end", {0x44, 0x01}, 0},
    };
    // Each list breaks one rule. In the LCN case 0x10 plus 0xE0, which is -32, falls below zero;
    // in the range case 0x19 clusters would end at VCN 0x18, past 0x17.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunTable table;
        try {
            table.Decode(c.list.data(), c.list.size(), 0, c.last_vcn);
            ADD_FAILURE() << "decoded";
        } catch (file_error e) {
            EXPECT_EQ(e, fe_corrupt);
        }
        // A refused list must leave no partial result: the LCN case has already passed one good
        // run when the second one fails.
        EXPECT_TRUE(table.empty());
    }
}

TEST(NtfsRunList, FieldWidthsAndEncoding) {
    const struct {
        std::uint32_t value;
        std::uint32_t previous;
        Bytes field;
    } cases[] = {
        {0x80, 0, {0x80, 0x00}},
        {0x7F, 0, {0x7F}},
        {0, 128, {0x80}},
        {0, 129, {0x7F, 0xFF}},
        {0x80000000u, 0, {0x00, 0x00, 0x00, 0x80, 0x00}},
        {0x10, 0x90000010u, {0x00, 0x00, 0x00, 0x70, 0xFF}},
    };
    // A field takes the fewest bytes that keep the sign. 0x80 needs a second byte 0x00, since
    // alone it would read as -128, and -129 becomes 0x7F 0xFF. Differences of 32-bit LCNs can need
    // a fifth byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::uint8_t field[8] = {};
        const unsigned width = ntfs::RunFieldWidth(field, c.value, c.previous);
        ASSERT_EQ(width, c.field.size());
        EXPECT_EQ(Bytes(field, field + width), c.field);
        EXPECT_EQ(ntfs::ReadRunField(field, width, c.previous), c.value);
    }
    RunTable table;
    table.Append(ntfs::Run{0x5634, 0, 0x18});
    // A sparse run is written without an LCN field, so the delta of the next run still counts from
    // 0x5634. The sizes are 4 + 2 + 3 bytes and the terminator, 10 in all.
    table.Append(ntfs::Run{kSparseLcn, 0, 8});
    table.Append(ntfs::Run{0x5624, 0, 0x10});
    std::uint8_t out[16] = {};
    ASSERT_EQ(table.Encode(out), 10u);
    EXPECT_EQ(Bytes(out, out + 10), (Bytes{0x21, 0x18, 0x34, 0x56, 0x01, 0x08, 0x11, 0x10, 0xF0, 0x00}));
    EXPECT_EQ(table.EncodedLength(), 10u);
}

TEST(NtfsRunList, AppendMergesAndSplitCuts) {
    RunTable table = RunTable::FromExtents({Extent{100, 4}, Extent{104, 2}}, 0);
    ASSERT_EQ(table.size(), 2u);         // extents are not merged
    table.Append(ntfs::Run{106, 0, 3});  // continues the last run
    table.Append(ntfs::Run{kSparseLcn, 0, 2});
    table.Append(ntfs::Run{kSparseLcn, 0, 5});  // two sparse runs merge
    table.Append(ntfs::Run{50, 0, 1});
    // The VCNs passed to Append were 0; the table shows each run placed at its end instead: 4,
    // then 4 + 5 = 9, then 9 + 7 = 16.
    EXPECT_EQ(table.runs(), (std::vector<ntfs::Run>{{100, 0, 4}, {104, 4, 5}, {kSparseLcn, 9, 7}, {50, 16, 1}}));
    ASSERT_NE(table.FindRun(8), nullptr);
    EXPECT_EQ(table.FindRun(8)->lcn, 104u);
    // The last run covers VCN 16 alone, so 17 is the first VCN past the table.
    EXPECT_EQ(table.FindRun(17), nullptr);

    RunTable whole = table.Split(4);  // at a run's first VCN: the run moves
    EXPECT_EQ(table.runs(), (std::vector<ntfs::Run>{{100, 0, 4}}));
    EXPECT_EQ(whole.runs().front(), (ntfs::Run{104, 4, 5}));
    RunTable tail = whole.Split(11);  // inside a sparse run: two sparse runs
    EXPECT_EQ(whole.runs(), (std::vector<ntfs::Run>{{104, 4, 5}, {kSparseLcn, 9, 2}}));
    // The cut-off part keeps its VCNs rather than starting again at 0, and its sparse half keeps
    // kSparseLcn where a real run's LCN would advance.
    EXPECT_EQ(tail.runs(), (std::vector<ntfs::Run>{{kSparseLcn, 11, 5}, {50, 16, 1}}));
    RunTable inside = RunTable::FromExtents({Extent{200, 10}}, 0);
    // The cut is 3 clusters in, so the tail starts at LCN 200 + 3 and holds 10 - 3 clusters. Split
    // also shortens the table it is called on, which the next check relies on.
    EXPECT_EQ(inside.Split(3).runs(), (std::vector<ntfs::Run>{{203, 3, 7}}));
    EXPECT_EQ(inside.runs(), (std::vector<ntfs::Run>{{200, 0, 3}}));
}

}  // namespace

}  // namespace ntfs_run_list_test
