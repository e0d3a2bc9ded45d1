// FAT recognition and the check, judged by dosfstools and mtools: volumes
// they make are read with their counts, damaged ones give the check's codes
// and flags.
#include <cstring>
#include <functional>
#include <regex>

#include "fat_fixture.h"

namespace fat_read_test {

using namespace fattest;

namespace {

// What a checker prints about a volume.
struct Judged {
    // The two cluster counts come from fsck.fat, everything else from minfo. A value whose line
    // isn't found in the output stays 0 or empty.
    std::uint64_t usedClusters = 0;
    std::uint64_t clusters = 0;
    unsigned clusterSectors = 0;
    unsigned reserved = 0;
    unsigned fats = 0;
    unsigned fatSectors = 0;
    std::string type;
    std::uint32_t serial = 0;
};

Judged Judge(const std::string& image) {
    Judged j;
    std::string out;
    // EXPECT is used because ASSERT can't stand in a function that returns a value; after a
    // failure the remaining fields are still read.
    EXPECT_EQ(run_captured("fsck.fat -v -n " + shell_quote(image), &out), 0) << out;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"((\d+)/(\d+) clusters)"))) {
        j.usedClusters = std::stoull(m[1]);
        j.clusters = std::stoull(m[2]);
    }
    EXPECT_EQ(run_captured("minfo -i " + shell_quote(image) + " ::", &out), 0) << out;
    // Gives the number in the pattern's first group, or 0 when nothing matches. It searches out by
    // reference, so it has to be called after minfo has run.
    const auto field = [&](const char* pattern) -> unsigned {
        std::smatch f;
        return std::regex_search(out, f, std::regex(pattern)) ? std::stoul(f[1]) : 0;
    };
    j.clusterSectors = field(R"(cluster size: (\d+) sectors)");
    j.reserved = field(R"(reserved \(boot\) sectors: (\d+))");
    j.fats = field(R"(fats: (\d+))");
    j.fatSectors = field(R"(sectors per fat: (\d+))");
    // On FAT32 the 16-bit FAT length is 0, and minfo gives the real one as "Big fatlen".
    if (j.fatSectors == 0) j.fatSectors = field(R"(Big fatlen=(\d+))");
    if (std::regex_search(out, m, std::regex(R"re(disk type="(FAT\d\d))re"))) j.type = m[1];
    if (std::regex_search(out, m, std::regex(R"(serial number: ([0-9A-Fa-f]{8}))")))
        j.serial = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
    return j;
}

// Geometry of a FAT image, from its boot sector.
struct Geometry {
    // The fields count sectors, the methods return byte offsets into the image. firstData is the
    // sector where cluster 2 begins.
    unsigned clusterSectors, reserved, fats, rootEntries;
    std::uint32_t fatSectors;
    std::uint64_t firstData;
    bool fat32;
    // The copy number is widened before the multiplication, so the product is formed in 64 bits.
    std::uint64_t FatOffset(unsigned copy) const { return (reserved + std::uint64_t{copy} * fatSectors) * 512; }
    // The fixed root region follows the last FAT copy. This holds for FAT12 and FAT16; a FAT32
    // root is a cluster chain, and RootEntry takes the other way there.
    std::uint64_t RootOffset() const { return FatOffset(fats); }
    std::uint64_t ClusterOffset(std::uint32_t cluster) const {
        // Data clusters are numbered from 2. The subtraction is unsigned, so a cluster of 0 or 1
        // would wrap to a huge offset.
        return (firstData + std::uint64_t{cluster - 2} * clusterSectors) * 512;
    }
};

Geometry ReadGeometry(const std::string& image) {
    const std::vector<std::uint8_t> b = ReadBytes(image, 0, 512);
    Geometry g{};
    g.clusterSectors = b[13];
    g.reserved = Le(b, 14, 2);
    g.fats = b[16];
    g.rootEntries = Le(b, 17, 2);
    // A 16-bit FAT length of 0 at offset 22 marks FAT32, whose length is the 32-bit field at 36.
    g.fat32 = Le(b, 22, 2) == 0;
    g.fatSectors = g.fat32 ? Le(b, 36, 4) : Le(b, 22, 2);
    // A sector holds 16 entries of 32 bytes, so 512 root entries take 32 sectors. On FAT32 the
    // entry count is 0 and the term vanishes.
    g.firstData = g.reserved + std::uint64_t{g.fats} * g.fatSectors + g.rootEntries / 16;
    return g;
}

// Byte offset of the directory entry named name11 in the directory at
// offset (entries bytes long); 0 when not found.
std::uint64_t FindEntry(const std::string& image, std::uint64_t offset, std::size_t bytes, const char* name11) {
    // Only one contiguous range is searched; no chain is followed. Long-name entries are passed
    // over because their bytes are name text, not an 11-byte short name. 0 can stand for "not
    // found" since the boot sector lies at offset 0.
    const std::vector<std::uint8_t> dir = ReadBytes(image, offset, bytes);
    for (std::size_t i = 0; i + 32 <= bytes; i += 32)
        if (std::memcmp(dir.data() + i, name11, 11) == 0 && dir[i + 11] != 0x0F) return offset + i;
    return 0;
}

std::uint64_t RootEntry(const std::string& image, const Geometry& g, const char* name11) {
    // On FAT32 the root is taken to start at cluster 2 and only that cluster is searched;
    // otherwise the whole fixed region is. Callers that write at the result need a name that
    // exists.
    return FindEntry(image, g.fat32 ? g.ClusterOffset(2) : g.RootOffset(), g.fat32 ? 512 * g.clusterSectors : g.rootEntries * 32,
                     name11);
}

std::uint32_t EntryCluster(const std::string& image, std::uint64_t entry) {
    const std::vector<std::uint8_t> e = ReadBytes(image, entry, 32);
    // The cluster number is stored in two halves, the low one at 26 and the high one at 20. An
    // empty file normally gives 0.
    return Le(e, 26, 2) | Le(e, 20, 2) << 16;
}

// The content every test volume holds: files of several sizes (one empty,
// one with a long name), a directory with a subdirectory.
struct Content {
    std::uint32_t files = 0;
    std::uint32_t directories = 1;  // the root
    std::uint64_t bytes = 0;
};

Content Fill(const wipertest::TempDir& dir, const std::string& image) {
    Content c;
    // Writes a file and counts it in the same step, so the expected totals follow the files really
    // put there: in the end 5 files, 3 directories and 206000 bytes.
    const auto put = [&](const std::string& name, std::size_t n) {
        PutFile(dir, image, name, n);
        ++c.files;
        c.bytes += n;
    };
    put("/A.BIN", 1000);
    put("/EMPTY.TXT", 0);
    put("/A rather long file name.data", 70000);
    MakeDir(image, "/SUB");
    MakeDir(image, "/SUB/DEEP");
    c.directories += 2;
    put("/SUB/B.BIN", 5000);
    put("/SUB/DEEP/C.BIN", 130000);
    return c;
}

}  // namespace

