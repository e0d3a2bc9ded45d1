// ext2/ext3 resize, move and copy: volumes filled by this machine's kernel
// through a loop mount are copied, grown, shrunk and moved by the driver and
// judged by e2fsprogs and by the tree read back; the prefix-counted sets of
// the relocation plan against their predicates.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <regex>

#include "loop_device.h"
#include "mounted_volume.h"
#include "resizer/ext2/block_set_view.h"
#include "rsz_run.h"
#include "temp_dir.h"

namespace ext2_resize_test {

using rsztest::RszResult;
using rsztest::RunRsz;
using wipertest::Manifest;
using wipertest::MountKind;
using wipertest::MountRequest;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

namespace {

// Empty when the mount tests can run here. Otherwise it is the reason, which each volume test
// hands to GTEST_SKIP before it makes any image.
std::string Skip() {
    return wipertest::mount_test_unavailable(
        MountKind::Ext, {"mke2fs", "e2fsck", "dumpe2fs", "debugfs", "setfattr", "getfattr", "cmp"});
}

// Files in several groups, deletions, hard links, a sparse file, both kinds
// of symbolic link, devices, a FIFO and extended attributes (one block
// shared by two files).
const char kFill[] =
    "mkdir -p dir/sub many a/b/c\n"
    "i=0; while [ $i -lt 300 ]; do echo \"file $i\" > many/f$i; i=$((i+1)); done\n"
    "rm many/f1 many/f2 many/f3\n"
    "i=0; while [ $i -lt 40 ]; do mkdir d$i; echo $i > d$i/x; i=$((i+1)); done\n"
    "head -c 900000 /dev/urandom > dir/sub/data\n"
    "head -c 300000 /dev/urandom > a/b/c/data\n"
    "ln dir/sub/data dir/data.link && ln many/f7 f7.link\n"
    "printf head > sparse && dd if=/dev/urandom of=sparse bs=1024 count=3 seek=20000 conv=notrunc status=none\n"
    "ln -s dir/sub/data short.sym\n"
    "ln -s /a/rather/long/target/that/does/not/fit/into/the/inode/itself/at/all/no.txt long.sym\n"
    "mknod blk b 7 0 && mknod chr c 1 3 && mkfifo fifo\n"
    "setfattr -n user.tag -v shared-value many/f10 && setfattr -n user.tag -v shared-value many/f11\n"
    "setfattr -n user.own -v $(head -c 300 /dev/zero | tr '\\0' x) a/b/c/data\n"
    // A fast symbolic link with an attribute block keeps its text in the inode.
    "setfattr -h -n trusted.tag -v link short.sym\n";

// -m - takes the attributes of every namespace, so trusted.* is listed beside user.*, and -h reads
// a symbolic link itself, not its target. Sorting makes the text independent of the order in which
// directories return their names.
const char kAttributes[] = "getfattr -R -h -d -m - . 2>/dev/null | sort\n";

// What a volume held, in a form that can be compared. MakeVolume fills it from the fresh volume,
// Judge from the resized one. files and attributes must match between the two, while the inode
// numbers in manifest may differ.
struct Tree {
    std::string files;       // the manifest without inode numbers
    std::string attributes;  // getfattr of every name
    Manifest manifest;
};

// Requests made from one TempDir share the mount point mnt, so a mount has to be gone before the
// next one starts.
MountRequest Ext(const std::string& image, const wipertest::TempDir& dir, std::uint64_t offset = 0) {
    return wipertest::mount_request(MountKind::Ext, image, dir.file("mnt"), offset);
}

// Returns an empty string on success, else the reason. A failure may leave the tree partly filled,
// so callers assert on the result before they use it.
std::string ReadTree(const std::string& image, const wipertest::TempDir& dir, Tree* tree, std::uint64_t offset = 0) {
    MountRequest m = Ext(image, dir, offset);
    if (std::string why = wipertest::mount_manifest(m, &tree->manifest); !why.empty()) return why;
    tree->files = tree->manifest.comparable();
    // Listing attributes needs no write access, and the image should stay as it is while it is
    // examined.
    m.read_only = true;
    return wipertest::in_mount(m, kAttributes, &tree->attributes);
}

// A filled volume made by mke2fs, `bytes` long, at sector `at` of `disk`
// (a new image of `diskBytes`).
void MakeVolume(const wipertest::TempDir& dir, const std::string& disk, std::uint64_t diskBytes, std::uint64_t at,
                const std::string& type, unsigned block, std::uint64_t bytes, Tree* tree,
                const std::string& extra = "", const std::string& fill = kFill) {
    // The volume is made and filled in an image of its own, where it begins at byte 0, and only
    // then placed at its sector. The function returns void because gtest's ASSERT macros need
    // that.
    const std::string part = dir.file("part.img");
    // The tests count on the 128-byte inodes: they work out inode slots and the place of inode 8
    // from that size. extra comes last on the command line, so a test can add options such as -i
    // 4096 or a further -O.
    ASSERT_EQ(wipertest::make_image(part, bytes,
                                    "mke2fs -F -q -t " + type + " -b " + std::to_string(block) +
                                        " -I 128 -O ^resize_inode,^dir_index " + extra),
              "");
    ASSERT_EQ(wipertest::in_mount(Ext(part, dir), fill), "");
    // The reference tree is read before any resize, so later comparisons are against what the
    // kernel itself wrote.
    ASSERT_EQ(ReadTree(part, dir, tree), "");
    // The disk is recreated on each call, so bytes a test wants outside the volume must be written
    // after this. notrunc keeps the disk at diskBytes when the volume ends earlier, and sparse may
    // skip zero blocks because the new file already reads as zeros there.
    ASSERT_EQ(run_command("rm -f " + shell_quote(disk) + " && truncate -s " + std::to_string(diskBytes) + " " +
                          shell_quote(disk) + " && dd if=" + shell_quote(part) + " of=" + shell_quote(disk) +
                          " bs=512 seek=" + std::to_string(at) + " conv=notrunc,sparse status=none"),
              0);
}

// Both numbers are 512-byte sectors: first 48 and count 65536 give disk@48:65536, a 32 MiB range
// that starts 24 KiB into the disk.
std::string Target(const std::string& disk, std::uint64_t first, std::uint64_t count) {
    return shell_quote(disk + "@" + std::to_string(first) + ":" + std::to_string(count));
}

// The sectors [first, first + count) of disk as an image of their own.
std::string Extract(const wipertest::TempDir& dir, const std::string& disk, std::uint64_t first, std::uint64_t count) {
    // The name is fixed, so a second call with the same TempDir replaces the image an earlier call
    // returned.
    const std::string part = dir.file("judged.img");
    run_command("rm -f " + shell_quote(part) + " && dd if=" + shell_quote(disk) + " of=" + shell_quote(part) +
                " bs=512 skip=" + std::to_string(first) + " count=" + std::to_string(count) +
                " conv=sparse status=none");
    return part;
}

// e2fsck passes the volume, and it holds the tree it was copied from.
void Judge(const wipertest::TempDir& dir, const std::string& image, const Tree& want, Tree* got = nullptr) {
    std::string out;
    // -f checks even a volume marked clean, and -n answers no to every question, so nothing is
    // repaired and status 0 means no errors were found. It runs before ReadTree, so that it sees
    // what the resize left and not what a mount may have changed.
    EXPECT_EQ(run_captured("e2fsck -fn " + shell_quote(image), &out), 0) << out;
    Tree tree;
    ASSERT_EQ(ReadTree(image, dir, &tree), "");
    EXPECT_EQ(tree.files, want.files);
    EXPECT_EQ(tree.attributes, want.attributes);
    // Two empty attribute lists would also compare equal. Looking for two known names shows that
    // the attributes were really read and survived.
    EXPECT_NE(tree.attributes.find("user.own"), std::string::npos);
    EXPECT_NE(tree.attributes.find("trusted.tag=\"link\""), std::string::npos);
    // Reached only when the tree could be read. After a failed read the caller's tree stays as it
    // was.
    if (got != nullptr) *got = tree;
}

// The exit status is dropped and stderr, where debugfs prints its version banner, is discarded. A
// failed request therefore shows up only as missing text, which the callers have to notice.
std::string Debugfs(const std::string& image, const std::string& request) {
    std::string out;
    run_captured("(debugfs -R " + shell_quote(request) + " " + shell_quote(image) + " 2>/dev/null)", &out);
    return out;
}

std::string Dumpe2fs(const std::string& arguments) {
    std::string out;
    run_captured("dumpe2fs " + arguments + " 2>/dev/null", &out);
    return out;
}

// field goes into the pattern as it is, so it must not hold regex characters by accident. With
// "Block count" the line "Block count:   65536" gives 65536.
std::uint64_t HeaderField(const std::string& image, const std::string& field) {
    const std::string out = Dumpe2fs("-h " + shell_quote(image));
    std::smatch m;
    // A missing field gives the largest 64-bit value, not 0, so that checks such as "fewer than 8
    // free blocks" fail instead of passing by chance.
    if (!std::regex_search(out, m, std::regex(field + R"(:\s+(\d+))"))) return ~std::uint64_t{0};
    return std::stoull(m[1]);
}

// Physical block of the first block of each file.
std::map<std::string, std::uint64_t> FirstBlocks(const std::string& image, const std::vector<std::string>& paths) {
    std::map<std::string, std::uint64_t> at;
    // The leading 0 keeps stoull from throwing on an empty answer: "" becomes "0" and gives 0,
    // while "1234" becomes "01234", which is still read as decimal 1234.
    for (const std::string& p : paths) at[p] = std::stoull("0" + Debugfs(image, "bmap " + p + " 0"));
    return at;
}

// The vector has n bytes whatever happens, and those that could not be read stay 0.
std::vector<std::uint8_t> ReadAt(const std::string& file, std::uint64_t offset, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    return bytes;
}

// The top byte is widened first, because a byte of 0x80 or more shifted left by 24 does not fit a
// signed int.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

// cmp returns 0 only for equal contents and equal length. A file that cannot be read counts as
// different.
bool SameFiles(const std::string& a, const std::string& b) {
    return run_command("cmp -s " + shell_quote(a) + " " + shell_quote(b)) == 0;
}

}  // namespace

TEST(Ext2BlockSetView, CountsAndSelectsAgreeWithTheBits) {
    // A fixed seed gives the same bits on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Empty, full and mixed chunks, a range that is not a multiple of 128.
    std::vector<bool> bits(5 * 128 + 77);
    // There are 717 bits. Chunk 1 is empty, chunk 2 and the short chunk 5 (bits 640 to 716) are
    // full, and in the others about a third of the bits are set.
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const std::size_t chunk = i / 128;
        bits[i] = chunk == 1 ? false : chunk == 2 || chunk == 5 ? true : random() % 3 == 0;
    }
    // 1000 is a multiple of neither 64 nor 128, so the range also starts in the middle of a word.
    const std::uint64_t first = 1000;
    resizer::BlockSetView view;
    // Answers past the range on purpose: the view must ignore them.
    view.Build(first, first + bits.size(), [&](std::uint64_t x) {
        std::uint64_t word = 0;
        // Bit i answers for position x + i. A position below first wraps to a huge index, so both
        // sides count as outside and bits is not read there. With x = 1700, i = 17 gives 717, the
        // first index past the range, and is answered as set.
        for (std::uint64_t i = 0; i < 64; ++i)
            if (x + i - first >= bits.size() || bits[x + i - first]) word |= std::uint64_t{1} << i;
        return word;
    });
    // Plain sorted lists serve as the reference: set[n] is the n-th set position, clear[n] the
    // n-th free one, both counted from 0.
    std::vector<std::uint64_t> set, clear;
    for (std::size_t i = 0; i < bits.size(); ++i) (bits[i] ? set : clear).push_back(first + i);
    ASSERT_EQ(view.Total(), set.size());
    // a starts far below the range and b runs up to 200 past it, so Count must clip at both ends.
    // Each first pair has b equal to a and must count nothing. The odd steps let the borders fall
    // at changing places within a chunk.
    for (std::uint64_t a = 0; a < first + bits.size() + 5; a += 13)
        for (std::uint64_t b = a; b < first + bits.size() + 200; b += 71) {
            std::uint64_t want = 0;
            for (std::uint64_t x : set) want += x >= a && x < b;
            ASSERT_EQ(view.Count(a, b), want) << a << " " << b;
        }
    // The last two values of n lie past the final set position and must give kNotFound.
    for (std::uint64_t n = 0; n < set.size() + 2; ++n) {
        EXPECT_EQ(view.Select(n), n < set.size() ? static_cast<std::int64_t>(set[n]) : resizer::kNotFound);
        // Position 1300 is bit 300, inside the full chunk 2 (bits 256 to 383). It is set itself,
        // so Select(0, from) must return from and not the position after it.
        const std::uint64_t from = first + 300;
        const auto it = std::lower_bound(set.begin(), set.end(), from);
        const std::size_t at = static_cast<std::size_t>(it - set.begin()) + n;
        EXPECT_EQ(view.Select(n, from), at < set.size() ? static_cast<std::int64_t>(set[at]) : resizer::kNotFound);
    }
    // Positions past the range count as free, so SelectFree has no failure value: with n equal to
    // clear.size() it gives 1717, with one more 1718.
    for (std::uint64_t n = 0; n < clear.size() + 3; ++n)
        EXPECT_EQ(view.SelectFree(n), n < clear.size() ? clear[n] : first + bits.size() + (n - clear.size()));
    // Next includes x itself when x is set. As the last chunk is full, each x in the range has an
    // answer.
    for (std::uint64_t x = first; x < first + bits.size(); x += 5) {
        const auto it = std::lower_bound(set.begin(), set.end(), x);
        EXPECT_EQ(view.Next(x), it != set.end() ? static_cast<std::int64_t>(*it) : resizer::kNotFound);
    }
    resizer::BlockSetView empty;
    // An empty range must not take anything from the callback, which claims every bit is set. With
    // nothing inside, the third free position counted from 10 is 12.
    empty.Build(10, 10, [](std::uint64_t) { return ~std::uint64_t{0}; });
    EXPECT_EQ(empty.Count(0, 100), 0u);
    EXPECT_EQ(empty.Select(0), resizer::kNotFound);
    EXPECT_EQ(empty.SelectFree(2), 12u);
}

