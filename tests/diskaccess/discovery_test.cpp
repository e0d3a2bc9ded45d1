// Discovery: the allow-list, the device file system layout and /sys/block,
// each on devices and trees the test made itself.
#include "disk/bios_map.h"
#include "disk/computer.h"
#include "disk/discovery.h"

#include "fuse_folders.h"
#include "hung_attr_mount.h"
#include "loop_device.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace discovery_test {

namespace {

// Runs disk discovery against three kinds of source the test builds itself: an explicit
// allow-list, a devfs-style tree with its proc files, and a sysfs block tree with its device
// nodes. A test starts from a configuration whose roots lead nowhere, then points only the source
// it wants at something real. discover() installs that configuration, builds the local computer
// model and hands back the model's disks in list order. The configuration and the model are
// process-wide, so the configuration has to be in place before the model is created, and TearDown
// clears both for the next test.
discovery_config nothing_outside() {
    discovery_config config;
    config.devfs_roots.clear();
    config.sys_root = config.proc_root = config.dev_root = "/nonexistent";
    config.cmdline_path = config.memory_path = "/nonexistent";
    return config;
}

class DiscoveryTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT or a skip as well, so no model leaks into the next test. The
    // allow-list is set to an empty vector rather than left unset: that is a list naming no disk,
    // which differs from having no list at all.
    void TearDown() override {
        delete local_computer_get();
        discovery_config none = nothing_outside();
        none.allow_list = std::vector<std::string>{};
        da_set_discovery_config(none);
    }

    // The vector holds the model's own pointers in the order of its linked list; they are good
    // only until the local computer is deleted, here in TearDown. The configuration is set first
    // because creating the model is what runs discovery. The BIOS drive map is dropped so that one
    // made for earlier disks is not used.
    std::vector<stddisk*> discover(const discovery_config& config) {
        da_set_discovery_config(config);
        da_forget_bios_drive_map();
        std::vector<stddisk*> disks;
        for (stddisk* d = local_computer_get_or_create(0)->disks.first; d; d = d->next)
            disks.push_back(d);
        return disks;
    }

    // Makes missing parents too, and succeeds if the directory is already there. A failing ASSERT
    // in this helper leaves only the helper, not the test that called it. The path goes to a shell
    // in single quotes, so it must not hold one itself.
    void mkdirs(const std::string& path) {
        ASSERT_EQ(wipertest::run_command("mkdir -p '" + path + "'"), 0);
    }
    // Replaces what the file held. The parent directory must exist already, since a stream that
    // fails to open drops the text without a failure here; tests call mkdirs first.
    void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    void symlink_to(const std::string& target, const std::string& link) {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    }
    // Makes a sparse file of the given length, by default 1 MiB or 2048 sectors of 512 bytes. It
    // uses EXPECT because ASSERT cannot be used in a function that returns a value, so the path
    // comes back even when truncate failed.
    std::string image(const std::string& path, std::uint64_t bytes = 1 << 20) {
        EXPECT_EQ(wipertest::run_command("truncate -s " + std::to_string(bytes) + " '" + path + "'"), 0);
        return path;
    }

    // A fixture member, so it is destroyed after TearDown has deleted the model. Loop devices
    // local to a test body go earlier, before TearDown.
    wipertest::TempDir dir;
};

