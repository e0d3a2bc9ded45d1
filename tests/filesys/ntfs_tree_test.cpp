// NTFS directories and files through the adapters and the test driver, on
// volumes made by mkntfs and populated through ntfs-3g: listings in the
// order ntfs-3g keeps, contents byte for byte, workloads judged by the
// ntfs-3g tools and a read-only mount, the index against an ordered set,
// and compressed and sparse files read but never changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "filesys/ntfs/attr_defs.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "image_file.h"
#include "ntfs_images.h"
#include "runtime/le_bytes.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "test_device.h"

namespace ntfs_tree_test {

namespace {

using wipertest::shell_quote;

// Runs a shell command and returns what it printed. A caller that passes no status learns of a
// failure just through the output or through a later comparison.
std::string Sh(const std::string& command, int* status = nullptr) {
    std::string out;
    const int s = wipertest::run_captured(command, &out);
    if (status != nullptr) *status = s;
    return out;
}

// Newlines are dropped, a last line without one still counts, and empty text gives no lines at
// all, so the size of the result can serve as a count of names.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The dot entries are taken out because the results are compared directly with fsdrv's listing,
// which is expected to hold none.
std::vector<std::string> NtfslsNames(const std::string& image, const std::string& path) {
    std::vector<std::string> names;
    for (const std::string& name : Lines(Sh("ntfsls -p " + shell_quote(path) + " " + shell_quote(image))))
        if (name != "." && name != "..") names.push_back(name);
    return names;
}

// Makes the same tree wherever it runs; SRC holds the data files.
const char* const kPopulate =
    "set -e; mkdir -p big sub/inner 'sub/ordnér'; "
    "for i in $(seq 1 400); do printf %s \"$i\" > big/entry_$i; done; "
    "printf 'grüße' > 'sub/Grüße_ñ.txt'; printf 'omega' > 'sub/ordnér/Ωμέγα'; printf 'Z' > sub/Zebra; "
    "printf x > sub/resident.txt; : > sub/empty; cp \"$SRC/big.bin\" sub/big.bin; "
    "for i in $(seq 0 47); do "
    "dd if=\"$SRC/frag.src\" of=sub/frag.bin bs=65536 skip=$i seek=$i count=1 conv=notrunc status=none; "
    "dd if=\"$SRC/frag.src\" of=sub/inner/filler.bin bs=65536 skip=$i seek=$i count=1 conv=notrunc status=none; "
    "done; ln sub/resident.txt big/hard.txt";

// One workload, as fsdrv script lines and as the shell's.
const char* const kWorkScript =
    "mkdir /work\n"
    "mkdir /work/deeper\n"
    "put SRC/w1 /work/w1.bin\n"
    "put SRC/w2 /work/deeper/w2.bin\n"
    "write /work/w1.bin 400000 SRC/w2\n"
    "truncate /sub/big.bin 5000\n"
    "truncate /sub/resident.txt 3000\n"
    "mv /big/entry_200 /work/moved_200\n"
    "mv \"/sub/ordnér\" \"/work/ordnér\"\n"
    "mv \"/sub/Grüße_ñ.txt\" /sub/renamed.txt\n"
    "rm /sub/inner/filler.bin\n"
    "rmdir /sub/inner\n"
    "attrib /work/w1.bin 1\n"
    "touch /work/w1.bin 1600000000000 1500000000000 1550000000000\n";
// The attrib and touch lines have no counterpart here; the time is checked on its own after the
// mount. Writing at 400000 into the 300000-byte w1.bin leaves a gap of 100000 bytes that must read
// as zeros on both sides. Growing sub/resident.txt must also show under its second name,
// big/hard.txt.
const char* const kWorkShell =
    "set -e; mkdir -p work/deeper; cp \"$SRC/w1\" work/w1.bin; cp \"$SRC/w2\" work/deeper/w2.bin; "
    "dd if=\"$SRC/w2\" of=work/w1.bin bs=1 seek=400000 conv=notrunc status=none; "
    "truncate -s 5000 sub/big.bin; truncate -s 3000 sub/resident.txt; mv big/entry_200 work/moved_200; "
    "mv 'sub/ordnér' 'work/ordnér'; mv 'sub/Grüße_ñ.txt' sub/renamed.txt; rm sub/inner/filler.bin; "
    "rmdir sub/inner";

// Keeps two copies of the same files: the NTFS image, and a plain directory tree that serves as
// the expected result. A change made to one through fsdrv has to be made to the other through the
// shell before the two are compared again. The parameter is the cluster size in bytes.
class NtfsTree : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
        if (!filesystest::can_mount_ntfs()) GTEST_SKIP() << "ntfs-3g cannot mount here (needs root and /dev/fuse)";
        image = dir.file("ntfs.img");
        src = dir.file("src");
        tree = dir.file("tree");
        mnt = dir.file("mnt");
        // The directories have to exist before the data files are written into src and before
        // Populate changes into tree.
        Sh("mkdir -p " + shell_quote(src) + " " + shell_quote(tree) + " " + shell_quote(mnt));
        wipertest::write_bytes(src + "/big.bin", wipertest::seeded_bytes(1500000, 3));
        // 48 blocks of 65536 bytes match the 0 to 47 loop in kPopulate, which writes each block to
        // frag.bin and then to filler.bin. The two files grow in turn, so their clusters tend to
        // interleave instead of forming one long run each.
        wipertest::write_bytes(src + "/frag.src", wipertest::seeded_bytes(48 * 65536, 4));
        wipertest::write_bytes(src + "/w1", wipertest::seeded_bytes(300000, 5));
        wipertest::write_bytes(src + "/w2", wipertest::seeded_bytes(700, 6));
    }
    // Both shell scripts read SRC from the environment, so this has to come before them in the
    // same command line.
    std::string Env() const { return "export SRC=" + shell_quote(src) + "; "; }
    // Error output is joined to normal output, so a caller can look for an error text in the
    // result as well as at the status.
    std::string Fsdrv(const std::string& arguments, int* status = nullptr) {
        return Sh(std::string(FSDRV_PATH) + " " + shell_quote(image) + " " + arguments + " 2>&1", status);
    }
    // Runs one script twice, first inside a mount of the new image and then in the local tree, so
    // the two can differ only through the file systems below them. The mount helper reports
    // success as an empty string.
    void Populate(std::uint64_t bytes, const std::string& options) {
        ASSERT_EQ(filesystest::make_ntfs_image(image, bytes, options), "");
        ASSERT_EQ(filesystest::in_ntfs_mount(image, mnt, Env() + kPopulate), "");
        int status = 0;
        const std::string out = Sh("cd " + shell_quote(tree) + " && " + Env() + kPopulate, &status);
        ASSERT_EQ(status, 0) << out;
    }
    // fsdrv ls -l -R against the tree: every name, kind and size.
    void ExpectListing() {
        // Keyed by the path below the top, with kind and size as the value, such as sub/big.bin
        // giving "f 1500000". Being maps, the two sides are compared without regard to order,
        // which ExpectOrder covers.
        std::map<std::string, std::string> expected;
        for (const std::string& line :
             Lines(Sh("cd " + shell_quote(tree) + " && find . -mindepth 1 -printf '%y\\t%s\\t%P\\n'"))) {
            std::istringstream in(line);
            std::string type, size, name;
            std::getline(in, type, '\t');
            std::getline(in, size, '\t');
            // The name is read up to the end of the line, not to a tab, after the kind and size
            // have been split off.
            std::getline(in, name);
            // find reports a size for directories that depends on the local file system, so it is
            // replaced by the 0 that fsdrv is expected to print.
            expected[name] = type + " " + (type == "d" ? "0" : size);
        }
        int status = 0;
        const std::string out = Fsdrv("ls -l -R /", &status);
        ASSERT_EQ(status, 0) << out;
        std::map<std::string, std::string> got;
        for (const std::string& line : Lines(out)) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
            // Fields 0, 1 and 6 are read below, so the count has to be settled first.
            ASSERT_EQ(fields.size(), 7u) << line;
            got[fields[6]] = fields[0] + " " + fields[1];
        }
        EXPECT_EQ(got, expected);
    }
    // ntfsls walks the root and then the index buffers one by one, which is
    // key order only while the tree has one level below the root: larger
    // directories are compared as sets, and their key order is the index
    // tests' business.
    void ExpectOrder(const std::string& path, bool same_order) {
        std::vector<std::string> theirs = NtfslsNames(image, path);
        std::vector<std::string> ours = Lines(Fsdrv("ls " + shell_quote(path)));
        // Both sides are sorted by the same byte order, so what remains to compare is which names
        // are present and how often.
        if (!same_order) {
            std::sort(theirs.begin(), theirs.end());
            std::sort(ours.begin(), ours.end());
        }
        EXPECT_EQ(ours, theirs) << path;
    }
    void ExpectContents(const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            int status = 0;
            std::string command = FSDRV_PATH;
            // The status of a pipeline is that of its last command, so it is cmp that decides
            // here: it fails on a differing byte and also when one side ends early.
            command += " " + shell_quote(image) + " cat " + shell_quote("/" + file) + " | cmp - " +
                       shell_quote(tree + "/" + file);
            const std::string out = Sh(command, &status);
            EXPECT_EQ(status, 0) << file << ": " << out;
        }
    }

    wipertest::TempDir dir;
    std::string image, src, tree, mnt;
};

