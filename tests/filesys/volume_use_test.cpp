// The mount manager's writes and the uses of its drives by other means: a
// look that cannot tell names the drive's device, and the file-system check,
// which holds a volume only to read it, writes nothing of the driver's
// changes beside a FUSE mount of the partition.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "diskaccess/da_init.h"
#include "diskaccess/device_use.h"
#include "disk/computer.h"
#include "fat_partition_fixture.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_directory.h"
#include "filesys/mount/mount_platform.h"
#include "front/fs_info.h"
#include "loop_device.h"
#include "named_disks.h"
#include "tables/holder.h"
#include "temp_dir.h"

namespace volume_use_test {

namespace {

using wipertest::have_program;
using wipertest::LoopDevice;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

// What a refusal that cannot tell asks of the user: a look into every program.
constexpr const char* kRootAdvice =
    ". Run the program as root, with the right to look into every program and no security module limiting it, "
    "then try again.";

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A 40 MiB disk image with one FAT partition from sector 2048.
void MakeFatDisk(const std::string& image)
{
    const std::string q = shell_quote(image);
    ASSERT_EQ(run_command("truncate -s 40M " + q + " && printf 'label: dos\\n2048,,c\\n' | sfdisk -q " + q +
                          " && mkfs.fat -n VOL --offset=2048 " + q + " 39936 >/dev/null"),
              0);
}

// The mount manager over the disks WIPER_DISKS names (their partitions from
// C:) and the removable disks given.
class Drives {
public:
    Drives(const wipertest::TempDir& dir, const std::string& disks, const std::string& removable,
           std::unique_ptr<MountPlatform> platform = nullptr)
    {
        if (!platform)
            platform = std::make_unique<MountPlatform>();
        platform->floppy_names = {dir.file("none")};
        platform->cdrom_dir = dir.file("none");
        set_mount_platform(std::move(platform));
        manager_ = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
        setenv("WIPER_DISKS", disks.c_str(), 1);
        if (wipertest::UseOnlyNamedDisks().empty()) {
            da_register_processors();
            da_init(DA_INIT_LOGGED);
            started_ = true;
        }
        // After the disk scan, which fills the list with what it finds.
        if (!removable.empty()) {
            da_removable_devices().push_back(removable);
            manager_->ScanDrives();
        }
    }
    ~Drives()
    {
        if (started_)
            da_shutdown();
        manager_->ReleaseDrives();
        manager_.reset();
        unsetenv("WIPER_DISKS");
        da_removable_devices().clear();
        set_mount_platform(nullptr);
    }
    rio_dir* root() { return dynamic_cast<rio_dir*>(manager_->GetComputerDir()); }
    // The refusal that the drive's last write met, or "".
    std::string Refusal(const std::u16string& drive)
    {
        std::unique_ptr<i_dir> top(root()->open_dir(drive.c_str()));
        WriteRefusalRequest why;
        top->query(&why);
        return why.text;
    }
    // Writes the driver's changes; the drive's error.
    file_error Flush(const std::u16string& drive)
    {
        std::unique_ptr<i_dir> top(root()->open_dir(drive.c_str()));
        file_query dismount;
        dismount.code = file_query_code("DMNT");
        top->query(&dismount);
        return top->error();
    }

private:
    std::unique_ptr<LinuxMountManager> manager_;
    bool started_ = false;
};

// A look that cannot list the processes' open files refuses a write, and its
// text names the device it could not tell about: a partition's disk (C:) and
// a removable disk (A:), both the image file here.
TEST(CannotTell, RefusalNamesTheDevice)
{
    if (!have_program("sfdisk") || !have_program("mkfs.fat"))
        GTEST_SKIP() << "sfdisk or mkfs.fat is missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_NO_FATAL_FAILURE(MakeFatDisk(image));
    const std::string before = read_file(image);
    Drives drives(dir, image, image);
    da_allow_device_use_overrides(true);
    setenv("WIPER_PROC", dir.file("unlisted").c_str(), 1);
    const std::string text = "The volume was not written: the program cannot see every file that other programs "
                             "hold open, so it cannot tell whether one of them uses " +
                             image + kRootAdvice;
    for (const std::u16string drive : {u"C:\\", u"A:\\"}) {
        SCOPED_TRACE(drive == u"C:\\" ? "partition" : "removable disk");
        std::unique_ptr<o_file> file(drives.root()->create_file((drive + u"X.TXT").c_str()));
        EXPECT_EQ(file, nullptr);
        drives.root()->clear_error();
        EXPECT_EQ(drives.Refusal(drive), text);
    }
    unsetenv("WIPER_PROC");
    da_allow_device_use_overrides(false);
    EXPECT_TRUE(read_file(image) == before);
}

// Writes two bytes of `text` to the file and flushes them; the file's error.
file_error WriteAndFlush(o_file& file, const char* text)
{
    std::size_t done = 0;
    file.write(text, 2, done);
    file.flush();
    return file.error();
}

// A platform whose clock the test moves.
class ClockPlatform : public MountPlatform {
public:
    std::int64_t NowMs() override { return now; }
    std::atomic<std::int64_t> now{1000};
};

// A file written for long in one access: the look that cleared the access
// holds for a minute of writing, then the next write looks again and meets
// what came meanwhile (here a look that cannot tell). It is refused, as a
// first write would be, naming the use, and writes nothing. A partition
// (C:) and a removable disk (A:).
TEST(LongAccess, WritesLookAgainAfterAMinute)
{
    if (!have_program("sfdisk") || !have_program("mkfs.fat"))
        GTEST_SKIP() << "sfdisk or mkfs.fat is missing";
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img"), removable = dir.file("removable.img");
    for (const std::string& image : {disk, removable})
        ASSERT_NO_FATAL_FAILURE(MakeFatDisk(image));
    auto platform = std::make_unique<ClockPlatform>();
    ClockPlatform* clock = platform.get();
    Drives drives(dir, disk, removable, std::move(platform));
    for (const std::u16string drive : {u"C:\\", u"A:\\"}) {
        SCOPED_TRACE(drive == u"C:\\" ? "partition" : "removable disk");
        const std::string image = drive == u"C:\\" ? disk : removable;
        std::unique_ptr<o_file> file(drives.root()->create_file((drive + u"LONG.TXT").c_str()));
        ASSERT_NE(file, nullptr) << drives.root()->error();
        EXPECT_EQ(WriteAndFlush(*file, "a\n"), fe_none);
        da_allow_device_use_overrides(true);
        setenv("WIPER_PROC", dir.file("unlisted").c_str(), 1);
        clock->now += 59000;
        EXPECT_EQ(WriteAndFlush(*file, "b\n"), fe_none) << "looked again within the minute";
        const std::string before = read_file(image);
        clock->now += 2000;
        EXPECT_EQ(WriteAndFlush(*file, "c\n"), fe_read_only);
        EXPECT_TRUE(read_file(image) == before);
        EXPECT_EQ(drives.Refusal(drive), "The volume was not written: the program cannot see every file that other "
                                         "programs hold open, so it cannot tell whether one of them uses " +
                                             image + kRootAdvice);
        unsetenv("WIPER_PROC");
        da_allow_device_use_overrides(false);
    }
}

// A file written for long in one access and refused after the minute: the
// volume stays as its own check finds it clean, with no cluster allocated
// that no entry names. The cache makes room as the file grows, yet only
// file data leaves it then: the table and the directory wait for a flush
// that is never let through.
TEST(LongAccess, ARefusedWriteLeavesTheVolumeClean)
{
    if (!have_program("sfdisk") || !have_program("mkfs.fat") || !have_program("fsck.fat"))
        GTEST_SKIP() << "sfdisk, mkfs.fat or fsck.fat is missing";
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img"), removable = dir.file("removable.img");
    for (const std::string& image : {disk, removable})
        ASSERT_NO_FATAL_FAILURE(MakeFatDisk(image));
    auto platform = std::make_unique<ClockPlatform>();
    ClockPlatform* clock = platform.get();
    {
        Drives drives(dir, disk, removable, std::move(platform));
        for (const std::u16string drive : {u"C:\\", u"A:\\"}) {
            SCOPED_TRACE(drive == u"C:\\" ? "partition" : "removable disk");
            std::unique_ptr<o_file> file(drives.root()->create_file((drive + u"BIG.BIN").c_str()));
            ASSERT_NE(file, nullptr) << drives.root()->error();
            const std::string chunk(64 * 1024, 'x');
            std::size_t done = 0;
            // More than the cache holds: it makes room while the writes go.
            for (int i = 0; i < 80 && !file->failed(); ++i)
                file->write(chunk.data(), chunk.size(), done);
            ASSERT_EQ(file->error(), fe_none);
            da_allow_device_use_overrides(true);
            setenv("WIPER_PROC", dir.file("unlisted").c_str(), 1);
            clock->now += 61000;
            for (int i = 0; i < 32 && !file->failed(); ++i)
                file->write(chunk.data(), chunk.size(), done);
            file->flush();
            EXPECT_EQ(file->error(), fe_read_only);
            file.reset();
            unsetenv("WIPER_PROC");
            da_allow_device_use_overrides(false);
        }
    }
    for (const std::string& image : {disk, removable}) {
        SCOPED_TRACE(image);
        const std::string volume = image + ".volume";
        ASSERT_EQ(run_command("dd if=" + shell_quote(image) + " of=" + shell_quote(volume) +
                              " bs=512 skip=2048 status=none"),
                  0);
        std::string out;
        EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(volume) + " 2>&1", &out), 0) << out;
    }
}