TEST(AllowList, ParsesCommaSeparatedPaths) {
    EXPECT_EQ(parse_allow_list("/dev/loop3,/tmp/a.img"),
              (std::vector<std::string>{"/dev/loop3", "/tmp/a.img"}));
    // The pieces are " /a ", " ", "/b" and "". Blanks around a path are trimmed, and pieces that
    // are empty after that are dropped, so two paths remain.
    EXPECT_EQ(parse_allow_list(" /a , ,/b,"), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(parse_allow_list("").empty());

    ::setenv("WIPER_DISKS", "/x.img,/y.img", 1);
    // The result is taken before the variable is unset, and the checks come after that, so a
    // failing ASSERT cannot leave WIPER_DISKS set for later tests.
    auto config = discovery_config_from_environment();
    ::unsetenv("WIPER_DISKS");
    ASSERT_TRUE(config.allow_list);
    EXPECT_EQ(config.allow_list->size(), 2u);
    // Without the variable the list is absent, not empty: discovery is then free to look at the
    // system's trees instead of finding nothing.
    EXPECT_FALSE(discovery_config_from_environment().allow_list);
}

TEST_F(DiscoveryTest, AllowListOfLoopDevicesGivesExactlyThose) {
    if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    wipertest::LoopDevice a(dir.file("a.img"), 2 << 20);
    wipertest::LoopDevice b(dir.file("b.img"), 4 << 20, 4096);
    ASSERT_TRUE(a.ok() && b.ok());
    discovery_config config = nothing_outside();
    // The device made second is named first, to show that the disks come in the list's order and
    // not by device name. The missing file in between must be passed over without ending
    // discovery.
    config.allow_list = {b.device(), dir.file("missing.img"), a.device()};
    auto disks = discover(config);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0]->device_path, b.device());
    EXPECT_EQ(disks[1]->device_path, a.device());
    EXPECT_EQ(disks[0]->sector_size, 4096u);
    EXPECT_EQ(disks[1]->sector_count(), (2u << 20) / 512);
    // Disk numbers count the disks found, from 1. The device stands third in the list but becomes
    // number 2, as the missing file uses up no number.
    EXPECT_EQ(disks[1]->disk_number(), 2u);
    EXPECT_EQ(da_find_disk(disks[1]->handle()), disks[1]);
    EXPECT_TRUE(disks[0]->is_writable() && disks[1]->is_writable());
}

TEST_F(DiscoveryTest, AllowListNamesEachMediumOnce) {
    if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    wipertest::LoopDevice loop(dir.file("one.img"), 2 << 20);
    ASSERT_TRUE(loop.ok());
    const std::string other = image(dir.file("two.img"));
    discovery_config config = nothing_outside();
    config.sys_root = "/sys";  // where the kernel names a loop device's file
    // Five entries name two media. The loop device and its backing file are the same bytes,
    // "/./two.img" is another spelling of the same path, and the loop device itself is repeated.
    // The first entry for a medium decides the path its disk gets.
    config.allow_list = {loop.device(), dir.file("one.img"), other, dir.path() + "/./two.img", loop.device()};
    auto disks = discover(config);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0]->device_path, loop.device());
    EXPECT_EQ(disks[1]->device_path, other);
}

// A loop device over a file whose name holds a newline, beside an image at
// the name cut there: the loop device is its file by the whole name, and the
// image at the cut name is a disk of its own.
TEST_F(DiscoveryTest, AllowListKnowsALoopDevicesFileByItsWholeName) {
    if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    const std::string cut = image(dir.file("new"));
    wipertest::LoopDevice loop(dir.file("new\nline.img"), 2 << 20);
    ASSERT_TRUE(loop.ok());
    discovery_config config = nothing_outside();
    config.sys_root = "/sys";
    // Sysfs ends the backing file's name with a newline, so a reader that stopped at the first one
    // would take the loop device's file to be ".../new". It would then drop the image as a
    // duplicate and keep the whole-named file as a disk. The right answer drops only the third
    // entry.
    config.allow_list = {loop.device(), cut, loop.image()};
    auto disks = discover(config);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0]->device_path, loop.device());
    EXPECT_EQ(disks[1]->device_path, cut);
}

