// Partition tables read from and written to images that sfdisk made and
// judges: holders against `sfdisk -d`, a written table against
// `sfdisk --verify`, the boot-area record, hidden entries, chains that loop.
#include "disk/disk_u.h"
#include "tables/partition_entries.h"
#include "tables/table_entry.h"
#include "tables/table_walker.h"
#include "tables/boot_area.h"
#include "tables/partition_types.h"
#include "tables/table_check.h"

#include "table_fixtures.h"
#include "temp_dir.h"
#include "seeded_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace partition_table_test {

namespace {

using namespace tabletest;

// The defaulted comparison covers all four fields, so two vectors of parts are equal only if
// numbers, places, sizes and types agree in the same order.
struct part {
    std::uint32_t number = 0;
    da_sector start = 0;
    da_sector size = 0;
    unsigned type = 0;
    bool operator==(const part&) const = default;
};

// Lets gtest print a part readably when a comparison fails. The stream is set back to decimal
// because std::hex would otherwise stick to later output.
std::ostream& operator<<(std::ostream& out, const part& p) {
    return out << "#" << p.number << " start " << p.start << " size " << p.size << " type " << std::hex
               << p.type << std::dec;
}

// Returns what the command writes to its standard output. If the pipe cannot be opened the text is
// empty, and the exit status is not passed on, so a caller sees a failed command only through
// missing text.
std::string capture(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// What `sfdisk -d` says, partition by partition.
std::vector<part> sfdisk_dump(const std::string& image) {
    std::vector<part> parts;
    // The number is the run of digits right before " : start=", so the image path in front of it
    // does not matter. "disk.img1 : start= 2048, size= 8192, type=83, bootable" gives 1, 2048,
    // 8192 and, read as hex, 0x83. Header lines do not match and are passed over.
    const std::regex line(R"((\d+) : start= *(\d+), size= *(\d+), type=([0-9a-f]+))");
    std::istringstream in(capture("sfdisk -d '" + image + "' 2>/dev/null"));
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            parts.push_back({static_cast<std::uint32_t>(std::stoul(m[1])), std::stoull(m[2]),
                             std::stoull(m[3]), static_cast<unsigned>(std::stoul(m[4], nullptr, 16))});
    }
    return parts;
}

// The holders of the disk in the same terms: partitions by their number,
// and the extended entries of the MBR.
std::vector<part> holders_read(stddisk* disk) {
    std::vector<part> parts;
    for (holder* h = disk->holders.first; h; h = h->next) {
        if (h->is_partition()) {
            // The model keeps the real type and the hidden state apart, while sfdisk prints the
            // raw byte. Putting the bit back makes them comparable: type 0x07 hidden by the type
            // bit becomes 0x17.
            const unsigned type = h->type() | (h->hidden_state() == HIDDEN_TYPE_BIT ? 0x10 : 0);
            const std::uint32_t n = h->number_in_scheme(0);
            // Numbers 1 to 4 belong to the four MBR entries and logical partitions start at 5, so
            // the primary flag must agree with the number.
            EXPECT_EQ(h->is_primary(), n <= 4) << "partition " << n;
            parts.push_back({n, h->first, h->count, type});
        } else if (h->is_table() && h->is_primary()) {
            // The extended partition's start, size and type come from the MBR entry that points at
            // the table. Tables further down the chain are not primary and are left out, as sfdisk
            // does not list them either.
            const decoded_entry* e = h->parent_entry();
            parts.push_back({h->number_in_scheme(0), e->start(), e->count(), e->type()});
        }
    }
    // Vector comparison depends on order, and sfdisk lists by partition number, so the holders are
    // put in that order too.
    std::sort(parts.begin(), parts.end(), [](const part& a, const part& b) { return a.number < b.number; });
    return parts;
}

class SfdiskImage : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so no test here works on an image
    // that was never partitioned.
    void SetUp() override {
        if (!wipertest::have_program("sfdisk"))
            GTEST_SKIP() << "sfdisk is not installed";
    }

    std::string make(const std::string& name, const std::string& script) {
        const std::string image = dir.file(name);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before sfdisk reads it. Calling again with the same name reuses the image and
        // puts a new table on it.
        std::ofstream(dir.file(name + ".txt")) << script;
        EXPECT_EQ(wipertest::run_command("truncate -s 64M '" + image + "' && sfdisk -q '" + image +
                                         "' < '" + dir.file(name + ".txt") + "' >/dev/null 2>&1"),
                  0);
        return image;
    }

