// The FAT driver through fsdrv, judged by Debian's mtools and fsck.fat:
// trees that mcopy wrote read back whole, mixed changes leave volumes that
// fsck.fat finds clean and mcopy copies out as expected, and new names look
// as mdir shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "fat_images.h"
#include "fat_volume_tools.h"
#include "image_file.h"
#include "temp_dir.h"

namespace fat_tree_test {

namespace {

namespace fs = std::filesystem;
using filesystest::run_fsdrv;
using wipertest::shell_quote;

// One kind of volume to test. The cluster size is in bytes and must agree with the -s option,
// which counts sectors of 512 bytes.
struct FatType {
    const char* name;
    std::uint64_t bytes;
    const char* mkfs;
    std::uint32_t cluster;
};

// For FAT12, -s 8 gives 8 * 512 = 4096. The label must stay the last option, since
// ReadsWhatMtoolsWrote takes all the text after "-n " as the label. NewNamesAsMdirShowsThem and
// others pick FAT16 by its index 1, so the order counts too.
const FatType kTypes[] = {
    {"FAT12", 8u << 20, "-F 12 -s 8 -n TWELVE", 4096},
    {"FAT16", 32u << 20, "-F 16 -s 4 -n SIXTEEN", 2048},
    {"FAT32", 64u << 20, "-F 32 -s 1 -n THIRTYTWO", 512},
};

// Gives each test a folder of its own and skips it where the tools are missing. The tests make an
// image, change it through mtools or fsdrv, and let the other side judge the result.
class FatTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!filesystest::have_fat_tools())
            GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools is missing";
        // FAT stamps hold local time without a zone. A fixed zone, which the programs started
        // later inherit, keeps the times independent of the machine.
        setenv("TZ", "UTC", 1);
    }

    std::string Image(const FatType& type)
    {
        const std::string image = dir.file(std::string(type.name) + ".img");
        // An ASSERT can't be used in a function that returns a value, so after a failure the test
        // goes on with the path and fails again later.
        EXPECT_EQ(filesystest::make_fat_image(image, type.bytes, type.mkfs), "");
        return image;
    }

    // Files of the host tree by relative path ('/' separated) and size.
    static std::map<std::string, std::uint64_t> HostFiles(const std::string& root, std::set<std::string>* dirs)
    {
        // Folders are added to the caller's set, which isn't cleared first, while files are
        // returned with their sizes. Empty folders are listed too, so a lost one shows up.
        std::map<std::string, std::uint64_t> files;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string relative = fs::relative(entry.path(), root).string();
            if (entry.is_directory())
                dirs->insert(relative);
            else
                files[relative] = entry.file_size();
        }
        return files;
    }

    // Lists the volume and compares it, and every file's bytes, with the
    // host tree.
    void ExpectVolumeHolds(const std::string& image, const std::string& tree)
    {
        // Compares names and sizes first, then the bytes of each file. A failed ASSERT leaves only
        // this function, and the calling test goes on.
        std::set<std::string> host_dirs;
        const auto host_files = HostFiles(tree, &host_dirs);
        std::string out;
        ASSERT_EQ(run_fsdrv(shell_quote(image) + " ls -l -R /", &out), 0) << out;
        std::map<std::string, std::uint64_t> files;
        std::set<std::string> dirs;
        // The listed names have to come without a leading slash to match the relative paths of the
        // host tree.
        for (const auto& e : filesystest::parse_listing(out)) {
            if (e.type == 'd')
                dirs.insert(e.name);
            else
                files[e.name] = e.size;
        }
        EXPECT_EQ(files, host_files);
        EXPECT_EQ(dirs, host_dirs);
        const std::string copy = dir.file("copy.bin");
        for (const auto& [name, size] : host_files) {
            SCOPED_TRACE(name);
            // The shell redirects the output to a file, so the bytes are compared exactly as cat
            // wrote them. Each round overwrites the same copy.
            ASSERT_EQ(wipertest::run_command(std::string(FSDRV_PATH) + " " + shell_quote(image) + " cat " +
                                             shell_quote("/" + name) + " > " + shell_quote(copy)),
                      0);
            EXPECT_TRUE(filesystest::read_file(copy) == filesystest::read_file(tree + "/" + name));
        }
    }

    wipertest::TempDir dir;
};

