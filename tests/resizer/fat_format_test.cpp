// FAT layout, format, label and boot-sector upkeep, judged by dosfstools,
// mtools and blkid; loader detection and the non-bootable boot sector.
#include <array>
#include <cstring>
#include <regex>

#include "fat_fixture.h"
#include "resizer/dispatcher.h"

namespace fat_format_test {

using namespace fattest;

namespace {

std::string Rsz() { return RSZ_PATH; }

// The layout the processor computes for a partition of sectors, no disk.
Analysis Calculate(int index, std::uint64_t sectors, resizer::PartitionOptions opts) {
    // No disk is set, so the layout must come from the sizes and options alone. The options arrive
    // by value: setting fsIndex here leaves the caller's copy as it was, and one set can serve
    // several calls. A null record means the layout was found.
    Analysis a;
    a.params.sectorSize = 512;
    a.params.partitionSize = sectors;
    opts.fsIndex = index;
    a.record = resizer::CalculateNewParameters(&a.params, &opts);
    return a;
}

// Writes a file with mtools, reads it back and compares.
void RoundTrip(const wipertest::TempDir& dir, const std::string& image) {
    // At 20000 bytes the file needs 40 clusters of 512 bytes and still two of 16384, so reading it
    // back follows a chain through the FAT at each cluster size used here.
    PutFile(dir, image, "/HELLO.BIN", 20000);
    MakeDir(image, "/Sub dir");
    PutFile(dir, image, "/Sub dir/inner file.txt", 3000);
    std::string out;
    // With -n mcopy replaces the file "back" that an earlier case left in the same folder without
    // asking.
    ASSERT_EQ(run_captured("mcopy -n -i " + shell_quote(image) + " ::/HELLO.BIN " + shell_quote(dir.file("back")), &out), 0)
        << out;
    PutFile(dir, image, "/CHECK.BIN", 20000);  // rewrites the local payload the same way
    // PutFile's pattern depends on the byte's position and the length of the name. "/HELLO.BIN"
    // and "/CHECK.BIN" both have 10 characters, so at equal size the payload is the same; a name
    // of another length would make this comparison fail.
    EXPECT_EQ(run_command("cmp -s " + shell_quote(dir.file("back")) + " " + shell_quote(dir.file("payload"))), 0);
    EXPECT_EQ(run_captured("mtype -i " + shell_quote(image) + " '::/Sub dir/inner file.txt' > /dev/null", &out), 0) << out;
}

// Takes the rest of the line after the first "name: " in the text, or "" when there is none. The
// name goes into the pattern unescaped and unanchored, so it must hold no regex characters, and an
// earlier field ending in the same name would match first.
std::string Field(const std::string& text, const std::string& name) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(name + ": ([^\\n]*)")) ? m[1].str() : "";
}

}  // namespace

class FatFormatTest : public FatTest {};

