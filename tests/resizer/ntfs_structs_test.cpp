// NTFS pieces without a volume: mapping pairs, update sequences, runlists
// and index headers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resizer/bitmap.h"
#include "resizer/ntfs/fs_ntfs.h"

namespace ntfs_structs_test {

using namespace resizer;
using namespace resizer::ntfs;

namespace {

// A non-resident attribute of 64 header bytes followed by the pairs.
std::vector<std::uint8_t> Attribute(const std::vector<std::uint8_t>& pairs, std::uint64_t startVcn = 0) {
    // The pairs are padded with zeros to a multiple of 8: ten bytes give 64 + 16 = 80. Exactly
    // eight bytes get no padding, which lets a test end the attribute in the middle of a pair.
    std::vector<std::uint8_t> a(64 + ((pairs.size() + 7) & ~std::size_t{7}), 0);
    Put32(a.data(), kData);
    Put32(a.data() + 4, static_cast<std::uint32_t>(a.size()));
    // Marks the attribute as non-resident. The first VCN goes to offset 16 and the offset of the
    // pairs, 64, to offset 32.
    a[8] = 1;
    Put64(a.data() + 16, startVcn);
    Put16(a.data() + 32, 64);
    std::memcpy(a.data() + 64, pairs.data(), pairs.size());
    return a;
}

// Gives the message record of the Error that decoding throws, or null when the pairs are accepted.
// Other exceptions pass through and fail the test.
const MessageRecord* DecodeFailure(const std::vector<std::uint8_t>& pairs, std::uint64_t clusters) {
    try {
        DecodeRuns(Attribute(pairs).data(), clusters);
    } catch (const Error& e) {
        return e.record();
    }
    return nullptr;
}

}  // namespace

TEST(NtfsMappingPairs, DecodesRunsAndSparseRuns) {
    // 21 10 00 01 is 16 clusters at delta 0x0100 = 256. 01 08 has no delta bytes and so is a hole
    // of 8. 11 04 F0 is 4 clusters at the signed delta -16, and 00 ends the list.
    const std::vector<ntfs::Run> runs = DecodeRuns(Attribute({0x21, 0x10, 0x00, 0x01, 0x01, 0x08, 0x11, 0x04, 0xF0, 0x00}).data(), 1000);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].vcn, 0u);
    EXPECT_EQ(runs[0].lcn, 256);
    EXPECT_EQ(runs[0].length, 16u);
    EXPECT_EQ(runs[1].vcn, 16u);
    EXPECT_EQ(runs[1].lcn, StoredRunlist::kSparse);
    EXPECT_EQ(runs[1].length, 8u);
    // The delta counts from the last real run: 256 - 16.
    EXPECT_EQ(runs[2].vcn, 24u);
    EXPECT_EQ(runs[2].lcn, 240);
    EXPECT_EQ(runs[2].length, 4u);
}

TEST(NtfsMappingPairs, RefusesMalformedPairs) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> pairs;
    };
    // Lengths and deltas are signed: 0xFF is length -1 and 0xFE leads to LCN -2. The run past the
    // volume starts at 0x03F8 = 1016, the first cluster that does not exist. A fifth delta byte
    // may only extend the sign, which 0x7F does not.
    const Case cases[] = {
        {"length width 0", {0x10, 0x05, 0x00}},
        {"length width 6", {0x06, 1, 0, 0, 0, 0, 0, 0x00}},
        {"delta width 6", {0x61, 1, 1, 0, 0, 0, 0, 0, 0x00}},
        {"zero length", {0x11, 0x00, 0x05, 0x00}},
        {"negative length", {0x11, 0xFF, 0x05, 0x00}},
        {"run past the volume", {0x21, 0x10, 0xF8, 0x03, 0x00}},
        {"negative LCN", {0x11, 0x01, 0xFE, 0x00}},
        {"bad sign byte", {0x51, 0x01, 0, 0, 0, 0, 0x7F, 0x00}},
        {"no end byte", {0x11, 0x01, 0x05, 0x11, 0x01, 0x05, 0x11, 0x01}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeFailure(c.pairs, 1016), msg::RunlistCorrupted) << c.what;
    // Clusters 5 to 12 fill a volume of 13 exactly, so the end is still allowed.
    EXPECT_EQ(DecodeFailure({0x11, 0x08, 0x05, 0x00}, 13), nullptr) << "run ending at the last cluster";
}

