// FAT merge: the second volume's tree lands in a new directory of the
// first's root, judged by fsck.fat and by extracting both with mtools.
#include <cstring>

#include "fat_fixture.h"

namespace fat_merge_test {

using namespace fattest;

namespace {

// ASSERT_EQ needs a function returning void, and it leaves only Sh itself: a failed command fails
// the test, but the caller runs on to its next line.
void Sh(const std::string& command) {
    std::string out;
    ASSERT_EQ(run_captured(command, &out), 0) << command << "\n" << out;
}

// A small tree of its own per volume.
void Fill(const wipertest::TempDir& dir, const std::string& image, const std::string& tag) {
    const std::string tree = dir.file("tree-" + tag);
    // Blanks in the names and two levels of nesting force long-name entries and subdirectories;
    // the tag keeps the two volumes' trees different, so mixed-up content shows in the diff.
    Sh("rm -rf " + shell_quote(tree) + " && mkdir -p " + shell_quote(tree + "/sub dir " + tag + "/deeper"));
    Sh("head -c 70000 /dev/urandom > " + shell_quote(tree + "/" + tag + " top.bin"));
    // One byte more than a sector: with one-sector clusters the second cluster holds a single byte
    // of the file.
    Sh("head -c 513 /dev/urandom > " + shell_quote(tree + "/sub dir " + tag + "/deeper/odd.bin"));
    Sh("head -c 3000000 /dev/urandom > " + shell_quote(tree + "/sub dir " + tag + "/big.bin"));
    // Each of these names needs two long-name entries and a short one, so 40 files take 120
    // entries of 32 bytes, or 3840 bytes. With one-sector clusters the directory itself becomes a
    // chain of several clusters.
    Sh("cd " + shell_quote(tree + "/sub dir " + tag) + " && for i in $(seq 1 40); do echo $i > \"entry number $i.txt\"; done");
    // The star stays outside the quotes so that the shell expands it: the tree's contents go to
    // the volume's root, not the tree directory itself.
    Sh("mcopy -s -i " + shell_quote(image) + " " + shell_quote(tree) + "/* ::/");
}

// The destination is emptied first, so files of an earlier extraction can't stand in for missing
// ones. A named directory arrives under its own name inside into, while "/" puts the root's
// contents there directly.
void Extract(const std::string& image, const std::string& from, const std::string& into) {
    Sh("rm -rf " + shell_quote(into) + " && mkdir -p " + shell_quote(into) + " && mcopy -s -n -i " +
       shell_quote(image) + " " + shell_quote("::" + from) + " " + shell_quote(into));
}

// diff -r exits with 0 only when both trees hold the same names and contents; an entry on one side
// alone counts as a difference. The listing goes to out for the failure message.
bool SameTree(const std::string& a, const std::string& b, std::string* out) {
    return run_captured("diff -r " + shell_quote(a) + " " + shell_quote(b), out) == 0;
}

std::string Rsz() { return RSZ_PATH; }

// The entries of a FAT32 volume's root directory, cluster by cluster.
std::vector<std::uint8_t> RootEntries32(const std::string& image) {
    const std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
    const std::uint64_t cluster = boot[13];
    const std::uint64_t fat = Le(boot, 14, 2);
    // The data area follows the reserved sectors and all FAT copies; the FAT length is the 32-bit
    // field at 36. Both fat and data count sectors of 512 bytes.
    const std::uint64_t data = fat + boot[16] * std::uint64_t{Le(boot, 36, 4)};
    std::vector<std::uint8_t> all;
    // The walk starts at the root cluster from offset 44 and ends at an end-of-chain mark or at a
    // number below 2. The guard stops a looping chain after 1000 clusters.
    for (std::uint32_t c = Le(boot, 44, 4), guard = 0; c >= 2 && c < 0x0FFFFFF8 && guard < 1000; ++guard) {
        const std::vector<std::uint8_t> bytes = ReadBytes(image, (data + (c - 2) * cluster) * 512, cluster * 512);
        all.insert(all.end(), bytes.begin(), bytes.end());
        // The next link comes from the first FAT copy. The top four bits of a FAT32 entry aren't
        // part of the cluster number and are masked off, or the end test above could miss its
        // mark.
        c = Le(ReadBytes(image, fat * 512 + c * 4ull, 4), 0, 4) & 0x0FFFFFFF;
    }
    return all;
}

// How many long-name entries precede the directory entry of this short
// name; -1 when there is none.
int PiecesBefore(const std::vector<std::uint8_t>& entries, const std::string& shortName) {
    int pieces = 0;
    for (std::size_t at = 0; at + 32 <= entries.size(); at += 32) {
        const std::uint8_t* e = entries.data() + at;
        // A first byte of 0 marks the end of the directory; nothing after it is in use.
        if (e[0] == 0) break;
        if (e[11] == 0x0F) {
            ++pieces;
            continue;
        }
        // The name must be the raw 11 bytes, padded with blanks and without a dot, and the entry
        // must have the directory bit 0x10. A file or label of the same name doesn't match.
        if (std::string(reinterpret_cast<const char*>(e), 11) == shortName && (e[11] & 0x10)) return pieces;
        // Another short entry ends the run, so only pieces directly before the wanted entry are
        // counted.
        pieces = 0;
    }
    return -1;
}

}  // namespace

// Outside the unnamed namespace: test classes derive from it.
class FatMergeTest : public FatTest {
protected:
    void MakeVolumes() {
        first = dir.file("first.img");
        second = dir.file("second.img");
        MakeFat(first, 40, "-F 32 -s 1 -n FIRSTVOL");
        Fill(dir, first, "one");
        MakeFat(second, 16, "-F 16 -s 1 -n SECONDVOL");
        Fill(dir, second, "two");
        // The reference trees are read back with mtools before any merge, so later comparisons set
        // one mtools extraction against another. ExpectMerged needs both trees to be there and up
        // to date.
        Extract(first, "/", dir.file("first-tree"));
        Extract(second, "/", dir.file("second-tree"));
    }

