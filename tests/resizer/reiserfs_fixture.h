/*
 * Builds ReiserFS volumes in image files, alters their metadata byte by byte and reads file
 * contents back, so that the resizer can be tested against known layouts. A test makes a volume
 * with MakeReiser, may place files in it with AddFiles, and opens it through Part, whose params go
 * to the resizer calls. Consistent asks the outside checker for its verdict, while FileIntact
 * follows the tree itself and compares data blocks. AddFiles and FileIntact agree on object
 * numbers (3 + file index) and on Pattern, so a change to either must be made in both.
 */
#pragma once
// ReiserFS images for the tests: made with mkreiserfs or by the processor,
// judged by reiserfsck and debugreiserfs, never mounted. Files are added by
// writing their items into the root leaf directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_u.h"
#include "fat_fixture.h"
#include "resizer/entry_points.h"
#include "resizer/factory.h"
#include "resizer/fs_none.h"
#include "resizer/reiserfs/fs_reis.h"

namespace reistest {

using fattest::shell_quote;
using fattest::ReadBytes;
using fattest::run_captured;
using fattest::WriteBytes;

inline bool HaveReiserTools() {
    for (const char* tool : {"mkreiserfs", "reiserfsck", "debugreiserfs"})
        if (!wipertest::have_program(tool)) return false;
    return true;
}

inline std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    return fattest::Le(b, at, width);
}

// Stores the low width bytes of value, lowest first, and drops higher bits: 0x1234 with width 2
// becomes 34 12. The vector must already reach at + width, since nothing here grows it.
inline void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// mkreiserfs over a new image of mebibytes at offset sectors into it.
inline void MakeReiser(const std::string& path, std::uint64_t mebibytes, const std::string& options = "") {
    // Removing the file first means truncate creates a new one that reads as zeros, so nothing of
    // an earlier image survives. The shift turns mebibytes into bytes: 100 gives 104857600, which
    // is 25600 blocks of 4 KiB.
    ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(path) + " && truncate -s " +
                                     std::to_string(mebibytes << 20) + " " + shell_quote(path)),
              0);
    std::string out;
    // A failed ASSERT returns from this helper alone; the calling test goes on unless it looks for
    // the failure itself.
    ASSERT_EQ(run_captured("mkreiserfs -f -q " + options + " " + shell_quote(path), &out), 0) << out;
}

// reiserfsck's read-only check: true when it finds no corruption.
inline bool Consistent(const std::string& path, std::string* out) {
    // Both the exit status and the phrase must agree. The output is searched after a zero status,
    // so out must not be null; callers print it when the check fails.
    return run_captured("reiserfsck --check -y " + shell_quote(path), out) == 0 &&
           out->find("No corruptions found") != std::string::npos;
}

// One image file as the disk of a partition [first, first + count).
struct Part {
    // Positions are in sectors. A count of 0 means everything from first to the end of the disk.
    // EXPECT is used because a constructor cannot contain gtest's ASSERT macros. params.disk
    // points at this object's own member, so a Part has to stay in place while its params are in
    // use.
    Part(const std::string& path, std::uint64_t first = 0, std::uint64_t count = 0) : disk(path, false, &ok) {
        EXPECT_TRUE(ok) << path;
        params.disk = &disk;
        params.sectorSize = disk.sector_size;
        params.start = first;
        params.partitionSize = count != 0 ? count : disk.sector_count() - first;
        params.detect = 1;
    }
    // Must stay declared before disk: members are initialised in declaration order, and disk's
    // constructor reports through &ok. Declared later, the = false would overwrite that result.
    bool ok = false;
    wipertest::Guarded<disk_u> disk;
    resizer::PartitionParameters params;
};

// Turns a null record, which means success, into "none", so tables of expected errors can hold
// success as plain text too.
inline std::string Text(const resizer::MessageRecord* record) { return record == nullptr ? "none" : record->text; }

class ReiserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveReiserTools()) GTEST_SKIP() << "reiserfsprogs missing";
        // The registry is shared by the whole process, so it is emptied before registering as well
        // as in TearDown; processors left by another test would otherwise take part in detection.
        resizer::ClearProcessorRegistry();
        resizer::RegisterNoFSProcessor();
        resizer::RegisterReiserFSProcessor();
    }
    void TearDown() override { resizer::ClearProcessorRegistry(); }

    wipertest::TempDir dir;
};

}  // namespace reistest

