// Partition edits through the wipe driver on loop devices of the test's own,
// each committed as the wizard commits: sfdisk judges the table, the file
// systems' own checkers the volumes, mtools and blkid what they hold.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "loop_device.h"
#include "temp_dir.h"
#include "../resizer/reiserfs_fixture.h"

namespace wipedrv_edit_test {

namespace {

struct run_result {
    int status = -1;
    std::string out;
    std::vector<std::string> lines;

    // The words after `prefix` on the first line that starts with it.
    std::vector<std::string> words(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.rfind(prefix + " ", 0) == 0) {
                std::istringstream in(l.substr(prefix.size() + 1));
                std::vector<std::string> found;
                for (std::string w; in >> w;)
                    found.push_back(w);
                return found;
            }
        return {};
    }
    std::uint64_t number(const std::string& prefix, std::size_t index) const {
        const auto w = words(prefix);
        return index < w.size() ? std::strtoull(w[index].c_str(), nullptr, 10) : ~0ull;
    }
};

std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

bool have(const char* tool) { return shell(std::string("command -v ") + tool) == 0; }

constexpr std::uint64_t cylinder = 16 * 63;  // a loop device has no geometry of its own

struct entry {
    std::uint64_t start = 0, size = 0;
    std::string type;
    bool operator==(const entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const entry& e) {
    return os << "{" << e.start << ", " << e.size << ", " << e.type << "}";
}

class WipedrvEdit : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = wipertest::LoopDevice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
        for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mtype", "blkid"})
            if (!have(tool))
                GTEST_SKIP() << tool << " is missing";
    }

    // A disk of `mib` MiB partitioned by the sfdisk script.
    void make_disk(const std::string& script, std::uint64_t mib = 128) {
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), mib << 20);
        ASSERT_TRUE(loop->ok());
        dev = loop->device();
        ASSERT_EQ(shell("printf '" + script + "' | sfdisk -q " + dev), 0) << script;
    }

    // A FAT16 volume in [first, first + sectors) with one file of its own.
    void make_fat(std::uint64_t first, std::uint64_t sectors, const std::string& file, const std::string& text,
                  const std::string& id = "1234ABCD") {
        ASSERT_EQ(shell("mkfs.fat -F 16 -i " + id + " -n VOL --offset " + std::to_string(first) + " " + dev + " " +
                        std::to_string(sectors / 2)),
                  0);
        std::ofstream(dir.file(file)) << text;
        ASSERT_EQ(shell("MTOOLS_SKIP_CHECK=1 mcopy -i " + dev + "@@" + std::to_string(first * 512) + " " +
                        dir.file(file) + " ::"),
                  0);
        shell("blockdev --flushbufs " + dev);
    }

    // Runs the driver once, keeping its output and exit status.
    run_result edit(const std::string& arguments) {
        run_result r;
        const std::string command =
            "WIPER_DISKS='" + dev + "' " + std::string(WIPEDRV_PATH) + " " + arguments + " 2>&1; echo \"exit $?\"";
        r.out = output_of(command);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            r.lines.push_back(line);
        r.status = static_cast<int>(r.number("exit", 0));
        return r;
    }

    // The table as sfdisk reads it, after it verified it.
    std::vector<entry> table() {
        const std::string verify = output_of("sfdisk --verify " + dev);
        EXPECT_NE(verify.find("No errors detected"), std::string::npos) << verify;
        std::istringstream dump(output_of("sfdisk -d " + dev));
        std::vector<entry> found;
        for (std::string line; std::getline(dump, line);) {
            const std::size_t s = line.find("start=");
            if (s == std::string::npos)
                continue;
            entry e;
            std::sscanf(line.c_str() + s, "start= %llu, size= %llu", reinterpret_cast<unsigned long long*>(&e.start),
                        reinterpret_cast<unsigned long long*>(&e.size));
            const std::size_t t = line.find("type=");
            e.type = line.substr(t + 5, line.find_first_of(", \n", t + 5) - t - 5);
            found.push_back(e);
        }
        return found;
    }

    // The sectors of a volume, as an image file of its own.
    std::string volume(std::uint64_t first, std::uint64_t count, const std::string& name) {
        const std::string path = dir.file(name);
        EXPECT_EQ(shell("dd if=" + dev + " of=" + path + " bs=1M skip=" + std::to_string(first * 512) + " count=" +
                        std::to_string(count * 512) + " iflag=direct,skip_bytes,count_bytes"),
                  0);
        return path;
    }

    std::string uuid(const std::string& image) { return output_of("blkid -p -o value -s UUID " + image); }

    wipertest::TempDir dir;
    std::unique_ptr<wipertest::LoopDevice> loop;
    std::string dev;
};

