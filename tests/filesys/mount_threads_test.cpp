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
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "diskaccess/da_init.h"
#include "diskaccess/device_use.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_directory.h"
#include "filesys/mount/mount_platform.h"
#include "filesys/mount/vol_handler.h"
#include "filesys/driver.h"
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

// The platform of UseNoFloppyOrCd with a hook that runs on the thread of
// every look the mount manager takes.
class HookedPlatform : public MountPlatform {
public:
    void Looking(const std::string&) override
    {
        if (hook)
            hook();
    }
    std::function<void()> hook;  // set while no drive is written
};

// The disk of MakeFatDiskWithAFile as C: (a partition of the disk-access
// layer) or A: (a removable disk), on the hooked platform.
class HookedDrive {
public:
    HookedDrive(const wipertest::TempDir& dir, bool partition) : image(dir.file("disk.img")), partition_(partition)
    {
        MakeFatDiskWithAFile(dir, image);
        auto made = std::make_unique<HookedPlatform>();
        made->floppy_names = {dir.file("none")};
        made->cdrom_dir = dir.file("none");
        platform = made.get();
        set_mount_platform(std::move(made));
        manager_ = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
        if (partition) {
            setenv("WIPER_DISKS", image.c_str(), 1);
            if (wipertest::UseOnlyNamedDisks().empty())
                da_init(DA_INIT_LOGGED);
        } else {
            da_removable_devices().push_back(image);
            manager_->ScanDrives();
        }
        drive = partition ? u"C:\\" : u"A:\\";
    }
    ~HookedDrive()
    {
        if (partition_)
            da_shutdown();
        manager_->ReleaseDrives();
        manager_.reset();
        unsetenv("WIPER_DISKS");
        da_removable_devices().clear();
        set_mount_platform(nullptr);
    }
    rio_dir* root() { return dynamic_cast<rio_dir*>(manager_->GetComputerDir()); }
    // A new access of the drive: its next write looks again.
    void Access() { std::unique_ptr<si_file>(root()->open_file((drive + u"F.TXT").c_str())); }
    std::string Bytes() const
    {
        std::ifstream in(image, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string image;
    std::u16string drive;
    HookedPlatform* platform = nullptr;

private:
    std::unique_ptr<LinuxMountManager> manager_;
    bool partition_;
};

// Whether another thread reads the file while this one waits: a lock that
// this thread holds would hold it up. A reader held up is kept in stuck, to
// be joined once the lock is let go. The deadline only stops a hang.
bool ReadsMeanwhile(si_file& file, std::vector<std::thread>& stuck)
{
    auto read = std::make_shared<std::atomic<bool>>(false);
    std::thread reader([&file, read] {
        file.rewind();
        char buffer[16] = {};
        std::size_t done = 0;
        file.read(buffer, sizeof buffer, done);
        *read = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!*read && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!*read) {
        stuck.push_back(std::move(reader));
        return false;
    }
    reader.join();
    return true;
}

// A new access begins while a write looks, and again while the look it
// takes then runs: the look falls due after the write looked before its
// locks. The write is put off and looks again outside them (another thread
// reads the drive during every look), then goes through. The drive's flush
// (dismount) and a file's own flush, on C: and on A:.
class PutOffWrites : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override
    {
        if (!have_program("sfdisk") || !have_program("mkfs.fat") || !have_program("mcopy"))
            GTEST_SKIP() << "sfdisk, mkfs.fat or mtools is missing";
        drive = std::make_unique<HookedDrive>(dir, std::get<0>(GetParam()));
        file.reset(drive->root()->create_file((drive->drive + u"NEW.TXT").c_str()));
        ASSERT_NE(file, nullptr) << drive->root()->error();
        std::size_t done = 0;
        file->write("new\n", 4, done);
        ASSERT_EQ(done, 4u);
        top.reset(drive->root()->open_dir(drive->drive.c_str()));
    }
    // Writes NEW.TXT's blocks, the drive's way or the file's; the error.
    static file_error Flush(bool dismount, i_dir& top, o_file* file)
    {
        if (!dismount) {
            file->flush();
            return file->error();
        }
        file_query query;
        query.code = file_query_code("DMNT");
        top.query(&query);
        return top.error();
    }
    // With NEW.TXT closed: the drive's flush writes what is left, and the
    // file reads back as written.
    void ExpectNewFileOnTheDisk()
    {
        EXPECT_EQ(Flush(true, *top, nullptr), fe_none);
        top.reset();
        std::string out;
        EXPECT_EQ(run_captured("mtype -i " + shell_quote(drive->image) + "@@1048576 ::NEW.TXT", &out), 0);
        EXPECT_EQ(out, "new\n");
    }

    wipertest::TempDir dir;
    // The drive, with NEW.TXT's four bytes kept in the driver's blocks, and
    // its top folder.
    std::unique_ptr<HookedDrive> drive;
    std::unique_ptr<o_file> file;
    std::unique_ptr<i_dir> top;
};

TEST_P(PutOffWrites, LookAgainOutsideTheDriversLocks)
{
    const bool dismount = std::get<1>(GetParam());
    std::unique_ptr<si_file> reading(drive->root()->open_file((drive->drive + u"F.TXT").c_str()));
    ASSERT_NE(reading, nullptr);
    int looks = 0, held = 0;
    std::vector<std::thread> stuck;
    drive->platform->hook = [&] {
        ++looks;
        if (!ReadsMeanwhile(*reading, stuck))
            ++held;
        if (looks <= 2)
            drive->Access();
    };
    const file_error error = Flush(dismount, *top, file.get());
    drive->platform->hook = nullptr;
    for (std::thread& reader : stuck)
        reader.join();
    EXPECT_EQ(held, 0) << "looks taken with a lock that reads wait on";
    EXPECT_GE(looks, 3);
    EXPECT_EQ(error, fe_none);

    // The file's size goes in as it closes.
    file.reset();
    reading.reset();
    ExpectNewFileOnTheDisk();
}

// New accesses keep coming while the write looks: after a few looks the
// write is refused with the drive's words, and nothing is written; in the
// next access, with no other in its way, it goes through.
TEST_P(PutOffWrites, RefusedWhenAccessesKeepComing)
{
    const bool dismount = std::get<1>(GetParam());
    drive->Access();
    const std::string before = drive->Bytes();
    int looks = 0;
    // Stops after many, so that a write that never gives up ends too.
    drive->platform->hook = [&] {
        if (++looks <= 4 * WriteLookingDevice::kWriteTries)
            drive->Access();
    };
    const file_error error = Flush(dismount, *top, file.get());
    drive->platform->hook = nullptr;
    EXPECT_EQ(error, fe_write);
    EXPECT_LE(looks, WriteLookingDevice::kWriteTries);
    EXPECT_TRUE(drive->Bytes() == before);
    WriteRefusalRequest why;
    top->query(&why);
    EXPECT_EQ(why.text, "The volume was not written: while the program looked whether another program uses " +
                            drive->image +
                            ", the drive was opened again and again, so no look could clear the write. Try again "
                            "when the drive is not in use.");

    file->clear_error();
    top->clear_error();
    drive->Access();
    EXPECT_EQ(Flush(dismount, *top, file.get()), fe_none);
    file.reset();
    ExpectNewFileOnTheDisk();
}

INSTANTIATE_TEST_SUITE_P(Drives, PutOffWrites, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Partition" : "Removable") +
                                    (std::get<1>(info.param) ? "Dismount" : "FileFlush");
                         });

}  // namespace

}  // namespace mount_threads_test