// A file deleted in a long access keeps its clusters from the writes that
// follow until a flush lets the deletion through: a write refused after the
// minute leaves the deleted file whole on the volume, not holding the bytes
// the cache wrote to make room.
TEST(LongAccess, ARefusedWriteLeavesADeletedFileWhole)
{
    if (!have_program("sfdisk") || !have_program("mkfs.fat") || !have_program("fsck.fat"))
        GTEST_SKIP() << "sfdisk, mkfs.fat or fsck.fat is missing";
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img");
    ASSERT_NO_FATAL_FAILURE(MakeFatDisk(disk));
    const std::string old_bytes(1024 * 1024, 'o');
    std::size_t done = 0;
    {
        Drives drives(dir, disk, "");
        std::unique_ptr<o_file> file(drives.root()->create_file(u"C:\\OLD.BIN"));
        ASSERT_NE(file, nullptr) << drives.root()->error();
        file->write(old_bytes.data(), old_bytes.size(), done);
        file->flush();
        ASSERT_EQ(file->error(), fe_none);
    }
    auto platform = std::make_unique<ClockPlatform>();
    ClockPlatform* clock = platform.get();
    {
        Drives drives(dir, disk, "", std::move(platform));
        drives.root()->remove_file(u"C:\\OLD.BIN");
        ASSERT_EQ(drives.root()->error(), fe_none);
        std::unique_ptr<o_file> file(drives.root()->create_file(u"C:\\NEW.BIN"));
        ASSERT_NE(file, nullptr) << drives.root()->error();
        const std::string chunk(64 * 1024, 'n');
        for (int i = 0; i < 80 && !file->failed(); ++i)
            file->write(chunk.data(), chunk.size(), done);
        ASSERT_EQ(file->error(), fe_none);
        da_allow_device_use_overrides(true);
        setenv("WIPER_PROC", dir.file("unlisted").c_str(), 1);
        clock->now += 61000;
        file->flush();
        EXPECT_EQ(file->error(), fe_read_only);
        file.reset();
        unsetenv("WIPER_PROC");
        da_allow_device_use_overrides(false);
    }
    {
        Drives drives(dir, disk, "");
        std::unique_ptr<si_file> file(drives.root()->open_file(u"C:\\OLD.BIN"));
        ASSERT_NE(file, nullptr) << drives.root()->error();
        std::string back(old_bytes.size() + 1, '\0');
        file->read(back.data(), back.size(), done);
        back.resize(done);
        EXPECT_TRUE(back == old_bytes) << std::count(back.begin(), back.end(), 'n') << " bytes of the new file";
    }
    const std::string volume = disk + ".volume";
    ASSERT_EQ(run_command("dd if=" + shell_quote(disk) + " of=" + shell_quote(volume) + " bs=512 skip=2048 status=none"),
              0);
    std::string out;
    EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(volume) + " 2>&1", &out), 0) << out;
}