TEST(NtfsMappingPairs, EncodingRoundTripsWithSmallestWidths) {
    const std::vector<ntfs::Run> runs = {
        {0, 100, 10}, {10, 110, 5}, {15, -1, 3}, {18, -1, 2}, {20, 40000, 1}, {21, 10, 0x90000}, {0x90015, 0xF0000000LL, 2}};
    std::uint8_t out[64];
    // A width must leave room for the sign. 40000 - 100 = 39900 = 0x9BDC has bit 15 set and takes
    // a third byte 00, while 10 - 40000 = -39990 fits in the three bytes CA 63 FF.
    const std::size_t used = EncodeRuns(runs, out, sizeof out);
    // 100..115 merged, the two sparse runs merged.
    // The last delta has bit 31 set: four bytes and a sign byte.
    const std::uint8_t expected[] = {0x11, 15, 100, 0x01, 5, 0x31, 1, 0xDC, 0x9B, 0x00, 0x33, 0x00, 0x00,
                                     0x09, 0xCA, 0x63, 0xFF, 0x51, 2, 0xF6, 0xFF, 0xFF, 0xEF, 0x00, 0x00};
    // The size returned includes the end byte: 3 + 2 + 5 + 7 + 7 + 1 = 25.
    ASSERT_EQ(used, sizeof expected);
    EXPECT_EQ(std::memcmp(out, expected, used), 0);
    const std::vector<std::uint8_t> pairs(out, out + used);
    const std::vector<ntfs::Run> back = DecodeRuns(Attribute(pairs).data(), 0x100000000ULL);
    // Seven runs went in and five come back, since the neighbours merged by the encoder are not
    // split again.
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[0].length, 15u);
    EXPECT_EQ(back[1].lcn, StoredRunlist::kSparse);
    EXPECT_EQ(back[1].length, 5u);
    EXPECT_EQ(back[2].lcn, 40000);
    EXPECT_EQ(back[3].lcn, 10);
    EXPECT_EQ(back[4].lcn, 0xF0000000LL);

    // 25 bytes do not fit in 8. This has an exception type of its own, so callers can tell lack of
    // room from a corrupted list.
    EXPECT_THROW(EncodeRuns(runs, out, 8), NTFSProcessor::FullCopyingRequired);
    try {
        EncodeRuns({{0, 5, 0}}, out, sizeof out);
        ADD_FAILURE() << "empty run accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.record()->text, "Internal error: attempt to add empty run");
    }
}

TEST(NtfsUpdateSequence, AppliesAndCountsOnWithWrap) {
    std::vector<std::uint8_t> block(1024, 0x11);
    // The update sequence array starts at byte 42 and has three words: the sequence number and one
    // saved word for each of the two sectors.
    Put16(block.data() + 4, 42);
    Put16(block.data() + 6, 3);
    Put16(block.data() + 42, 0xFFFE);
    block[510] = 0xAB;
    block[1023] = 0xCD;
    std::vector<std::uint8_t> written = block;
    // Counts the number on from 0xFFFE to 0xFFFF, saves the last word of each sector in the array
    // and puts the number in its place.
    PrepareUpdateSequence(written.data(), 2);
    EXPECT_EQ(Get16(written.data() + 42), 0xFFFF);
    EXPECT_EQ(Get16(written.data() + 510), 0xFFFF);
    EXPECT_EQ(Get16(written.data() + 1022), 0xFFFF);
    // The saved words come back on reading.
    std::vector<std::uint8_t> read = written;
    ASSERT_TRUE(ApplyUpdateSequence(read.data(), 2, 42));
    EXPECT_EQ(read[510], 0xAB);
    EXPECT_EQ(read[1023], 0xCD);
    // Writing the read block again counts on: 0xFFFF wraps to 1, never 0.
    PrepareUpdateSequence(read.data(), 2);
    EXPECT_EQ(Get16(read.data() + 42), 1);
    ASSERT_TRUE(ApplyUpdateSequence(read.data(), 2, 42));
    EXPECT_EQ(read[1023], 0xCD);

    std::vector<std::uint8_t> bad = written;
    Put16(bad.data() + 6, 2);
    EXPECT_FALSE(ApplyUpdateSequence(bad.data(), 2, 42)) << "count is not sectors + 1";
    bad = written;
    // The last word of the second sector no longer equals the sequence number, as when only part
    // of a block reached the disk.
    bad[1022] ^= 1;
    EXPECT_FALSE(ApplyUpdateSequence(bad.data(), 2, 42)) << "torn second sector";
    // The last argument is the lowest offset allowed for the array. It lies at 42, so a minimum of
    // 48 refuses it.
    EXPECT_FALSE(ApplyUpdateSequence(written.data(), 2, 48)) << "offset below the minimum";
}

