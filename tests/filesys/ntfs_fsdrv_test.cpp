// The test driver on NTFS volumes made by mkntfs and populated through
// ntfs-3g, judged by the ntfs-3g tools: geometry against ntfsinfo, free
// space against the cluster bitmap, attribute changes read back with
// ntfscat and checked with ntfsfix and ntfsresize.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "image_file.h"
#include "ntfs_images.h"
#include "runtime/le_bytes.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

namespace ntfs_fsdrv_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using wipertest::shell_quote;

// The arguments reach the shell as they stand, so callers quote their own paths and can put
// options before the image or a redirection after it. The 2>&1 comes last, so after a "> file" in
// the arguments error text goes to that file too and not to the output string.
int fsdrv(const std::string& arguments, std::string* output) {
    return wipertest::run_captured(std::string(FSDRV_PATH) + " " + arguments + " 2>&1", output);
}

// Turns lines such as "cluster_size: 4096" into map entries. A key must be lower case letters and
// underscores from the start of its line; other lines are skipped, and a key printed twice keeps
// its last value.
std::map<std::string, std::string> parse_lines(const std::string& text) {
    std::map<std::string, std::string> values;
    std::regex line(R"(^([a-z_]+): (.*)$)", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        values[(*it)[1]] = (*it)[2];
    return values;
}

// Finds the first line where the key follows a tab and returns the rest of that line. A missing
// key gives "?", which cannot equal the empty string that parse_lines' map yields for a key fsdrv
// did not print, so two absent values never pass as agreement. The key goes into the pattern
// unescaped and must hold no regex characters.
std::string ntfsinfo_value(const std::string& text, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\\t" + key + ": ([^\\n]*)"))) return "?";
    return m[1];
}

// Googletest builds a new fixture for each test, so each has its own folder and image path. SetUp
// only names the image; the test has to make it before it calls the helpers.
class NtfsFsdrv : public ::testing::Test {
protected:
    void SetUp() override {
        if (!filesystest::have_ntfs_tools()) GTEST_SKIP() << "mkntfs or the ntfs-3g tools are missing";
        image = dir.file("ntfs.img");
    }
    void need_mount() {
        if (!filesystest::can_mount_ntfs()) GTEST_SKIP() << "ntfs-3g cannot mount here (needs root and /dev/fuse)";
    }
    // Uses EXPECT because ASSERT cannot leave a function that returns a value. After a failure the
    // test goes on with whatever the command printed. The image always comes first here, so a call
    // with options ahead of it has to use fsdrv() directly.
    std::string run(const std::string& command) {
        std::string out;
        const int status = fsdrv(shell_quote(image) + " " + command, &out);
        EXPECT_EQ(status, 0) << command << ": " << out;
        return out;
    }
    // The sizes are compared first so that a wrong length shows as two numbers, and the contents
    // as one truth value so that a mismatch does not print thousands of bytes. An ASSERT here
    // leaves only this helper; the calling test goes on.
    void expect_cat(const std::string& arguments, const Bytes& expected) {
        Bytes got;
        ASSERT_TRUE(filesystest::ntfs_cat(image, arguments, &got)) << arguments;
        ASSERT_EQ(got.size(), expected.size()) << arguments;
        EXPECT_TRUE(got == expected) << arguments;
    }
    void expect_sound() { EXPECT_EQ(filesystest::ntfs_tools_complaints(image), ""); }
    // The runs of the attribute's line in `record N`.
    std::vector<std::string> runs_of(std::int64_t record, const std::string& type_and_name) {
        const std::string out = run("record " + std::to_string(record));
        std::smatch m;
        std::vector<std::string> runs;
        // Five number fields after "nonresident" are skipped, and the rest of the line is the run
        // list. In "0x80 - nonresident 0 0 1 4096 1" the five are 0 0 1 4096 1; a run cannot be
        // taken for one of them because of its colon. A resident or absent attribute does not
        // match and gives an empty list.
        if (!std::regex_search(out, m,
                               std::regex("attribute: " + type_and_name + " nonresident( [0-9-]+){5}([^\\n]*)")))
            return runs;
        const std::string list = m[2];
        // A run is printed as its first cluster, a colon and its cluster count; the log file test
        // splits it again at the colon.
        std::regex run_re(R"(\d+:\d+)");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), run_re); it != std::sregex_iterator(); ++it)
            runs.push_back(it->str());
        return runs;
    }

    wipertest::TempDir dir;
    std::string image;
};