namespace reistest {

// Hash of a directory entry name as the volumes made by mkreiserfs use it.
inline std::uint32_t R5(const std::string& name) {
    std::uint32_t a = 0;
    for (unsigned char c : name) {
        a += static_cast<std::uint32_t>(static_cast<signed char>(c)) << 4;
        a += static_cast<std::uint32_t>(static_cast<signed char>(c) >> 4);
        a *= 11;
    }
    return a;
}

// A regular file of the root directory with its data blocks.
struct FileSpec {
    std::string name;
    std::vector<std::uint32_t> blocks;  // 0 = hole
};

// The byte pattern of block index i of file f.
inline std::uint8_t Pattern(std::size_t f, std::size_t i, std::size_t at) {
    return static_cast<std::uint8_t>(f * 31 + i * 7 + at % 253);
}

// Rewrites a freshly made 3.6 volume (4 KiB blocks, root leaf only) so that
// its root directory holds the files: their data blocks are written and
// marked, and their items go into one leaf or, with twoLeaves, into a second
// leaf under an internal root node placed at internalAt (the second leaf at
// internalAt + 1).
inline void AddFiles(const std::string& image, const std::vector<FileSpec>& files, bool twoLeaves = false,
                     std::uint32_t internalAt = 0) {
    constexpr std::size_t bs = 4096;
    std::vector<std::uint8_t> sb = ReadBytes(image, 65536, bs);
    const std::uint32_t blocks = Le(sb, 0, 4);
    std::uint32_t free = Le(sb, 4, 4);
    const std::uint32_t root = Le(sb, 8, 4);
    const auto markUsed = [&](std::uint32_t block) {
        // One bitmap block covers 32768 blocks. The first sits at 17, right after the super block
        // at 16; later ones open their own group. Block 40000 would use bitmap block 32768, bit
        // 7232.
        const std::uint64_t bitmapBlock = block < bs * 8 ? 17 : block / (bs * 8) * (bs * 8);
        const std::uint32_t bit = block % (bs * 8);
        std::vector<std::uint8_t> byte = ReadBytes(image, bitmapBlock * bs + bit / 8, 1);
        // The block must still be free, which catches a spec that names a block twice or hits
        // metadata. On failure the lambda returns before the bit or the free count changes.
        ASSERT_EQ(byte[0] & (1u << (bit % 8)), 0u) << block;
        byte[0] |= static_cast<std::uint8_t>(1u << (bit % 8));
        WriteBytes(image, bitmapBlock * bs + bit / 8, byte);
        --free;
    };

    struct Item {
        std::uint32_t dir, object;
        std::uint64_t offset;
        unsigned type;  // 0 stat data, 1 indirect, 3 entries
        std::uint16_t count;
        std::vector<std::uint8_t> body;
    };
    std::vector<Item> items;
    const std::uint32_t now = 1700000000;
    // Sizes are in bytes but sectors counts 512-byte units, so one 4 KiB block adds 8. The three
    // time fields get the same fixed value, which keeps images repeatable.
    const auto statData = [&](unsigned mode, std::uint32_t links, std::uint64_t size, std::uint32_t sectors) {
        std::vector<std::uint8_t> s(44, 0);
        PutLe(s, 0, mode, 2);
        PutLe(s, 4, links, 4);
        PutLe(s, 8, size, 8);
        PutLe(s, 24, now, 4);
        PutLe(s, 28, now, 4);
        PutLe(s, 32, now, 4);
        PutLe(s, 36, sectors, 4);
        return s;
    };
    // Root directory entries sorted by hash.
    struct Entry {
        std::uint32_t offset, dir, object;
        std::string name;
    };
    std::vector<Entry> entries = {{1, 1, 2, "."}, {2, 0, 1, ".."}};
    // The mask clears the low seven bits and the top bit of the hash. File names must differ in
    // what remains, because equal offsets are not told apart here. Object numbers follow the order
    // of files, not the sorted order.
    for (std::size_t f = 0; f < files.size(); ++f)
        entries.push_back({R5(files[f].name) & 0x7FFFFF80u, 2, static_cast<std::uint32_t>(3 + f), files[f].name});
    // The "." and ".." entries keep their fixed offsets 1 and 2 at the front; sorting starts after
    // them.
    std::sort(entries.begin() + 2, entries.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
    std::size_t namesBytes = 0;
    for (const Entry& e : entries) namesBytes += (e.name.size() + 7) / 8 * 8;
    // Entry heads of 16 bytes grow from the front while names, padded to 8 bytes, fill from the
    // back. With "alpha" and "beta.txt" that is 64 + 32 = 96 bytes: "." lies at 88, ".." at 80 and
    // the last name at 64, just behind the heads.
    std::vector<std::uint8_t> dirItem(16 * entries.size() + namesBytes, 0);
    std::size_t at = dirItem.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        at -= (entries[i].name.size() + 7) / 8 * 8;
        PutLe(dirItem, 16 * i, entries[i].offset, 4);
        PutLe(dirItem, 16 * i + 4, entries[i].dir, 4);
        PutLe(dirItem, 16 * i + 8, entries[i].object, 4);
        PutLe(dirItem, 16 * i + 12, at, 2);
        PutLe(dirItem, 16 * i + 14, 4, 2);
        std::copy(entries[i].name.begin(), entries[i].name.end(), dirItem.begin() + static_cast<long>(at));
    }
    // Items are pushed in rising key order, and writeLeaf keeps that order without sorting. The
    // directory comes first, then for each file its stat data before its pointers.
    items.push_back({1, 2, 0, 0, 0, statData(040755, 3, dirItem.size(), (dirItem.size() + 511) / 512)});
    items.push_back({1, 2, 1, 3, static_cast<std::uint16_t>(entries.size()), dirItem});
    for (std::size_t f = 0; f < files.size(); ++f) {
        const FileSpec& file = files[f];
        std::uint32_t sectors = 0;
        std::vector<std::uint8_t> pointers(4 * file.blocks.size(), 0);
        for (std::size_t i = 0; i < file.blocks.size(); ++i) {
            PutLe(pointers, 4 * i, file.blocks[i], 4);
            // A hole keeps its zero pointer and takes no block or sectors, yet still counts in the
            // file size: {9000, 9001, 0, 9003} gives 16384 bytes and 24 sectors.
            if (file.blocks[i] == 0) continue;
            sectors += 8;
            markUsed(file.blocks[i]);
            std::vector<std::uint8_t> data(bs);
            for (std::size_t k = 0; k < bs; ++k) data[k] = Pattern(f, i, k);
            WriteBytes(image, std::uint64_t{file.blocks[i]} * bs, data);
        }
        const auto object = static_cast<std::uint32_t>(3 + f);
        items.push_back({2, object, 0, 0, 0, statData(0100644, 1, file.blocks.size() * bs, sectors)});
        items.push_back({2, object, 1, 1, 0, pointers});
    }

    const auto keyBytes = [](const Item& item, std::uint8_t* out) {
        std::vector<std::uint8_t> k(16, 0);
        PutLe(k, 0, item.dir, 4);
        PutLe(k, 4, item.object, 4);
        // The type shares the 64-bit field with the offset, in its top four bits. An indirect item
        // at offset 1 becomes 0x1000000000000001, so FileIntact finds the type in the high half of
        // key byte 15.
        PutLe(k, 8, item.offset | std::uint64_t{item.type} << 60, 8);
        std::copy(k.begin(), k.end(), out);
    };
    // Writes items [from, to) as one leaf. Heads of 24 bytes follow the 24-byte block head, and
    // bodies are laid from the block's end downwards, so the gap between them is the free space.
    // Two items of 44 and 96 bytes put location at 3956 and leave 3956 - 24 - 48 = 3884 bytes.
    const auto writeLeaf = [&](std::uint32_t block, std::size_t from, std::size_t to) {
        std::vector<std::uint8_t> leaf(bs, 0);
        PutLe(leaf, 0, 1, 2);
        PutLe(leaf, 2, to - from, 2);
        std::size_t location = bs;
        for (std::size_t i = from; i < to; ++i) {
            std::uint8_t* head = leaf.data() + 24 + 24 * (i - from);
            keyBytes(items[i], head);
            location -= items[i].body.size();
            std::vector<std::uint8_t> h(8, 0);
            PutLe(h, 0, items[i].count, 2);
            PutLe(h, 2, items[i].body.size(), 2);
            PutLe(h, 4, location, 2);
            PutLe(h, 6, 1, 2);
            std::copy(h.begin(), h.end(), head + 16);
            std::copy(items[i].body.begin(), items[i].body.end(), leaf.begin() + static_cast<long>(location));
        }
        PutLe(leaf, 4, location - 24 - 24 * (to - from), 2);
        WriteBytes(image, std::uint64_t{block} * bs, leaf);
    };

    if (!twoLeaves) {
        writeLeaf(root, 0, items.size());
    } else {
        // First leaf: the root directory's items; second: the files'.
        const std::uint32_t second = internalAt + 1;
        // Both blocks must be free in the bitmap, so the default internalAt of 0 suits the
        // single-leaf layout alone. This layout also needs at least one file, because items[2]
        // supplies the separating key.
        markUsed(internalAt);
        markUsed(second);
        writeLeaf(root, 0, 2);
        writeLeaf(second, 2, items.size());
        std::vector<std::uint8_t> node(bs, 0);
        PutLe(node, 0, 2, 2);
        PutLe(node, 2, 1, 2);
        PutLe(node, 4, bs - 24 - 16 - 16, 2);
        // The key between the children is the first key of the right leaf. One 16-byte key at 24
        // is followed by 8-byte child pointers at 40 and 48, each a block number and the bytes
        // used in that child.
        keyBytes(items[2], node.data() + 24);
        PutLe(node, 40, root, 4);
        PutLe(node, 44, 24 * 2 + items[0].body.size() + items[1].body.size(), 2);
        PutLe(node, 48, second, 4);
        std::size_t used = 0;
        for (std::size_t i = 2; i < items.size(); ++i) used += 24 + items[i].body.size();
        PutLe(node, 52, used, 2);
        WriteBytes(image, std::uint64_t{internalAt} * bs, node);
        PutLe(sb, 8, internalAt, 4);
        PutLe(sb, 68, 3, 2);  // tree height
    }
    PutLe(sb, 4, free, 4);
    PutLe(sb, 48, 2, 2);  // object-id map: 1 ... 2 + files used
    PutLe(sb, 204, 1, 4);
    PutLe(sb, 208, 3 + files.size(), 4);
    // Written last, since markUsed has been lowering free all along. Just the first 212 bytes go
    // back, ending after the two object-id map words; with two files these are 1 and 5, so 5 is
    // the first unused number.
    WriteBytes(image, 65536, std::vector<std::uint8_t>(sb.begin(), sb.begin() + 212));
    (void)blocks;
}

// Reads file f of the root directory back through the volume's own tree
// (one leaf or an internal root over leaves) and compares its blocks.
inline bool FileIntact(const std::string& image, std::size_t f, std::size_t blockCount) {
    constexpr std::size_t bs = 4096;
    const std::vector<std::uint8_t> sb = ReadBytes(image, 65536, 204);
    std::vector<std::uint32_t> leaves = {Le(sb, 8, 4)};
    std::vector<std::uint8_t> node = ReadBytes(image, std::uint64_t{leaves[0]} * bs, bs);
    if (Le(node, 0, 2) == 2) {
        const std::size_t n = Le(node, 2, 2);
        leaves.clear();
        // A node with n keys has n + 1 children, and their pointers start after the keys: for n =
        // 1 at bytes 40 and 48.
        for (std::size_t j = 0; j <= n; ++j) leaves.push_back(Le(node, 24 + 16 * n + 8 * j, 4));
    }
    const auto object = static_cast<std::uint32_t>(3 + f);
    for (std::uint32_t leafBlock : leaves) {
        const std::vector<std::uint8_t> leaf = ReadBytes(image, std::uint64_t{leafBlock} * bs, bs);
        if (Le(leaf, 0, 2) != 1) return false;
        for (std::size_t i = 0; i < Le(leaf, 2, 2); ++i) {
            const std::size_t head = 24 + 24 * i;
            if (Le(leaf, head, 4) != 2 || Le(leaf, head + 4, 4) != object || (leaf[head + 15] >> 4) != 1) continue;
            const std::size_t length = Le(leaf, head + 18, 2), location = Le(leaf, head + 20, 2);
            if (length / 4 != blockCount) return false;
            for (std::size_t k = 0; k < blockCount; ++k) {
                const std::uint32_t block = Le(leaf, location + 4 * k, 4);
                // Holes have no block to compare. They pass here but still count towards
                // blockCount.
                if (block == 0) continue;
                const std::vector<std::uint8_t> data = ReadBytes(image, std::uint64_t{block} * bs, bs);
                for (std::size_t at = 0; at < bs; ++at)
                    if (data[at] != Pattern(f, k, at)) return false;
            }
            return true;
        }
    }
    return false;
}

}  // namespace reistest
