// FAT copy, move and resize: every file and directory of a filled volume
// must come out of the copy with its name and contents, judged by fsck.fat
// and by extracting both volumes with mtools and comparing the trees.
#include <cstring>
#include <fstream>

#include "fat_fixture.h"
#include "resizer/boot_code.h"
#include "loop_device.h"
#include "seeded_bytes.h"

namespace fat_resize_test {

using namespace fattest;

namespace {

// A local file of bytes whose pattern depends on seed.
void WriteLocal(const std::string& path, std::size_t bytes, unsigned seed) {
    wipertest::write_bytes(path, wipertest::seeded_bytes(bytes, seed));
}

// ASSERT_EQ returns from Sh alone, so after a failed command the caller still runs its next lines;
// the test is marked failed, with the command and its output. A caller that depends on the outcome
// needs a check of its own, as MakeSource has with its file count.
void Sh(const std::string& command) {
    std::string out;
    ASSERT_EQ(run_captured(command, &out), 0) << command << "\n" << out;
}

// Fills a volume: nested directories, a directory of many long names that
// spans clusters, files of awkward sizes, and a file scattered over the
// holes that deleted files left.
void Populate(const wipertest::TempDir& dir, const std::string& image) {
    // The local tree is deleted and built afresh, because tests call this several times in one
    // temporary folder. The sizes and seeds are fixed, so two calls copy the same files.
    const std::string tree = dir.file("tree");
    Sh("rm -rf " + shell_quote(tree) + " && mkdir -p " + shell_quote(tree + "/Many entries here") + " " +
       shell_quote(tree + "/a/b/c") + " " + shell_quote(tree + "/frag"));
    // Seven single files: empty, one byte, exactly a sector, a sector and a byte, and longer ones.
    // Each has its own seed, so contents that end up under the wrong name show in the comparison.
    WriteLocal(tree + "/TOP.BIN", 70000, 1);
    WriteLocal(tree + "/one byte", 1, 2);
    WriteLocal(tree + "/SECTOR.512", 512, 3);
    WriteLocal(tree + "/sector and one.bin", 513, 4);
    WriteLocal(tree + "/EMPTY.TXT", 0, 5);
    WriteLocal(tree + "/a/b/c/deep data file.dat", 300000, 6);
    WriteLocal(tree + "/a/b/small.txt", 100, 7);
    // Sizes run from 100 to 2283 bytes. A name of 36 or 37 characters takes three long-name
    // entries and a short one, 128 bytes, so 60 files and the two dot entries need 7744 bytes: 4
    // clusters of 2048 bytes, or 16 of 512.
    for (int i = 0; i < 60; ++i)
        WriteLocal(tree + "/Many entries here/a rather long file name number " + std::to_string(i) + ".txt",
                   100 + 37 * i, 100 + i);
    for (int i = 0; i < 20; ++i) WriteLocal(tree + "/frag/F" + std::to_string(i) + ".BIN", 8000, 200 + i);
    Sh("mcopy -s -i " + shell_quote(image) + " " + shell_quote(tree) + "/* ::/");
    // Deleting the even numbers leaves ten holes with a live file after each. At 2048-byte
    // clusters an 8000-byte file took 4 clusters, so each hole is 4 clusters wide.
    for (int i = 0; i < 20; i += 2) Sh("mdel -i " + shell_quote(image) + " ::/frag/F" + std::to_string(i) + ".BIN");
    // The ten holes held 80000 bytes together, so a file of 150000 bytes cannot fit into them
    // alone and has to continue elsewhere.
    WriteLocal(dir.file("big"), 150000, 300);
    Sh("mcopy -i " + shell_quote(image) + " " + shell_quote(dir.file("big")) + " ::/frag/SCATTERED.BIN");
    // ExpectSameTree looks for this label in the copy; a comparison of the extracted files would
    // not notice its loss.
    Sh("mlabel -i " + shell_quote(image) + " ::MYVOLUME");
}

// Extracts a volume's whole tree into a new local folder.
void Extract(const std::string& image, const std::string& into) {
    // The folder is emptied first: a file left from an earlier extraction would show up as a
    // difference, or hide that the volume has lost it. With -n mcopy overwrites without asking, so
    // it cannot stop at a prompt.
    Sh("rm -rf " + shell_quote(into) + " && mkdir -p " + shell_quote(into) + " && mcopy -s -n -i " + shell_quote(image) + " ::/ " +
       shell_quote(into));
}

// The sectors [first, first + count) of an image as an image of their own.
void Slice(const std::string& image, std::uint64_t first, std::uint64_t count, const std::string& out) {
    // With bs=512 both skip and count are in sectors, the unit the tests use for places on a disk.
    Sh("dd if=" + shell_quote(image) + " of=" + shell_quote(out) + " bs=512 skip=" + std::to_string(first) +
       " count=" + std::to_string(count) + " status=none");
}

// Where a volume lies, in 512-byte sectors. The tests fill it by braces, so the order of the
// fields matters: {source} is a whole image, {disk, 2048, n} a range of one.
struct Place {
    std::string image;
    std::uint64_t first = 0;
    std::uint64_t count = 0;  // 0: to the end of the image
};

// What is left of a copy once its disks are closed. A null record means success; a set one with an
// otherwise default out means that reading the source already failed.
struct CopyResult {
    const resizer::MessageRecord* record = nullptr;
    resizer::PartitionParameters out;
    std::uint8_t modified = 0;
};

// Copies the FAT volume at from onto to, laid out as fsIndex with opts;
// cancel is the copy's cancel flag.
CopyResult Copy(const Place& from, const Place& to, int fsIndex, resizer::PartitionOptions opts = {},
                resizer::CancelFlag cancel = nullptr) {
    CopyResult r;
    bool ok = false;
    // Both disks live only as long as this function, so the images are closed again before a test
    // hands them to outside tools.
    wipertest::Guarded<disk_u> source(from.image, false, &ok);
    EXPECT_TRUE(ok);
    std::unique_ptr<disk_u> other;
    // When both places name the same image, source and target share one disk object, which makes
    // the call a move or resize in place. The paths are compared as text, so a test has to spell
    // them alike.
    disk_u* target = &source;
    if (to.image != from.image) {
        other = std::make_unique<wipertest::Guarded<disk_u>>(to.image, false, &ok);
        EXPECT_TRUE(ok);
        target = other.get();
    }
    resizer::PartitionParameters src;
    src.disk = &source;
    src.sectorSize = 512;
    src.start = from.first;
    // With no count the volume reaches from first to the end of the image.
    src.partitionSize = from.count != 0 ? from.count : source.sector_count() - from.first;
    src.detect = 1;
    // This has to come before the copy, since CopyPartition gets the source through the same src
    // structure. If it fails, the function returns before the target is described or handed to the
    // copy.
    r.record = resizer::GetPartitionInfo(&src);
    if (r.record != nullptr) return r;
    r.out.disk = target;
    r.out.sectorSize = 512;
    r.out.start = to.first;
    r.out.partitionSize = to.count != 0 ? to.count : target->sector_count() - to.first;
    // opts was taken by value, so setting the type here leaves the caller's options alone and they
    // can serve for another copy.
    opts.fsIndex = fsIndex;
    // The flag is set only after the source was read, so a cancel can hit the copy but not
    // GetPartitionInfo.
    src.cancelFlag = cancel;
    r.record = resizer::CopyPartition(&r.out, &src, &opts, &r.modified);
    // Flushed while the disk is still open, so that a failing write is reported here and not first
    // as a damaged volume in fsck.fat.
    EXPECT_TRUE(target->flush());
    // The disk objects are destroyed on return; without this the result would carry a dangling
    // pointer.
    r.out.disk = nullptr;
    return r;
}

// The last progress report of a copy: sectors written and to write.
std::uint64_t gDone = 0;
std::uint64_t gTotal = 0;
// Keeps just the latest pair. Tests that use it set both numbers to 0 before a copy, or
// CancelAfterProgress would act on the figures of the copy before. That flag in turn needs this
// function as opts.progress, since nothing else changes gDone.
int RecordProgress(std::uint64_t done, std::uint64_t total) {
    gDone = done;
    gTotal = total;
    return 0;
}

// Cancels once the copy reported progress past its system area.
bool CancelAfterProgress() { return gDone > 0; }

// FAT12 and FAT16 share the index kFsFat16, so the lowest bit of fsWordsA[1] has to tell them
// apart. This is why a test can ask for kFsFat16 and expect FAT12.
std::string FatType(const resizer::PartitionParameters& p) {
    if (p.fsIndex == resizer::kFsFat32) return "FAT32";
    return (p.fsWordsA[1] & 1) ? "FAT12" : "FAT16";
}

}  // namespace

// Outside the unnamed namespace: test classes derive from it.
class FatResizeTest : public FatTest {
protected:
    // Builds a filled source volume in its own image and extracts it.
    void MakeSource(const std::string& image, unsigned mebibytes, const std::string& mkfs) {
        // The order matters: the volume is filled, found consistent by fsck.fat and only then
        // extracted, so the "before" tree that later comparisons rely on comes from a sound
        // volume. A test that adds files afterwards has to extract again.
        MakeFat(image, mebibytes, mkfs);
        Populate(dir, image);
        Sh("fsck.fat -n " + shell_quote(image));
        Extract(image, dir.file("before"));
        std::string out;
        run_captured("find " + shell_quote(dir.file("before")) + " -type f | wc -l", &out);
        // 78 is 7 single files, 60 in the large directory, 10 of the 20 F files and SCATTERED.BIN.
        // Without the count, files missing from the source would be missing on both sides of the
        // comparison and pass unnoticed. Change it together with Populate.
        ASSERT_EQ(std::stoi(out), 78) << "the extracted source tree is incomplete";
    }

