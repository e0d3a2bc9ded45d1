// ext2/ext3 volumes filled by this machine's kernel through a loop mount: the
// check's counts against what the mount lists; our own formats mounted and
// written by the kernel; the driver's label, superblock copies and
// stream-out judged by e2fsprogs and by the manifest read back.
#include <gtest/gtest.h>

#include <regex>

#include "mounted_volume.h"
#include "rsz_run.h"
#include "temp_dir.h"

namespace ext2_written_test {

using rsztest::RszResult;
using rsztest::RunRsz;
using wipertest::Manifest;
using wipertest::MountKind;
using wipertest::MountRequest;
using wipertest::run_captured;
using wipertest::shell_quote;

namespace {

// An empty string means the tests can run; anything else is the reason they hand to GTEST_SKIP.
// setfattr and python3 are in the list because kFill calls them inside the mount.
std::string Skip() {
    return wipertest::mount_test_unavailable(
        MountKind::Ext, {"mke2fs", "e2fsck", "dumpe2fs", "debugfs", "e2label", "setfattr", "python3"});
}

// Each request made here names the same mount point below the test's folder, so an image and its
// copy have to be mounted one after the other.
MountRequest Ext(const std::string& image, const wipertest::TempDir& dir) {
    return wipertest::mount_request(MountKind::Ext, image, dir.file("mnt"));
}

// Deletions, a sparse file past 2 GiB, hard links, a fast and a slow
// symbolic link, devices, a FIFO, a socket, and one extended attribute
// shared by two files.
const char kFill[] =
    "mkdir -p dir/sub many\n"
    "i=0; while [ $i -lt 300 ]; do echo \"file $i\" > many/f$i; i=$((i+1)); done\n"
    "rm many/f1 many/f2 many/f3 && mkdir gone && rmdir gone\n"
    "head -c 300000 /dev/urandom > dir/sub/data\n"
    "ln dir/sub/data dir/data.link && ln dir/sub/data top.link && ln many/f7 f7.link\n"
    "printf head > sparse && dd if=/dev/urandom of=sparse bs=4096 count=1 seek=600000 conv=notrunc status=none\n"
    "ln -s dir/sub/data short.sym\n"
    "ln -s /a/rather/long/target/that/does/not/fit/into/the/inode/itself/at/all/no.txt long.sym\n"
    "mknod blk b 7 0 && mknod chr c 1 3 && mkfifo fifo\n"
    "python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"sock\")'\n"
    "setfattr -n user.tag -v shared-value many/f10 && setfattr -n user.tag -v shared-value many/f11\n";

// The exit status and the error output are dropped. A dumpe2fs that fails shows only as missing
// text: Backups then returns nothing and copyLabel returns "?".
std::string Dumpe2fs(const std::string& arguments) {
    std::string out;
    run_captured("dumpe2fs " + arguments + " 2>/dev/null", &out);
    return out;
}

// The superblock copies after the primary, as dumpe2fs lists them.
std::vector<std::uint64_t> Backups(const std::string& image) {
    // The numbers are block numbers in the volume's own block size, the unit that dumpe2fs takes
    // back in "-o superblock=".
    const std::string out = Dumpe2fs(shell_quote(image));
    std::vector<std::uint64_t> at;
    const std::regex backup(R"(Backup superblock at (\d+))");
    for (std::sregex_iterator it(out.begin(), out.end(), backup), end; it != end; ++it)
        at.push_back(std::stoull((*it)[1]));
    return at;
}

}  // namespace

// The mount's own listing is the reference: mke2fs makes the volume, the kernel fills it, and the
// manifest read from the mount is compared first with the output of check and then with the
// manifest of the streamed copy.
TEST(Ext2Written, FilledVolumesCountAsTheMountListsAndStreamWhole) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* type;
        unsigned block;
    };
    const Case cases[] = {{"ext2", 1024}, {"ext3", 1024}, {"ext2", 2048}, {"ext3", 2048}, {"ext2", 4096}, {"ext3", 4096}};
    wipertest::TempDir dir;
    const std::string image = dir.file("ext.img");
    const std::string copy = dir.file("copy.img");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.block));
        // These options give the old layout: 128-byte inodes, no resize inode, no directory index.
        // With mke2fs's own choices even "-t ext3" is refused, as LaterVersionsAreUnsupported
        // expects, so dropping them would end the case at the check.
        ASSERT_EQ(wipertest::make_image(image, 64ull << 20,
                                        std::string("mke2fs -F -q -t ") + c.type + " -b " + std::to_string(c.block) +
                                            " -I 128 -O ^resize_inode,^dir_index"),
                  "");
        ASSERT_EQ(wipertest::in_mount(Ext(image, dir), kFill), "");
        Manifest source;
        ASSERT_EQ(wipertest::mount_manifest(Ext(image, dir), &source), "");
        const wipertest::ManifestCounts want = source.counts();
        // The fill writes one 4096-byte block at seek 600000, so the file ends at 600001 * 4096 =
        // 2457604096 bytes, above 2147483648. Only its written blocks take space, which is why it
        // fits in a 64 MiB volume.
        ASSERT_GT(source.find("./sparse")->size, 2ull << 30);

        const RszResult r = RunRsz("check " + shell_quote(image));
        ASSERT_EQ(r.status, 0) << r.output;
        // The expected values come from the manifest and not from constants, so kFill can change
        // without edits here. As it stands it makes two symbolic links, one device of each kind,
        // one socket and one FIFO, and gives dir/sub/data two further names and many/f7 one.
        EXPECT_EQ(r.number("fileCount"), want.files);
        EXPECT_EQ(r.number("directoryCount"), want.directories);
        EXPECT_EQ(r.number("dataBytes"), want.data_bytes);
        EXPECT_EQ(r.number("extraHardLinks"), want.extra_links);
        EXPECT_EQ(r.number("symbolicLinks"), want.symlinks);
        EXPECT_EQ(r.number("blockDevices"), want.block_devices);
        EXPECT_EQ(r.number("charDevices"), want.char_devices);
        EXPECT_EQ(r.number("sockets"), want.sockets);
        EXPECT_EQ(r.number("fifos"), want.fifos);
        // Only this bit is tested; other bits of fsFlags may be set without failing the case.
        EXPECT_EQ(r.number("fsFlags") & 8, 0u) << "nothing the bitmap marks is unreferenced";

        // The blocks in use, streamed into an empty image: a volume
        // e2fsck accepts, with the same files.
        ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(copy)), 0);
        // The previous case's copy was removed just before, so a block missing from this stream
        // can't be covered by an old one.
        const RszResult s = RunRsz("stream " + shell_quote(image) + " " + shell_quote(copy));
        ASSERT_EQ(s.status, 0) << s.output;
        std::string out;
        // With -f the check runs even on a volume marked clean, and with -n it changes nothing, so
        // the image mounted next is exactly what was streamed.
        EXPECT_EQ(run_captured("e2fsck -fn " + shell_quote(copy), &out), 0) << out;
        Manifest copied;
        ASSERT_EQ(wipertest::mount_manifest(Ext(copy, dir), &copied), "");
        EXPECT_EQ(copied.comparable(), source.comparable());
    }
}

