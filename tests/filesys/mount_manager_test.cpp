// The mount manager in process: the letter rules of a scan, the computer
// directory's edge cases on FAT image files read as removable disks, and
// the floppy parameters through the request seam.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_directory.h"
#include "filesys/mount/mount_platform.h"
#include "temp_dir.h"

namespace mount_manager_test {

namespace {

using wipertest::TempDir;
using wipertest::have_program;
using wipertest::run_command;
using wipertest::shell_quote;

// An empty file is enough for a scan to give the path a letter, though there is no volume in it to
// read.
void touch(const std::string& path) { std::ofstream(path) << ""; }

// Records the floppy requests; the drive starts with the given parameters.
class RecordingPlatform : public MountPlatform {
public:
    bool GetFloppyParameters(int, floppy_struct& out) override
    {
        // The unit number is ignored: one set of parameters serves all units.
        // SetFloppyParameters() writes to the same field, so a value once set is what the manager
        // is told the next time it asks, which lets a test see that equal parameters aren't set
        // again.
        out = drive;
        return readable;
    }
    bool SetFloppyParameters(const std::string& device, const floppy_struct& parameters) override
    {
        set_device = device;
        drive = parameters;
        ++sets;
        return true;
    }
    bool FloppyChanged(int) override { return false; }

    floppy_struct drive{};
    bool readable = true;
    int sets = 0;
    std::string set_device;
};

// A fresh manager and platform per test; the removable list emptied.
class ManagerTest : public ::testing::Test {
protected:
    // The raw pointer is taken before ownership moves to set_mount_platform(), and is good only
    // until TearDown() replaces the platform with nothing. The floppy names and the CD-ROM
    // directory don't exist in the fresh directory, so a scan finds no drives until the test
    // creates them, and the machine's own drives stay out.
    void SetUp() override
    {
        auto owned = std::make_unique<RecordingPlatform>();
        platform = owned.get();
        platform->floppy_names = {dir.file("nofloppy0"), dir.file("nofloppy1")};
        platform->cdrom_dir = dir.file("nocdroms");
        set_mount_platform(std::move(owned));
        da_removable_devices().clear();
        manager = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
    }
    void TearDown() override
    {
        // The manager goes while its platform is still installed. The removable list is shared by
        // the whole process, so it is emptied here too and no image path reaches a later test.
        manager->ReleaseDrives();
        manager.reset();
        da_removable_devices().clear();
        set_mount_platform(nullptr);
    }

    // The letters in use and their kinds, as the computer root lists them.
    std::string Letters()
    {
        // Each drive adds its letter, its type number and a space, so the result keeps a trailing
        // space: two removable disks give "A9 B9 ".
        std::string out;
        std::unique_ptr<i_dir::iterator> it(manager->GetComputerDir()->iterate());
        for (; !it->failed(); it->next()) {
            out += static_cast<char>(it->name()[0]);
            out += std::to_string(it->type());
            out += ' ';
        }
        EXPECT_EQ(it->error(), fe_end);
        return out;
    }