// A copy to another image packs the used blocks at the front of the data
// area, keeps every inode number, and leaves the source as it was.
TEST(Ext2Resize, CopyToAnotherImagePacksBlocksAndKeepsInodes) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* type;
        unsigned block;
        std::uint64_t megabytes;
    };
    // The source volumes span several groups: 64 MiB in 1024-byte blocks is 8 groups of 8192, 300
    // MiB in 4096-byte blocks is 3 groups of up to 32768.
    for (const Case& c : {Case{"ext2", 1024, 64}, Case{"ext3", 4096, 300}}) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.block));
        wipertest::TempDir dir;
        const std::string source = dir.file("source.img"), kept = dir.file("kept.img"), copy = dir.file("copy.img");
        Tree tree;
        MakeVolume(dir, source, c.megabytes << 20, 0, c.type, c.block, c.megabytes << 20, &tree);
        ASSERT_EQ(run_command("cp --sparse=always " + shell_quote(source) + " " + shell_quote(kept) + " && truncate -s " +
                              std::to_string(c.megabytes + 30) + "M " + shell_quote(copy)),
                  0);
        const RszResult r = RunRsz(std::string("copy --fs ") + c.type + " " + shell_quote(source) + " " + shell_quote(copy));
        ASSERT_EQ(r.status, 0) << r.output;
        // Compared before Judge mounts anything, and byte for byte, so even a changed timestamp in
        // the source would show.
        EXPECT_TRUE(SameFiles(source, kept));
        Tree got;
        Judge(dir, copy, tree, &got);
        // Inodes keep their order and their slot in a block.
        std::map<std::uint64_t, std::uint64_t> renumbered;
        for (const wipertest::ManifestEntry& e : tree.manifest.entries()) {
            const wipertest::ManifestEntry* f = got.manifest.find(e.path);
            ASSERT_NE(f, nullptr) << e.path;
            renumbered[e.inode] = f->inode;
            // Inode numbers start at 1, and a table block holds block / 128 inodes, 8 for
            // 1024-byte blocks. Inode 12 sits in slot 3, so it may become 20, also slot 3, but not
            // 21. The check thus allows a new number as long as inodes move with their whole table
            // block.
            EXPECT_EQ((f->inode - 1) % (c.block / 128), (e.inode - 1) % (c.block / 128)) << e.path;
        }
        std::uint64_t previous = 0;
        for (const auto& [from, to] : renumbered) {
            // Strictly rising, so two source inodes cannot end up with the same number either.
            EXPECT_GT(to, previous) << from;
            previous = to;
        }

        // Packed: free blocks only from the first free one on, every group
        // after it free from its inode table to its end.
        const std::string groups = Dumpe2fs(shell_quote(copy));
        // Captures the group's first and last block, the first and last block of its inode table,
        // and its list of free blocks. [\s\S]*? crosses line ends, which a dot would not, and
        // stops at the nearest match so that it stays within one group.
        const std::regex group(R"(Group \d+: \(Blocks (\d+)-(\d+)\)[\s\S]*?Inode table at (\d+)-(\d+)[\s\S]*?Free blocks: ([^\n]*))");
        bool seenFree = false;
        unsigned count = 0;
        for (std::sregex_iterator it(groups.begin(), groups.end(), group), end; it != end; ++it, ++count) {
            const std::string last = (*it)[2], tableEnd = (*it)[4], free = (*it)[5];
            if (!seenFree) {
                // Groups that are completely full may come before the boundary.
                if (free.empty()) continue;
                // The first group with free blocks must have one run that reaches its end. If the
                // last block is 16384, "9000-16384" passes, but "9000-9010, 9020-16384" fails
                // because the whole text has to match.
                EXPECT_TRUE(std::regex_match(free, std::regex(R"(\d+-)" + last))) << free;
                seenFree = true;
            } else {
                // Beyond the boundary no data block may be in use, so the free run starts right
                // after the inode table.
                EXPECT_EQ(free, std::to_string(std::stoull(tableEnd) + 1) + "-" + last);
            }
        }
        // If the pattern matched nothing, the loop would check nothing. These two lines make sure
        // that it saw several groups and passed the boundary.
        EXPECT_GT(count, 1u);
        EXPECT_TRUE(seenFree);
    }
}