// The fixture tree: the sizes around a cluster, long, non-ASCII and blank
// names, an 8.3 lower-case name, nested folders.
void make_fixture_tree(const std::string& root, std::uint32_t cluster)
{
    // This also creates the root itself, as a parent of the nested folders.
    fs::create_directories(root + "/Sub Folder/deeper/deepest");
    fs::create_directories(root + "/empty");
    // The sizes sit just below, at and just above a sector and a cluster. The big file ends with 3
    // bytes in a cluster of its own: with 2048-byte clusters it takes 1536 + 1 = 1537 of them.
    const std::pair<const char*, std::uint64_t> files[] = {
        {"readme.txt", 1},
        {"zero.bin", 0},
        {"Sub Folder/five hundred eleven.dat", 511},
        {"Sub Folder/512.bin", 512},
        {"Sub Folder/deeper/cluster minus one.bin", cluster - 1},
        {"Sub Folder/deeper/cluster.bin", cluster},
        {"Sub Folder/deeper/deepest/cluster plus one.bin", cluster + 1},
        {"Sub Folder/deeper/deepest/Ünïcödé naïve €.txt", 100},
        {"big three megabytes plus three.bin", (3u << 20) + 3},
    };
    // Each file gets its own seed, so that files of one size, such as 512.bin and cluster.bin on
    // FAT32, aren't made from the same one.
    std::uint32_t seed = 1;
    for (const auto& [name, size] : files)
        filesystest::write_bytes(root + "/" + name, filesystest::pattern_bytes(size, seed++));
}

TEST_F(FatTree, ReadsWhatMtoolsWrote)
{
    for (const FatType& type : kTypes) {
        SCOPED_TRACE(type.name);
        const std::string image = Image(type);
        const std::string tree = dir.file(std::string("tree-") + type.name);
        make_fixture_tree(tree, type.cluster);
        // Files that mdel frees again leave deleted slots between the others.
        for (const char* gone : {"gone one.txt", "GONE2.TXT"})
            filesystest::write_bytes(tree + "/" + gone, filesystest::pattern_bytes(700, 9));
        std::string out;
        // The shell expands the star inside the tree, so the names reach mcopy relative to it;
        // "::/" is the root of the image. Both files must be copied before mdel can free them.
        ASSERT_EQ(wipertest::run_captured("cd " + shell_quote(tree) + " && mcopy -s -i " + shell_quote(image) +
                                              " * ::/ && mdel -i " + shell_quote(image) +
                                              " '::/gone one.txt' ::/GONE2.TXT",
                                          &out),
                  0)
            << out;
        // The host tree loses the two files as well, or the comparison would miss them on the
        // volume.
        fs::remove(tree + "/gone one.txt");
        fs::remove(tree + "/GONE2.TXT");
        ExpectVolumeHolds(image, tree);

        ASSERT_EQ(run_fsdrv(shell_quote(image) + " label", &out), 0) << out;
        // For FAT16 the text after "-n " is SIXTEEN, and the label command ends its line with a
        // newline.
        EXPECT_EQ(out, std::string(type.mkfs).substr(std::string(type.mkfs).find("-n ") + 3) + "\n");
        // mtools keeps the 8.3 lower-case name in case flags alone.
        ASSERT_EQ(run_fsdrv(shell_quote(image) + " stat /README.TXT", &out), 0) << out;
        const auto entries = filesystest::parse_listing(out);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].short_name, "readme.txt");
        // The file has one byte and still takes a whole cluster.
        EXPECT_EQ(entries[0].allocated, type.cluster);
    }
}

// A script of changes, and the host tree that it should leave.
class Workload {
public:
    // Each change adds a line to the script and is made on the host tree at once, while the volume
    // changes only when the caller runs the script. Both folders must exist before the first call.
    // Paths are put between double quotes as they are, so they may hold blanks but no quotes.
    Workload(std::string tree, std::string sources) : tree_(std::move(tree)), sources_(std::move(sources)) {}