    // The merged volume: the first tree at the root, the second in name.
    void ExpectMerged(const std::string& image, const std::string& name, const char* label = "FIRSTVOL") {
        std::string out;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &out), 0) << out;
        Extract(image, "/" + name, dir.file("merged-second"));
        // Extract places the directory under its own name, hence the name appended to the path.
        EXPECT_TRUE(SameTree(dir.file("second-tree"), dir.file("merged-second") + "/" + name, &out)) << out;
        Extract(image, "/", dir.file("merged-all"));
        // With the second's directory taken away, the rest has to equal the first tree exactly, so
        // a stray entry in the merged root is caught too. A missing directory would pass this rm
        // unnoticed, but the comparison above has already failed then.
        Sh("rm -rf " + shell_quote(dir.file("merged-all") + "/" + name));
        EXPECT_TRUE(SameTree(dir.file("first-tree"), dir.file("merged-all"), &out)) << out;
        EXPECT_EQ(Blkid(image, "LABEL"), label);
        const Analysis a = Analyse(image, Depth::Strict);
        EXPECT_EQ(Text(a.record), "none");
    }

    // Image paths in the order of the merge's arguments: first receives at the root and second
    // goes into the new directory. Tests may swap them, but then the reference trees have to be
    // swapped as well.
    std::string first, second;
};

