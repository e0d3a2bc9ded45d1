// The letter table under threads: directories of the tree are used while
// another thread rescans and releases the drives. A handler in use is never
// destroyed under an operation, and one whose files are open outlives the
// table until they are closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "diskaccess/da_init.h"
#include "diskaccess/device_use.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_directory.h"
#include "filesys/mount/mount_platform.h"
#include "filesys/mount/vol_handler.h"
#include "named_disks.h"
#include "temp_dir.h"

namespace mount_threads_test {

namespace {

using wipertest::have_program;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

// The mount platform of a machine with no floppy and no CD drive.
void UseNoFloppyOrCd(const wipertest::TempDir& dir)
{
    auto platform = std::make_unique<MountPlatform>();
    platform->floppy_names = {dir.file("none")};
    platform->cdrom_dir = dir.file("none");
    set_mount_platform(std::move(platform));
}

// A 40 MiB disk image with one FAT partition from sector 2048 that holds
// F.TXT ("data").
void MakeFatDiskWithAFile(const wipertest::TempDir& dir, const std::string& image)
{
    const std::string q = shell_quote(image);
    ASSERT_EQ(run_command("truncate -s 40M " + q + " && printf 'label: dos\\n2048,,c\\n' | sfdisk -q " + q +
                          " && mkfs.fat -n VOL --offset=2048 " + q + " 39936 >/dev/null && echo data > " +
                          shell_quote(dir.file("f")) + " && mcopy -i " + q + "@@1048576 " +
                          shell_quote(dir.file("f")) + " ::F.TXT"),
              0);
}

TEST(LetterTable, RescansWhileDirectoriesAreUsed)
{
    if (!have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mtools is missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("stick.img");
    ASSERT_EQ(run_command("mkfs.fat -C -n STICK " + shell_quote(image) + " 4096 >/dev/null && echo data > " +
                          shell_quote(dir.file("f")) + " && mcopy -i " + shell_quote(image) + " " +
                          shell_quote(dir.file("f")) + " ::F.TXT"),
              0);
    UseNoFloppyOrCd(dir);
    da_removable_devices() = {image};
    auto manager = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
    manager->ScanDrives();

    // A file held open across every rescan.
    std::unique_ptr<si_file> held(dynamic_cast<rio_dir*>(manager->GetComputerDir())->open_file(u"A:\\F.TXT"));
    ASSERT_NE(held, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> listed{0};
    std::thread user([&] {
        std::unique_ptr<i_dir> a(manager->GetComputerDir()->open_dir(u"A:\\"));
        while (!stop) {
            char16_t label[16] = {};
            a->get_label(label, 16);
            std::unique_ptr<i_dir::iterator> it(a->iterate());
            if (it != nullptr && !it->failed() && std::u16string(it->name()) == u"F.TXT")
                ++listed;
        }
    });
    for (int round = 0; round < 200; ++round) {
        manager->ReleaseDrives();
        manager->ScanDrives();
    }
    while (listed == 0)
        std::this_thread::yield();
    stop = true;
    user.join();

    char text[8] = {};
    std::size_t done = 0;
    held->read(text, sizeof text, done);
    EXPECT_EQ(std::string(text, done), "data\n");
    held.reset();
    manager->ReleaseDrives();
    manager.reset();
    da_removable_devices().clear();
    set_mount_platform(nullptr);
}

// A partition's volume locked, dismounted and released again and again while
// another thread reads its files: the volume's locks and the driver's are
// taken in one order.
TEST(VolumeLocks, LockedAndDismountedWhileAnotherThreadReadsFiles)
{
    if (!have_program("sfdisk") || !have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "sfdisk, mkfs.fat or mtools is missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_NO_FATAL_FAILURE(MakeFatDiskWithAFile(dir, image));
    UseNoFloppyOrCd(dir);
    setenv("WIPER_DISKS", image.c_str(), 1);
    auto manager = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
    da_init(DA_INIT_LOGGED);
    MountManager::VolHandler* volume = nullptr;
    {
        MountManager::HandlerUse use = manager->Use(2);
        volume = dynamic_cast<MountManager::VolHandler*>(use.get());
    }
    ASSERT_NE(volume, nullptr);
    auto* root = dynamic_cast<rio_dir*>(manager->GetComputerDir());
    ASSERT_NE(std::unique_ptr<si_file>(root->open_file(u"C:\\F.TXT")), nullptr) << root->error();

    std::atomic<bool> stop{false};
    std::atomic<int> read{0};
    std::atomic<int> tries{0};
    std::thread user([&] {
        while (!stop) {
            ++tries;
            std::unique_ptr<si_file> file(root->open_file(u"C:\\F.TXT"));
            if (file == nullptr)
                continue;
            char text[8] = {};
            std::size_t done = 0;
            file->read(text, sizeof text, done);
            if (std::string(text, done) == "data\n")
                ++read;
            std::unique_ptr<i_dir> c(root->open_dir(u"C:\\"));
            std::unique_ptr<i_dir::iterator> it(c->iterate());
        }
    });
    // Handshakes, not timing: a busy machine may keep the reader off the CPU
    // for long, and a lock loop that never pauses may always find the volume
    // taken when the reader gets a turn. The deadline only stops a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto wait_until = [&](const auto& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return done();
    };
    const bool first_read = wait_until([&] { return read > 0; });
    // Lock and dismount until the reader has tried often while it happens.
    const int tries_before = tries;
    // One look at who uses the disk for all the rounds, as one lock action
    // of the program takes: a fresh look a round would make the rounds slow.
    da_device_use_scope uses;
    for (int round = 0; round < 200 || (tries - tries_before < 50 && std::chrono::steady_clock::now() < deadline);
         ++round) {
        if (volume->try_lock())
            volume->force_dismount();
        volume->release_lock();
    }
    const bool overlapped = tries - tries_before >= 50;
    // Released, the volume serves the reader again.
    const int read_before = read;
    const bool read_again = wait_until([&] { return read > read_before; });
    stop = true;
    user.join();

    da_shutdown();
    manager->ReleaseDrives();
    manager.reset();
    unsetenv("WIPER_DISKS");
    set_mount_platform(nullptr);
    EXPECT_TRUE(first_read);
    EXPECT_TRUE(overlapped);
    EXPECT_TRUE(read_again);
}


// A write's look at who else uses the drive runs before the locks that reads
// wait on. The look of a flush, and that of a new file's first change, is
// held up (the mount table it reads is a pipe that the test writes only
// later) while another thread reads a file of the drive to its end. A
// partition of the disk-access layer (C:) and a removable disk (A:).
class LookBeforeLocks : public ::testing::TestWithParam<bool> {};

TEST_P(LookBeforeLocks, AFileIsReadWhileAWriteLooks)
{
    if (!have_program("sfdisk") || !have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "sfdisk, mkfs.fat or mtools is missing";
    const bool disks = GetParam();
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    const std::string q = shell_quote(image);
    ASSERT_NO_FATAL_FAILURE(MakeFatDiskWithAFile(dir, image));
    UseNoFloppyOrCd(dir);
    auto manager = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
    if (disks) {
        setenv("WIPER_DISKS", image.c_str(), 1);
        ASSERT_EQ(wipertest::UseOnlyNamedDisks(), "");
        da_init(DA_INIT_LOGGED);
    } else {
        da_removable_devices().push_back(image);
        manager->ScanDrives();
    }
    const std::u16string drive = disks ? u"C:\\" : u"A:\\";
    auto* root = dynamic_cast<rio_dir*>(manager->GetComputerDir());
    std::unique_ptr<i_dir> top(root->open_dir(drive.c_str()));
    auto flush = [&] {
        file_query dismount;
        dismount.code = file_query_code("DMNT");
        top->query(&dismount);
        return top->error();
    };
    {
        // A change the driver keeps in its blocks, for the flush to write.
        std::unique_ptr<o_file> file(root->create_file((drive + u"NEW.TXT").c_str()));
        ASSERT_NE(file, nullptr) << root->error();
        std::size_t done = 0;
        file->write("new\n", 4, done);
        ASSERT_EQ(done, 4u);
    }
    da_allow_device_use_overrides(true);
    for (const bool flushing : {true, false}) {
        SCOPED_TRACE(flushing ? "a flush" : "a new file");
        // A new access: the next write looks again.
        std::unique_ptr<si_file> reading(root->open_file((drive + u"F.TXT").c_str()));
        ASSERT_NE(reading, nullptr) << root->error();
        const std::string table = dir.file(flushing ? "mountinfo.flush" : "mountinfo.new");
        ASSERT_EQ(mkfifo(table.c_str(), 0600), 0);
        setenv("WIPER_MOUNTINFO", table.c_str(), 1);
        std::atomic<bool> written{false};
        file_error error = fe_none;
        std::thread writing([&] {
            if (flushing) {
                error = flush();
            } else {
                std::unique_ptr<o_file> file(root->create_file((drive + u"MORE.TXT").c_str()));
                error = file ? file->error() : root->error();
            }
            written = true;
        });
        // Once the look has the table open it waits for the test.
        int writer = -1;
        while (writer < 0 && !written) {
            writer = open(table.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0)
                std::this_thread::yield();
        }
        const bool looking = writer >= 0;
        std::atomic<bool> read{false};
        std::string text;
        std::thread reader([&] {
            char buffer[16] = {};
            std::size_t done = 0;
            reading->read(buffer, sizeof buffer, done);
            text.assign(buffer, done);
            read = true;
        });
        // The deadline only stops a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!read && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool read_while_looking = read;
        const bool written_while_looking = written;
        if (writer >= 0)
            close(writer);  // an empty mount table: nothing is mounted
        reader.join();
        writing.join();
        unsetenv("WIPER_MOUNTINFO");
        EXPECT_TRUE(looking);
        EXPECT_TRUE(read_while_looking);
        EXPECT_FALSE(written_while_looking);
        EXPECT_EQ(text, "data\n");
        EXPECT_EQ(error, fe_none);
    }
    da_allow_device_use_overrides(false);
    EXPECT_EQ(flush(), fe_none);

    top.reset();
    if (disks)
        da_shutdown();
    manager->ReleaseDrives();
    manager.reset();
    unsetenv("WIPER_DISKS");
    da_removable_devices().clear();
    set_mount_platform(nullptr);
    std::string out;
    EXPECT_EQ(run_captured("mtype -i " + q + "@@1048576 ::NEW.TXT", &out), 0);
    EXPECT_EQ(out, "new\n");
    EXPECT_EQ(run_captured("mdir -b -i " + q + "@@1048576 ::MORE.TXT", &out), 0) << out;
}

INSTANTIATE_TEST_SUITE_P(Drives, LookBeforeLocks, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Partition" : "Removable"); });

}  // namespace

}  // namespace mount_threads_test