// --- planning ----------------------------------------------------------------------------------------

TEST_F(WipedrvEdit, DryRunPlansFromTheFreeAreaAndTheCylinders) {
    // 64 MiB, 16 heads of 63 sectors: cylinders of 1008 sectors, the last
    // whole one ending at 131039. Free space starts on a track start.
    make_disk("label: dos\\nstart=63, size=1985, type=83\\nstart=2048, size=20480, type=6\\n", 64);
    make_fat(2048, 20480, "a.txt", "kept\n");
    const std::vector<entry> before = table();

    // Free area after partition 2: 22528 moved up to a track start.
    run_result r = edit("edit create 1 --fs raw --size 20000 --dry-run");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.words("area"), (std::vector<std::string>{"22554", "108486"})) << r.out;
    // A raw volume needs one sector: up to the end of the area's first cylinder.
    EXPECT_EQ(r.words("limits"), (std::vector<std::string>{"630", "108486"})) << r.out;
    EXPECT_EQ(r.words("result"), (std::vector<std::string>{"22554", "20790"})) << r.out;

    // Logical: the table track comes first, the limits count it.
    r = edit("edit create 1 --fs raw --first 40320 --size 10000 --logical --dry-run");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.words("area"), (std::vector<std::string>{"22554", "108486"})) << r.out;
    EXPECT_EQ(r.words("limits"), (std::vector<std::string>{"630", "108486"})) << r.out;
    EXPECT_EQ(r.words("result"), (std::vector<std::string>{"40320", "10080"})) << r.out;

    // The partition at 2048 follows partition 1 directly: its area starts on
    // the next track start, and the cylinder start of 2048 lies before it,
    // so the partition falls back to the area start.
    r = edit("edit resize 1:2 --size 16000 --dry-run");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.words("area"), (std::vector<std::string>{"2079", "128961"})) << r.out;
    EXPECT_EQ(r.number("limits", 1), 128961u) << r.out;
    EXPECT_EQ((2079 + r.number("limits", 0)) % cylinder, 0u) << r.out;
    EXPECT_EQ(r.words("result"), (std::vector<std::string>{"2079", "16065"})) << r.out;

    // A size below what the files need is refused before anything is written.
    r = edit("edit create 1 --fs raw --first 200000 --dry-run");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.words("refused"), (std::vector<std::string>{"73", "2"})) << r.out;

    EXPECT_EQ(table(), before);
}

// --- logical partitions and the extended partition --------------------------------------

// Every entry sfdisk lists lies inside the disk; data partitions do not
// overlap; the extended partition holds every logical one and no primary.
void expect_sound_layout(const std::string& dev, std::uint64_t disk_sectors) {
    std::istringstream dump(output_of("sfdisk -d " + dev));
    struct listed {
        unsigned number;
        std::uint64_t first, last;
        bool extended;
    };
    std::vector<listed> all;
    for (std::string line; std::getline(dump, line);) {
        const std::size_t s = line.find("start=");
        if (s == std::string::npos)
            continue;
        const std::size_t colon = line.find(" :");
        std::size_t digits = colon;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(line[digits - 1])))
            --digits;
        unsigned long long first = 0, size = 0;
        std::sscanf(line.c_str() + s, "start= %llu, size= %llu", &first, &size);
        const std::size_t t = line.find("type=");
        const std::string type = line.substr(t + 5, line.find_first_of(", \n", t + 5) - t - 5);
        all.push_back({static_cast<unsigned>(std::stoul(line.substr(digits, colon - digits))), first,
                       first + size - 1, type == "5" || type == "f"});
    }
    const listed* extended = nullptr;
    for (const listed& p : all) {
        EXPECT_LT(p.last, disk_sectors) << "partition " << p.number << " ends past the disk";
        if (p.extended)
            extended = &p;
    }
    for (const listed& a : all) {
        if (a.extended)
            continue;
        for (const listed& b : all) {
            if (&a != &b && !b.extended && a.number < b.number) {
                EXPECT_TRUE(a.last < b.first || b.last < a.first)
                    << "partitions " << a.number << " and " << b.number << " overlap";
            }
        }
        if (!extended)
            continue;
        const bool inside = a.first >= extended->first && a.last <= extended->last;
        const bool outside = a.last < extended->first || extended->last < a.first;
        if (a.number >= 5) {
            EXPECT_TRUE(inside) << "logical partition " << a.number << " lies outside the extended one";
        } else {
            EXPECT_TRUE(outside) << "the extended partition covers primary " << a.number;
        }
    }
}