// Growing in place keeps every data block where it is, within the same
// descriptor-block count and across a new descriptor block.
TEST(Ext2Resize, GrowInPlaceMovesNoDataBlock) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* type;
        unsigned block;
        std::uint64_t grown;  // bytes
    };
    // The long symbolic link is included because its target exceeds the 60 bytes an inode can
    // hold, so it owns a data block that could move.
    const std::vector<std::string> files = {"/dir/sub/data", "/a/b/c/data", "/many/f250", "/d39/x", "/long.sym"};
    // With 1024-byte blocks one descriptor block covers 32 groups of 8 MiB, 256 MiB in all.
    // Growing to 100 MiB stays within it, and growing to 300 MiB needs a second one, which takes a
    // block right behind the first.
    for (const Case& c : {Case{"ext2", 1024, 100ull << 20}, Case{"ext3", 4096, 200ull << 20},
                          Case{"ext2", 1024, 300ull << 20}}) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.block) + " " + std::to_string(c.grown));
        wipertest::TempDir dir;
        const std::string disk = dir.file("disk.img");
        Tree tree;
        MakeVolume(dir, disk, c.grown, 0, c.type, c.block, 64ull << 20, &tree);
        // Taken before the resize, since source and target share the disk. The volume starts at
        // sector 0, so debugfs can open the disk image directly.
        const auto before = FirstBlocks(disk, files);
        // Blocks per group are 8 * block and descriptors are 32 bytes each. For 64 MiB in
        // 1024-byte blocks, 65536 / 8192 = 8 groups, 8 / 32 = 0, plus 1 gives 1 descriptor block.
        const std::uint64_t descriptors = HeaderField(disk, "Block count") / (8 * c.block) / (c.block / 32) + 1;
        const RszResult r = RunRsz(std::string("copy --fs ") + c.type + " " + Target(disk, 0, (64ull << 20) / 512) +
                                   " " + Target(disk, 0, c.grown / 512));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(FirstBlocks(disk, files), before);
        EXPECT_EQ(HeaderField(disk, "Block count"), c.grown / c.block);
        const std::uint64_t grownDescriptors = c.grown / c.block / (8 * c.block) / (c.block / 32) + 1;
        // Keeps the last case honest: 307200 blocks give 37, then 37 / 32 + 1 = 2 descriptor
        // blocks against 1 before. Were the sizes changed so that both counts agreed, this would
        // fail.
        if (c.grown == 300ull << 20) {
            EXPECT_GT(grownDescriptors, descriptors);
        }
        Judge(dir, disk, tree);
    }
}

