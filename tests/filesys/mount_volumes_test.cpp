// Volume handlers with the disk-access layer: an allow-listed image file
// with two FAT partitions, whose volumes the layer reports to the manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "diskaccess/da_init.h"
#include "diskaccess/device_use.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_directory.h"
#include "filesys/mount/mount_platform.h"
#include "filesys/mount/vol_handler.h"
#include "named_disks.h"
#include "temp_dir.h"

namespace mount_volumes_test {

namespace {

using wipertest::have_program;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

constexpr std::uint64_t kFirst = 2048, kSecond = 206848;

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_program("sfdisk") || !have_program("mkfs.fat") || !have_program("mcopy"))
            GTEST_SKIP() << "sfdisk, mkfs.fat or mtools is missing";
        image = dir.file("disk.img");
        const std::string q = shell_quote(image);
        ASSERT_EQ(run_command("truncate -s 200M " + q + " && printf 'label: dos\\n2048,100M,c\\n,,c\\n' | sfdisk -q " +
                              q + " && mkfs.fat -n PONE --offset=2048 " + q + " 102400 >/dev/null && " +
                              "mkfs.fat -n PTWO --offset=206848 " + q + " 101376 >/dev/null"),
                  0);
        auto platform = std::make_unique<MountPlatform>();
        platform->floppy_names = {dir.file("none")};
        platform->cdrom_dir = dir.file("none");
        set_mount_platform(std::move(platform));
        setenv("WIPER_DISKS", image.c_str(), 1);
        ASSERT_EQ(wipertest::UseOnlyNamedDisks(), "");
        manager = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
        da_init(DA_INIT_LOGGED);
        started = true;
    }
    void TearDown() override
    {
        if (started)
            da_shutdown();
        if (manager)
            manager->ReleaseDrives();
        manager.reset();
        unsetenv("WIPER_DISKS");
        set_mount_platform(nullptr);
    }

    MountManager::VolHandler* Volume(int index)
    {
        MountManager::HandlerUse use = manager->Use(index);
        return dynamic_cast<MountManager::VolHandler*>(use.get());
    }
    // The names of a partition's root, by mtools.
    std::string Mdir(std::uint64_t first)
    {
        std::string out;
        run_captured("mdir -b -i " + shell_quote(image) + "@@" + std::to_string(first * 512) + " ::", &out);
        return out;
    }

    wipertest::TempDir dir;
    std::string image;
    std::unique_ptr<LinuxMountManager> manager;
    bool started = false;
};