    // The volume in image (or its slice) passes fsck.fat and holds what the
    // source held.
    void ExpectSameTree(const std::string& image, std::uint64_t first = 0, std::uint64_t count = 0) {
        // A count of 0 judges the image as a whole, and first is then ignored; a volume inside a
        // larger disk needs its count. The slice stays behind as slice.img, and several tests read
        // it after this call.
        std::string judged = image;
        if (count != 0) {
            judged = dir.file("slice.img");
            Slice(image, first, count, judged);
        }
        std::string out;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(judged), &out), 0) << out;
        // diff -r works in both directions: a lost file, an extra file and changed contents each
        // make it fail.
        Extract(judged, dir.file("after"));
        // A saved boot sector follows the new layout: judged on its own.
        EXPECT_EQ(run_captured("diff -r -x BOOTSECT.DOS " + shell_quote(dir.file("before")) + " " + shell_quote(dir.file("after")), &out), 0)
            << out;
        // The label is no file and so is not part of the extracted tree; mlabel -s prints it for
        // the check below.
        EXPECT_EQ(run_captured("mlabel -s -i " + shell_quote(judged) + " ::", &out), 0);
        EXPECT_NE(out.find("MYVOLUME"), std::string::npos) << out;
        // Our own strict check agrees.
        const Analysis a = Analyse(judged, Depth::Strict);
        EXPECT_EQ(Text(a.record), "none");
        EXPECT_EQ(a.params.fsFlags, 0u);
    }
};

namespace {

}  // namespace

// Runs the copy between two separate images over pairs of type, volume size and cluster size. Each
// case builds a fresh source and an empty target, then has the copy judged by ExpectSameTree.
TEST_F(FatResizeTest, CopiesToAnotherVolumeOfAnyTypeAndClusterSize) {
    struct Case {
        const char* mkfs;
        unsigned sourceMiB;
        unsigned targetMiB;
        int fsIndex;
        std::uint8_t clusterSectors;  // 0: the processor's choice
        const char* type;
    };
    // The number of clusters decides the FAT type: below 4085 is FAT12, below 65525 FAT16, else
    // FAT32. In the last row 3 MiB are 6144 sectors, at most 768 clusters of 8 sectors, hence
    // FAT12; 80 MiB in one-sector clusters give over 65525, hence FAT32.
    const Case cases[] = {
        {"-F 16 -s 4", 32, 32, resizer::kFsFat16, 0, "FAT16"},   // same size
        {"-F 16 -s 4", 32, 48, resizer::kFsFat16, 16, "FAT16"},  // larger clusters
        {"-F 16 -s 8", 32, 24, resizer::kFsFat16, 1, "FAT16"},   // smaller clusters, smaller volume
        {"-F 12 -s 2", 4, 16, resizer::kFsFat16, 4, "FAT16"},    // FAT12 to FAT16
        {"-F 16 -s 4", 32, 80, resizer::kFsFat32, 1, "FAT32"},   // FAT16 to FAT32
        {"-F 32 -s 1", 40, 24, resizer::kFsFat16, 2, "FAT16"},   // FAT32 to FAT16
        {"-F 32 -s 1", 40, 70, resizer::kFsFat32, 0, "FAT32"},   // FAT32 grows
        {"-F 16 -s 2", 16, 3, resizer::kFsFat16, 8, "FAT12"},    // down to FAT12
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mkfs) + " -> " + k.type + " " + std::to_string(k.targetMiB) + " MiB");
        const std::string source = dir.file("source.img");
        const std::string target = dir.file("target.img");
        MakeSource(source, k.sourceMiB, k.mkfs);
        // A MiB is 2048 sectors. The factor is widened first so that the product is formed in 64
        // bits.
        MakeEmpty(target, std::uint64_t{k.targetMiB} * 2048);
        resizer::PartitionOptions opts;
        opts.blockSize = k.clusterSectors;
        const CopyResult r = Copy({source}, {target}, k.fsIndex, opts);
        ASSERT_EQ(Text(r.record), "none");
        EXPECT_EQ(r.modified, 0);
        EXPECT_EQ(FatType(r.out), k.type);
        // With 0 the copy picks the cluster size itself, so there is no requested value to compare
        // with.
        if (k.clusterSectors) {
            EXPECT_EQ(r.out.blockSize, k.clusterSectors);
        }
        EXPECT_EQ(r.out.checked, 1);
        ExpectSameTree(target);
        // The source is left as it was.
        std::string out;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(source), &out), 0) << out;
    }
}

// A copy finds its clusters by walking the used-cluster map on from the last
// one and counts their ranks on from the last count; a free gap wider than
// the walk looks ahead, a chain that jumps back over it and a directory
// whose clusters lie on both sides make both fall back to searching.
TEST_F(FatResizeTest, CopiesOfOneSectorClustersAcrossWideFreeGaps) {
    // One-sector clusters make the gaps wide in clusters while the files stay small: 300000 bytes
    // take 586 clusters and 40000 bytes take 79.
    const std::string source = dir.file("source.img");
    MakeSource(source, 40, "-F 32 -s 1");
    const std::string img = shell_quote(source);
    // Adds a file to the directory /a of the source. The local piece is overwritten on each call,
    // and a seed of its own per file makes swapped clusters visible.
    const auto put = [&](const std::string& name, std::size_t bytes, unsigned seed) {
        WriteLocal(dir.file("piece"), bytes, seed);
        Sh("mcopy -i " + img + " " + shell_quote(dir.file("piece")) + " " + shell_quote("::/a/" + name));
    };
    put("WIDE1.BIN", 300000, 400);
    put("MID.BIN", 40000, 401);
    put("WIDE2.BIN", 300000, 402);
    // Lies behind WIDE2.BIN, so that deleting that file leaves a hole with used clusters on both
    // sides and not just free space up to the end.
    put("END.BIN", 40000, 403);
    // Two holes of about 590 clusters; a file fills the first and part of
    // the second, jumping over MID.BIN, and about 300 clusters stay free.
    Sh("mdel -i " + img + " ::/a/WIDE1.BIN ::/a/WIDE2.BIN");
    // 450000 bytes are 879 clusters: 586 fill the first hole and 293 go into the second, which
    // leaves 293 of its 586 clusters free.
    put("FILLER.BIN", 450000, 404);
    // The directory grows into the second hole.
    for (int i = 0; i < 12; ++i) put("a long name after the holes " + std::to_string(i) + ".txt", 700 + i, 410 + i);
    Sh("fsck.fat -n " + shell_quote(source));
    // The "before" tree from MakeSource lacks the files added here, so it is extracted anew;
    // otherwise the comparison would report each of them.
    Extract(source, dir.file("before"));

    // The same cluster size and two larger ones (on FAT16: FAT32 with larger
    // clusters would need a far larger volume).
    const std::pair<int, std::uint8_t> layouts[] = {
        {resizer::kFsFat32, 1}, {resizer::kFsFat16, 2}, {resizer::kFsFat16, 8}};
    // The target has 50 MiB, 102400 sectors. One-sector clusters give more than the 65525 that
    // FAT32 needs; two-sector clusters give at most 51200, which is FAT16.
    for (const auto& [fsIndex, clusterSectors] : layouts) {
        // Converted to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "target clusters of " << int{clusterSectors} << " sectors");
        const std::string target = dir.file("target.img");
        MakeEmpty(target, 50 * 2048);
        resizer::PartitionOptions opts;
        opts.blockSize = clusterSectors;
        const CopyResult r = Copy({source}, {target}, fsIndex, opts);
        ASSERT_EQ(Text(r.record), "none");
        ExpectSameTree(target);
    }
}

