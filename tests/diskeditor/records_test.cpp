// The editor's shared records: position arithmetic, the list's guard on
// removals during iteration, and comma-separated lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "diskaccess/disk.h"
#include "diskeditor/records.h"

namespace records_test {

// A disk object with only a sector size, for the arithmetic.
class SizedDisk : public stddisk {
public:
    SizedDisk() { sector_size = 512; }
    // Every transfer fails, so the arithmetic under test cannot lean on reading the disk.
    bool raw_op(int, da_sector, void*, da_sector, da_sector*) override { return false; }
};

// Column 0 is the hexadecimal one and 1 the characters; nibble 0 is the high half of the byte and
// 1 the low half.
de_position at(stddisk* disk, std::uint64_t sector, std::uint32_t offset, std::uint8_t column = 0,
               std::uint8_t nibble = 0) {
    de_position p;
    p.init(disk, sector, offset, column, nibble);
    return p;
}

TEST(PositionMoves, EdgesOfTheRangeAndOfTheNibbles) {
    SizedDisk disk;
    struct MoveCase {
        const char* name;
        de_position from;
        std::function<bool(de_position&)> move;
        // Each case carries its own call, because the limit differs: the last sector allowed when
        // moving forward, the first one when moving back.
        bool moved;
        std::uint64_t sector;
        std::uint32_t offset;
        std::uint8_t nibble;
    };
    const MoveCase cases[] = {
        {"advance past the range's last byte fails", at(&disk, 9, 511), [](de_position& p) { return p.advance(1, 9); },
         false, 9, 511, 0},
        {"advance crosses into the next sector", at(&disk, 8, 511), [](de_position& p) { return p.advance(1, 9); },
         true, 9, 0, 0},
        {"advance by 0 fails", at(&disk, 8, 3), [](de_position& p) { return p.advance(0, 9); }, false, 8, 3, 0},
        {"retreat from offset 0 lands on the previous sector's last byte", at(&disk, 5, 0),
         [](de_position& p) { return p.retreat(1, 2); }, true, 4, 511, 0},
        {"retreat before the first sector fails", at(&disk, 2, 0), [](de_position& p) { return p.retreat(1, 2); },
         false, 2, 0, 0},
        {"stepRight from the high nibble stays on the byte", at(&disk, 3, 7, 0, 0),
         [](de_position& p) { return p.stepRight(9); }, true, 3, 7, 1},
        {"stepRight from the low nibble goes to the next byte", at(&disk, 3, 7, 0, 1),
         [](de_position& p) { return p.stepRight(9); }, true, 3, 8, 0},
        {"stepRight in the character column moves a byte", at(&disk, 3, 511, 1, 0),
         [](de_position& p) { return p.stepRight(9); }, true, 4, 0, 0},
        {"stepLeft from the high nibble ends on the previous low nibble", at(&disk, 3, 0, 0, 0),
         [](de_position& p) { return p.stepLeft(0); }, true, 2, 511, 1},
        {"stepRight at the last low nibble fails", at(&disk, 9, 511, 0, 1),
         [](de_position& p) { return p.stepRight(9); }, false, 9, 511, 1},
    };
    for (const MoveCase& c : cases) {
        // Moves a copy, so that c.from still holds the start for the checks on the saved position.
        de_position p = c.from;
        EXPECT_EQ(c.move(p), c.moved) << c.name;
        EXPECT_EQ(p.sector, c.sector) << c.name;
        EXPECT_EQ(p.offset, c.offset) << c.name;
        EXPECT_EQ(p.nibble, c.nibble) << c.name;
        if (!c.moved) {
            // Every move saves first, a failed one too.
            EXPECT_EQ(p.prev_sector, p.sector) << c.name;
            EXPECT_EQ(p.prev_offset, p.offset) << c.name;
        } else {
            // After a successful move the saved position is the start, so the two together span
            // the move, such as 8/511 to 9/0.
            EXPECT_EQ(p.prev_sector, c.from.sector) << c.name;
            EXPECT_EQ(p.prev_offset, c.from.offset) << c.name;
        }
    }
}

TEST(PositionRanges, LengthAndEndSectorIn64Bits) {
    SizedDisk disk;
    de_position range = at(&disk, 6, 1);
    range.prev_sector = 5;
    range.prev_offset = 510;
    // Both ends count: offsets 510 and 511 of sector 5 and offsets 0 and 1 of sector 6 make 4.
    EXPECT_EQ(range.length(), 4u);

    // endSector names the sector of the last byte, not the one after it: a single byte at 7/0 ends
    // in sector 7.
    EXPECT_EQ(at(&disk, 7, 0).endSector(1), 7u);
    // 512 bytes from offset 1 use up the 511 left in sector 7 and end on the first byte of sector
    // 8.
    EXPECT_EQ(at(&disk, 7, 1).endSector(512), 8u);
    // Past 2 TiB of 512-byte sectors nothing wraps.
    const std::uint64_t far = 5'000'000'000ull;
    de_position big = at(&disk, far + 10, 511);
    big.prev_sector = 1;
    big.prev_offset = 0;
    // The difference in sectors times 512, plus the whole last sector, since the range runs from
    // offset 0 to offset 511.
    EXPECT_EQ(big.length(), (far + 10 - 1) * 512 + 512);
    EXPECT_EQ(at(&disk, far, 0).endSector(3 * 512), far + 2);
}

// Counts destructor calls in an int of the test, which therefore has to outlive the node.
class Counted : public list_element {
public:
    explicit Counted(int* deleted) : deleted_(deleted) {}
    ~Counted() override { ++*deleted_; }

private:
    int* deleted_;
};

TEST(EditorList, AnIteratorBlocksRemovalsButTakesItsOwnNode) {
    int deleted = 0;
    // With true the list owns its elements and deletes those it still holds when cleared. The
    // counter is declared before it and so is destroyed after it.
    de_list list(true);
    auto* a = new Counted(&deleted);
    auto* b = new Counted(&deleted);
    auto* c = new Counted(&deleted);
    list.append(a);
    list.append(b);
    list.append(c);
    {
        de_list_iterator it(list);
        // A removal from outside the loop is refused while the loop runs.
        EXPECT_EQ(list.removeElement(b), nullptr);
        EXPECT_EQ(list.size(), 3u);
        // The iterator starts on the first element, so one step leads to b.
        it.next();
        ASSERT_EQ(it.element(), b);
        // Taking a node unlinks it without deleting it; b now belongs to the test. The iterator
        // stays usable, and its next step reaches c.
        EXPECT_EQ(it.takeCurrent(), b);
        it.next();
        EXPECT_EQ(it.element(), c);
        {
            // A nested loop: the outer one may not take its node now.
            de_list_iterator inner(list);
            EXPECT_EQ(it.takeCurrent(), nullptr);
        }
    }
    delete b;
    EXPECT_EQ(list.size(), 2u);
    // Both iterators are gone, so the removal refused before now succeeds and hands the element to
    // the caller.
    EXPECT_EQ(list.removeElement(c), c);
    delete c;
    EXPECT_EQ(list.last()->element, a);
    list.clear();
    // The test deleted b and c itself and clear deleted a, each exactly once.
    EXPECT_EQ(deleted, 3);
}

TEST(StringLists, CommasSplitExceptTheLast) {
    const de_string_list list(std::string("a,,b,"));
    // A comma at the very end stays with the last item, while two in a row give an empty item
    // between them.
    ASSERT_EQ(list.count(), 3);
    EXPECT_STREQ(list.item(0), "a");
    EXPECT_STREQ(list.item(1), "");
    EXPECT_STREQ(list.item(2), "b,");
    EXPECT_EQ(list.item(3), nullptr);
    EXPECT_EQ(list.item(-1), nullptr);
    // An empty string gives no items at all, not one empty item.
    EXPECT_EQ(de_string_list(std::string()).count(), 0);
    const WideStringList wide(std::u16string(u"x,y"));
    ASSERT_EQ(wide.count(), 2);
    EXPECT_EQ(std::u16string(wide.item(1)), u"y");
}

}  // namespace records_test
