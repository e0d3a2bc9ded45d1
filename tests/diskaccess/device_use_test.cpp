// Whether the system uses a disk by other means than the program: small
// kernel tables written by the test (mount table, swaps, the block class
// folder, a process folder) describe the test's own loop device and its
// partition, and each kind of use is found or not. Last, the real tables
// with a real second process holding the device open.
#include "diskaccess/device_use.h"
#include "disk/device_use_tables.h"

#include "device_holders.h"
#include "fuse_folders.h"
#include "held_open.h"
#include "hung_attr_mount.h"
#include "long_path.h"
#include "loop_device.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace device_use_test {

namespace {

constexpr std::uint64_t kDiskBytes = 16 << 20;
// The fixture's partition 1: sectors 2048 to 10239 of the disk.
constexpr std::uint64_t kPartFirst = 2048 * 512;
constexpr std::uint64_t kPartBytes = 8192 * 512;

void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

std::string Numbers(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

class DeviceUse : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), kDiskBytes);
        ASSERT_TRUE(loop->ok());
        struct stat st {};
        ASSERT_EQ(::stat(loop->device().c_str(), &st), 0);
        disk = st.st_rdev;
        name = loop->device().substr(loop->device().rfind('/') + 1);
        // A number no device of this machine has, for the partition: the
        // tables name it, and a node of the test's own stands for it.
        part = makedev(major(disk), 0xfffff);
        part_node = dir.file("part1");
        ASSERT_EQ(::mknod(part_node.c_str(), S_IFBLK | 0600, part), 0);
        sources.mountinfo = dir.file("mountinfo");
        sources.swaps = dir.file("swaps");
        sources.block_class = dir.file("block");
        sources.proc = dir.file("proc");
        sources.self_pid = 1000;
        Write(sources.mountinfo, "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n");
        Write(sources.swaps, "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
        Write(block(name + "/dev"), Numbers(disk) + "\n");
        Write(block(name + "/" + name + "p1/dev"), Numbers(part) + "\n");
        Write(block(name + "/" + name + "p1/partition"), "1\n");
        Write(block(name + "/" + name + "p1/start"), "2048\n");
        Write(block(name + "/" + name + "p1/size"), "8192\n");
        std::filesystem::create_directories(block(name + "/holders"));
        std::filesystem::create_directories(block(name + "/" + name + "p1/holders"));
        Write(sources.proc + "/1000/comm", "wiper\n");
        std::filesystem::create_directories(sources.proc + "/1000/fd");
    }
    std::string block(const std::string& rest) const { return sources.block_class + "/" + rest; }
    da_device_use Find(std::uint64_t first = 0, std::uint64_t count = 0) const {
        return da_find_device_use(loop->device(), first, count, sources);
    }
    std::string Part() const { return "/dev/" + name + "p1"; }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
    dev_t disk = 0, part = 0;
    std::string name, part_node;
    da_device_use_sources sources;
};

TEST_F(DeviceUse, NothingOfTheDiskInTheTablesIsNoUse) {
    EXPECT_FALSE(Find());
    EXPECT_FALSE(Find(kPartFirst, kPartBytes));
}

TEST_F(DeviceUse, AMountOfThePartitionByNumberOrBySourceMakesItAndTheDiskInUse) {
    struct Case {
        const char* what;
        std::string line;
        const char* fs;
    };
    const Case cases[] = {
        {"the kernel's mount", "40 22 " + Numbers(part) + " / /mnt/a\\040b rw - ext2 /dev/whatever rw\n", "ext2"},
        {"a FUSE block mount", "41 22 0:77 / /mnt/a\\040b rw shared:1 - fuseblk " + part_node + " rw\n", "fuseblk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(sources.mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + c.line);
        for (const auto& range : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {kPartFirst + 4096, 512}}) {
            const da_device_use use = Find(range.first, range.second);
            EXPECT_EQ(use.kind, da_device_use::mounted);
            EXPECT_EQ(use.device, Part());
            EXPECT_EQ(use.where, "/mnt/a b");
            EXPECT_EQ(use.fs_type, c.fs);
        }
        // Sectors of the disk outside the partition are free to write.
        EXPECT_FALSE(Find(kPartFirst + kPartBytes, 4096));
        EXPECT_FALSE(Find(0, kPartFirst));
    }
}

TEST_F(DeviceUse, SwapAHolderAndAnotherProcessAreUses) {
    Write(sources.swaps, "Filename\tType\tSize\tUsed\tPriority\n" + part_node + "\tpartition\t4092\t0\t-2\n");
    da_device_use use = Find();
    EXPECT_EQ(use.kind, da_device_use::swap);
    EXPECT_EQ(use.device, Part());
    Write(sources.swaps, "Filename\tType\tSize\tUsed\tPriority\n");

    std::filesystem::create_directories(block(name + "/" + name + "p1/holders/dm-3"));
    use = Find(kPartFirst, kPartBytes);
    EXPECT_EQ(use.kind, da_device_use::held);
    EXPECT_EQ(use.device, Part());
    EXPECT_EQ(use.where, "/dev/dm-3");
    std::filesystem::remove(block(name + "/" + name + "p1/holders/dm-3"));

    // A daemon holding the partition open, and the program holding the whole
    // disk: only the daemon counts.
    Write(sources.proc + "/4242/comm", "fusefat\n");
    std::filesystem::create_directories(sources.proc + "/4242/fd");
    std::filesystem::create_symlink("/dev/null", sources.proc + "/4242/fd/0");
    std::filesystem::create_symlink(part_node, sources.proc + "/4242/fd/3");
    std::filesystem::create_symlink(loop->device(), sources.proc + "/1000/fd/7");
    use = Find();
    EXPECT_EQ(use.kind, da_device_use::open);
    EXPECT_EQ(use.device, Part());
    EXPECT_EQ(use.where, "fusefat");
    EXPECT_EQ(use.pid, 4242);
    EXPECT_FALSE(Find(kPartFirst + kPartBytes, 4096)) << "the daemon's partition is not in this range";
    std::filesystem::remove(sources.proc + "/4242/fd/3");
    EXPECT_FALSE(Find()) << "the program's own descriptor is no use";
}

