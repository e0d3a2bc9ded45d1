// Copies, moves and resizes of NTFS volumes that ntfs-3g filled, judged by
// the ntfs-3g tools (ntfsfix, ntfsresize, ntfscmp) and by the manifest read
// back through a read-only mount.
#include <gtest/gtest.h>

#include <regex>

#include "fat_fixture.h"
#include "mounted_volume.h"
#include "ntfs_fill.h"
#include "resizer/ntfs/fs_ntfs.h"
#include "rsz_run.h"
#include "temp_dir.h"

namespace ntfs_copy_test {

using rsztest::RszResult;
using rsztest::RunRsz;
using wipertest::Manifest;
using wipertest::MountKind;
using wipertest::MountRequest;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

namespace {

// An empty result means that the tests can run; otherwise the text is the reason that callers hand
// to GTEST_SKIP.
std::string Skip() {
    return wipertest::mount_test_unavailable(
        MountKind::Ntfs, {"mkntfs", "ntfsfix", "ntfsresize", "ntfscmp", "ntfscat", "setfattr"});
}

// In sectors of 512 bytes, 2048 to the mebibyte, so 98304 sectors.
constexpr std::uint64_t kSourceSectors = 48ull << 11;  // 48 MiB

// ntfscmp finds no difference in the data of user files.
void ExpectSameUserData(const std::string& a, const std::string& b) {
    // The exit status of ntfscmp is left unread, because a copy's system files may differ from the
    // source's. The verdict comes from the text instead.
    std::string out;
    run_captured("ntfscmp " + shell_quote(a) + " " + shell_quote(b), &out);
    // 0x80 is the type of $DATA, and the optional group takes in named streams. Inodes 0 to 15 are
    // reserved for the volume's own files, so a difference there is tolerated and one from 16 up
    // fails.
    const std::regex differ(R"(Inode (\d+) attribute 0x80(:\S*)? content:\s+DIFFER)");
    for (std::sregex_iterator it(out.begin(), out.end(), differ), end; it != end; ++it)
        EXPECT_LE(std::stoull((*it)[1]), 15u) << it->str();
    EXPECT_EQ(out.find("only in"), std::string::npos) << out;
}

// The progress reports of a run: one total from the first report on,
// never passed, and reached at the end.
void ExpectSteadyProgress(const std::string& output) {
    const std::regex report(R"(progress (\d+) (\d+))");
    // The count of reports is checked as well, because output with no report would leave last and
    // total both 0 and pass the final comparison.
    std::uint64_t total = 0, last = 0, reports = 0;
    for (std::sregex_iterator it(output.begin(), output.end(), report), end; it != end; ++it, ++reports) {
        const std::uint64_t done = std::stoull((*it)[1]);
        const std::uint64_t of = std::stoull((*it)[2]);
        if (reports == 0) total = of;
        EXPECT_EQ(of, total) << it->str();
        EXPECT_GE(done, last) << it->str();
        EXPECT_LE(done, of) << it->str();
        last = done;
    }
    EXPECT_GT(reports, 0u);
    EXPECT_EQ(last, total);
}

}  // namespace

// Outside the unnamed namespace: test classes derive from it.
class NtfsCopyTest : public ::testing::Test {
protected:
    // The order matters: the fill writes to the image, so the manifest is read after it, and the
    // checksum comes last to describe the image exactly as the tests find it. A skip or a failed
    // assertion leaves the later members unset, and GoogleTest then does not run the test body.
    void SetUp() override {
        const std::string why = Skip();
        if (!why.empty()) GTEST_SKIP() << why;
        source = dir.file("source.img");
        ASSERT_EQ(wipertest::make_image(source, kSourceSectors * 512, "mkntfs -F -f -Q -q -s 512 -c 4096"), "");
        ASSERT_EQ(wipertest::in_mount(Mount(source), rsztest::kNtfsFill), "");
        ASSERT_EQ(wipertest::mount_manifest(Mount(source), &manifest), "");
        sourceSum = Sum(source);
    }

