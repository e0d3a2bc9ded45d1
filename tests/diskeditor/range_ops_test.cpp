// Fill, search and the copies between ranges and files, on image files the
// test makes, judged against the image's own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "diskeditor/range_ops.h"
#include "diskeditor/search_request.h"
#include "diskeditor/sector.h"
#include "diskaccess/hooks.h"
#include "editor_disk.h"
#include "held_open.h"
#include "loop_device.h"

namespace range_ops_test {

using editortest::EditorDisk;

// Runs the fill, the search and the copies to and from files on a small disk image and compares
// the outcome byte by byte. A test first calls open, because range and at build their positions on
// the disk it sets up. It then calls one operation and checks on_disk() or file_bytes() against a
// copy of the expected bytes, mostly derived from image. The side effects are judged too: errors
// collects the messages, sectors_written counts writes, and changed_sectors lists the sectors that
// differ from the image.
class RangeOps : public EditorDisk {
protected:
    // A range is a single de_position: the prev_ pair holds its first byte, and sector and offset
    // hold its last, both included. So range(10, 100, 14, 199) covers 412 + 3 * 512 + 200 = 2148
    // bytes.
    de_position range(std::uint64_t first_sector, std::uint32_t first_offset, std::uint64_t last_sector,
                      std::uint32_t last_offset) {
        de_position r;
        r.init(disk, last_sector, last_offset);
        r.prev_sector = first_sector;
        r.prev_offset = first_offset;
        return r;
    }
    de_position at(std::uint64_t sector, std::uint32_t offset) {
        de_position p;
        p.init(disk, sector, offset);
        return p;
    }
};

TEST_F(RangeOps, AFillFromMidSectorKeepsTheBytesAroundItAndTheUnsavedEdits) {
    open(64);
    // An unsaved edit before the range in its first sector, and one in a
    // sector the fill covers whole.
    de_sector* first = de_sector_of(at(10, 0));
    de_position p = at(10, 0);
    first->set_byte(p, 5, 0xEE, false);
    de_sector* covered = de_sector_of(at(12, 0));
    covered->set_byte(p, 0, 0xEE, false);

    // The range starts and ends inside a sector, so sectors 10 and 14 have to keep the bytes
    // outside it while 11 to 13 are covered whole.
    ASSERT_TRUE(de_fill_range(range(10, 100, 14, 199), 0xC3));
    std::vector<std::uint8_t> expected = image;
    // The unsaved byte in sector 10 reaches the disk along with the fill, since that sector is
    // written from its edited contents. The edit in sector 12 leaves no trace because the fill
    // lies over it.
    expected[10 * kSector + 5] = 0xEE;
    // The length is that of the range: 4 * 512 + 100 = 2148 bytes, ending at offset 199 of sector
    // 14.
    std::memset(&expected[10 * kSector + 100], 0xC3, 4 * kSector + 100);
    EXPECT_EQ(on_disk(), expected);
    // Covered entries read the disk again; their edits went with the fill.
    EXPECT_FALSE(first->has_changes());
    EXPECT_FALSE(covered->has_changes());
    EXPECT_EQ(covered->data()[0], 0xC3);
    // Sectors 10 to 14 are written once each; carrying the unsaved edit along costs no extra
    // write.
    EXPECT_EQ(disk->sectors_written, 5u);
}

TEST_F(RangeOps, AFillStopsAtTheFirstFailedWriteAndNamesIt) {
    open(64);
    disk->bad_writes.insert(22);
    // Messages from opening the disk are dropped, so the count below belongs to the fill alone.
    errors.clear();
    EXPECT_FALSE(de_fill_range(range(20, 0, 25, 511), 0x00));
    // The sectors before the failure keep the fill and nothing is rolled back; 23 to 25, which
    // could have been written, stay as they were.
    EXPECT_EQ(changed_sectors(), (std::vector<std::uint64_t>{20, 21}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("22"), std::string::npos) << errors[0];
}

// Needles planted in a 300-sector image; each search runs from the start.
TEST_F(RangeOps, SearchFindsNeedlesAcrossWindowsAndOffsets) {
    open(300);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const std::int32_t western = de_codepage_by_name("windows-1252");
    const std::int32_t utf16 = de_codepage_by_name("UTF-16LE");
    ASSERT_GE(western, 0);
    ASSERT_GE(utf16, 0);
    // Changes the image in memory only; the needles reach the disk with the write_bytes call that
    // follows the last plant. The needle must fit, as nothing checks its end against the image.
    const auto plant = [&](std::uint64_t at_byte, const std::string& bytes) {
        std::memcpy(&image[at_byte], bytes.data(), bytes.size());
    };
    // The length is given because the embedded zero bytes would otherwise end the string at its
    // first character. The literal is split before the digits since "\01" would be read as one
    // octal escape.
    const std::string w16 = std::string("w\0i\0d\0e\0-\0" "1\0" "6\0", 14);
    // Three bytes before sector 128 is sector 127, offset 509, so 3 of the 11 characters lie in
    // one sector and 8 in the next.
    plant(128 * kSector - 3, "Straddle127");
    plant(255 * kSector - 4, "Straddle254");
    plant(300 * kSector - 8, "LastByte");
    plant(77 * kSector + 40, "FixedOne");
    // Offset 41 is one past the fixed offset asked for below, so the search has to pass over a
    // needle it would otherwise find.
    plant(150 * kSector + 41, "FixedTwo");
    plant(201 * kSector + 99, "folded-text");
    plant(260 * kSector + 33, w16);
    wipertest::write_bytes(path, image);

    struct SearchCase {
        const char* name;
        std::string pattern;
        std::int32_t code_page;
        bool ignore_case;
        bool fixed;
        std::uint32_t offset;
        bool found;
        std::uint64_t sector;
        std::uint32_t byte;
    };
    const std::string wide_upper = std::string("W\0I\0D\0E\0-\0" "1\0" "6\0", 14);
    // The last three values are the answer and the position expected with it. A miss leaves the
    // position on the last byte searched, sector 299, offset 511.
    const SearchCase cases[] = {
        {"across sectors 127 and 128", "Straddle127", western, false, false, 0, true, 127, 509},
        {"across sectors 254 and 255", "Straddle254", western, false, false, 0, true, 254, 508},
        {"ending on the last byte", "LastByte", western, false, false, 0, true, 299, 504},
        {"at its fixed offset", "FixedOne", western, false, true, 40, true, 77, 40},
        {"not at another fixed offset", "FixedTwo", western, false, true, 40, false, 299, 511},
        {"case folded", "FOLDED-Text", western, true, false, 0, true, 201, 99},
        {"case kept misses", "FOLDED-Text", western, false, false, 0, false, 299, 511},
        {"UTF-16LE at an odd offset, folded", wide_upper, utf16, true, false, 0, true, 260, 33},
    };
    for (const SearchCase& c : cases) {
        // Sectors kept in memory are dropped, so that every case reads the planted bytes from the
        // disk and not what was held before.
        de_sector_cache().clear();
        de_search_request request;
        request.setPattern(reinterpret_cast<const std::uint8_t*>(c.pattern.data()),
                           static_cast<std::uint32_t>(c.pattern.size()));
        request.code_page = c.code_page;
        request.ignore_case = c.ignore_case;
        request.fixed_offset = c.fixed;
        request.offset = c.offset;
        de_position out;
        // 299 is the last sector to be searched, itself included; the needle on the image's last
        // byte depends on that.
        const bool found = de_search(out, at(0, 0), 299, request, request.isWideCodePage(), collator.get());
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(out.sector, c.sector) << c.name;
        EXPECT_EQ(out.offset, c.byte) << c.name;
    }
}

TEST_F(RangeOps, TheFoldedTableGivesBothCasesOfALetterOneValue) {
    open(1);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    for (const char* pattern : {"xa", "xA"}) {
        de_search_request request;
        request.setPattern(reinterpret_cast<const std::uint8_t*>(pattern), 2);
        request.code_page = de_codepage_by_name("windows-1252");
        request.buildTable(false, collator.get());
        // An entry is the distance from the byte's place in the pattern to the pattern's end. In
        // "xa" the a is last and gets 0, x gets 1, and a byte that does not occur gets the
        // pattern's length, 2.
        EXPECT_EQ(request.table['a'], 0) << pattern;
        EXPECT_EQ(request.table['A'], 0) << pattern;
        EXPECT_EQ(request.table['x'], 1) << pattern;
        EXPECT_EQ(request.table['b'], 2) << pattern;
        // A byte the collator ignores matches itself only.
        EXPECT_EQ(request.table[0], 2) << pattern;
    }
    de_search_request zero;
    // The collator ignores both byte 0 and byte 1, so comparing them through it would make them
    // equal. Byte 0 is in the pattern and gets 1, while byte 1 has to keep the 2 of an absent
    // byte.
    const std::uint8_t nul[2] = {0, 'q'};
    zero.setPattern(nul, 2);
    zero.code_page = de_codepage_by_name("windows-1252");
    zero.buildTable(false, collator.get());
    EXPECT_EQ(zero.table[0], 1);
    EXPECT_EQ(zero.table[1], 2);
}

TEST_F(RangeOps, ToFileNeverTruncatesAndNeedsNoEditingRight) {
    open(16);
    // The disk is only read here, so the copy has to work without the right to edit it.
    specimen.edit = false;
    const std::string name = "range.bin";
    const std::string file = dir.file(name);
    // The file is longer than what is written: bytes 0 to 99 and 1100 to 3999 must still be 0x77
    // afterwards, which a truncation would destroy.
    std::vector<std::uint8_t> before(4000, 0x77);
    wipertest::write_bytes(file, before);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The file layer's root is the working directory as it was first seen:
    // name the file by its absolute path.
    ASSERT_TRUE(de_write_to_file(icu::UnicodeString::fromUTF8(file), at(2, 300), 100, 1000));
    std::vector<std::uint8_t> expected = before;
    // The 1000 bytes start at offset 300 of sector 2 and take 212 bytes there, all 512 of sector 3
    // and 276 of sector 4.
    std::memcpy(&expected[100], &image[2 * kSector + 300], 1000);
    EXPECT_EQ(file_bytes(file), expected);
    EXPECT_EQ(disk->sectors_written, 0u);
}

// A copy onto a device or an image file that another program holds asks
// like any other write of the editor, in the words of a write: "stop"
// writes nothing and says that writing stopped; once the program is gone
// the copy goes in.
TEST_F(RangeOps, ToFileOntoADeviceOrImageAnotherProgramHoldsAsksFirst) {
    open(16);
    struct target {
        const char* what;
        std::string path;
        const char* named;
    };
    std::vector<target> targets{{"an image file", dir.file("held.img"), "the file "}};
    wipertest::write_bytes(targets[0].path, std::vector<std::uint8_t>(4096, 0x77));
    // Declared outside the condition so that the device stays attached while the targets are
    // worked through.
    std::optional<wipertest::LoopDevice> loop;
    if (wipertest::LoopDevice::unavailable_reason().empty()) {
        loop.emplace(dir.file("loop.img"), 1 << 20);
        if (loop->ok())
            targets.push_back({"a loop device", loop->device(), "the device "});
    }
    for (const target& t : targets) {
        SCOPED_TRACE(t.what);
        const std::vector<std::uint8_t> before = file_bytes(t.path);
        ASSERT_GE(before.size(), 4096u);
        // Lives through both copies of a target, so that its count also shows whether the second
        // one asked anything.
        editortest::InUseQuestions questions(LOCK_ANSWER_FAIL);
        {
            // The holder is closed at the end of this block. It opens the target for reading only,
            // which is already enough to bring up the question.
            wipertest::HeldOpen other(t.path, O_RDONLY);
            ASSERT_TRUE(other.opened());
            EXPECT_FALSE(de_write_to_file(icu::UnicodeString::fromUTF8(t.path), at(2, 0), 100, 1000));
            ASSERT_EQ(questions.asked().size(), 1u);
            EXPECT_TRUE(questions.asked()[0].flags & LOCK_QUESTION_WRITE);
            const std::string name = t.named + t.path;
            // Finding the text at position 0 means that the question begins with it; what follows
            // is left open.
            EXPECT_EQ(questions.asked()[0].text.rfind("Nothing of " + name + " has been written", 0), 0u)
                << questions.asked()[0].text;
            EXPECT_EQ(questions.reports(),
                      std::vector<std::string>{"Writing was stopped at the question about " + name +
                                               ", which is in use: nothing of it was written."});
            EXPECT_TRUE(file_bytes(t.path) == before) << "written beside the holder";
        }
        EXPECT_TRUE(de_write_to_file(icu::UnicodeString::fromUTF8(t.path), at(2, 0), 100, 1000));
        // Still the one question from before: with the holder gone, the second copy asks nothing.
        EXPECT_EQ(questions.asked().size(), 1u);
        std::vector<std::uint8_t> expected = before;
        std::memcpy(&expected[100], &image[2 * kSector], 1000);
        EXPECT_TRUE(file_bytes(t.path) == expected) << "not written once the holder was gone";
    }
    // Comes last so that the image file is tested even where no loop device can be had, and the
    // skip shows that half of the test did not run.
    if (!loop || !loop->ok())
        GTEST_SKIP() << "only the image file: " << wipertest::LoopDevice::unavailable_reason();
}

TEST_F(RangeOps, FromFileWithAShortFileWritesTheWholeSectorsItFilled) {
    open(32);
    const std::string file = dir.file("short.bin");
    const std::vector<std::uint8_t> source = wipertest::seeded_bytes(1500, 99);
    wipertest::write_bytes(file, source);
    errors.clear();
    // From offset 200 of sector 4, 3000 bytes asked, 1400 there after the file offset 100.
    EXPECT_FALSE(de_read_from_file(icu::UnicodeString::fromUTF8(file), at(4, 200), 100, 3000));
    std::vector<std::uint8_t> expected = image;
    // Sector 4 from offset 200 (312 bytes), sectors 5 and 6 whole came from
    // the file; 64 bytes were left for sector 7, which stays as it was.
    std::memcpy(&expected[4 * kSector + 200], &source[100], 312 + 2 * 512);
    EXPECT_EQ(on_disk(), expected);
    // The shortage is reported once, and the call returns false although whole sectors were
    // written.
    EXPECT_EQ(errors.size(), 1u);

    // Without the editing right nothing is written.
    specimen.edit = false;
    // The file has the 1024 bytes asked for, so the refusal comes from the missing right and not
    // from a short file.
    EXPECT_FALSE(de_read_from_file(icu::UnicodeString::fromUTF8(file), at(10, 0), 0, 1024));
    EXPECT_EQ(on_disk(), expected);
}

TEST_F(RangeOps, FromFileInsideOneSectorIsAnUndoableEdit) {
    open(8);
    const std::string file = dir.file("bytes.bin");
    wipertest::write_bytes(file, std::vector<std::uint8_t>(64, 0xAB));
    de_sector* s = de_sector_of(at(3, 0));
    // Bytes 10 to 29 lie within sector 3, so the copy goes into the sector's buffer as an edit
    // instead of straight to the disk.
    ASSERT_TRUE(de_read_from_file(icu::UnicodeString::fromUTF8(file), at(3, 10), 0, 20));
    // One entry for all twenty bytes, so a single undo step covers the copy.
    EXPECT_EQ(s->undo_list.size(), 1u);
    EXPECT_EQ(s->data()[10], 0xAB);
    EXPECT_TRUE(changed_sectors().empty());
}

}  // namespace range_ops_test