TEST_F(FatFormatTest, FormattedVolumesPassTheCheckerAndCarryFiles) {
    struct Case {
        const char* fs;
        std::uint64_t sectors;
        const char* label;     // empty: none given
        unsigned clusterBytes;  // 0: the processor's choice
        const char* type;
        unsigned expectClusterBytes;  // 0: not checked
    };
    // The expected sizes follow from the cluster limits. 409600 sectors make 102400 clusters at
    // four sectors, too many for FAT16, and about 51200 at eight, hence 4096 bytes. 204800 sectors
    // as FAT32 fall to 51200 clusters at four sectors, too few, hence two sectors or 1024 bytes.
    const Case cases[] = {
        {"fat12", 2880, "", 0, "FAT12", 0},
        {"fat12", 8192, "DATA", 2048, "FAT12", 2048},
        {"fat12", 65536, "", 0, "FAT12", 0},
        {"fat16", 65536, "VOL16", 0, "FAT16", 512},
        {"fat16", 409600, "", 0, "FAT16", 4096},
        {"fat16", 131072, "MY DISK", 16384, "FAT16", 16384},
        {"fat32", 204800, "BIG32", 0, "FAT32", 1024},
        {"fat32", 614400, "", 4096, "FAT32", 4096},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.fs) + " " + std::to_string(k.sectors) + " '" + k.label + "'");
        const std::string image = dir.file("f.img");
        MakeEmpty(image, k.sectors);
        std::string command = Rsz() + " format --fs " + k.fs;
        // An empty label leaves the option out altogether; giving "--label ''" is a case of its
        // own in ABlankLabelIsNoNameAndNoEntry.
        if (*k.label) command += std::string(" --label '") + k.label + "'";
        if (k.clusterBytes) command += " --cluster " + std::to_string(k.clusterBytes);
        std::string out;
        ASSERT_EQ(run_captured(command + " " + shell_quote(image), &out), 0) << out;
        EXPECT_EQ(Field(out, "fatType"), k.type);
        if (k.expectClusterBytes) {
            EXPECT_EQ(Field(out, "clusterBytes"), std::to_string(k.expectClusterBytes));
        }

        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &out), 0) << out;
        EXPECT_EQ(run_captured("minfo -i " + shell_quote(image) + " ::", &out), 0) << out;
        // Only the start of the type is compared, because the field in the boot sector is padded
        // with spaces.
        EXPECT_NE(out.find(std::string("disk type=\"") + k.type), std::string::npos) << out;
        // blkid takes LABEL from the volume entry in the root directory and LABEL_FATBOOT from the
        // boot sector, so the two lines together show that the name was written in both places.
        // Without a label both tags have to be missing.
        EXPECT_EQ(Blkid(image, "LABEL"), k.label);
        EXPECT_EQ(Blkid(image, "LABEL_FATBOOT"), k.label);

        RoundTrip(dir, image);
        // The second run judges the volume after mtools has allocated clusters and directory
        // entries in it, which an error in the empty FAT or root directory could upset.
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &out), 0) << out;

        // Our own check reads back what we wrote.
        ASSERT_EQ(run_captured(Rsz() + " check " + shell_quote(image), &out), 0) << out;
        EXPECT_EQ(Field(out, "fatType"), k.type);
        EXPECT_EQ(Field(out, "fsFlags"), "0x0");
    }
}

TEST_F(FatFormatTest, DriverRefusesWhatItCannotWrite) {
    const std::string image = dir.file("u.img");
    MakeEmpty(image, 65536);
    // The whole image is kept, 65536 * 512 bytes or 32 MiB, to show at the end that no refused
    // command wrote to it.
    const std::vector<std::uint8_t> before = ReadBytes(image, 0, 65536 * 512);
    struct Case {
        const char* arguments;
        int status;
    };
    // Status 64 goes with arguments refused as such, status 7 with a layout that can't be made for
    // this size. TWELVE_CHARS is one character over the 11 of a FAT label, and 131072 bytes are
    // 256 sectors, one more than the boot sector's one-byte cluster field can hold.
    const Case cases[] = {
        {"--fs fat64", 64},
        {"--fs fat16 --label TWELVE_CHARS", 64},
        {"--fs fat16 --label 'A*B'", 64},
        {"--fs fat16 --label A.B", 64},
        {"--fs fat16 --cluster 1000", 64},
        {"--fs fat16 --cluster 131072", 64},
        {"--label NAME", 64},
        {"--fs fat32", 7},               // 32 MB is too small for FAT32
        {"--fs fat12 --cluster 512", 7},  // too many one-sector clusters for FAT12
    };
    for (const Case& k : cases) {
        std::string out;
        EXPECT_EQ(run_captured(Rsz() + " format " + k.arguments + " " + shell_quote(image), &out), k.status)
            << k.arguments << "\n" << out;
    }
    // The vectors are compared inside EXPECT_TRUE so that a difference doesn't print megabytes of
    // bytes.
    EXPECT_TRUE(ReadBytes(image, 0, 65536 * 512) == before);
}