// The FAT partition on a loop device of the test's own, and its FUSE
// mount. Skips where any of it cannot be had.
class FusePartition : public wipertest::FatPartitionFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        if (const std::string reason = LoopDevice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no /dev/fuse";
        for (const char* tool : {"sfdisk", "partx", "mkfs.fat", "mknod", "fusefat", "pgrep", "mtype", "fsck.fat"})
            if (!have_program(tool))
                GTEST_SKIP() << tool << " is not installed";
        MakeFatPartition("FUSED");
    }
};

// A file saved to C: stays in the driver's blocks; then a FUSE daemon mounts
// the partition, and the file-system check holds the volume to read it. The
// check writes none of those blocks beside the mount, and the flush that
// comes later in the same access is refused, naming the daemon. Once the
// daemon is gone, a new access writes them.
using ReadingCheck = FusePartition;

TEST_F(ReadingCheck, WritesNothingBesideAFuseMount)
{
    Drives drives(dir_, loop_->device(), "");
    {
        std::unique_ptr<o_file> file(drives.root()->create_file(u"C:\\A.TXT"));
        ASSERT_NE(file, nullptr) << drives.root()->error();
        std::size_t done = 0;
        file->write("a\n", 2, done);
        ASSERT_EQ(done, 2u);
    }
    holder* partition = nullptr;
    for (stddisk* disk = da_computers().first ? da_computers().first->disks.first : nullptr; disk; disk = disk->next)
        for (holder* h = disk->holders.first; h; h = h->next)
            if (h->is_partition() && h->volume() != nullptr)
                partition = h;
    ASSERT_NE(partition, nullptr);

    ASSERT_NO_FATAL_FAILURE(Mount());
    const std::string bytes = read_file(loop_->image());
    const std::string written = wipertest::WrittenSectors(loop_->device());

    da_fs_info_get(partition, nullptr, true, nullptr, 0, 0);
    EXPECT_EQ(wipertest::WrittenSectors(loop_->device()), written);
    EXPECT_EQ(drives.Flush(u"C:\\"), fe_read_only);
    EXPECT_NE(drives.Refusal(u"C:\\").find("fusefat"), std::string::npos) << drives.Refusal(u"C:\\");
    EXPECT_EQ(wipertest::WrittenSectors(loop_->device()), written);
    EXPECT_TRUE(read_file(loop_->image()) == bytes);

    Unmount();
    std::unique_ptr<i_dir> folder(drives.root()->open_dir(u"C:\\"));
    std::unique_ptr<i_dir::iterator> listed(folder->iterate());
    EXPECT_EQ(drives.Flush(u"C:\\"), fe_none);
    std::string out;
    EXPECT_EQ(run_captured("mtype -i " + shell_quote(loop_->image()) + "@@1M ::A.TXT", &out), 0) << out;
    EXPECT_EQ(out, "a\n");
    EXPECT_EQ(run_captured("fsck.fat -n " + shell_quote(partition_), &out), 0) << out;
}