TEST(Ext2Written, LaterVersionsAreUnsupported) {
    if (!wipertest::have_program("mke2fs")) GTEST_SKIP() << "mke2fs missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("ext.img");
    // The last command asks for ext3, a type the other tests accept, but leaves inode size and
    // features to mke2fs. The refusal therefore has to come from what the superblock says and not
    // from the type's name.
    for (const char* mkfs : {"mke2fs -F -q -t ext4", "mke2fs -F -q", "mke2fs -F -q -t ext3"}) {
        SCOPED_TRACE(mkfs);
        ASSERT_EQ(wipertest::make_image(image, 64ull << 20, mkfs), "");
        const RszResult r = RunRsz("info " + shell_quote(image));
        EXPECT_EQ(r.status, 10) << r.output;
        EXPECT_NE(r.output.find("Unsupported FS version"), std::string::npos) << r.output;
    }
}

TEST(Ext2Written, OurFormatsServeTheKernelAndTheDriver) {
    const std::string why = Skip();
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* type;
        unsigned block;
    };
    // At 160 MB even the 4096-byte case has a second block group: one bitmap block covers at most
    // 32768 blocks, or 128 MiB. The superblock copies read further down depend on that.
    const Case cases[] = {{"ext2", 1024}, {"ext3", 1024}, {"ext2", 2048}, {"ext3", 4096}};
    wipertest::TempDir dir;
    const std::string image = dir.file("ours.img");
    const std::string copy = dir.file("copy.img");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.block));
        ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(image) + " && truncate -s 160M " + shell_quote(image)), 0);
        RszResult r = RunRsz(std::string("format --fs ") + c.type + " --cluster " + std::to_string(c.block) + " " +
                             shell_quote(image));
        ASSERT_EQ(r.status, 0) << r.output;
        std::string out;
        // Inode 2 is the root directory. Its three links are its own "." and ".." and the ".." of
        // lost+found, so a format that forgot to count the subdirectory would show 2.
        ASSERT_EQ(run_captured("debugfs -R 'stat <2>' " + shell_quote(image), &out), 0) << out;
        EXPECT_NE(out.find("Links: 3 "), std::string::npos) << out;
        // Inode 11 is the first one after the reserved inodes and has to be lost+found, a
        // directory open to its owner only. The listing of the root below checks that the name
        // leads to it.
        ASSERT_EQ(run_captured("debugfs -R 'stat <11>' " + shell_quote(image), &out), 0) << out;
        EXPECT_NE(out.find("Mode:  0700"), std::string::npos) << out;
        EXPECT_NE(out.find("Type: directory"), std::string::npos) << out;
        ASSERT_EQ(run_captured("debugfs -R 'ls -l /' " + shell_quote(image), &out), 0) << out;
        EXPECT_NE(out.find(" 11 "), std::string::npos) << out;
        EXPECT_NE(out.find("lost+found"), std::string::npos) << out;

        // The kernel mounts it read-write and its files read back.
        ASSERT_EQ(wipertest::in_mount(Ext(image, dir), kFill), "");
        EXPECT_EQ(run_captured("e2fsck -fn " + shell_quote(image), &out), 0) << out;
        Manifest written;
        ASSERT_EQ(wipertest::mount_manifest(Ext(image, dir), &written), "");
        ASSERT_NE(written.find("./dir/sub/data"), nullptr);
        // kFill links the file as dir/data.link and top.link besides its first name.
        EXPECT_EQ(written.find("./dir/sub/data")->links, 3u);

        // A label longer than its field is cut at 16 bytes; only the
        // primary superblock changes, until the copies are rewritten.
        r = RunRsz("label " + shell_quote(image) + " " + shell_quote("Zwölf Bytes und mehr"));
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(run_captured("e2label " + shell_quote(image), &out), 0) << out;
        // The "ö" takes two bytes in UTF-8, so "Zwölf Bytes und" is exactly 16 bytes and the cut
        // falls between characters. The line break is e2label's.
        EXPECT_EQ(out, "Zwölf Bytes und\n");
        const std::vector<std::uint64_t> backups = Backups(image);
        // backups[0] is read below, so an empty list has to end the test here.
        ASSERT_FALSE(backups.empty());
        // Reads the label from the superblock copy in block at. dumpe2fs needs the block size
        // along with the number to find the copy, and -h limits the output to the superblock.
        const auto copyLabel = [&](std::uint64_t at) {
            const std::string text = Dumpe2fs("-o superblock=" + std::to_string(at) + " -o blocksize=" +
                                              std::to_string(c.block) + " -h " + shell_quote(image));
            std::smatch m;
            return std::regex_search(text, m, std::regex(R"(Filesystem volume name:\s*(.*)\n)")) ? std::string(m[1])
                                                                                                : std::string("?");
        };
        EXPECT_EQ(copyLabel(backups[0]), "<none>");
        r = RunRsz("bootsector " + shell_quote(image));
        ASSERT_EQ(r.status, 0) << r.output;
        for (std::uint64_t at : backups) EXPECT_EQ(copyLabel(at), "Zwölf Bytes und") << at;
        EXPECT_EQ(run_captured("e2fsck -fn " + shell_quote(image), &out), 0) << out;

        ASSERT_EQ(wipertest::run_command("rm -f " + shell_quote(copy)), 0);
        r = RunRsz("stream " + shell_quote(image) + " " + shell_quote(copy));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(run_captured("e2fsck -fn " + shell_quote(copy), &out), 0) << out;
        Manifest copied;
        ASSERT_EQ(wipertest::mount_manifest(Ext(copy, dir), &copied), "");
        // The manifest was taken before the label changed; it still has to match, since neither
        // label nor bootsector may touch the files.
        EXPECT_EQ(copied.comparable(), written.comparable());
    }
}

}  // namespace ext2_written_test