    // Source and copies share one mount point, so they are mounted in turn, not side by side.
    MountRequest Mount(const std::string& image) const {
        return wipertest::mount_request(MountKind::Ntfs, image, dir.file("mnt"));
    }
    // Reading from standard input keeps the file's name out of the output, so the results for two
    // paths are equal when their bytes are.
    static std::string Sum(const std::string& path) {
        std::string out;
        run_captured("sha256sum < " + shell_quote(path), &out);
        return out;
    }
    // ntfsfix and ntfsresize accept the volume, and it holds what the
    // source held.
    void Judge(const std::string& image, bool sameData = true) {
        // Both tools look without changing the volume: -n keeps ntfsfix from writing, and --check
        // only examines. The image must hold the volume from byte 0, which is why volumes inside a
        // disk image go through Extract first.
        std::string out;
        EXPECT_EQ(run_captured("ntfsfix -n " + shell_quote(image), &out), 0) << out;
        EXPECT_EQ(run_captured("ntfsresize --check --force " + shell_quote(image), &out), 0) << out;
        if (!sameData) return;
        Manifest copied;
        // An assertion that fails here leaves Judge alone; the test that called it runs on,
        // already marked as failed.
        ASSERT_EQ(wipertest::mount_manifest(Mount(image), &copied), "");
        EXPECT_EQ(copied.comparable(), manifest.comparable());
    }
    static void SameUserData(const std::string& a, const std::string& b) { ExpectSameUserData(a, b); }
    // The volume at first..first+count of a disk image, as an image of its own.
    std::string Extract(const std::string& disk, std::uint64_t first, std::uint64_t count, const std::string& name) {
        const std::string part = dir.file(name);
        // Offsets in bytes, so that dd moves a mebibyte a call, not a sector.
        EXPECT_EQ(run_command("dd status=none bs=1M iflag=skip_bytes,count_bytes if=" + shell_quote(disk) +
                              " of=" + shell_quote(part) + " skip=" + std::to_string(first * 512) +
                              " count=" + std::to_string(count * 512)),
                  0);
        return part;
    }
    // A disk image with the source volume at sector first.
    std::string Disk(std::uint64_t first, std::uint64_t sectors) {
        // Each call replaces the disk left by the one before, so a case never sees what an earlier
        // move did. Outside the volume the new file reads as zeros, and conv=notrunc keeps dd from
        // cutting it off behind the volume.
        const std::string disk = dir.file("disk.img");
        EXPECT_EQ(run_command("rm -f " + shell_quote(disk) + " && truncate -s " + std::to_string(sectors * 512) + " " +
                              shell_quote(disk) + " && dd status=none conv=notrunc bs=1M oflag=seek_bytes seek=" +
                              std::to_string(first * 512) + " if=" + shell_quote(source) + " of=" + shell_quote(disk)),
                  0);
        return disk;
    }
    // Names a range of sectors within an image for the command line, for instance
    // disk.img@2048:98304. The quoting covers the whole argument, range included.
    static std::string At(const std::string& path, std::uint64_t first, std::uint64_t count) {
        return shell_quote(path + "@" + std::to_string(first) + ":" + std::to_string(count));
    }

    wipertest::TempDir dir;
    std::string source;
    std::string sourceSum;
    Manifest manifest;
};

namespace {

// Bits of an NTFS $Bitmap read out by ntfscat.
std::vector<bool> ClusterBitmap(const std::string& image, std::uint64_t clusters) {
    std::string out;
    EXPECT_EQ(run_captured("ntfscat -i 6 " + shell_quote(image), &out), 0);
    // Inode 6 is $Bitmap, with one bit per cluster, lowest bit first: cluster 10 is bit 2 of byte
    // 1. Clusters beyond the output stay false, and bits beyond the volume's last cluster are not
    // looked at.
    std::vector<bool> bits(clusters);
    for (std::uint64_t c = 0; c < clusters && c / 8 < out.size(); ++c)
        bits[c] = (static_cast<unsigned char>(out[c / 8]) >> (c % 8)) & 1;
    return bits;
}

// The clusters-per-index-block byte of a directory's index root; -1 when
// it cannot be read.
int IndexRootUnit(const std::string& image, const std::string& path) {
    // ntfsinfo serves only to turn the path into an inode number; the record itself is then read
    // with the resizer's own classes.
    std::string out;
    if (run_captured("ntfsinfo -F " + shell_quote(path) + " " + shell_quote(image) + " 2>/dev/null", &out) != 0)
        return -1;
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"(Dumping Inode (\d+))"))) return -1;
    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    if (!ok) return -1;
    try {
        resizer::NTFSProcessor volume;
        // The steps build on each other: the placement says where the volume lies, the boot sector
        // where its MFT starts, and the MFT's description where the records are. Only then can a
        // record be read by number.
        volume.SetPlacement(&disk, 512, 0, disk.sector_count(), nullptr, nullptr, nullptr);
        volume.ReadSuperblock();
        volume.ReadMftDescription();
        resizer::FileRecord record(&volume);
        record.Read(std::stoull(m[1]));
        // $I30 is the name NTFS gives a directory's index of file names.
        const std::uint8_t* root = record.FindAttr(resizer::ntfs::kIndexRoot, 0, std::u16string_view(u"$I30"));
        if (root == nullptr || resizer::ntfs::AttrNonResident(root)) return -1;
        // The value opens with three 32-bit fields, the indexed type, the collation rule and the
        // block size in bytes, so the byte wanted is at offset 12.
        return root[resizer::ntfs::ValueOffset(root) + 12];
    } catch (const resizer::Error&) {
        return -1;
    }
}

}  // namespace