// A loop device over the file of a file system that stops answering (in
// this mount namespace, or in one of its own), named in the allow-list
// beside an image: which file it shows is never asked by a walk that waits
// on that file system, and its loop status no longer than a moment.
// Discovery ends at once (the file system would hold it 30 s) and finds the
// image.
TEST_F(DiscoveryTest, AllowListWithALoopOnAFileSystemThatDoesNotAnswerEndsPromptly) {
    if (auto reason = wipertest::HungAttrMount::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    if (auto reason = wipertest::HungLoopElsewhere::unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    const std::string other = image(dir.file("other.img"));
    // Shared by both rounds. It asks only that the image be among the disks; whether the hanging
    // loop device is listed as well is left open.
    auto discover_beside = [&](const std::string& hung_loop) {
        discovery_config config = nothing_outside();
        config.sys_root = "/sys";
        config.allow_list = {hung_loop, other};
        const auto start = std::chrono::steady_clock::now();
        const auto disks = discover(config);
        // Ten seconds lies well below the 30 s the file system would hold a caller, yet leaves
        // room for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(std::any_of(disks.begin(), disks.end(), [&](stddisk* d) { return d->device_path == other; }));
        // The model is deleted here so that the second round builds its own from the new
        // configuration, and so that it is gone before the loop device and the mount are torn
        // down.
        delete local_computer_get();
    };
    {
        SCOPED_TRACE("in this mount namespace");
        // Alone among the looks at files on FUSE: this loop device makes them
        // "cannot tell" while it hangs.
        wipertest::FuseLookLock alone(true);
        wipertest::HungAttrMount hung(dir.file("hung"));
        ASSERT_TRUE(hung.ok());
        wipertest::LoopOverRange loop(hung.file(), 0, 0);
        ASSERT_TRUE(loop.ok());
        // Hanging starts only once the loop device is set up, because attaching it has to open the
        // file. At the end of the block the objects go in reverse order: loop device, mount, then
        // the lock.
        hung.Hang();
        discover_beside(loop.device());
    }
    SCOPED_TRACE("in a mount namespace of its own");
    wipertest::HungLoopElsewhere hung(dir.file("elsewhere"));
    ASSERT_TRUE(hung.ok());
    hung.Hang();
    discover_beside(hung.device());
}

TEST_F(DiscoveryTest, AllowListMakesImageFilesDisks) {
    discovery_config config = nothing_outside();
    // No sysfs or loop device is involved: a plain file named in the list becomes a disk sized
    // from its length, 3 MiB giving 6144 sectors of 512 bytes.
    config.allow_list = {image(dir.file("one.img"), 3 << 20)};
    auto disks = discover(config);
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0]->sector_count(), (3u << 20) / 512);
    EXPECT_TRUE(disks[0]->valid);
}