TEST_F(NtfsFsdrv, InfoDfAndLabelAgreeWithTheTools) {
    const struct {
        const char* mkntfs;
        const char* fsdrv;
    } cases[] = {
        {"-c 512", ""},  {"-c 2048", ""},  {"-c 4096", ""},
        {"-c 8192", ""}, {"-c 65536", ""}, {"-s 4096 -c 4096", "--sector-size 4096"},
    };
    // Every case makes the image anew at the same path. The last volume has 4096-byte sectors, and
    // fsdrv has to be given that size as an option before the image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mkntfs);
        ASSERT_EQ(filesystest::make_ntfs_image(image, 64u << 20, std::string(c.mkntfs) + " -L Volume"), "");
        std::string out;
        ASSERT_EQ(fsdrv(std::string(c.fsdrv) + " " + shell_quote(image) + " info", &out), 0) << out;
        auto info = parse_lines(out);
        std::string facts;
        ASSERT_EQ(wipertest::run_captured("ntfsinfo -m " + shell_quote(image), &facts), 0) << facts;
        EXPECT_EQ(info["type"], "NTFS");
        EXPECT_EQ(info["version"], ntfsinfo_value(facts, "Volume Version"));
        EXPECT_EQ(info["cluster_size"], ntfsinfo_value(facts, "Cluster Size"));
        EXPECT_EQ(info["record_size"], ntfsinfo_value(facts, "MFT Record Size"));
        EXPECT_EQ(info["index_buffer_size"], ntfsinfo_value(facts, "Index Block Size"));
        EXPECT_EQ(info["clusters"], ntfsinfo_value(facts, "Volume Size in Clusters"));
        EXPECT_EQ(info["mft_cluster"], ntfsinfo_value(facts, "LCN of Data Attribute for FILE_MFT"));
        EXPECT_EQ(info["mftmirr_cluster"], ntfsinfo_value(facts, "LCN of Data Attribute for File_MFTMirr"));

        // Free space is the clear bits of the cluster bitmap.
        Bytes bitmap;
        // Record 6 is $Bitmap, whose unnamed data holds one bit for each cluster, set when the
        // cluster is in use.
        ASSERT_TRUE(filesystest::ntfs_cat(image, "-i 6", &bitmap));
        const std::uint64_t clusters = std::stoull(info["clusters"]);
        std::uint64_t clear = 0;
        // Cluster 10 is bit 2 of byte 1. Counting stops at the cluster number, since the last
        // bytes can hold bits that stand for no cluster, and at() throws if the bitmap is too
        // short for the volume.
        for (std::uint64_t bit = 0; bit < clusters; ++bit) clear += ((bitmap.at(bit / 8) >> (bit % 8)) & 1) == 0;
        EXPECT_EQ(std::stoull(info["free_clusters"]), clear);
        ASSERT_EQ(fsdrv(std::string(c.fsdrv) + " " + shell_quote(image) + " df", &out), 0) << out;
        const std::uint64_t cluster = std::stoull(info["cluster_size"]);
        const std::uint64_t sector = std::stoull(info["sector_size"]);
        // df prints the total and then the free bytes twice. The total is one sector short of the
        // image because NTFS keeps the backup boot sector outside the volume: with 512-byte
        // sectors 67108864 - 512 = 67108352, with 4096-byte sectors 67104768.
        EXPECT_EQ(out, std::to_string((64u << 20) / sector * sector - sector) + " " + std::to_string(clear * cluster) +
                           " " + std::to_string(clear * cluster) + "\n");
        ASSERT_EQ(fsdrv(std::string(c.fsdrv) + " " + shell_quote(image) + " label", &out), 0) << out;
        EXPECT_EQ(out, "Volume\n");
    }
}

