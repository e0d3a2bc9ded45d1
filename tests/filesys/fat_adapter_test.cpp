// The adapters over the FAT driver in process: share modes, removal of open
// or busy entries, moves, the path cache, labels, lookups by either name,
// damaged directories, and the file cases that show on the image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fat_images.h"
#include "fat_volume_tools.h"
#include "filesys/driver_adapters.h"
#include "filesys/driver_controls.h"
#include "filesys/driver_factory.h"
#include "image_file.h"
#include "temp_dir.h"
#include "test_device.h"

namespace fat_adapter_test {

namespace {

using Root = FileSystemDriver::RootDirReference;
using wipertest::shell_quote;

// Where the structures of a FAT12/16 image lie, from its boot sector.
struct Layout {
    std::uint64_t sector = 0, cluster = 0, fat = 0, root = 0, data = 0;

    // A FAT12/16 volume lies in this order: reserved sectors, copies of the table, fixed root
    // area, clusters. Each offset here is the one before plus the size of that area. FAT32 keeps
    // zero in the fields at 17 and 22, so this arithmetic does not fit it.
    explicit Layout(const std::string& image)
    {
        const auto boot = filesystest::read_sector(image, 0);
        // The boot sector stores its 16-bit fields low byte first, and the one at 11 has an odd
        // offset, so each is put together from two bytes.
        auto u16 = [&](int at) { return std::uint64_t{boot[at]} | std::uint64_t{boot[at + 1]} << 8; };
        sector = u16(11);
        cluster = sector * boot[13];
        fat = u16(14) * sector;
        root = fat + boot[16] * u16(22) * sector;
        // A directory entry takes 32 bytes, so 512 root entries would fill 16384 bytes before the
        // first cluster.
        data = root + u16(17) * 32;
    }
    // Cluster numbers start at 2, which is the cluster at `data`. With 2048-byte clusters, cluster
    // 5 starts at data + 3 * 2048 = data + 6144. A number below 2 would wrap in the unsigned
    // subtraction.
    std::uint64_t ClusterOffset(std::uint32_t n) const { return data + (n - 2) * cluster; }
};

void patch(const std::string& image, std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    // Opening for both input and output keeps the rest of the image; output alone would truncate
    // it to nothing.
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the image afresh on each call, so it sees what the last command or Close() left there. The
// range has to lie within the image.
std::vector<std::uint8_t> bytes_at(const std::string& image, std::uint64_t offset, std::size_t count)
{
    const auto all = filesystest::read_file(image);
    return {all.begin() + static_cast<std::ptrdiff_t>(offset),
            all.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

// The offset of the short entry whose 11 name bytes are given, in the
// root area.
std::uint64_t root_entry(const std::string& image, const char* short_name)
{
    // The name is compared in its stored form: 8 + 3 bytes padded with spaces, without a dot and
    // in upper case. SUB is therefore "SUB" and eight spaces. A result of 0 means not found, which
    // is unambiguous because offset 0 is the boot sector.
    const Layout layout(image);
    const auto all = filesystest::read_file(image);
    for (std::uint64_t at = layout.root; at < layout.data; at += 32)
        if (std::memcmp(&all[at], short_name, 11) == 0)
            return at;
    return 0;
}

class FatAdapters : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests can count
    // on a fresh FAT16 image. 16 MiB in clusters of 4 sectors gives about 8000 clusters, within
    // the range of FAT16. LabelsAndNames reads the label set here.
    void SetUp() override
    {
        if (!filesystest::have_fat_tools())
            GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools is missing";
        setenv("TZ", "UTC", 1);
        image = dir.file("fat16.img");
        ASSERT_EQ(filesystest::make_fat_image(image, 16u << 20, "-F 16 -s 4 -n VOLUME"), "");
    }

    // Opens the image in this process, with the driver spanning the whole device. The driver works
    // on *device, and Root takes over the driver. A failed assertion leaves only this method, not
    // the test that called it.
    void Open()
    {
        device = std::make_unique<filesystest::TestDevice>(image);
        auto driver = create_fs_driver(*device, 0, device->sector_count());
        ASSERT_NE(driver, nullptr);
        root = std::make_unique<Root>(std::move(driver));
    }
    // Root goes first because its driver still uses the device. The tests call this before
    // fsck.fat, Fsdrv or read_file looks at the image, and let go of their own files and iterators
    // before it.
    void Close()
    {
        root.reset();
        device.reset();
    }

    // The content is pattern_bytes(size, seed), so a test can make the same bytes again to
    // compare. Calls belong before Open() or after Close(), because run_fsdrv works on the image
    // by itself.
    void Put(const std::string& path, std::uint64_t size, std::uint32_t seed = 1)
    {
        const std::string source = dir.file("source.bin");
        filesystest::write_bytes(source, filesystest::pattern_bytes(size, seed));
        std::string out;
        ASSERT_EQ(filesystest::run_fsdrv(shell_quote(image) + " put " + shell_quote(source) + " " + shell_quote(path),
                                         &out),
                  0)
            << out;
    }
    // Returns the output even when the exit code is not the expected one. It has to use EXPECT,
    // since ASSERT works only in functions that return void.
    std::string Fsdrv(const std::string& arguments, int expected = 0)
    {
        std::string out;
        EXPECT_EQ(filesystest::run_fsdrv(shell_quote(image) + " " + arguments, &out), expected) << arguments << out;
        return out;
    }

    wipertest::TempDir dir;
    std::string image;
    // Declared before root, so that root is destroyed first even when a test ends without Close().
    std::unique_ptr<filesystest::TestDevice> device;
    std::unique_ptr<Root> root;
};

TEST_F(FatAdapters, ShareModes)
{
    Put("/f.txt", 10);
    Open();
    struct Case {
        bool first_writes, first_shared, second_writes, second_shared, allowed;
    };
    // Whether two handles may coexist depends on both of them. In the first row a shared writer is
    // open and a reader that does not share asks for the file, so the second open is refused.
    const Case cases[] = {
        {true, true, false, false, false},   // reading alone: no writer
        {false, true, false, false, true},
        {true, false, false, true, false},   // shared reading: no exclusive writer
        {true, true, false, true, true},
        {false, false, true, true, false},   // shared writing: no exclusive handle
        {true, true, true, true, true},      // two shared writers
        {false, true, true, false, false},   // exclusive writing: nobody else
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_writes << c.first_shared << c.second_writes << c.second_shared);
        // The two open calls are brought to the common base file_object, because the test only
        // needs to hold the handle and compare it with null.
        auto open = [&](bool writes, bool shared) -> std::unique_ptr<file_object> {
            if (writes)
                return std::unique_ptr<file_object>(root->open_write(u"f.txt", shared ? 1 : 0));
            return std::unique_ptr<file_object>(root->open_file(u"f.txt", shared ? 1 : 0));
        };
        // Both handles end with the loop pass, so no row inherits an open file from the row
        // before.
        auto first = open(c.first_writes, c.first_shared);
        ASSERT_NE(first, nullptr) << root->error();
        auto second = open(c.second_writes, c.second_shared);
        EXPECT_EQ(second != nullptr, c.allowed);
        // The error belongs to the latest call on root: a refused open leaves fe_invalid, and an
        // allowed one leaves fe_none.
        EXPECT_EQ(root->error(), c.allowed ? fe_none : fe_invalid);
    }
}

TEST_F(FatAdapters, HeldFileCannotBeDeletedAndStaysReadable)
{
    Put("/held.bin", 5000);
    Open();
    std::unique_ptr<si_file> held(root->open_file(u"held.bin", 0));
    ASSERT_NE(held, nullptr);
    root->remove_file(u"held.bin");
    EXPECT_EQ(root->error(), fe_remove);
    // Asks for more than the 5000 bytes of the file, so that `done` has to report the short count.
    // The file spans three clusters of 2048 bytes, so the read also follows the chain.
    std::vector<std::uint8_t> bytes(6000);
    std::size_t done = 0;
    held->read(bytes.data(), bytes.size(), done);
    EXPECT_EQ(done, 5000u);
    bytes.resize(done);
    EXPECT_EQ(bytes, filesystest::pattern_bytes(5000, 1));
    held->read(bytes.data(), 1, done);  // at the length: nothing, no error
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(held->failed());
    // The open handle was the only obstacle: once it is gone the same call succeeds. fsck.fat then
    // checks that the removal left the table and the directory consistent.
    held.reset();
    root->remove_file(u"held.bin");
    EXPECT_EQ(root->error(), fe_none);
    Close();
    std::string out;
    EXPECT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
}

TEST_F(FatAdapters, RemoveDirectory)
{
    Fsdrv("mkdir /busy");
    Fsdrv("mkdir /full");
    Fsdrv("mkdir /empty");
    Fsdrv("mkdir /self");
    Put("/busy/open.txt", 3);
    Put("/full/entry.txt", 3);
    Open();
    {
        // The file is opened with a backslash and removed with a slash, so both separators must
        // lead to the same entry for the refusal to come. While the handle lives, neither the file
        // nor the directory around it can go.
        std::unique_ptr<si_file> open(root->open_file(u"busy\\open.txt", 0));
        ASSERT_NE(open, nullptr);
        root->remove_file(u"busy/open.txt");
        EXPECT_EQ(root->error(), fe_remove);
        root->remove_dir(u"busy");
        EXPECT_EQ(root->error(), fe_remove);
    }
    // This directory has no open handle, so the entry inside it is what stops the removal.
    root->remove_dir(u"full");
    EXPECT_EQ(root->error(), fe_remove);
    root->remove_dir(u"empty");
    EXPECT_EQ(root->error(), fe_none);
    std::unique_ptr<i_dir> self(root->open_dir(u"self"));
    ASSERT_NE(self, nullptr);
    // The directory removes itself through its own open object. The handle that asks does not
    // count as a use that blocks the removal, and the result is reported on self, not on root.
    dynamic_cast<o_dir*>(self.get())->remove_dir(u".");
    EXPECT_EQ(self->error(), fe_none);
    std::unique_ptr<i_dir::iterator> gone(root->find(u"self"));
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(root->error(), fe_not_found);
    self.reset();
    Close();
    std::string out;
    EXPECT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
    // The two refused directories are still there, and the two removed ones are gone.
    EXPECT_EQ(Fsdrv("ls /"), "busy\nfull\n");
}

TEST_F(FatAdapters, MovesAndTheirCycleCheck)
{
    Fsdrv("mkdir /a");
    Fsdrv("mkdir /a/b");
    Fsdrv("mkdir /a/b/c");
    Put("/a/file.txt", 7);
    const auto before = filesystest::read_file(image);
    Open();
    // The target lies inside the directory being moved. Carrying this out would cut a, b and c off
    // from the root and leave them in a ring, so the move must be refused before anything is
    // written. The comparison with `before` proves that.
    root->rename(u"a", u"a\\b\\c\\a");
    EXPECT_EQ(root->error(), fe_rename);
    Close();
    EXPECT_TRUE(filesystest::read_file(image) == before);
    Open();
    // Both moves are legal: a file goes one level down, and a directory goes up to the root. The
    // second needs more than a new entry, since the moved directory also records its parent.
    root->rename(u"a\\file.txt", u"a\\b\\file.txt");
    EXPECT_EQ(root->error(), fe_none);
    root->rename(u"a\\b\\c", u"c");  // ".." follows it
    EXPECT_EQ(root->error(), fe_none);
    Close();
    std::string out;
    EXPECT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
    EXPECT_EQ(Fsdrv("ls -R /"), "a\na/b\na/b/file.txt\nc\n");
}

TEST_F(FatAdapters, PathCacheIsEmptiedPast256Prefixes)
{
    // One script creates all 300 directories in a single run of fsdrv, instead of one run for
    // each.
    std::string script;
    for (int i = 0; i < 300; ++i)
        script += "mkdir /D" + std::to_string(i) + "\n";
    const std::string file = dir.file("dirs.txt");
    std::ofstream(file) << script;
    Fsdrv("script " + shell_quote(file));
    Open();
    auto& cache = root->driver().path_cache;
    std::size_t largest = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string number = std::to_string(i);
        // For i = 37 the path is D7\..\D37: down into an existing directory, back up, then to a
        // name not used before. The 300 different last names are more than the cache may hold.
        const std::u16string name = u"D" + std::u16string(1, u'0' + i % 10) + u"\\..\\D" +
                                    std::u16string(number.begin(), number.end());
        std::unique_ptr<i_dir> sub(root->open_dir(name.c_str()));
        ASSERT_NE(sub, nullptr);
        std::unique_ptr<i_dir::iterator> entries(sub->iterate());
        ASSERT_NE(entries, nullptr) << sub->error();
        EXPECT_EQ(entries->error(), fe_end);  // empty
        // The size is sampled after each pass. A peak of exactly 256 and a smaller, nonzero size
        // at the end show that the cache is emptied as a whole and fills again. Dropping one
        // prefix for each new one would leave it at 256.
        largest = std::max(largest, cache.size());
    }
    EXPECT_EQ(largest, 256u);
    EXPECT_LT(cache.size(), 256u);
    EXPECT_GT(cache.size(), 0u);
}

TEST_F(FatAdapters, LabelsAndNames)
{
    Fsdrv("mkdir /sub");
    std::string out;
    const std::string source = dir.file("readme.txt");
    filesystest::write_bytes(source, filesystest::pattern_bytes(4, 2));
    // The file is put there by mcopy, so the driver has to read a name as another tool stored it.
    ASSERT_EQ(wipertest::run_captured("mcopy -i " + shell_quote(image) + " " + shell_quote(source) + " ::/readme.txt",
                                      &out),
              0)
        << out;
    Open();
    char16_t label[32] = u"untouched";
    // A size of 0 leaves no room even for the terminator, so the buffer must stay as it was.
    root->get_label(label, 0);
    EXPECT_EQ(std::u16string(label), u"untouched");
    root->get_label(label, 32);
    EXPECT_EQ(std::u16string(label), u"VOLUME");
    // The size counts the terminator: 4 leaves room for three characters, so VOLUME becomes VOL.
    root->get_label(label, 4);
    EXPECT_EQ(std::u16string(label), u"VOL");
    std::unique_ptr<i_dir> sub(root->open_dir(u"sub"));
    // Only the root has a label. The call on a subdirectory fails and also empties the buffer, so
    // the VOL of the call before does not remain in it.
    sub->get_label(label, 32);
    EXPECT_EQ(sub->error(), fe_not_supported);
    EXPECT_EQ(std::u16string(label), u"");

    // The lookup ignores case, but the names reported are the stored ones, not the spelling asked
    // for.
    for (const char16_t* name : {u"README.TXT", u"readme.txt", u"ReadMe.Txt"}) {
        std::unique_ptr<i_dir::iterator> found(root->find(name));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::u16string(found->name()), u"readme.txt");
        EXPECT_EQ(std::u16string(found->short_name()), u"readme.txt");
        EXPECT_EQ(found->size(), 4u);
    }
    std::unique_ptr<i_dir::iterator> past(root->iterate());
    // Running off the end sets fe_end and thereby ends the loop. The iterator may still be asked
    // afterwards, and then gives null, 0 and -1 instead of the last entry's values.
    while (!past->failed())
        past->next();
    EXPECT_EQ(past->error(), fe_end);
    EXPECT_EQ(past->name(), nullptr);
    EXPECT_EQ(past->size(), 0u);
    EXPECT_EQ(past->attributes(), -1);
}

TEST_F(FatAdapters, DamagedDirectoriesGiveErrors)
{
    Fsdrv("mkdir /sub");
    Fsdrv("mkdir /loop");
    Fsdrv("mkdir /loop/inner");
    Put("/Long File Name.txt", 3);
    // The offsets stay valid through the whole test, because the damage below touches directories
    // and the table but not the boot sector.
    const Layout layout(image);
    // A long-name entry whose checksum is wrong is ignored.
    const std::uint64_t entry = root_entry(image, "LONGFI~1TXT");
    ASSERT_NE(entry, 0u);
    // Long-name entries stand directly before their short entry, so the nearest one is 32 bytes
    // back, and byte 13 of it is the checksum. XOR with a nonzero value is certain to change it.
    // The listing then has to fall back to the short name.
    patch(image, entry - 32 + 13, {static_cast<std::uint8_t>(bytes_at(image, entry - 32 + 13, 1)[0] ^ 0x55)});
    EXPECT_NE(Fsdrv("ls /").find("LONGFI~1.TXT\n"), std::string::npos);
    // A subdirectory without its "." entry.
    const std::uint64_t sub = root_entry(image, "SUB        ");
    // Bytes 26 and 27 of an entry are its first cluster, low byte first. On FAT16 that is the
    // whole number.
    const auto cluster = bytes_at(image, sub + 26, 2);
    // The "." entry is the first one in the directory's first cluster, so changing one byte at the
    // start of the cluster is enough to spoil its name.
    patch(image, layout.ClusterOffset(cluster[0] | cluster[1] << 8), {'X'});
    Fsdrv("ls /sub", 13);
    // A directory whose chain loops onto itself.
    const std::uint64_t loop = root_entry(image, "LOOP       ");
    const auto loop_cluster = bytes_at(image, loop + 26, 2);
    // A FAT16 table entry takes 2 bytes, so cluster n has its entry at 2 * n. Writing the
    // cluster's own number there makes it its own successor.
    patch(image, layout.fat + 2 * (loop_cluster[0] | loop_cluster[1] << 8), loop_cluster);
    Fsdrv("ls -R /loop", 13);
    Open();
    // The lookup reads only the root directory, which is intact. The loop is met later, when
    // allocated_size() has to follow the chain.
    std::unique_ptr<i_dir::iterator> looped(root->find(u"loop"));
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->allocated_size(), 0u);  // the query keeps the error
    EXPECT_EQ(looped->error(), fe_corrupt);
    looped.reset();
    Close();
    // A subdirectory entry that names its own parent makes the tree loop.
    Fsdrv("mkdir /again");
    const std::uint64_t again = root_entry(image, "AGAIN      ");
    const auto again_cluster = bytes_at(image, again + 26, 2);
    // An entry made by hand: 11 name bytes, the directory attribute 0x10, and the first cluster of
    // AGAIN. The remaining fields stay zero.
    std::vector<std::uint8_t> twin(32);
    std::memcpy(twin.data(), "TWIN       ", 11);
    twin[11] = 0x10;
    twin[26] = again_cluster[0];
    twin[27] = again_cluster[1];
    // The first 64 bytes of the cluster hold "." and "..", so this is the third entry. /again/TWIN
    // is then /again itself, and a recursive listing would go down forever if the driver did not
    // notice.
    patch(image, layout.ClusterOffset(again_cluster[0] | again_cluster[1] << 8) + 64, twin);
    Fsdrv("ls -R /again", 13);
}