TEST_P(NtfsTree, ListsReadsAndChangesLikeNtfs3g) {
    const int cluster = GetParam();
    // With 65536-byte clusters 64 MiB would be just 1024 clusters; 256 MiB gives 4096.
    Populate(cluster >= 65536 ? (256u << 20) : (64u << 20), "-c " + std::to_string(cluster));
    ExpectListing();
    for (const char* path : {"/", "/sub", "/sub/inner", "/sub/ordnér"}) ExpectOrder(path, true);
    // /big holds 401 names, the 400 entries and hard.txt, so it is compared as a set.
    ExpectOrder("/big", false);
    ExpectContents({"sub/big.bin", "sub/frag.bin", "sub/inner/filler.bin", "sub/Grüße_ñ.txt", "sub/resident.txt",
                    "sub/empty", "big/hard.txt", "big/entry_123", "sub/ordnér/Ωμέγα"});
    // No system file and no DOS-only name shows.
    EXPECT_EQ(Fsdrv("stat /\\$MFT").find("error 17"), 0u);

    std::string script = kWorkScript;
    // The driver's script carries the bare word SRC, which is replaced in the text here, while the
    // shell's version gets the directory through Env().
    for (std::size_t at = 0; (at = script.find("SRC", at)) != std::string::npos;) script.replace(at, 3, src);
    // Removes entry_20 to entry_69, the same 50 names as the shell loop further down. With
    // entry_200 moved away, 350 of the 401 names stay in /big.
    for (int i = 20; i < 70; ++i) script += "rm /big/entry_" + std::to_string(i) + "\n";
    wipertest::write_bytes(dir.file("work.txt"), std::vector<std::uint8_t>(script.begin(), script.end()));
    int status = 0;
    const std::string out = Fsdrv("script " + shell_quote(dir.file("work.txt")), &status);
    ASSERT_EQ(status, 0) << out;
    // The script's output has result lines that start with "= ", and each of them must report 0.
    // The whole output is shown on a mismatch, so the failing command can be found.
    for (const std::string& line : Lines(out)) {
        if (line.rfind("= ", 0) == 0) {
            EXPECT_EQ(line, "= 0") << out;
        }
    }
    // The result is not checked here: if the tree went wrong, the listing and the diff below would
    // no longer match.
    Sh("cd " + shell_quote(tree) + " && " + Env() + kWorkShell + "; for i in $(seq 20 69); do rm big/entry_$i; done");

    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    ExpectListing();
    // diff -r finds names missing on either side as well as differing contents, and the stat over
    // all files makes ntfs-3g read each one's metadata. The touch time was given in milliseconds,
    // so 1600000000000 must come back as 1600000000 seconds. A mismatch prints the stat output,
    // which makes the result non-empty.
    const std::string judged = filesystest::in_ntfs_mount(
        image, mnt,
        "diff -r " + shell_quote(tree) + " . && find . -exec stat -c %n {} + > /dev/null && "
        "{ test \"$(stat -c %Y work/w1.bin)\" = 1600000000 || { stat work/w1.bin; false; }; }");
    EXPECT_EQ(judged, "");
}