TEST_F(NtfsFsdrv, BootSectorChecks) {
    ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
    const Bytes original = filesystest::read_file(image);
    // The total sector count of the boot sector, used below to cut the volume to just that many
    // sectors, which is accepted, and to one fewer, which is refused.
    const std::uint64_t total = Processor::Get64(original.data() + 40);
    // Status 13 is a refusal and 0 a volume that opens. The byte 0xF8 is -8 as a signed number and
    // means records of 2^8 = 256 bytes. The update sequence row relies on the MFT starting at
    // cluster 4: 4 * 4096 + 510 = 16894 is the end of the first 512-byte stride of record 0.
    const struct {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        std::string options;
        std::string range;
        int status;
    } cases[] = {
        {"as made", 0, {}, "", "", 0},
        {"sectors per cluster 3", 13, {3}, "", "", 13},
        {"record size byte 0", 64, {0}, "", "", 13},
        {"record size byte -8", 64, {0xF8}, "", "", 13},
        {"index buffer size byte 0", 68, {0}, "", "", 13},
        {"mirror at the MFT's cluster", 56, {4, 0, 0, 0}, "", "", 13},
        {"total sectors above the volume", 0, {}, "", "@0:" + std::to_string(total - 1), 13},
        {"total sectors equal to the volume", 0, {}, "", "@0:" + std::to_string(total), 0},
        {"256-byte sectors", 0, {}, "--sector-size 256", "", 13},
        {"records smaller than a 4096-byte sector", 0, {}, "--sector-size 4096", "", 13},
        {"signature", 510, {0x55, 0x55}, "", "", 13},
        {"high half of total sectors", 44, {1}, "", "", 13},
        {"update sequence of record 0", 4 * 4096 + 510, {0x12, 0x34}, "", "", 13},
    };
    // Each case starts from the untouched copy, so the damage of one row does not carry into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = original;
        // The MFT's cluster number is copied from offset 48 over the mirror's at 56, so the row's
        // own bytes are not used. Four bytes are enough, as both upper halves are zero on a volume
        // of about 4096 clusters.
        if (std::string(c.what) == "mirror at the MFT's cluster")
            std::copy(bytes.begin() + 48, bytes.begin() + 52, bytes.begin() + 56);
        else
            std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        wipertest::write_bytes(image, bytes);
        std::string out;
        EXPECT_EQ(fsdrv(c.options + " " + shell_quote(image + c.range) + " info", &out), c.status) << out;
    }
}

