// The rsz driver on image files and loop devices of the test's own; cmp
// judges the bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "loop_device.h"
#include "temp_dir.h"

namespace rsz_test {

using wipertest::LoopDevice;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::TempDir;

namespace {


// The path goes unquoted into shell command lines, so RSZ_PATH must not hold spaces or other
// characters the shell would split on or expand.
std::string Rsz() { return RSZ_PATH; }

// An image of random bytes.
void MakeImage(const std::string& path, unsigned mebibytes) {
    // ASSERT_EQ needs a function that returns void. A failure here returns from this helper only;
    // the calling test is marked failed but runs on.
    ASSERT_EQ(run_command("dd if=/dev/urandom of='" + path + "' bs=1M count=" + std::to_string(mebibytes) +
                          " status=none"),
              0);
}

// cmp of count bytes at two offsets; true when they are equal.
bool SameBytes(const std::string& a, std::uint64_t offsetA, const std::string& b, std::uint64_t offsetB,
               std::uint64_t count) {
    // The offsets and count are bytes, so callers multiply sectors by 512. cmp exits with 1 on a
    // difference and 2 on trouble such as a missing file, so both come back as false.
    return run_command("cmp -s -i " + std::to_string(offsetA) + ":" + std::to_string(offsetB) + " -n " +
                       std::to_string(count) + " '" + a + "' '" + b + "'") == 0;
}

}  // namespace

TEST(Rsz, HelpAndUsage) {
    std::string out;
    EXPECT_EQ(run_captured(Rsz() + " --help", &out), 0);
    EXPECT_NE(out.find("PATH@FIRST:COUNT"), std::string::npos) << out;
    // An unknown command gives 64, while a well-formed command on a path that does not exist gives
    // 66.
    EXPECT_EQ(run_captured(Rsz() + " frobnicate", &out), 64);
    EXPECT_EQ(run_captured(Rsz() + " info /nonexistent/disk.img", &out), 66);
}

TEST(Rsz, InfoPrintsTheRecordAndFailuresExitWithTheirCode) {
    TempDir dir;
    const std::string image = dir.file("disk.img");
    MakeImage(image, 2);
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " info '" + image + "@100:1000'", &out), 0) << out;
    // Sizes are in sectors: a range of 1000 sectors with blockSize 1 gives blockCount 1000. The
    // newline in each string keeps 1000 from also matching a longer number such as 10000.
    for (const char* line : {"sectorSize: 512\n", "start: 100\n", "partitionSize: 1000\n", "fsIndex: 0\n",
                             "lastError: none\n", "fsSize: 1000\n", "blockSize: 1\n", "blockCount: 1000\n",
                             "directoryCount: 0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;

    // A count of zero is refused. The exit status is the same number that the message and
    // lastError lines carry.
    EXPECT_EQ(run_captured(Rsz() + " info '" + image + "@0:0'", &out), 6);
    EXPECT_NE(out.find("message 6: Invalid partition size"), std::string::npos) << out;
    EXPECT_NE(out.find("lastError: 6 Invalid partition size"), std::string::npos) << out;

    // 2 MiB are 4096 sectors of 512 bytes, and 4000 + 200 = 4200 runs beyond them.
    EXPECT_EQ(run_captured(Rsz() + " info '" + image + "@4000:200'", &out), 6) << "past the end of the image";
    // Without @FIRST:COUNT the range is the whole image, hence the partitionSize of 4096 below.
    EXPECT_EQ(run_captured(Rsz() + " check '" + image + "'", &out), 0) << out;
    EXPECT_NE(out.find("checked: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("partitionSize: 4096\n"), std::string::npos) << out;
}

TEST(Rsz, CopyBetweenTwoImagesThroughTheWriterThread) {
    TempDir dir;
    const std::string a = dir.file("a.img"), b = dir.file("b.img"), original = dir.file("a.orig");
    MakeImage(a, 24);
    MakeImage(b, 32);
    ASSERT_EQ(run_command("cp '" + a + "' '" + original + "'"), 0);
    // Must stay equal to the count spelled out in the copy command, since the comparison below
    // uses it. Both ranges fit: 24 MiB are 49152 sectors and the source ends at 41000; 32 MiB are
    // 65536 sectors and the target ends at 43000.
    const std::uint64_t sectors = 40000;
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " copy '" + a + "@1000:40000' '" + b + "@3000:40000'", &out), 0) << out;
    EXPECT_TRUE(SameBytes(a, 1000 * 512, b, 3000 * 512, sectors * 512));
    EXPECT_TRUE(SameBytes(a, 0, original, 0, 24 << 20)) << "the source is unchanged";
    EXPECT_NE(out.find("fsSize: 40000\n"), std::string::npos) << out;

    // A target range past the end of its disk is refused before any write.
    ASSERT_EQ(run_command("cp '" + b + "' '" + dir.file("b.orig") + "'"), 0);
    // The target disk has 65536 sectors and 65500 + 100 = 65600, so the range overshoots by 64
    // sectors. The comparison with the copy taken just before shows that b kept every byte.
    EXPECT_EQ(run_captured(Rsz() + " copy '" + a + "@0:100' '" + b + "@65500:100'", &out), 6) << out;
    EXPECT_TRUE(SameBytes(b, 0, dir.file("b.orig"), 0, 32 << 20));
    // A target too small for the source.
    EXPECT_EQ(run_captured(Rsz() + " copy '" + a + "@0:100' '" + b + "@0:99'", &out), 8) << out;
    EXPECT_NE(out.find("message 8: Resize impossible"), std::string::npos) << out;
    EXPECT_TRUE(SameBytes(b, 0, dir.file("b.orig"), 0, 32 << 20));
}

TEST(Rsz, MovesWithinOneImageInBothDirections) {
    TempDir dir;
    const std::string image = dir.file("disk.img"), original = dir.file("disk.orig");
    MakeImage(image, 24);
    ASSERT_EQ(run_command("cp '" + image + "' '" + original + "'"), 0);
    const std::uint64_t size = 20000;  // several chunks
    std::string out;
    // Towards the end, over itself: copied from the last chunk back.
    ASSERT_EQ(run_captured(Rsz() + " copy '" + image + "@100:20000' '" + image + "@2100:20000'", &out), 0) << out;
    // The source 100..20100 and the target 2100..22100 share 18000 sectors, so the move overwrites
    // most of its own source. Only the copy saved beforehand still holds the bytes to compare
    // with.
    EXPECT_TRUE(SameBytes(original, 100 * 512, image, 2100 * 512, size * 512));
    EXPECT_TRUE(SameBytes(original, 0, image, 0, 100 * 512)) << "nothing before the source range";
    // The first move changed the image, so the reference is taken again. The two refused commands
    // that follow come after this point, and a write by them into the compared ranges would show
    // up in the checks of the second move.
    ASSERT_EQ(run_command("cp '" + image + "' '" + original + "'"), 0);
    // Towards the start, over itself.
    EXPECT_EQ(run_captured(Rsz() + " copy '" + image + "@2100:20000' '" + image + "@50:x'", &out), 64) << "a malformed range";
    // The target image does not exist; the copy fails with 66.
    EXPECT_EQ(run_captured(Rsz() + " copy '" + image + "@2100:20000' '" + dir.file("missing.img") + "@50:20000'", &out), 66);
    ASSERT_EQ(run_captured(Rsz() + " copy '" + image + "@2100:20000' '" + image + "@50:20000'", &out), 0) << out;
    EXPECT_TRUE(SameBytes(original, 2100 * 512, image, 50 * 512, size * 512));
    // The target ends at 50 + 20000 = 20050. The 4000 sectors from there include the tail of the
    // old source, 20050..22100, which must keep its bytes.
    EXPECT_TRUE(SameBytes(original, 20050 * 512, image, 20050 * 512, 4000 * 512)) << "nothing after the target range";
}

TEST(Rsz, CopyBetweenLoopDevices) {
    const std::string why = LoopDevice::unavailable_reason();
    if (!why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    // Declared after dir, so the loop devices are destroyed before the directory that holds their
    // images. Each has 16 MiB, which is 32768 sectors.
    LoopDevice a(dir.file("a.img"), 16 << 20), b(dir.file("b.img"), 16 << 20);
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_EQ(run_command("dd if=/dev/urandom of='" + a.device() + "' bs=1M count=16 oflag=direct status=none"), 0);
    std::string out;
    // The target has no range and so stands for the whole device, which is exactly as long as the
    // source range.
    ASSERT_EQ(run_captured(Rsz() + " copy '" + a.device() + "@0:32768' '" + b.device() + "'", &out), 0) << out;
    EXPECT_TRUE(SameBytes(a.device(), 0, b.device(), 0, 16 << 20));
    EXPECT_NE(out.find("fsSize: 32768\n"), std::string::npos) << out;
}

TEST(Rsz, ACopyOntoItselfWritesNothing) {
    TempDir dir;
    const std::string image = dir.file("disk.img"), original = dir.file("disk.orig");
    MakeImage(image, 4);
    ASSERT_EQ(run_command("cp '" + image + "' '" + original + "'"), 0);
    std::string out;
    // The second pair reaches the same file through "/./", so the two paths differ as text and
    // comparing strings would not reveal that source and target are one.
    for (const std::string& pair : {"'" + image + "' '" + image + "'",
                                    "'" + image + "@100:2000' '" + dir.path() + "/./disk.img@100:2000'"}) {
        EXPECT_EQ(run_captured(Rsz() + " copy " + pair, &out), 0) << out;
        EXPECT_NE(out.find("nothing written"), std::string::npos) << out;
        EXPECT_TRUE(SameBytes(image, 0, original, 0, 4 << 20));
    }
    const std::string why = LoopDevice::unavailable_reason();
    // The image file cases above have already run; a skip here leaves out only the loop device
    // case.
    if (!why.empty()) GTEST_SKIP() << why;
    // A loop device over the image is the same medium.
    LoopDevice loop(dir.file("loop.img"), 4 << 20);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(run_command("cp '" + image + "' '" + loop.image() + "'"), 0);
    // One side is a regular file and the other a block device, yet both lead to the same bytes.
    EXPECT_EQ(run_captured(Rsz() + " copy '" + loop.image() + "' '" + loop.device() + "'", &out), 0) << out;
    EXPECT_NE(out.find("nothing written"), std::string::npos) << out;
    EXPECT_TRUE(SameBytes(loop.image(), 0, original, 0, 4 << 20));
}

TEST(Rsz, UsageErrorsExit64AndWriteNothing) {
    TempDir dir;
    const std::string a = dir.file("a.img"), b = dir.file("b.img"), original = dir.file("orig");
    MakeImage(a, 1);
    ASSERT_EQ(run_command("cp '" + a + "' '" + b + "' && cp '" + a + "' '" + original + "'"), 0);
    const std::string two = " '" + a + "' '" + b + "'";
    const std::string one = " '" + b + "'";
    // Each entry is one complete argument list, and two and one begin with a space so that they
    // can be appended directly. Entries cover unknown values, options that do not suit the command
    // or file system, a repeated option, and too few or too many paths. In '\xff' the closing
    // quote also ends the hex escape; a hex digit right after it would become part of the escape.
    const std::string commands[] = {
        "copy --fs fat64" + two,
        "copy --label NAME" + two,                       // raw sectors have no label
        "copy --fs fat16 --cluster 1000" + two,
        "copy --fs fat16 --inode-ratio 4096" + two,     // ext2/ext3 only
        "copy --fs ext2 --boot-sectors 8" + two,        // NTFS only
        "copy --min --min" + two,
        "copy --cancel-after x" + two,
        "copy" + one,
        "calc" + one,                                    // a new layout needs --fs
        "calc --fs fat16 --new-id" + one,
        "format --fs ext2 --features +bogus" + one,
        "format --fs ext3 --features sparse" + one,
        "format --fs fat16 --label 'A*B'" + one,
        "format --fs ntfs --label '\xff'" + one,         // not UTF-8
        "format --fs swap --cluster 4096" + one,
        "check --strict" + one,
        "info --lenient" + one,
        "label" + one,
        "merge" + two,
        "merge --label X" + two + one,
        "stream" + one,
        "bootsector --min" + one,
        "--help extra",
    };
    for (const std::string& c : commands) {
        std::string out;
        EXPECT_EQ(run_captured(Rsz() + " " + c, &out), 64) << c << "\n" << out;
    }
    EXPECT_TRUE(SameBytes(a, 0, original, 0, 1 << 20));
    EXPECT_TRUE(SameBytes(b, 0, original, 0, 1 << 20));
    std::string help;
    ASSERT_EQ(run_captured(Rsz() + " --help", &help), 0);
    // A new command or option belongs in this list too, so that the help text keeps naming it.
    for (const char* word : {"calc", "label", "merge", "stream", "bootsector", "--cancel-after", "--hidden-base",
                             "--new-id", "--features", "--inode-ratio", "--boot-sectors", "--lenient", "--keep"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(Rsz, FormatTakesTheExtOptionsAndLabels) {
    if (run_command("command -v dumpe2fs > /dev/null && command -v e2fsck > /dev/null") != 0)
        GTEST_SKIP() << "e2fsprogs missing";
    TempDir dir;
    const std::string image = dir.file("e.img");
    // A sparse file of zeros is enough, because format writes the structures that are checked.
    ASSERT_EQ(run_command("truncate -s 64M '" + image + "'"), 0);
    std::string out;
    ASSERT_EQ(run_captured(Rsz() + " format --fs ext2 --label 'données' --features -sparse,+large-file "
                                   "--inode-ratio 16384 '" + image + "'",
                           &out),
              0)
        << out;
    // -f forces a full check even if the file system is marked clean, and -n opens it read-only
    // and answers no to all questions, so a status of 0 means nothing needed repair.
    EXPECT_EQ(run_captured("e2fsck -fn '" + image + "'", &out), 0) << out;
    ASSERT_EQ(run_captured("dumpe2fs -h '" + image + "' 2>/dev/null", &out), 0);
    EXPECT_NE(out.find("Filesystem volume name:   données\n"), std::string::npos) << out;
    EXPECT_NE(out.find("large_file"), std::string::npos) << out;
    EXPECT_EQ(out.find("sparse_super"), std::string::npos) << out;
    // One inode per 16384 bytes: 64 MiB / 16384 = 4096. The spaces are dumpe2fs's column padding
    // and must match exactly.
    EXPECT_NE(out.find("Inode count:              4096\n"), std::string::npos) << out;
    // The same options lay out a calculation.
    ASSERT_EQ(run_captured(Rsz() + " calc --fs ext3 --features -filetype '" + image + "'", &out), 0) << out;
    // calc takes --features but refuses --label as a usage error.
    EXPECT_EQ(run_captured(Rsz() + " calc --fs ext2 --label x '" + image + "'", &out), 64);
}

}  // namespace rsz_test