TEST_F(FatMergeTest, DriverMergesAcrossImagesAndOnOneImage) {
    MakeVolumes();
    const std::string target = dir.file("target.img");
    // MakeEmpty takes sectors and MakeFat mebibytes; 2048 sectors of 512 bytes make one mebibyte.
    MakeEmpty(target, 100 * 2048);
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " merge --name 'From Second' " + shell_quote(first) + " " + shell_quote(second) +
                               " " + shell_quote(target),
                           &out),
              0)
        << out;
    EXPECT_NE(out.find("modified: 0"), std::string::npos) << out;
    ExpectMerged(target, "From Second");
    // A root directory has no dot entries, so the directory made from the second's root must have
    // gained its own.
    ASSERT_EQ(run_captured("mdir -a -i " + shell_quote(target) + " '::/From Second'", &out), 0) << out;
    EXPECT_NE(out.find(".            <DIR>"), std::string::npos) << out;

    // Both volumes on one disk, the second lying first; the result after them.
    const std::string disk = dir.file("disk.img");
    // The layout in sectors: 2048 free, the second volume at 2048, the first at 34816, the target
    // at 116736 with 204800 sectors to the end.
    MakeEmpty(disk, 2048 + 16 * 2048 + 40 * 2048 + 100 * 2048);
    // Without notrunc dd would cut the disk image off behind the copied volume, and the room for
    // the target would be gone.
    Sh("dd if=" + shell_quote(second) + " of=" + shell_quote(disk) + " bs=512 seek=2048 conv=notrunc status=none");
    Sh("dd if=" + shell_quote(first) + " of=" + shell_quote(disk) + " bs=512 seek=" + std::to_string(2048 + 16 * 2048) +
       " conv=notrunc status=none");
    // A volume inside an image is written as path@start:length, both in sectors; this one becomes
    // @34816:81920.
    const std::string a = disk + "@" + std::to_string(2048 + 16 * 2048) + ":" + std::to_string(40 * 2048);
    const std::string b = disk + "@2048:" + std::to_string(16 * 2048);
    const std::string t = disk + "@" + std::to_string(2048 + 56 * 2048) + ":" + std::to_string(100 * 2048);
    ASSERT_EQ(run_captured(Rsz() + " merge --name two " + shell_quote(a) + " " + shell_quote(b) + " " + shell_quote(t), &out),
              0)
        << out;
    // The target's sectors are cut out into a file of their own, so ExpectMerged can treat them
    // like any plain volume image.
    Sh("dd if=" + shell_quote(disk) + " of=" + shell_quote(dir.file("slice.img")) + " bs=512 skip=" +
       std::to_string(2048 + 56 * 2048) + " count=" + std::to_string(100 * 2048) + " status=none");
    ExpectMerged(dir.file("slice.img"), "two");
}

TEST_F(FatMergeTest, TheDirectoryNameIsCleanedAndMadeUnique) {
    MakeVolumes();
    Sh("mmd -i " + shell_quote(first) + " ::/Taken");
    Sh("mmd -i " + shell_quote(first) + " ::/DATA2");
    // The two new directories aren't in the tree MakeVolumes extracted; without a second
    // extraction ExpectMerged would report them as differences.
    Extract(first, "/", dir.file("first-tree"));
    struct Case {
        std::string given;
        std::string written;      // the long name mtools shows
        std::string shortName;    // 11 bytes
        std::size_t pieces;       // long-name entries before it
    };
    // The longest long name: at 13 characters a piece, 255 characters need 20 pieces.
    const std::string long255(255, 'x');
    // DATA fits a short name as it stands and needs no piece, while data needs one to keep its
    // lower case. The names taken and data2 clash with Taken and DATA2 regardless of case and get
    // a number. In the short form of Grüße each special letter becomes one underscore.
    const Case cases[] = {
        {"a:b", "a_b", "A_B        ", 1},
        {"...", "_", "_          ", 0},
        {"DATA", "DATA", "DATA       ", 0},
        {"data", "data", "DATA       ", 1},
        {"taken", "taken (2)", "TAKEN(~1   ", 1},
        {"data2", "data2 (2)", "DATA2(~1   ", 1},
        {"Grüße", "Grüße", "GR__E~1    ", 1},
        {long255, long255, "XXXXXX~1   ", 20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.written.substr(0, 20));
        const std::string target = dir.file("target.img");
        MakeEmpty(target, 100 * 2048);
        std::string out;
        ASSERT_EQ(run_captured(Rsz() + " merge --name " + shell_quote(k.given) + " " + shell_quote(first) + " " +
                                   shell_quote(second) + " " + shell_quote(target),
                               &out),
                  0)
            << out;
        ExpectMerged(target, k.written);
        // A short name that isn't found gives -1, which no expected count equals; the cast keeps
        // the comparison signed. Reading the root as FAT32 works because the receiving first
        // volume is FAT32.
        EXPECT_EQ(PiecesBefore(RootEntries32(target), k.shortName), static_cast<int>(k.pieces));
    }
}