// The sizes lie on both sides of the 4096 bytes used by the tests below, from 512 up to 65536,
// which also selects the larger image. Each value gets a fresh fixture and so a fresh image.
INSTANTIATE_TEST_SUITE_P(Clusters, NtfsTree, ::testing::Values(512, 4096, 8192, 65536));

// The index through the adapters: random insertions and removals checked
// against an ordered set after every few steps, then a directory of 2,000
// names thinned out and partly moved, judged by the tools.
class NtfsIndex : public ::testing::Test {
protected:
    void SetUp() override {
        if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
        image = dir.file("ntfs.img");
        ASSERT_EQ(filesystest::make_ntfs_image(image, 64u << 20, "-c 4096"), "");
        device = std::make_unique<filesystest::TestDevice>(image);
        auto made = create_fs_driver(*device, 0, device->sector_count());
        ASSERT_NE(made, nullptr);
        // The plain pointer is taken before ownership moves into root, and it stays valid as long
        // as root lives. The cast also proves that the factory recognised the volume as NTFS.
        driver = dynamic_cast<ntfs::NTFSDriver*>(made.get());
        ASSERT_NE(driver, nullptr);
        root = std::make_unique<FileSystemDriver::RootDirReference>(std::move(made));
    }
    // Returns the names in the order the iterator yields them, without sorting, so callers can
    // check key order on the result. A directory that cannot be opened records a failure and gives
    // an empty list.
    std::vector<std::u16string> List(const std::u16string& path) {
        std::unique_ptr<i_dir> d(root->open_dir(path.c_str()));
        EXPECT_NE(d, nullptr);
        std::vector<std::u16string> names;
        if (!d) return names;
        std::unique_ptr<i_dir::iterator> it(d->iterate());
        for (; it && !it->failed(); it->next()) names.emplace_back(it->name());
        return names;
    }
    void Create(const std::u16string& path) {
        // The file object is destroyed on return, so each new empty file is closed before the test
        // makes its next change.
        std::unique_ptr<o_file> file(root->create_file(path.c_str()));
        ASSERT_NE(file, nullptr) << root->error();
    }