    disk_u* open(const std::string& image) {
        bool ok = false;
        auto* disk = new disk_u(image, false, &ok);
        EXPECT_TRUE(ok);
        // A disk that already sits in a computer's list is unlinked first, so that it is never in
        // two lists when it joins the test's own computer.
        if (disk->computer)
            disk->computer->disks.unlink(disk);
        disk->computer = computer.get();
        computer->disks.push_back(disk);
        set_geometry(disk, 63, 254);  // the geometry sfdisk gives image files
        return disk;
    }

    std::vector<std::uint8_t> bytes(const std::string& image) { return wipertest::read_bytes(image); }

    wipertest::TempDir dir;
    test_computer computer;
};

// Four partitions without gaps that fill all MBR entries: 2048 + 8192 = 10240, then 18432, then
// 34816.
const char* const primaries_only =
    "label: dos\nstart=2048,size=8192,type=83,bootable\nstart=10240,size=8192,type=7\n"
    "start=18432,size=16384,type=c\nstart=34816,size=4096,type=82\n";
// The extended partition runs from 10240 up to 40960. Each logical starts 2048 sectors behind its
// table, so tables at 10240, 20480 and 30720 go with logicals 5, 6 and 7 at 12288, 22528 and
// 32768.
const char* const three_logicals =
    "label: dos\nstart=2048,size=8192,type=83,bootable\nstart=10240,size=30720,type=5\n"
    "start=12288,size=8192,type=83\nstart=22528,size=8192,type=6\nstart=32768,size=8192,type=b\n";
const char* const lba_chain =
    "label: dos\nstart=2048,size=4096,type=6,bootable\nstart=8192,size=40960,type=f\n"
    "start=10240,size=8192,type=7\nstart=20480,size=8192,type=c\nstart=30720,size=18432,type=83\n";
// Type 17 is 07 with the 0x10 bit set, the plain way of hiding an entry.
const char* const hidden_entry =
    "label: dos\nstart=2048,size=8192,type=17,bootable\nstart=10240,size=8192,type=83\n";

TEST_F(SfdiskImage, HoldersReadEqualWhatSfdiskPrints) {
    for (const char* script : {primaries_only, three_logicals, lba_chain, hidden_entry}) {
        SCOPED_TRACE(script);
        const std::string image = make("disk.img", script);
        disk_u* disk = open(image);
        ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
        EXPECT_TRUE(ptable_chain_sound(disk->model_table()));
        EXPECT_EQ(holders_read(disk), sfdisk_dump(image));
        // The disk goes before the next round, which writes another table over the same disk.img.
        delete disk;
    }
}

TEST_F(SfdiskImage, HiddenEntryIsShownWithItsRealTypeAndWrittenBackHidden) {
    const std::string image = make("hidden.img", hidden_entry);
    disk_u* disk = open(image);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    holder* p = partition_number(disk, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), 0x07);
    EXPECT_EQ(p->hidden_state(), HIDDEN_TYPE_BIT);
    EXPECT_STREQ(da_partition_type_name(p->type()), "NTFS, HPFS");
    // A rewrite keeps it hidden the same way.
    p->parent->set_changed(true);
    ASSERT_TRUE(check_partition_tables(computer.get(), WALK_WRITE, disk));
    // sfdisk reads the image file itself, so the changes must be flushed before it is asked.
    ASSERT_TRUE(disk->flush());
    EXPECT_EQ(sfdisk_dump(image).at(0).type, 0x17u);
}

TEST_F(SfdiskImage, TableWrittenAfterDeletingALogicalPassesVerify) {
    const std::string image = make("logicals.img", three_logicals);
    const std::vector<part> before = sfdisk_dump(image);
    disk_u* disk = open(image);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    holder* middle = partition_number(disk, 6);
    ASSERT_NE(middle, nullptr);
    ASSERT_FALSE(middle->is_primary());
    // Taken before the removal, because afterwards this partition answers to number 6.
    const std::uint32_t kept_identity = partition_number(disk, 7)->identity();
    remove_holder(middle, true, false, nullptr, false);
    ASSERT_TRUE(check_partition_tables(computer.get(), WALK_WRITE | WALK_REMOVE_EMPTY, disk));
    ASSERT_TRUE(disk->flush());

    EXPECT_EQ(wipertest::run_command("sfdisk --verify '" + image + "' >/dev/null 2>&1"), 0);
    std::vector<part> expected = before;
    // The dump lists 1, 2, 5, 6, 7, so index 3 is number 6. The extended entry stays as it was,
    // since the last logical still reaches its end at 40960.
    expected.erase(expected.begin() + 3);  // number 6
    expected.back().number = 6;            // the last logical moves up
    EXPECT_EQ(sfdisk_dump(image), expected);
    // The model agrees, and the partitions kept their identities.
    EXPECT_EQ(holders_read(disk), expected);
    // The identity follows the partition and not its number: what is now 6 must carry the identity
    // that 7 had. Its odd value also shows it was not made anew by an operation.
    EXPECT_EQ(partition_number(disk, 6)->identity(), kept_identity);
    EXPECT_EQ(partition_number(disk, 6)->identity() % 2, 1u);  // read from the disk
    delete disk;

    // Read afresh, the disk holds the same.
    disk = open(image);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    EXPECT_EQ(holders_read(disk), expected);
}