    TempDir dir;
    RecordingPlatform* platform = nullptr;
    std::unique_ptr<LinuxMountManager> manager;
};

struct LetterCase {
    const char* name;
    std::vector<int> floppies;  // units with a readable device
    int removables;
    std::vector<std::string> cd_entries;
    const char* letters;
};

class LetterRules : public ManagerTest, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(LetterRules, ScanGivesTheLetters)
{
    const LetterCase& c = GetParam();
    for (int unit : c.floppies)
        touch(platform->floppy_names[unit]);
    for (int i = 0; i < c.removables; ++i) {
        touch(dir.file("disk" + std::to_string(i)));
        da_removable_devices().push_back(dir.file("disk" + std::to_string(i)));
    }
    if (!c.cd_entries.empty()) {
        mkdir(platform->cdrom_dir.c_str(), 0755);
        for (const std::string& entry : c.cd_entries)
            touch(platform->cdrom_dir + "/" + entry);
    }
    manager->ScanDrives();
    EXPECT_EQ(Letters(), c.letters);
    // A repeated scan lists every drive once.
    manager->ScanDrives();
    EXPECT_EQ(Letters(), c.letters);
}

// Floppy units 0 and 1 keep A: and B:, removable disks fill the free letters upwards and CD-ROM
// drives start at C:. With a floppy only at unit 1 the first disk takes A: and the second skips to
// C:. In FullTable the two floppies leave 24 letters for 25 disks, so the last disk and sr0 get
// none. The types are 8 for a floppy, 9 for a removable disk and 12 for a CD-ROM drive.
INSTANTIATE_TEST_SUITE_P(
    Scan, LetterRules,
    ::testing::Values(LetterCase{"NoFloppy", {}, 2, {}, "A9 B9 "},
                      LetterCase{"FloppyAtUnitOne", {1}, 2, {}, "A9 B8 C9 "},
                      LetterCase{"BothFloppies", {0, 1}, 1, {"sr0"}, "A8 B8 C9 D12 "},
                      LetterCase{"CdNeverBelowC", {}, 0, {"sr0"}, "C12 "},
                      LetterCase{"DotEntriesAreNoDrives", {}, 0, {".hidden", "sr0"}, "C12 "},
                      LetterCase{"FullTable", {0, 1}, 25, {"sr0"},
                                 "A8 B8 C9 D9 E9 F9 G9 H9 I9 J9 K9 L9 M9 N9 O9 P9 Q9 R9 S9 T9 U9 V9 W9 X9 Y9 "
                                 "Z9 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, FreeLettersAndRoot)
{
    // One bit per letter from A: at bit 0, so 26 ones when nothing is in use. Below, A:, C: and D:
    // clear bits 0, 2 and 3, or 0xD, which leaves 2 in the last digit.
    EXPECT_EQ(manager->GetFreeLetters(), 0x03FFFFFFu);
    std::unique_ptr<i_dir::iterator> empty(manager->GetComputerDir()->iterate());
    EXPECT_EQ(empty->error(), fe_end);
    EXPECT_EQ(empty->name(), nullptr);
    // A:, C: and D: in use.
    touch(platform->floppy_names[0]);
    mkdir(platform->cdrom_dir.c_str(), 0755);
    touch(platform->cdrom_dir + "/a");
    touch(platform->cdrom_dir + "/b");
    manager->ScanDrives();
    EXPECT_EQ(manager->GetFreeLetters(), 0x03FFFFF2u);
    // The computer directory is one object of the manager's, which is why callers here hold it in
    // a plain pointer and delete only what open_dir(), find() and iterate() return.
    EXPECT_EQ(manager->GetComputerDir(), manager->GetComputerDir());
    std::unique_ptr<i_dir> special(manager->GetComputerDir()->open_special(ft_drive_list));
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->path(), std::u16string());
    std::unique_ptr<i_dir::iterator> self(special->self());
    EXPECT_TRUE(self->is_root());
    EXPECT_EQ(self->type(), ft_drive_list);
}

// FAT image files as removable disks: C: holds WORK\SUB and DATA.
class TreeTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        if (!have_program("mkfs.fat") || !have_program("mmd"))
            GTEST_SKIP() << "mkfs.fat or mtools is missing";
        // A: and B: taken by floppy stand-ins, so the disk gets C:.
        for (const char* name : {"A.img", "B.img", "C.img"}) {
            // Letters follow the order of the removable list, so A.img, B.img and C.img get A:, B:
            // and C:. The volume names follow too, from VOLA to VOLC. -C creates the file, here
            // with 4096 blocks of 1024 bytes, or 4 MiB.
            const std::string image = dir.file(name);
            ASSERT_EQ(run_command("mkfs.fat -C -n VOL" + std::string(1, name[0]) + " " + shell_quote(image) +
                                  " 4096 >/dev/null"),
                      0);
            da_removable_devices().push_back(image);
        }
        ASSERT_EQ(run_command("mmd -i " + shell_quote(dir.file("C.img")) + " ::WORK ::WORK/SUB ::DATA"), 0);
        manager->ScanDrives();
    }
};

TEST_F(TreeTest, EdgeCasesOfTheComputerDirectory)
{
    i_dir* root = manager->GetComputerDir();
    // Q: opens, and fails only when used.
    std::unique_ptr<i_dir> q(root->open_dir(u"Q:\\"));
    ASSERT_NE(q, nullptr);
    std::unique_ptr<i_dir::iterator> none(q->iterate());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(q->error(), fe_invalid);
    EXPECT_EQ(q->type(), ft_drive);
    // Writing methods belong to rio_dir. On a drive that isn't there each of them must report an
    // error of its own kind instead of the fe_invalid that reading gave: fe_create for both
    // creations, fe_remove for both removals.
    auto* qw = dynamic_cast<rio_dir*>(q.get());
    std::unique_ptr<o_file> created(qw->create_file(u"X.TXT"));
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(qw->error(), fe_create);
    qw->create_dir(u"D");
    EXPECT_EQ(qw->error(), fe_create);
    qw->remove_file(u"X.TXT");
    EXPECT_EQ(qw->error(), fe_remove);
    qw->remove_dir(u"D");
    EXPECT_EQ(qw->error(), fe_remove);
    // find of c: stands on C:.
    std::unique_ptr<i_dir::iterator> c(root->find(u"c:"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::u16string(c->name()), u"C:");
    EXPECT_EQ(c->type(), ft_removable);
    EXPECT_TRUE(c->is_root());
    // Labels only at a drive's root.
    std::unique_ptr<i_dir> croot(root->open_dir(u"c:\\"));
    char16_t label[32] = {u'x'};
    croot->get_label(label, 32);
    EXPECT_EQ(std::u16string(label), u"VOLC");
    std::unique_ptr<i_dir> data(root->open_dir(u"C:\\DATA\\"));
    // The buffer is set to a known letter so that the empty label can be seen to come from this
    // call and not from the one before.
    label[0] = u'x';
    data->get_label(label, 32);
    EXPECT_EQ(label[0], 0);
    EXPECT_EQ(data->error(), fe_not_supported);
    // compare_dir
    std::unique_ptr<i_dir> work(root->open_dir(u"C:\\WORK\\"));
    std::unique_ptr<i_dir> sub(root->open_dir(u"C:\\work\\sub\\"));
    std::unique_ptr<i_dir> works(root->open_dir(u"C:\\WORKS\\"));
    // 0 means the same directory, 1 that the argument lies inside this one and 2 neither, which
    // includes the parent seen from its child. WORKS shares its first letters with WORK but isn't
    // inside it, and sub was opened in lower case, so case must not count.
    EXPECT_EQ(work->compare_dir(sub.get()), 1);
    EXPECT_EQ(work->compare_dir(works.get()), 2);
    EXPECT_EQ(sub->compare_dir(work.get()), 2);
    EXPECT_EQ(work->compare_dir(work.get()), 0);
    // Moves: within a drive by its handler, across drives refused.
    auto* rw = dynamic_cast<rio_dir*>(root);
    rw->rename(u"C:\\DATA", u"C:\\DATA2");
    EXPECT_EQ(rw->error(), fe_none);
    rw->rename(u"C:\\DATA2", u"A:\\DATA2");
    EXPECT_EQ(rw->error(), fe_rename);
}

TEST_F(TreeTest, ListingsAndFilesThroughDrivePaths)
{
    i_dir* root = manager->GetComputerDir();
    auto* rw = dynamic_cast<rio_dir*>(root);
    {
        std::unique_ptr<o_file> file(rw->create_file(u"C:\\WORK\\SUB\\X.TXT"));
        ASSERT_NE(file, nullptr) << rw->error();
        std::size_t done = 0;
        file->write("hello", 5, done);
        EXPECT_EQ(done, 5u);
    }
    std::unique_ptr<i_dir> sub(root->open_dir(u"C:\\WORK\\SUB\\"));
    std::unique_ptr<i_dir::iterator> it(sub->iterate());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(std::u16string(it->name()), u"X.TXT");
    EXPECT_EQ(it->size(), 5u);
    std::unique_ptr<si_file> in(rw->open_file(u"C:\\WORK\\SUB\\X.TXT"));
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    std::size_t done = 0;
    in->read(buffer, sizeof buffer, done);
    EXPECT_EQ(std::string(buffer, done), "hello");
    // The volume's changed blocks reach the image.
    file_query dismount;
    dismount.code = file_query_code("DMNT");
    sub->query(&dismount);
    EXPECT_EQ(sub->error(), fe_none);
    in.reset();
    // mtype reads the image from outside the manager, which is still alive, so it sees only what
    // the dismount has written back.
    std::string output;
    EXPECT_EQ(wipertest::run_captured("mtype -i " + shell_quote(dir.file("C.img")) + " ::WORK/SUB/X.TXT", &output),
              0);
    EXPECT_EQ(output, "hello");
    // CCHG: a removable disk keeps no count.
    MediaChangesRequest changes;
    sub->query(&changes);
    EXPECT_EQ(sub->error(), fe_not_supported);
}

// An NTFS volume made by mkntfs, with a file that ntfscp wrote, as a
// removable disk: listed, labelled and read through its letter.
TEST_F(ManagerTest, NtfsVolumeThroughItsLetter)
{
    if (!have_program("mkntfs") || !have_program("ntfscp"))
        GTEST_SKIP() << "mkntfs or ntfscp is missing";
    const std::string image = dir.file("ntfs.img");
    const std::string text = dir.file("text");
    ASSERT_EQ(run_command("truncate -s 16M " + shell_quote(image) + " && mkntfs -F -Q -q -L NTVOL " +
                          shell_quote(image) + " 2>/dev/null && printf 'written by ntfscp' > " + shell_quote(text) +
                          " && ntfscp -q " + shell_quote(image) + " " + shell_quote(text) + " Notes.txt"),
              0);
    da_removable_devices().push_back(image);
    manager->ScanDrives();
    i_dir* root = manager->GetComputerDir();
    std::unique_ptr<i_dir> a(root->open_dir(u"A:\\"));
    char16_t label[32] = {};
    a->get_label(label, 32);
    EXPECT_EQ(std::u16string(label), u"NTVOL");
    bool listed = false;
    std::unique_ptr<i_dir::iterator> it(a->iterate());
    ASSERT_NE(it, nullptr) << a->error();
    for (; !it->failed(); it->next())
        listed = listed || std::u16string(it->name()) == u"Notes.txt";
    EXPECT_TRUE(listed);
    // Opened in another case than it was written in: names on the volume are matched without
    // regard to case.
    std::unique_ptr<si_file> in(dynamic_cast<rio_dir*>(root)->open_file(u"A:\\notes.TXT"));
    ASSERT_NE(in, nullptr);
    char buffer[32] = {};
    std::size_t done = 0;
    in->read(buffer, sizeof buffer, done);
    EXPECT_EQ(std::string(buffer, done), "written by ntfscp");
}

struct FloppyCase {
    const char* name;
    std::uint16_t sectors, heads, total;
    bool makes;
};

class FloppyParameters : public ::testing::TestWithParam<FloppyCase> {};

TEST_P(FloppyParameters, FromTheBootSector)
{
    const FloppyCase& c = GetParam();
    std::uint8_t boot[512] = {};
    // The fields lie at their places in a FAT boot sector, low byte first: total sectors at 19,
    // sectors per track at 24 and heads at 26. A total of 2880 is 0x0B40, stored as 0x40 and 0x0B.
    // The track count comes from 2880 / (18 * 2) = 80.
    boot[24] = c.sectors & 0xFF;
    boot[25] = c.sectors >> 8;
    boot[26] = c.heads & 0xFF;
    boot[19] = c.total & 0xFF;
    boot[20] = c.total >> 8;
    floppy_struct drive{};
    // A value that isn't in the boot sector; it has to be carried over from the drive's present
    // parameters.
    drive.rate = 0x1B;
    floppy_struct out{};
    ASSERT_EQ(floppy_parameters_for(boot, drive, out), c.makes);
    if (c.makes) {
        EXPECT_EQ(out.track, 80u);
        EXPECT_EQ(out.size, 2880u);
        EXPECT_EQ(out.rate, 0x1B);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometry, FloppyParameters,
                         ::testing::Values(FloppyCase{"HighDensity", 18, 2, 2880, true},
                                           FloppyCase{"NoHeads", 18, 0, 2880, false},
                                           FloppyCase{"TooManySectors", 64, 2, 2880, false},
                                           FloppyCase{"NoTotal", 18, 2, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, FloppyParametersAreSetOnlyWhenTheyDiffer)
{
    if (!have_program("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is missing";
    const std::string image = platform->floppy_names[0];
    ASSERT_EQ(run_command("mkfs.fat -C " + shell_quote(image) + " 1440 >/dev/null"), 0);
    manager->ScanDrives();
    std::unique_ptr<i_dir> a(manager->GetComputerDir()->open_dir(u"A:\\"));
    // The recorded drive starts with all parameters zero, so they differ from the disk's 18
    // sectors and 2 heads, and opening and listing it must set them exactly once.
    std::unique_ptr<i_dir::iterator> it(a->iterate());
    EXPECT_TRUE(it != nullptr) << a->error();
    EXPECT_EQ(platform->sets, 1);
    EXPECT_EQ(platform->set_device, image);
    EXPECT_EQ(platform->drive.sect, 18u);
    EXPECT_EQ(platform->drive.head, 2u);
    EXPECT_EQ(platform->drive.track, 80u);
    EXPECT_EQ(platform->drive.size, 2880u);
    // Another drive with those parameters already: nothing is set.
    manager->ReleaseDrives();
    // Only the count is reset: the platform's drive keeps the parameters from the first round, so
    // the new scan meets a drive that already agrees.
    platform->sets = 0;
    manager->ScanDrives();
    std::unique_ptr<i_dir::iterator> again(a->iterate());
    EXPECT_TRUE(again != nullptr);
    EXPECT_EQ(platform->sets, 0);
}

}  // namespace

}  // namespace mount_manager_test
