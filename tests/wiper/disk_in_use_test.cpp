// Uses of a chosen partition or disk that the exclusive open does not see,
// each met on the wizard's road and refused before the first write, with
// the user told what holds it: a loop device over the partition with a file
// system mounted on it, a held loop device over the unallocated sectors
// that a partition's wipe writes beside it, a process holding the image file given as the
// disk (also through a path longer than the kernel gives back), a process that closes and reopens the partition all the time, and
// a look that may not see every process, and uses that no descriptor of the
// partition shows, also where the image lies on FUSE. A file held open on a
// file system that no longer answers does not hold up a wipe of an idle
// disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device_holders.h"
#include "fuse_folders.h"
#include "held_open.h"
#include "hung_attr_mount.h"
#include "long_path.h"
#include "loop_device.h"
#include "mounted_volume.h"
#include "partitioned_loop.h"
#include "seeded_bytes.h"
#include "widgets/gallery_run.h"
#include "wiper_run.h"

namespace disk_in_use_test {

using wipertest::Events;
using wipertest::ReadText;
using wipertest::Shell;

constexpr uint64_t kDiskBytes = 16 << 20;
constexpr uint64_t kSector = 512;
const char kTable[] = "label: dos\n2048,8192,83\n10240,8192,83\n18432,8192,83\n";
// Where partitions 1 to 3 of the table lie, in sectors.
constexpr uint64_t kFirstOf[] = {0, 2048, 10240, 18432};
constexpr uint64_t kPartitionSectors = 8192;
// Where a wipe of partition 1 starts: the free space before it ends on a
// cylinder's end (1008 sectors), and the sectors up to the partition belong
// to nobody.
constexpr uint64_t kPartition1WipeFrom = 2016;

class DiskInUse : public wipertest::PartitionedLoop {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        for (const char* tool : {"sfdisk", "partx", "mknod", "losetup"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    }

    // Wipes partition `number` through the wizard and judges the result: the
    // partition all 0xFF, every other byte of the image as before. (Before
    // partition 1 only the table is judged: the gap up to it is no
    // partition's, and what a wipe of the partition does with its last
    // sectors is not this test's question.) With `from`, the wipe must
    // start exactly at that sector, and everything before it is judged.
    void WipeAndJudge(const std::string& disks, const std::string& image, int number, uint64_t from = 0,
                      const std::string& environment = "") {
        const std::string before = ReadText(image);
        Events wipe = RoadToPartition(number);
        wipe.key("Return").line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
        wipe.line("dump " + dir.file("final")).key("Return");
        const auto run = wipertest::RunWiper(dir, disks, wipe, wipertest::kScreen, "", environment);
        EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("final")), wipertest::kFinalDialog, true), 1)
            << ReadText(dir.file("final"));
        EXPECT_EQ(run.status, 0) << run.out;
        const std::string after = ReadText(image);
        ASSERT_EQ(after.size(), before.size());
        const uint64_t end = (kFirstOf[number] + kPartitionSectors) * kSector;
        const uint64_t first = from != 0 ? from * kSector : kFirstOf[number] * kSector;
        EXPECT_EQ(after.find_first_not_of('\xff', first), end) << "partition " << number << " not all wiped";
        const uint64_t judged = number == 1 && from == 0 ? kSector : first;
        EXPECT_EQ(FirstDifference(after.substr(0, judged), before.substr(0, judged)), judged) << "before the partition";
        EXPECT_EQ(FirstDifference(after.substr(end), before.substr(end)), after.size() - end) << "after it";
    }
    // Where two texts of one size first differ; their size when nowhere.
    static size_t FirstDifference(const std::string& a, const std::string& b) {
        size_t i = 0;
        while (i < a.size() && a[i] == b[i]) ++i;
        return i;
    }

    // The refusal dumped by RefusedRoad, checked to hold every one of `texts`.
    void ExpectRefusal(const std::vector<std::string>& texts) {
        const std::string refusal = ReadText(dir.file("refusal"));
        EXPECT_NE(refusal.find("Disk 1 cannot be written, so nothing was wiped"), std::string::npos) << refusal;
        for (const std::string& text : texts)
            EXPECT_NE(refusal.find(text), std::string::npos) << text << "\n" << refusal;
        EXPECT_EQ(widgettest::CountWindows(refusal, "FXQDaPendingDialog", true), 0) << refusal;
        EXPECT_EQ(widgettest::CountWindows(ReadText(dir.file("after")), wipertest::kFinalDialog, true), 0);
    }
};