// A file of C: written in one access for more than a minute, with a FUSE
// mount of the partition made meanwhile: the write after the minute looks
// again, is refused naming the daemon, and writes nothing.
using LongAccessBesideFuse = FusePartition;

TEST_F(LongAccessBesideFuse, RefusedAfterAMinute)
{
    auto platform = std::make_unique<ClockPlatform>();
    ClockPlatform* clock = platform.get();
    Drives drives(dir_, loop_->device(), "", std::move(platform));
    std::unique_ptr<o_file> file(drives.root()->create_file(u"C:\\LONG.TXT"));
    ASSERT_NE(file, nullptr) << drives.root()->error();
    EXPECT_EQ(WriteAndFlush(*file, "a\n"), fe_none);
    ASSERT_NO_FATAL_FAILURE(Mount());
    const std::string bytes = read_file(loop_->image());
    const std::string written = wipertest::WrittenSectors(loop_->device());
    clock->now += 61000;
    EXPECT_EQ(WriteAndFlush(*file, "b\n"), fe_read_only);
    EXPECT_EQ(wipertest::WrittenSectors(loop_->device()), written);
    EXPECT_TRUE(read_file(loop_->image()) == bytes);
    EXPECT_NE(drives.Refusal(u"C:\\").find("fusefat"), std::string::npos) << drives.Refusal(u"C:\\");
    file.reset();
}

}  // namespace

}  // namespace volume_use_test
