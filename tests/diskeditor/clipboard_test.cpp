// The editor's clipboard: where a block fits, pastes inside one sector as
// one undoable edit, and straight-to-disk copies judged against a copy
// through a separate buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "diskeditor/clipboard.h"
#include "diskeditor/sector.h"
#include "editor_disk.h"

namespace clipboard_test {

using editortest::EditorDisk;

class Clipboard : public EditorDisk {
protected:
    void TearDown() override {
        de_clipboard_clear();
        EditorDisk::TearDown();
    }
    de_position at(std::uint64_t sector, std::uint32_t offset) {
        de_position p;
        p.init(disk, sector, offset);
        return p;
    }
    // Copies the block from (s0, o0) to (s1, o1), both ends included.
    void copy(std::uint64_t s0, std::uint32_t o0, std::uint64_t s1, std::uint32_t o1, std::int32_t kind = 0) {
        de_position range = at(s1, o1);
        range.prev_sector = s0;
        range.prev_offset = o0;
        de_clipboard_capture(range, kind);
    }
    bool paste(std::uint64_t sector, std::uint32_t offset) {
        de_sector_of(at(sector, offset));
        return de_clipboard_paste(at(sector, offset));
    }
};

TEST_F(Clipboard, WhereABlockFits) {
    open(4);
    struct Case {
        std::int32_t copied_kind;
        std::uint32_t copied_offset;
        std::int32_t view_kind;
        std::uint32_t target_offset;
        bool fits;
    };
    const Case cases[] = {
        {0, 3, 2, 77, true},      // copied in the hex view: anywhere
        {2, 3, 0, 77, true},      // pasted into the hex view: anywhere
        {1, 446, 1, 494, true},   // entry start to entry start
        {1, 446, 1, 447, false},  // not to the middle of an entry
        {1, 450, 1, 462, false},  // nor from it
        {6, 32, 6, 97, true},     // directory to directory, anywhere
        {2, 11, 2, 11, true},     // same kind, same offset
        {2, 11, 2, 12, false},
        {2, 11, 3, 11, false},    // another kind
        {1, 446, 6, 446, false},
    };
    for (const Case& c : cases) {
        copy(0, c.copied_offset, 0, c.copied_offset + 15, c.copied_kind);
        EXPECT_EQ(de_clipboard_fits_view(at(1, c.target_offset), c.view_kind), c.fits)
            << c.copied_kind << "@" << c.copied_offset << " -> " << c.view_kind << "@" << c.target_offset;
    }
    copy(0, 500, 0, 511);
    EXPECT_FALSE(de_clipboard_crosses(at(2, 500)));
    EXPECT_TRUE(de_clipboard_crosses(at(2, 501)));
    EXPECT_EQ(de_clipboard_end_sector(at(2, 501)), 3u);
}

TEST_F(Clipboard, InsideOneSectorAPasteIsOneEditThatUndoMovesTheCursorTo) {
    open(8);
    copy(1, 10, 1, 41);
    ASSERT_TRUE(paste(5, 100));
    de_sector* target = de_cache_find(disk, 5);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->undo_list.size(), 1u);
    EXPECT_EQ(std::memcmp(target->data() + 100, &image[kSector + 10], 32), 0);
    EXPECT_EQ(disk->sectors_written, 0u);  // waits for the save

    de_position cursor = at(5, 0);  // undo works on the cursor's sector
    target->undo(cursor);
    EXPECT_EQ(std::memcmp(target->data() + 100, &image[5 * kSector + 100], 32), 0);
    EXPECT_EQ(cursor.sector, 5u);
    EXPECT_EQ(cursor.offset, 100u);
}

TEST_F(Clipboard, ABlockOverTwoSectorsPastedIntoOneTakesTheBytesAsTheyAreThen) {
    open(8);
    copy(2, 500, 3, 19);  // 32 bytes, no copy of them kept
    // The source changes on the disk after the copy.
    de_sector* source = de_sector_of(at(3, 0));
    de_position p = at(3, 0);
    source->set_byte(p, 4, 0x5A, false);
    ASSERT_TRUE(source->write_back());
    ASSERT_TRUE(paste(6, 0));
    std::vector<std::uint8_t> expected(&image[2 * kSector + 500], &image[2 * kSector + 532]);
    expected[12 + 4] = 0x5A;
    EXPECT_EQ(std::memcmp(de_cache_find(disk, 6)->data(), expected.data(), 32), 0);
}