// A loop device over bytes 4096 to 12287 of the partition, and a second
// loop device over the first: a mount of the second uses that part of the
// partition and nothing else of the disk.
TEST_F(DeviceUse, LoopDevicesOverThePartitionAndOverThoseCarryTheirUses) {
    const dev_t over_part = makedev(7, 0xffff0), over_loop = makedev(7, 0xffff1);
    Write(block("loop90/dev"), Numbers(over_part) + "\n");
    Write(block("loop90/size"), "16\n");
    Write(block("loop90/loop/backing_file"), part_node + "\n");
    Write(block("loop90/loop/offset"), "4096\n");
    Write(block("loop91/dev"), Numbers(over_loop) + "\n");
    Write(block("loop91/size"), "16\n");
    Write(block("loop91/loop/backing_file"), "/dev/loop90\n");
    Write(block("loop91/loop/offset"), "0\n");
    Write(sources.mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 " + Numbers(over_loop) +
                                 " / /mnt/l rw - ext2 /dev/loop91 rw\n");
    for (const auto& range : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {kPartFirst, 0}, {kPartFirst + 8192, 512}}) {
        const da_device_use use = Find(range.first, range.second);
        EXPECT_EQ(use.kind, da_device_use::mounted) << range.first;
        EXPECT_EQ(use.device, "/dev/loop91");
        EXPECT_EQ(use.where, "/mnt/l");
    }
    EXPECT_FALSE(Find(kPartFirst, 4096)) << "before what the loop device shows";
    EXPECT_FALSE(Find(kPartFirst + 4096 + 8192, 4096)) << "after it";

    // Swap on the first loop device, and a process holding the second.
    Write(sources.mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    Write(sources.swaps, "Filename\tType\tSize\tUsed\tPriority\n/dev/loop90\tpartition\t4\t0\t-2\n");
    EXPECT_EQ(Find(kPartFirst + 4096, 512).kind, da_device_use::swap);
    Write(sources.swaps, "Filename\tType\tSize\tUsed\tPriority\n");
    Write(sources.proc + "/4242/comm", "qemu\n");
    std::filesystem::create_directories(sources.proc + "/4242/fd");
    std::filesystem::create_symlink("/dev/loop91", sources.proc + "/4242/fd/5");
    const da_device_use use = Find(kPartFirst + 4096, 512);
    EXPECT_EQ(use.kind, da_device_use::open);
    EXPECT_EQ(use.where, "qemu");
    EXPECT_FALSE(Find(kPartFirst, 4096));
}

// A process's mappings as the kernel lists them: anonymous memory and
// files of no interest, a deleted image file known by its device and inode
// numbers (hex device numbers, a blank in the name), and a node on a file
// system the look may not ask, known by its name alone.
TEST_F(DeviceUse, AMappingInTheTablesIsAUseOfTheFileOrDeviceItNames) {
    struct stat image {};
    ASSERT_EQ(::stat(loop->image().c_str(), &image), 0);
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%02x:%02x", major(image.st_dev), minor(image.st_dev));
    Write(sources.proc + "/4244/comm", "mapper\n");
    std::filesystem::create_directories(sources.proc + "/4244/fd");
    const std::string quiet = "00400000-00452000 r-xp 00000000 08:01 1234        /usr/bin/mapper\n"
                              "00651000-00672000 rw-p 00000000 00:00 0           [heap]\n"
                              "7f0000000000-7f0000021000 rw-p 00000000 00:00 0 \n";
    Write(sources.proc + "/4244/maps", quiet);
    EXPECT_FALSE(da_find_device_use(loop->image(), 0, 0, sources));
    EXPECT_FALSE(Find());

    Write(sources.proc + "/4244/maps", quiet + "7f0000100000-7f0000101000 rw-s 00000000 " + numbers + " " +
                                           std::to_string(image.st_ino) + "   /old name.img (deleted)\n");
    da_device_use use = da_find_device_use(loop->image(), 0, 0, sources);
    EXPECT_EQ(use.kind, da_device_use::open);
    EXPECT_EQ(use.device, loop->image());
    EXPECT_EQ(use.pid, 4244);
    EXPECT_FALSE(Find()) << "the loop device does not show this file";

    Write(sources.proc + "/4244/maps", quiet + "7f0000100000-7f0000101000 rw-s 00000000 00:06 99 " + Part() + "\n");
    use = Find(kPartFirst, 512);
    EXPECT_EQ(use.kind, da_device_use::open);
    EXPECT_EQ(use.device, Part());
    EXPECT_FALSE(Find(kPartFirst + kPartBytes, 4096));
}