TEST_F(DiscoveryTest, DeviceFileSystemTreeSortsScsiBeforeIde) {
    if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    wipertest::LoopDevice l1(dir.file("l1.img"), 1 << 20);
    wipertest::LoopDevice l2(dir.file("l2.img"), 1 << 20);
    wipertest::LoopDevice l3(dir.file("l3.img"), 1 << 20);
    wipertest::LoopDevice l4(dir.file("l4.img"), 1 << 20);
    wipertest::LoopDevice l5(dir.file("l5.img"), 1 << 20);
    ASSERT_TRUE(l1.ok() && l2.ok() && l3.ok() && l4.ok() && l5.ok());

    const std::string root = dir.file("devfs");
    const std::string proc = dir.file("proc");
    // The entries are deliberately out of order: IDE comes first, and the SCSI host numbers run 1,
    // 0, 2. Sorting by entry name or by creation would thus give a different result from the
    // expected one.
    struct entry {
        const char* disc;
        const char* link;  // relative to root, null for no link
        const wipertest::LoopDevice* loop;
    } entries[] = {
        {"disc0", "ide/host0/bus0/target1/lun0", &l1},
        {"disc1", "scsi/host1/bus0/target2/lun0", &l2},
        {"disc2", "other/thing", &l3},
        {"disc3", "scsi/host0/bus0/target5/lun0", &l4},
        {"disc4", "scsi/host2/bus0/target0/lun0", &l5},  // behind usb-storage
    };
    mkdirs(root + "/discs");
    for (const entry& e : entries) {
        mkdirs(root + "/" + e.link);
        struct stat st {};
        ASSERT_EQ(::stat(e.loop->device().c_str(), &st), 0);
        // Makes a second node with the loop device's own number, so opening the tree's path
        // reaches a real block device. Making block nodes needs privileges, as loop devices do.
        ASSERT_EQ(::mknod((root + "/" + e.link + "/disc").c_str(), S_IFBLK | 0600, st.st_rdev), 0);
        // The link is relative to the discs directory, hence the leading "../".
        symlink_to(std::string("../") + e.link, root + "/discs/" + e.disc);
    }
    // An IDE unit whose media file says it is a CD-ROM is never opened.
    mkdirs(root + "/ide/host0/bus0/target0/lun0");
    // The number 3:64 is the one Linux gives hdb, the unit whose media file is written below. The
    // loop devices' entries have no such file and so are not taken for CD-ROMs.
    ASSERT_EQ(::mknod((root + "/ide/host0/bus0/target0/lun0/disc").c_str(), S_IFBLK | 0600,
                      makedev(3, 64)), 0);
    symlink_to("../ide/host0/bus0/target0/lun0", root + "/discs/disc5");
    mkdirs(proc + "/ide/ide0/hdb");
    write(proc + "/ide/ide0/hdb/media", "cdrom\n");
    // A name that is not a disc entry is ignored.
    symlink_to("../ide/host0/bus0/target1/lun0", root + "/discs/cdrom0");
    mkdirs(proc + "/scsi/usb-storage-0");
    // The file's name, 2, is the SCSI host number. It turns disc4, at scsi/host2, from a SCSI disk
    // into a USB one.
    write(proc + "/scsi/usb-storage-0/2", "Host scsi2: usb-storage\n");

    discovery_config config = nothing_outside();
    // The first root was never created, so discovery has to go on to the second one to find
    // anything.
    config.devfs_roots = {dir.file("empty-devfs"), root};
    config.proc_root = proc;
    auto disks = discover(config);
    ASSERT_EQ(disks.size(), 5u);
    const std::string expected[] = {
        root + "/scsi/host0/bus0/target5/lun0/disc",
        root + "/scsi/host1/bus0/target2/lun0/disc",
        root + "/ide/host0/bus0/target1/lun0/disc",
        root + "/scsi/host2/bus0/target0/lun0/disc",
        root + "/other/thing/disc",
    };
    // SCSI disks come first, ordered by host, then IDE, USB and last the unit on no known bus. The
    // five kinds go with the five paths above by index.
    const std::uint32_t kinds[] = {BUS_SCSI, BUS_SCSI, BUS_IDE, BUS_USB, BUS_NONE};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(disks[i]->device_path, expected[i]) << i;
        EXPECT_EQ(disks[i]->location.kind, kinds[i]) << i;
    }
    EXPECT_EQ(disks[0]->location.target, 5u);
    EXPECT_EQ(disks[1]->location.host, 1u);

    // The front's order puts IDE first.
    std::vector<stddisk*> front(disks.begin(), disks.end());
    // Sorts a copy of the pointers, so the order found by discovery stays in disks.
    sort_disks(front, true);
    EXPECT_EQ(front[0]->location.kind, BUS_IDE);
}