    wipertest::TempDir dir;
    std::string image;
    // Members are destroyed in reverse order, so root, and with it the driver, goes before the
    // device it was built on. Keep device declared ahead of root.
    std::unique_ptr<filesystest::TestDevice> device;
    ntfs::NTFSDriver* driver = nullptr;
    std::unique_ptr<FileSystemDriver::RootDirReference> root;
};

TEST_F(NtfsIndex, RandomChangesKeepKeyOrderAndEveryKey) {
    const ntfs::UpcaseTable& upcase = driver->upcase();
    // The model sorts with the driver's own collation and the volume's upcase table, so iterating
    // the set gives the order the listing must have, and names that collate as equal count as one
    // key.
    auto less = [&](const std::u16string& a, const std::u16string& b) {
        return ntfs::CollateNames(upcase, a, b, false) < 0;
    };
    std::set<std::u16string, decltype(less)> model(less);
    const std::u16string pieces[] = {u"a", u"B", u"é", u"Ж", u"ß", u"z", u"Ω", u"ä", u"0", u"mm", u"_"};
    // A fixed seed gives the same sequence on each run, so a step number printed by a failure can
    // be reproduced.
    std::mt19937 random(7);
    root->create_dir(u"\\d");
    ASSERT_FALSE(root->failed());
    for (int step = 0; step < 1500; ++step) {
        // Seven steps in ten insert and the rest remove, a net gain of about 0.4 names a step, or
        // near 600 by the end. An empty model forces an insertion, as there is nothing to pick for
        // removal.
        if (model.empty() || random() % 10 < 7) {
            std::u16string name;
            // One to 24 pieces, and "mm" adds two characters, so a name has at most 48. Varied
            // lengths give index entries of varied size.
            const int length = 1 + static_cast<int>(random() % 24);
            for (int i = 0; i < length; ++i) name += pieces[random() % std::size(pieces)];
            if (model.count(name)) {
                // A name equal but for case is the same key.
                root->create_dir((u"\\d\\" + name).c_str());
                EXPECT_EQ(root->error(), fe_exists);
                continue;
            }
            if (random() % 4 == 0)
                root->create_dir((u"\\d\\" + name).c_str());
            else
                Create(u"\\d\\" + name);
            ASSERT_FALSE(root->failed());
            model.insert(name);
        } else {
            // Set iterators cannot jump, so the pick walks from the start to a random position.
            auto at = model.begin();
            std::advance(at, random() % model.size());
            root->remove_file((u"\\d\\" + *at).c_str());
            // The model does not record which names are directories. For a directory remove_file
            // is expected to fail with fe_remove, and the second call then settles the error state
            // that the assertion reads.
            if (root->error() == fe_remove) root->remove_dir((u"\\d\\" + *at).c_str());
            ASSERT_FALSE(root->failed()) << step;
            // Erased last, because both calls above still read the name through this iterator.
            model.erase(at);
        }
        if (step % 25 == 0 || step == 1499) {
            // Equal sequences prove the order, that no name is lost and that none appears twice.
            // The loop below then looks each name up by itself, which tests find() apart from
            // iteration.
            ASSERT_EQ(List(u"\\d"), std::vector<std::u16string>(model.begin(), model.end())) << step;
            std::unique_ptr<i_dir> d(root->open_dir(u"\\d"));
            for (const std::u16string& name : model) {
                std::unique_ptr<i_dir::iterator> found(d->find(name.c_str()));
                ASSERT_TRUE(found && !found->failed()) << step;
            }
        }
    }
}

