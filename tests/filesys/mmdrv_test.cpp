// mmdrv on loop devices and disc images: removable disks holding FAT
// volumes (whole disk, first primary, only a logical partition) judged by
// fsck.fat and mtools, a device held exclusively by someone else, and
// CD-ROM drives through the FUSE stand-in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "device_holders.h"
#include "fat_partition_fixture.h"
#include "loop_device.h"
#include "runtime/file_object.h"
#include "temp_dir.h"

namespace mmdrv_test {

namespace {

using wipertest::have_program;
using wipertest::LoopDevice;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;
using wipertest::TempDir;

// Runs mmdrv through the shell and returns its exit status as text, to compare with "0" or "12".
// Standard error is joined to the output, so an exact comparison of the output also fails on an
// unexpected message. The arguments are pasted in as they are: callers quote what needs quoting,
// such as '' for the root and backslashes in drive paths.
std::string mmdrv(const std::string& args, std::string* output)
{
    std::string out;
    const int status = run_captured(std::string(MMDRV_PATH) + " " + args + " 2>&1", &out);
    if (output != nullptr)
        *output = out;
    return std::to_string(status);
}

// Reads to the end of the stream instead of asking for the size, which also suits /proc/mounts. A
// file that can't be opened gives an empty string, not a failure, so a missing file shows only in
// the comparison that follows.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A loop device over an image the test prepared, detached on destruction.
struct Attached {
    explicit Attached(const std::string& image)
    {
        std::string out;
        // losetup prints the chosen device and a newline: "/dev/loop7" with its line end becomes
        // plain "/dev/loop7". When it fails, device stays empty, which callers must check and the
        // destructor takes as nothing to detach.
        if (run_captured("losetup -f --show " + shell_quote(image), &out) == 0)
            device = out.substr(0, out.find('\n'));
    }
    ~Attached()
    {
        if (!device.empty())
            run_command("losetup -d " + shell_quote(device));
    }
    std::string device;
};

// mmdrv reading a script from a pipe, one command at a time.
class Session {
public:
    // One pipe carries commands to the child's standard input and the other brings its standard
    // output back. Standard error goes to the log file instead, so that messages can't mix with
    // the replies Run() reads, and the tests can read the log while mmdrv is still running.
    Session(const std::string& args, const std::string& log)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            // The child must not keep the parent's end of its own input pipe: with a writer left
            // open, closing to_ in Finish() would not give it end of file.
            close(in[1]);
            close(out[0]);
            execl("/bin/sh", "sh", "-c", (std::string(MMDRV_PATH) + " " + args + " script -").c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when the shell could not be started. _exit leaves without running the
            // test program's exit handlers or flushing the stdio buffers the child inherited from
            // it.
            _exit(127);
        }
        // With the child's write end still open here, reading from_ would wait forever after mmdrv
        // had died instead of ending.
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Session() { Finish(); }