    void Put(const std::string& path, std::uint64_t size, std::uint64_t chunk = 65536)
    {
        // The seed goes up before Source uses it in the file name, so the first source is s101.
        // Each change needs a file of its own, because the script reads them all later and a
        // reused one would change earlier lines.
        const std::string source = Source(filesystest::pattern_bytes(size, ++seed_));
        script_ += "put --chunk " + std::to_string(chunk) + " \"" + source + "\" \"/" + path + "\"\n";
        fs::copy_file(source, tree_ + "/" + path, fs::copy_options::overwrite_existing);
    }
    void Write(const std::string& path, std::uint64_t offset, std::uint64_t size)
    {
        const auto bytes = filesystest::pattern_bytes(size, ++seed_);
        const std::string source = Source(bytes);
        script_ += "write \"/" + path + "\" " + std::to_string(offset) + " \"" + source + "\"\n";
        // Opening for both reading and writing keeps the old contents; writing alone would empty
        // the file. The file must already exist. An offset equal to its size appends.
        std::fstream file(tree_ + "/" + path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Truncate(const std::string& path, std::uint64_t length)
    {
        script_ += "truncate \"/" + path + "\" " + std::to_string(length) + "\n";
        fs::resize_file(tree_ + "/" + path, length);
    }
    void Mkdir(const std::string& path)
    {
        script_ += "mkdir \"/" + path + "\"\n";
        fs::create_directory(tree_ + "/" + path);
    }
    void Rmdir(const std::string& path)
    {
        script_ += "rmdir \"/" + path + "\"\n";
        // On the host this removes a folder only when it is empty, and throws otherwise.
        fs::remove(tree_ + "/" + path);
    }
    void Rm(const std::string& path)
    {
        script_ += "rm \"/" + path + "\"\n";
        fs::remove(tree_ + "/" + path);
    }
    void Mv(const std::string& from, const std::string& to)
    {
        script_ += "mv \"/" + from + "\" \"/" + to + "\"\n";
        // The host would replace an existing file of the new name, so the two sides are sure to
        // agree only when the new name is free, as it is in the moves below.
        fs::rename(tree_ + "/" + from, tree_ + "/" + to);
    }
    // Adds a line that leaves the host tree alone, for changes such as attributes and times that
    // the comparison of the trees doesn't cover.
    void Line(const std::string& line) { script_ += line + "\n"; }

    const std::string& script() const { return script_; }

private:
    std::string Source(const std::vector<std::uint8_t>& bytes)
    {
        // Named after the current seed, so callers raise it first.
        const std::string path = sources_ + "/s" + std::to_string(seed_);
        filesystest::write_bytes(path, bytes);
        return path;
    }

    std::string tree_;
    std::string sources_;
    std::string script_;
    std::uint32_t seed_ = 100;
};

// Runs one long script on each type, then checks the status lines, the volume's structure, the
// copied-out tree and last the attributes and times.
TEST_F(FatTree, ChangesLeaveACleanVolume)
{
    for (const FatType& type : kTypes) {
        SCOPED_TRACE(type.name);
        const std::string image = Image(type);
        const std::string tree = dir.file(std::string("expected-") + type.name);
        const std::string sources = dir.file(std::string("sources-") + type.name);
        fs::create_directories(tree);
        fs::create_directories(sources);
        const std::uint32_t c = type.cluster;
        Workload w(tree, sources);
        w.Mkdir("docs");
        w.Mkdir("docs/Old Letters");
        w.Mkdir("media");
        w.Put("docs/readme.txt", 10);
        // Pieces of 1000 bytes don't line up with clusters. On FAT16 this is 6161 bytes, written
        // in 7 pieces over 4 clusters.
        w.Put("docs/Old Letters/Letter to the bank.txt", 3 * c + 17, 1000);
        w.Put("media/film.bin", (3u << 20) + 3, 70000);
        w.Put("media/empty.bin", 0);
        w.Put("docs/cluster.bin", c);
        // Each name needs two long-name slots and a short one, so the 40 notes take 120 slots. A
        // FAT16 cluster holds 64 and a FAT32 one 16, so there the folder must grow while it is
        // filled. The sizes run from 100 to 1543 bytes.
        for (int i = 0; i < 40; ++i)
            w.Put("docs/Old Letters/note number " + std::to_string(i) + ".txt", 100u + static_cast<unsigned>(i) * 37);
        w.Write("docs/readme.txt", 10, 2 * c + 5);            // append across clusters
        w.Write("docs/cluster.bin", c, 1);                      // append one byte
        w.Write("media/film.bin", 12345, 3 * c);               // inside
        // An empty file has no cluster yet, so this write must also set the first cluster in its
        // entry. One byte more than a cluster then needs a second.
        w.Write("media/empty.bin", 0, c + 1);
        // Only the first of four clusters may stay; the others must be freed, or fsck.fat would
        // report them.
        w.Truncate("docs/Old Letters/Letter to the bank.txt", 1);
        w.Truncate("media/film.bin", 2 * c + 3);
        // Removes 14 notes and leaves holes of three slots between the others.
        for (int i = 0; i < 40; i += 3)
            w.Rm("docs/Old Letters/note number " + std::to_string(i) + ".txt");
        // This name has 45 characters and needs four long-name slots and a short one, too many for
        // a hole between two notes.
        w.Put("docs/Old Letters/a new note with a longer name than before.txt", 999);
        w.Mv("docs/readme.txt", "docs/README renamed.txt");
        w.Mv("docs/cluster.bin", "media/Cluster Moved.bin");
        w.Mkdir("media/tmp");
        // A moved folder keeps its contents, but its ".." entry has to point to the new parent.
        w.Mv("docs/Old Letters", "media/tmp/Letters");
        w.Mkdir("gone");
        w.Rmdir("gone");
        // 0x27 is read-only, hidden, system and archive together (0x01 + 0x02 + 0x04 + 0x20). It
        // comes after the last change to the file, as it makes the file read-only.
        w.Line("attrib \"/media/film.bin\" 0x27");
        // FAT keeps the time of the last write in steps of two seconds. 1000000000 seconds is
        // even, so the value comes back exactly below.
        w.Line("touch \"/media/empty.bin\" 1000000000000 999999999000 1000000000000");
        const std::string script = dir.file("script.txt");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before fsdrv reads it.
        std::ofstream(script) << w.script();
        std::string out;
        ASSERT_EQ(run_fsdrv(shell_quote(image) + " script " + shell_quote(script), &out), 0) << out;
        EXPECT_EQ(out.find("= ") , out.find("= 0"));
        // A script whose lines fail still exits with 0, as NewNamesAsMdirShowsThem shows, so the
        // status lines have to be searched for failures.
        EXPECT_EQ(std::regex_search(out, std::regex("= [1-9]")), false) << out;

        ASSERT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
        const std::string copy = dir.file(std::string("copy-") + type.name);
        fs::create_directories(copy);
        // The pattern is quoted so that mcopy expands it inside the image and not the shell on the
        // host.
        ASSERT_EQ(wipertest::run_captured("mcopy -s -n -i " + shell_quote(image) + " '::/*' " + shell_quote(copy), &out),
                  0)
            << out;
        // This compares names and bytes in both directions, but not attributes or times, which the
        // stat calls below check.
        ASSERT_EQ(wipertest::run_captured("diff -r " + shell_quote(tree) + " " + shell_quote(copy), &out), 0) << out;

        ASSERT_EQ(run_fsdrv(shell_quote(image) + " stat /media/film.bin", &out), 0) << out;
        EXPECT_EQ(filesystest::parse_listing(out).at(0).attributes, 0x27u);
        ASSERT_EQ(run_fsdrv(shell_quote(image) + " stat /media/empty.bin", &out), 0) << out;
        EXPECT_EQ(filesystest::parse_listing(out).at(0).modified, 1000000000000);
    }
}

// The exit status is dropped: if mdir fails, its output lacks the expected lines, and the caller's
// check prints it.
std::string mdir(const std::string& image, const std::string& path)
{
    std::string out;
    wipertest::run_captured("mdir -i " + shell_quote(image) + " " + shell_quote("::" + path), &out);
    return out;
}

TEST_F(FatTree, NewNamesAsMdirShowsThem)
{
    const std::string image = Image(kTypes[1]);
    const std::string source = dir.file("one.txt");
    filesystest::write_bytes(source, filesystest::pattern_bytes(5, 1));
    std::string script = "mkdir /names\nput " + source + " /names/readme.txt\n";
    // The ten names share their first letters, so they compete for the same short names. The
    // numbers 1 to 9 give LONGFI~1 to LONGFI~9, and the tenth must fall back to another form.
    for (int i = 1; i <= 10; ++i)
        script += "put " + source + " \"/names/Long File Name " + std::to_string(i) + ".text\"\n";
    script += "put " + source + " /names/a+b.c\nput " + source + " /names/a?b\n";
    std::string out;
    const std::string file = dir.file("names.txt");
    std::ofstream(file) << script;
    ASSERT_EQ(run_fsdrv(shell_quote(image) + " script " + shell_quote(file), &out), 0) << out;
    EXPECT_NE(out.find("= 10\n"), std::string::npos) << out;  // the name with "?"
    const std::string listing = mdir(image, "/names");
    // mdir pads the short name to eight characters and puts a blank before the extension, hence
    // three blanks after README. The 5 is the file's size.
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(README   TXT\s+5 .* readme\.txt)"))) << listing;
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(std::regex_search(listing, std::regex("LONGFI~" + std::to_string(i) +
                                                          R"( TEX\s+5 .* Long File Name )" + std::to_string(i) +
                                                          R"(\.text)")))
            << listing;
    // The fallback keeps two letters and adds a tilde, four hex digits and a number: 2 + 1 + 4 + 1
    // = 8 characters.
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(LO~[0-9A-F]{4}[1-9] TEX\s+5 .* Long File Name 10\.text)")))
        << listing;
    // A plus sign is allowed in a long name but not in a short one, where an underscore replaces
    // it.
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(A_B~1    C\s+5 .* a\+b\.c)"))) << listing;
    EXPECT_EQ(listing.find("a?b"), std::string::npos);

    // A freed slot is taken by the next name that fits.
    ASSERT_EQ(run_fsdrv(shell_quote(image) + " rm \"/names/Long File Name 5.text\"", &out), 0) << out;
    // The new name is as long as the removed one and needs the same three slots, so it must appear
    // between 4 and 6 and not at the end.
    ASSERT_EQ(run_fsdrv(shell_quote(image) + " put " + source + " \"/names/Long File Name X.text\"", &out), 0) << out;
    ASSERT_EQ(run_fsdrv(shell_quote(image) + " ls /names", &out), 0) << out;
    EXPECT_NE(out.find("Long File Name 4.text\nLong File Name X.text\nLong File Name 6.text\n"), std::string::npos)
        << out;
    ASSERT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
}

TEST_F(FatTree, FullRootAndGrowingSubdirectory)
{
    // A FAT12 root of 16 slots takes 16 short names, then refuses.
    const std::string image = dir.file("small.img");
    // No label is given here, because a label takes a root slot itself and only 15 files would
    // fit.
    ASSERT_EQ(filesystest::make_fat_image(image, 2u << 20, "-F 12 -r 16"), "");
    const std::string source = dir.file("one.txt");
    filesystest::write_bytes(source, filesystest::pattern_bytes(3, 1));
    std::string script;
    // Names in upper-case 8.3 form take one slot each, so F0 to F15 fill the root and F16 finds no
    // room.
    for (int i = 0; i < 17; ++i)
        script += "put " + source + " /F" + std::to_string(i) + ".TXT\n";
    const std::string file = dir.file("fill.txt");
    std::ofstream(file) << script;
    std::string out;
    ASSERT_EQ(run_fsdrv(shell_quote(image) + " script " + shell_quote(file), &out), 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("^(= 0\n){16}= 10\n$"))) << out;
    // The refused file must leave nothing behind, such as clusters that no entry owns.
    ASSERT_EQ(filesystest::fsck_fat(image, &out), 0) << out;

    // Free clusters full of garbage: a subdirectory that grows into one
    // must zero it, or fsck.fat and mdir would see junk entries.
    const std::string image16 = Image(kTypes[1]);
    const std::string junk = dir.file("junk.bin");
    filesystest::write_bytes(junk, std::vector<std::uint8_t>(1u << 20, 0xAA));
    // mdel frees the 512 clusters of the file in the table but leaves their bytes. An entry that
    // starts with 0 ends a folder, so 0xAA in a cluster that wasn't zeroed would be read as
    // entries.
    ASSERT_EQ(wipertest::run_captured("mcopy -i " + shell_quote(image16) + " " + shell_quote(junk) +
                                          " ::/junk.bin && mdel -i " + shell_quote(image16) + " ::/junk.bin",
                                      &out),
              0)
        << out;
    script = "mkdir /grow\n";
    for (int i = 0; i < 70; ++i)  // 2 KiB clusters hold 64 entries
        script += "put " + source + " /grow/G" + std::to_string(i) + ".TXT\n";
    std::ofstream(file) << script;
    ASSERT_EQ(run_fsdrv(shell_quote(image16) + " script " + shell_quote(file), &out), 0) << out;
    EXPECT_EQ(std::regex_search(out, std::regex("= [1-9]")), false) << out;
    ASSERT_EQ(filesystest::fsck_fat(image16, &out), 0) << out;
    ASSERT_EQ(run_fsdrv(shell_quote(image16) + " stat /grow", &out), 0) << out;
    // 70 files with "." and ".." make 72 entries of 32 bytes, or 2304 bytes, which is just over
    // one cluster of 2048.
    EXPECT_EQ(filesystest::parse_listing(out).at(0).allocated, 2u * 2048);
    const std::string listing = mdir(image16, "/grow");
    EXPECT_NE(listing.find("72 files"), std::string::npos) << listing;  // with "." and ".."
}

// One script gives one status per line, and the expected text lists them in that order, so a line
// added to the script needs its status there too.
TEST_F(FatTree, ShortNamesFilesFirstAndHeldHandles)
{
    const std::string image = Image(kTypes[1]);
    const std::string source = dir.file("one.txt");
    filesystest::write_bytes(source, filesystest::pattern_bytes(5, 1));
    // The rm in the middle must fail with 8 while the file is held, and the cat after it shows
    // that the contents are still there. Once the file is released, the same rm succeeds.
    const std::string script = "mkdir /d\n"
                               "put " + source + " \"/d/Long File Name 1.text\"\n"
                               "put " + source + " \"/d/Long File Name 2.text\"\n"
                               "put " + source + " /d/readme.txt\n"
                               "put " + source + " /d/PLAIN.TXT\n"
                               "shortname \"/d/Long File Name 2.text\" LONGFI~1.TEX\n"  // the two swap
                               "shortname /d/readme.txt OTHER.TXT\n"                     // an exact name: 9
                               "shortname \"/d/Long File Name 1.text\" PLAIN.TXT\n"     // taken by an exact one: 19
                               "put " + source + " /A.TXT\n"
                               "put " + source + " /B.TXT\n"
                               "put " + source + " /c.txt\n"
                               "first c.txt B.TXT\n"
                               "hold /A.TXT r\n"
                               "rm /A.TXT\n"
                               "cat /A.TXT\n"
                               "release /A.TXT\n"
                               "rm /A.TXT\n";
    const std::string file = dir.file("script.txt");
    std::ofstream(file) << script;
    std::string out;
    ASSERT_EQ(run_fsdrv(shell_quote(image) + " script " + shell_quote(file), &out), 0) << out;
    const std::string expected_status = "= 0\n= 0\n= 0\n= 0\n= 0\n= 0\n= 9\n= 19\n= 0\n= 0\n= 0\n= 0\n= 0\n= 8\n";
    EXPECT_EQ(out.substr(0, expected_status.size()), expected_status) << out;
    const auto bytes = filesystest::pattern_bytes(5, 1);
    // cat writes the five bytes without a newline, so its own status follows them directly. The
    // other two belong to release and the last rm.
    EXPECT_EQ(out.substr(expected_status.size()), std::string(bytes.begin(), bytes.end()) + "= 0\n= 0\n= 0\n") << out;
    const std::string listing = mdir(image, "/d");
    // The first file held LONGFI~1 until the second asked for it, and took over the second's old
    // short name.
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(LONGFI~2 TEX\s+5 .* Long File Name 1\.text)"))) << listing;
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(LONGFI~1 TEX\s+5 .* Long File Name 2\.text)"))) << listing;
    ASSERT_EQ(run_fsdrv(shell_quote(image) + " ls /", &out), 0) << out;
    // The entries were made in the order d, A.TXT, B.TXT, c.txt. The first command moves its two
    // files to the front in the order given, and A.TXT is gone by now.
    EXPECT_EQ(out, "c.txt\nB.TXT\nd\n");
    ASSERT_EQ(filesystest::fsck_fat(image, &out), 0) << out;
}

}  // namespace

}  // namespace fat_tree_test