namespace {

// A disk image holding one filled volume at sector 2048.
void MakeDiskWithVolume(const wipertest::TempDir& dir, const std::string& disk, const std::string& volume,
                        std::uint64_t diskSectors) {
    // The disk is created at its full size first, and conv=notrunc keeps it: without that dd would
    // cut the image off at the end of the volume, and a test that moves or grows it would find no
    // room behind it.
    MakeEmpty(disk, diskSectors);
    Sh("dd if=" + shell_quote(volume) + " of=" + shell_quote(disk) + " bs=512 seek=2048 conv=notrunc status=none");
    (void)dir;
}

}  // namespace

// Source and target lie on one disk and overlap in every case, so the copy has to avoid
// overwriting source clusters it has not read yet. The cases cover both directions, growing,
// shrinking, and changes of cluster size and type.
TEST_F(FatResizeTest, MovesAndResizesOnTheSameDisk) {
    struct Case {
        const char* what;
        const char* mkfs;
        std::uint64_t first;  // new place, sectors
        std::uint64_t count;
        int fsIndex;
        std::uint8_t clusterSectors;
        std::uint64_t mostWritten = 0;  // 0: not checked
    };
    const std::uint64_t mib = 2048;
    // Places are absolute sectors on the disk, and the volume starts at 2048. A shift of 1001
    // sectors is 250 clusters of 4 sectors and one sector more, so no cluster boundary of the old
    // place meets one of the same shift; 6 MiB is a whole number of clusters.
    const Case cases[] = {
        {"towards the start", "-F 16 -s 4", 0, 32 * mib, resizer::kFsFat16, 0},
        {"towards the end by a part of a cluster", "-F 16 -s 4", 2048 + 1001, 32 * mib, resizer::kFsFat16, 0},
        {"towards the end by 6 MiB", "-F 16 -s 4", 2048 + 6 * mib, 32 * mib, resizer::kFsFat16, 0},
        // Clusters that can stay where they are are neither read nor written.
        {"grows in place", "-F 16 -s 4", 2048, 48 * mib, resizer::kFsFat16, 0, 1000},
        {"grows in place, FAT32", "-F 32 -s 1", 2048, 64 * mib, resizer::kFsFat32, 1, 3500},
        {"shrinks in place", "-F 16 -s 4", 2048, 20 * mib, resizer::kFsFat16, 0},
        {"larger clusters in place", "-F 16 -s 2", 2048, 32 * mib, resizer::kFsFat16, 8},
        {"smaller clusters in place", "-F 16 -s 8", 2048, 32 * mib, resizer::kFsFat16, 2},
        {"FAT16 to FAT32 in place", "-F 16 -s 4", 2048, 64 * mib, resizer::kFsFat32, 1},
        {"FAT32 to FAT16 in place", "-F 32 -s 1", 2048, 32 * mib, resizer::kFsFat16, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string volume = dir.file("volume.img");
        const std::string disk = dir.file("disk.img");
        const bool fat32 = std::strstr(k.mkfs, "32") != nullptr;
        // FAT32 gets 40 MiB because 32 MiB are 65536 sectors, and after the reserved sectors and
        // the FATs fewer than 65525 one-sector clusters would remain.
        const std::uint64_t volumeSectors = (fat32 ? 40 : 32) * mib;
        MakeSource(volume, static_cast<unsigned>(volumeSectors / mib), k.mkfs);
        // The 72 MiB behind sector 2048 leave room for the largest target, 64 MiB in place, and
        // for the move by 6 MiB.
        MakeDiskWithVolume(dir, disk, volume, 2048 + 72 * mib);
        resizer::PartitionOptions opts;
        opts.blockSize = k.clusterSectors;
        opts.progress = RecordProgress;
        gDone = gTotal = 0;
        const CopyResult r = Copy({disk, 2048, volumeSectors}, {disk, k.first, k.count}, k.fsIndex, opts);
        ASSERT_EQ(Text(r.record), "none");
        EXPECT_EQ(r.modified, 0);
        // The last report has to reach the announced total, which also makes gTotal fit to be held
        // against the limit below.
        EXPECT_EQ(gDone, gTotal);
        if (k.mostWritten) {
            // The files alone are 672616 bytes, about 1314 sectors. A FAT16 volume that grew by
            // rewriting its data would therefore exceed the limit of 1000; staying under it shows
            // that clusters were left where they are.
            EXPECT_LE(gTotal, k.mostWritten);
        }
        if (k.clusterSectors) {
            EXPECT_EQ(r.out.blockSize, k.clusterSectors);
        }
        ExpectSameTree(disk, k.first, k.count);
    }
}

// Uses a directory and a file far larger than those of Populate. A name takes four entries, so 600
// of them with the dot entries need 76864 bytes: 38 clusters of 2048 bytes, or 151 of 512, whose
// chain has to be rebuilt when the cluster size changes.
TEST_F(FatResizeTest, ADirectoryOf600EntriesAndA3MBFileSurviveEveryKindOfCopy) {
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    MakeFat(volume, 32, "-F 16 -s 4");
    Populate(dir, volume);
    const std::string tree = dir.file("large");
    Sh("rm -rf " + shell_quote(tree) + " && mkdir -p " + shell_quote(tree + "/Six hundred entries") + " && cd " +
       shell_quote(tree + "/Six hundred entries") +
       " && for i in $(seq 1 600); do echo \"entry $i\" > \"a long file name, number $i.txt\"; done");
    // The odd 123 bytes leave the last cluster partly used, whichever cluster size the target has.
    WriteLocal(tree + "/three megabytes.bin", 3 * 1024 * 1024 + 123, 13);
    Sh("mcopy -s -i " + shell_quote(volume) + " " + shell_quote(tree) + "/* ::/");
    // Extracted by hand after both sets of files are in. MakeSource would not serve here, as it
    // insists on exactly 78 files.
    Extract(volume, dir.file("before"));
    std::string out;
    run_captured("ls " + shell_quote(dir.file("before") + "/Six hundred entries") + " | wc -l", &out);
    // Guards the shell loop and mcopy: entries missing already in the source would otherwise go
    // unnoticed, because both trees would lack them.
    ASSERT_EQ(std::stoi(out), 600);

    struct Case {
        const char* what;
        bool otherImage;
        std::uint64_t first;
        std::uint64_t count;
        int fsIndex;
        std::uint8_t clusterSectors;
    };
    const Case cases[] = {
        {"to FAT32 on another image", true, 0, 80 * mib, resizer::kFsFat32, 1},
        {"clusters halved in place", false, 2048, 32 * mib, resizer::kFsFat16, 2},
        {"to FAT32, grown in place", false, 2048, 64 * mib, resizer::kFsFat32, 1},
        {"moved towards the start", false, 1001, 32 * mib, resizer::kFsFat16, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string disk = dir.file("disk.img");
        // The disk is rebuilt from the untouched volume image for each case, so a case does not
        // start from the result of the one before.
        MakeDiskWithVolume(dir, disk, volume, 2048 + 72 * mib);
        std::string target = disk;
        if (k.otherImage) {
            target = dir.file("other.img");
            MakeEmpty(target, k.count);
        }
        resizer::PartitionOptions opts;
        opts.blockSize = k.clusterSectors;
        const CopyResult r = Copy({disk, 2048, 32 * mib}, {target, k.first, k.count}, k.fsIndex, opts);
        ASSERT_EQ(Text(r.record), "none");
        if (k.otherImage)
            ExpectSameTree(target);
        else
            ExpectSameTree(disk, r.out.start, k.count);
    }
}

TEST_F(FatResizeTest, ShrinkMovesDataFromTheEndIntoTheHoles) {
    // The two volumes shrink from 32 to 16 MiB and from 48 to 40 MiB. The FAT32 target stays that
    // large because 40 MiB still hold the 65525 clusters its type needs.
    for (const char* mkfs : {"-F 16 -s 4", "-F 32 -s 1"}) {
        SCOPED_TRACE(mkfs);
        const std::uint64_t mib = 2048;
        const std::string volume = dir.file("volume.img");
        const std::string disk = dir.file("disk.img");
        const unsigned size = std::strstr(mkfs, "32") != nullptr ? 48 : 32;
        // A large file first, so the data put in afterwards lies near the end
        // once it is gone.
        MakeFat(volume, size, mkfs);
        // The filler takes all but 8 MiB: 24 MiB of the FAT16 volume and 40 MiB of the FAT32 one.
        // Data written behind it thus lies past the new end, at 16 or 40 MiB, and has to be
        // brought forward.
        WriteLocal(dir.file("filler"), (size - 8) * 1024 * 1024, 9);
        Sh("mcopy -i " + shell_quote(volume) + " " + shell_quote(dir.file("filler")) + " ::/FILLER.BIN");
        Populate(dir, volume);
        Sh("mdel -i " + shell_quote(volume) + " ::/FILLER.BIN");
        // Taken after the filler is gone, since the copy will not contain it either.
        Extract(volume, dir.file("before"));
        MakeDiskWithVolume(dir, disk, volume, 2048 + size * mib);
        const std::uint64_t smaller = std::strstr(mkfs, "32") != nullptr ? 40 * mib : 16 * mib;
        const CopyResult r = Copy({disk, 2048, size * mib}, {disk, 2048, smaller},
                                  std::strstr(mkfs, "32") != nullptr ? resizer::kFsFat32 : resizer::kFsFat16);
        ASSERT_EQ(Text(r.record), "none");
        ExpectSameTree(disk, 2048, smaller);
    }
}

TEST_F(FatResizeTest, MovesDenseDataFurtherThanOneBatchHolds) {
    // 14 MiB of data moved 6 MiB towards the end: more must be held back
    // than one batch of reads takes.
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    const std::string disk = dir.file("disk.img");
    MakeFat(volume, 24, "-F 16 -s 8");
    // Written before Populate, so that it gets one long run of clusters in the empty volume. Moved
    // by 6 MiB, its first 8 MiB land on parts of the file that are still to be read.
    WriteLocal(dir.file("dense"), 14 * 1024 * 1024, 11);
    Sh("mcopy -i " + shell_quote(volume) + " " + shell_quote(dir.file("dense")) + " ::/DENSE.BIN");
    Populate(dir, volume);
    Extract(volume, dir.file("before"));
    MakeDiskWithVolume(dir, disk, volume, 2048 + 40 * mib);
    // The three extra sectors make the shift 12291 sectors, which is no multiple of the 8-sector
    // cluster, so old and new cluster boundaries do not coincide.
    const CopyResult r = Copy({disk, 2048, 24 * mib}, {disk, 2048 + 6 * mib + 3, 24 * mib}, resizer::kFsFat16);
    ASSERT_EQ(Text(r.record), "none");
    ExpectSameTree(disk, 2048 + 6 * mib + 3, 24 * mib);
}

TEST_F(FatResizeTest, OverlappingCopiesOfAFullVolumeHoldLittleBack) {
    // A volume over 90 % full, rewritten over itself with at most 1 MiB of
    // data held back: its clusters halved where it lies, halved with a shift
    // that keeps no block in place (the blocks over free target places go
    // first), and moved by half a cluster.
    resizer::SetFatCopyBatchBytes(256u << 10, 1u << 20);
    struct Case {
        const char* what;
        std::uint64_t shift;  // sectors towards the end
        std::uint8_t clusterSectors;
    };
    // Source clusters have 8 sectors. A shift of 4 is half of one, so each moved cluster covers
    // halves of two old ones; a shift of 1 is not even a multiple of the halved cluster size.
    const Case cases[] = {
        {"clusters halved in place", 0, 4},
        {"clusters halved, moved by a sector", 1, 4},
        {"moved by half a cluster", 4, 8},
    };
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    const std::string disk = dir.file("disk.img");
    MakeFat(volume, 32, "-F 16 -s 8");
    Populate(dir, volume);
    const Analysis before = Analyse(volume, Depth::Strict);
    ASSERT_EQ(Text(before.record), "none");
    const std::uint64_t clusters = before.params.blockCount;
    // Six percent stay free: of 8192 clusters, for example, 491. That is below the tenth checked
    // further down and leaves some slack for the copy to work with.
    const std::uint64_t keepFree = clusters * 6 / 100;
    // The subtraction in the next step is unsigned and would wrap around to a huge filler if less
    // than this were free.
    ASSERT_GT(before.params.freeBlocks, keepFree);
    // 4096 is the cluster size in bytes, 8 sectors of 512, so the filler uses up whole clusters.
    // It has to change with the -s 8 given to mkfs.
    WriteLocal(dir.file("filler"), (before.params.freeBlocks - keepFree) * 4096, 12);
    Sh("mcopy -i " + shell_quote(volume) + " " + shell_quote(dir.file("filler")) + " ::/frag/FILLER.BIN");
    // Measured anew, because the point of the test rests on how full the volume really is and not
    // on the size computed for the filler.
    const Analysis full = Analyse(volume, Depth::Strict);
    ASSERT_LT(full.params.freeBlocks * 10, clusters) << "the volume is over 90 % full";
    Extract(volume, dir.file("before"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MakeDiskWithVolume(dir, disk, volume, 2048 + 40 * mib);
        resizer::PartitionOptions opts;
        opts.blockSize = k.clusterSectors;
        // Keeps the start at the requested sector. These cases depend on shifts of one and four
        // sectors, so an adjusted start would test something else; the start is compared below.
        opts.exactStart = 1;
        const CopyResult r = Copy({disk, 2048, 32 * mib}, {disk, 2048 + k.shift, 32 * mib}, resizer::kFsFat16, opts);
        ASSERT_EQ(Text(r.record), "none");
        EXPECT_EQ(r.out.start, 2048 + k.shift);
        EXPECT_EQ(r.out.blockSize, k.clusterSectors);
        ExpectSameTree(disk, 2048 + k.shift, 32 * mib);
    }
    resizer::SetFatCopyBatchBytes(0, 0);
}

namespace {

// Marks cluster index (cluster number - 2) bad in both FATs of a FAT16 image.
void MarkBad16(const std::string& image, std::uint32_t index) {
    // The boot sector holds the count of reserved sectors at byte 14 and the sectors per FAT at
    // byte 22, both 16 bits wide. The first FAT follows the reserved sectors, the second follows
    // the first.
    const std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
    const std::uint64_t fat0 = Le(boot, 14, 2) * 512ull;
    const std::uint64_t fatBytes = Le(boot, 22, 2) * 512ull;
    // Entries are two bytes wide and the first two are reserved, so index 3000 is entry 3002, 6004
    // bytes into each FAT. 0xFFF7 is the FAT16 mark for a bad cluster. Both tables get it, or they
    // would differ from each other.
    for (int copy = 0; copy < 2; ++copy) PutLe(image, fat0 + copy * fatBytes + (index + 2) * 2ull, 0xFFF7, 2);
}

}  // namespace

// Two outcomes for a bad cluster in the source: growing in place carries it into the new layout,
// while shrinking to the minimum is refused before anything is written.
TEST_F(FatResizeTest, SourceBadClustersBecomeTargetBadClustersOrStopTheResize) {
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    const std::string disk = dir.file("disk.img");
    {
        SCOPED_TRACE("grow in place over a bad cluster");
        MakeFat(volume, 32, "-F 16 -s 4");
        // Marked before the volume is filled, so mtools finds the entry in use and places no file
        // there.
        MarkBad16(volume, 3000);
        Populate(dir, volume);
        Extract(volume, dir.file("before"));
        MakeDiskWithVolume(dir, disk, volume, 2048 + 48 * mib);
        // Clusters of the source's size: one bad source cluster, one bad target cluster.
        resizer::PartitionOptions opts;
        opts.blockSize = 4;
        const CopyResult r = Copy({disk, 2048, 32 * mib}, {disk, 2048, 48 * mib}, resizer::kFsFat16, opts);
        ASSERT_EQ(Text(r.record), "none");
        EXPECT_EQ(r.out.badBlocks, 1u);
        ExpectSameTree(disk, 2048, 48 * mib);
        // slice.img is the volume that ExpectSameTree just cut out of the disk. Its bad and free
        // clusters are counted afresh from what was written and compared with the numbers the copy
        // reported.
        const Analysis a = Analyse(dir.file("slice.img"), Depth::Strict);
        EXPECT_EQ(a.params.badBlocks, 1u);
        EXPECT_EQ(a.params.freeBlocks, r.out.freeBlocks);
    }
    {
        SCOPED_TRACE("shrink to the minimum over a bad cluster");
        MakeFat(volume, 32, "-F 16 -s 4");
        // Index 0 is the first cluster of the data area, so even the smallest volume at this place
        // still covers the bad sectors.
        MarkBad16(volume, 0);
        Populate(dir, volume);
        MakeDiskWithVolume(dir, disk, volume, 2048 + 32 * mib);
        // The whole disk is kept in memory, including the part in front of the volume, to show
        // that the refused resize changed no byte.
        const std::vector<std::uint8_t> before = ReadBytes(disk, 0, (2048 + 32 * mib) * 512);
        resizer::PartitionOptions opts;
        opts.minimalSize = 1;
        opts.blockSize = 4;
        const CopyResult r = Copy({disk, 2048, 32 * mib}, {disk, 2048, 32 * mib}, resizer::kFsFat16, opts);
        EXPECT_EQ(Text(r.record), "Unable to resize partition with bad blocks");
        EXPECT_EQ(r.modified, 0);
        EXPECT_TRUE(ReadBytes(disk, 0, (2048 + 32 * mib) * 512) == before);
    }
}

// Breaks a single directory field by hand and expects the copy to find it while examining the
// source, before the first write to the target.
TEST_F(FatResizeTest, ACorruptSourceIsRefusedAndTheTargetLeftAlone) {
    const std::string source = dir.file("source.img");
    const std::string target = dir.file("target.img");
    MakeFat(source, 8, "-F 16 -s 1");
    MakeDir(source, "/SUB");
    PutFile(dir, source, "/SUB/A.BIN", 3000);
    // The "." entry of SUB points at another cluster.
    const std::vector<std::uint8_t> boot = ReadBytes(source, 0, 512);
    // The root directory follows the reserved sectors and the two FATs. The data area follows the
    // root, which has as many 32-byte entries as the 16 bits at byte 17 say.
    const std::uint64_t rootAt = (Le(boot, 14, 2) + 2ull * Le(boot, 22, 2)) * 512;
    const std::uint64_t dataAt = rootAt + Le(boot, 17, 2) * 32ull;
    const std::vector<std::uint8_t> root = ReadBytes(source, rootAt, 64);
    // Bytes 26 and 27 of a directory entry hold the first cluster. SUB was the first thing created
    // in the root, so its entry is the first one read here.
    const std::uint32_t sub = Le(root, 26, 2);
    // Clusters have one sector and are numbered from 2. If SUB starts at cluster 2, its "." entry
    // is at dataAt and the 2 in its cluster field becomes 7.
    PutLe(source, dataAt + (sub - 2) * 512ull + 26, sub + 5, 2);
    MakeEmpty(target, 8 * 2048);
    const CopyResult r = Copy({source}, {target}, resizer::kFsFat16);
    EXPECT_EQ(Text(r.record), "Directory corrupted");
    std::string out;
    // Drops the zero bytes and counts the rest; 0 means that the target is still as empty as it
    // was made.
    run_captured("tr -d '\\000' < " + shell_quote(target) + " | wc -c", &out);
    EXPECT_EQ(std::stoi(out), 0) << "the target was written";
}

TEST_F(FatResizeTest, LayoutFromACheckedRecordTellsWhatFits) {
    const std::string source = dir.file("source.img");
    MakeSource(source, 32, "-F 16 -s 4");
    // The record of a full check carries the counts the calculation needs, and the same record
    // serves for the three cases.
    Analysis checked = Analyse(source, Depth::Strict);
    ASSERT_EQ(Text(checked.record), "none");
    struct Case {
        std::uint64_t sectors;
        bool minimal;
        const char* result;
    };
    // 1024 sectors are 524288 bytes, less than the 672616 bytes of file contents alone, so no
    // layout of that size can work.
    const Case cases[] = {
        {96 * 2048, false, "none"},
        {32 * 2048, true, "none"},
        {1024, false, "Resize impossible"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sectors);
        // Only the sector size and the space available are filled in; no disk is attached to the
        // target.
        resizer::PartitionParameters out;
        out.sectorSize = 512;
        out.partitionSize = k.sectors;
        resizer::PartitionOptions opts;
        opts.fsIndex = resizer::kFsFat16;
        opts.minimalSize = k.minimal;
        EXPECT_EQ(Text(resizer::CalculateResizeParameters(&out, &checked.params, &opts)), k.result);
        // Tells the two kinds of case apart by the first letter, "none" against "Resize
        // impossible". After a refusal there is no layout to look at.
        if (k.result[0] != 'n') continue;
        EXPECT_EQ(out.fileCount, checked.params.fileCount);
        EXPECT_EQ(out.dataBytes, checked.params.dataBytes);
        if (k.minimal) {
            // Only the clusters the data needs: no free ones, a smaller volume.
            EXPECT_EQ(out.freeBlocks, 0u);
            // The source has 65536 sectors at most, so the minimal volume has to stay under 16384
            // of them, 8 MiB.
            EXPECT_LT(out.fsSize, checked.params.fsSize / 4);
        }
    }
}

// A file BOOTSECT.DOS holds a copy of a boot sector. The two cases show it brought in line with
// the new layout when the type stays, and carried over byte for byte when the type changes and its
// code holds no known loader.
TEST_F(FatResizeTest, TheSavedBootSectorFollowsTheNewLayout) {
    struct Case {
        const char* mkfs;
        int fsIndex;
        std::size_t paramsEnd;  // the target boot sector's fields end here
        bool kept;              // the copy's code stays (no known loader, other type)
    };
    const Case cases[] = {
        {"-F 16 -s 4", resizer::kFsFat16, 62, false},
        {"-F 16 -s 4", resizer::kFsFat32, 90, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fsIndex);
        const std::string source = dir.file("source.img");
        const std::string target = dir.file("target.img");
        MakeFat(source, 32, k.mkfs);
        // The saved boot sector is the volume's own first sector.
        Sh("dd if=" + shell_quote(source) + " of=" + shell_quote(dir.file("saved")) + " bs=512 count=1 status=none");
        Sh("mcopy -i " + shell_quote(source) + " " + shell_quote(dir.file("saved")) + " ::/BOOTSECT.DOS");
        MakeEmpty(target, 80 * 2048);
        resizer::PartitionOptions opts;
        opts.blockSize = 1;
        const CopyResult r = Copy({source}, {target}, k.fsIndex, opts);
        ASSERT_EQ(Text(r.record), "none");
        std::string out;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(target), &out), 0) << out;
        Sh("mcopy -n -i " + shell_quote(target) + " ::/BOOTSECT.DOS " + shell_quote(dir.file("carried")));
        const std::vector<std::uint8_t> saved = ReadBytes(dir.file("saved"), 0, 512);
        const std::vector<std::uint8_t> carried = ReadBytes(dir.file("carried"), 0, 512);
        const std::vector<std::uint8_t> boot = ReadBytes(target, 0, 512);
        // A sector that is kept must match in full. Otherwise it is a mixture: the fields from
        // byte 11 up to paramsEnd come from the new boot sector, and the code behind them from the
        // saved one.
        if (k.kept) {
            EXPECT_TRUE(carried == saved);
        } else {
            EXPECT_TRUE(std::equal(boot.begin() + 11, boot.begin() + k.paramsEnd, carried.begin() + 11));
            EXPECT_TRUE(std::equal(saved.begin() + k.paramsEnd, saved.end(), carried.begin() + k.paramsEnd));
            EXPECT_FALSE(carried == saved);  // the cluster count changed
        }
    }
}

// Both halves use the same cancel flag, which fires after the first reported progress; only the
// place of the target differs. Once a move has written over its own source, stopping would leave
// neither volume whole.
TEST_F(FatResizeTest, CancelStopsACopyToAnotherPlaceButNotAMoveOntoItself) {
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    const std::string disk = dir.file("disk.img");
    MakeSource(volume, 32, "-F 16 -s 4");
    MakeDiskWithVolume(dir, disk, volume, 2048 + 80 * mib);
    resizer::PartitionOptions opts;
    // Needed for the cancel as well: CancelAfterProgress reads the number that RecordProgress
    // stores.
    opts.progress = RecordProgress;
    {
        SCOPED_TRACE("copy to another place");
        gDone = gTotal = 0;
        const CopyResult r =
            Copy({disk, 2048, 32 * mib}, {disk, 2048 + 40 * mib, 32 * mib}, resizer::kFsFat16, opts, CancelAfterProgress);
        EXPECT_EQ(Text(r.record), "Operation canceled by user");
        EXPECT_EQ(r.modified, 0);
        ExpectSameTree(disk, 2048, 32 * mib);  // the source is whole
    }
    {
        SCOPED_TRACE("move onto itself");
        gDone = gTotal = 0;
        const CopyResult r =
            Copy({disk, 2048, 32 * mib}, {disk, 2048 + 1001, 32 * mib}, resizer::kFsFat16, opts, CancelAfterProgress);
        EXPECT_EQ(Text(r.record), "none");
        ExpectSameTree(disk, 2048 + 1001, 32 * mib);
    }
}

// The same operations through the command-line driver: a conversion between two images, a move
// within one and a refused type name.
TEST_F(FatResizeTest, DriverCopiesIntoANewLayoutAndMovesOnOneImage) {
    const std::string source = dir.file("source.img");
    MakeSource(source, 32, "-F 16 -s 4");
    std::string out;
    const std::string target = dir.file("target.img");
    MakeEmpty(target, 80 * 2048);
    ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " copy --fs fat32 --cluster 512 " + shell_quote(source) + " " +
                              shell_quote(target),
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("fatType: FAT32"), std::string::npos) << out;
    ExpectSameTree(target);
    // A range of the same image that overlaps the volume: a move.
    ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " copy --fs fat32 " + shell_quote(target) + " " +
                              shell_quote(target + "@3:" + std::to_string(80 * 2048 - 3)),
                          &out),
              0)
        << out;
    ExpectSameTree(target, 3, 80 * 2048 - 3);
    // An unknown type name ends with exit code 64. Later tests rule that code out, so that a
    // mistake in the arguments does not pass for a failed copy.
    EXPECT_EQ(run_captured(std::string(RSZ_PATH) + " copy --fs fat64 " + shell_quote(source) + " " + shell_quote(target), &out),
              64);
}