// The steps build on one another: data follows what the unnamed stream should hold after each
// change, and every change is read back through ntfscat, so a step that is moved or dropped also
// alters what the later ones expect.
TEST_F(NtfsFsdrv, DataChangesJudgedByTheTools) {
    need_mount();
    ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
    ASSERT_EQ(filesystest::in_ntfs_mount(image, dir.file("mnt"), "head -c 100 /dev/urandom > small"), "");
    const std::int64_t record = filesystest::ntfs_record_of(image, "small");
    // Records 0 to 15 belong to the file system itself. The check also catches the -1 that means
    // the name was not found.
    ASSERT_GT(record, 15);
    const std::string n = std::to_string(record);
    Bytes small;
    ASSERT_TRUE(filesystest::ntfs_cat(image, "-i " + n, &small));
    ASSERT_EQ(small.size(), 100u);

    // Holes of two clusters where allocation starts (streams of the root
    // taken one after the other, every other one deleted) make the growth
    // take several runs.
    wipertest::write_bytes(dir.file("pad"), wipertest::seeded_bytes(8192, 9));
    // Record 5 is the root folder and 80 the hexadecimal type of a data attribute. Each pad of
    // 8192 bytes fills two clusters.
    for (int i = 0; i < 6; ++i) {
        run("attr-create 5 80 pad" + std::to_string(i));
        run("attr-write 5 80 pad" + std::to_string(i) + " 0 " + shell_quote(dir.file("pad")));
    }
    // Pads 0, 2 and 4 go, while 1, 3 and 5 stay and keep the holes from joining.
    for (int i = 0; i < 6; i += 2) run("attr-delete 5 80 pad" + std::to_string(i));
    expect_sound();

    // A resident value grows past the record into several runs.
    Bytes data = wipertest::seeded_bytes(30000, 1);
    wipertest::write_bytes(dir.file("data"), data);
    // The 30000 bytes need 8 clusters and the three holes offer 6, hence at least three runs. The
    // name "-" stands for the unnamed stream. The write starts at 0 and covers all 100 old bytes,
    // so nothing of them is left in the expected data.
    run("attr-write " + n + " 80 - 0 " + shell_quote(dir.file("data")));
    EXPECT_GE(runs_of(record, "0x80 -").size(), 3u);
    expect_cat("-i " + n, data);
    expect_sound();

    // And grows on at its end.
    const Bytes more = wipertest::seeded_bytes(20000, 2);
    wipertest::write_bytes(dir.file("more"), more);
    // Offset 30000 lies inside the eighth cluster, so the write first fills its last 2768 bytes
    // and then needs new clusters: 50000 bytes take 13.
    run("attr-write " + n + " 80 - 30000 " + shell_quote(dir.file("more")));
    data.insert(data.end(), more.begin(), more.end());
    expect_cat("-i " + n, data);
    expect_sound();

    // Shrinking by less than a cluster keeps the clusters.
    const auto runs_before = runs_of(record, "0x80 -");
    // 49900 bytes still need 13 clusters, so the run list has to stay exactly the same.
    run("attr-resize " + n + " 80 - 49900");
    data.resize(49900);
    EXPECT_EQ(runs_of(record, "0x80 -"), runs_before);
    expect_cat("-i " + n, data);
    expect_sound();

    run("attr-resize " + n + " 80 - 1");
    data.resize(1);
    EXPECT_EQ(runs_of(record, "0x80 -").size(), 1u);
    // One byte would fit in the record again, but the attribute stays non-resident and keeps its
    // first cluster, with 4096 bytes allocated.
    EXPECT_NE(run("record " + n).find("0x80 - nonresident 0 0 1 4096 1"), std::string::npos);
    expect_cat("-i " + n, data);
    expect_sound();

    // A named stream is made, written, read back and deleted.
    const Bytes stream = wipertest::seeded_bytes(5000, 3);
    wipertest::write_bytes(dir.file("stream"), stream);
    run("attr-create " + n + " 80 stream");
    run("attr-write " + n + " 80 stream 0 " + shell_quote(dir.file("stream")));
    expect_cat("-a 0x80 -n stream -i " + n, stream);
    // The unnamed stream must still be its single byte after a named one was added beside it.
    expect_cat("-i " + n, data);
    expect_sound();
    run("attr-delete " + n + " 80 stream");
    Bytes gone;
    EXPECT_FALSE(filesystest::ntfs_cat(image, "-a 0x80 -n stream -i " + n, &gone));
    std::string out;
    // Status 17 is the driver's answer for an attribute that does not exist.
    EXPECT_EQ(fsdrv(shell_quote(image) + " attr-read " + n + " 80 stream", &out), 17) << out;
    expect_sound();
}

