// The sector cache: reads, the edit gate, undo records and write-back, on
// an image file the test makes, judged by the file's bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "diskeditor/globals.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/sector.h"
#include "diskaccess/hooks.h"
#include "disk/in_use_question.h"
#include "editor_disk.h"
#include "held_open.h"

#include <fcntl.h>

namespace sector_cache_test {

using editortest::EditorDisk;

class SectorCache : public EditorDisk {
protected:
    de_position cursor(std::uint64_t sector, std::uint32_t offset) {
        de_position p;
        p.init(disk, sector, offset);
        return p;
    }
    de_sector* entry(std::uint64_t sector) { return de_sector_of(cursor(sector, 0)); }
};

TEST_F(SectorCache, ForcedEqualBytesRecordButEqualPastesDoNot) {
    open(16);
    de_sector* s = entry(3);
    de_position p = cursor(3, 10);
    const std::uint8_t old = image[3 * kSector + 10];
    s->set_byte(p, 10, old, false);
    EXPECT_TRUE(s->undo_list.empty());
    s->set_byte(p, 10, old, true);
    EXPECT_EQ(s->undo_list.size(), 1u);
    s->paste(&image[3 * kSector + 20], 8, p, 20, false);
    EXPECT_EQ(s->undo_list.size(), 1u);
    const std::uint8_t other[2] = {static_cast<std::uint8_t>(~image[3 * kSector + 30]), 0};
    s->paste(other, 1, p, 30, false);
    EXPECT_EQ(s->undo_list.size(), 2u);
    EXPECT_TRUE(s->is_modified(30));
    EXPECT_FALSE(s->is_modified(10));
}

TEST_F(SectorCache, UndoingEveryEditLeavesNoChangesBehind) {
    open(16);
    de_sector* s = entry(4);
    de_position p = cursor(4, 0);
    s->set_dword(p, 100, 0xDEADBEEF, false);
    p.offset = 9;
    s->set_word(p, 7, 0x1234, false);
    s->set_qword(p, 200, 0x0102030405060708ull, false);
    EXPECT_TRUE(s->has_changes());
    EXPECT_EQ(s->data()[100], 0xEF);
    EXPECT_EQ(s->data()[207], 0x01);
    p.offset = 400;
    for (int i = 0; i < 3; ++i)
        s->undo(p);
    EXPECT_FALSE(s->has_changes());  // no save question now
    EXPECT_EQ(0, std::memcmp(s->data(), &image[4 * kSector], kSector));
    EXPECT_EQ(p.offset, 0u);  // the first edit's cursor
    s->undo(p);
    EXPECT_EQ(p.offset, 0u);  // nothing left: the cursor stays
}

TEST_F(SectorCache, OneUndoTakesBackAFillInsideOneSector) {
    open(16);
    de_sector* s = entry(5);
    de_position range = cursor(5, 300);
    range.prev_offset = 17;
    range.prev_column = 1;
    ASSERT_TRUE(de_fill_range(range, 0x5A));
    EXPECT_EQ(s->undo_list.size(), 1u);
    EXPECT_EQ(s->data()[17], 0x5A);
    EXPECT_EQ(s->data()[300], 0x5A);
    EXPECT_EQ(s->data()[301], image[5 * kSector + 301]);
    EXPECT_TRUE(changed_sectors().empty());  // only in the cache
    de_position p = cursor(5, 450);
    s->undo(p);
    EXPECT_EQ(p.offset, 17u);
    EXPECT_EQ(p.column, 1);
    EXPECT_EQ(0, std::memcmp(s->data(), &image[5 * kSector], kSector));
}

TEST_F(SectorCache, TheGateRefusesForTheHostTheDiskAndUnreadableSectors) {
    open(16);
    struct GateCase {
        const char* name;
        bool host_edits;
        bool read_only;
        bool unreadable;
    };
    const GateCase cases[] = {
        {"host says no", false, false, false},
        {"disk opened read-only", true, true, false},
        {"sector unreadable", true, false, true},
    };
    std::uint64_t sector = 1;
    for (const GateCase& c : cases) {
        specimen.edit = c.host_edits;
        disk->read_only = c.read_only;
        if (c.unreadable)
            disk->bad_reads.insert(sector);
        de_sector* s = entry(sector);
        de_position p = cursor(sector, 0);
        s->set_byte(p, 0, 0x11, true);
        s->set_qword(p, 8, 1, true);
        const std::uint8_t bytes[4] = {1, 2, 3, 4};
        s->paste(bytes, 4, p, 16, true);
        EXPECT_TRUE(s->undo_list.empty()) << c.name;
        EXPECT_FALSE(de_fill_range([&] { de_position r = p; r.offset = 40; return r; }(), 0)) << c.name;
        ++sector;
    }
    EXPECT_EQ(disk->sectors_written, 0u);
    EXPECT_TRUE(changed_sectors().empty());
}

TEST_F(SectorCache, UnreadableSectorsShowQuestionMarksAndReadsNameThem) {
    open(64);
    disk->bad_reads.insert(40);
    de_sector* s = entry(40);
    char hex[3];
    s->hex_text(hex, 0);
    EXPECT_STREQ(hex, "??");
    EXPECT_FALSE(s->readable);
    std::uint32_t start = 0, count = 0;
    bool first = false;
    EXPECT_EQ(s->char_at(5, nullptr, &start, &count, &first), u'?');
    de_sector_cache().clear();

    std::vector<std::uint8_t> buffer(30 * kSector);
    errors.clear();
    EXPECT_FALSE(de_read_sectors(disk, 20, buffer.data(), 30));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("40"), std::string::npos) << errors[0];
    // The sectors before it came from the disk.
    EXPECT_EQ(0, std::memcmp(buffer.data(), &image[20 * kSector], 20 * kSector));
}