// The inode tables of the groups a grow adds are zeros even where the disk
// held other bytes before, whether the medium zeroes them by its own call
// (an image file, a loop device) or they are written.
TEST(Ext2Resize, GrowOverOldBytesZeroesTheNewInodeTables) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string noLoop = wipertest::LoopDevice::unavailable_reason();
    for (const bool loopDevice : {false, true}) {
        SCOPED_TRACE(loopDevice ? "loop device" : "image file");
        // The image file round comes first, so it has already run when a machine without loop
        // devices skips here.
        if (loopDevice && !noLoop.empty()) GTEST_SKIP() << noLoop;
        wipertest::TempDir dir;
        const std::uint64_t old = 32ull << 20, grown = 96ull << 20;
        const std::string disk = dir.file("disk.img");
        Tree tree;
        MakeVolume(dir, disk, grown, 0, "ext3", 1024, old, &tree);
        // Everything behind the old volume is filled with 0xAA (octal 252). This has to follow
        // MakeVolume, which creates the disk anew with zeros there, and zeros would hide a table
        // that was not cleared.
        ASSERT_EQ(run_command("head -c " + std::to_string(grown - old) + " /dev/zero | tr '\\0' '\\252' | dd of=" +
                              shell_quote(disk) + " bs=1M seek=" + std::to_string(old >> 20) +
                              " conv=notrunc,fsync status=none"),
                  0);
        // Declared after dir, so on an early return the loop device is released before the
        // directory that holds its image is removed.
        std::unique_ptr<wipertest::LoopDevice> loop;
        std::string medium = disk;
        if (loopDevice) {
            loop = std::make_unique<wipertest::LoopDevice>(dir.file("loop.img"), grown);
            ASSERT_TRUE(loop->ok());
            // Copies the whole disk, the 0xAA part included, so both rounds start from the same
            // bytes.
            ASSERT_EQ(run_command("dd if=" + shell_quote(disk) + " of=" + shell_quote(loop->device()) +
                                  " bs=1M oflag=direct status=none"),
                      0);
            medium = loop->device();
        }
        const RszResult r = RunRsz("copy --fs ext3 " + Target(medium, 0, old / 512) + " " + Target(medium, 0, grown / 512));
        ASSERT_EQ(r.status, 0) << r.output;
        if (loop) {
            // The result goes back into disk so that the checks below serve both rounds. The
            // device object must live until this copy is made, as it supplies the image's path.
            ASSERT_EQ(run_command("cp " + shell_quote(loop->image()) + " " + shell_quote(disk)), 0);
            loop.reset();
        }
        // Groups 4 to 11 are new; their tables lie in what was 0xAA.
        const std::string groups = Dumpe2fs(shell_quote(disk));
        const std::regex table(R"(Inode table at (\d+)-(\d+))");
        unsigned group = 0, checked = 0;
        for (auto it = std::sregex_iterator(groups.begin(), groups.end(), table); it != std::sregex_iterator();
             ++it, ++group) {
            const std::uint64_t first = std::stoull((*it)[1]), last = std::stoull((*it)[2]);
            // Tables that start below 32 MiB belong to the old groups and hold inodes in use, so
            // they are left out.
            if (first * 1024 < old) continue;
            const std::uint64_t bytes = (last - first + 1) * 1024;
            EXPECT_EQ(ReadAt(disk, first * 1024, bytes), std::vector<std::uint8_t>(bytes, 0)) << "group " << group;
            ++checked;
        }
        // 96 MiB in 1024-byte blocks makes 12 groups, of which 4 existed before. A smaller count
        // would mean that some new tables went unchecked.
        EXPECT_EQ(checked, 8u);
        Judge(dir, disk, tree);
    }
}

