// NTFS volumes filled through ntfs-3g: the check's counts against what the
// mount lists, the rules for extra names, and the driver's label, boot
// sector and stream-out judged by the ntfs-3g tools and by the manifest read
// back through a mount.
#include <gtest/gtest.h>

#include <regex>

#include "mounted_volume.h"
#include "ntfs_fill.h"
#include "rsz_run.h"
#include "temp_dir.h"

namespace ntfs_written_test {

using rsztest::RszResult;
using rsztest::RunRsz;
using wipertest::Manifest;
using wipertest::MountKind;
using wipertest::MountRequest;
using wipertest::run_captured;
using wipertest::shell_quote;

namespace {

// Sectors of 512 bytes and clusters of 4096, so a cluster is 8 sectors. The image is an ordinary
// file, which mkntfs refuses to format without -F.
const char kMkntfs[] = "mkntfs -F -f -Q -q -s 512 -c 4096";

// An empty string means the tests can run; otherwise the text is the reason handed to GTEST_SKIP.
std::string Skip() {
    return wipertest::mount_test_unavailable(
        MountKind::Ntfs, {"mkntfs", "ntfsinfo", "ntfslabel", "ntfsfix", "setfattr"});
}

// The mount point is the same path for every image in dir, so a test has to mount its volumes one
// after the other.
MountRequest Ntfs(const std::string& image, const wipertest::TempDir& dir) {
    return wipertest::mount_request(MountKind::Ntfs, image, dir.file("mnt"));
}

// The shared fill, printing the record number of the 20 MB file.
const std::string kFill = std::string(rsztest::kNtfsFill) + "stat -c %i frag/big\n";

}  // namespace

TEST(NtfsWritten, FilledVolumeCountsAndStreamsAsTheMountShowsIt) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    wipertest::TempDir dir;
    const std::string image = dir.file("ntfs.img");
    ASSERT_EQ(wipertest::make_image(image, 48ull << 20, kMkntfs), "");
    std::string printed;
    ASSERT_EQ(wipertest::in_mount(Ntfs(image, dir), kFill, &printed), "");
    // stoul takes the leading number and stops at the newline, so the record number must be the
    // first thing the script prints.
    const unsigned long big = std::stoul(printed);

    // The 20 MB file has an attribute list; the sparse file is larger than
    // the volume could hold.
    std::string out;
    ASSERT_EQ(run_captured("ntfsinfo -i " + std::to_string(big) + " " + shell_quote(image), &out), 0) << out;
    EXPECT_NE(out.find("$ATTRIBUTE_LIST"), std::string::npos) << out;

    Manifest source;
    ASSERT_EQ(wipertest::mount_manifest(Ntfs(image, dir), &source), "");
    const wipertest::ManifestCounts want = source.counts();
    // 3606 names. A fill that came out short or was changed stops the test here, before its
    // numbers are used to judge the check.
    ASSERT_EQ(want.file_names, 600u + 3000 + 1 + 3 + 2);
    ASSERT_GT(source.find("./sparse.bin")->size, 48ull << 20);

    const RszResult r = RunRsz("check " + shell_quote(image));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.number("fileCount"), want.files);
    EXPECT_EQ(r.number("directoryCount"), want.directories);
    // A file's first name is not extra: two names of one file are file_names 2 and files 1, which
    // gives 1.
    EXPECT_EQ(r.number("extraNames"), want.file_names - want.files);
    EXPECT_EQ(r.number("dataBytes"), want.data_bytes);
    // The manifest holds no figure to compare this with, so the test just rules out zero.
    EXPECT_GT(r.number("metadataSectors"), 0u);

    // The used clusters streamed into an empty image make a volume that
    // ntfs-3g mounts with the same files.
    const std::string copy = dir.file("copy.img");
    const RszResult s = RunRsz("stream " + shell_quote(image) + " " + shell_quote(copy));
    ASSERT_EQ(s.status, 0) << s.output;
    Manifest copied;
    ASSERT_EQ(wipertest::mount_manifest(Ntfs(copy, dir), &copied), "");
    EXPECT_EQ(copied.comparable(), source.comparable());
}