TEST_F(SectorCache, CachedEditsReachReadsAndWriteBackChangesExactlyOneSector) {
    open(32);
    de_sector* s = entry(9);
    de_position p = cursor(9, 0);
    s->set_byte(p, 3, static_cast<std::uint8_t>(~image[9 * kSector + 3]), false);
    std::vector<std::uint8_t> buffer(4 * kSector);
    ASSERT_TRUE(de_read_sectors(disk, 8, buffer.data(), 4));
    EXPECT_EQ(buffer[kSector + 3], static_cast<std::uint8_t>(~image[9 * kSector + 3]));
    EXPECT_TRUE(changed_sectors().empty());

    ASSERT_TRUE(s->write_back());
    EXPECT_EQ(changed_sectors(), std::vector<std::uint64_t>{9});
    EXPECT_FALSE(s->has_changes());
    EXPECT_EQ(s->data()[3], static_cast<std::uint8_t>(~image[9 * kSector + 3]));  // read again from the disk
}

TEST_F(SectorCache, AFailedWriteBackKeepsTheEditsAndNamesTheSector) {
    open(32);
    disk->bad_writes.insert(12);
    de_sector* s = entry(12);
    de_position p = cursor(12, 0);
    s->set_byte(p, 0, static_cast<std::uint8_t>(~image[12 * kSector]), false);
    errors.clear();
    EXPECT_FALSE(s->write_back());
    EXPECT_TRUE(s->has_changes());
    EXPECT_EQ(s->data()[0], static_cast<std::uint8_t>(~image[12 * kSector]));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("12"), std::string::npos) << errors[0];
    // A host that grants nothing writes nothing and keeps the edits too.
    disk->bad_writes.clear();
    specimen.edit = false;
    EXPECT_FALSE(s->write_back());
    EXPECT_TRUE(s->has_changes());
    EXPECT_TRUE(changed_sectors().empty());
}

// A sector's edits are written under a guard of their own: beside another
// program that holds the disk the user is asked in the words of a write,
// not of a wipe, and the answer "stop" writes nothing, keeps the edits and
// says that writing stopped; once the program is gone they go in.
TEST_F(SectorCache, AWriteBackBesideAProgramThatHoldsTheDiskAsksAndWritesNothing) {
    open(32);
    de_sector* s = entry(9);
    de_position p = cursor(9, 0);
    s->set_byte(p, 3, static_cast<std::uint8_t>(~image[9 * kSector + 3]), false);
    const std::string name = "disk " + std::to_string(disk->disk_number());
    editortest::InUseQuestions questions(LOCK_ANSWER_FAIL);
    {
        wipertest::HeldOpen other(path, O_RDONLY);
        ASSERT_TRUE(other.opened());
        EXPECT_FALSE(s->write_back());
        ASSERT_EQ(questions.asked().size(), 1u);
        EXPECT_TRUE(questions.asked()[0].flags & LOCK_QUESTION_WRITE);
        EXPECT_EQ(questions.asked()[0].text.rfind("Nothing of " + name + " has been written, because it is in use: ", 0),
                  0u)
            << questions.asked()[0].text;
        EXPECT_EQ(questions.reports(), std::vector<std::string>{"Writing was stopped at the question about " + name +
                                                                ", which is in use: nothing of it was written."});
        EXPECT_TRUE(s->has_changes());
        EXPECT_TRUE(changed_sectors().empty());
    }
    EXPECT_TRUE(s->write_back());
    EXPECT_EQ(questions.asked().size(), 1u);
    EXPECT_EQ(changed_sectors(), std::vector<std::uint64_t>{9});
}