// Shrinking in place reaches the minimum the calculation gives, and not one
// block below it.
TEST(Ext2Resize, ShrinkInPlaceToTheMinimum) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    for (const char* type : {"ext2", "ext3"}) {
        SCOPED_TRACE(type);
        wipertest::TempDir dir;
        const std::string disk = dir.file("disk.img"), kept = dir.file("kept.img");
        Tree tree;
        MakeVolume(dir, disk, 64ull << 20, 0, type, 1024, 64ull << 20, &tree);
        const std::string whole = Target(disk, 0, (64ull << 20) / 512);
        // Only calculates. Source and target are the same range, and the fsSize it reports is in
        // sectors, so it can be compared with the size of the volume.
        const RszResult calc = RunRsz(std::string("calc --fs ") + type + " --min " + whole + " " + whole);
        ASSERT_EQ(calc.status, 0) << calc.output;
        const std::uint64_t minimum = calc.number("fsSize");
        ASSERT_GT(minimum, 0u);
        ASSERT_LT(minimum, (64ull << 20) / 512);

        ASSERT_EQ(run_command("cp --sparse=always " + shell_quote(disk) + " " + shell_quote(kept)), 0);
        // A calculation without a disk leaves room for a partial block.
        const std::uint64_t blocks = minimum / 2;
        // One block less than the minimum, with a block being 2 sectors here. It must be refused
        // with status 8, and the comparison with kept shows that nothing was written, so the same
        // disk can serve the next run.
        RszResult r =
            RunRsz(std::string("copy --fs ") + type + " --min " + whole + " " + Target(disk, 0, (blocks - 1) * 2));
        EXPECT_EQ(r.status, 8) << r.output;
        EXPECT_NE(r.output.find("Resize impossible"), std::string::npos) << r.output;
        EXPECT_TRUE(SameFiles(disk, kept));

        r = RunRsz(std::string("copy --fs ") + type + " --min " + whole + " " + Target(disk, 0, blocks * 2));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(HeaderField(disk, "Block count"), blocks);
        // No block is left over at the minimum, which shows that the calculated size has no slack.
        EXPECT_EQ(HeaderField(disk, "Free blocks"), 0u);
        // Cut to exactly the new size, so a block still referenced beyond the end would lie
        // outside the image and be noticed.
        Judge(dir, Extract(dir, disk, 0, minimum), tree);
    }
}