TEST_F(NtfsIndex, ManyNamesThinnedAndMovedStayInTheirOrder) {
    constexpr int kNames = 2000;
    root->create_dir(u"\\many");
    root->create_dir(u"\\away");
    std::vector<std::u16string> names;
    std::mt19937 random(11);
    for (int i = 0; i < kNames; ++i) {
        // A name has 15 characters: n, a Greek letter, eight random letters, an accented letter
        // and the four digits of i, lowest first, so 1234 ends in 4321. The digits keep all names
        // distinct whatever the random part is.
        std::u16string name = u"n" + std::u16string(1, static_cast<char16_t>(0x3B1 + random() % 24));
        for (int k = 0; k < 8; ++k) name += static_cast<char16_t>(u'a' + random() % 26);
        name += static_cast<char16_t>(0xE0 + i % 20);
        names.push_back(name + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                        static_cast<char16_t>(u'0' + (i / 10) % 10) + static_cast<char16_t>(u'0' + i / 100 % 10) +
                        static_cast<char16_t>(u'0' + i / 1000));
        Create(u"\\many\\" + names.back());
    }
    // Takes indices 0, 3, 6 and so on, which is (2000 + 2) / 3 = 667 names spread over the whole
    // directory.
    for (std::size_t i = 0; i < names.size(); i += 3) {
        root->remove_file((u"\\many\\" + names[i]).c_str());
        ASSERT_FALSE(root->failed());
    }
    // Starts at 1 and steps by 3, so it never meets a name removed above; the hundredth move is
    // index 298.
    for (std::size_t i = 1, moved = 0; moved < 100; i += 3, ++moved) {
        root->rename((u"\\many\\" + names[i]).c_str(), (u"\\away\\" + names[i]).c_str());
        ASSERT_FALSE(root->failed()) << root->error();
    }
    const std::vector<std::u16string> many = List(u"\\many");
    // 2000 - 667 - 100 leaves 1233 names.
    EXPECT_EQ(many.size(), kNames - (kNames + 2) / 3 - 100u);
    EXPECT_EQ(List(u"\\away").size(), 100u);
    // Strictly less than, so a repeated name fails as well as a misplaced one. This uses driver,
    // so it has to come before root is reset.
    for (std::size_t i = 1; i < many.size(); ++i)
        EXPECT_LT(ntfs::CollateNames(driver->upcase(), many[i - 1], many[i], false), 0) << i;
    // The driver goes first and the device after it, and both are gone before outside programs
    // open the image. From here on the driver pointer must not be used.
    root.reset();
    device.reset();
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    std::vector<std::string> theirs = NtfslsNames(image, "/many");
    std::string ours;
    ASSERT_EQ(wipertest::run_captured(std::string(FSDRV_PATH) + " " + shell_quote(image) + " ls /many", &ours), 0);
    std::vector<std::string> our_lines = Lines(ours);
    // Key order was already proved above, so the two listings are compared as sets.
    std::sort(theirs.begin(), theirs.end());
    std::sort(our_lines.begin(), our_lines.end());
    EXPECT_EQ(our_lines, theirs);
}