// ext2 on a loop device set up over partition 1: the loop device uses
// the partition, and its file system would write its superblock back into
// a wiped range.
TEST_F(DiskInUse, ALoopDeviceOverThePartitionWithAMountedFileSystem) {
    if (auto reason = wipertest::ext_mount_unavailable(); !reason.empty()) GTEST_SKIP() << reason;
    for (const char* tool : {"mkfs.ext2", "fsfreeze"})
        if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string numbers = ReadText("/sys/block/" + name + "/" + name + "p1/dev");
    const auto colon = numbers.find(':');
    ASSERT_NE(colon, std::string::npos);
    const std::string first = dir.file("partition1");
    ASSERT_EQ(Shell("mknod " + first + " b " + numbers.substr(0, colon) + " " + numbers.substr(colon + 1)), 0);
    const auto over = wipertest::run_output("losetup -f --show " + first + " 2>/dev/null");
    ASSERT_EQ(over.status, 0);
    ASSERT_EQ(over.lines.size(), 1u);
    const std::string loop_over = over.lines.front();
    // Taken down in this order however the test ends.
    struct Stack {
        std::string loop_over, mount_point;
        bool mounted = false, frozen = false;
        void TakeDown() {
            if (frozen) Shell("fsfreeze -u " + mount_point);
            if (mounted) ::umount(mount_point.c_str());
            if (!loop_over.empty()) Shell("losetup -d " + loop_over);
            frozen = mounted = false;
            loop_over.clear();
        }
        ~Stack() { TakeDown(); }
    } stack{loop_over, dir.file("mnt")};
    const std::string& mount_point = stack.mount_point;
    ASSERT_EQ(Shell("mkfs.ext2 -q " + loop_over), 0);
    ASSERT_EQ(Shell("mkdir -p " + mount_point + " && mount -t ext2 " + loop_over + " " + mount_point), 0);
    stack.mounted = true;
    ASSERT_EQ(Shell("echo kept > " + mount_point + "/file && sync"), 0);
    // Mounted read-write but quiet: nothing of its own reaches the disk
    // while the wiper runs, so every written sector counts.
    ASSERT_EQ(Shell("fsfreeze -f " + mount_point), 0);
    stack.frozen = true;

    const std::string image_before = wipertest::ImageHash(loop->image());
    const std::string written_before = wipertest::WrittenSectors(loop->device());
    const auto run = wipertest::RunWiper(dir, loop->device(), RefusedRoad(1));
    ExpectRefusal({loop_over + " is mounted at " + mount_point + " (ext2)."});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(wipertest::WrittenSectors(loop->device()), written_before);
    EXPECT_EQ(wipertest::ImageHash(loop->image()), image_before);

    // The loop device gone, the partition is wiped as any other.
    stack.TakeDown();
    WipeAndJudge(loop->device(), loop->image(), 1);
}