TEST_F(FatFormatTest, ReservedSectorsAndFatCountsPassTheChecker) {
    // FAT32 names only the information and backup sectors it writes.
    struct Case {
        int index;
        std::uint16_t reserved;
        std::uint8_t fats;
        std::uint32_t infoSector;
        std::uint32_t backupSector;
    };
    // The information sector is sector 1 and needs two reserved sectors; the backup is sector 6
    // and needs seven. With one reserved sector both fields are 0, with two only the backup's is.
    // For FAT16 these columns are not looked at.
    const Case cases[] = {
        {resizer::kFsFat32, 1, 2, 0, 0}, {resizer::kFsFat32, 2, 1, 1, 0}, {resizer::kFsFat32, 7, 2, 1, 6},
        {resizer::kFsFat32, 9, 2, 1, 6}, {resizer::kFsFat16, 4, 1, 0, 0}, {resizer::kFsFat16, 1, 2, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.index) + " reserved " + std::to_string(k.reserved) + " fats " +
                     std::to_string(k.fats));
        const std::string image = dir.file("o.img");
        MakeEmpty(image, 204800);
        bool ok = false;
        {
            // The disk lives in a block of its own: it is flushed and closed before fsck.fat and
            // mtools open the same image.
            wipertest::Guarded<disk_u> disk(image, false, &ok);
            ASSERT_TRUE(ok);
            resizer::PartitionParameters out;
            out.disk = &disk;
            out.sectorSize = 512;
            out.partitionSize = disk.sector_count();
            resizer::PartitionOptions opts;
            opts.fsIndex = k.index;
            opts.reservedSectors = k.reserved;
            opts.fatCount = k.fats;
            ASSERT_EQ(resizer::FormatPartition(&out, &opts), nullptr);
            // The parameters returned carry the reserved sectors in fsWordsA[0] and the number of
            // FATs in fsWordsA[3]; both must be the values asked for and not defaults.
            EXPECT_EQ(out.fsWordsA[0], k.reserved);
            EXPECT_EQ(out.fsWordsA[3], k.fats);
            EXPECT_TRUE(disk.flush());
        }
        std::string text;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &text), 0) << text;
        if (k.index == resizer::kFsFat32) {
            const std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
            // Offsets 48 and 50 of a FAT32 boot sector name the information sector and the backup
            // boot sector. FAT16 has other fields there, hence the condition.
            EXPECT_EQ(Le(boot, 48, 2), k.infoSector);
            EXPECT_EQ(Le(boot, 50, 2), k.backupSector);
        }
        RoundTrip(dir, image);
    }
}

TEST_F(FatFormatTest, ClusterCountsOnTheFat12BoundaryAreAvoided) {
    // One reserved sector, two FATs, 32 root sectors, one-sector clusters:
    // 4142 sectors hold 4085 clusters and 4143 hold 4086; both are written
    // with 4084.
    for (std::uint64_t sectors : {4142u, 4143u}) {
        SCOPED_TRACE(sectors);
        resizer::PartitionOptions opts;
        opts.blockSize = 1;
        // kFsFat16 also covers volumes small enough for 12-bit entries: the cluster count decides
        // the width, and bit 0 of fsWordsA[1] is set for this one.
        const Analysis a = Calculate(resizer::kFsFat16, sectors, opts);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        EXPECT_EQ(a.params.blockCount, 4084u);
        EXPECT_EQ(a.params.fsWordsA[1] & 1, 1u);

        const std::string image = dir.file("b.img");
        MakeEmpty(image, sectors);
        std::string out;
        ASSERT_EQ(run_captured(Rsz() + " format --fs fat12 --cluster 512 " + shell_quote(image), &out), 0) << out;
        EXPECT_EQ(run_captured("fsck.fat -v -n " + shell_quote(image), &out), 0) << out;
        // With -v fsck.fat works out the count from the boot sector itself, so this checks the
        // written fields and not the processor's own figure.
        EXPECT_NE(out.find("/4084 clusters"), std::string::npos) << out;
    }
    // With a minimum of 4085 the neighbour above is taken.
    resizer::PartitionOptions opts;
    opts.blockSize = 1;
    opts.minimalSize = 1;
    // With minimalSize set and no source volume to hold, the layout shrinks to a single cluster,
    // however many of the 10000 sectors are on offer.
    const Analysis minimal = Calculate(resizer::kFsFat16, 10000, opts);
    ASSERT_EQ(minimal.record, nullptr);
    EXPECT_EQ(minimal.params.blockCount, 1u);
}