// Copies into a larger image without changing the cluster size, then judges the copy from outside
// with the ntfs-3g tools and from inside by the resizer's check and the raw bitmap.
TEST_F(NtfsCopyTest, CopyToAnotherImagePacksTheClustersFromTheStart) {
    const std::string target = dir.file("target.img");
    ASSERT_EQ(run_command("truncate -s 64M " + shell_quote(target)), 0);
    const RszResult r = RunRsz("copy --fs ntfs " + shell_quote(source) + " " + shell_quote(target));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.number("modified"), 0u);
    ExpectSteadyProgress(r.output);
    EXPECT_EQ(Sum(source), sourceSum);
    Judge(target);
    SameUserData(source, target);

    // Carried clusters, the rebuilt MFT bitmap, $LogFile and $Bitmap lie
    // packed from cluster 0; everything after them is free.
    const RszResult checked = RunRsz("check " + shell_quote(target));
    ASSERT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(checked.number("fileCount"), manifest.counts().files);
    const std::uint64_t clusters = checked.number("blockCount");
    const std::vector<bool> bits = ClusterBitmap(target, clusters);
    const auto used = static_cast<std::uint64_t>(std::count(bits.begin(), bits.end(), true));
    std::uint64_t firstFree = 0;
    while (firstFree < clusters && bits[firstFree]) ++firstFree;
    // The first free cluster equals the number of used ones only when no hole lies between them.
    // With clusters 0 to 2 and 4 in use, the first free one would be 3 but the count 4.
    EXPECT_EQ(firstFree, used);
    // The copy also holds clusters that were built anew, not carried over, so the used count must
    // be the larger.
    EXPECT_GT(used, checked.number("carriedClusters"));
}

// Each 4 KiB source cluster becomes four or eight new ones, so cluster numbers and run lengths
// have to be rewritten throughout. The fragmented big file of the fill is the one whose runs
// already spread over an attribute list.
TEST_F(NtfsCopyTest, SmallerClustersRescaleIndexesAndResplitTheAttributeList) {
    for (const char* cluster : {"1024", "512"}) {
        SCOPED_TRACE(cluster);
        const std::string target = dir.file(std::string("small") + cluster + ".img");
        ASSERT_EQ(run_command("truncate -s 64M " + shell_quote(target)), 0);
        const RszResult r =
            RunRsz(std::string("copy --fs ntfs --cluster ") + cluster + " " + shell_quote(source) + " " + shell_quote(target));
        ASSERT_EQ(r.status, 0) << r.output;
        // blockSize is reported in sectors: 2 for clusters of 1024 bytes, 1 for 512.
        EXPECT_EQ(r.number("blockSize") * 512, std::stoull(cluster));
        ExpectSteadyProgress(r.output);
        // A small directory's root counts its 4 KiB blocks in the new clusters.
        EXPECT_EQ(IndexRootUnit(target, "/links"), 4096 / std::stoi(cluster));
        Judge(target);
        SameUserData(source, target);
        const RszResult checked = RunRsz("check " + shell_quote(target));
        EXPECT_EQ(checked.status, 0) << checked.output;
    }
    // Checked once after both copies, as neither may write to the source.
    EXPECT_EQ(Sum(source), sourceSum);
}