// Compressed and sparse files: read byte for byte, refused any change.
TEST(NtfsCompressed, ReadButNeverChanged) {
    if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
    if (!filesystest::can_mount_ntfs()) GTEST_SKIP() << "ntfs-3g cannot mount here (needs root and /dev/fuse)";
    if (!wipertest::have_program("setfattr")) GTEST_SKIP() << "setfattr is missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("ntfs.img");
    const std::string mnt = dir.file("mnt");
    ASSERT_EQ(filesystest::make_ntfs_image(image, 64u << 20, "-c 4096"), "");
    // Text compresses; a random middle stays stored; a hole is a sparse unit.
    std::string text;
    // The number repeats after 977 lines, which keeps the text highly repetitive; the loop stops
    // at the first size of 300000 or more.
    for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i % 977) + " of the compressed file\n";
    wipertest::write_bytes(dir.file("text"), std::vector<std::uint8_t>(text.begin(), text.end()));
    wipertest::write_bytes(dir.file("random"), wipertest::seeded_bytes(100000, 9));
    // Mounted by hand because the compression option is needed. The 0x800 flag set on directory c
    // is inherited by files made in it. The 200000 zero bytes in c/mixed span at least two whole
    // 65536-byte compression units wherever they start. The local copies of mixed and sparse are
    // taken through ntfs-3g, and cd / comes before umount because a working directory inside the
    // mount would keep it busy.
    const std::string populate =
        "mkdir -p " + shell_quote(mnt) + " && ntfs-3g -o compression " + shell_quote(image) + " " + shell_quote(mnt) +
        " && cd " + shell_quote(mnt) + " && mkdir c && setfattr -h -v 0x00000800 -n system.ntfs_attrib_be c && "
        "cp " + shell_quote(dir.file("text")) + " c/text && "
        "{ cat " + shell_quote(dir.file("text")) + " " + shell_quote(dir.file("random")) + "; head -c 200000 /dev/zero; cat " +
        shell_quote(dir.file("text")) + "; } > c/mixed && "
        "truncate -s 3000000 sparse && printf 'middle' | dd of=sparse bs=1 seek=2000000 conv=notrunc status=none && "
        "cp c/mixed " + shell_quote(dir.file("mixed")) + " && cp sparse " + shell_quote(dir.file("sparse")) +
        " && cd / && umount " + shell_quote(mnt);
    std::string out;
    ASSERT_EQ(wipertest::run_captured(populate, &out), 0) << out;
    const std::string fsdrv = std::string(FSDRV_PATH) + " " + shell_quote(image);
    for (const char* name : {"c/text", "c/mixed", "sparse"}) {
        // Takes the part after the last slash. For "sparse" there is none, and npos + 1 wraps to
        // 0, so the whole name is kept.
        const std::string local = dir.file(std::string(name).substr(std::string(name).rfind('/') + 1));
        EXPECT_EQ(wipertest::run_captured(fsdrv + " cat /" + name + " | cmp - " + shell_quote(local), &out), 0)
            << name << out;
        // Exit status 12 is the refusal expected for both the write and the truncate. The contents
        // are compared again after them, since a refused change must leave the data as it was.
        EXPECT_EQ(wipertest::run_captured(fsdrv + " write /" + name + " 10 " + shell_quote(dir.file("random")) + " 2>&1",
                                          &out),
                  12)
            << out;
        EXPECT_EQ(wipertest::run_captured(fsdrv + " truncate /" + name + " 10 2>&1", &out), 12) << out;
        EXPECT_EQ(wipertest::run_captured(fsdrv + " cat /" + name + " | cmp - " + shell_quote(local), &out), 0)
            << name << out;
    }
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
}