namespace {

// Writes a loader's file name into the boot code of a volume at offset
// (and of its FAT32 backup boot sector).
void PlantLoader(const std::string& image, std::uint64_t offset, const std::string& text, bool fat32) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Byte 0x180, 384, lies behind the fields of either type, which end at 62 or 90, and the
    // longest text used, 22 bytes, ends well before the signature at 510. The name is therefore in
    // the code area that DetectLoader is given.
    WriteBytes(image, 0x180, bytes);
    // The backup boot sector is sector 6. It gets the same bytes so that the two stay equal.
    if (fat32) WriteBytes(image, 6 * 512 + 0x180, bytes);
    (void)offset;
}

// The sector a FAT32 loader keeps beside its boot sector, as the writer copies it.
std::string SecondCodeSector(const resizer::BootCodeImage& code) {
    // The code image holds its sectors one after another, so the second one starts at byte 512.
    return std::string(reinterpret_cast<const char*>(code.bytes) + 512, 512);
}

std::string SectorText(const std::string& image, std::uint64_t sector) {
    const std::vector<std::uint8_t> b = ReadBytes(image, sector * 512, 512);
    return std::string(b.begin(), b.end());
}

}  // namespace

// A change of type needs boot code of the new type. Which template the copy writes depends on the
// loader names found in the old code, so each case plants names and checks the jump, the loader
// kind and, for FAT32, the second code sector.
TEST_F(FatResizeTest, LoaderKindsChooseTheTemplateOfATypeChange) {
    // Two file names in directory form, each 8 characters and 3 for the extension, padded with
    // blanks and without a dot.
    const std::string dos = "IO      SYSMSDOS   SYS";
    struct Case {
        const char* what;
        const char* mkfs;
        unsigned sourceMiB;
        std::string planted;
        int fsIndex;
        unsigned targetMiB;
        std::uint8_t clusterSectors;
        // The second byte of the jump tells where the code starts, counted from behind the
        // two-byte instruction: 0x58 is 88, giving byte 90 for FAT32, and 0x3C is 60, giving byte
        // 62 for FAT16.
        const char* jump;  // of the template expected
        // The value DetectLoader must return for the copy: 1 for the DOS names, 3 for NTLDR alone,
        // 2 when CMLDR is there as well.
        int kind;
        std::uint64_t secondAt;  // reserved sector holding the second code sector, 0: none
        const resizer::BootCodeImage* second;  // the template that sector comes from
    };
    const Case cases[] = {
        {"NTLDR, FAT16 to FAT32", "-F 16 -s 4", 32, "NTLDR      ", resizer::kFsFat32, 80, 1, "\xEB\x58\x90", 3, 12,
         &resizer::bootcode::kFat32Nt},
        {"DOS, FAT32 to FAT16", "-F 32 -s 1", 40, dos, resizer::kFsFat16, 24, 2, "\xEB\x3C\x90", 1, 0, nullptr},
        {"DOS, FAT16 to FAT32", "-F 16 -s 4", 32, dos, resizer::kFsFat32, 80, 1, "\xEB\x58\x90", 1, 2,
         &resizer::bootcode::kFat32Dos},
        {"both names, FAT16 to FAT32", "-F 16 -s 4", 32, "NTLDR      CMLDR      ", resizer::kFsFat32, 80, 1,
         "\xEB\x58\x90", 2, 12, &resizer::bootcode::kFat32Nt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string source = dir.file("source.img");
        const std::string target = dir.file("target.img");
        const bool fat32 = std::strstr(k.mkfs, "32") != nullptr;
        MakeSource(source, k.sourceMiB, k.mkfs);
        PlantLoader(source, 0, k.planted, fat32);
        // Taken after the loader name was planted, so the comparison at the end measures the copy
        // and not the preparation.
        const std::string sourceBytes = SectorText(source, 0);
        MakeEmpty(target, std::uint64_t{k.targetMiB} * 2048);
        resizer::PartitionOptions opts;
        opts.blockSize = k.clusterSectors;
        const CopyResult r = Copy({source}, {target}, k.fsIndex, opts);
        ASSERT_EQ(Text(r.record), "none");
        ExpectSameTree(target);
        const std::string boot = SectorText(target, 0);
        EXPECT_EQ(boot.substr(0, 3), k.jump);
        EXPECT_EQ(boot.substr(3, 8), "MSWIN4.1");
        const bool toFat32 = k.fsIndex == resizer::kFsFat32;
        const auto* b = reinterpret_cast<const std::uint8_t*>(boot.data());
        // The code area runs from the end of the fields to the signature: 90 + 420 and 62 + 448
        // are both 510.
        EXPECT_EQ(toFat32 ? resizer::DetectLoader(b + 90, 420) : resizer::DetectLoader(b + 62, 448), k.kind);
        // The FAT16 case has no second code sector, and its second is null, so it must not be
        // reached here.
        if (k.secondAt != 0) {
            EXPECT_EQ(SectorText(target, k.secondAt), SecondCodeSector(*k.second));
            EXPECT_EQ(SectorText(target, k.secondAt).substr(510), "\x55\xAA");
        }
        // The serial stays, and the new boot sector names the label.
        EXPECT_EQ(Blkid(target, "UUID"), Blkid(source, "UUID"));
        EXPECT_EQ(Blkid(target, "LABEL_FATBOOT"), "MYVOLUME");
        EXPECT_EQ(Blkid(target, "LABEL"), "MYVOLUME");
        EXPECT_EQ(SectorText(source, 0), sourceBytes) << "the source is unchanged";
        // Only the DOS case that went to FAT16 gets here. The boot sector just written becomes the
        // source of another conversion, which shows that the loader is still recognised in the
        // template's own code.
        if (k.kind == 1 && !toFat32) {
            SCOPED_TRACE("and back to FAT32");
            const std::string again = dir.file("again.img");
            MakeEmpty(again, 80 * 2048);
            opts.blockSize = 1;
            ASSERT_EQ(Text(Copy({target}, {again}, resizer::kFsFat32, opts).record), "none");
            ExpectSameTree(again);
            const std::string back = SectorText(again, 0);
            EXPECT_EQ(resizer::DetectLoader(reinterpret_cast<const std::uint8_t*>(back.data()) + 90, 420), 1);
            EXPECT_EQ(SectorText(again, 2), SecondCodeSector(resizer::bootcode::kFat32Dos));
        }
    }
}

TEST_F(FatResizeTest, CopiesThatKeepTheTypeKeepTheBootCode) {
    const std::uint64_t mib = 2048;
    for (const char* mkfs : {"-F 16 -s 4", "-F 32 -s 1"}) {
        SCOPED_TRACE(mkfs);
        const bool fat32 = std::strstr(mkfs, "32") != nullptr;
        const std::string volume = dir.file("volume.img");
        const std::string disk = dir.file("disk.img");
        const std::uint64_t sectors = (fat32 ? 40 : 32) * mib;
        MakeSource(volume, static_cast<unsigned>(sectors / mib), mkfs);
        PlantLoader(volume, 0, "NTLDR      ", fat32);
        const std::string before = SectorText(volume, 0);
        MakeDiskWithVolume(dir, disk, volume, 2048 + 72 * mib);
        // A move by part of a cluster, then a copy to another image.
        const CopyResult r = Copy({disk, 2048, sectors}, {disk, 2048 + 1001, sectors},
                                  fat32 ? resizer::kFsFat32 : resizer::kFsFat16);
        ASSERT_EQ(Text(r.record), "none");
        ExpectSameTree(disk, 2048 + 1001, sectors);
        // Comparison starts where the fields end, since the fields themselves may change with
        // place and size. It runs to the end of the sector and so includes the signature.
        const std::size_t params = fat32 ? 90 : 62;
        EXPECT_EQ(SectorText(disk, 2048 + 1001).substr(params), before.substr(params));
        const std::string other = dir.file("other.img");
        MakeEmpty(other, sectors);
        // The source of the second copy is the moved volume, not the first one, so the boot code
        // has to survive two copies in a row.
        ASSERT_EQ(Text(Copy({disk, 2048 + 1001, sectors}, {other}, fat32 ? resizer::kFsFat32 : resizer::kFsFat16).record),
                  "none");
        EXPECT_EQ(SectorText(other, 0).substr(params), before.substr(params));
        ExpectSameTree(other);
    }
}

// Volumes formatted elsewhere often keep "NO NAME" or an older label in the
// boot sector while the root directory holds the real one; checkers want the
// two equal, so a copy that keeps the boot sector must not keep its label.
TEST_F(FatResizeTest, CopiesThatKeepTheTypeTakeTheRootLabelIntoTheBootSector) {
    struct Case {
        const char* mkfs;
        unsigned mebibytes;
        const char* bootLabel;  // planted over what mkfs.fat wrote
        const char* expected;   // the copy's label in both places
    };
    // The last row turns the case round: without a label in the root, the old one in the boot
    // sector must give way to "NO NAME", padded to 11 characters.
    const Case cases[] = {
        {"-F 32 -s 1 -n ROOTLBL", 40, "NO NAME    ", "ROOTLBL    "},
        {"-F 32 -s 1 -n ROOTLBL", 40, "OLDLBL     ", "ROOTLBL    "},
        {"-F 16 -s 4 -n ROOTLBL", 32, "NO NAME    ", "ROOTLBL    "},
        {"-F 12 -s 2 -n ROOTLBL", 4, "OLDLBL     ", "ROOTLBL    "},
        {"-F 16 -s 4", 32, "OLDLBL     ", "NO NAME    "},  // no label in the root
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mkfs) + " boot label " + k.bootLabel);
        const bool fat32 = std::strstr(k.mkfs, "-F 32") != nullptr;
        // The 11-byte label field is at byte 71 in a FAT32 boot sector and at byte 43 in one of
        // FAT12 or FAT16.
        const std::size_t labelAt = fat32 ? 71 : 43;
        const std::string source = dir.file("source.img");
        const std::string target = dir.file("target.img");
        MakeFat(source, k.mebibytes, k.mkfs);
        PutFile(dir, source, "DATA.BIN", 5000);
        const std::vector<std::uint8_t> planted(k.bootLabel, k.bootLabel + 11);
        WriteBytes(source, labelAt, planted);
        // The backup is changed alike, so the only disagreement left is the one between the boot
        // sector and the root.
        if (fat32) WriteBytes(source, 6 * 512 + labelAt, planted);
        std::string out;
        // fsck.fat has to object to the source. If it did not, its approval of the target would
        // say nothing about the label.
        ASSERT_NE(run_captured("fsck.fat -n " + shell_quote(source), &out), 0) << "the fixture shows no mismatch";
        MakeEmpty(target, std::uint64_t{k.mebibytes} * 2048);
        const CopyResult r = Copy({source}, {target}, fat32 ? resizer::kFsFat32 : resizer::kFsFat16);
        ASSERT_EQ(Text(r.record), "none");
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(target), &out), 0) << out;
        const std::vector<std::uint8_t> boot = ReadBytes(target, labelAt, 11);
        EXPECT_EQ(std::string(boot.begin(), boot.end()), k.expected);
        if (fat32) {
            EXPECT_EQ(ReadBytes(target, 6 * 512, 512), ReadBytes(target, 0, 512)) << "the backup boot sector";
        }
    }
}