// A write of the editor is no step of a run: what a run left out as in use
// is asked about again, not passed over in silence, and "go on" at its own
// question leaves nothing out for later: once the holder is gone, the
// edits go in.
TEST_F(SectorCache, AWriteBackAsksAgainAboutWhatARunOrAnEarlierAnswerLeftOut) {
    struct forget_left_out {
        ~forget_left_out() { da_forget_left_out(); }
    } forget;
    open(32);
    de_sector* s = entry(9);
    de_position p = cursor(9, 0);
    s->set_byte(p, 3, static_cast<std::uint8_t>(~image[9 * kSector + 3]), false);
    editortest::InUseQuestions questions(LOCK_ANSWER_CONTINUE);
    {
        wipertest::HeldOpen other(path, O_RDONLY);
        ASSERT_TRUE(other.opened());
        da_device_use_scope scope;
        ASSERT_EQ(da_ask_before_write(scope, disk, 0, 0, da_in_use_object::by_device(icu::UnicodeString(u"disk 1"))),
                  da_in_use_answer::left_out);
        EXPECT_FALSE(s->write_back());
        EXPECT_EQ(questions.asked().size(), 2u);
        EXPECT_TRUE(s->has_changes());
        EXPECT_TRUE(changed_sectors().empty());
    }
    EXPECT_TRUE(s->write_back());
    EXPECT_EQ(questions.asked().size(), 2u);
    EXPECT_EQ(changed_sectors(), std::vector<std::uint64_t>{9});
}

// Under a disk overlay (type 0x55 in sector 0) the disk's sector 0 is kept
// in its sector 1, and the two are one sector of the medium. Sector 0's
// edits land there, where a later read finds them; a write of sector 1, or
// of a range that holds it, would replace them: it is refused with the
// reason before anything is written, and a sector's edits stay.
TEST_F(SectorCache, AnOverlaysSectorsZeroAndOneLoseNoByte) {
    path = dir.file("overlay.img");
    image = wipertest::seeded_bytes(32 * kSector, 11);
    std::fill(&image[446], &image[2 * kSector], 0);
    image[446 + 4] = 0x55;
    image[446 + 8] = 1;    // from sector 1
    image[446 + 12] = 62;  // 62 sectors
    image[kSector + 446 + 4] = 0x83;
    image[kSector + 446 + 8] = 8;  // from sector 8, 16 sectors
    image[kSector + 446 + 12] = 16;
    for (std::size_t at : {std::size_t{510}, std::size_t{kSector} + 510}) {
        image[at] = 0x55;
        image[at + 1] = 0xAA;
    }
    wipertest::write_bytes(path, image);
    open_path(path);
    ASSERT_TRUE(disk->sector0_remapped());

    de_sector* zero = entry(0);
    de_sector* one = entry(1);
    de_position p = cursor(0, 0);
    zero->set_byte(p, 10, static_cast<std::uint8_t>(~image[kSector + 10]), false);
    p = cursor(1, 0);
    one->set_byte(p, 20, static_cast<std::uint8_t>(~image[kSector + 20]), false);
    errors.clear();
    EXPECT_FALSE(one->write_back());
    EXPECT_TRUE(one->has_changes());
    de_position both = cursor(1, 511);
    both.prev_sector = 0;
    both.prev_offset = 0;
    EXPECT_FALSE(de_fill_range(both, 0xC3));
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& e : errors)
        EXPECT_NE(e.find("overlay"), std::string::npos) << e;
    EXPECT_TRUE(changed_sectors().empty());

    ASSERT_TRUE(zero->write_back());
    EXPECT_EQ(changed_sectors(), std::vector<std::uint64_t>{1});
    EXPECT_EQ(on_disk()[kSector + 10], static_cast<std::uint8_t>(~image[kSector + 10]));
    EXPECT_EQ(entry(0)->data()[10], static_cast<std::uint8_t>(~image[kSector + 10]));
    // A range after the shared sector is written as ever.
    de_position after = cursor(3, 511);
    after.prev_sector = 2;
    after.prev_offset = 0;
    EXPECT_TRUE(de_fill_range(after, 0xC3));
    EXPECT_EQ(changed_sectors(), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(SectorCache, OnlyTheLookupThatCreatesAnEntryCountsAReference) {
    open(8);
    const de_position p = cursor(2, 0);
    de_sector* a = de_sector_of(p);
    EXPECT_EQ(a->references, 1);
    // Every draw looks the sector up again: that must not pin it.
    EXPECT_EQ(de_sector_of(p), a);
    EXPECT_EQ(de_sector_of(p), a);
    EXPECT_EQ(a->references, 1);
    // A second Counted holder keeps it until the last release.
    ++a->references;
    de_cache_release(p, true);
    EXPECT_EQ(de_cache_find(p), a);
    de_cache_release(p, true);
    EXPECT_EQ(de_cache_find(p), nullptr);
}

}  // namespace sector_cache_test