TEST_F(SfdiskImage, NewLogicalPartitionIsWrittenAsAChainSfdiskAccepts) {
    const std::string image = make("grow.img", three_logicals);
    disk_u* disk = open(image);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    // Behind the last logical, past the extended partition's current end.
    partition_holder* p = create_partition(disk, 43008, 2048, 8192, false, 0x0C, nullptr, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->identity() % 2, 0u);  // made by an operation
    ASSERT_TRUE(check_partition_tables(computer.get(), WALK_WRITE, disk));
    EXPECT_TRUE(disk->flush());
    EXPECT_EQ(wipertest::run_command("sfdisk --verify '" + image + "' >/dev/null 2>&1"), 0);
    const std::vector<part> now = sfdisk_dump(image);
    // An assertion that stops the test, since the next lines index the vector. The order is 1, 2,
    // 5, 6, 7, 8, so index 5 is the new logical and index 1 the extended entry.
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(now[5], (part{8, 43008, 8192, 0x0C}));
    // The new logical ends at 43008 + 8192 = 51200 while the extended partition ended at 40960, so
    // its size must grow from 30720 to 40960 sectors with start and type unchanged.
    EXPECT_EQ(now[1], (part{2, 10240, 51200 - 10240, 0x05}));  // grown to cover it
}

TEST_F(SfdiskImage, BootAreaRecordWrittenByTheProgram) {
    const std::string image = make("boot.img", primaries_only);
    disk_u* disk = open(image);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    // A table fresh from sfdisk carries no mark, so the 14 found later can only come from the
    // write below.
    EXPECT_EQ(disk->boot_area_marked(), 0);
    disk->set_boot_area_marked(1);
    disk->boot_area()->start = 18432;
    disk->boot_area()->bytes = {0x80, 0x12, 0x34, 0};
    set_hidden_state(partition_number(disk, 4), HIDDEN_TYPE_BIT, true);  // swap: not FAT, so mapped
    ASSERT_TRUE(check_partition_tables(computer.get(), WALK_WRITE, disk));
    EXPECT_TRUE(disk->flush());

    const std::vector<std::uint8_t> sector0 = bytes(image);
    ASSERT_GE(sector0.size(), 512u);
    // The mark is stored low byte first at offset 438.
    EXPECT_EQ(sector0[438] | (sector0[439] << 8), 14);
    EXPECT_EQ(boot_area_checksum(sector0.data()), 0);
    // Offset 446 + 48 + 4 = 498 is the type byte of the fourth entry. A mapped type replaces it,
    // not 0x82 with the 0x10 bit, and the real type is found at offset 433.
    EXPECT_EQ(sector0[446 + 16 * 3 + 4], 0xBB);  // hidden through the map
    EXPECT_EQ(sector0[433], 0x82);
    const boot_area_parse parsed = parse_boot_area(sector0.data(), disk);
    EXPECT_EQ(parsed.layout, 14);
    EXPECT_TRUE(parsed.has_start);
    EXPECT_EQ(parsed.start, 18432u);
    EXPECT_EQ(parsed.bytes[0], 0x80);

    delete disk;
    disk = open(image);
    ASSERT_TRUE(check_partition_tables(computer.get(), 0, nullptr));
    holder* swap = partition_number(disk, 4);
    // Reading the image again must turn the mapped byte back into the real type plus the hidden
    // state.
    EXPECT_EQ(swap->type(), 0x82);
    EXPECT_EQ(swap->hidden_state(), HIDDEN_TYPE_BIT);
    EXPECT_EQ(disk->boot_area()->start, 18432u);
}

// --- chains that loop or point astray ----------------------------------------------------------

struct broken_link {
    const char* what;
    da_sector table;           // the logical table whose link is broken
    std::uint32_t link_start;  // relative to the primary extended start (10240)
    std::uint32_t last_read;   // the last partition number still read
};

