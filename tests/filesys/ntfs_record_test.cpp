// FILE record headers, update sequences, the checked attribute walk, name
// collation and the attribute definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "filesys/ntfs/attr_defs.h"
#include "filesys/ntfs/file_record.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs_record_test {

namespace {

using Processor::Get16;
using Processor::Get32;
using Processor::Put16;
using Processor::Put32;

// Turns a thrown file_error into a value that can be compared, and a normal return into fe_none.
// Other exceptions pass through and fail the test.
file_error error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (file_error e) {
        return e;
    }
    return fe_none;
}

TEST(NtfsFileRecord, InitFileRecord) {
    // The array holds the sequence number and one entry for each 512-byte stride: 1 + 2 = 3 for
    // 1024 bytes, 1 + 8 = 9 for 4096. It starts at 0x2A with two bytes an entry, so it ends at
    // 0x30 or 0x3C, and the first attribute follows at the next multiple of 8: 0x30 or 0x40.
    const struct {
        std::uint32_t size;
        std::uint32_t entries;
        std::uint32_t first_attribute;
    } cases[] = {{1024, 3, 0x30}, {4096, 9, 0x40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The filler makes sure that the fields checked below are written by InitFileRecord and
        // are not right merely because the buffer was zero.
        std::vector<std::uint8_t> record(c.size, 0xAB);
        // The sequence number is the one field that is read from the old contents: 0 becomes 1,
        // while any other value, such as the 7 below, is kept.
        Put16(record.data() + ntfs::kRecSequence, 0);
        ntfs::InitFileRecord(record.data(), c.size);
        EXPECT_EQ(std::memcmp(record.data(), "FILE", 4), 0);
        EXPECT_EQ(Get16(record.data() + ntfs::kRecUsaOffset), 0x2Au);
        EXPECT_EQ(Get16(record.data() + ntfs::kRecUsaCount), c.entries);
        EXPECT_EQ(Get16(record.data() + ntfs::kRecFirstAttribute), c.first_attribute);
        // An empty record is in use up to the end of its 8-byte end marker, so 0x30 + 8 = 0x38 for
        // the small one.
        EXPECT_EQ(ntfs::RecordBytesInUse(record.data()), c.first_attribute + 8);
        EXPECT_EQ(ntfs::RecordBytesAllocated(record.data()), c.size);
        EXPECT_EQ(ntfs::RecordFlags(record.data()), ntfs::kRecInUse);
        EXPECT_EQ(ntfs::RecordSequence(record.data()), 1u);
        EXPECT_EQ(Get32(record.data() + c.first_attribute), ntfs::kAttrEnd);
        EXPECT_EQ(Get32(record.data() + c.first_attribute + 4), 0x11477982u);
        EXPECT_EQ(ntfs::EndMarkerOffset(record.data(), c.size), c.first_attribute);
        // A reused record keeps the sequence number its freeing raised.
        Put16(record.data() + ntfs::kRecSequence, 7);
        ntfs::InitFileRecord(record.data(), c.size);
        EXPECT_EQ(ntfs::RecordSequence(record.data()), 7u);
    }
}

TEST(NtfsFileRecord, UpdateSequenceRenewsAndRestores) {
    // The number goes up by one with each ApplyFixups but skips 0, so 0xFFFF is followed by 1.
    const struct {
        std::uint16_t before;
        std::uint16_t after;
    } renewals[] = {{0xFFFF, 1}, {0xFFFE, 0xFFFF}, {1, 2}};
    for (const auto& r : renewals) {
        std::vector<std::uint8_t> record(1024, 0);
        ntfs::InitFileRecord(record.data(), 1024);
        Put16(record.data() + 0x2A, r.before);
        // The last two bytes of each stride, at 510 and 1022, are what the fixups replace.
        // ApplyFixups saves them in the array and writes the new number there, and UndoFixups puts
        // them back.
        Put16(record.data() + 510, 0x1234);
        Put16(record.data() + 1022, 0x5678);
        ntfs::ApplyFixups(record.data());
        EXPECT_EQ(Get16(record.data() + 0x2A), r.after);
        EXPECT_EQ(Get16(record.data() + 510), r.after);
        EXPECT_EQ(Get16(record.data() + 1022), r.after);
        ntfs::UndoFixups(record.data(), ntfs::kMinFileRecordUsaOffset, 1024);
        EXPECT_EQ(Get16(record.data() + 510), 0x1234u);
        EXPECT_EQ(Get16(record.data() + 1022), 0x5678u);
    }
}

TEST(NtfsFileRecord, UpdateSequenceRefusals) {
    // Makes a record as it would be on disk, with the array at the given offset. The 5 becomes 6
    // in ApplyFixups, so both stride ends hold 6.
    auto protected_record = [](std::uint16_t array_offset) {
        std::vector<std::uint8_t> record(1024, 0);
        ntfs::InitFileRecord(record.data(), 1024);
        Put16(record.data() + ntfs::kRecUsaOffset, array_offset);
        Put16(record.data() + array_offset, 5);
        ntfs::ApplyFixups(record.data());
        return record;
    };
    // At 0x28 the array is an index buffer's, not a FILE record's.
    std::vector<std::uint8_t> index = protected_record(0x28);
    // The same bytes are refused with the minimum offset of a FILE record and accepted with that
    // of an index buffer. The record is built again in between, so the second call does not depend
    // on what the refused one left behind.
    EXPECT_EQ(error_of([&] { ntfs::UndoFixups(index.data(), ntfs::kMinFileRecordUsaOffset, 1024); }), fe_corrupt);
    index = protected_record(0x28);
    EXPECT_EQ(error_of([&] { ntfs::UndoFixups(index.data(), ntfs::kMinIndexBufferUsaOffset, 1024); }), fe_none);

    // The torn stride turns the low byte at 1022 from 6 to 7, which no longer matches the number.
    // Two entries are one short of the three that 1024 bytes need. An array at 506 takes 6 bytes
    // and would end at 512, over the stride end at 510 that it protects.
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    } cases[] = {
        {"torn stride", [](auto& r) { r[1022] ^= 1; }},
        {"wrong entry count", [](auto& r) { Put16(r.data() + ntfs::kRecUsaCount, 2); }},
        {"array beyond the first stride", [](auto& r) { Put16(r.data() + ntfs::kRecUsaOffset, 506); }},
        {"sequence number 0", [](auto& r) { Put16(r.data() + 0x2A, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> record = protected_record(0x2A);
        c.spoil(record);
        EXPECT_EQ(error_of([&] { ntfs::UndoFixups(record.data(), ntfs::kMinFileRecordUsaOffset, 1024); }), fe_corrupt);
    }
}

TEST(NtfsFileRecord, WalkRefusesRecordsOutOfRange) {
    // One resident attribute at 0x30, 0x20 bytes long, with a value of 5 bytes at 0x18 that ends
    // at 0x1D, inside the attribute. The end marker follows at 0x50, which makes 0x58 bytes in
    // use.
    auto record_with_data = [] {
        std::vector<std::uint8_t> record(1024, 0);
        ntfs::InitFileRecord(record.data(), 1024);
        std::uint8_t* h = record.data() + 0x30;
        Put32(h + ntfs::kAttrType, ntfs::kTypeData);
        Put32(h + ntfs::kAttrLength, 0x20);
        Put32(h + ntfs::kAttrValueLength, 5);
        Put16(h + ntfs::kAttrValueOffset, 0x18);
        Put32(h + 0x20, ntfs::kAttrEnd);
        Put32(record.data() + ntfs::kRecBytesInUse, 0x30 + 0x20 + 8);
        return record;
    };
    std::vector<std::uint8_t> good = record_with_data();
    // Shows that the unspoiled record passes, so each refusal below comes from its one change.
    EXPECT_EQ(ntfs::EndMarkerOffset(good.data(), 1024), 0x50u);
    // Offset 0x34 is the attribute's length; with 0 the walk would stay on the same attribute for
    // ever. The value length 0xFFFFFFF0 plus 0x18 wraps to 8 in 32 bits, so a range check that
    // adds them in that width would let it through. A name of 200 units takes 400 bytes, and a
    // non-resident header needs 0x40 bytes where the attribute has 0x20.
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    } cases[] = {
        {"length 0", [](auto& r) { Put32(r.data() + 0x34, 0); }},
        {"length past the bytes in use", [](auto& r) { Put32(r.data() + 0x34, 0x400); }},
        {"length not a multiple of 8", [](auto& r) { Put32(r.data() + 0x34, 0x1C); }},
        {"value past the record", [](auto& r) { Put32(r.data() + 0x30 + ntfs::kAttrValueLength, 0xFFFFFFF0); }},
        {"name past the record", [](auto& r) { r[0x30 + ntfs::kAttrNameLength] = 200; }},
        {"bytes in use past the record", [](auto& r) { Put32(r.data() + ntfs::kRecBytesInUse, 4096); }},
        {"first attribute past the end", [](auto& r) { Put16(r.data() + ntfs::kRecFirstAttribute, 0x3F8); }},
        {"allocated size not the record's", [](auto& r) { Put32(r.data() + ntfs::kRecBytesAllocated, 4096); }},
        {"non-resident header too short", [](auto& r) { r[0x30 + ntfs::kAttrNonResident] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> record = record_with_data();
        c.spoil(record);
        // EndMarkerOffset has to walk every attribute to reach the marker, so it runs into each of
        // these checks.
        EXPECT_EQ(error_of([&] { ntfs::EndMarkerOffset(record.data(), 1024); }), fe_corrupt);
    }
}

// Maps a to z to capitals, as 97 - 32 = 65, and every other unit to itself. With the default 128
// units, anything from U+0080 on lies outside the table.
ntfs::UpcaseTable ascii_upcase(std::size_t units = 128) {
    std::vector<char16_t> table(units);
    for (std::size_t i = 0; i < units; ++i) table[i] = static_cast<char16_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    ntfs::UpcaseTable upcase;
    upcase.Assign(std::move(table));
    return upcase;
}

TEST(NtfsCollation, CaseInsensitiveThenExact) {
    const ntfs::UpcaseTable upcase = ascii_upcase();
    // abc and ABC are equal without case and differ only by the exact comparison, which the
    // ordered one uses to break the tie. A name that is the start of a longer one comes first, so
    // ab sorts before abc.
    const struct {
        std::u16string_view a, b;
        int loose, exact, ordered;
    } cases[] = {
        {u"abc", u"ABC", 0, 1, 1},
        {u"ABC", u"abc", 0, -1, -1},
        {u"ab", u"abc", -1, -1, -1},
        {u"abd", u"ABC", 1, 1, 1},
        // Units beyond a short table compare as themselves.
        {u"\u00e9", u"\u00c9", 1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ntfs::CollateNames(upcase, c.a, c.b, false), c.loose);
        EXPECT_EQ(ntfs::CollateNames(upcase, c.a, c.b, true), c.exact);
        EXPECT_EQ(ntfs::CollateNamesOrdered(upcase, c.a, c.b), c.ordered);
    }
}

TEST(NtfsAttrDefs, BitmapMinimumAndFirstEntryWins) {
    // Fills in the type, flags and size limits of one table entry and leaves the rest zero, so no
    // case depends on an attribute's name.
    auto entry = [](std::uint32_t type, std::uint64_t minimum, std::uint64_t maximum, std::uint32_t flags = 0) {
        std::vector<std::uint8_t> e(ntfs::kAttrDefEntrySize, 0);
        Put32(e.data() + 0x80, type);
        Put32(e.data() + 0x8C, flags);
        Processor::Put64(e.data() + 0x90, minimum);
        Processor::Put64(e.data() + 0x98, maximum);
        return e;
    };
    // For type 0xB0, the bitmap, a limit of 0 is read as 8 bytes, for the minimum and the maximum
    // alike. Other limits come back as stored, among them the maximum with all bits set.
    const struct {
        std::uint64_t minimum, maximum, want_minimum, want_maximum;
    } cases[] = {{0, 0, 8, 8}, {0, ~std::uint64_t{0}, 8, ~std::uint64_t{0}}, {16, 32, 16, 32}};
    for (const auto& c : cases) {
        ntfs::AttrDefTable table;
        EXPECT_TRUE(table.Add(entry(0xB0, c.minimum, c.maximum).data()));
        const auto* found = table.Find(0xB0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(ntfs::AttrDefTable::MinimumSize(*found), c.want_minimum);
        EXPECT_EQ(ntfs::AttrDefTable::MaximumSize(*found), c.want_maximum);
    }
    ntfs::AttrDefTable table;
    table.Add(entry(0x30, 68, 578, 0x40).data());
    table.Add(entry(0x30, 1, 2).data());
    // The type 0xFFFFFFFF is not taken as an entry, and Add reports it with false. The second 0x30
    // entry above is dropped, so 68 and the flags of the first remain.
    EXPECT_FALSE(table.Add(entry(0xFFFFFFFF, 0, 0).data()));
    ASSERT_NE(table.Find(0x30), nullptr);
    EXPECT_EQ(ntfs::AttrDefTable::MinimumSize(*table.Find(0x30)), 68u);
    EXPECT_EQ(ntfs::AttrDefTable::Flags(*table.Find(0x30)), 0x40u);
    EXPECT_EQ(table.Find(0x80), nullptr);
}

}  // namespace

}  // namespace ntfs_record_test