TEST_F(FatFormatTest, LayoutChoices) {
    resizer::PartitionOptions none;
    // 100 MB as FAT32: larger clusters give too few, one sector is too small.
    Analysis a = Calculate(resizer::kFsFat32, 204800, none);
    ASSERT_EQ(a.record, nullptr);
    // 204800 sectors give about 102000 clusters at two sectors but at most 51200 at four, below
    // the 65536 this FAT32 layout requires.
    EXPECT_EQ(a.params.blockSize, 2u);
    EXPECT_GE(a.params.blockCount, 65536u);
    EXPECT_EQ(a.params.fsWordsA[0], 32u);
    EXPECT_EQ(a.params.freeBlocks, a.params.blockCount - 1);  // the root's cluster

    // FAT16 beyond 65518 clusters at 64 sectors: the count is capped.
    a = Calculate(resizer::kFsFat16, 5000000, none);
    ASSERT_EQ(a.record, nullptr);
    // 5000000 sectors would make some 78000 clusters at 64 sectors, so the volume ends early:
    // 65518 * 64 = 4193152 data sectors are used and the rest of the partition stays outside the
    // file system.
    EXPECT_EQ(a.params.blockSize, 64u);
    EXPECT_EQ(a.params.blockCount, 65518u);
    // Unless larger clusters are allowed.
    resizer::PartitionOptions large;
    large.allowLargeClusters = 1;
    a = Calculate(resizer::kFsFat16, 5000000, large);
    ASSERT_EQ(a.record, nullptr);
    // At 128 sectors the same partition has at most 39062 clusters, so the cap no longer applies.
    EXPECT_EQ(a.params.blockSize, 128u);
    EXPECT_LT(a.params.blockCount, 65518u);

    // The root directory: 32 sectors by default; 4096 is refused.
    a = Calculate(resizer::kFsFat16, 65536, none);
    // fsWordsA[4] holds the root directory's sectors; 32 sectors of 16 entries make 512 entries.
    EXPECT_EQ(a.params.fsWordsA[4], 32u);
    resizer::PartitionOptions root;
    // 4096 sectors would be 65536 root entries, one more than the 16-bit count in the boot sector
    // can express.
    root.rootSectors = 4096;
    EXPECT_EQ(Text(Calculate(resizer::kFsFat16, 65536, root).record), "Format impossible");

    struct Refused {
        const char* what;
        int index;
        std::uint64_t sectors;
        std::uint8_t clusterSectors;
        const char* record;
    };
    // A cluster size of 0 leaves the choice to the processor. Three sectors bring a record of
    // their own, because the value is invalid for any volume, while the other rows are valid
    // requests that don't fit: 204800 sectors at eight give only 25600 clusters, and 20 sectors
    // can't even hold the default root directory of 32.
    const Refused refused[] = {
        {"128-sector clusters not allowed", resizer::kFsFat16, 65536, 128, "Format impossible"},
        {"cluster size not a power of two", resizer::kFsFat16, 65536, 3, "Internal error: invalid cluster size"},
        {"FAT32 too small", resizer::kFsFat32, 60000, 0, "Format impossible"},
        {"FAT32 clusters too large for the size", resizer::kFsFat32, 204800, 8, "Format impossible"},
        {"nothing fits", resizer::kFsFat16, 20, 0, "Format impossible"},
    };
    for (const Refused& r : refused) {
        resizer::PartitionOptions opts;
        opts.blockSize = r.clusterSectors;
        EXPECT_EQ(Text(Calculate(r.index, r.sectors, opts).record), r.record) << r.what;
    }

    // The smallest volume: the count is the minimum and the size shrinks.
    resizer::PartitionOptions minimal;
    minimal.minimalSize = 1;
    a = Calculate(resizer::kFsFat32, 2000000, minimal);
    ASSERT_EQ(a.record, nullptr);
    EXPECT_EQ(a.params.blockCount, 65536u);
    // fsSize has to end right after the last cluster instead of filling the 2000000 sectors
    // offered.
    EXPECT_EQ(a.params.fsSize, resizer::FirstDataSector(a.params) + 65536u * a.params.blockSize);
}