TEST(NtfsWritten, ExtraNamesCountEveryNameButTheFirstAndTheDosOnes) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        const char* script;
        std::uint64_t files;
        std::uint64_t extra;
    };
    // The expected extra is the number of long names less one, and a DOS name adds nothing. The
    // last case has a, b and d/c for one file: 3 - 1 = 2.
    const Case cases[] = {
        {"one long name", "echo x > 'a long name.txt'", 1, 0},
        {"a long name with its DOS name",
         "echo x > 'a long name.txt' && setfattr -n system.ntfs_dos_name -v 'ALONGN~1.TXT' 'a long name.txt'", 1, 0},
        {"two long names in one directory", "echo x > first && ln first second", 1, 1},
        {"two long names in two user directories", "mkdir d e && echo x > d/first && ln d/first e/second", 1, 1},
        {"three names", "echo x > a && ln a b && mkdir d && ln a d/c", 1, 2},
    };
    wipertest::TempDir dir;
    const std::string image = dir.file("names.img");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Formatting again at the same path clears the files of the case before, which would
        // otherwise be counted too.
        ASSERT_EQ(wipertest::make_image(image, 8ull << 20, kMkntfs), "");
        ASSERT_EQ(wipertest::in_mount(Ntfs(image, dir), c.script), "");
        const RszResult r = RunRsz("check " + shell_quote(image));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.number("fileCount"), c.files);
        EXPECT_EQ(r.number("extraNames"), c.extra);
    }
}

TEST(NtfsWritten, DriverLabelAndBootSector) {
    // Skip() is not used here because it also asks for a working mount, which just the last step
    // of this test needs.
    for (const char* tool : {"mkntfs", "ntfslabel", "ntfsfix"})
        if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("label.img");
    ASSERT_EQ(wipertest::make_image(image, 16ull << 20, kMkntfs), "");
    // Characters of one, two and three UTF-8 bytes, so a label stored byte by byte instead of as
    // UTF-16 would not read back the same.
    const std::string label = "Löschgerät ✓ Ω";
    RszResult r = RunRsz("label " + shell_quote(image) + " " + shell_quote(label));
    ASSERT_EQ(r.status, 0) << r.output;
    std::string out;
    ASSERT_EQ(run_captured("ntfslabel " + shell_quote(image), &out), 0) << out;
    EXPECT_EQ(out, label + "\n");
    // With -n ntfsfix reports without writing, so the image copied below is still as the driver
    // left it.
    EXPECT_EQ(run_captured("ntfsfix -n " + shell_quote(image), &out), 0) << out;

    // The volume at sector 2048 of a disk: hidden sectors 2048 in the boot
    // sector and in its backup after the last cluster.
    const std::uint64_t sectors = 16ull << 11;
    const std::string disk = dir.file("disk.img");
    // The disk has 2048 sectors before the volume and 2048 after it. Without notrunc dd would cut
    // the file at the end of the volume.
    ASSERT_EQ(wipertest::run_command("truncate -s " + std::to_string((sectors + 4096) * 512) + " " + shell_quote(disk) +
                                     " && dd status=none conv=notrunc bs=512 seek=2048 if=" + shell_quote(image) +
                                     " of=" + shell_quote(disk)),
              0);
    r = RunRsz("bootsector --hidden-base 0 " + shell_quote(disk + "@2048:" + std::to_string(sectors)));
    ASSERT_EQ(r.status, 0) << r.output;
    // Reads the four bytes at offset 28 of a sector, the hidden sectors field of a boot sector.
    // For sector 2048 that is byte 2048 * 512 + 28 = 1048604 of the disk.
    const auto hidden = [&](std::uint64_t sector) {
        std::string text;
        run_captured("od -An -tu4 -j " + std::to_string(sector * 512 + 28) + " -N4 " + shell_quote(disk), &text);
        return std::stoull(text);
    };
    EXPECT_EQ(hidden(2048), 2048u);
    // The backup is the last sector of the volume, 2048 + 32768 - 1 = 34815 on the disk.
    EXPECT_EQ(hidden(2048 + sectors - 1), 2048u);
    // A machine that cannot mount NTFS still gets the checks above; the mount is an extra proof.
    if (wipertest::ntfs_mount_unavailable().empty()) {
        MountRequest m = Ntfs(disk, dir);
        m.offset = 2048 * 512;
        EXPECT_EQ(wipertest::in_mount(m, "ls > /dev/null"), "");
    }
}

}  // namespace ntfs_written_test