// Collects the MBR and the three logical tables of three_logicals, 512 bytes each, so one
// comparison shows whether any of them was written.
std::vector<std::uint8_t> table_sectors(const std::string& image) {
    std::vector<std::uint8_t> out;
    std::ifstream in(image, std::ios::binary);
    for (da_sector s : {0, 10240, 20480, 30720}) {
        std::vector<char> sector(512);
        in.seekg(static_cast<std::streamoff>(s * 512));
        in.read(sector.data(), 512);
        out.insert(out.end(), sector.begin(), sector.end());
    }
    return out;
}

TEST_F(SfdiskImage, BrokenExtendedChainIsReportedAndNeverWritten) {
    // Logical tables at 10240, 20480 and 30720; logical 5 at 12288.
    const broken_link cases[] = {
        {"points back at the first logical table", 30720, 0, 7},
        {"points at itself", 20480, 10240, 6},
        {"lies outside the disk", 10240, 0x7FFFFFF0, 5},
        {"points forward into a partition met before", 10240, 2148, 5},
    };
    // Counted from 10240, the links lead to 10240, 20480, a sector far past the 131072 of the
    // image, and 12388, which lies inside logical 5 (12288 to 20479).
    for (const broken_link& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = make("loop.img", three_logicals);
        {
            // Opening for both reading and writing keeps the rest of the image. The block closes
            // the stream, so the broken entry is in the file before it is read again.
            std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
            std::uint8_t entry[16] = {0, 0, 0, 0, 0x05};
            put32(entry + 8, c.link_start);
            put32(entry + 12, 2048);
            // The first entry of a logical table, at 446, describes its partition and the second
            // links to the next table. Only the second is replaced, so the partition of the broken
            // table can still be read.
            f.seekp(static_cast<std::streamoff>(c.table * 512 + 446 + 16));
            f.write(reinterpret_cast<const char*>(entry), 16);
        }
        // Taken after the link is broken: the damaged state is what must survive unchanged.
        const std::vector<std::uint8_t> original = table_sectors(image);
        disk_u* disk = open(image);
        // The check reports what it met.
        EXPECT_FALSE(check_partition_tables(computer.get(), 0, nullptr));
        EXPECT_FALSE(ptable_chain_sound(disk->model_table()));
        // What came before the break is there, and the walk ended.
        EXPECT_NE(partition_number(disk, c.last_read), nullptr);
        // The walk must not go on past the break. With the link at 20480 broken, 6 is still found
        // and 7 is not.
        EXPECT_EQ(partition_number(disk, c.last_read + 1), nullptr);
        bool flagged = false;
        for (holder* h = disk->holders.first; h; h = h->next) {
            // One flagged holder is enough, whereas free space must be absent from the whole list.
            flagged |= (h->flags & HOLDER_CHAIN_BROKEN) != 0;
            EXPECT_FALSE(h->is_free_space()) << "free space offered on a broken chain";
        }
        EXPECT_TRUE(flagged);
        // An edit and a writing check change nothing on the disk.
        remove_holder(partition_number(disk, 1), true, false, nullptr, false);
        // The writing check reports that it wrote nothing.
        EXPECT_FALSE(check_partition_tables(computer.get(), WALK_WRITE | WALK_REMOVE_EMPTY, disk));
        // Walking this disk directly with the write flag must refuse as well, not just the check
        // over the computer.
        EXPECT_FALSE(ptable_walk(disk, WALK_WRITE | WALK_EXISTING));
        // The flush comes before the comparison, so a sector still waiting to be written would
        // show up there.
        EXPECT_TRUE(disk->flush());
        EXPECT_TRUE(table_sectors(image) == original);
        delete disk;
    }
}

TEST(PartitionTypes, NamesAndPredicates) {
    // A type without a name gives null, not an empty string, so callers must test for it.
    EXPECT_EQ(da_partition_type_name(0x0D), nullptr);
    EXPECT_STREQ(da_partition_type_name(0xFF), "Xenix BBT");
    EXPECT_STREQ(da_partition_type_name(0x00), "Unused");
    EXPECT_STREQ(da_partition_type_name(0x0F), "Extended LBA");
    EXPECT_TRUE(same_type_family(0x06, 0x0E));
    // FAT16 (0x06) and FAT32 (0x0B) are different type families but one FAT family, while 0x06 and
    // its LBA form 0x0E already share the narrower one.
    EXPECT_FALSE(same_type_family(0x06, 0x0B));
    EXPECT_TRUE(same_fat_family(0x06, 0x0B));
    EXPECT_FALSE(is_usable_partition_type(0x0F, false));
    // The second argument decides for 0x42: usable when it is false, not when it is true. The
    // extended type 0x0F is refused even with false.
    EXPECT_TRUE(is_usable_partition_type(0x42, false));
    EXPECT_FALSE(is_usable_partition_type(0x42, true));
}

}  // namespace

}  // namespace partition_table_test