TEST_F(FatFormatTest, LayoutFromAnAnalysedVolume) {
    const std::string image = dir.file("src.img");
    // The source has four-sector clusters, a size none of the cases below asks for, so the space
    // for the files has to be worked out again from their lengths and can't be taken over from the
    // source's cluster count.
    MakeFat(image, 16, "-F 16 -s 4 -n SOURCE");
    PutFile(dir, image, "/A.BIN", 100000);
    PutFile(dir, image, "/B.BIN", 3000);
    const Analysis source = Analyse(image, Depth::Strict);
    ASSERT_EQ(source.record, nullptr) << Text(source.record);

    struct Case {
        const char* what;
        int index;
        std::uint64_t sectors;
        std::uint8_t minimal;
        std::uint8_t clusterSectors;
        std::uint64_t clusters;  // 0: not checked
        const char* record;
    };
    // The files need 196 + 6 one-sector clusters, 98 + 3 at two sectors.
    const Case cases[] = {
        {"FAT16 at the smallest size", resizer::kFsFat16, 65536, 1, 1, 202, "none"},
        {"FAT16 at two sectors", resizer::kFsFat16, 65536, 1, 2, 101, "none"},
        {"FAT32 at the smallest size", resizer::kFsFat32, 300000, 1, 1, 65536, "none"},
        {"too small for the files", resizer::kFsFat16, 150, 0, 1, 0, "Resize impossible"},
        {"too small for any FAT", resizer::kFsFat16, 10, 0, 1, 0, "Format impossible"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        resizer::PartitionOptions opts;
        opts.fsIndex = k.index;
        opts.minimalSize = k.minimal;
        opts.blockSize = k.clusterSectors;
        resizer::PartitionParameters out;
        out.sectorSize = 512;
        out.partitionSize = k.sectors;
        // Analyse has already cleared the source's disk pointer and out has none, so this works on
        // the recorded parameters alone.
        const resizer::MessageRecord* record = resizer::CalculateResizeParameters(&out, &source.params, &opts);
        EXPECT_EQ(Text(record), k.record);
        // After a refusal the layout fields are not meant to be read.
        if (record != nullptr) continue;
        EXPECT_EQ(out.blockCount, k.clusters);
        // The source's counts, label and serial travel with it.
        EXPECT_EQ(out.fileCount, 2u);
        EXPECT_EQ(out.dataBytes, 103000u);
        // The label is 11 bytes padded with spaces and without a terminator, so it is compared by
        // length and not as a C string.
        EXPECT_EQ(std::memcmp(out.label, "SOURCE     ", 11), 0);
        EXPECT_EQ(std::memcmp(out.volumeId, source.params.volumeId, 4), 0);
        EXPECT_EQ(out.fsWordsA[3], 2u);
    }
}

TEST_F(FatFormatTest, ABlankLabelIsNoNameAndNoEntry) {
    for (const char* fs : {"fat16", "fat32"}) {
        SCOPED_TRACE(fs);
        const bool fat32 = std::strcmp(fs, "fat32") == 0;
        const std::string image = dir.file("n.img");
        MakeEmpty(image, fat32 ? 204800 : 65536);
        std::string out;
        ASSERT_EQ(run_captured(Rsz() + " format --fs " + fs + " --label '' " + shell_quote(image), &out), 0) << out;
        const std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
        // The label field of the boot sector starts at offset 71 on FAT32 and at 43 on FAT12 and
        // FAT16.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&boot[fat32 ? 71 : 43]), 11), "NO NAME    ");
        // The root directory starts empty.
        const std::uint64_t fatSectors = fat32 ? Le(boot, 36, 4) : Le(boot, 22, 2);
        const std::uint64_t root = (Le(boot, 14, 2) + boot[16] * fatSectors) * 512;
        // A first byte of 0 marks the end of a FAT directory, so not even a volume entry with a
        // blank name was written.
        EXPECT_EQ(ReadBytes(image, root, 1)[0], 0);
        EXPECT_EQ(Blkid(image, "LABEL"), "");
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &out), 0) << out;
    }
}

TEST_F(FatFormatTest, FormatWritesTheNonBootableSector) {
    const std::string image = dir.file("k.img");
    MakeEmpty(image, 8192);
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " format --fs fat16 " + shell_quote(image), &out), 0) << out;
    const std::vector<std::uint8_t> boot = ReadBytes(image, 0, 512);
    const std::uint8_t* sector = resizer::NonBootableSector();
    // E9 is a near jump with a 16-bit distance, low byte first, counted from the end of the
    // three-byte instruction: 3 + 0x01AB = 0x1AE.
    EXPECT_EQ(boot[0], 0xE9);
    EXPECT_EQ(boot[1], 0xAB);
    EXPECT_EQ(boot[2], 0x01);
    EXPECT_EQ(std::memcmp(&boot[3], "STRTMGR0", 8), 0);
    // The jump lands on the code; the code, the file name and the message
    // are the sector's own.
    EXPECT_EQ(3 + (boot[1] | boot[2] << 8), 0x1AE);
    // The bytes before 0x1AE are left out of the comparison because the volume's own parameters
    // are written there.
    EXPECT_EQ(std::memcmp(&boot[0x1AE], sector + 0x1AE, 512 - 0x1AE), 0);
    EXPECT_EQ(std::memcmp(&boot[0x1CE], "STRTMGR SYS\rNon-system disk, press any key...\a", 46), 0);
    // The range runs from offset 62, where the code area of a FAT16 boot sector begins, up to the
    // signature at 510. The file name in this sector must not be taken for a loader's.
    EXPECT_EQ(resizer::DetectLoader(&boot[62], 448), resizer::kLoaderNone);
}