TEST_F(NtfsCopyTest, MinimumSizeCancelDirtyAndLargerClustersAreRefusedOrKept) {
    // The smallest layout holds everything; one sector less does not.
    const RszResult calc = RunRsz("calc --fs ntfs --min " + shell_quote(source) + " " + shell_quote(source));
    ASSERT_EQ(calc.status, 0) << calc.output;
    // The figure is in sectors and is used below as the length of the target range. It must be
    // smaller than the source, or the copy at that size would not prove that anything was packed.
    const std::uint64_t minimum = calc.number("fsSize");
    ASSERT_GT(minimum, 0u);
    ASSERT_LT(minimum, kSourceSectors);
    const std::string target = dir.file("target.img");
    ASSERT_EQ(run_command("truncate -s 64M " + shell_quote(target)), 0);
    // Two runs into the front of the same image bracket the limit: a range one sector short must
    // give status 8, and the exact minimum must succeed.
    RszResult r = RunRsz("copy --fs ntfs " + shell_quote(source) + " " + At(target, 0, minimum - 1));
    EXPECT_EQ(r.status, 8) << r.output;
    r = RunRsz("copy --fs ntfs " + shell_quote(source) + " " + At(target, 0, minimum));
    ASSERT_EQ(r.status, 0) << r.output;
    // The image is larger than the volume in it, so the volume is cut out to its exact length
    // before the tools see it.
    Judge(Extract(target, 0, minimum, "minimum.img"));

    // Larger clusters than the source's cannot be made.
    const std::string fresh = dir.file("fresh.img");
    ASSERT_EQ(run_command("truncate -s 64M " + shell_quote(fresh)), 0);
    // The sum of 64 MiB of zeros, kept for the last step of this test.
    const std::string freshSum = Sum(fresh);
    r = RunRsz("copy --fs ntfs --cluster 8192 " + shell_quote(source) + " " + shell_quote(fresh));
    EXPECT_EQ(r.status, 8) << r.output;

    // Cancelled after a few reports: code 34, the source untouched.
    r = RunRsz("copy --fs ntfs --cancel-after 2 " + shell_quote(source) + " " + shell_quote(fresh));
    EXPECT_EQ(r.status, 34) << r.output;
    EXPECT_EQ(Sum(source), sourceSum);

    // A volume not cleanly closed: its log may hold changes the copy would
    // drop. Refused before anything is written.
    ASSERT_EQ(run_command("rm -f " + shell_quote(fresh) + " && truncate -s 64M " + shell_quote(fresh)), 0);
    const std::vector<std::uint8_t> boot = fattest::ReadBytes(source, 0, 512);
    // Finds record 3, $Volume, from the boot sector: the MFT's first cluster is at offset 48, the
    // sectors per cluster at 13, and records take 1024 bytes. An MFT at cluster 4 with 8 sectors
    // each gives 4 * 8 * 512 + 3 * 1024 = 19456.
    const std::uint64_t record3 = std::uint64_t{fattest::Le(boot, 48, 4)} * boot[13] * 512 + 3 * 1024;
    std::vector<std::uint8_t> rec = fattest::ReadBytes(source, record3, 1024);
    // Offset 20 of a record holds the position of its first attribute, and each attribute carries
    // its length at offset 4. The walk stops at type 0x70, $VOLUME_INFORMATION, at the end marker
    // 0xFFFFFFFF or near the end of the record.
    std::size_t at = fattest::Le(rec, 20, 2);
    while (at + 24 < rec.size() && fattest::Le(rec, at, 4) != 0x70 && fattest::Le(rec, at, 4) != 0xFFFFFFFF)
        at += fattest::Le(rec, at + 4, 4);
    ASSERT_EQ(fattest::Le(rec, at, 4), 0x70u);
    // A resident attribute stores the offset of its value at 20, and the volume flags are at byte
    // 10 of that value. With the value at 24, they are 34 bytes into the attribute.
    const std::uint64_t flags = record3 + at + fattest::Le(rec, at + 20, 2) + 10;
    // Bit 0 marks the volume dirty; the other flags are kept. This changes the source itself, so
    // sourceSum no longer describes it and nothing after this may compare with it.
    fattest::PutLe(source, flags, fattest::Le(rec, at + fattest::Le(rec, at + 20, 2) + 10, 2) | 1, 2);
    r = RunRsz("copy --fs ntfs " + shell_quote(source) + " " + shell_quote(fresh));
    EXPECT_EQ(r.status, 30) << r.output;
    EXPECT_NE(r.output.find("Journal contains unfinished transactions"), std::string::npos) << r.output;
    // The unchanged sum shows that the refusal came before the first write to the target.
    EXPECT_EQ(Sum(fresh), freshSum);
}