TEST_F(FatResizeTest, InPlaceConversionRewritesASavedBootSectorOfAKnownLoader) {
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    const std::string disk = dir.file("disk.img");
    MakeSource(volume, 32, "-F 16 -s 4");
    // Planted before the sector is saved, so that the file BOOTSECT.DOS contains the loader name
    // too. That makes the difference to a saved sector without a known loader, which a change of
    // type leaves alone.
    PlantLoader(volume, 0, "NTLDR      ", false);
    Sh("dd if=" + shell_quote(volume) + " of=" + shell_quote(dir.file("saved")) + " bs=512 count=1 status=none");
    Sh("mcopy -i " + shell_quote(volume) + " " + shell_quote(dir.file("saved")) + " ::/BOOTSECT.DOS");
    Extract(volume, dir.file("before"));
    MakeDiskWithVolume(dir, disk, volume, 2048 + 64 * mib);
    resizer::PartitionOptions opts;
    opts.blockSize = 1;
    const CopyResult r = Copy({disk, 2048, 32 * mib}, {disk, 2048, 64 * mib}, resizer::kFsFat32, opts);
    ASSERT_EQ(Text(r.record), "none");
    EXPECT_EQ(r.modified, 0);
    ExpectSameTree(disk, 2048, 64 * mib);
    // Read from the slice that ExpectSameTree left behind, because the volume itself starts in the
    // middle of the disk image.
    Sh("mcopy -n -i " + shell_quote(dir.file("slice.img")) + " ::/BOOTSECT.DOS " + shell_quote(dir.file("carried")));
    const std::string carried = SectorText(dir.file("carried"), 0);
    const std::string boot = SectorText(dir.file("slice.img"), 0);
    EXPECT_EQ(carried.substr(0, 3), "\xEB\x58\x90") << "the FAT32 NT loader's template";
    // These are bytes 11 to 89, the fields of a FAT32 boot sector.
    EXPECT_EQ(carried.substr(11, 90 - 11), boot.substr(11, 90 - 11)) << "the new parameter bytes";
    EXPECT_EQ(resizer::DetectLoader(reinterpret_cast<const std::uint8_t*>(carried.data()) + 90, 420), 3);
}