TEST(FatLoader, KindFromTheNamesInTheBootCode) {
    struct Case {
        const char* code;
        int kind;
    };
    // Names count only in their 11-character directory form, padded with spaces: the bare "NTLDR"
    // is no match. Where both NTLDR and CMLDR occur, the recovery console wins, whichever comes
    // first in the table's string.
    const Case cases[] = {
        {"....IO      SYSMSDOS   SYS....", resizer::kLoaderDos},
        {"..NTLDR      ..", resizer::kLoaderNt},
        {"..CMLDR      ..", resizer::kLoaderRecoveryConsole},
        {"NTLDR      CMLDR      ", resizer::kLoaderRecoveryConsole},
        {"xxZRXDOS  SYS", resizer::kLoaderZrxDos},
        {"STRTMGR SYS", resizer::kLoaderNone},
        {"NTLDR", resizer::kLoaderNone},
        {"", resizer::kLoaderNone},
    };
    for (const Case& k : cases) {
        // The length excludes the terminator, and the last row passes 0, so an empty range has to
        // be accepted too.
        EXPECT_EQ(resizer::DetectLoader(reinterpret_cast<const std::uint8_t*>(k.code), std::strlen(k.code)), k.kind)
            << k.code;
    }
}

TEST(FatLoader, KindsWithoutATemplateAreUnknown) {
    resizer::FAT16Processor fat16;
    resizer::FAT32Processor fat32;
    std::uint8_t sector[512];
    // The processors are used directly, without the registry. The line after each call is reached
    // only if nothing was thrown, and sector can stay uninitialised because the refusal is
    // expected before anything is read from it.
    for (int kind : {0, 6, -1}) {
        try {
            fat16.CopyBootTemplate(sector, kind);
            ADD_FAILURE() << kind;
        } catch (const resizer::Error& e) {
            EXPECT_STREQ(e.record()->text, "Internal error: unknown OS for FAT16");
        }
        try {
            fat32.CopyBootTemplate(sector, kind);
            ADD_FAILURE() << kind;
        } catch (const resizer::Error& e) {
            EXPECT_STREQ(e.record()->text, "Internal error: unknown OS for FAT32");
        }
    }
}

namespace {

// Opens the image, sets the label and returns the record, null on success. The function returns a
// value, so gtest's ASSERT macros can't be used in it and a failed step is reported while the rest
// still runs.
const resizer::MessageRecord* SetLabel(const std::string& image, const char* text, std::uint8_t* modified) {
    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    EXPECT_TRUE(ok);
    resizer::PartitionParameters p;
    p.disk = &disk;
    p.sectorSize = 512;
    p.partitionSize = disk.sector_count();
    p.detect = 1;
    // The library names the file system it analysed before.
    EXPECT_EQ(resizer::GetPartitionInfo(&p), nullptr);
    p.detect = 0;
    resizer::PartitionOptions opts;
    opts.setLabel = 1;
    // The field is filled with spaces first because it has no terminator; text may be at most 11
    // bytes long, and an empty one leaves the blank label that removes the name.
    std::memset(opts.label, ' ', 11);
    std::memcpy(opts.label, text, std::strlen(text));
    const resizer::MessageRecord* record = resizer::SetPartitionLabel(&p, &opts, modified);
    // The callers run blkid and fsck.fat on the same image next, so the changes have to be in the
    // file by now.
    EXPECT_TRUE(disk.flush());
    return record;
}

}  // namespace