struct logical_place {
    const char* name;
    const char* layout;
    const char* arguments;
    bool accepted;
};

void PrintTo(const logical_place& c, std::ostream* os) { *os << c.arguments; }

class WipedrvLogicalPlace : public WipedrvEdit, public ::testing::WithParamInterface<logical_place> {};

TEST_P(WipedrvLogicalPlace, TheExtendedPartitionGrowsOnlyOverFreeSpaceNextToIt) {
    const logical_place& c = GetParam();
    make_disk(c.layout, 64);
    const std::vector<entry> before = table();
    const run_result r = edit(c.arguments);
    if (!c.accepted) {
        EXPECT_EQ(r.status, 1) << r.out;
        const std::vector<std::string> refused = r.words("refused");
        EXPECT_TRUE(refused.size() == 2 && refused[1] == "2") << r.out;
        EXPECT_EQ(table(), before) << r.out;
        return;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<entry> now = table();
    EXPECT_EQ(now.size(), before.size() + (before.size() < 3 ? 2 : 1)) << output_of("sfdisk -d " + dev);
    bool found = false;
    for (const entry& e : now)
        found = found || (e.start == r.number("result", 0) + 63 && e.start + e.size ==
                                                                           r.number("result", 0) + r.number("result", 1));
    EXPECT_TRUE(found) << r.out << output_of("sfdisk -d " + dev);
    expect_sound_layout(dev, 64u << 11);
}

// Two primaries in the middle of a 64 MiB disk, free space before them.
#define TWO_PRIMARIES "label: dos\\nstart=40320, size=20160, type=6\\nstart=60480, size=20160, type=83\\n"
#define EXTENDED_BEHIND TWO_PRIMARIES "start=80640, size=20160, type=5\\nstart=80703, size=20097, type=83\\n"

INSTANTIATE_TEST_SUITE_P(
    Places, WipedrvLogicalPlace,
    ::testing::Values(
        // The extended partition lies behind the primaries: growing it to the
        // free space before them would cover both.
        logical_place{"BeforeThePrimaries", EXTENDED_BEHIND,
                      "edit create 1 --fs raw --first 4032 --size 10000 --logical", false},
        // Chosen automatically: the larger area before the primaries does not
        // suit, the one behind the extended partition does.
        logical_place{"LargestSuitableArea", EXTENDED_BEHIND, "edit create 1 --fs raw --size 10000 --logical",
                      true},
        logical_place{"BehindTheExtended", EXTENDED_BEHIND,
                      "edit create 1 --fs raw --first 110880 --size 10000 --logical", true},
        // Without an extended partition a new one is made around the new table.
        logical_place{"NewExtendedBeforeThePrimaries", TWO_PRIMARIES,
                      "edit create 1 --fs raw --first 4032 --size 10000 --logical", true},
        // The extended partition lies before the primaries: the free space
        // behind them is out of its reach.
        logical_place{"BehindThePrimaries",
                      "label: dos\\nstart=4032, size=10080, type=5\\nstart=4095, size=10017, type=83\\n"
                      "start=40320, size=20160, type=6\\nstart=60480, size=20160, type=83\\n",
                      "edit create 1 --fs raw --first 90720 --size 10000 --logical", false},
        logical_place{"BetweenExtendedAndPrimaries",
                      "label: dos\\nstart=4032, size=10080, type=5\\nstart=4095, size=10017, type=83\\n"
                      "start=40320, size=20160, type=6\\nstart=60480, size=20160, type=83\\n",
                      "edit create 1 --fs raw --first 20160 --size 10000 --logical", true}),
    [](const ::testing::TestParamInfo<logical_place>& info) { return std::string(info.param.name); });

// --- FAT volumes edited --------------------------------------------------------------------------

struct fat_edit {
    const char* name;
    const char* layout;       // sfdisk script: partition 1 holds the volume
    std::uint64_t first, count;  // partition 1
    const char* arguments;
    std::size_t result_entry;  // the entry sfdisk lists for the result
    bool logical;
    bool new_serial;
};

void PrintTo(const fat_edit& c, std::ostream* os) { *os << c.arguments; }

class WipedrvFatEdit : public WipedrvEdit, public ::testing::WithParamInterface<fat_edit> {};

TEST_P(WipedrvFatEdit, CommitsWhereItSaidWithTheFilesAndTheRightSerial) {
    const fat_edit& c = GetParam();
    make_disk(c.layout);
    make_fat(c.first, c.count, "a.txt", "the files stay\n");
    const std::string serial = uuid(volume(c.first, c.count, "before.img"));
    ASSERT_EQ(serial, "1234-ABCD\n");

    const run_result r = edit(c.arguments);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("commit done"), std::string::npos) << r.out;
    const std::uint64_t first = r.number("result", 0), size = r.number("result", 1);
    const std::uint64_t gap = c.logical ? 63 : 0;
    // Cylinder-aligned as planned: a partition ends on a cylinder end.
    EXPECT_EQ((first + size) % cylinder, 0u) << r.out;

    const std::vector<entry> now = table();
    ASSERT_GT(now.size(), c.result_entry) << r.out;
    EXPECT_EQ(now[c.result_entry].start, first + gap) << r.out;
    EXPECT_EQ(now[c.result_entry].size, size - gap) << r.out;

    const std::string image = volume(first + gap, size - gap, "after.img");
    EXPECT_EQ(shell("fsck.fat -n " + image), 0) << output_of("fsck.fat -n " + image);
    EXPECT_EQ(output_of("MTOOLS_SKIP_CHECK=1 mtype -i " + image + " ::a.txt"), "the files stay\n");
    if (c.new_serial) {
        EXPECT_NE(uuid(image), serial);
        // The source stays as it was.
        EXPECT_EQ(uuid(volume(c.first, c.count, "source.img")), serial);
        EXPECT_EQ(now[0].start, c.first);
        EXPECT_EQ(now[0].size, c.count);
    } else {
        EXPECT_EQ(uuid(image), serial);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, WipedrvFatEdit,
    ::testing::Values(
        fat_edit{"Shrunk", "label: dos\\nstart=2016, size=40320, type=6\\n", 2016, 40320,
                 "edit resize 1:1 --size 20000", 0, false, false},
        fat_edit{"MovedEarlier", "label: dos\\nstart=40320, size=20160, type=6\\n", 40320, 20160,
                 "edit move 1:1 --first 4032", 0, false, false},
        fat_edit{"CopiedAsPrimary", "label: dos\\nstart=2016, size=20160, type=6\\n", 2016, 20160,
                 "edit copy 1:1 --to 1 --first 60480", 1, false, true},
        // sfdisk lists the extended entry before the logical one.
        fat_edit{"CopiedAsLogical", "label: dos\\nstart=2016, size=20160, type=6\\n", 2016, 20160,
                 "edit copy 1:1 --to 1 --first 60480 --logical", 2, true, true}),
    [](const ::testing::TestParamInfo<fat_edit>& info) { return std::string(info.param.name); });

// --- new file systems ----------------------------------------------------------------------------

TEST_F(WipedrvEdit, NewFileSystemsPassTheirOwnCheckers) {
    for (const char* tool : {"e2fsck", "reiserfsck", "swaplabel"})
        if (!have(tool))
            GTEST_SKIP() << tool << " is missing";
    make_disk("label: dos\\nstart=2016, size=20160, type=6\\n", 256);
    make_fat(2016, 20160, "a.txt", "old\n");

    struct made {
        const char* arguments;
        const char* type;
        std::string check;  // %s: the volume's image
    };
    const made cases[] = {
        {"edit create 1 --fs fat32 --size 80000", "b", "fsck.fat -n %s"},
        {"edit create 1 --fs ext2 --size 40000 --logical", "83", "e2fsck -fn %s"},
        {"edit create 1 --fs reiserfs --size 90000 --logical", "83", "reiserfsck --check --yes %s"},
        {"edit create 1 --fs swap --size 10000 --logical", "82", "swaplabel %s"},
        // Code 70: partition 1 gets a new file system in its place.
        {"edit format 1:1 --fs ext3", "83", "e2fsck -fn %s"},
    };
    for (const made& m : cases) {
        SCOPED_TRACE(m.arguments);
        const run_result r = edit(m.arguments);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::uint64_t first = r.number("result", 0), size = r.number("result", 1);
        const std::vector<entry> now = table();
        const entry* found = nullptr;
        for (const entry& e : now)
            if (e.start >= first && e.start + e.size == first + size && e.type != "5")
                found = &e;
        ASSERT_NE(found, nullptr) << r.out << output_of("sfdisk -d " + dev);
        EXPECT_EQ(found->type, m.type);
        const std::string image = volume(found->start, found->size, "made.img");
        std::string check = m.check;
        check.replace(check.find("%s"), 2, image);
        EXPECT_EQ(shell(check), 0) << output_of(check);
    }
}

// --- ReiserFS into a logical slot ---------------------------------------------------------------

TEST_F(WipedrvEdit, AReiserfsVolumeMovedIntoALogicalSlotStaysOnItsBlockGrid) {
    if (!reistest::HaveReiserTools())
        GTEST_SKIP() << "reiserfsprogs missing";
    // A FAT primary first: without one the disk takes no logical partition.
    make_disk("label: dos\\nstart=2016, size=20160, type=6\\nstart=22176, size=204800, type=83\\n", 256);
    make_fat(2016, 20160, "a.txt", "first\n");
    // Files in the part of the volume that the moved one covers again.
    const std::vector<reistest::FileSpec> files = {{"alpha", {9000, 9001, 0, 9003}}, {"beta.txt", {20000, 25000}}};
    const std::string made = dir.file("reiser.img");
    reistest::MakeReiser(made, 100, "-l MOVED -u 01234567-89ab-cdef-0123-456789abcdef");
    reistest::AddFiles(made, files, true, 12000);
    ASSERT_EQ(shell("dd if=" + made + " of=" + dev + " bs=1M seek=" + std::to_string(22176 * 512) +
                    " conv=notrunc oflag=direct,seek_bytes"),
              0);

    const run_result r = edit("edit move 1:2 --first 22176 --logical");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.number("result", 0), 22176u) << r.out;
    const std::vector<entry> now = table();
    ASSERT_EQ(now.size(), 3u) << output_of("sfdisk -d " + dev);
    // The FAT primary beside it is not part of the edit: its entry stays.
    EXPECT_EQ(now[0], (entry{2016, 20160, "6"}));
    EXPECT_EQ(now[1].start, 22176u);
    EXPECT_EQ(now[1].type, "5");
    // The data would begin a track after the table, off the volume's 4 KiB
    // grid: the volume starts on the grid instead, and the entry with it.
    const entry& moved = now[2];
    EXPECT_GT(moved.start, 22176u + 63) << r.out;
    EXPECT_LE(moved.start, 22176u + 63 + 7) << r.out;
    EXPECT_EQ((moved.start - 22176) % 8, 0u) << r.out;
    EXPECT_EQ(moved.start + moved.size, r.number("result", 0) + r.number("result", 1)) << r.out;

    const std::string image = volume(moved.start, moved.size, "moved.img");
    std::string out;
    EXPECT_TRUE(reistest::Consistent(image, &out)) << out;
    for (std::size_t f = 0; f < files.size(); ++f)
        EXPECT_TRUE(reistest::FileIntact(image, f, files[f].blocks.size())) << files[f].name;
    EXPECT_EQ(uuid(image), "01234567-89ab-cdef-0123-456789abcdef\n");
}