// A loop device over sectors 2016 to 2047, just before partition 1, held
// open by another program. The partition's own sectors start at 2048, but
// its wipe writes the unallocated sectors before it too: refused, nothing
// written. Without the program the wipe writes exactly its range.
TEST_F(DiskInUse, ALoopDeviceOverTheSectorsBeforeThePartitionThatItsWipeWrites) {
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    // Noise after the table, so that every sector written shows.
    {
        const std::vector<uint8_t> noise = wipertest::seeded_bytes(kDiskBytes - kSector, 2016);
        const int fd = ::open(loop->device().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const bool written = ::pwrite(fd, noise.data(), noise.size(), kSector) == static_cast<ssize_t>(noise.size());
        EXPECT_EQ(::fsync(fd), 0);
        ::close(fd);
        ASSERT_TRUE(written);
    }
    wipertest::LoopOverRange beside(loop->device(), kPartition1WipeFrom * kSector, 32 * kSector);
    ASSERT_TRUE(beside.ok());
    wipertest::HeldOpen program(beside.device(), O_RDONLY);
    ASSERT_TRUE(program.opened());

    const std::string image_before = wipertest::ImageHash(loop->image());
    const std::string written_before = wipertest::WrittenSectors(loop->device());
    const auto run = wipertest::RunWiper(dir, loop->device(), RefusedRoad(1));
    ExpectRefusal({"(process " + std::to_string(program.pid()) + ") holds " + beside.device() + " open."});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(wipertest::WrittenSectors(loop->device()), written_before);
    EXPECT_EQ(wipertest::ImageHash(loop->image()), image_before);

    program.Release();
    beside.Detach();
    WipeAndJudge(loop->device(), loop->image(), 1, kPartition1WipeFrom);
}

// A virtual machine running from the image file given as the disk: it
// holds the file, no device.
TEST_F(DiskInUse, AnImageFileHeldOpenByAnotherProcess) {
    const std::string image = dir.file("machine.img");
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << wipertest::kOnesAlgorithm;
    std::ofstream(dir.file("table")) << kTable;
    ASSERT_EQ(Shell("truncate -s " + std::to_string(kDiskBytes) + " " + image + " && sfdisk -q " + image + " < " +
                    dir.file("table")),
              0);
    wipertest::HeldOpen machine(image, O_RDWR);
    ASSERT_TRUE(machine.opened());
    const std::string before = wipertest::ImageHash(image);
    const auto run = wipertest::RunWiper(dir, image, RefusedRoad(2));
    ExpectRefusal({"(process " + std::to_string(machine.pid()) + ") holds " + image + " open."});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(wipertest::ImageHash(image), before);

    machine.Release();
    WipeAndJudge(image, image, 2);
}

// The same machine reaching its image through a path of 4,096 bytes
// (nested folders), longer than the kernel gives back as the descriptor's
// name: refused all the same, the image named, nothing written.
TEST_F(DiskInUse, AnImageFileHeldThroughAPathLongerThanTheKernelGivesBack) {
    const std::string image = dir.file("machine.img");
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary) << wipertest::kOnesAlgorithm;
    std::ofstream(dir.file("table")) << kTable;
    ASSERT_EQ(Shell("truncate -s " + std::to_string(kDiskBytes) + " " + image + " && sfdisk -q " + image + " < " +
                    dir.file("table")),
              0);
    // Beside the run's folder, which the wizard's file pages may list.
    wipertest::TempDir elsewhere;
    wipertest::LongPathLink link(elsewhere.path(), image);
    ASSERT_TRUE(link.ok());
    wipertest::HeldThroughLongPath machine(link, false);
    ASSERT_TRUE(machine.held());
    const std::string before = wipertest::ImageHash(image);
    const auto run = wipertest::RunWiper(dir, image, RefusedRoad(2));
    ExpectRefusal({"(process " + std::to_string(machine.pid()) + ") holds " + image + " open."});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(wipertest::ImageHash(image), before);
}

// Open 30 ms, closed 3 ms, over and over: refused every time. The partition
// right after it is wiped all the same.
TEST_F(DiskInUse, AProcessThatClosesAndReopensThePartitionHoldsIt) {
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string image_before = wipertest::ImageHash(loop->image());
    wipertest::FlickeringOpen flicker(partition, O_RDONLY, 30, 3);
    ASSERT_TRUE(flicker.running());
    for (int run_number = 0; run_number < 10; ++run_number) {
        SCOPED_TRACE("run " + std::to_string(run_number));
        const auto run = wipertest::RunWiper(dir, loop->device(), RefusedRoad(2));
        ExpectRefusal({"(process " + std::to_string(flicker.pid()) + ") holds /dev/" + name + "p2 open."});
        EXPECT_EQ(run.status, 3) << run.out;
        if (HasFailure()) break;
    }
    EXPECT_EQ(wipertest::ImageHash(loop->image()), image_before);
    WipeAndJudge(loop->device(), loop->image(), 3);
}