// A file whose named streams ntfs-3g spread over extension records: read
// through its attribute list, its data grown and cut again.
TEST(NtfsAttributeList, FileSpreadOverRecordsReadsAndChanges) {
    if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
    if (!filesystest::can_mount_ntfs()) GTEST_SKIP() << "ntfs-3g cannot mount here (needs root and /dev/fuse)";
    if (!wipertest::have_program("setfattr")) GTEST_SKIP() << "setfattr is missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("ntfs.img");
    ASSERT_EQ(filesystest::make_ntfs_image(image, 32u << 20, "-c 4096"), "");
    wipertest::write_bytes(dir.file("data"), wipertest::seeded_bytes(20000, 12));
    wipertest::write_bytes(dir.file("more"), wipertest::seeded_bytes(900000, 13));
    // The 60 values come to 1491 bytes, more than a 1024-byte file record can hold, so the
    // attributes must spill over into further records.
    ASSERT_EQ(filesystest::in_ntfs_mount(image, dir.file("mnt"),
                                         "cp " + shell_quote(dir.file("data")) +
                                             " spread && for i in $(seq 1 60); do setfattr -n user.stream_$i -v "
                                             "value_of_stream_number_$i spread || exit 1; done"),
              "");
    const std::int64_t number = filesystest::ntfs_record_of(image, "spread");
    // The first 16 records belong to the file system itself, so a user file must lie above 15.
    ASSERT_GT(number, 15);
    const std::string fsdrv = std::string(FSDRV_PATH) + " " + shell_quote(image);
    std::string out;
    ASSERT_EQ(wipertest::run_captured(fsdrv + " record " + std::to_string(number), &out), 0) << out;
    // Type 0x20 is the attribute list. Without one the file would sit in a single record, and the
    // checks below would not test what they are for.
    ASSERT_NE(out.find("attribute: 0x20"), std::string::npos) << out;
    EXPECT_EQ(wipertest::run_captured(fsdrv + " cat /spread | cmp - " + shell_quote(dir.file("data")), &out), 0) << out;
    // 80 is the data attribute's type, and the stream's name drops the "user." prefix that
    // setfattr needs.
    EXPECT_EQ(wipertest::run_captured(fsdrv + " attr-read " + std::to_string(number) + " 80 stream_45", &out), 0);
    EXPECT_EQ(out, "value_of_stream_number_45");
    EXPECT_EQ(wipertest::run_captured(fsdrv + " ls -l /", &out), 0) << out;
    // The tabs on both sides make this match a whole field, so a size such as 120000 would not
    // pass.
    EXPECT_NE(out.find("\t20000\t"), std::string::npos) << out;
    // Writing at 20000 starts right at the end of the file and grows it to 920000 bytes. Cutting
    // to 500000 leaves the 20000 old bytes and the first 480000 new ones, which is what the mount
    // check below puts together.
    EXPECT_EQ(wipertest::run_captured(fsdrv + " write /spread 20000 " + shell_quote(dir.file("more")) + " 2>&1", &out), 0)
        << out;
    EXPECT_EQ(wipertest::run_captured(fsdrv + " truncate /spread 500000 2>&1", &out), 0) << out;
    EXPECT_EQ(filesystest::ntfs_tools_complaints(image), "");
    EXPECT_EQ(filesystest::in_ntfs_mount(image, dir.file("mnt"),
                                         "{ cat " + shell_quote(dir.file("data")) + "; head -c 480000 " +
                                             shell_quote(dir.file("more")) +
                                             "; } | cmp - spread && getfattr --only-values -n user.stream_45 spread "
                                             "| grep -qx value_of_stream_number_45"),
              "");
}

}  // namespace