TEST_F(FatAdapters, FileCasesOnTheImage)
{
    const Layout layout(image);
    const std::uint32_t cluster = static_cast<std::uint32_t>(layout.cluster);
    // The rest of an appended cluster is zero on the image.
    const std::string dirty = dir.file("dirty.bin");
    // Deleting a file frees its clusters but leaves their bytes, so the free space now holds 0xAA.
    // Without this step the zeros expected below could simply be those of a fresh image.
    filesystest::write_bytes(dirty, std::vector<std::uint8_t>(1u << 20, 0xAA));
    std::string out;
    ASSERT_EQ(wipertest::run_captured("mcopy -i " + shell_quote(image) + " " + shell_quote(dirty) +
                                          " ::/dirty.bin && mdel -i " + shell_quote(image) + " ::/dirty.bin",
                                      &out),
              0);
    Put("/tail.bin", 100);
    const std::uint64_t first = std::stoull(Fsdrv("sectors /tail.bin"));
    const auto tail = bytes_at(image, first * layout.sector, cluster);
    EXPECT_EQ(std::vector<std::uint8_t>(tail.begin(), tail.begin() + 100), filesystest::pattern_bytes(100, 1));
    // With clusters of 2048 bytes, 100 are content and the other 1948 must have been written as
    // zeros.
    EXPECT_EQ(std::vector<std::uint8_t>(tail.begin() + 100, tail.end()), std::vector<std::uint8_t>(cluster - 100, 0));

    // A 3-cluster file cut to 1 byte keeps one cluster, marked end-of-chain.
    Put("/three.bin", 3 * cluster);
    const std::uint64_t start = std::stoull(Fsdrv("sectors /three.bin"));
    // The reverse of ClusterOffset. With 512-byte sectors, a start 8 sectors into the data area
    // gives 4096 / 2048 + 2 = cluster 4.
    const std::uint32_t first_cluster = static_cast<std::uint32_t>((start * layout.sector - layout.data) / cluster + 2);
    Fsdrv("truncate /three.bin 1");
    EXPECT_EQ(bytes_at(image, layout.fat + 2 * first_cluster, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    // Four bytes are the entries of the next two clusters, which must be free again. This counts
    // on the file having been given three clusters in a row.
    EXPECT_EQ(bytes_at(image, layout.fat + 2 * (first_cluster + 1), 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    ASSERT_EQ(filesystest::fsck_fat(image, &out), 0) << out;

    // A fragmented file made contiguous keeps its content.
    Put("/frag.bin", cluster, 5);
    // This file takes the space behind the first cluster of frag.bin, so the two clusters written
    // to frag.bin next have to lie elsewhere.
    Put("/between.bin", cluster, 6);
    const std::string more = dir.file("more.bin");
    filesystest::write_bytes(more, filesystest::pattern_bytes(2 * cluster, 7));
    Fsdrv("write /frag.bin " + std::to_string(cluster) + " " + shell_quote(more));
    Fsdrv("rm /tail.bin");
    auto sectors_of = [&](const std::string& path) {
        std::vector<std::uint64_t> sectors;
        std::istringstream in(Fsdrv("sectors " + path));
        for (std::uint64_t s; in >> s;)
            sectors.push_back(s);
        return sectors;
    };
    // An empty or single-item list also passes, which is why the number of sectors is checked
    // separately after the defrag.
    auto consecutive = [](const std::vector<std::uint64_t>& s) {
        for (std::size_t i = 1; i < s.size(); ++i)
            if (s[i] != s[i - 1] + 1)
                return false;
        return true;
    };
    const std::string before = Fsdrv("cat /frag.bin");
    ASSERT_FALSE(consecutive(sectors_of("/frag.bin")));
    Fsdrv("defrag /frag.bin " + std::to_string(3 * cluster));
    const auto after = sectors_of("/frag.bin");
    // Three clusters of 2048 bytes are 12 sectors of 512.
    EXPECT_EQ(after.size(), 3 * cluster / layout.sector);
    EXPECT_TRUE(consecutive(after));
    EXPECT_EQ(Fsdrv("cat /frag.bin"), before);
    ASSERT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
    // Sectors of positions that are not sector starts, or at the length.
    Open();
    // Position 1 lies inside a sector, and 3 * cluster is the length of the file, one past its
    // last byte. Each position gets a new handle, so the error of one cannot pass for the error of
    // the other.
    for (std::uint64_t at : {std::uint64_t{1}, std::uint64_t{3} * cluster}) {
        std::unique_ptr<rio_file> file(root->open_read_write(u"frag.bin", 0));
        ASSERT_NE(file, nullptr);
        file->seek(at);
        SectorOfRequest request;
        file->query(&request);
        EXPECT_EQ(file->error(), fe_end);
    }
}

TEST_F(FatAdapters, RefusedWritesChangeNothing)
{
    Put("/kept.txt", 3000);
    const auto before = filesystest::read_file(image);
    const std::string source = dir.file("new.bin");
    filesystest::write_bytes(source, filesystest::pattern_bytes(10, 3));
    // The list holds std::string throughout, because a braced list in a range-for needs one
    // element type and some commands are joined at run time.
    for (const std::string& change :
         {std::string("mkdir /x"), "put " + shell_quote(source) + " /new.bin", std::string("rm /kept.txt"),
          std::string("truncate /kept.txt 1"), "write /kept.txt 10 " + shell_quote(source),
          std::string("mv /kept.txt /moved.txt"), std::string("attrib /kept.txt 1")}) {
        std::string out;
        // Calls run_fsdrv directly, since --ro has to come before the image and Fsdrv() puts the
        // image first.
        EXPECT_EQ(filesystest::run_fsdrv("--ro " + shell_quote(image) + " " + change, &out), 12) << change << out;
    }
    EXPECT_TRUE(filesystest::read_file(image) == before);
    std::string out;
    // The option refuses changes only: reading still succeeds and gives the full length.
    EXPECT_EQ(filesystest::run_fsdrv("--ro " + shell_quote(image) + " cat /kept.txt", &out), 0);
    EXPECT_EQ(out.size(), 3000u);
}

TEST_F(FatAdapters, FlushReportsBlocksTheDeviceRefused)
{
    Open();
    std::unique_ptr<o_file> file(root->create_file(u"x.bin", 0));
    ASSERT_NE(file, nullptr);
    std::size_t done = 0;
    file->write("0123456789", 10, done);
    ASSERT_EQ(done, 10u);
    // Set only after the write was accepted. The bytes are then still held as dirty blocks, so the
    // refusal shows at the flush and not at the write.
    device->refuse_writes = true;
    file->flush();
    EXPECT_EQ(file->error(), fe_write);
    FlushVolumeRequest flush;
    // The volume flush meets the same blocks again and must report them too. The failure of the
    // file's own flush did not discard them.
    root->query(&flush);
    EXPECT_EQ(root->error(), fe_write);
    device->refuse_writes = false;
    root->query(&flush);  // the refused blocks stayed dirty and go now
    EXPECT_EQ(root->error(), fe_none);
    file.reset();
    Close();
    std::string out;
    EXPECT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
    EXPECT_EQ(Fsdrv("cat /x.bin"), "0123456789");
}

}  // namespace

}  // namespace fat_adapter_test