// Moves on one disk run on one thread, and under ThreadSanitizer these
// cases took half an hour: that build leaves them to the others.
class NtfsMoveTest : public NtfsCopyTest {
protected:
    void SetUp() override {
#ifdef __SANITIZE_THREAD__
        // The skip returns from SetUp at once, so the costly filling of the source in the base
        // class is not done either.
        GTEST_SKIP() << "moves on one disk start no thread; the normal and AddressSanitizer builds run them";
#endif
        NtfsCopyTest::SetUp();
    }
};

TEST_F(NtfsMoveTest, InPlaceResizesAndOverlappingMoves) {
    struct Case {
        const char* what;
        // First sector wanted for the target; the run may settle on a slightly later one.
        std::uint64_t to;
        // Length of the target range in sectors.
        std::uint64_t size;
        const char* options;
    };
    // The source lies at 2048 with 48 MiB.
    const Case cases[] = {
        {"grow in place", 2048, 80ull << 11, ""},
        {"shrink in place", 2048, 44ull << 11, ""},
        {"towards the start", 100, 60ull << 11, ""},
        {"towards the end, the cancel ignored", 20000, 70ull << 11, "--cancel-after 1"},
        {"forward by less than a cluster, kept with --exact", 2051, 48ull << 11, "--exact"},
        {"aligned with the source's clusters", 2051, 60ull << 11, ""},
        {"towards the start with smaller clusters", 1000, 60ull << 11, "--cluster 1024"},
        {"grow in place with smaller clusters", 2048, 60ull << 11, "--cluster 1024"},
        {"shrink in place with smaller clusters", 2048, 46ull << 11, "--cluster 512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh disk for each case, since a move overwrites its own source. The target ranges
        // overlap the source's sectors 2048 to 100351, and the furthest ends at 165888, well
        // within the disk's 409600.
        const std::string disk = Disk(2048, 200ull << 11);
        const RszResult r = RunRsz(std::string("copy --fs ntfs ") + c.options + " " + At(disk, 2048, kSourceSectors) +
                                   " " + At(disk, c.to, c.size));
        // The case with --cancel-after 1 must end with 0 too: a move over its own source is
        // carried through, where a copy to another image stops with code 34.
        ASSERT_EQ(r.status, 0) << r.output;
        ExpectSteadyProgress(r.output);
        const std::uint64_t first = r.number("start");
        EXPECT_GE(first, c.to);
        // Without --exact the start may move forward so that the clusters
        // line up with the source's, by less than a cluster.
        EXPECT_LT(first, c.to + 8);
        if (std::string(c.options) == "--exact") {
            EXPECT_EQ(first, c.to);
        }
        if (c.to == 2051 && std::string(c.options).empty()) {
            // Counted from the source's start at 2048, cluster boundaries fall on 2048, 2056 and
            // so on, and 2056 is the first of them not before 2051.
            EXPECT_EQ(first, 2056u);
        }
        if (c.to == 2048 && c.size > kSourceSectors) {
            // Growing in place moves no data: records and system files are
            // written, and with smaller clusters the rescaled indexes.
            const std::size_t at = r.output.rfind("progress ");
            ASSERT_NE(at, std::string::npos) << r.output;
            // Takes the second number of the last report: at + 9 steps over "progress ", the next
            // space ends the first number, and the total follows it. The bound below is 98304 / 4
            // = 24576.
            const std::uint64_t total = std::stoull(r.output.substr(r.output.find(' ', at + 9) + 1));
            EXPECT_LT(total, kSourceSectors / 4) << r.output.substr(at);
        }
        // Start and length come from the run's own report, because the start may differ from the
        // one asked for.
        Judge(Extract(disk, first, r.number("partitionSize"), "moved.img"));
    }
}

}  // namespace ntfs_copy_test