TEST_F(DiscoveryTest, SysBlockTreeFindsPhysicalDisksOnly) {
    const std::string sys = dir.file("sys");
    const std::string dev = dir.file("dev");
    mkdirs(dev);
    // One row for each entry under block. The device path carries the bus: "ata2" makes sda IDE,
    // "usb1" makes sdb USB, a bare SCSI host makes sdd SCSI, and the nvme path gives no bus kind.
    // The last component reads host:bus:target:lun, so 0:0:3:0 is target 3.
    struct fake {
        const char* name;
        const char* device;  // under sys/devices, null for a virtual device
        const char* removable;
        const char* vendor;
        const char* model;
    } fakes[] = {
        {"sda", "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0", "0", "ATA", "Spinning  Disk"},
        {"sdb", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host4/target4:0:0/4:0:0:0", "0", "Maker", "Stick"},
        {"sdc", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host5/target5:0:0/5:0:0:0", "1", "Card", "Reader"},
        {"sdd", "pci0000:00/0000:00:10.0/host0/target0:0:3/0:0:3:0", "0", "SCSI", "Array"},
        {"sde", "pci0000:00/0000:00:11.0/host3/target3:0:1/3:0:1:0", "1", "RAID", "Volume"},
        {"nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "0", "", "Flash Drive"},
        {"loop0", nullptr, "0", "", ""},
        {"dm-0", nullptr, "0", "", ""},
        {"sr0", "pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0", "1", "CD", "Writer"},
        {"vdx", nullptr, "0", "", ""},
    };
    unsigned minor_number = 0;
    for (const fake& f : fakes) {
        const std::string block = sys + "/block/" + f.name;
        mkdirs(block);
        // Numbers run from 8:0 to 8:9, one for each row. The nodes made below are plain image
        // files, which discovery accepts although they carry no device number to compare with
        // these.
        write(block + "/dev", "8:" + std::to_string(minor_number++) + "\n");
        write(block + "/removable", std::string(f.removable) + "\n");
        // Virtual devices get no device link, which is what sets vdx apart from a physical disk
        // despite its unremarkable name.
        if (f.device) {
            const std::string device = sys + "/devices/" + f.device;
            mkdirs(device);
            write(device + "/vendor", std::string(f.vendor) + "\n");
            write(device + "/model", std::string(f.model) + "\n");
            symlink_to(device, block + "/device");
        }
        image(dev + "/" + f.name);
    }
    mkdirs(sys + "/class/scsi_host/host3");
    // Names the driver of host3, where sde sits. That is why sde counts as a fixed disk although
    // its removable file says 1.
    write(sys + "/class/scsi_host/host3/proc_name", "aacraid\n");

    discovery_config config = nothing_outside();
    config.sys_root = sys;
    config.dev_root = dev;
    auto disks = discover(config);
    std::vector<std::string> names;
    for (stddisk* d : disks)
        names.push_back(d->device_path.substr(dev.size() + 1));
    // SCSI by host number, then IDE, USB and no bus. Left out are the removable sdc, the CD drive
    // sr0, and the devices without a device link.
    EXPECT_EQ(names, (std::vector<std::string>{"sdd", "sde", "sda", "sdb", "nvme0n1"}));
    ASSERT_EQ(disks.size(), 5u);
    EXPECT_EQ(disks[0]->location.kind, BUS_SCSI);
    EXPECT_EQ(disks[0]->location.target, 3u);
    EXPECT_EQ(disks[1]->location.host, 3u);  // removable, but behind aacraid
    EXPECT_EQ(disks[2]->location.kind, BUS_IDE);
    EXPECT_EQ(disks[2]->location.host, 1u);
    // Vendor and model are joined by one space, and the double space inside the model is
    // collapsed. With an empty vendor, as for the nvme disk below, there is no leading space.
    EXPECT_EQ(disks[2]->model_text, "ATA Spinning Disk");
    EXPECT_EQ(disks[3]->location.kind, BUS_USB);
    EXPECT_EQ(disks[4]->location.kind, BUS_NONE);
    EXPECT_EQ(disks[4]->model_text, "Flash Drive");
    // A removable disk is left out of the model but reported here, by its path under dev_root. The
    // removable sde is absent because it was taken as a disk.
    EXPECT_EQ(da_removable_devices(), std::vector<std::string>{dev + "/sdc"});
}

TEST_F(DiscoveryTest, SysBlockNodeOfAnotherDeviceIsLeftOut) {
    if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    wipertest::LoopDevice loop(dir.file("l.img"), 1 << 20);
    ASSERT_TRUE(loop.ok());
    const std::string sys = dir.file("sys");
    const std::string dev = dir.file("dev");
    mkdirs(sys + "/block/sdz");
    mkdirs(sys + "/devices/host0/target0:0:0/0:0:0:0");
    symlink_to(sys + "/devices/host0/target0:0:0/0:0:0:0", sys + "/block/sdz/device");
    write(sys + "/block/sdz/dev", "8:240\n");  // sysfs says 8:240, the node is the loop device
    mkdirs(dev);
    // Opening the link reaches a loop device, whose number cannot be 8:240. The entry otherwise
    // looks like a physical SCSI disk, so the differing number is the reason to leave it out: the
    // node would lead to some other medium.
    symlink_to(loop.device(), dev + "/sdz");
    discovery_config config = nothing_outside();
    config.sys_root = sys;
    config.dev_root = dev;
    EXPECT_TRUE(discover(config).empty());
}

TEST_F(DiscoveryTest, NoTreeNoDisks) {
    discovery_config config = nothing_outside();
    config.devfs_roots = {dir.file("devfs")};
    config.sys_root = dir.file("sys");
    EXPECT_TRUE(discover(config).empty());
    // Finding no disk is not a failure: the computer object exists with an empty list, so callers
    // need not treat this case as a missing model.
    EXPECT_NE(local_computer_get(), nullptr);
}

}  // namespace

}  // namespace discovery_test