// The image and its loop device have different paths but the same bytes. The driver must notice
// this; taken for two disks, the target would be written over source clusters that are still
// unread.
TEST_F(FatResizeTest, AnImageAndALoopDeviceOverItAreOneDisk) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    // Loop devices are not available on every system or to every user, so the test is skipped with
    // the reason and does not fail.
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::LoopDevice loop(dir.file("big16.img"), 64 << 20);
    ASSERT_TRUE(loop.ok());
    std::string out;
    ASSERT_EQ(run_captured("mkfs.fat -F 16 -s 4 " + shell_quote(loop.image()), &out), 0) << out;
    Populate(dir, loop.image());
    Extract(loop.image(), dir.file("before"));
    // The copy is an in-place conversion, not one between two disks.
    ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " copy --fs fat32 --cluster 512 " + shell_quote(loop.image()) +
                               " " + shell_quote(loop.device()),
                           &out),
              0)
        << out;
    EXPECT_NE(out.find("fatType: FAT32"), std::string::npos) << out;
    ExpectSameTree(loop.image());
}

namespace {

std::string Rsz() { return RSZ_PATH; }

// The value of "key: value" in the driver's output, or "".
std::string Field(const std::string& out, const std::string& key) {
    // The newline in front makes the key match only at the start of a line. For "fatType:
    // FAT12\nfsSize: 8192" and the key fsSize the newline is at 14, and the value starts at 14 + 6
    // + 3 = 23.
    const std::size_t at = out.find("\n" + key + ": ");
    // The first line has no newline before it. If the text starts with the key, one is put in
    // front and the search repeated, which then succeeds, so the recursion ends after one step.
    if (at == std::string::npos) return out.compare(0, key.size() + 2, key + ": ") == 0 ? Field("\n" + out, key) : "";
    const std::size_t from = at + key.size() + 3;
    // A last line without a newline works too: find then returns npos, and substr stops at the end
    // of the text.
    return out.substr(from, out.find('\n', from) - from);
}

bool SameFile(const std::string& a, const std::string& b) {
    return run_command("cmp -s " + shell_quote(a) + " " + shell_quote(b)) == 0;
}

}  // namespace