// A volume moved over itself towards the start and towards the end of its
// disk, shrunk and grown on the way.
TEST(Ext2Resize, OverlappingMovesTowardsStartAndEnd) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* type;
        unsigned block;
        std::uint64_t first, count;  // target sectors
    };
    const std::uint64_t at = 40000, sectors = (64ull << 20) / 512;
    // The source covers sectors 40000 to 171071 and each target overlaps it. In order, the cases
    // shrink towards the start, grow towards the end, keep the size towards the start and grow
    // towards the end.
    for (const Case& c : {Case{"ext2", 1024, 2048, 110000}, Case{"ext3", 2048, 60000, 160000},
                          Case{"ext3", 4096, 1000, 131072}, Case{"ext2", 4096, 50008, 140000}}) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.block) + " to " + std::to_string(c.first));
        wipertest::TempDir dir;
        const std::string disk = dir.file("disk.img");
        Tree tree;
        MakeVolume(dir, disk, 240ull << 20, at, c.type, c.block, 64ull << 20, &tree);
        const RszResult r = RunRsz(std::string("copy --fs ") + c.type + " " + Target(disk, at, sectors) + " " +
                                   Target(disk, c.first, c.count));
        ASSERT_EQ(r.status, 0) << r.output;
        // The volume may begin a little after the first target sector, but by less than one block:
        // for 4096-byte blocks and first 1000, that is 1000 to 1007. The extraction below must use
        // the reported start and size, not the requested ones.
        const std::uint64_t start = r.number("start");
        EXPECT_GE(start, c.first);
        EXPECT_LT(start, c.first + c.block / 512);
        Judge(dir, Extract(dir, disk, start, r.number("fsSize")), tree);
    }
}

// A larger bytes-per-inode ratio drops the inode count below inodes in use:
// they take the lowest free numbers and every directory entry follows.
TEST(Ext2Resize, FewerInodesRenumberAndEntriesFollow) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img");
    Tree tree;
    // One inode per 4096 bytes gives about 16384 inodes. The ratio of 32768 used below leaves room
    // for about 2048.
    MakeVolume(dir, disk, 64ull << 20, 0, "ext2", 1024, 64ull << 20, &tree, "-i 4096");
    const std::string whole = Target(disk, 0, (64ull << 20) / 512);
    RszResult r = RunRsz("copy --fs ext2 --inode-ratio 32768 " + whole + " " + whole);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::uint64_t inodes = HeaderField(disk, "Inode count");
    std::uint64_t above = 0;
    // Counts the names whose source inode lies above the new limit. Without enough of them the
    // resize would have nothing to renumber and the test would prove little.
    for (const wipertest::ManifestEntry& e : tree.manifest.entries()) above += e.inode > inodes;
    EXPECT_GT(above, 10u) << inodes;
    Tree got;
    Judge(dir, disk, tree, &got);
    for (const wipertest::ManifestEntry& e : got.manifest.entries()) EXPECT_LE(e.inode, inodes) << e.path;
}