namespace ntfs_copy_test {

// Our own formats, judged as the volumes that users bring.
TEST(NtfsFormatJudged, NewVolumesPassTheToolsAndTakeFilesThroughNtfs3g) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    if (!wipertest::have_program("blkid")) GTEST_SKIP() << "blkid missing";
    struct Case {
        std::uint64_t mebibytes;
        const char* cluster;  // "" the processor's choice
    };
    wipertest::TempDir dir;
    const std::string image = dir.file("new.img");
    // Covers the default cluster size on a very small volume and two sizes set by hand.
    for (const Case& c : {Case{8, ""}, Case{40, "--cluster 1024"}, Case{64, "--cluster 4096"}}) {
        SCOPED_TRACE(c.mebibytes);
        // Removing the file first means that nothing of the previous format can make this one look
        // valid.
        ASSERT_EQ(run_command("rm -f " + shell_quote(image) + " && truncate -s " + std::to_string(c.mebibytes) + "M " +
                              shell_quote(image)),
                  0);
        const RszResult r =
            RunRsz(std::string("format --fs ntfs ") + c.cluster + " --label Leer " + shell_quote(image));
        ASSERT_EQ(r.status, 0) << r.output;
        std::string out;
        EXPECT_EQ(run_captured("ntfsresize --check --force " + shell_quote(image), &out), 0) << out;
        // With -p blkid probes the image itself and not its cache, and the export format prints
        // the KEY=value lines searched for below.
        ASSERT_EQ(run_captured("blkid -p -s TYPE -s LABEL -o export " + shell_quote(image), &out), 0) << out;
        EXPECT_NE(out.find("TYPE=ntfs"), std::string::npos) << out;
        EXPECT_NE(out.find("LABEL=Leer"), std::string::npos) << out;

        const MountRequest m = wipertest::mount_request(MountKind::Ntfs, image, dir.file("mnt"));
        // 600 entries are far more than an index root inside one MFT record can hold, so the
        // driver has to allocate index blocks and extend the new volume's structures.
        ASSERT_EQ(wipertest::in_mount(m, "mkdir many\n"
                                         "i=0; while [ $i -lt 600 ]; do printf 'file %s\\n' $i > many/file_$i.txt; "
                                         "i=$((i+1)); done\n"),
                  "");
        Manifest after;
        ASSERT_EQ(wipertest::mount_manifest(m, &after), "");
        EXPECT_EQ(after.counts().files, 600u);
        ASSERT_NE(after.find("./many/file_599.txt"), nullptr);
        // The tools run a second time because the driver has now written to the volume; the first
        // pass judged the bare format.
        EXPECT_EQ(run_captured("ntfsfix -n " + shell_quote(image), &out), 0) << out;
        EXPECT_EQ(run_captured("ntfsresize --check --force " + shell_quote(image), &out), 0) << out;
        const RszResult checked = RunRsz("check " + shell_quote(image));
        EXPECT_EQ(checked.status, 0) << checked.output;
        // The directory `many` is not in this count, only the files in it.
        EXPECT_EQ(checked.number("fileCount"), 600u);
    }
}

}  // namespace ntfs_copy_test