// A damaged folder index whose root entries all lead to the same node: a
// walk that went down into it again would list its names over and over
// (with deeper sharing, without end). It is refused as damaged. Short names:
// ntfs-3g then keeps several entries in the root, each over a node of its own.
TEST(NtfsIndexDamage, SharedSubNodeIsRefused) {
    if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
    if (!filesystest::can_mount_ntfs()) GTEST_SKIP() << "ntfs-3g cannot mount here (needs root and /dev/fuse)";
    wipertest::TempDir dir;
    const std::string image = dir.file("ntfs.img");
    ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
    ASSERT_EQ(filesystest::in_ntfs_mount(image, dir.file("mnt"),
                                         "mkdir d && for i in $(seq 100 199); do : > \"d/f$i\"; done"),
              "");
    const std::string fsdrv = std::string(FSDRV_PATH) + " " + shell_quote(image);
    std::string out;
    // The undamaged folder must list all 100 names first, so that the later refusal can be put
    // down to the damage.
    ASSERT_EQ(wipertest::run_captured(fsdrv + " ls /d 2>&1", &out), 0) << out;
    ASSERT_EQ(Lines(out).size(), 100u) << out;

    const std::int64_t number = filesystest::ntfs_record_of(image, "d");
    ASSERT_GT(number, 15);
    std::vector<std::uint8_t> bytes = filesystest::read_file(image);
    // Offset 0x30 of the boot sector holds the first cluster of the MFT; 4096 is the cluster size
    // given to mkntfs above, and each file record takes 1024 bytes.
    const std::uint64_t mft = Processor::Get64(bytes.data() + 0x30) * 4096;
    ASSERT_LE(mft + (number + 1) * 1024, bytes.size());
    std::uint8_t* record = bytes.data() + mft + number * 1024;
    // On disk the last two bytes of each 512-byte sector of a record are replaced by a check
    // value. The real bytes have to be put back before entries are read or changed, and
    // ApplyFixups must run again before the image is saved.
    ntfs::UndoFixups(record, ntfs::kMinFileRecordUsaOffset, 1024);
    int shared = 0;
    for (ntfs::AttributeWalk walk(record, 1024); std::uint8_t* h = walk.Current(); walk.Next()) {
        if (ntfs::AttrType(h) != ntfs::kTypeIndexRoot) continue;
        // The value of an index root starts with 16 bytes of its own, and the node header follows.
        // Its first field is the offset of the first entry, counted from that header.
        std::uint8_t* node = h + ntfs::AttrValueOffset(h) + 0x10;
        std::uint64_t first_sub = ~std::uint64_t{0};
        for (std::uint32_t at = Processor::Get32(node);;) {
            std::uint8_t* entry = node + at;
            const std::uint16_t length = Processor::Get16(entry + 8);
            ASSERT_NE(Processor::Get16(entry + 12) & 1, 0) << "the root has no sub-nodes";
            // An entry with flag 1 keeps its sub-node's number in its last 8 bytes, so the place
            // is found from the entry's length.
            std::uint8_t* sub = entry + length - 8;
            // All ones stands for "none seen yet". The first entry keeps its sub-node and each
            // later one is pointed at the same node, so a root with three entries gives shared =
            // 2.
            if (first_sub == ~std::uint64_t{0}) {
                first_sub = Processor::Get64(sub);
            } else {
                Processor::Put64(sub, first_sub);
                ++shared;
            }
            // Flag 2 marks the last entry, which holds no name but still has a sub-node, so it is
            // changed before the loop ends.
            if (Processor::Get16(entry + 12) & 2) break;
            at += length;
        }
    }
    ASSERT_GT(shared, 0) << "the root keeps a single entry: the damage cannot be made";
    ntfs::ApplyFixups(record);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // fsdrv opens the image.
    std::ofstream(image, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The damaged folder must end with status 13 rather than list repeated names. The root
    // directory was not touched and must still list normally.
    EXPECT_EQ(wipertest::run_captured(fsdrv + " ls /d 2>&1", &out), 13) << out;
    EXPECT_EQ(wipertest::run_captured(fsdrv + " ls / 2>&1", &out), 0) << out;
}

}  // namespace ntfs_tree_test