// Switching the file-type feature either way leaves every entry's type 0.
TEST(Ext2Resize, FileTypeSwitchLeavesTypeBytesZero) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* mkfs;
        const char* features;
    };
    // One case drops the feature from a volume that mke2fs gave it, the other adds it to a volume
    // made without it.
    for (const Case& c : {Case{"", "-filetype"}, Case{"-O ^filetype", "+filetype"}}) {
        SCOPED_TRACE(c.features);
        wipertest::TempDir dir;
        const std::string source = dir.file("source.img"), copy = dir.file("copy.img");
        Tree tree;
        MakeVolume(dir, source, 64ull << 20, 0, "ext2", 1024, 64ull << 20, &tree, c.mkfs);
        ASSERT_EQ(run_command("truncate -s 64M " + shell_quote(copy)), 0);
        const RszResult r = RunRsz(std::string("copy --fs ext2 --features ") + c.features + " " + shell_quote(source) +
                                   " " + shell_quote(copy));
        ASSERT_EQ(r.status, 0) << r.output;
        Judge(dir, copy, tree);
        const bool on = std::string(c.features) == "+filetype";
        EXPECT_EQ(Dumpe2fs("-h " + shell_quote(copy)).find("filetype") != std::string::npos, on);
        unsigned entries = 0;
        for (const char* directory : {"/", "/many", "/dir", "/d7"}) {
            const std::string blocks = Debugfs(copy, std::string("blocks ") + directory);
            std::istringstream in(blocks);
            for (std::uint64_t b; in >> b;) {
                const std::vector<std::uint8_t> data = ReadAt(copy, b * 1024, 1024);
                // Walks the directory block entry by entry: inode number in bytes 0 to 3, entry
                // length in 4 and 5, name length in 6, type in 7. The condition keeps the 8-byte
                // header within the block.
                for (std::size_t at = 0; at + 8 <= data.size();) {
                    const std::size_t length = data[at + 4] | data[at + 5] << 8;
                    // A length below 8 cannot be a real entry, and 0 would keep the loop at the
                    // same place for ever.
                    if (length < 8) break;
                    // Inode 0 marks an unused entry, whose type byte does not matter.
                    if (Le32(&data[at]) != 0) {
                        // Without the feature this byte is the upper half of the name length, so a
                        // type left there would give a wrong length. With the feature, 0 stands
                        // for an unknown type.
                        EXPECT_EQ(data[at + 7], 0) << directory << " " << b << "+" << at;
                        ++entries;
                    }
                    at += length;
                }
            }
        }
        // /many has 297 files left plus its two dot entries, 299 in all, so more than 300 also
        // needs entries from another directory.
        EXPECT_GT(entries, 300u);
    }
}

// ext2 to ext3 builds a journal; ext3 to ext2 frees it, zeroes inode 8 and
// clears the superblock's journal fields.
TEST(Ext2Resize, JournalAddedAndDropped) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img"), other = dir.file("other.img");
    Tree tree;
    MakeVolume(dir, disk, 160ull << 20, 0, "ext2", 1024, 160ull << 20, &tree);
    const std::string whole = Target(disk, 0, (160ull << 20) / 512);
    // Source and target are the same range, so only the change of type makes work for this run.
    RszResult r = RunRsz("copy --fs ext3 " + whole + " " + whole);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string header = Dumpe2fs("-h " + shell_quote(disk));
    EXPECT_NE(header.find("has_journal"), std::string::npos) << header;
    EXPECT_TRUE(std::regex_search(header, std::regex(R"(Total journal size:\s+4096k)"))) << header;
    // The superblock also keeps a copy of the journal inode's block pointers, and dumpe2fs reports
    // it here. The way back to ext2 must clear that copy too.
    EXPECT_TRUE(std::regex_search(header, std::regex(R"(Journal backup:\s+inode blocks)"))) << header;
    Judge(dir, disk, tree);

    // Back to ext2, moved to another image.
    ASSERT_EQ(run_command("truncate -s 160M " + shell_quote(other)), 0);
    r = RunRsz("copy --fs ext2 " + shell_quote(disk) + " " + shell_quote(other));
    ASSERT_EQ(r.status, 0) << r.output;
    Judge(dir, other, tree);
    EXPECT_EQ(Dumpe2fs("-h " + shell_quote(other)).find("has_journal"), std::string::npos);
    // The superblock starts at byte 1024. Checked in it are the journal's inode number (224) and
    // device (228), the type of the backup (0xFD) and the 17 backup words (0x10C, 68 bytes).
    const std::vector<std::uint8_t> super = ReadAt(other, 1024, 1024);
    EXPECT_EQ(Le32(&super[224]), 0u);
    EXPECT_EQ(Le32(&super[228]), 0u);
    EXPECT_EQ(super[0xFD], 0);
    for (unsigned i = 0; i < 68; ++i) EXPECT_EQ(super[0x10C + i], 0) << i;
    const std::string table = Dumpe2fs(shell_quote(other));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(table, m, std::regex(R"(Inode table at (\d+)-)")));
    // The first match is the table of group 0. Inode 8 is its eighth entry, 7 * 128 = 896 bytes
    // in.
    const std::vector<std::uint8_t> inode8 = ReadAt(other, std::stoull(m[1]) * 1024 + 7 * 128, 128);
    EXPECT_EQ(inode8, std::vector<std::uint8_t>(128, 0));
}