// Takes the size that calc reports as the smallest and shows that it is exact: one sector less is
// refused by calc and copy alike, while the size itself holds the whole tree with no cluster free.
TEST_F(FatResizeTest, DriverCalculatesTheSmallestLayoutAndCopiesIntoIt) {
    const std::string source = dir.file("source.img");
    MakeSource(source, 32, "-F 16 -s 4");
    Sh("cp " + shell_quote(source) + " " + shell_quote(dir.file("source.orig")));
    const std::string target = dir.file("target.img");
    MakeEmpty(target, 32 * 2048);
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " calc --fs fat16 --min " + shell_quote(source) + " " + shell_quote(target), &out), 0) << out;
    const std::uint64_t smallest = std::stoull(Field(out, "fsSize"));
    ASSERT_LT(smallest, 32u * 2048);
    EXPECT_TRUE(SameFile(source, dir.file("source.orig"))) << "calc writes nothing";
    EXPECT_EQ(run_captured("tr -d '\\000' < " + shell_quote(target) + " | wc -c", &out), 0);
    EXPECT_EQ(std::stoi(out), 0) << "calc writes nothing";
    // One sector less does not hold the data.
    const std::string fewer = target + "@0:" + std::to_string(smallest - 1);
    // Exit code 8 marks a layout that does not fit; the copy below has to give the same answer as
    // the calculation.
    EXPECT_EQ(run_captured(Rsz() + " calc --fs fat16 --min " + shell_quote(source) + " " + shell_quote(fewer), &out), 8) << out;
    EXPECT_EQ(run_captured(Rsz() + " copy --fs fat16 --min " + shell_quote(source) + " " + shell_quote(fewer), &out), 8)
        << out;
    const std::string exact = target + "@0:" + std::to_string(smallest);
    ASSERT_EQ(run_captured(Rsz() + " copy --fs fat16 --min --new-id " + shell_quote(source) + " " + shell_quote(exact), &out), 0)
        << out;
    EXPECT_NE(out.find("progress "), std::string::npos) << out;
    EXPECT_NE(out.find("modified: 0"), std::string::npos) << out;
    EXPECT_EQ(Field(out, "fsSize"), std::to_string(smallest));
    EXPECT_EQ(Field(out, "freeClusters"), "0");
    // The target image is larger than the volume, so the volume is cut out by its size. The
    // cut-out slice is then used to compare the serial numbers.
    ExpectSameTree(target, 0, smallest);
    EXPECT_NE(Blkid(dir.file("slice.img"), "UUID"), Blkid(source, "UUID")) << "--new-id";
    EXPECT_TRUE(SameFile(source, dir.file("source.orig")));
    // A new layout without a source.
    ASSERT_EQ(run_captured(Rsz() + " calc --fs fat12 " + shell_quote(target + "@0:8192"), &out), 0) << out;
    EXPECT_EQ(Field(out, "fatType"), "FAT12");
}