// --- boot-area record -------------------------------------------------------------------------

// Writes a boot-area record (the 14-byte layout with its checksum) into
// sector 0 that names `start` on BIOS drive 0x80.
void write_boot_area(const std::string& device, std::uint32_t start) {
    const int fd = ::open(device.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::uint8_t s[512];
    ASSERT_EQ(::pread(fd, s, 512, 0), 512);
    std::memset(s + 426, 0, 14);
    for (int i = 0; i < 4; ++i)
        s[426 + i] = static_cast<std::uint8_t>(start >> (8 * i));
    s[434] = 0x80;
    s[438] = 14;
    unsigned sum = 0;
    for (int i = 426; i <= 439; ++i)
        sum += s[i];
    s[437] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    ASSERT_EQ(::pwrite(fd, s, 512, 0), 512);
    ::fsync(fd);
    ::close(fd);
}

TEST_F(WipedrvEdit, TheBootAreaRecordFollowsAMovedPartition) {
    make_disk("label: dos\\nstart=40320, size=20160, type=6\\n");
    make_fat(40320, 20160, "a.txt", "boot\n");
    write_boot_area(dev, 40320);
    const run_result r = edit("edit move 1:1 --first 4032");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(table().at(0).start, 4032u);

    std::ifstream in(dev, std::ios::binary);
    std::uint8_t s[512] = {};
    in.read(reinterpret_cast<char*>(s), 512);
    const std::uint32_t named = s[426] | s[427] << 8 | s[428] << 16 | std::uint32_t(s[429]) << 24;
    EXPECT_EQ(named, 4032u);
    EXPECT_EQ(s[434], 0x80);
    EXPECT_EQ(s[438], 14);
    unsigned sum = 0;
    for (int i = 426; i <= 439; ++i)
        sum += s[i];
    EXPECT_EQ(sum & 0xFF, 0u);
}

// --- merge ------------------------------------------------------------------------------------

TEST_F(WipedrvEdit, MergeMovesTheSecondVolumeIntoADirectoryOfTheFirst) {
    make_disk("label: dos\\nstart=2016, size=40320, type=6\\nstart=42336, size=20160, type=6\\n");
    make_fat(2016, 40320, "a.txt", "first\n");
    make_fat(42336, 20160, "b.txt", "second\n", "5678ABCD");
    const run_result r = edit("edit merge 1:1 --from 1:2 --name MERGED --move");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<entry> now = table();
    ASSERT_EQ(now.size(), 1u) << r.out;
    const std::string image = volume(now[0].start, now[0].size, "merged.img");
    EXPECT_EQ(shell("fsck.fat -n " + image), 0) << output_of("fsck.fat -n " + image);
    EXPECT_EQ(output_of("MTOOLS_SKIP_CHECK=1 mtype -i " + image + " ::a.txt"), "first\n");
    EXPECT_EQ(output_of("MTOOLS_SKIP_CHECK=1 mtype -i " + image + " ::MERGED/b.txt"), "second\n");
}

namespace wipedrv_path_test {

// Object paths through the driver, on image files (they act as disks).
class WipedrvPath : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"sfdisk", "mkfs.fat"})
            if (!wipedrv_edit_test::have(tool))
                GTEST_SKIP() << tool << " is missing";
    }
    // An image of 64 MiB partitioned by the script; the signature bytes
    // zeroed when `signature` is false.
    std::string image(const std::string& name, const std::string& script, bool signature) {
        const std::string path = dir.file(name);
        EXPECT_EQ(wipedrv_edit_test::shell("truncate -s 64M " + path), 0);
        EXPECT_EQ(wipedrv_edit_test::shell("printf '" + script + "' | sfdisk -q " + path), 0);
        if (!signature) {
            EXPECT_EQ(wipedrv_edit_test::shell("printf '\\0\\0\\0\\0' | dd of=" + path +
                                               " bs=1 seek=440 conv=notrunc"),
                      0);
        }
        return path;
    }
    std::vector<std::string> run(const std::string& arguments, int* status = nullptr) {
        const std::string out = wipedrv_edit_test::output_of("WIPER_DISKS='" + disks + "' " +
                                                             std::string(WIPEDRV_PATH) + " " + arguments +
                                                             "; echo \"exit $?\"");
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (status && !lines.empty())
            *status = std::atoi(lines.back().c_str() + 5);
        if (!lines.empty())
            lines.pop_back();
        return lines;
    }

    wipertest::TempDir dir;
    std::string disks;
};