TEST_F(FatFormatTest, LabelChangeKeepsFilesAndBothCopiesOfTheBootSector) {
    struct Case {
        const char* mkfs;
        unsigned mebibytes;
        const char* label;
    };
    // The rows cover a new name for each FAT width, the full 11 characters, removing a name that
    // exists, and removing one from a volume that never had it.
    const Case cases[] = {
        {"-F 12 -n OLDNAME", 4, "NEW12"},
        {"-F 16 -n OLDNAME", 32, "NEW LABEL16"},
        {"-F 32 -n OLDNAME", 64, "NEW32"},
        {"-F 16", 32, ""},
        {"-F 32 -n OLDNAME", 64, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mkfs) + " -> '" + k.label + "'");
        const std::string image = dir.file("l.img");
        MakeFat(image, k.mebibytes, k.mkfs);
        PutFile(dir, image, "/A long name before.txt", 3000);
        PutFile(dir, image, "/B.BIN", 700);
        MakeDir(image, "/DIR");
        // The 9 is a value the call should not leave standing, so the 0 checked below must have
        // been written by it.
        std::uint8_t modified = 9;
        ASSERT_EQ(SetLabel(image, k.label, &modified), nullptr);
        EXPECT_EQ(modified, 0);
        EXPECT_EQ(Blkid(image, "LABEL"), k.label);
        EXPECT_EQ(Blkid(image, "LABEL_FATBOOT"), k.label);
        std::string out;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &out), 0) << out;
        // fsck.fat compares a FAT32 boot sector with its backup and prints this text when they
        // differ, so a label written to only one of them is caught here.
        EXPECT_EQ(out.find("differences between boot sector"), std::string::npos) << out;
        EXPECT_EQ(run_captured("mtype -i " + shell_quote(image) + " '::/A long name before.txt' > /dev/null", &out), 0)
            << out;
        const Analysis a = Analyse(image, Depth::Strict);
        ASSERT_EQ(a.record, nullptr) << Text(a.record);
        EXPECT_EQ(a.params.fileCount, 2u);
        // The root directory is counted along with DIR. The volume entry must add neither a file
        // nor a directory.
        EXPECT_EQ(a.params.directoryCount, 2u);
        std::string expected = k.label;
        // The analysis returns the label padded to 11 bytes, so a removed label comes back as 11
        // spaces.
        expected.resize(11, ' ');
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.params.label), 11), expected);
        if (std::strstr(k.mkfs, "32") != nullptr) {
            // The backup boot sector follows the label.
            EXPECT_EQ(ReadBytes(image, 0, 512), ReadBytes(image, 6 * 512, 512));
        }
    }
}

TEST_F(FatFormatTest, LabelInAFullRootRegionNeedsANewLayout) {
    const std::string image = dir.file("r.img");
    // Sixteen root entries are a single sector. The names written below are short upper-case ones
    // that take one entry each, so the sixteen files leave no entry for the label.
    MakeFat(image, 4, "-F 12 -r 16");
    for (int i = 0; i < 16; ++i) PutFile(dir, image, "/F" + std::to_string(i) + ".BIN", 10);
    std::uint8_t modified = 9;
    // The volume is copied onto itself with a root region that has room.
    EXPECT_EQ(Text(SetLabel(image, "NOROOM", &modified)), "none");
    EXPECT_EQ(modified, 0);
    std::string out;
    EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(image), &out), 0) << out;
    EXPECT_EQ(Blkid(image, "LABEL"), "NOROOM");
    // fsck.fat would also pass a volume that had lost files in the move, so the names are checked
    // one by one.
    ASSERT_EQ(run_captured("mdir -b -i " + shell_quote(image) + " ::/", &out), 0) << out;
    for (int i = 0; i < 16; ++i) EXPECT_NE(out.find("F" + std::to_string(i) + ".BIN"), std::string::npos) << out;
    const Analysis a = Analyse(image, Depth::Strict);
    EXPECT_EQ(Text(a.record), "none");
    // One sector was full with sixteen entries; a seventeenth needs at least a second one.
    EXPECT_GE(a.params.fsWordsA[4], 2u);  // root sectors
}