// Partition 2 used where no descriptor of it shows: a second loop device
// over the image (through a hard link) with the partition's ext2 mounted
// read-only, a program that mapped the partition and closed it, and one
// holding open a node of it on an overlay mount. Then the image left with
// another name only, the one its loop device was set up by deleted: a
// program holding it open or mapping it by the other name, and a second
// loop device over that name, held open or with the partition mounted.
// Each is refused before the first write; released, the partition is wiped
// as any other.
TEST_F(DiskInUse, UsesThatNoDescriptorOfThePartitionShows) {
    using Holder = wipertest::DeviceHolder;
    for (Holder::Kind kind : {Holder::second_loop, Holder::mapping, Holder::overlay_node, Holder::held_open})
        if (auto reason = Holder::unavailable_reason(kind); !reason.empty()) GTEST_SKIP() << reason;
    if (auto reason = wipertest::ext_mount_unavailable(); !reason.empty()) GTEST_SKIP() << reason;
    if (!wipertest::have_program("mkfs.ext2")) GTEST_SKIP() << "mkfs.ext2 is not installed";
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    struct Row {
        Holder::Kind kind;
        bool renamed;            // the image known by another name only
        const char* mount_type;  // second_loop: mounted, or held open with none
    };
    const Row rows[] = {
        {Holder::second_loop, false, "ext2"}, {Holder::mapping, false, ""}, {Holder::overlay_node, false, ""},
        {Holder::held_open, true, ""},        {Holder::mapping, true, ""},  {Holder::second_loop, true, ""},
        {Holder::second_loop, true, "ext2"},
    };
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(Holder::name(r.kind)) + (r.renamed ? " by the other name" : "") + " " + r.mount_type);
        // A wipe ends the file system that a mount needs.
        if (*r.mount_type != '\0') {
            ASSERT_EQ(Shell("mkfs.ext2 -q " + partition + " && sync"), 0);
        }
        std::unique_ptr<wipertest::ImageUnderOtherName> renamed;
        if (r.renamed) {
            renamed = std::make_unique<wipertest::ImageUnderOtherName>(loop->image(), dir.file("other-name.img"));
            ASSERT_TRUE(renamed->ok());
        }
        const std::string image = r.renamed ? renamed->name() : loop->image();
        const std::string held = r.renamed && r.kind != Holder::second_loop ? image : partition;
        Holder holder(r.kind, dir.file("holder" + std::to_string(++row)), held, image, 2, r.mount_type);
        ASSERT_TRUE(holder.ok());
        const std::string held_as = r.kind == Holder::second_loop ? holder.loop_partition()
                                    : r.renamed                   ? image
                                                                  : "/dev/" + name + "p2";
        const std::string use = !holder.mount_point().empty()
                                    ? held_as + " is mounted at " + holder.mount_point() + " (ext2)."
                                    : "(process " + std::to_string(holder.pid()) + ") holds " + held_as + " open.";
        const std::string image_before = wipertest::ImageHash(image);
        const std::string written_before = wipertest::WrittenSectors(loop->device());
        const auto run = wipertest::RunWiper(dir, loop->device(), RefusedRoad(2));
        ExpectRefusal({use});
        EXPECT_EQ(run.status, 3) << run.out;
        EXPECT_EQ(wipertest::WrittenSectors(loop->device()), written_before);
        EXPECT_EQ(wipertest::ImageHash(image), image_before);
        holder.Release();
        WipeAndJudge(loop->device(), image, 2);
        if (HasFailure()) break;
    }
}