// Bad blocks: an overlapping resize is refused, a copy leaves them behind.
TEST(Ext2Resize, BadBlocksRefuseOverlapAndStayBehindInACopy) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img"), kept = dir.file("kept.img"), copy = dir.file("copy.img");
    const std::string list = dir.file("bad.txt");
    // The stream is a temporary, closed at the end of this statement, so the list is complete on
    // disk when mke2fs reads it.
    std::ofstream(list) << "3000\n3001\n20000\n";
    Tree tree;
    MakeVolume(dir, disk, 80ull << 20, 0, "ext2", 1024, 64ull << 20, &tree, "-l " + shell_quote(list));
    // Inode 1 lists the bad blocks. Its count is in 512-byte units, so 3 blocks of 1024 bytes give
    // 6. This confirms that the list was taken before the resize is tried.
    ASSERT_NE(Debugfs(disk, "stat <1>").find("Blockcount: 6"), std::string::npos);
    ASSERT_EQ(run_command("cp --sparse=always " + shell_quote(disk) + " " + shell_quote(kept) + " && truncate -s 64M " +
                          shell_quote(copy)),
              0);
    // The target starts at the same sector and grows to 80 MiB, so it overlaps the source. It must
    // fail with status 35 and leave the disk unchanged, which the copy below relies on.
    RszResult r = RunRsz("copy --fs ext2 " + Target(disk, 0, (64ull << 20) / 512) + " " +
                         Target(disk, 0, (80ull << 20) / 512));
    EXPECT_EQ(r.status, 35) << r.output;
    EXPECT_TRUE(SameFiles(disk, kept));

    r = RunRsz("copy --fs ext2 " + Target(disk, 0, (64ull << 20) / 512) + " " + shell_quote(copy));
    ASSERT_EQ(r.status, 0) << r.output;
    Judge(dir, copy, tree);
    EXPECT_NE(Debugfs(copy, "stat <1>").find("Blockcount: 0"), std::string::npos);
    EXPECT_EQ(r.number("badBlocks"), 0u);
}

// More data under the new inode tables than free data blocks to put it in:
// refused before anything is written.
TEST(Ext2Resize, DataUnderNewInodeTablesBeyondTheFreeBlocksIsRefused) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img"), kept = dir.file("kept.img");
    Tree tree;
    // Full to the last block; shifted by 24 blocks, each target inode table
    // lies over 24 blocks of data and the source inode tables under the
    // previous group's data.
    MakeVolume(dir, disk, 100ull << 20, 0, "ext2", 1024, 32ull << 20, &tree, "-m 0",
               std::string(kFill) + "dd if=/dev/urandom of=fill bs=64k status=none 2>/dev/null || true\n"
                                 "i=0; while echo x > s$i 2>/dev/null; do i=$((i+1)); done; rm -f s$i\n");
    // Confirms that the fill worked: one large file takes what it can, then one-block files use up
    // the rest. -m 0 matters here, since no blocks are then held back as a reserve.
    ASSERT_LT(HeaderField(disk, "Free blocks"), 8u);
    ASSERT_EQ(run_command("cp --sparse=always " + shell_quote(disk) + " " + shell_quote(kept)), 0);
    const std::uint64_t sectors = (32ull << 20) / 512;
    // 48 sectors are the 24 blocks of the shift. The disk is 100 MiB, so the refusal cannot come
    // from a target that runs past its end.
    const RszResult r = RunRsz("copy --fs ext2 " + Target(disk, 0, sectors) + " " + Target(disk, 48, sectors));
    EXPECT_EQ(r.status, 8) << r.output;
    EXPECT_NE(r.output.find("Resize impossible"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("modified: 0"), std::string::npos) << r.output;
    EXPECT_TRUE(SameFiles(disk, kept));
}

// A copy to another image stops when cancelled, the source untouched; an
// in-place resize cannot be stopped and runs to its end.
TEST(Ext2Resize, CancelStopsACopyButNotAnInPlaceResize) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img"), kept = dir.file("kept.img"), copy = dir.file("copy.img");
    Tree tree;
    MakeVolume(dir, disk, 100ull << 20, 0, "ext3", 1024, 64ull << 20, &tree);
    ASSERT_EQ(run_command("cp --sparse=always " + shell_quote(disk) + " " + shell_quote(kept) + " && truncate -s 64M " +
                          shell_quote(copy)),
              0);
    const std::string source = Target(disk, 0, (64ull << 20) / 512);
    // The cancelled copy comes first, because the run after it rewrites the source range. Only the
    // source is checked here. What the stopped copy left in its own image is not looked at.
    RszResult r = RunRsz("copy --fs ext3 --cancel-after 3 " + source + " " + shell_quote(copy));
    EXPECT_EQ(r.status, 34) << r.output;
    EXPECT_TRUE(SameFiles(disk, kept));

    r = RunRsz("copy --fs ext3 --cancel-after 1 " + source + " " + Target(disk, 0, (100ull << 20) / 512));
    ASSERT_EQ(r.status, 0) << r.output;
    // The output must go on for more than five lines although cancelling was asked for after 1,
    // which shows that the run carried on past the request.
    EXPECT_GT(std::count(r.output.begin(), r.output.end(), '\n'), 5);
    Judge(dir, disk, tree);
}

}  // namespace ext2_resize_test