TEST_F(FatFormatTest, BootSectorUpkeepSetsHiddenSectorsAndSynchronisesTheFats) {
    for (const char* fatType : {"16", "32"}) {
        SCOPED_TRACE(fatType);
        // A volume placed 2048 sectors into the image.
        const std::string volume = dir.file("vol.img");
        MakeFat(volume, 40, std::string("-F ") + fatType);
        PutFile(dir, volume, "/A.BIN", 9000);
        const std::string image = dir.file("disk.img");
        // The image ends where the volume ends, which lets the extraction below simply copy from
        // sector 2048 to the end.
        MakeEmpty(image, 2048 + 40 * 2048);
        ASSERT_EQ(run_command("dd if=" + shell_quote(volume) + " of=" + shell_quote(image) +
                              " bs=1M oflag=seek_bytes seek=" + std::to_string(2048 * 512) + " conv=notrunc status=none"),
                  0);
        const std::vector<std::uint8_t> boot = ReadBytes(volume, 0, 512);
        const bool fat32 = fatType[0] == '3';
        const std::uint64_t fatSectors = fat32 ? Le(boot, 36, 4) : Le(boot, 22, 2);
        const std::uint64_t fat0 = (2048 + Le(boot, 14, 2)) * 512;
        const std::uint64_t fat1 = fat0 + fatSectors * 512;
        // Makes the second FAT differ from the first. Bytes 8 and 9 belong to entry 4 on FAT16 and
        // to entry 2, the root directory's, on FAT32.
        WriteBytes(image, fat1 + 8, {0x12, 0x34});

        bool ok = false;
        wipertest::Guarded<disk_u> disk(image, false, &ok);
        ASSERT_TRUE(ok);
        resizer::PartitionParameters p;
        p.disk = &disk;
        p.sectorSize = 512;
        p.start = 2048;
        p.partitionSize = 40 * 2048;
        // detect stays unset here, so the file system has to be named by the caller.
        p.fsIndex = fat32 ? resizer::kFsFat32 : resizer::kFsFat16;
        resizer::PartitionOptions opts;
        opts.hiddenBase = 0;
        // The same parameters serve as source and target: the volume is updated in place.
        ASSERT_EQ(resizer::ExecuteGuarded(resizer::kOpenSource | resizer::kUpdateBoot, &opts, &p, nullptr, &p,
                                          nullptr),
                  nullptr);
        // The disk object stays open while the image is read through another stream, so the flush
        // must come first.
        EXPECT_TRUE(disk.flush());
        const std::vector<std::uint8_t> updated = ReadBytes(image, 2048 * 512, 512);
        // Offset 28 holds the hidden sectors. mkfs.fat made the volume as a file of its own; with
        // hiddenBase 0 the field now has to be the partition's start.
        EXPECT_EQ(Le(updated, 28, 4), 2048u);
        // Equal FATs alone would not tell which copy was kept; fsck.fat on the extracted volume
        // shows that the result is still consistent.
        EXPECT_TRUE(ReadBytes(image, fat0, fatSectors * 512) == ReadBytes(image, fat1, fatSectors * 512));
        if (fat32) {
            EXPECT_TRUE(ReadBytes(image, (2048 + 6) * 512, 512) == updated);
        }
        const std::string extracted = dir.file("extracted.img");
        ASSERT_EQ(run_command("dd if=" + shell_quote(image) + " of=" + shell_quote(extracted) +
                              " bs=1M iflag=skip_bytes skip=" + std::to_string(2048 * 512) + " status=none"),
                  0);
        std::string out;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(extracted), &out), 0) << out;
    }
}

TEST_F(FatFormatTest, StreamOutCarriesWhatARestoreNeeds) {
    const std::string image = dir.file("s.img");
    // One-sector clusters are needed for FAT32 at this size: 81920 sectors leave enough clusters
    // at one sector but only half as many at two.
    MakeFat(image, 40, "-F 32 -s 1");
    PutFile(dir, image, "/A long file.bin", 300000);
    MakeDir(image, "/DIR");
    PutFile(dir, image, "/DIR/B.BIN", 5000);
    const std::string stream = dir.file("stream.img");
    // The target starts as zeros and has the source's size, so whatever mtools finds in it later
    // came through the stream.
    MakeEmpty(stream, 40 * 2048);

    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    wipertest::Guarded<disk_u> target(stream, false, &ok);
    ASSERT_TRUE(ok);
    resizer::PartitionParameters p;
    p.disk = &disk;
    p.sectorSize = 512;
    p.partitionSize = disk.sector_count();
    p.detect = 1;
    // The full check fills p with what it reads from the volume, and the same p is then the source
    // for Execute.
    ASSERT_EQ(resizer::CheckPartitionFull(&p), nullptr);
    resizer::PartitionOptions opts;
    opts.fsIndex = resizer::kFsFat32;
    resizer::PartitionParameters out;
    resizer::Execute(resizer::kFromRecord | resizer::kStreamOut, &opts, &p, nullptr, &out, nullptr, nullptr, nullptr,
                     &target);
    EXPECT_TRUE(target.flush());
    // The first FAT, the directories and the files are there.
    std::string text;
    // The file spans 586 clusters and has a long name, so reading it takes the FAT chain, the root
    // directory and its long-name entries.
    EXPECT_EQ(run_captured("mcopy -n -i " + shell_quote(stream) + " '::/A long file.bin' " + shell_quote(dir.file("a")), &text), 0)
        << text;
    EXPECT_EQ(run_captured("mcopy -n -i " + shell_quote(image) + " '::/A long file.bin' " + shell_quote(dir.file("b")), &text), 0);
    // The comparison is with the file read from the source image, since the local payload was
    // overwritten when B.BIN was made.
    EXPECT_EQ(run_command("cmp -s " + shell_quote(dir.file("a")) + " " + shell_quote(dir.file("b"))), 0);
    EXPECT_EQ(run_captured("mtype -i " + shell_quote(stream) + " ::/DIR/B.BIN > /dev/null", &text), 0) << text;
}

}  // namespace fat_format_test