TEST_F(Clipboard, ABlockFromSmallerSectorsReadsEverySectorItSpans) {
    open(16);
    copy(3, 0, 6, 511);  // four sectors: it fits no target sector of 512 bytes, so
    copy(3, 200, 4, 100);  // a shorter one that spans two, read again at paste time
    ASSERT_TRUE(paste(9, 0));
    EXPECT_EQ(std::memcmp(de_cache_find(disk, 9)->data(), &image[3 * kSector + 200], 413), 0);
}

TEST_F(Clipboard, StraightToDiskCopiesMatchACopyThroughASeparateBuffer) {
    struct Case {
        const char* name;
        std::uint64_t s0;
        std::uint32_t o0;
        std::uint64_t s1;
        std::uint32_t o1;
        std::uint64_t ts;
        std::uint32_t to;
    };
    const Case cases[] = {
        {"disjoint, later", 2, 7, 5, 300, 20, 100},
        {"overlapping, target before", 10, 300, 20, 10, 8, 400},
        {"overlapping, target after", 10, 300, 20, 10, 15, 3},
        {"same first sector, target offset below", 10, 300, 20, 10, 10, 100},
        {"same first sector, target offset below, beyond the staging buffer", 10, 300, 250, 10, 10, 100},
        {"same first sector, target offset above", 10, 100, 20, 10, 10, 300},
        {"whole sectors, one sector on", 30, 0, 39, 511, 31, 0},
        {"beyond the staging buffer, backwards", 40, 5, 199, 17, 41, 511},
        {"beyond the staging buffer, forwards", 60, 5, 219, 17, 2, 9},
    };
    for (const Case& c : cases) {
        open(256);
        copy(c.s0, c.o0, c.s1, c.o1);
        const std::size_t from = c.s0 * kSector + c.o0;
        const std::size_t length = (c.s1 - c.s0) * kSector + c.o1 - c.o0 + 1;
        std::vector<std::uint8_t> expected = image;
        const std::vector<std::uint8_t> block(image.begin() + from, image.begin() + from + length);
        std::copy(block.begin(), block.end(), expected.begin() + c.ts * kSector + c.to);
        EXPECT_TRUE(paste(c.ts, c.to)) << c.name;
        EXPECT_EQ(on_disk(), expected) << c.name;
        EXPECT_TRUE(errors.empty()) << c.name;
        TearDown();
        SetUp();
        disk = nullptr;
    }
}

TEST_F(Clipboard, AFailedReadStopsTheCopyAndKeepsWhatWasWritten) {
    open(64);
    copy(2, 0, 11, 511);
    disk->bad_reads = {7};
    EXPECT_FALSE(paste(30, 0));
    std::vector<std::uint8_t> expected = image;
    // The first chunk reads sectors 2 to 11 at once and fails; nothing is written.
    EXPECT_EQ(on_disk(), expected);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("7"), std::string::npos) << errors.back();

    // A target that fails: the sectors before it are written.
    errors.clear();
    disk->bad_reads.clear();
    disk->bad_writes = {33};
    EXPECT_FALSE(paste(30, 0));
    std::copy(image.begin() + 2 * kSector, image.begin() + 5 * kSector, expected.begin() + 30 * kSector);
    EXPECT_EQ(on_disk(), expected);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("33"), std::string::npos) << errors.back();
}

TEST_F(Clipboard, NothingIsWrittenWithoutEditing) {
    open(64);
    copy(2, 0, 11, 511);
    specimen.edit = false;
    EXPECT_FALSE(paste(30, 0));
    copy(2, 0, 2, 15);
    paste(30, 0);
    EXPECT_EQ(de_cache_find(disk, 30)->undo_list.size(), 0u);
    EXPECT_EQ(disk->sectors_written, 0u);
    disk->read_only = true;
    specimen.edit = true;
    copy(2, 0, 11, 511);
    EXPECT_FALSE(paste(30, 0));
    EXPECT_EQ(disk->sectors_written, 0u);
    EXPECT_EQ(on_disk(), image);
}

}  // namespace clipboard_test