using lines = std::vector<std::string>;

TEST_F(WipedrvPath, PathsNameDisksAndPartitionsAndFindThemAgain) {
    const std::string signed_disk =
        image("signed.img", "label: dos\\nlabel-id: 0x1a2b3c4d\\nstart=2048, size=20480, type=6\\n", true);
    const std::string fat32 = image(
        "fat32.img", "label: dos\\nstart=2048, size=90000, type=c\\nstart=92160, size=20480, type=6\\n", false);
    ASSERT_EQ(wipedrv_edit_test::shell("mkfs.fat -F 32 -s 1 -i 12345678 --offset 2048 " + fat32 + " 45000"), 0);
    const std::string plain =
        image("plain.img", "label: dos\\nstart=2048, size=20480, type=6\\nstart=22528, size=20480, type=4\\n", false);
    disks = signed_disk + "," + fat32 + "," + plain;

    EXPECT_EQ(run("path"), (lines{"\\local"}));
    EXPECT_EQ(run("path 1"), (lines{"\\local\\hd_sign(1A2B3C4D)"}));
    EXPECT_EQ(run("path 2"), (lines{"\\local\\hd_partsn(12345678)"}));
    EXPECT_EQ(run("path 2:1"), (lines{"\\local\\hd_partsn(12345678)\\part_sn(12345678)"}));
    // Type 04 is a FAT16 type as 06 is: the second of the two.
    EXPECT_EQ(run("path 3:2"), (lines{"\\local\\hd_num(3)\\part_type(04)num(2)"}));

    // Letter case outside the parentheses does not matter.
    EXPECT_EQ(run("find '\\LOCAL\\HD_Sign(1A2B3C4D)'"), (lines{"1"}));
    EXPECT_EQ(run("find '\\local\\hd_sign(1a2b3c4d)'"), (lines{"1"}));
    EXPECT_EQ(run("find '\\local\\hd_partsn(12345678)\\part_sn(12345678)'"), (lines{"2:1"}));
    EXPECT_EQ(run("find '\\local\\hd_num(3)\\part_type(06)num(2)'"), (lines{"3:2", "error 26"}));
    // A number finds a disk, but not for sure the same one again.
    EXPECT_EQ(run("find '\\local\\hd_num(2)'"), (lines{"2", "error 26"}));
    EXPECT_EQ(run("find '\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(1)\\more'"), (lines{"1:1", "error 25"}));
    int status = 0;
    EXPECT_EQ(run("find '\\local\\hd_sign(99999999)'", &status), (lines{"none error 3"}));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run("find '\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(0)'", &status), (lines{"none error 7"}));
    EXPECT_EQ(run("find '\\remote'", &status), (lines{"none error 19"}));

    // A second disk with the same signature: the first is found, not for sure.
    const std::string twin = dir.file("twin.img");
    ASSERT_EQ(wipedrv_edit_test::shell("cp --sparse=always " + signed_disk + " " + twin), 0);
    disks = signed_disk + "," + twin;
    EXPECT_EQ(run("find '\\local\\hd_sign(1A2B3C4D)'"), (lines{"1", "error 26"}));
    EXPECT_EQ(run("find '\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(1)\\x'"), (lines{"1:1", "error 27"}));
}

}  // namespace wipedrv_path_test

}  // namespace

}  // namespace wipedrv_edit_test