namespace ntfs_copy_test {

namespace {

// Lists a free cluster near the end in $BadClus and marks it used, as a
// surface scan would. Returns the cluster, or -1.
std::int64_t MarkBadCluster(const std::string& image) {
    namespace ntfs = resizer::ntfs;
    bool ok = false;
    wipertest::Guarded<disk_u> disk(image, false, &ok);
    if (!ok) return -1;
    std::int64_t bad = -1;
    try {
        resizer::NTFSProcessor volume;
        volume.SetPlacement(&disk, 512, 0, disk.sector_count(), nullptr, nullptr, nullptr);
        volume.ReadSuperblock();
        volume.ReadMftDescription();
        // Declared outside the block because the runs of $Bitmap are needed after its record,
        // number 6, is gone.
        resizer::StoredRunlist bitmapRuns;
        {
            resizer::FileRecord record(&volume);
            record.Read(6);
            resizer::AttributeView view(&volume, record);
            view.LoadRunlist(ntfs::kData, std::u16string_view{}, &bitmapRuns);
        }
        resizer::AlignedBuffer sector(512, 512);
        // One bitmap sector covers 512 * 8 = 4096 clusters. Cluster 4075 is therefore in sector 0,
        // byte 509, bit 3. The search goes down from near the end, stays in the upper half and
        // stops at the first free cluster.
        for (std::uint64_t c = volume.blockCount - 16; c > volume.blockCount / 2 && bad < 0; --c) {
            volume.ReadRunSectors(bitmapRuns, c / 4096, 1, sector.data());
            std::uint8_t& byte = sector.data()[(c % 4096) / 8];
            if (byte & (1u << (c % 8))) continue;
            byte = static_cast<std::uint8_t>(byte | (1u << (c % 8)));
            volume.WriteRunSectors(bitmapRuns, c / 4096, 1, sector.data());
            bad = static_cast<std::int64_t>(c);
        }
        if (bad < 0) return -1;
        resizer::FileRecord record(&volume);
        // Record 8 is $BadClus. Its stream $Bad is as long as the volume, and a cluster counts as
        // bad where the stream has a real cluster instead of a hole.
        record.Read(8);
        std::uint8_t* a = record.FindAttr(ntfs::kData, 0, std::u16string_view(u"$Bad"));
        if (a == nullptr) return -1;
        const std::uint64_t n = static_cast<std::uint64_t>(bad);
        // Each run is a position in the stream, a cluster on the volume (-1 for a hole) and a
        // length. The bad cluster sits at its own number, and the lengths add up to the volume:
        // with 4096 clusters and n = 4080, 4080 + 1 + 15.
        const std::vector<ntfs::Run> runs = {
            {0, -1, n}, {n, bad, 1}, {n + 1, -1, volume.blockCount - n - 1}};
        std::uint8_t pairs[64];
        const std::size_t used = ntfs::EncodeRuns(runs, pairs, sizeof pairs);
        const std::uint32_t at = ntfs::PairsOffset(a);
        // The attribute is resized before the new pairs are copied in, so that they have exactly
        // the room they need and do not run into what follows in the record.
        record.ResizeAttr(a, at + static_cast<std::uint32_t>(used));
        std::memcpy(a + at, pairs, used);
        record.Save();
    } catch (const resizer::Error&) {
        return -1;
    }
    // The mark counts only once it has reached the image, so a failed flush is reported like a
    // failed search.
    return disk.flush() ? bad : -1;
}

}  // namespace

TEST(NtfsBadClusters, OverlappingMoveRefusedCopyElsewhereDropsThem) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::TempDir dir;
    const std::string image = dir.file("bad.img");
    // 16 MiB are 32768 sectors, the length given for the source range of the move below.
    ASSERT_EQ(wipertest::make_image(image, 16ull << 20, "mkntfs -F -f -Q -q -s 512 -c 4096"), "");
    MountRequest m = wipertest::mount_request(MountKind::Ntfs, image, dir.file("mnt"));
    ASSERT_EQ(wipertest::in_mount(m, "mkdir d && echo kept > d/file && head -c 300000 /dev/urandom > big\n"), "");
    Manifest before;
    ASSERT_EQ(wipertest::mount_manifest(m, &before), "");
    // Done after the manifest was read and with the volume unmounted, as the helper writes to the
    // image directly.
    ASSERT_GE(MarkBadCluster(image), 0);
    RszResult r = RunRsz("check " + shell_quote(image));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.number("badBlocks"), 1u);

    // Moved over itself on one disk: refused before anything is written.
    const std::string disk = dir.file("disk.img");
    ASSERT_EQ(run_command("truncate -s 40M " + shell_quote(disk) + " && dd status=none conv=notrunc bs=512 seek=2048 if=" +
                          shell_quote(image) + " of=" + shell_quote(disk)),
              0);
    std::string sum;
    run_captured("sha256sum < " + shell_quote(disk), &sum);
    // Sectors 1000 to 40999 take in the whole source at 2048 to 34815, so this is a move over
    // itself. Status 35 and an equal checksum of the whole disk show a refusal without a write.
    r = RunRsz("copy --fs ntfs " + shell_quote(disk + "@2048:32768") + " " + shell_quote(disk + "@1000:40000"));
    EXPECT_EQ(r.status, 35) << r.output;
    std::string after;
    run_captured("sha256sum < " + shell_quote(disk), &after);
    EXPECT_EQ(after, sum);

    // Copied to another image: the copy lists no bad clusters.
    const std::string target = dir.file("target.img");
    ASSERT_EQ(run_command("truncate -s 20M " + shell_quote(target)), 0);
    r = RunRsz("copy --fs ntfs " + shell_quote(image) + " " + shell_quote(target));
    ASSERT_EQ(r.status, 0) << r.output;
    r = RunRsz("check " + shell_quote(target));
    ASSERT_EQ(r.status, 0) << r.output;
    // A bad cluster belongs to the disk it was found on, so the list must not travel to another
    // image.
    EXPECT_EQ(r.number("badBlocks"), 0u);
    std::string out;
    EXPECT_EQ(run_captured("ntfsfix -n " + shell_quote(target), &out), 0) << out;
    EXPECT_EQ(run_captured("ntfsresize --check --force " + shell_quote(target), &out), 0) << out;
    m.image = target;
    Manifest copied;
    ASSERT_EQ(wipertest::mount_manifest(m, &copied), "");
    EXPECT_EQ(copied.comparable(), before.comparable());
}

}  // namespace ntfs_copy_test