// Names that hold blanks the kernel writes raw (\f, \v, \r) or escapes
// (\040, \011, \134), or that end as a deleted file's: a FUSE mount of the
// image by such a name, at such a point, and a swap file of such a name are
// each read whole.
TEST_F(DeviceUse, NamesInTheMountTableAndSwapsAreReadWhole) {
    struct Case {
        const char* name;     // the image's other name, as the kernel writes it
        const char* decoded;  // the same, as the file system has it
    };
    const Case cases[] = {
        {"form\ffeed.img", "form\ffeed.img"},
        {"vertical\vtab.img", "vertical\vtab.img"},
        {"carriage\rreturn.img", "carriage\rreturn.img"},
        {"blank\\040and\\011tab\\134.img", "blank and\ttab\\.img"},
        // A real name the kernel's mark of a deleted file would end.
        {"kept\\040(deleted)", "kept (deleted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoded);
        const std::string link = dir.file(c.decoded);
        ASSERT_EQ(::link(loop->image().c_str(), link.c_str()), 0);
        const std::string written = dir.file(c.name);
        Write(sources.mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n41 22 0:80 / /mnt/" + std::string(c.name) +
                                     " rw shared:7 - fuse " + written + " rw,user_id=0\n");
        const da_device_use mount = da_find_device_use(loop->image(), 0, 0, sources);
        EXPECT_EQ(mount.kind, da_device_use::mounted);
        EXPECT_EQ(mount.where, "/mnt/" + std::string(c.decoded));
        EXPECT_EQ(mount.fs_type, "fuse");
        Write(sources.mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        // The kernel pads the name to its column with blanks.
        Write(sources.swaps, "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n" + written +
                                 "                    file\t\t8188\t\t0\t\t-2\n");
        EXPECT_EQ(da_find_device_use(loop->image(), 0, 0, sources).kind, da_device_use::swap);
        Write(sources.swaps, "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
        ::unlink(link.c_str());
    }
}

// A file open on a FUSE-backed file system is asked through the process's
// own link, whatever name it has there: virtiofs as any FUSE file system.
TEST_F(DeviceUse, AFileOpenOnVirtiofsIsAskedThroughTheLink) {
    const std::string other = dir.file("guest-name.img");
    ASSERT_EQ(::link(loop->image().c_str(), other.c_str()), 0);
    for (const char* type : {"fuse.sshfs", "virtiofs"}) {
        SCOPED_TRACE(type);
        Write(sources.mountinfo,
              "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n60 22 0:91 / /mnt/shared rw - " + std::string(type) + " myfs rw\n");
        const std::string process = sources.proc + "/4246";
        Write(process + "/comm", "guest\n");
        std::filesystem::create_directories(process + "/fd");
        Write(process + "/fdinfo/4", "pos:\t0\nflags:\t0100002\nmnt_id:\t60\n");
        std::filesystem::remove(process + "/fd/4");
        std::filesystem::create_symlink(other, process + "/fd/4");
        const da_device_use use = da_find_device_use(loop->image(), 0, 0, sources);
        EXPECT_EQ(use.kind, da_device_use::open);
        EXPECT_EQ(use.pid, 4246);
    }
}

// A process whose mappings cannot be read may map the disk; one that ended
// meanwhile (its mappings gone) maps nothing.
TEST_F(DeviceUse, AProcessWhoseMappingsCannotBeReadMakesTheAnswerUnknown) {
    Write(sources.proc + "/4245/comm", "secret\n");
    std::filesystem::create_directories(sources.proc + "/4245/fd");
    EXPECT_FALSE(Find()) << "no mappings file: the process ended";
    // A folder opens and cannot be read, as the mappings of a process the
    // look may not read.
    std::filesystem::create_directories(sources.proc + "/4245/maps");
    const da_device_use use = Find();
    EXPECT_EQ(use.kind, da_device_use::unknown);
    EXPECT_EQ(use.pid, 4245);
}

// A process folder that cannot be listed may hide a holder: no answer is
// "free" then.
TEST_F(DeviceUse, AProcessWhoseOpenFilesCannotBeListedMakesTheAnswerUnknown) {
    Write(sources.proc + "/4243/comm", "hidden\n");
    Write(sources.proc + "/4243/fd", "not a folder\n");
    const da_device_use use = Find();
    EXPECT_EQ(use.kind, da_device_use::unknown);
    EXPECT_EQ(use.pid, 4243);
    EXPECT_EQ(use.device, loop->device()) << "the answer names what it could not tell about";
    // A use that is certain is named all the same.
    Write(sources.mountinfo, "40 22 " + Numbers(part) + " / /mnt/p rw - ext2 /dev/x rw\n");
    EXPECT_EQ(Find().kind, da_device_use::mounted);
}

TEST_F(DeviceUse, AnImageFileIsInUseThroughItsLoopDeviceOrItsOwnMount) {
    // The image as a disk: the loop device over it shows the file from
    // byte 1 MiB on, so the partition lies 1 MiB further into the file.
    const std::uint64_t offset = 1 << 20;
    Write(block(name + "/loop/backing_file"), loop->image() + "\n");
    Write(block(name + "/loop/offset"), std::to_string(offset) + "\n");
    Write(block(name + "/size"), std::to_string((kDiskBytes - offset) / 512) + "\n");
    Write(sources.mountinfo, "40 22 " + Numbers(part) + " / /mnt/p rw - vfat /dev/x rw\n");
    const da_device_use use = da_find_device_use(loop->image(), offset + kPartFirst, 512, sources);
    EXPECT_EQ(use.kind, da_device_use::mounted);
    EXPECT_EQ(use.device, Part());
    EXPECT_FALSE(da_find_device_use(loop->image(), kPartFirst, 512, sources)) << "before the partition in the file";

    Write(sources.mountinfo, "41 22 0:80 / /mnt/i rw - fuse " + loop->image() + " rw\n");
    const da_device_use whole = da_find_device_use(loop->image(), 0, 0, sources);
    EXPECT_EQ(whole.kind, da_device_use::mounted);
    EXPECT_EQ(whole.device, loop->image());
    EXPECT_EQ(whole.where, "/mnt/i");
}

TEST_F(DeviceUse, TheRealTablesSeeAnotherProcessHoldingTheDiskButNotThisOne) {
    const da_device_use_sources real = da_device_use_sources::from_environment();
    const int own = ::open(loop->device().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    EXPECT_FALSE(da_find_device_use(loop->device(), 0, 0, real));
    wipertest::HeldOpen other(loop->device(), O_RDONLY);
    ASSERT_TRUE(other.opened());
    const pid_t child = other.pid();
    const da_device_use use = da_find_device_use(loop->device(), 0, 0, real);
    other.Release();
    EXPECT_EQ(use.kind, da_device_use::open);
    EXPECT_EQ(use.device, loop->device());
    EXPECT_EQ(use.pid, static_cast<long>(child));
    EXPECT_FALSE(da_find_device_use(loop->device(), 0, 0, real));
    ::close(own);
}

// A device probe or a loop set-up that lost its race opens the device for a
// moment: that is no use of it.
TEST_F(DeviceUse, AProcessThatOpensTheDiskForAMomentDoesNotHoldIt) {
    wipertest::HeldOpen probe(loop->device(), O_RDONLY, 100);
    ASSERT_TRUE(probe.opened());
    const da_device_use use = da_find_device_use(loop->device(), 0, 0, da_device_use_sources::from_environment());
    EXPECT_FALSE(use) << use.where << " " << use.pid;
}

// A virtual machine running from the image: the process holds the file
// itself, no device.
TEST_F(DeviceUse, AProcessHoldingTheImageFileUsesIt) {
    const da_device_use_sources real = da_device_use_sources::from_environment();
    EXPECT_FALSE(da_find_device_use(loop->image(), 0, 0, real));
    wipertest::HeldOpen machine(loop->image(), O_RDWR);
    ASSERT_TRUE(machine.opened());
    const da_device_use use = da_find_device_use(loop->image(), 1 << 20, 512, real);
    EXPECT_EQ(use.kind, da_device_use::open);
    EXPECT_EQ(use.device, loop->image());
    EXPECT_EQ(use.pid, static_cast<long>(machine.pid()));
}

// Users that no descriptor shows, or whose descriptor names the device by a
// node the look may not walk to: a process that mapped the device or the
// image file (asked about itself, or through the loop device over it) and
// closed the descriptor, and one holding open a node of the device on an
// overlay mount. Last, the image file under the loop device left with
// another name only, the one it was set up by deleted: mapped or held open
// by the other name, it is still the file the loop device shows.
TEST_F(DeviceUse, AMappingOrANodeOnAnOverlayMountIsAUse) {
    const da_device_use_sources real = da_device_use_sources::from_environment();
    const std::string other = dir.file("other-name.img");
    struct Case {
        wipertest::DeviceHolder::Kind kind;
        std::string held;    // what the holder maps or holds a node of
        std::string chosen;  // what is asked about
        bool renamed = false;  // the image known as `other` only
    };
    const Case cases[] = {
        {wipertest::DeviceHolder::mapping, loop->device(), loop->device()},
        {wipertest::DeviceHolder::mapping, loop->image(), loop->image()},
        // The file under the loop device: what it maps the device shows.
        {wipertest::DeviceHolder::mapping, loop->image(), loop->device()},
        {wipertest::DeviceHolder::overlay_node, loop->device(), loop->device()},
        {wipertest::DeviceHolder::mapping, other, loop->device(), true},
        {wipertest::DeviceHolder::held_open, other, loop->device(), true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(wipertest::DeviceHolder::name(c.kind)) + " of " + c.held);
        if (auto reason = wipertest::DeviceHolder::unavailable_reason(c.kind); !reason.empty()) GTEST_SKIP() << reason;
        std::unique_ptr<wipertest::ImageUnderOtherName> renamed;
        if (c.renamed) {
            renamed = std::make_unique<wipertest::ImageUnderOtherName>(loop->image(), other);
            ASSERT_TRUE(renamed->ok());
        }
        ASSERT_FALSE(da_find_device_use(c.chosen, 0, 0, real));
        wipertest::DeviceHolder holder(c.kind, dir.file("holder" + std::to_string(++number)), c.held, "", 1);
        ASSERT_TRUE(holder.ok());
        const da_device_use use = da_find_device_use(c.chosen, 1 << 20, 512, real);
        EXPECT_EQ(use.kind, da_device_use::open);
        EXPECT_EQ(use.device, c.held);
        EXPECT_EQ(use.pid, static_cast<long>(holder.pid()));
        holder.Release();
        EXPECT_FALSE(da_find_device_use(c.chosen, 0, 0, real));
    }
}

// A second loop device over the chosen loop device's image file, by the
// file's own name or by a hard link to it (also once the name the chosen
// device was set up by is deleted), showing bytes 1 MiB to 2 MiB of it:
// held open, it uses those bytes of the chosen device, and no others; asked
// about a partition of the chosen device (sectors 2048 to 6143), it uses the
// partition's first MiB.
TEST_F(DeviceUse, AnotherLoopDeviceOverTheSameImageFileIsAUseOfWhatItShows) {
    for (const char* tool : {"losetup", "sfdisk", "partx"})
        if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    const da_device_use_sources real = da_device_use_sources::from_environment();
    ASSERT_EQ(wipertest::run_command("printf 'label: dos\\n2048,4096,83\\n' | sfdisk -q " + loop->device() +
                                     " >/dev/null 2>&1"),
              0);
    if (wipertest::run_command("partx -a " + loop->device()) != 0)
        GTEST_SKIP() << "the kernel gives the loop device no partitions";
    struct Unpartition {
        std::string device;
        ~Unpartition() { wipertest::run_command("partx -d " + device); }
    } unpartition{loop->device()};
    unsigned numbers[2] = {};
    char colon = 0;
    std::ifstream("/sys/block/" + name + "/" + name + "p1/dev") >> numbers[0] >> colon >> numbers[1];
    const std::string partition = dir.file("partition1");
    ASSERT_EQ(::mknod(partition.c_str(), S_IFBLK | 0600, makedev(numbers[0], numbers[1])), 0);
    const std::string link = dir.file("other-name.img");
    ASSERT_EQ(::link(loop->image().c_str(), link.c_str()), 0);
    for (const std::string& name : {loop->image(), link, std::string()}) {
        SCOPED_TRACE(name.empty() ? "the first name deleted" : name);
        std::unique_ptr<wipertest::ImageUnderOtherName> renamed;
        if (name.empty()) {
            renamed = std::make_unique<wipertest::ImageUnderOtherName>(loop->image(), dir.file("last-name.img"));
            ASSERT_TRUE(renamed->ok());
        }
        const auto attached =
            wipertest::run_output("losetup -f --show -o 1048576 --sizelimit 1048576 " +
                                  wipertest::shell_quote(name.empty() ? renamed->name() : name) + " 2>/dev/null");
        ASSERT_EQ(attached.status, 0);
        ASSERT_EQ(attached.lines.size(), 1u);
        const std::string second = attached.lines.front();
        struct Detach {
            std::string device;
            ~Detach() { wipertest::run_command("losetup -d " + device); }
        } detach{second};
        wipertest::HeldOpen holder(second, O_RDONLY);
        ASSERT_TRUE(holder.opened());
        const da_device_use use = da_find_device_use(loop->device(), (1 << 20) + 4096, 512, real);
        EXPECT_EQ(use.kind, da_device_use::open);
        EXPECT_EQ(use.device, second);
        EXPECT_EQ(use.pid, static_cast<long>(holder.pid()));
        EXPECT_EQ(da_find_device_use(loop->device(), 0, 0, real).device, second);
        EXPECT_FALSE(da_find_device_use(loop->device(), 0, 1 << 20, real)) << "before what it shows";
        EXPECT_FALSE(da_find_device_use(loop->device(), 2 << 20, 4096, real)) << "after it";
        EXPECT_EQ(da_find_device_use(partition, 4096, 512, real).device, second);
        EXPECT_FALSE(da_find_device_use(partition, 1 << 20, 4096, real)) << "the partition past what it shows";
    }
}

// An image file on a FUSE file system (NTFS through ntfs-3g), shown by a
// loop device: a program that holds or maps the file, by the name the loop
// device was set up by, by another hard link, or after that name is
// deleted, uses the loop device; released, nothing does.
TEST_F(DeviceUse, AProgramHoldingTheFileOfALoopDeviceOnFuseUsesIt) {
    if (auto reason = wipertest::NtfsFuseFolder::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    wipertest::NtfsFuseFolder ntfs(dir.file("ntfs.img"), dir.file("ntfs"));
    ASSERT_TRUE(ntfs.ok());
    const std::string image = ntfs.file("disk.img"), link = ntfs.file("link.img");
    wipertest::LoopDevice fuse_loop(image, 4 << 20);
    ASSERT_TRUE(fuse_loop.ok());
    ASSERT_EQ(::link(image.c_str(), link.c_str()), 0);
    const da_device_use_sources real = da_device_use_sources::from_environment();
    ASSERT_FALSE(da_find_device_use(fuse_loop.device(), 0, 0, real));
    struct Case {
        const char* what;
        std::string held;
        bool mapped;
        bool delete_name;  // the name the loop device was set up by, once the program has the file
    };
    const Case cases[] = {
        {"held by its name", image, false, false},
        {"held by another hard link", link, false, false},
        {"mapped by another hard link", link, true, false},
        {"held by its name, that name deleted", image, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<wipertest::HoldingProcess> holder;
        if (c.mapped) {
            auto mapper = std::make_unique<wipertest::HeldMapped>(c.held, O_RDONLY);
            ASSERT_TRUE(mapper->mapped());
            holder = std::move(mapper);
        } else {
            auto opener = std::make_unique<wipertest::HeldOpen>(c.held, O_RDONLY);
            ASSERT_TRUE(opener->opened());
            holder = std::move(opener);
        }
        if (c.delete_name) {
            ASSERT_EQ(::unlink(image.c_str()), 0);
        }
        const da_device_use use = da_find_device_use(fuse_loop.device(), 1 << 20, 512, real);
        EXPECT_EQ(use.kind, da_device_use::open);
        EXPECT_EQ(use.pid, static_cast<long>(holder->pid()));
        EXPECT_EQ(use.device.rfind(dir.file("ntfs") + "/", 0), 0u) << use.device;
        holder->Release();
        EXPECT_FALSE(da_find_device_use(fuse_loop.device(), 0, 0, real));
    }
}

// A loop device over the one file of a FUSE file system in a mount
// namespace of its own, whose daemon stops answering: asking the kernel what
// the loop device shows would wait 30 s. A look at another disk waits for
// none of it, neither the first nor the next, and finds that disk free; the
// loop device itself cannot be told about (unless a program is seen
// holding it).
TEST_F(DeviceUse, ALoopDeviceOnAFileSystemThatDoesNotAnswerHoldsUpNoLook) {
    if (auto reason = wipertest::HungLoopElsewhere::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    wipertest::HungLoopElsewhere hung(dir.file("elsewhere"));
    ASSERT_TRUE(hung.ok());
    hung.Hang();
    const da_device_use_sources real = da_device_use_sources::from_environment();
    for (const char* look : {"the first look", "the next look"}) {
        SCOPED_TRACE(look);
        const auto start = std::chrono::steady_clock::now();
        const da_device_use use = da_find_device_use(loop->device(), 0, 0, real);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(use) << use.where;
        // A look takes well under a second beside it.
        EXPECT_LT(took, std::chrono::seconds(5));
    }
    // Another program's look may be waiting on it too, holding it open.
    const da_device_use own = da_find_device_use(hung.device(), 0, 0, real);
    if (own.kind != da_device_use::open) {
        EXPECT_EQ(own.kind, da_device_use::unknown);
        EXPECT_EQ(own.device, hung.device());
        EXPECT_EQ(own.where, hung.device());
    }
}

// On a busy machine the process that asks a loop device's status may run
// later than the look waits (here: no answer is waited for). A loop device
// over a file where a walk to its name cannot wait is known by that name
// all the same: idle, it is free, and a program holding its file through
// another hard link uses it. One over a file on FUSE cannot be told about,
// and leaves the other free.
TEST_F(DeviceUse, ALoopDeviceWhoseStatusComesLateIsKnownByItsFilesName) {
    da_device_use_sources late = da_device_use_sources::from_environment();
    late.loop_status_ms = 0;
    da_device_use use = da_find_device_use(loop->device(), 0, 0, late);
    EXPECT_FALSE(use) << use.where;
    const std::string link = dir.file("link.img");
    ASSERT_EQ(::link(loop->image().c_str(), link.c_str()), 0);
    {
        wipertest::HeldOpen holder(link, O_RDONLY);
        ASSERT_TRUE(holder.opened());
        use = da_find_device_use(loop->device(), kPartFirst, 512, late);
        EXPECT_EQ(use.kind, da_device_use::open);
        EXPECT_EQ(use.pid, static_cast<long>(holder.pid()));
    }
    if (auto reason = wipertest::NtfsFuseFolder::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    wipertest::NtfsFuseFolder ntfs(dir.file("ntfs.img"), dir.file("ntfs"));
    ASSERT_TRUE(ntfs.ok());
    wipertest::LoopDevice fuse_loop(ntfs.file("disk.img"), 4 << 20);
    ASSERT_TRUE(fuse_loop.ok());
    // Another test's loop over a file on FUSE may be the one named: every
    // such loop is late here.
    use = da_find_device_use(fuse_loop.device(), 0, 0, late);
    EXPECT_EQ(use.kind, da_device_use::unknown);
    EXPECT_EQ(use.where.rfind("/dev/loop", 0), 0u) << use.where;
    use = da_find_device_use(loop->device(), 0, 0, late);
    EXPECT_FALSE(use) << use.where;
}

// A loop device set up by a name that holds a newline (a file at the name
// cut there lies beside it), and one set up by a name longer than sysfs
// gives (4,200 bytes of nested folders, reached by a short hard link):
// held by a program, the loop device uses the image under it, and nothing
// of the file at the cut name.
TEST_F(DeviceUse, ALoopDevicesFileIsKnownByItsWholeName) {
    const da_device_use_sources real = da_device_use_sources::from_environment();
    {
        SCOPED_TRACE("a newline in the name");
        const std::string cut = dir.file("new");
        Write(cut, "the name cut at the newline\n");
        wipertest::LoopDevice newline(dir.file("new\nline.img"), 1 << 20);
        ASSERT_TRUE(newline.ok());
        wipertest::HeldOpen holder(newline.device(), O_RDONLY);
        ASSERT_TRUE(holder.opened());
        const da_device_use use = da_find_device_use(newline.image(), 0, 0, real);
        EXPECT_EQ(use.kind, da_device_use::open);
        EXPECT_EQ(use.device, newline.device());
        EXPECT_EQ(use.pid, static_cast<long>(holder.pid()));
        EXPECT_FALSE(da_find_device_use(cut, 0, 0, real));
    }
    SCOPED_TRACE("a name longer than sysfs gives");
    // Made from inside, a folder at a time (bash's cd takes such steps):
    // the whole name is too long for any call to take.
    if (!wipertest::have_program("bash")) GTEST_SKIP() << "bash is not installed";
    const std::string segment(200, 'd');
    constexpr int kDepth = 21;
    const std::string short_name = dir.file("short.img");
    auto in_deepest = [&](const std::string& command) {
        std::string script = "cd " + wipertest::shell_quote(dir.path());
        for (int i = 0; i < kDepth; ++i) script += " && mkdir -p " + segment + " && cd " + segment;
        return wipertest::run_output("bash -c " + wipertest::shell_quote(script + " && " + command));
    };
    const auto attached = in_deepest("truncate -s 1M disk.img && ln disk.img " + wipertest::shell_quote(short_name) +
                                     " && losetup -f --show disk.img");
    ASSERT_EQ(attached.status, 0);
    ASSERT_EQ(attached.lines.size(), 1u);
    struct Detach {
        std::string device;
        std::function<void()> remove;
        ~Detach() {
            wipertest::run_command("losetup -d " + device);
            remove();
        }
    } detach{attached.lines.front(), [&] {
                 in_deepest("rm disk.img && for i in $(seq " + std::to_string(kDepth) + "); do cd .. && rmdir " +
                            segment + "; done");
             }};
    const std::string& deep = detach.device;
    EXPECT_FALSE(da_find_device_use(short_name, 0, 0, real));
    wipertest::HeldOpen holder(deep, O_RDONLY);
    ASSERT_TRUE(holder.opened());
    const da_device_use use = da_find_device_use(short_name, 4096, 512, real);
    EXPECT_EQ(use.kind, da_device_use::open);
    EXPECT_EQ(use.device, deep);
    EXPECT_EQ(use.pid, static_cast<long>(holder.pid()));
}

// Held 30 ms, closed 3 ms, over and over: every look sees it.
TEST_F(DeviceUse, AProcessThatClosesAndReopensTheDiskStillHoldsIt) {
    wipertest::FlickeringOpen flicker(loop->device(), O_RDONLY, 30, 3);
    ASSERT_TRUE(flicker.running());
    const da_device_use_sources real = da_device_use_sources::from_environment();
    for (int run = 0; run < 10; ++run) {
        const da_device_use use = da_find_device_use(loop->device(), 0, 0, real);
        EXPECT_EQ(use.kind, da_device_use::open) << "run " << run;
        EXPECT_EQ(use.pid, static_cast<long>(flicker.pid())) << "run " << run;
    }
}

// What a scan could not tell, it does not keep for the scans after it: a
// descriptor that closed between the reading of its link and the question
// for its file (a program that reopens the partition, caught in between),
// and the mount table of a namespace whose process had not yet shown it.
// Once both are there, both processes are seen holding the partition.
TEST_F(DeviceUse, WhatAScanCouldNotTellIsAskedAgainInTheNextScan) {
    const std::string node = dir.file("reopened");
    for (const char* pid : {"4242", "4243"}) {
        const std::string process = sources.proc + "/" + pid;
        Write(process + "/comm", "holder\n");
        std::filesystem::create_directories(process + "/fd");
        std::filesystem::create_directories(process + "/ns");
        std::filesystem::create_symlink(pid == std::string("4242") ? part_node : node, process + "/fd/3");
    }
    // 4242 lies in a namespace of its own, whose table is not there yet.
    std::filesystem::create_symlink("mnt:[4026532999]", sources.proc + "/4242/ns/mnt");
    Write(sources.proc + "/4242/fdinfo/3", "pos:\t0\nflags:\t0100000\nmnt_id:\t77\n");
    Write(sources.proc + "/4243/fdinfo/3", "pos:\t0\nflags:\t0100000\nmnt_id:\t22\n");
    auto holds_partition = [&](const use_look& look, long pid) {
        const auto files = look.open.find(pid);
        if (files == look.open.end()) return false;
        for (const use_identity& id : files->second)
            if (id.kind == use_identity::block && id.rdev == part) return true;
        return false;
    };
    use_tables tables(sources);
    use_look look = tables.look();
    EXPECT_FALSE(holds_partition(look, 4242)) << "its namespace unknown";
    EXPECT_FALSE(holds_partition(look, 4243)) << "its link read, its file gone";
    Write(sources.proc + "/4242/mountinfo", "77 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, part), 0);
    look = tables.look();
    EXPECT_TRUE(holds_partition(look, 4242)) << "its namespace read";
    EXPECT_TRUE(holds_partition(look, 4243)) << "open again";
}

// A namespace whose table reads empty (its process gone) is read once in a
// look, however many files of however many scans ask for it, and so are a
// process's mappings; the next look reads both again.
TEST_F(DeviceUse, ANamespaceTableAndAProcessesMappingsAreReadOncePerLook) {
    const std::string process = sources.proc + "/4242";
    Write(process + "/comm", "holder\n");
    Write(process + "/mountinfo", "");
    Write(process + "/maps", "00400000-00452000 r-xp 00000000 08:01 1234 /usr/bin/holder\n");
    std::filesystem::create_directories(process + "/ns");
    std::filesystem::create_symlink("mnt:[4026532999]", process + "/ns/mnt");
    for (const char* fd : {"3", "4", "5"}) {
        std::filesystem::create_directories(process + "/fd");
        std::filesystem::create_symlink(part_node, process + "/fd/" + fd);
        Write(process + "/fdinfo/" + fd, "pos:\t0\nflags:\t0100000\nmnt_id:\t77\n");
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes too: the kernel merges an event into the same one just before it.
    const int table = ::inotify_add_watch(watch, (process + "/mountinfo").c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    const int maps = ::inotify_add_watch(watch, (process + "/maps").c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    ASSERT_GE(table, 0);
    ASSERT_GE(maps, 0);
    sources.look_scans = 4;
    use_tables tables(sources);
    for (const char* look : {"the first look", "the next look"}) {
        SCOPED_TRACE(look);
        tables.look();
        alignas(inotify_event) char buffer[4096];
        int table_opens = 0, maps_opens = 0;
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->mask & IN_OPEN) ++(event->wd == table ? table_opens : maps_opens);
                p += sizeof(inotify_event) + event->len;
            }
        EXPECT_EQ(table_opens, 1) << "three files in each of four scans";
        EXPECT_EQ(maps_opens, 1) << "four scans";
    }
    ::close(watch);
}

// blkid run over and over: each run is a new process that opens the disk
// for a moment, and none of them holds it.
TEST_F(DeviceUse, AProbeRunOverAndOverHoldsNothing) {
    if (!wipertest::have_program("blkid")) GTEST_SKIP() << "blkid is not installed";
    const pid_t loop_of_probes = ::fork();
    if (loop_of_probes == 0) {
        ::setpgid(0, 0);
        const std::string script = "while :; do blkid -p " + loop->device() + " >/dev/null 2>&1; done";
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(loop_of_probes, 0);
    ::setpgid(loop_of_probes, loop_of_probes);
    const da_device_use_sources real = da_device_use_sources::from_environment();
    for (int run = 0; run < 3; ++run) {
        const da_device_use use = da_find_device_use(loop->device(), 0, 0, real);
        EXPECT_FALSE(use) << "run " << run << ": " << use.where << " " << use.pid;
    }
    ::kill(-loop_of_probes, SIGKILL);
    ::waitpid(loop_of_probes, nullptr, 0);
}

// One file held open and mapped on a file system that no longer answers
// for its files: the look does not wait on it, and ends as soon as without
// it.
TEST_F(DeviceUse, AFileSystemThatDoesNotAnswerDoesNotStopTheLook) {
    if (auto reason = wipertest::HungAttrMount::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    wipertest::HungAttrMount hung(dir.file("hung"));
    ASSERT_TRUE(hung.ok());
    wipertest::HeldOpen holder(hung.file(), O_RDONLY);
    ASSERT_TRUE(holder.opened());
    wipertest::HeldMapped mapper(hung.file(), O_RDONLY);
    ASSERT_TRUE(mapper.mapped());
    hung.Hang();
    const auto start = std::chrono::steady_clock::now();
    const da_device_use use = da_find_device_use(loop->device(), 0, 0, da_device_use_sources::from_environment());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(use) << use.where;
    // The file system would keep the look 30 s; a look takes well under 1 s.
    EXPECT_LT(took, std::chrono::seconds(20));
}

// The same file system hung at a point whose name holds a form feed (the
// kernel writes it raw): the mount table is read whole, so a file on it
// named by a process (no mount id given for it), by another mount's source
// or by swaps is known as lying on FUSE and never looked up by its path.
TEST_F(DeviceUse, AFileSystemThatDoesNotAnswerAtAPointWithAFormFeedDoesNotStopTheLook) {
    if (auto reason = wipertest::HungAttrMount::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    wipertest::HungAttrMount hung(dir.file("hung\fpoint"));
    ASSERT_TRUE(hung.ok());
    std::ifstream real("/proc/self/mountinfo");
    std::string table((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    ASSERT_NE(table.find(" " + dir.file("hung\fpoint") + " "), std::string::npos);
    Write(sources.mountinfo, table + "90 22 0:93 / /mnt/image rw - fuse " + hung.file() + " rw\n");
    Write(sources.swaps, "Filename\tType\tSize\tUsed\tPriority\n" + hung.file() + "\tfile\t4\t0\t-2\n");
    Write(sources.proc + "/4247/comm", "reader\n");
    std::filesystem::create_directories(sources.proc + "/4247/fd");
    std::filesystem::create_symlink(hung.file(), sources.proc + "/4247/fd/3");
    hung.Hang();
    const auto start = std::chrono::steady_clock::now();
    const da_device_use use = Find();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(use) << use.where;
    // The file system would keep the look 30 s; a look takes well under 1 s.
    EXPECT_LT(took, std::chrono::seconds(20));
}

// Run as another user, the look may not read other programs' open files:
// it cannot tell, and says so.
TEST_F(DeviceUse, ALookThatMayNotSeeEveryProcessCannotTell) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        const da_device_use use =
            da_find_device_use(loop->device(), 0, 0, da_device_use_sources::from_environment());
        ::_exit(static_cast<int>(use.kind));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become another user";
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(da_device_use::unknown));
}

// A holder whose name for the file is longer than the kernel gives back
// (4,096 bytes, nested folders): the image file or a node of the loop
// device, held open or mapped, is seen all the same. On a file system the
// look may not ask (here the same file, its mount told as FUSE), the
// descriptor cannot be told: neither "free" nor "open".
TEST_F(DeviceUse, AHolderThroughAPathLongerThanTheKernelGivesBackIsSeen) {
    const da_device_use_sources real = da_device_use_sources::from_environment();
    struct Case {
        const char* what;
        std::string target;
        bool mapped;
    };
    const Case cases[] = {
        {"the image held open", loop->image(), false},
        {"the image mapped", loop->image(), true},
        {"a node of the device held open", loop->device(), false},
        {"a node of the device mapped", loop->device(), true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.file("deep" + std::to_string(++number));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        wipertest::LongPathLink link(folder, c.target);
        ASSERT_TRUE(link.ok());
        ASSERT_FALSE(da_find_device_use(c.target, 0, 0, real));
        wipertest::HeldThroughLongPath holder(link, c.mapped);
        ASSERT_TRUE(holder.held());
        const da_device_use use = da_find_device_use(c.target, 1 << 20, 512, real);
        EXPECT_EQ(use.kind, da_device_use::open);
        EXPECT_EQ(use.device, c.target);
        EXPECT_EQ(use.pid, static_cast<long>(holder.pid()));
        if (c.mapped) continue;

        // The holder alone in a process folder of the test's own, its
        // descriptor's mount told as a FUSE one.
        struct statx where {};
        ASSERT_EQ(::statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &where), 0);
        ASSERT_TRUE(where.stx_mask & STATX_MNT_ID);
        const std::string mount = std::to_string(where.stx_mnt_id);
        std::filesystem::create_directories(sources.proc);
        const std::string process = sources.proc + "/" + std::to_string(holder.pid());
        std::filesystem::create_symlink("/proc/" + std::to_string(holder.pid()), process);
        Write(sources.mountinfo, "2147483000 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + mount +
                                     " 22 0:95 / /mnt/far rw - fuse.far far rw\n");
        const da_device_use unsure = da_find_device_use(c.target, 0, 0, sources);
        EXPECT_EQ(unsure.kind, da_device_use::unknown);
        EXPECT_EQ(unsure.pid, static_cast<long>(holder.pid()));
        std::filesystem::remove(process);
    }
}

// A holder of another user, whose links the kernel refuses to a look that
// lacks the right to read them (root without CAP_SYS_PTRACE): the look
// cannot tell. With the right it sees the holder. The holder is alone in a
// process folder of the test's own: the machine's other processes may be
// refused too.
TEST_F(DeviceUse, LinksRefusedToALookWithoutTheRightToReadThemCannotTell) {
    class HeldByNobody : public wipertest::HoldingProcess {
    public:
        explicit HeldByNobody(const std::string& path) {
            Start([&](auto tell) {
                const int fd = ::open(path.c_str(), O_RDONLY);
                tell(fd >= 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
            });
        }
        bool held() const { return held_; }
    };
    HeldByNobody holder(loop->device());
    ASSERT_TRUE(holder.held());
    da_device_use_sources only = da_device_use_sources::from_environment();
    only.proc = dir.file("proc-of-one");
    std::filesystem::create_directories(only.proc);
    std::filesystem::create_symlink("/proc/" + std::to_string(holder.pid()),
                                    only.proc + "/" + std::to_string(holder.pid()));
    const da_device_use seen = da_find_device_use(loop->device(), 0, 0, only);
    if (seen.kind != da_device_use::open) GTEST_SKIP() << "this test runs without the right to read every link";
    EXPECT_EQ(seen.pid, static_cast<long>(holder.pid()));

    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] {};
        const std::uint32_t ptrace = 1u << (CAP_SYS_PTRACE % 32);
        bool dropped = ::syscall(SYS_capget, &header, caps) == 0;
        caps[CAP_SYS_PTRACE / 32].effective &= ~ptrace;
        caps[CAP_SYS_PTRACE / 32].permitted &= ~ptrace;
        caps[CAP_SYS_PTRACE / 32].inheritable &= ~ptrace;
        dropped = dropped && ::syscall(SYS_capset, &header, caps) == 0;
        long reply[2] = {-1, -1};
        if (dropped) {
            const da_device_use use = da_find_device_use(loop->device(), 0, 0, only);
            reply[0] = static_cast<long>(use.kind);
            reply[1] = use.pid;
        }
        (void)!::write(answer[1], reply, sizeof reply);
        ::_exit(0);
    }
    ::close(answer[1]);
    long reply[2] = {-2, -2};
    const bool read = ::read(answer[0], reply, sizeof reply) == static_cast<ssize_t>(sizeof reply);
    ::close(answer[0]);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(read);
    ASSERT_NE(reply[0], -1) << "could not drop the right";
    EXPECT_EQ(reply[0], static_cast<long>(da_device_use::unknown));
    EXPECT_EQ(reply[1], static_cast<long>(holder.pid()));
}

// A partition node given as the disk: a holder, a mount or a holding
// device of its whole disk, or a loop device over the disk that shows
// bytes of the partition, uses it; a mount of another partition of the
// disk, or a loop device over other bytes of it, does not.
TEST_F(DeviceUse, APartitionNodeGivenAsTheDiskIsUsedThroughItsWholeDisk) {
    const dev_t other = makedev(major(disk), 0xffffe), over = makedev(7, 0xffff2);
    Write(block(name + "/" + name + "p2/dev"), Numbers(other) + "\n");
    Write(block(name + "/" + name + "p2/partition"), "2\n");
    Write(block(name + "/" + name + "p2/start"), "10240\n");
    Write(block(name + "/" + name + "p2/size"), "8192\n");
    Write(block("loop92/dev"), Numbers(over) + "\n");
    Write(block("loop92/size"), "8\n");
    Write(block("loop92/loop/backing_file"), loop->device() + "\n");
    const std::string root = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    struct Case {
        const char* what;
        std::string mountinfo;
        std::string held_by;        // a process's descriptor of this
        bool holder_device = false; // dm-3 holds the whole disk
        std::string loop_offset;    // where loop92 shows the disk from
        da_device_use::kind_t kind;
        std::string device;
    };
    const Case cases[] = {
        {"a process holding the whole disk", root, loop->device(), false, "0", da_device_use::open, loop->device()},
        {"the whole disk mounted", root + "40 22 " + Numbers(disk) + " / /mnt/w rw - ext2 /dev/x rw\n", "", false,
         "0", da_device_use::mounted, loop->device()},
        {"a device holding the whole disk", root, "", true, "0", da_device_use::held, loop->device()},
        {"a loop device over the partition's bytes", root + "41 22 " + Numbers(over) + " / /mnt/l rw - ext2 x rw\n",
         "", false, std::to_string(kPartFirst + 4096), da_device_use::mounted, "/dev/loop92"},
        {"another partition mounted", root + "40 22 " + Numbers(other) + " / /mnt/o rw - ext2 /dev/x rw\n", "",
         false, "0", da_device_use::none, ""},
        {"a loop device over other bytes", root + "41 22 " + Numbers(over) + " / /mnt/l rw - ext2 x rw\n", "",
         false, "0", da_device_use::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(sources.mountinfo, c.mountinfo);
        Write(block("loop92/loop/offset"), c.loop_offset + "\n");
        std::filesystem::remove_all(sources.proc + "/4242");
        if (!c.held_by.empty()) {
            Write(sources.proc + "/4242/comm", "holder\n");
            std::filesystem::create_directories(sources.proc + "/4242/fd");
            std::filesystem::create_symlink(c.held_by, sources.proc + "/4242/fd/3");
        }
        std::filesystem::remove_all(block(name + "/holders"));
        std::filesystem::create_directories(block(name + "/holders"));
        if (c.holder_device) std::filesystem::create_directories(block(name + "/holders/dm-3"));
        for (const auto& range : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {4096, 512}}) {
            const da_device_use use = da_find_device_use(part_node, range.first, range.second, sources);
            EXPECT_EQ(use.kind, c.kind) << range.first;
            EXPECT_EQ(use.device, c.device);
        }
    }
}

TEST(DeviceUseSources, TheEnvironmentNamesTablesOnlyWhereOverridesAreAllowed) {
    ::setenv("WIPER_PROC", "/nonexistent/proc", 1);
    EXPECT_EQ(da_device_use_sources::from_environment().proc, "/proc");
    da_allow_device_use_overrides(true);
    EXPECT_EQ(da_device_use_sources::from_environment().proc, "/nonexistent/proc");
    da_allow_device_use_overrides(false);
    ::unsetenv("WIPER_PROC");
}

}  // namespace

}  // namespace device_use_test