TEST_F(FatMergeTest, AFat32VolumeGoesIntoAFat16One) {
    MakeVolumes();
    // The FAT16 volume receives: its root region keeps its size, the FAT32
    // root chain becomes the new directory.
    std::swap(first, second);
    // The reference trees trade places through a third name, to match the swapped images.
    Sh("mv " + shell_quote(dir.file("first-tree")) + " " + shell_quote(dir.file("t")) + " && mv " +
       shell_quote(dir.file("second-tree")) + " " + shell_quote(dir.file("first-tree")) + " && mv " +
       shell_quote(dir.file("t")) + " " + shell_quote(dir.file("second-tree")));
    const std::string target = dir.file("target.img");
    MakeEmpty(target, 100 * 2048);
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " merge --name Big " + shell_quote(first) + " " + shell_quote(second) + " " +
                               shell_quote(target),
                           &out),
              0)
        << out;
    EXPECT_NE(out.find("fatType: FAT16"), std::string::npos) << out;
    // The label comes from the receiving volume, which was made as SECONDVOL.
    ExpectMerged(target, "Big", "SECONDVOL");
}

TEST_F(FatMergeTest, VolumesWhoseClustersStraddleTheTargetsAreMerged) {
    // One volume's clusters are smaller than the target's, the other's hold
    // several of the blocks the merge works in.
    struct Case {
        const char* firstMkfs;
        unsigned firstMiB;
        const char* secondMkfs;
        unsigned secondMiB;
        unsigned clusterBytes;
        unsigned targetMiB;
        const char* type;
    };
    // In the first row 4096-byte clusters split into four of 1024, while two 512-byte ones share a
    // target cluster. The sizes also fit the type: 160 MiB in 2048-byte clusters gives about
    // 81920, enough for FAT32, where 100 MiB would give about 51200, which suits the FAT16 of the
    // last row.
    const Case cases[] = {
        {"-F 32 -s 1", 40, "-F 16 -s 8", 16, 1024, 100, "FAT32"},  // the second's clusters split
        {"-F 32 -s 1", 40, "-F 16 -s 2", 16, 2048, 160, "FAT32"},  // the second's in pieces of two
        {"-F 16 -s 8", 16, "-F 32 -s 1", 40, 2048, 100, "FAT16"},  // the first's, with its root region
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.firstMkfs) + " + " + k.secondMkfs + " -> " + std::to_string(k.clusterBytes));
        // MakeVolumes has fixed mkfs options, so each case builds its own pair and reference
        // trees, with the file names and labels ExpectMerged relies on.
        first = dir.file("first.img");
        second = dir.file("second.img");
        MakeFat(first, k.firstMiB, std::string(k.firstMkfs) + " -n FIRSTVOL");
        Fill(dir, first, "one");
        MakeFat(second, k.secondMiB, std::string(k.secondMkfs) + " -n SECONDVOL");
        Fill(dir, second, "two");
        Extract(first, "/", dir.file("first-tree"));
        Extract(second, "/", dir.file("second-tree"));
        const std::string target = dir.file("target.img");
        MakeEmpty(target, k.targetMiB * 2048);
        std::string out;
        ASSERT_EQ(run_captured(Rsz() + " merge --name Merged --cluster " + std::to_string(k.clusterBytes) + " " +
                                   shell_quote(first) + " " + shell_quote(second) + " " + shell_quote(target),
                               &out),
                  0)
            << out;
        EXPECT_NE(out.find(std::string("fatType: ") + k.type), std::string::npos) << out;
        EXPECT_NE(out.find("clusterBytes: " + std::to_string(k.clusterBytes)), std::string::npos) << out;
        ExpectMerged(target, "Merged");
    }
}

}  // namespace fat_merge_test