// The disk a loop device over an image file on NTFS through ntfs-3g
// (FUSE), which the kernel knows by the daemon's answers only, the file
// held open by another program through a second hard link: refused, the
// program named, the image unchanged. Released, partition 2 is wiped.
TEST_F(DiskInUse, AnImageOnFuseUnderTheLoopDeviceHeldByAnotherName) {
    if (auto reason = wipertest::NtfsFuseFolder::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    // Beside the run's folder, which the wizard's file pages may list.
    wipertest::TempDir elsewhere;
    wipertest::NtfsFuseFolder ntfs(elsewhere.file("ntfs.img"), elsewhere.file("ntfs"));
    ASSERT_TRUE(ntfs.ok());
    // The loop device goes before the file system under it.
    struct Detach {
        std::function<void()> detach;
        ~Detach() { detach(); }
    } detach{[this] {
        TearDown();
        loop.reset();
    }};
    MakeDisk(kDiskBytes, kTable, ntfs.file("disk.img"));
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string link = ntfs.file("link.img");
    ASSERT_EQ(::link(loop->image().c_str(), link.c_str()), 0);
    wipertest::HeldOpen holder(link, O_RDWR);
    ASSERT_TRUE(holder.opened());
    const std::string image_before = wipertest::ImageHash(loop->image());
    const auto run = wipertest::RunWiper(dir, loop->device(), RefusedRoad(2));
    ExpectRefusal({"(process " + std::to_string(holder.pid()) + ") holds " + loop->image() + " open."});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(wipertest::ImageHash(loop->image()), image_before);

    holder.Release();
    WipeAndJudge(loop->device(), loop->image(), 2);
}

// Running where it may not read another process's open files, the wiper
// cannot tell whether that process holds the disk: it refuses, and says to
// run as root. (A test's own process table stands for such a system.)
TEST_F(DiskInUse, ALookThatCannotSeeEveryProcessRefuses) {
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string proc = dir.file("proc");
    std::filesystem::create_directories(proc + "/4243");
    std::ofstream(proc + "/4243/comm") << "hidden\n";
    std::ofstream(proc + "/4243/fd") << "a process folder that cannot be listed\n";
    const std::string image_before = wipertest::ImageHash(loop->image());
    const auto run =
        wipertest::RunWiper(dir, loop->device(), RefusedRoad(2), wipertest::kScreen, "", "WIPER_PROC=" + proc);
    ExpectRefusal({"cannot tell whether one of them uses the disk. Run the program as root"});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(wipertest::ImageHash(loop->image()), image_before);
}

// One file held open on a file system that stops answering for it: the
// look at who uses the disk never asks that file system, so the road runs
// as it does without it (that file system would hold each question 30 s).
TEST_F(DiskInUse, AFileSystemThatDoesNotAnswerHoldsUpNothing) {
    if (auto reason = wipertest::HungAttrMount::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    // Beside the run's folder, which the wizard's file pages may list.
    wipertest::TempDir elsewhere;
    wipertest::HungAttrMount hung(elsewhere.file("hung"));
    ASSERT_TRUE(hung.ok());
    wipertest::HeldOpen holder(hung.file(), O_RDONLY);
    ASSERT_TRUE(holder.opened());
    hung.Hang();
    const auto start = std::chrono::steady_clock::now();
    WipeAndJudge(loop->device(), loop->image(), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
}

// A loop device over a file of a FUSE file system in a mount namespace of
// its own, whose daemon stops answering: asking the kernel what that loop
// device shows would hold each look 30 s. A wipe of another disk runs as
// it does without it.
TEST_F(DiskInUse, ALoopDeviceOnAFileSystemThatDoesNotAnswerHoldsUpNothing) {
    if (auto reason = wipertest::HungLoopElsewhere::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    wipertest::TempDir elsewhere;
    wipertest::HungLoopElsewhere hung(elsewhere.file("hung"));
    ASSERT_TRUE(hung.ok());
    hung.Hang();
    const auto start = std::chrono::steady_clock::now();
    WipeAndJudge(loop->device(), loop->image(), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
}

// A busy machine runs the process that asks the disk's loop status late
// (here: no answer is waited for). The loop device's file lies where its
// name can be looked at without waiting: the partition is wiped, not
// refused as a disk that cannot be told about.
TEST_F(DiskInUse, ALoopDeviceWhoseStatusComesLateIsWiped) {
    MakeDisk(kDiskBytes, kTable);
    if (IsSkipped() || HasFatalFailure()) return;
    WipeAndJudge(loop->device(), loop->image(), 2, 0, "WIPER_LOOP_STATUS_MS=0");
}

}  // namespace disk_in_use_test