namespace ntfs_copy_test {

namespace {

// "Data size" of the attribute list of a file, from ntfsinfo; 0 when none.
std::uint64_t ListSize(const std::string& image, const std::string& file, bool* resident = nullptr) {
    // A result of 0 stands for a failed ntfsinfo as well as for a file without a list, and
    // resident is then left as the caller set it.
    std::string out;
    if (run_captured("ntfsinfo -v -F " + shell_quote(file) + " " + shell_quote(image) + " 2>/dev/null", &out) != 0)
        return 0;
    // [\s\S] also matches line ends, which a dot does not. The lazy repeats stop at the first
    // Resident and Data size after the heading, those of the list itself.
    const std::regex list(R"(\$ATTRIBUTE_LIST \(0x20\)[\s\S]*?Resident:\s+(\w+)[\s\S]*?Data size:\s+(\d+))");
    std::smatch m;
    if (!std::regex_search(out, m, list)) return 0;
    if (resident != nullptr) *resident = m[1] == "Yes";
    return std::stoull(m[2]);
}

}  // namespace

// A file whose attribute list fills its cluster exactly, and whose runs
// need one more record when the clusters get eight times smaller: its
// rebuilt list no longer fits there and moves to new clusters.
TEST(NtfsAttributeList, ListOutgrowingItsClustersMovesToNewOnes) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    if (!wipertest::have_program("ntfsinfo")) GTEST_SKIP() << "ntfsinfo missing";
    wipertest::TempDir dir;
    const std::string source = dir.file("source.img");
    ASSERT_EQ(wipertest::make_image(source, 32ull << 20, "mkntfs -F -f -Q -q -s 512 -c 4096"), "");
    MountRequest m = wipertest::mount_request(MountKind::Ntfs, source, dir.file("mnt"));
    // 124 names of three characters take 32 bytes each in the list; the
    // data alternates 16 written and 16 sparse clusters, 170 times.
    ASSERT_EQ(wipertest::in_mount(m, "mkdir f && : > f/list\n"
                                     "i=0; while [ $i -lt 124 ]; do ln f/list f/$(printf %03d $i); i=$((i+1)); done\n"
                                     "i=0; while [ $i -lt 170 ]; do dd if=/dev/urandom of=f/list bs=64K "
                                     "seek=$((2*i)) count=1 conv=notrunc status=none; i=$((i+1)); done\n"),
              "");
    Manifest before;
    ASSERT_EQ(wipertest::mount_manifest(m, &before), "");
    bool resident = true;
    // The case depends on this layout: a list that is shorter, or resident in the record, would
    // have room to grow and the move to new clusters would not be exercised.
    ASSERT_EQ(ListSize(source, "/f/list", &resident), 4096u) << "ntfs-3g laid the list out otherwise";
    ASSERT_FALSE(resident);

    const std::string target = dir.file("target.img");
    ASSERT_EQ(run_command("truncate -s 40M " + shell_quote(target)), 0);
    const RszResult r = RunRsz("copy --fs ntfs --cluster 512 " + shell_quote(source) + " " + shell_quote(target));
    ASSERT_EQ(r.status, 0) << r.output;
    // 4096 bytes are exactly eight of the new 512-byte clusters, so even one more entry needs a
    // ninth.
    EXPECT_GT(ListSize(target, "/f/list"), 4096u);
    std::string out;
    EXPECT_EQ(run_captured("ntfsfix -n " + shell_quote(target), &out), 0) << out;
    EXPECT_EQ(run_captured("ntfsresize --check --force " + shell_quote(target), &out), 0) << out;
    m.image = target;
    Manifest copied;
    ASSERT_EQ(wipertest::mount_manifest(m, &copied), "");
    EXPECT_EQ(copied.comparable(), before.comparable());
    ExpectSameUserData(source, target);
}

}  // namespace ntfs_copy_test