    // The command's output and, last, its "= N" line.
    std::string Run(const std::string& line)
    {
        std::fprintf(to_, "%s\n", line.c_str());
        // A stream on a pipe is fully buffered: without the flush the command could stay here
        // while Run() waits for its answer.
        std::fflush(to_);
        std::string out;
        char buffer[4096];
        // Reads up to the status line, or to end of file if mmdrv is gone, in which case the text
        // so far is returned without a "= " line and the caller's comparison fails. A line over
        // 4095 characters arrives in pieces that are joined again.
        while (std::fgets(buffer, sizeof buffer, from_) != nullptr) {
            out += buffer;
            if (std::strncmp(buffer, "= ", 2) == 0)
                break;
        }
        return out;
    }
    // Ends the session and returns mmdrv's exit status, or -1 if a signal ended it, it was not
    // started or its status was already collected. Clearing pid_ makes a second call do nothing,
    // which the destructor relies on after a test has called Finish() itself.
    int Finish()
    {
        if (pid_ <= 0)
            return -1;
        // Closing the command pipe is what tells mmdrv that the script is over, so it must come
        // before waitpid, which would otherwise wait for a child still waiting for commands.
        std::fclose(to_);
        std::fclose(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
};

// Where a case puts its FAT volume in the 64 MiB image. Offsets and sizes count 512-byte sectors,
// and the test turns them into the units of each tool.
struct Layout {
    const char* name;
    const char* table;     // sfdisk input, or none for a whole-disk volume
    std::uint64_t offset;  // the volume's first sector
    std::uint64_t sectors;
};

class RemovableDisk : public ::testing::TestWithParam<Layout> {};

TEST_P(RemovableDisk, DrivePathsReadAndWriteTheVolume)
{
    if (!LoopDevice::unavailable_reason().empty())
        GTEST_SKIP() << LoopDevice::unavailable_reason();
    if (!have_program("mkfs.fat") || !have_program("fsck.fat") || !have_program("mcopy") || !have_program("sfdisk"))
        GTEST_SKIP() << "mkfs.fat, fsck.fat, sfdisk or mtools is missing";
    const Layout& layout = GetParam();
    TempDir dir;
    const std::string image = dir.file("stick.img");
    const std::string q = shell_quote(image);
    ASSERT_EQ(run_command("truncate -s 64M " + q), 0);
    if (layout.table != nullptr) {
        ASSERT_EQ(run_command("printf '" + std::string(layout.table) + "' | sfdisk -q " + q), 0);
    }
    // mkfs.fat takes the offset in sectors but the size in blocks of 1024 bytes, hence the
    // halving: 40000 sectors are 20000 blocks.
    ASSERT_EQ(run_command("mkfs.fat -n STICK --offset=" + std::to_string(layout.offset) + " " + q + " " +
                          std::to_string(layout.sectors / 2) + " >/dev/null"),
              0);
    // mtools wants the volume's position in bytes after @@: sector 2048 becomes 1048576.
    const std::string volume = q + "@@" + std::to_string(layout.offset * 512);
    std::ofstream(dir.file("old.txt")) << "old text\n";
    ASSERT_EQ(run_command("mmd -i " + volume + " ::DIR && mcopy -i " + volume + " " +
                          shell_quote(dir.file("old.txt")) + " ::DIR/OLD.TXT"),
              0);
    std::ofstream(dir.file("new.txt")) << "new text\n";
    {
        // The device is detached at the end of this block, so dd and fsck.fat below see the image
        // after mmdrv and the loop device are done with it.
        Attached loop(image);
        ASSERT_FALSE(loop.device.empty());
        const std::string& device = loop.device;
        std::string out;
        const std::string drive = "--removable " + shell_quote(device) + " ";
        EXPECT_EQ(mmdrv(drive + "ls -l ''", &out), "0");
        EXPECT_EQ(out, "9\t0\tA:\tSTICK\n");
        EXPECT_EQ(mmdrv(drive + "cat 'A:\\DIR\\OLD.TXT'", &out), "0");
        EXPECT_EQ(out, "old text\n");
        // Someone else holding the device when mmdrv lets it go, opened
        // after the put (a holder before it would refuse the write): the
        // writes must reach the image all the same.
        int other = -1;
        {
            Session session(drive, dir.file("put.log"));
            EXPECT_EQ(session.Run("put " + dir.file("new.txt") + " A:\\DIR\\X.TXT"), "= 0\n")
                << read_file(dir.file("put.log"));
            // This handle stays open to the end of the block, through the later commands too.
            // O_CLOEXEC keeps the programs started from here on from inheriting it, so the test
            // itself is the one that holds the device.
            other = open(device.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(other, 0);
            EXPECT_EQ(session.Finish(), 0);
        }
        EXPECT_EQ(mmdrv(drive + "ls 'A:\\DIR\\'", &out), "0");
        EXPECT_EQ(out, "0\tOLD.TXT\n0\tX.TXT\n");
        EXPECT_EQ(mmdrv(drive + "mv 'A:\\DIR\\X.TXT' 'B:\\X.TXT'", &out), "9");
        EXPECT_EQ(mmdrv(drive + "dmnt 'A:\\DIR\\'", &out), "0");
        EXPECT_EQ(mmdrv(drive + "kind 'A:\\DIR\\'", &out), "0");
        EXPECT_EQ(out, "9\n");
        // mtype reads the image file and not the device, while the other handle is still open, so
        // finding the text shows that the writes reached the image.
        EXPECT_EQ(run_captured("mtype -i " + volume + " ::DIR/X.TXT", &out), 0);
        EXPECT_EQ(out, "new text\n");
        close(other);
    }
    std::string listing;
    // fsck.fat reads a volume at the start of a file: cut it out.
    ASSERT_EQ(run_command("dd if=" + q + " of=" + shell_quote(dir.file("vol.img")) + " bs=512 skip=" +
                          std::to_string(layout.offset) + " count=" + std::to_string(layout.sectors) +
                          " status=none"),
              0);
    // With -n fsck.fat only checks and repairs nothing; status 0 means it found no errors in the
    // volume mmdrv wrote to.
    EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(dir.file("vol.img")), &listing), 0) << listing;
}

// The first volume fills the disk: 64 MiB are 131072 sectors. In the last, an extended partition
// (type 5) runs from sector 2048 to the end and the volume is the logical partition inside it at
// 4096, so the primary table has no FAT entry of its own. The doubled backslash leaves an escape
// for the shell's printf to turn into a line break.
INSTANTIATE_TEST_SUITE_P(Layouts, RemovableDisk,
                         ::testing::Values(Layout{"WholeDisk", nullptr, 0, 131072},
                                           Layout{"FirstPrimary", "label: dos\\n2048,40000,6\\n", 2048, 40000},
                                           Layout{"OnlyLogical", "label: dos\\n2048,,5\\n4096,40000,6\\n", 4096,
                                                  40000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeldDevice, RefusesWritesAndStaysUnchanged)
{
    if (!LoopDevice::unavailable_reason().empty())
        GTEST_SKIP() << LoopDevice::unavailable_reason();
    if (!have_program("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is missing";
    TempDir dir;
    LoopDevice loop(dir.file("held.img"), 32 << 20);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(run_command("mkfs.fat -n HELD " + shell_quote(loop.device()) + " >/dev/null"), 0);
    // Taken before the device is claimed, and compared whole at the end: a refused put may not
    // change a byte, not even in the FAT or the boot sector.
    const std::string before = read_file(loop.image());
    // The kernel holds a mounted device this way.
    const int holder = open(loop.device().c_str(), O_RDONLY | O_EXCL);
    ASSERT_GE(holder, 0);
    std::ofstream(dir.file("x.txt")) << "x\n";
    std::string out;
    const std::string drive = "--removable " + shell_quote(loop.device()) + " ";
    EXPECT_EQ(mmdrv(drive + "put " + shell_quote(dir.file("x.txt")) + " 'A:\\X.TXT'", &out), "12") << out;
    EXPECT_EQ(mmdrv(drive + "label 'A:\\'", &out), "0");
    EXPECT_EQ(out, "HELD\n");
    close(holder);
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print two images of 32 MiB on a
    // mismatch.
    EXPECT_TRUE(read_file(loop.image()) == before);
}

// The FAT partition on a loop device of the test's own, as a parameterised test.
template <class Param>
using FatPartitionTest = wipertest::FatPartitionFixture<::testing::TestWithParam<Param>>;

// A FAT partition mounted read-write through FUSE: the daemon opens the
// partition without claiming it, so the disk opens for writing all the same.
// A file put onto its drive must be refused, naming the daemon, with not one
// sector written; unmounted, the same put goes through.
class FuseMountedPartition : public FatPartitionTest<file_type> {
protected:
    void SetUp() override
    {
        if (const std::string reason = LoopDevice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no /dev/fuse";
        for (const char* tool : {"sfdisk", "partx", "mkfs.fat", "mknod", "fusefat", "pgrep", "mtype"})
            if (!have_program(tool))
                GTEST_SKIP() << tool << " is not installed";
        MakeFatPartition("FUSED");
        // A skip or a fatal failure inside MakeFatPartition() returns from that function only, so
        // it has to be looked for here before there is anything to mount.
        if (IsSkipped() || HasFatalFailure())
            return;
        Mount();
    }
    // mmdrv with the loop device as the case's drive.
    std::string Mmdrv(const std::string& command, std::string* out)
    {
        const std::string device = shell_quote(loop_->device());
        const std::string drive = GetParam() == ft_volume
                                      ? "WIPER_DISKS=" + device + " " + MMDRV_PATH + " --disks "
                                      : std::string(MMDRV_PATH) + " --removable " + device + " ";
        return std::to_string(run_captured(drive + command + " 2>&1", out));
    }
    std::string Put(std::string* out)
    {
        std::ofstream(dir_.file("x.txt")) << "x\n";
        return Mmdrv("put " + shell_quote(dir_.file("x.txt")) + " '" + Letter() + ":\\X.TXT'", out);
    }
    static std::string Letter() { return GetParam() == ft_volume ? "C" : "A"; }
};

TEST_P(FuseMountedPartition, PutIsRefusedNamingTheDaemonAndWritesNothing)
{
    // Both are taken after SetUp() has mounted the volume, so what the mount itself wrote doesn't
    // count. The sector count catches a write that puts back the same bytes, which the comparison
    // of images would miss.
    const std::string image = read_file(loop_->image());
    const std::string written = wipertest::WrittenSectors(loop_->device());
    std::string out;
    EXPECT_EQ(Put(&out), "12") << out;
    // "/dev/loop7" gives "loop7", and the message must name the partition node /dev/loop7p1, not
    // the whole device. The process number between the two texts isn't known here, so they are
    // looked for separately.
    const std::string name = loop_->device().substr(loop_->device().rfind('/') + 1);
    EXPECT_NE(out.find("refused: The volume was not written: the program fusefat (process "), std::string::npos)
        << out;
    EXPECT_NE(out.find(") holds /dev/" + name + "p1 open"), std::string::npos) << out;
    EXPECT_EQ(wipertest::WrittenSectors(loop_->device()), written);
    EXPECT_TRUE(read_file(loop_->image()) == image);

    // Reading stays allowed, and once the daemon is gone the same put lands.
    EXPECT_EQ(Mmdrv("ls -l ''", &out), "0");
    EXPECT_EQ(out, std::to_string(GetParam()) + "\t0\t" + Letter() + ":\tFUSED\n");
    Unmount();
    EXPECT_EQ(Put(&out), "0") << out;
    EXPECT_EQ(run_captured("mtype -i " + shell_quote(loop_->image()) + "@@1M ::X.TXT", &out), 0) << out;
    EXPECT_EQ(out, "x\n");
}

// A partition of a disk of the disk-access layer, and a removable disk read
// from its first primary partition.
INSTANTIATE_TEST_SUITE_P(Drives, FuseMountedPartition, ::testing::Values(ft_volume, ft_removable),
                         [](const auto& info) { return std::string(info.param == ft_volume ? "Disks" : "Removable"); });

// The FAT partition held by a use no descriptor of the device shows (a
// mapping, a node on an overlay mount, a second loop device over the image
// file), or, with the image left with another name only (the one its loop
// device was set up by deleted), held open or mapped by that name or shown
// by a second loop device over it, held open or mounted through FUSE: a put
// onto its drive is refused naming the holder, with not one sector
// written; released, the same put writes inside the partition only.
struct Holding {
    wipertest::DeviceHolder::Kind kind;
    bool renamed = false;         // the image known by another name only
    const char* mount_type = "";  // second_loop: "fusefat" mounts its partition
};
using HolderCase = std::tuple<file_type, Holding>;

// SetUp() only makes the partition. The test body takes the hold, since it must first give the
// image its other name, and keeps both objects in members so that TearDown() lets them go even
// when an assertion ends the test early.
class HeldPartition : public FatPartitionTest<HolderCase> {
protected:
    void SetUp() override
    {
        if (const std::string reason = LoopDevice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
        if (const std::string reason = wipertest::DeviceHolder::unavailable_reason(Case().kind); !reason.empty())
            GTEST_SKIP() << reason;
        for (const char* tool : {"sfdisk", "partx", "mkfs.fat", "mknod", "mtype"})
            if (!have_program(tool))
                GTEST_SKIP() << tool << " is not installed";
        if (*Case().mount_type != '\0' && (access("/dev/fuse", R_OK | W_OK) != 0 || !have_program("fusefat")))
            GTEST_SKIP() << "no FUSE or no fusefat";
        MakeFatPartition("HELD");
    }
    void TearDown() override
    {
        // The holder goes first, as it may have the image open or a loop device over it, then the
        // other name, and last comes the base class's own clean-up.
        holder_.reset();
        renamed_.reset();
        FatPartitionTest<HolderCase>::TearDown();
    }
    static const Holding& Case() { return std::get<1>(GetParam()); }
    std::string Put(std::string* out)
    {
        std::ofstream(dir_.file("x.txt")) << "x\n";
        const std::string device = shell_quote(loop_->device());
        const bool volume = std::get<0>(GetParam()) == ft_volume;
        const std::string drive = volume ? "WIPER_DISKS=" + device + " " + MMDRV_PATH + " --disks "
                                         : std::string(MMDRV_PATH) + " --removable " + device + " ";
        return std::to_string(run_captured(
            drive + "put " + shell_quote(dir_.file("x.txt")) + " '" + (volume ? "C" : "A") + ":\\X.TXT' 2>&1", out));
    }

    std::unique_ptr<wipertest::ImageUnderOtherName> renamed_;
    std::unique_ptr<wipertest::DeviceHolder> holder_;
};

TEST_P(HeldPartition, PutIsRefusedNamingTheHolderAndWritesNothing)
{
    using Holder = wipertest::DeviceHolder;
    std::string image_name = loop_->image();
    if (Case().renamed) {
        renamed_ = std::make_unique<wipertest::ImageUnderOtherName>(loop_->image(), dir_.file("other-name.img"));
        ASSERT_TRUE(renamed_->ok());
        image_name = renamed_->name();
    }
    // A second loop device is set up over the image under whatever name it has now, so image_name
    // is enough for it. The other kinds hold one path: the image's other name if it was renamed,
    // else the partition node. A renamed mapping holds other-name.img, a plain one partition_.
    const bool by_file = Case().renamed && Case().kind != Holder::second_loop;
    holder_ = std::make_unique<Holder>(Case().kind, dir_.file("holder"), by_file ? image_name : partition_, image_name,
                                       1, Case().mount_type);
    ASSERT_TRUE(holder_->ok());
    const std::string image = read_file(image_name);
    const std::string written = wipertest::WrittenSectors(loop_->device());
    std::string out;
    EXPECT_EQ(Put(&out), "12") << out;
    // What the message must name depends on how the partition is held: the second loop device's
    // own partition, the image by its other name, or the node of the first loop device's
    // partition.
    const std::string held = Case().kind == Holder::second_loop ? holder_->loop_partition()
                             : by_file                          ? image_name
                                                                : "/dev/" + name_ + "p1";
    EXPECT_NE(out.find("(process " + std::to_string(holder_->pid()) + ") holds " + held + " open"), std::string::npos)
        << out;
    EXPECT_EQ(wipertest::WrittenSectors(loop_->device()), written);
    EXPECT_TRUE(read_file(image_name) == image);

    holder_->Release();
    EXPECT_EQ(Put(&out), "0") << out;
    EXPECT_EQ(run_captured("mtype -i " + shell_quote(image_name) + "@@1M ::X.TXT", &out), 0) << out;
    EXPECT_EQ(out, "x\n");
    // Written inside the partition (sectors 2048 to 10239) only.
    const std::string after = read_file(image_name);
    ASSERT_EQ(after.size(), image.size());
    EXPECT_TRUE(after.compare(0, 2048 * 512, image, 0, 2048 * 512) == 0);
    EXPECT_TRUE(after.compare(10240 * 512, std::string::npos, image, 10240 * 512, std::string::npos) == 0);
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldPartition,
                         ::testing::Combine(::testing::Values(ft_volume, ft_removable),
                                            ::testing::Values(Holding{wipertest::DeviceHolder::mapping},
                                                              Holding{wipertest::DeviceHolder::overlay_node},
                                                              Holding{wipertest::DeviceHolder::second_loop},
                                                              Holding{wipertest::DeviceHolder::held_open, true},
                                                              Holding{wipertest::DeviceHolder::mapping, true},
                                                              Holding{wipertest::DeviceHolder::second_loop, true},
                                                              Holding{wipertest::DeviceHolder::second_loop, true,
                                                                      "fusefat"})),
                         [](const auto& info) {
                             // Case names must be unique, and one kind occurs up to three times
                             // per drive, so the suffixes tell them apart: the last holding ends
                             // in MountedByOtherName, the one before it in ByOtherName.
                             const Holding& holding = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param) == ft_volume ? "Disks" : "Removable") +
                                    wipertest::DeviceHolder::name(holding.kind) +
                                    (*holding.mount_type != '\0' ? "Mounted" : "") +
                                    (holding.renamed ? "ByOtherName" : "");
                         });

TEST(HeldDevice, LargeSectorsAreTakenFromTheDevice)
{
    if (!LoopDevice::unavailable_reason().empty())
        GTEST_SKIP() << LoopDevice::unavailable_reason();
    if (!have_program("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is missing";
    TempDir dir;
    // The device is asked for 4096-byte sectors and the volume is formatted to match. No option
    // tells mmdrv the sector size, so the put and the listing depend on what it finds out itself.
    LoopDevice loop(dir.file("big.img"), 64 << 20, 4096);
    ASSERT_TRUE(loop.ok());
    ASSERT_EQ(run_command("mkfs.fat -S 4096 -n BIGSECTORS " + shell_quote(loop.device()) + " >/dev/null"), 0);
    std::ofstream(dir.file("x.txt")) << "x\n";
    std::string out;
    const std::string drive = "--removable " + shell_quote(loop.device()) + " ";
    EXPECT_EQ(mmdrv(drive + "put " + shell_quote(dir.file("x.txt")) + " 'A:\\X.TXT'", &out), "0") << out;
    EXPECT_EQ(mmdrv(drive + "ls -l ''", &out), "0");
    EXPECT_EQ(out, "9\t0\tA:\tBIGSECTORS\n");
}

TEST(Disks, AllowListedPartitionsGetCAndD)
{
    if (!LoopDevice::unavailable_reason().empty())
        GTEST_SKIP() << LoopDevice::unavailable_reason();
    if (!have_program("mkfs.fat") || !have_program("sfdisk"))
        GTEST_SKIP() << "mkfs.fat or sfdisk is missing";
    std::string out;
    EXPECT_EQ(mmdrv("--disks ls ''", &out), "64");
    TempDir dir;
    const std::string image = dir.file("disk.img");
    const std::string q = shell_quote(image);
    // The tables in numbers: 100 MiB are 204800 sectors, so the second partition starts at 2048 +
    // 204800 = 206848. The image has 409600 sectors, which leaves 202752 for it, or 101376 blocks
    // of 1024 bytes, the size given to mkfs.fat.
    ASSERT_EQ(run_command("truncate -s 200M " + q + " && printf 'label: dos\\n2048,100M,c\\n,,c\\n' | sfdisk -q " +
                          q + " && mkfs.fat -n PONE --offset=2048 " + q + " 102400 >/dev/null && " +
                          "mkfs.fat -n PTWO --offset=206848 " + q + " 101376 >/dev/null"),
              0);
    Attached loop(image);
    ASSERT_FALSE(loop.device.empty());
    const std::string& device = loop.device;
    // An attached disk changes nothing by itself: the status is still 64 until the next command
    // names the device in WIPER_DISKS, for that one run.
    EXPECT_EQ(mmdrv("--disks ls -l ''", &out), "64");
    EXPECT_EQ(run_captured("WIPER_DISKS=" + shell_quote(device) + " " + MMDRV_PATH + " --disks ls -l ''", &out), 0);
    EXPECT_EQ(out, "10\t0\tC:\tPONE\n10\t0\tD:\tPTWO\n");
}

std::vector<std::string> mount_points(const std::string& base)
{
    std::string out;
    run_captured("ls " + shell_quote(base), &out);
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string name; std::getline(lines, name);)
        names.push_back(name);
    return names;
}

TEST(CdromDrive, MountsTheDiscAndFollowsASwap)
{
    if (getuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs root and /dev/fuse";
    if (!have_program("fuseiso") || !have_program("genisoimage"))
        GTEST_SKIP() << "fuseiso or genisoimage is missing";
    TempDir dir;
    const std::string base = dir.file("mnt"), cds = dir.file("cdroms");
    ASSERT_EQ(run_command("mkdir -p " + shell_quote(base) + " " + shell_quote(cds) + " " +
                          shell_quote(dir.file("one/DIR/SUB")) + " " + shell_quote(dir.file("two/OTHER"))),
              0);
    std::ofstream(dir.file("one/DIR/SUB/F.TXT")) << "one\n";
    std::ofstream(dir.file("two/OTHER/G.TXT")) << "two\n";
    for (const char* name : {"one", "two"})
        ASSERT_EQ(run_command("genisoimage -quiet -J -R -o " + shell_quote(dir.file(std::string(name) + ".iso")) +
                              " " + shell_quote(dir.file(name))),
                  0);
    // The drive is a link to an image, so a disc is swapped by pointing the link elsewhere. The
    // dangling .hidden entry must not show up as a drive.
    const std::string link = cds + "/cd0";
    ASSERT_EQ(symlink(dir.file("one.iso").c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink("none", (cds + "/.hidden").c_str()), 0);
    const std::string log = dir.file("mounts.log");
    std::string mounted;
    {
        Session session("--fuse-mounts --cdrom-dir " + shell_quote(cds) + " --mount-base " + shell_quote(base), log);
        EXPECT_EQ(session.Run("ls \"\""), "12\tC:\n= 0\n");
        EXPECT_EQ(session.Run("ls C:\\"), "7\tDIR\n= 0\n");
        EXPECT_EQ(session.Run("ls C:\\DIR\\SUB\\"), "0\tF.TXT\n= 0\n");
        const std::vector<std::string> points = mount_points(base);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].rfind("cd_", 0), 0u);
        mounted = base + "/" + points[0];
        // udf first, then iso9660, on a directory of mode 0700.
        const std::string first = read_file(log);
        // Three listings have run by now and the log holds one pair of attempts: the disc stays
        // mounted between commands.
        EXPECT_EQ(first, "mount udf ro,nosuid,nodev,noexec utf8 " + link + " " + mounted + " 0700\nmount iso9660 " +
                             "ro,nosuid,nodev,noexec utf8 " + link + " " + mounted + " 0700\n");

        // A file of the old disc is open: the swapped disc waits for it.
        EXPECT_EQ(session.Run("hold C:\\DIR\\SUB\\F.TXT r"), "= 0\n");
        ASSERT_EQ(unlink(link.c_str()), 0);
        ASSERT_EQ(symlink(dir.file("two.iso").c_str(), link.c_str()), 0);
        // With the old file held, the drive neither shows the old disc nor lists the new one;
        // after the release the same command lists the new disc.
        EXPECT_EQ(session.Run("ls C:\\"), "= 7\n");
        EXPECT_EQ(session.Run("release C:\\DIR\\SUB\\F.TXT"), "= 0\n");
        EXPECT_EQ(session.Run("ls C:\\"), "7\tOTHER\n= 0\n");
        EXPECT_EQ(session.Run("cat C:\\OTHER\\G.TXT"), "two\n= 0\n");
        EXPECT_EQ(session.Run("cchg C:\\"), "1\n= 0\n");
        EXPECT_EQ(mount_points(base).size(), 1u);
        EXPECT_EQ(session.Finish(), 0);
    }
    const std::string all = read_file(log);
    // The second disc is mounted on the same directory, and unmounted at exit.
    EXPECT_NE(all.find("umount " + mounted + " = 0\nmount udf ro,nosuid,nodev,noexec utf8 " + link + " " + mounted),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("mount iso9660 ro,nosuid,nodev,noexec utf8 " + link + " " + mounted + " 0700\numount"),
              std::string::npos)
        << all;
    EXPECT_TRUE(mount_points(base).empty());
    EXPECT_EQ(read_file("/proc/mounts").find(mounted), std::string::npos);
}

}  // namespace

}  // namespace mmdrv_test