class FatReadTest : public FatTest {};

TEST_F(FatReadTest, VolumesOfOtherMakersAreReadWithTheirCounts) {
    struct Case {
        const char* options;
        unsigned mebibytes;
        // FAT12 and FAT16 share one index; the fat12 member tells them apart.
        int index;
        bool fat12;
    };
    // The rows vary type, cluster size, number of FAT copies and reserved sectors, with and
    // without a label. An option -n has to come last, because the label check takes everything
    // after it as the name.
    const Case cases[] = {
        {"-F 12 -s 1 -n SMALL12", 2, resizer::kFsFat16, true},
        {"-F 12 -s 4", 8, resizer::kFsFat16, true},
        {"-F 16 -s 1 -n MID16", 24, resizer::kFsFat16, false},
        {"-F 16 -s 8 -f 1", 64, resizer::kFsFat16, false},
        {"-F 32 -s 1 -n BIG32", 40, resizer::kFsFat32, false},
        {"-F 32 -s 2 -R 16", 80, resizer::kFsFat32, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.options);
        const std::string image = dir.file("v.img");
        MakeFat(image, k.mebibytes, k.options);
        const Content content = Fill(dir, image);
        const Judged judged = Judge(image);

        const Analysis strict = Analyse(image, Depth::Strict);
        ASSERT_EQ(strict.record, nullptr) << Text(strict.record);
        const resizer::PartitionParameters& p = strict.params;
        EXPECT_EQ(p.fsIndex, k.index);
        EXPECT_EQ(p.fsFlags, 0u);
        EXPECT_EQ(p.checked, 1);
        EXPECT_EQ(p.blockCount, judged.clusters);
        // The used clusters are derived as count minus free, to compare with the figure fsck.fat
        // prints.
        EXPECT_EQ(p.blockCount - p.freeBlocks, judged.usedClusters);
        // The block size is in sectors here, not in bytes.
        EXPECT_EQ(p.blockSize, judged.clusterSectors);
        EXPECT_EQ(p.fsWordsA[0], judged.reserved);
        EXPECT_EQ(p.fsWordsA[3], judged.fats);
        EXPECT_EQ(p.fsWordsA[2], judged.fatSectors);
        // Bit 0 of this word is what separates FAT12 from FAT16 under the shared index.
        EXPECT_EQ((p.fsWordsA[1] & 1) != 0, k.fat12);
        EXPECT_EQ(judged.type, k.index == resizer::kFsFat32 ? "FAT32" : k.fat12 ? "FAT12" : "FAT16");
        EXPECT_EQ(p.fileCount, content.files);
        EXPECT_EQ(p.directoryCount, content.directories);
        // The sum of the file sizes, not rounded up to clusters.
        EXPECT_EQ(p.dataBytes, content.bytes);
        EXPECT_EQ(p.badBlocks, 0u);
        EXPECT_EQ(Le(std::vector<std::uint8_t>(p.volumeId, p.volumeId + 4), 0, 4), judged.serial);
        const std::string name = std::strstr(k.options, "-n ") ? std::strstr(k.options, "-n ") + 3 : "";
        std::string label(reinterpret_cast<const char*>(p.label), 11);
        // Labels are 11 bytes padded with blanks, and a volume made without -n is expected to give
        // 11 blanks. A name longer than 11 would make the subtraction wrap.
        EXPECT_EQ(label, (name + std::string(11 - name.size(), ' ')));

        // The fast reading agrees on the counts; the superblock alone on the
        // geometry.
        const Analysis lenient = Analyse(image, Depth::Lenient);
        ASSERT_EQ(lenient.record, nullptr) << Text(lenient.record);
        EXPECT_EQ(lenient.params.freeBlocks, p.freeBlocks);
        // The lenient reading is held only to a lower bound here, where the strict one has to give
        // the exact sum.
        EXPECT_EQ(lenient.params.dataBytes >= content.bytes, true);
        const Analysis superblock = Analyse(image, Depth::Superblock);
        ASSERT_EQ(superblock.record, nullptr);
        EXPECT_EQ(superblock.params.fsIndex, k.index);
        EXPECT_EQ(superblock.params.blockCount, judged.clusters);
        // The file system's size runs from its first sector to the end of the last whole cluster;
        // sectors left over behind it don't count.
        EXPECT_EQ(superblock.params.fsSize,
                  resizer::FirstDataSector(superblock.params) + judged.clusters * judged.clusterSectors);

        // The driver reports the same.
        std::string out;
        ASSERT_EQ(run_captured(std::string(RSZ_PATH) + " info " + shell_quote(image), &out), 0) << out;
        // The line end in the searched text closes the value: without it, "clusters: 40" would
        // also be found in "clusters: 405".
        EXPECT_NE(out.find("fatType: " + judged.type + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("clusterBytes: " + std::to_string(judged.clusterSectors * 512) + "\n"), std::string::npos);
        EXPECT_NE(out.find("clusters: " + std::to_string(judged.clusters) + "\n"), std::string::npos);
    }
}

TEST_F(FatReadTest, NeededClustersCountEveryFileAtEachClusterSize) {
    const std::string image = dir.file("v.img");
    MakeFat(image, 8, "-F 16 -s 1");
    PutFile(dir, image, "/ONE.BIN", 1);      // 1 sector
    PutFile(dir, image, "/TEN.BIN", 5000);   // 10 sectors
    const Analysis a = Analyse(image, Depth::Strict);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    // Files: 1 + 10 sectors; the root: 3 entries (its label place and two
    // files) in one sector.
    const std::uint32_t expected[8] = {1 + 10 + 1, 1 + 5 + 1, 1 + 3 + 1, 1 + 2 + 1, 3, 3, 3, 3};
    // Step k stands for clusters of 2^k sectors. At k = 3, with 8 sectors, the one-byte file takes
    // 1 cluster, the 10 sectors of TEN.BIN take 2 and the root 1, together 4. From 16 sectors on
    // each takes one, so the sum stays at 3.
    for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(a.params.fsWordsC[8 + k], expected[k]) << "k=" << k;
    EXPECT_EQ(a.params.fsWordsA[5], 3u);  // root entries in use
}

TEST_F(FatReadTest, JumpByteAndClusterSizeOfTheBootSector) {
    const std::string image = dir.file("v.img");
    MakeFat(image, 4, "-F 16 -s 1");
    for (std::uint8_t jump : {0xEB, 0xE9, 0xEA}) {
        // Only byte 0 changes, so the rest of the boot sector stays a valid FAT16 one and the
        // result depends on the jump byte alone.
        WriteBytes(image, 0, {jump});
        const Analysis a = Analyse(image, Depth::Superblock);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        // What is not FAT falls through to raw sectors.
        EXPECT_EQ(a.params.fsIndex, jump == 0xEA ? resizer::kFsNone : resizer::kFsFat16) << int(jump);
    }
    // A valid jump byte is put back first; after the last round the volume would otherwise be
    // taken for raw sectors and its cluster size not be judged.
    WriteBytes(image, 0, {0xEB});
    // Sectors per cluster have to be a power of two. With 3 the volume ends in an error instead of
    // falling through to raw sectors.
    WriteBytes(image, 13, {3});
    const Analysis odd = Analyse(image, Depth::Superblock);
    EXPECT_EQ(Text(odd.record), "Internal error: invalid cluster size");
}

TEST_F(FatReadTest, ClusterCountDecidesBetweenFat12AndFat16) {
    // Hand-made boot sectors: one reserved sector, one FAT of 16 sectors, 32
    // root sectors, one-sector clusters.
    for (std::uint32_t clusters : {4085u, 4086u}) {
        const std::string image = dir.file("b.img");
        // The sum of all areas, 4134 or 4135 sectors, so that exactly the wanted number of
        // clusters is left after 49 sectors of overhead.
        const std::uint32_t total = 1 + 16 + 32 + clusters;
        MakeEmpty(image, total);
        std::vector<std::uint8_t> b(512, 0);
        b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
        // Little-endian 0x0200 gives 512 bytes per sector; then come one sector per cluster, one
        // reserved sector and one FAT.
        b[11] = 0x00, b[12] = 0x02, b[13] = 1, b[14] = 1, b[16] = 1;
        b[17] = 0x00, b[18] = 0x02;  // 512 root entries
        // The total fits the 16-bit field: 4134 is 0x1026, stored as 0x26, 0x10. Even with 16-bit
        // entries 16 FAT sectors hold 4096 of them, enough for 4086 clusters and the two reserved
        // ones, so the table doesn't limit the count.
        b[19] = total & 0xFF, b[20] = total >> 8, b[21] = 0xF8, b[22] = 16;
        b[510] = 0x55, b[511] = 0xAA;
        WriteBytes(image, 0, b);
        // Everything behind the boot sector is empty, FAT and root included, so only the
        // superblock depth is asked for.
        const Analysis a = Analyse(image, Depth::Superblock);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        EXPECT_EQ(a.params.blockCount, clusters);
        // The border lies between the two: 4085 clusters are still expected as FAT12, 4086 as
        // FAT16.
        EXPECT_EQ((a.params.fsWordsA[1] & 1) != 0, clusters == 4085) << clusters;
    }
}

TEST_F(FatReadTest, DamageGivesTheCheckCodesAndFlags) {
    struct Case {
        const char* what;
        // Gets the image path and the geometry, and alters the finished volume in place.
        std::function<void(const std::string&, const Geometry&)> damage;
        const char* record;     // of the strict check
        std::uint32_t flags;    // of the strict check, when it succeeds
    };
    // Two bytes per entry, so this holds only for the FAT16 volume each case is built on.
    const auto fatEntryOffset = [](const Geometry& g, unsigned copy, std::uint32_t cluster) {
        return g.FatOffset(copy) + std::uint64_t{cluster} * 2;
    };
    const Case cases[] = {
        {"FAT copies differ",
         [&](const std::string& img, const Geometry& g) {
             const std::uint32_t c = EntryCluster(img, RootEntry(img, g, "A       BIN"));
             // Only the second copy changes. The first still gives a sound chain, so the check
             // succeeds and reports the difference as a flag.
             PutLe(img, fatEntryOffset(g, 1, c), 0xFFF7, 2);
         },
         "none", resizer::kFatCopiesDiffer},
        {"chain longer than the file",
         [&](const std::string& img, const Geometry& g) { PutLe(img, RootEntry(img, g, "A       BIN") + 28, 100, 4); },
         "none", resizer::kFatTolerated},
        {"chain shorter than the file",
         [&](const std::string& img, const Geometry& g) {
             // Offset 28 holds the file size. 5000 bytes need 10 one-sector clusters, but the
             // chain of A.BIN has 2. The case before sets 100 bytes, which leaves one cluster to
             // spare, and that is tolerated.
             PutLe(img, RootEntry(img, g, "A       BIN") + 28, 5000, 4);
         },
         "Invalid file size", 0},
        {"dot entry points elsewhere",
         [&](const std::string& img, const Geometry& g) {
             const std::uint32_t c = EntryCluster(img, RootEntry(img, g, "SUB        "));
             // The dot entry is the first in a subdirectory's cluster and has to name that very
             // cluster; here it names the next one.
             PutLe(img, g.ClusterOffset(c) + 26, c + 1, 2);
         },
         "Directory corrupted", 0},
        {"directory with a size",
         [&](const std::string& img, const Geometry& g) { PutLe(img, RootEntry(img, g, "SUB        ") + 28, 1, 4); },
         "Directory corrupted", 0},
        {"two files share a cluster",
         [&](const std::string& img, const Geometry& g) {
             const std::uint32_t c = EntryCluster(img, RootEntry(img, g, "A       BIN"));
             // Z.BIN now starts on the first cluster of A.BIN, so two chains claim it. Its own
             // former cluster is lost as well, but the shared one decides the result.
             PutLe(img, RootEntry(img, g, "Z       BIN") + 26, c, 2);
         },
         "FAT corrupted", 0},
        {"a long name of 21 pieces",
         [&](const std::string& img, const Geometry& g) {
             const std::vector<std::uint8_t> root = ReadBytes(img, g.RootOffset(), g.rootEntries * 32);
             for (std::size_t i = 0; i < root.size(); i += 32) {
                 // The piece stored first carries the bit 0x40 and the number of pieces. Replacing
                 // the number with 21 goes beyond the 20 that a name of 255 characters needs.
                 if (root[i + 11] == 0x0F && (root[i] & 0x40)) {
                     WriteBytes(img, g.RootOffset() + i, {0x40 | 21});
                     break;
                 }
             }
         },
         "none", resizer::kFatBadLongName},
        {"a lost cluster",
         [&](const std::string& img, const Geometry& g) {
             // Cluster 1000 lies far beyond the few clusters the small files take. It is marked in
             // every copy, because a change to one alone would raise the flag for differing copies
             // too.
             for (unsigned copy = 0; copy < g.fats; ++copy) PutLe(img, fatEntryOffset(g, copy, 1000), 0xFFFF, 2);
         },
         "none", resizer::kFatTolerated},
        {"an empty file with a cluster",
         [&](const std::string& img, const Geometry& g) { PutLe(img, RootEntry(img, g, "EMPTY   TXT") + 26, 3000, 2); },
         "none", resizer::kFatTolerated},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string image = dir.file("d.img");
        // The volume is rebuilt for each case, so one damage can't carry over into the next. The
        // files below are those the cases look up by their short names.
        MakeFat(image, 8, "-F 16 -s 1");
        PutFile(dir, image, "/A.BIN", 1000);
        PutFile(dir, image, "/Z.BIN", 300);
        PutFile(dir, image, "/EMPTY.TXT", 0);
        PutFile(dir, image, "/Some long name.text", 10);
        MakeDir(image, "/SUB");
        PutFile(dir, image, "/SUB/IN.BIN", 3000);
        // The geometry is read before the damage is done, so it describes the intact volume.
        k.damage(image, ReadGeometry(image));
        const Analysis a = Analyse(image, Depth::Strict);
        EXPECT_EQ(Text(a.record), k.record);
        // Flags are compared only when the check succeeds. After a failure the volume still has to
        // be reported as FAT16, recognised but broken.
        if (a.record == nullptr) {
            EXPECT_EQ(a.params.fsFlags, k.flags);
        } else {
            EXPECT_EQ(a.params.fsIndex, resizer::kFsFat16);
        }
    }
}

TEST_F(FatReadTest, DifferentCopiesAreComparedOnlyByTheStrictCheck) {
    const std::string image = dir.file("d.img");
    MakeFat(image, 8, "-F 16 -s 1");
    PutFile(dir, image, "/A.BIN", 1000);
    const Geometry g = ReadGeometry(image);
    // Entry 100 is marked used in the second copy only, and A.BIN doesn't reach that far. The
    // strict result has no flag for a lost cluster, just the one for differing copies.
    PutLe(image, g.FatOffset(1) + 2 * 100, 0xFFFF, 2);
    EXPECT_EQ(Analyse(image, Depth::Strict).params.fsFlags, resizer::kFatCopiesDiffer);
    const Analysis lenient = Analyse(image, Depth::Lenient);
    ASSERT_EQ(lenient.record, nullptr);
    EXPECT_EQ(lenient.params.fsFlags, 0u);
}

TEST_F(FatReadTest, Fat32SuperblockFaults) {
    struct Case {
        const char* what;
        // Offset, value and width of one little-endian field in the boot sector; the rest stays as
        // mkfs.fat wrote it.
        std::uint64_t offset;
        std::uint32_t value;
        int width;
        const char* record;
        int index;  // reported file system: only a broken one is named
    };
    // Offset 44 holds the root cluster, 42 the version and 40 the number of the active FAT. A
    // volume of 40 MiB has fewer than 81920 one-sector clusters, so 0x0FFFFFF0 is far out of
    // range, and the active FAT 2 would be a third copy where mkfs.fat makes two by default.
    const Case cases[] = {
        {"root cluster 1", 44, 1, 4, "Invalid format", resizer::kFsNone},
        {"root cluster beyond the count", 44, 0x0FFFFFF0, 4, "Invalid format", resizer::kFsNone},
        {"version 1", 42, 1, 2, "Unsupported FS version", resizer::kFsFat32},
        {"active FAT beyond the copies", 40, 2, 2, "Invalid format", resizer::kFsNone},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string image = dir.file("v.img");
        MakeFat(image, 40, "-F 32 -s 1");
        PutLe(image, k.offset, k.value, k.width);
        // Named as FAT32: recognition failures are "Invalid format".
        bool ok = false;
        // The disk is opened by hand because the file system index has to be set before the call.
        // It is declared before p, which keeps a pointer to it, and so outlives it.
        wipertest::Guarded<disk_u> disk(image, false, &ok);
        ASSERT_TRUE(ok);
        resizer::PartitionParameters p;
        p.disk = &disk;
        p.sectorSize = 512;
        p.partitionSize = disk.sector_count();
        p.fsIndex = resizer::kFsFat32;
        const resizer::MessageRecord* record = resizer::GetPartitionInfo(&p);
        EXPECT_EQ(Text(record), k.record);
        // Recognition failures reset the index to none, while an unsupported version leaves it at
        // FAT32.
        EXPECT_EQ(p.fsIndex, k.index);
    }
}

TEST_F(FatReadTest, AFatShorterThanTheDataAreaCutsTheCount) {
    // One FAT one sector shorter, the reserved area one longer: the data area
    // stays where it was.
    const std::string image = dir.file("v.img");
    // A single FAT copy is what makes the shift come out even: one sector less of FAT balances one
    // more reserved. With two copies the data area would move by a sector.
    MakeFat(image, 16, "-F 16 -s 1 -f 1");
    const Geometry g = ReadGeometry(image);
    PutLe(image, 14, g.reserved + 1, 2);
    PutLe(image, 22, g.fatSectors - 1, 2);
    const Analysis a = Analyse(image, Depth::Superblock);
    ASSERT_EQ(a.record, nullptr) << Text(a.record);
    EXPECT_EQ(a.params.fsIndex, resizer::kFsFat16);
    // Each FAT16 sector holds 256 entries, and the first two belong to no cluster. A table cut to
    // 127 sectors, for instance, covers 127 * 256 - 2 = 32510 clusters.
    EXPECT_EQ(a.params.blockCount, (g.fatSectors - 1) * 256u - 2);
    EXPECT_EQ(a.params.fsFlags & resizer::kFatShortTable, resizer::kFatShortTable);

    // A partition smaller than the file system it holds.
    MakeFat(image, 16, "-F 16 -s 1");
    // The image has 32768 sectors, but the partition is given as 100 fewer, starting at 0. The
    // boot sector is intact, so the volume is still named as FAT16 along with the error.
    const Analysis small = Analyse(image, Depth::Superblock, 0, 16 * 2048 - 100);
    EXPECT_EQ(Text(small.record), "Invalid partition size");
    EXPECT_EQ(small.params.fsIndex, resizer::kFsFat16);
}

}  // namespace fat_read_test