TEST(NtfsStoredRunlist, MergesLooksUpAndReverseLooksUp) {
    StoredRunlist list;
    list.Add(0, 100, 4);
    list.Add(4, 104, 4);  // continues physically
    list.Add(8, -1, 2);
    list.Add(10, -1, 2);
    list.Add(12, 50, 3);
    // Five additions leave three runs: VCN 0 to 7 at LCN 100, a hole from 8 to 11, and 12 to 14 at
    // LCN 50.
    EXPECT_EQ(list.RunCount(), 3u);
    EXPECT_EQ(list.EndVcn(), 15u);
    std::uint64_t left = 0;
    EXPECT_EQ(list.Lookup(5, &left), 105);
    // The rest of the run counts the cluster asked for: 5, 6 and 7.
    EXPECT_EQ(left, 3u);
    EXPECT_EQ(list.Lookup(9, &left), StoredRunlist::kSparse);
    EXPECT_EQ(left, 3u);
    EXPECT_EQ(list.Lookup(14, &left), 52);
    EXPECT_EQ(list.Lookup(15, &left), StoredRunlist::kPastEnd);
    EXPECT_THROW(list.Add(14, 60, 1), Error) << "not at the end";
    // Reverse lookup needs Sort first, and Sort may be called once. Both rules are enforced by an
    // Error.
    EXPECT_THROW(list.ReverseLookup(51), Error) << "not sorted yet";
    list.Sort();
    // LCN 51 is the second cluster of the run at 50, so its VCN is 12 + 1. LCN 53 lies just behind
    // that run and gives -1.
    EXPECT_EQ(list.ReverseLookup(51), 13);
    EXPECT_EQ(list.ReverseLookup(107), 7);
    EXPECT_EQ(list.ReverseLookup(53), -1);
    EXPECT_THROW(list.Sort(), Error);

    Bitmap bitmap(200);
    StoredRunlist fresh;
    fresh.Add(0, 10, 3);
    // The second argument is the number of bits per cluster: clusters 10 to 12 become bits 20 to
    // 25. A bit that is already set means two owners, so marking the same list again is refused.
    fresh.MarkUsed(bitmap, 2);
    EXPECT_EQ(bitmap.CountSet(0, 200), 6u);
    EXPECT_TRUE(bitmap.Get(20));
    try {
        fresh.MarkUsed(bitmap, 2);
        ADD_FAILURE() << "overlap accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.record(), msg::RunlistCorrupted);
    }
}

TEST(NtfsIndexHeader, ValidatesEntriesAndChildPointers) {
    // Header with two entries with children: one with a key, the last one.
    std::vector<std::uint8_t> h(16 + 40 + 24, 0);
    // The header gives the offset of the first entry (16), the bytes in use (80) and the bytes
    // allocated (80). The byte at 12 says that the entries have children.
    Put32(h.data(), 16);
    Put32(h.data() + 4, 80);
    Put32(h.data() + 8, 80);
    h[12] = 1;
    // Entry length at +8, key length at +10, flags at +12. The child VCN takes the last 8 bytes:
    // 16 + 10 key bytes, padded to 32, plus 8 makes 40.
    Put16(h.data() + 16 + 8, 40);
    Put16(h.data() + 16 + 10, 10);
    h[16 + 12] = 1;
    Put64(h.data() + 16 + 32, 8);
    Put16(h.data() + 56 + 8, 24);
    // Flag 1 is a child and flag 2 the last entry. That entry has no key, so 16 + 8 = 24 bytes are
    // enough.
    h[56 + 12] = 3;
    Put64(h.data() + 56 + 16, 16);
    std::vector<std::uint64_t> children;
    ASSERT_TRUE(ValidateIndexHeader(h.data(), 80, 8, &children));
    EXPECT_EQ(children, (std::vector<std::uint64_t>{8, 16}));
    EXPECT_FALSE(ValidateIndexHeader(h.data(), 88, 8, nullptr)) << "allocated differs from the space";
    EXPECT_FALSE(ValidateIndexHeader(h.data(), 80, 16, nullptr)) << "child VCN not a multiple of the unit";
    std::vector<std::uint8_t> bad = h;
    bad[16 + 12] = 0;
    EXPECT_FALSE(ValidateIndexHeader(bad.data(), 80, 8, nullptr)) << "child flag disagrees with the header";
    bad = h;
    // 16 + 20 key bytes + 8 for the child make 44, more than the entry's 40.
    Put16(bad.data() + 16 + 10, 20);
    EXPECT_FALSE(ValidateIndexHeader(bad.data(), 80, 8, nullptr)) << "key longer than the entry";
    bad = h;
    // The last entry ends at 80, behind the 72 bytes now said to be in use.
    Put32(bad.data() + 4, 72);
    EXPECT_FALSE(ValidateIndexHeader(bad.data(), 80, 8, nullptr)) << "last entry past the total";
}

}  // namespace ntfs_structs_test
