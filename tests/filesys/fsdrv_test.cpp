// The test driver against Debian's fsck.fat: cluster counts, first data
// sector, free clusters and free bytes of volumes made by mkfs.fat, and the
// driver's command line.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "fat_images.h"
#include "temp_dir.h"

namespace fsdrv_test {

namespace {

using wipertest::shell_quote;

// Turns "key: value" lines into a map, splitting at the first ": " so that a value may contain
// another one. Lines without the separator are skipped, a repeated key keeps its last value, and a
// last line without a newline still counts.
std::map<std::string, std::string> parse_lines(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos)
            values[line.substr(0, colon)] = line.substr(colon + 2);
        at = end + 1;
    }
    return values;
}

// What fsck.fat -n -v reports of a volume.
struct FsckFacts {
    std::uint64_t clusters = 0;
    std::uint64_t first_data_sector = 0;
    std::uint64_t free_clusters = 0;
};

// Runs fsck.fat without changing the volume (-n) and picks the numbers from its verbose text.
// False means a nonzero exit code or a missing line; the text stays in *output so that the failing
// assertion can show it.
bool fsck_facts(const std::string& path, FsckFacts* facts, std::string* output)
{
    if (wipertest::run_captured("fsck.fat -n -v " + shell_quote(path), output) != 0)
        return false;
    // The matches point into *output, which therefore must stay unchanged until the last number is
    // converted.
    std::smatch m;
    if (!std::regex_search(*output, m, std::regex(R"((\d+) data clusters)")))
        return false;
    facts->clusters = std::stoull(m[1]);
    if (!std::regex_search(*output, m, std::regex(R"(Data area starts at byte \d+ \(sector (\d+)\))")))
        return false;
    facts->first_data_sector = std::stoull(m[1]);
    if (!std::regex_search(*output, m, std::regex(R"(\d+ files?, (\d+)/(\d+) clusters)")))
        return false;
    // The summary line gives used/total clusters, so "3 files, 10/100 clusters" means 90 free
    // ones.
    facts->free_clusters = std::stoull(m[2]) - std::stoull(m[1]);
    return true;
}

// The arguments go through a shell as they are, so callers quote paths themselves. Standard error
// is merged into the output, which lets tests look for usage and error texts there.
int fsdrv(const std::string& arguments, std::string* output)
{
    return wipertest::run_captured(std::string(FSDRV_PATH) + " " + arguments + " 2>&1", output);
}

class Fsdrv : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!filesystest::have_mkfs_fat() || !wipertest::have_program("fsck.fat"))
            GTEST_SKIP() << "mkfs.fat or fsck.fat is missing";
    }
    // Runs info and df on the target and compares them with fsck.fat's view
    // of `volume` (the same sectors as a file of their own).
    void expect_fsck_agrees(const std::string& options, const std::string& target, const std::string& volume,
                            const char* expected_type)
    {
        std::string out;
        ASSERT_EQ(fsdrv(options + " " + shell_quote(target) + " info", &out), 0) << out;
        // Parsed before the next call, which reuses the same string for fsck.fat's output.
        auto info = parse_lines(out);
        FsckFacts facts;
        ASSERT_TRUE(fsck_facts(volume, &facts, &out)) << out;
        EXPECT_EQ(info["type"], expected_type);
        EXPECT_EQ(std::stoull(info["clusters"]), facts.clusters);
        EXPECT_EQ(std::stoull(info["first_data_sector"]), facts.first_data_sector);
        EXPECT_EQ(std::stoull(info["free_clusters"]), facts.free_clusters);

        ASSERT_EQ(fsdrv(options + " " + shell_quote(target) + " df", &out), 0) << out;
        unsigned long long total = 0, free = 0, available = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%llu %llu %llu", &total, &free, &available), 3) << out;
        const std::uint64_t cluster = std::stoull(info["cluster_size"]);
        EXPECT_EQ(free, facts.free_clusters * cluster);
        EXPECT_EQ(available, free);
        // The total covers the sectors before the data area as well as the clusters: 1000 clusters
        // of 2048 bytes behind 50 sectors of 512 bytes make 2048000 + 25600 = 2073600.
        EXPECT_EQ(total, facts.clusters * cluster + facts.first_data_sector * std::stoull(info["sector_size"]));
    }

    wipertest::TempDir dir;
};

// One volume to make and what info must say of it. The expected values are strings because they
// are compared with the printed text.
struct VolumeCase {
    const char* mkfs_options;
    std::uint64_t bytes;
    const char* fsdrv_options;
    const char* type;
    const char* mirrored;
};