TEST_F(FatResizeTest, DriverCancelStopsACopyButNotAMove) {
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    const std::string disk = dir.file("disk.img");
    MakeSource(volume, 32, "-F 16 -s 4");
    MakeDiskWithVolume(dir, disk, volume, 2048 + 40 * mib);
    Sh("cp " + shell_quote(disk) + " " + shell_quote(dir.file("disk.orig")));
    const std::string other = dir.file("other.img");
    MakeEmpty(other, 40 * mib);
    std::string out;
    const std::string from = shell_quote(disk + "@2048:" + std::to_string(32 * mib));
    // A cancelled copy ends with exit code 34. It still has to say "modified: 0", because only the
    // other image was written and the source is whole.
    EXPECT_EQ(run_captured(Rsz() + " copy --fs fat16 --cancel-after 1 " + from + " " + shell_quote(other), &out), 34)
        << out;
    EXPECT_NE(out.find("modified: 0"), std::string::npos) << out;
    EXPECT_TRUE(SameFile(disk, dir.file("disk.orig"))) << "the source is intact";
    // A move over itself runs to its end.
    const std::string to = shell_quote(disk + "@" + std::to_string(2048 + 1001) + ":" + std::to_string(32 * mib));
    ASSERT_EQ(run_captured(Rsz() + " copy --fs fat16 --cancel-after 1 " + from + " " + to, &out), 0) << out;
    EXPECT_NE(out.find("modified: 0"), std::string::npos) << out;
    ExpectSameTree(disk, 2048 + 1001, 32 * mib);
}

TEST_F(FatResizeTest, DriverSaysModifiedOnlyWhenAFailedCopyWroteOverItsSource) {
    // Writes past a file-size limit fail (its signal ignored).
    const auto limited = [](std::uint64_t sectors, const std::string& command) {
        // Ignoring XFSZ makes a write past the limit return an error where the signal would end
        // the process, so the driver can still report. The limit applies to the position in the
        // file, so writes below it succeed even in an image that is already larger.
        return "trap '' XFSZ; ulimit -f " + std::to_string(sectors) + "; " + command;
    };
    const std::uint64_t mib = 2048;
    const std::string volume = dir.file("volume.img");
    const std::string disk = dir.file("disk.img");
    MakeSource(volume, 32, "-F 16 -s 4");
    MakeDiskWithVolume(dir, disk, volume, 2048 + 40 * mib);
    Sh("cp " + shell_quote(disk) + " " + shell_quote(dir.file("disk.orig")));
    const std::string from = shell_quote(disk + "@2048:" + std::to_string(32 * mib));
    std::string out;
    {
        SCOPED_TRACE("a copy to another image");
        const std::string other = dir.file("other.img");
        MakeEmpty(other, 40 * mib);
        const int code = run_captured(limited(256, Rsz() + " copy --fs fat16 " + from + " " + shell_quote(other)), &out);
        EXPECT_NE(code, 0) << out;
        // 64 would mean that the driver rejected its arguments, and the failing write would never
        // have been tried.
        EXPECT_NE(code, 64) << out;
        EXPECT_NE(out.find("modified: 0"), std::string::npos) << out;
        EXPECT_TRUE(SameFile(disk, dir.file("disk.orig"))) << "the source is intact";
    }
    {
        SCOPED_TRACE("a move over itself that stops in its second pass");
        // The limit lies in the new place's system area: its clusters fail.
        const std::uint64_t to = 2048 + 1001;
        const int code = run_captured(
            limited(to + 100, Rsz() + " copy --fs fat16 --exact " + from + " " +
                                  shell_quote(disk + "@" + std::to_string(to) + ":" + std::to_string(32 * mib))),
            &out);
        EXPECT_NE(code, 0) << out;
        EXPECT_NE(code, 64) << out;
        EXPECT_NE(out.find("modified: 1"), std::string::npos) << out;
    }
}

// A FAT16 root has a fixed size, here 512 entries. The names F1.TXT to F512.TXT are short
// upper-case ones that take one entry each, so they fill it and leave none free for a label.
TEST_F(FatResizeTest, DriverLabelsAFullRootRegion) {
    const std::string image = dir.file("full.img");
    MakeFat(image, 16, "-F 16 -r 512");
    const std::string files = dir.file("files");
    Sh("mkdir -p " + shell_quote(files) + " && cd " + shell_quote(files) +
       " && for i in $(seq 1 512); do echo $i > F$i.TXT; done");
    Sh("mcopy -i " + shell_quote(image) + " " + shell_quote(files) + "/* ::/");
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " label " + shell_quote(image) + " FULLROOT", &out), 0) << out;
    EXPECT_NE(out.find("modified: 0"), std::string::npos) << out;
    EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &out), 0) << out;
    EXPECT_EQ(Blkid(image, "LABEL"), "FULLROOT");
    EXPECT_EQ(Blkid(image, "LABEL_FATBOOT"), "FULLROOT");
    Extract(image, dir.file("after"));
    // The label must not have cost a file: all 512 have to come back with their contents.
    EXPECT_EQ(run_captured("diff -r " + shell_quote(files) + " " + shell_quote(dir.file("after")), &out), 0) << out;
}

TEST_F(FatResizeTest, DriverStreamsAVolumeAndTheBootSectorUpkeepCompletesIt) {
    const std::string source = dir.file("source.img");
    MakeSource(source, 40, "-F 32 -s 1");
    const std::string stream = dir.file("stream.img");
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " stream " + shell_quote(source) + " " + shell_quote(stream), &out), 0) << out;
    EXPECT_NE(out.find("progress "), std::string::npos) << out;
    // The streamed image is judged only after this step, so the tree check covers the two commands
    // together and not the stream alone.
    ASSERT_EQ(run_captured(Rsz() + " bootsector --hidden-base 0 " + shell_quote(stream), &out), 0) << out;
    ExpectSameTree(stream);
}

}  // namespace fat_resize_test