// One start of the disk-access layer per process: the layer is made once.
TEST_F(VolumeTest, PartitionsGetLettersLocksWaitForOpenFilesAndWritesAreCounted)
{
    i_dir* root = manager->GetComputerDir();
    std::unique_ptr<i_dir::iterator> it(root->iterate());
    ASSERT_EQ(std::u16string(it->name()), u"C:");
    EXPECT_EQ(it->type(), ft_volume);
    it->next();
    ASSERT_EQ(std::u16string(it->name()), u"D:");
    it->next();
    EXPECT_EQ(it->error(), fe_end);
    std::unique_ptr<i_dir> dd(root->open_dir(u"D:\\"));
    char16_t label[16] = {};
    dd->get_label(label, 16);
    EXPECT_EQ(std::u16string(label), u"PTWO");

    MountManager::VolHandler* c = Volume(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::u16string(c->letter_text()), u"C");
    auto* rw = dynamic_cast<rio_dir*>(root);
    std::unique_ptr<o_file> file(rw->create_file(u"C:\\A.TXT"));
    ASSERT_NE(file, nullptr) << rw->error();
    EXPECT_FALSE(c->try_lock());
    file.reset();
    ASSERT_TRUE(c->try_lock());
    std::unique_ptr<i_dir> locked(root->open_dir(u"C:\\"));
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(locked->iterate()), nullptr);
    EXPECT_EQ(locked->error(), fe_invalid);
    // Changed behind the dropped driver's back: the next driver sees it.
    EXPECT_NE(Mdir(kFirst).find("A.TXT"), std::string::npos);
    std::ofstream(dir.file("B.TXT")) << "b";
    ASSERT_EQ(run_command("mcopy -i " + shell_quote(image) + "@@" + std::to_string(kFirst * 512) + " " +
                          shell_quote(dir.file("B.TXT")) + " ::B.TXT"),
              0);
    c->force_dismount();
    c->release_lock();
    std::unique_ptr<i_dir::iterator> b(locked->find(u"B.TXT"));
    EXPECT_NE(b, nullptr) << locked->error();

    // The write count grows by requests, not by sectors.
    MountManager::VolHandler* d = Volume(3);
    ASSERT_NE(d, nullptr);
    const std::uint64_t before = d->write_count();
    {
        std::unique_ptr<o_file> file(rw->create_file(u"D:\\BIG.BIN"));
        ASSERT_NE(file, nullptr);
        const std::string data(256 * 1024, 'x');
        std::size_t done = 0;
        file->write(data.data(), data.size(), done);
        ASSERT_EQ(done, data.size());
    }
    std::unique_ptr<i_dir> droot(rw->open_dir(u"D:\\"));
    file_query dismount;
    dismount.code = file_query_code("DMNT");
    droot->query(&dismount);
    EXPECT_EQ(droot->error(), fe_none);
    const std::uint64_t writes = d->write_count() - before;
    EXPECT_GT(writes, 0u);
    EXPECT_LT(writes, 512u / 2);  // 512 sectors of data, far fewer requests
    EXPECT_NE(Mdir(kSecond).find("BIG.BIN"), std::string::npos);

    // The image mounted through FUSE by another program: no volume of it
    // is locked while that lasts, and its driver, made before the mount, is
    // refused its first change before anything reaches the partition, with
    // a text naming the mount. The check is one: both see the same use.
    droot.reset();
    const std::string table = dir.file("mountinfo");
    std::ofstream(table) << "50 22 0:90 / /mnt/image rw - fuse " << image << " rw\n";
    const std::string unmounted = Mdir(kSecond);
    const std::uint64_t writes_unmounted = d->write_count();
    da_allow_device_use_overrides(true);
    setenv("WIPER_MOUNTINFO", table.c_str(), 1);
    const bool locked_while_mounted = d->try_lock();
    std::unique_ptr<o_file> refused(rw->create_file(u"D:\\NEW.TXT"));
    const file_error refusal_error = rw->error();
    rw->clear_error();
    std::unique_ptr<i_dir> dview(root->open_dir(u"D:\\"));
    WriteRefusalRequest why;
    dview->query(&why);
    unsetenv("WIPER_MOUNTINFO");
    da_allow_device_use_overrides(false);
    EXPECT_FALSE(locked_while_mounted);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(refusal_error, fe_read_only);
    EXPECT_EQ(d->write_count(), writes_unmounted);
    EXPECT_EQ(Mdir(kSecond), unmounted);
    EXPECT_EQ(why.text, "The volume was not written: " + image +
                            " is mounted at /mnt/image (fuse), and a write beside that mount would be lost. "
                            "Unmount it, then try again.");
    EXPECT_TRUE(d->try_lock());
    d->release_lock();
    // Unmounted, the same change goes through.
    EXPECT_NE(std::unique_ptr<o_file>(rw->create_file(u"D:\\NEW.TXT")), nullptr) << rw->error();
    dview->query(&why);
    EXPECT_EQ(why.text, "");
    dview.reset();

    // Files still open when the layer lets its volumes go: the handlers are
    // destroyed under them, and from then on the files fail and nothing of
    // theirs reaches the partition.
    std::unique_ptr<si_file> reading(rw->open_file(u"C:\\B.TXT"));
    ASSERT_NE(reading, nullptr) << rw->error();
    std::unique_ptr<o_file> writing(rw->create_file(u"C:\\LATE.TXT"));
    ASSERT_NE(writing, nullptr) << rw->error();
    const std::string before_drop = Mdir(kFirst);
    da_shutdown();
    started = false;
    EXPECT_FALSE(manager->HasHandler(2));
    char text[8] = {};
    std::size_t done = 0;
    reading->read(text, sizeof text, done);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(reading->error(), fe_read);
    const std::string late(8192, 'z');
    writing->write(late.data(), late.size(), done);
    if (writing->error() == fe_none)
        writing->flush();
    EXPECT_NE(writing->error(), fe_none);
    reading.reset();
    writing.reset();
    EXPECT_EQ(Mdir(kFirst), before_drop);
}

}  // namespace

}  // namespace mount_volumes_test