TEST_F(Fsdrv, InfoAndDfAgreeWithFsck)
{
    // In the mkfs.fat options -F is the FAT width, -s the sectors per cluster, -f the number of
    // FATs and -S the sector size. Volumes with two FATs must report mirrored 1, those with one 0.
    // The 64 MiB FAT32 volume with 32 KiB clusters has fewer than 2048 of them, a count that would
    // otherwise suggest FAT12, and must still be FAT32. The 4096-byte volume needs its sector size
    // passed to fsdrv too.
    const VolumeCase cases[] = {
        {"-F 12 -s 1 -f 2", 2u << 20, "", "FAT12", "1"},
        {"-F 12 -s 4 -f 1", 4u << 20, "", "FAT12", "0"},
        {"-F 16 -s 4 -f 2", 64u << 20, "", "FAT16", "1"},
        {"-F 16 -s 64 -f 1", 512u << 20, "", "FAT16", "0"},
        {"-F 32 -s 1 -f 2", 64u << 20, "", "FAT32", "1"},
        {"-F 32 -s 64 -f 1", 64u << 20, "", "FAT32", "0"},
        {"-F 32 -s 1 -f 2 -S 4096", 300u << 20, "--sector-size 4096", "FAT32", "1"},
    };
    const std::string image = dir.file("fat.img");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mkfs_options);
        // Each case makes its image anew under the same path.
        ASSERT_EQ(filesystest::make_fat_image(image, c.bytes, c.mkfs_options), "");
        expect_fsck_agrees(c.fsdrv_options, image, image, c.type);
        std::string out;
        ASSERT_EQ(fsdrv(std::string(c.fsdrv_options) + " " + shell_quote(image) + " info", &out), 0);
        EXPECT_EQ(parse_lines(out)["mirrored"], c.mirrored);
    }
}

TEST_F(Fsdrv, Fat32InsideAPartitionedImage)
{
    if (!wipertest::have_program("sfdisk"))
        GTEST_SKIP() << "sfdisk is missing";
    const std::string image = dir.file("disk.img");
    const std::string part = dir.file("part.img");
    // 80 MiB are 163840 sectors; less the 2048 before the partition, 161792 remain.
    const std::uint64_t first = 2048, count = 161792;
    std::string out;
    // mkfs.fat counts its size in blocks of 1024 bytes, hence count / 2 = 80896, while its offset
    // is in sectors. dd then copies exactly the partition's bytes, from 2048 * 512 = 1048576 on,
    // into a file that fsck.fat can check as a plain volume.
    ASSERT_EQ(wipertest::run_captured("truncate -s 80M " + shell_quote(image) + " && echo 'start=2048, type=c' | sfdisk -q " +
                                          shell_quote(image) + " && mkfs.fat -F 32 -s 1 --offset 2048 " + shell_quote(image) +
                                          " " + std::to_string(count / 2) + " && dd status=none if=" + shell_quote(image) +
                                          " of=" + shell_quote(part) + " bs=1M iflag=skip_bytes,count_bytes skip=" +
                                          std::to_string(first * 512) + " count=" + std::to_string(count * 512),
                                      &out),
              0)
        << out;
    // The suffix @first:count, both in sectors, selects the partition inside the image.
    expect_fsck_agrees("", image + "@" + std::to_string(first) + ":" + std::to_string(count), part, "FAT32");
    // The whole disk starts with a partition table, not a volume.
    EXPECT_EQ(fsdrv(shell_quote(image) + " info", &out), 13) << out;
    EXPECT_NE(out.find("error 13"), std::string::npos);
}

TEST_F(Fsdrv, CommandLineErrors)
{
    const std::string image = dir.file("fat.img");
    ASSERT_EQ(filesystest::make_fat_image(image, 2u << 20, "-F 12"), "");
    std::string out;
    // Asking for help succeeds, while the wrong command lines below print the same usage with exit
    // code 64.
    EXPECT_EQ(fsdrv("--help", &out), 0);
    EXPECT_NE(out.find("usage: fsdrv"), std::string::npos);
    // In turn: no arguments, no command, an unknown command, an impossible sector size, a sector
    // count that is not a number, and a word too many. The @5:x follows the closing quote
    // directly, so the shell joins it to the path as one word.
    for (const std::string& wrong : {std::string(""), shell_quote(image), shell_quote(image) + " format",
                                     "--sector-size 3 " + shell_quote(image) + " info", shell_quote(image) + "@5:x info",
                                     shell_quote(image) + " info extra"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(fsdrv(wrong, &out), 64);
        EXPECT_NE(out.find("usage: fsdrv"), std::string::npos);
    }
    EXPECT_EQ(fsdrv(shell_quote(dir.file("missing.img")) + " info", &out), 11);
    // The image has 2 MiB / 512 = 4096 sectors, and this range would end at sector 4200.
    EXPECT_EQ(fsdrv(shell_quote(image) + "@4000:200 info", &out), 7);  // beyond the end
    EXPECT_EQ(fsdrv("--ro " + shell_quote(image) + " df", &out), 0) << out;
}

}  // namespace

}  // namespace fsdrv_test