TEST_F(NtfsFsdrv, GrowthReadsZerosWhereFreeSpaceHeldOldBytes) {
    need_mount();
    ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
    // The file grown is small enough to live in its record, while written needs clusters. Then
    // 15000000 bytes of octal 252, which is 0xAA, cover most of the 16 MiB volume; the closing
    // true lets the script go on if space runs out. The sync comes before rm so that the pattern
    // is on the image when its clusters become free.
    ASSERT_EQ(
        filesystest::in_ntfs_mount(image, dir.file("mnt"),
                                   "head -c 10 /dev/urandom > grown && head -c 5000 /dev/urandom > written && "
                                   "{ tr '\\000' '\\252' < /dev/zero | head -c 15000000 > fill; true; } && sync && "
                                   "rm fill"),
        "");
    const std::string grown = std::to_string(filesystest::ntfs_record_of(image, "grown"));
    const std::string written = std::to_string(filesystest::ntfs_record_of(image, "written"));
    Bytes before_grown, before_written;
    // Both files hold random bytes, so what they should keep is known only from reading them
    // before the change.
    ASSERT_TRUE(filesystest::ntfs_cat(image, "-i " + grown, &before_grown));
    ASSERT_TRUE(filesystest::ntfs_cat(image, "-i " + written, &before_written));

    // Bytes 10 to 199999 are new and take the value out of the record into 49 clusters. One that
    // was not cleared would show 0xAA.
    run("attr-resize " + grown + " 80 - 200000");
    Bytes expected = before_grown;
    expected.resize(200000, 0);
    expect_cat("-i " + grown, expected);

    wipertest::write_bytes(dir.file("one"), {0x77});
    // The single byte lands at 5000 + 1048576 = 1053576, far past the end. The gap must read as
    // zeros, including bytes 5000 to 8191 of the cluster the file already had.
    run("attr-write " + written + " 80 - " + std::to_string(5000 + (1u << 20)) + " " + shell_quote(dir.file("one")));
    Bytes expected_written = before_written;
    expected_written.resize(5000 + (1u << 20), 0);
    expected_written.push_back(0x77);
    expect_cat("-i " + written, expected_written);

    // The driver reads the same.
    std::string out;
    ASSERT_EQ(fsdrv(shell_quote(image) + " attr-read " + written + " 80 - > " + shell_quote(dir.file("read")), &out), 0)
        << out;
    EXPECT_TRUE(filesystest::read_file(dir.file("read")) == expected_written);
    expect_sound();
}

TEST_F(NtfsFsdrv, FirstChangeResetsTheLogFile) {
    ASSERT_EQ(filesystest::make_ntfs_image(image, 16u << 20, "-c 4096"), "");
    // Overwrite the log file's clusters with a pattern first.
    for (const std::string& extent : runs_of(2, "0x80 -")) {
        // A run "100:16" starts at cluster 100 and is 16 clusters long. These serve as seek and
        // count for dd, whose block size equals the cluster size.
        const std::uint64_t lcn = std::stoull(extent.substr(0, extent.find(':')));
        const std::uint64_t count = std::stoull(extent.substr(extent.find(':') + 1));
        std::string out;
        // Octal 132 is 0x5A, so 0xFF found later must have been written by the driver. notrunc
        // keeps the image behind the run, and fullblock is needed because a short read from the
        // pipe would otherwise count as a whole block.
        ASSERT_EQ(wipertest::run_captured("tr '\\000' '\\132' < /dev/zero | dd status=none of=" + shell_quote(image) +
                                              " bs=4096 seek=" + std::to_string(lcn) +
                                              " count=" + std::to_string(count) + " conv=notrunc iflag=fullblock",
                                          &out),
                  0)
            << out;
    }
    Bytes log;
    ASSERT_TRUE(filesystest::ntfs_cat(image, "-i 2", &log));
    // front() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.front(), 0x5A);

    // A device that refuses writes: 12, and the image stays as it was.
    const Bytes before = filesystest::read_file(image);
    wipertest::write_bytes(dir.file("one"), {1});
    std::string out;
    // The stream does not exist yet, so the write ends with 17 before the read-only device
    // matters. Creating it does reach the device and gets 12.
    EXPECT_EQ(fsdrv("--ro " + shell_quote(image) + " attr-write 5 80 extra 0 " + shell_quote(dir.file("one")), &out),
              17)
        << out;
    EXPECT_EQ(fsdrv("--ro " + shell_quote(image) + " attr-create 5 80 extra", &out), 12) << out;
    EXPECT_TRUE(filesystest::read_file(image) == before);

    // Creating one empty stream in the root does not concern the log's contents, yet it is enough
    // to have the whole log filled with 0xFF.
    run("attr-create 5 80 extra");
    ASSERT_TRUE(filesystest::ntfs_cat(image, "-i 2", &log));
    EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](std::uint8_t b) { return b == 0xFF; }));
    expect_sound();
}

}  // namespace

}  // namespace ntfs_fsdrv_test
