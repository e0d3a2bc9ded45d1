// Object paths from outside: malformed ones name nothing and read nothing
// past their terminator; the front turns the resolvers' flags into its
// errors and logs a selection by path as a plain selection.
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "front/front_context.h"
#include "front/object_path.h"
#include "tables/holder.h"

#include "only_disks.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace object_path_test {

namespace {

// An exact-size copy on the heap: a read past the terminator is a
// sanitizer's finding.
std::unique_ptr<char32_t[]> path_of(std::u32string_view text) {
    // The extra element is for the terminator; the allocation ends right behind it.
    auto p = std::make_unique<char32_t[]>(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = text[i];
    p[text.size()] = 0;
    return p;
}

// Widens element by element without decoding, which is enough for the plain ASCII paths of these
// tests.
std::u32string wide(std::string_view text) { return std::u32string(text.begin(), text.end()); }

// A path the front handed out, which the reader frees.
std::string narrow(da_value value) {
    // A null value gives an empty string, and free accepts null as well. The value is used up
    // here, so each call needs a fresh path from the front.
    std::string out;
    for (auto* c = reinterpret_cast<const char32_t*>(value); c && *c; ++c)
        out.push_back(static_cast<char>(*c));
    std::free(reinterpret_cast<void*>(value));
    return out;
}

struct ObjectPath : ::testing::Test {
    void SetUp() override {
        // The skip leaves only SetUp; gtest still runs TearDown, though not the test body.
        if (std::system("command -v sfdisk >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sfdisk is missing";
        image = dir.file("disk.img");
        // The fixed label-id is the signature that the hd_sign paths of the tests name, so the two
        // have to change together. The two partitions differ in type, which lets a path pick
        // either of them by type.
        ASSERT_EQ(std::system(("truncate -s 8M " + image +
                               " && printf 'label: dos\\nlabel-id: 0x1a2b3c4d\\nstart=2048, size=4096, type=6\\n"
                               "start=6144, size=4096, type=83\\n' | sfdisk -q " + image + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        // State left by an earlier test is dropped first, and the discovery configuration is set
        // before da_init, which looks for the disks.
        da_shutdown();
        da_context_reset();
        da_set_discovery_config(only({image}));
        da_init(DA_INIT_LOGGED);
        ASSERT_EQ(da_get_value(DA_DISK_COUNT), 1u);
    }
    void TearDown() override {
        da_shutdown();
        da_set_discovery_config(only({}));
        da_context_reset();
    }
    // Members outlive TearDown, so the image still exists when da_shutdown runs.
    wipertest::TempDir dir;
    std::string image;
};

TEST_F(ObjectPath, MalformedPathsNameNothing) {
    // An element of 4096 digits, far more than the eight that a signature can have.
    const std::string long_element = "\\local\\hd_sign(" + std::string(4096, '1') + ")";
    const std::string_view malformed[] = {
        "",
        "\\",
        "local\\hd_sign(1A2B3C4D)",        // the computer element is empty
        "\\localhost\\hd_sign(1A2B3C4D)",
        "\\local\\hd_sign(",
        "\\local\\hd_sign(1A2B3C4D",
        "\\local\\hd_sign()",
        "\\local\\hd_sign(1A2B3C4D0)",     // nine digits
        "\\local\\hd_sign(1A2B3C4G)",
        "\\local\\hd_sign(1A2B3C4D)x",
        "\\local\\hd_sign( 1A2B3C4D)",
        "\\local\\hd_num()",
        "\\local\\hd_num(99999999999)",
        "\\local\\hd_num(1",
        "\\local\\hd_partsn(123456781234567812345678)",  // three words
        "\\local\\hd_partsn",
        "\\local\\hd_serial(1A2B3C4D)",
        long_element,
    };
    // Every entry goes through both resolvers, since a path without a valid disk cannot name a
    // partition either.
    for (std::string_view text : malformed) {
        SCOPED_TRACE(std::string(text.substr(0, 60)));
        const auto path = path_of(wide(text));
        da_path_flags flags;
        EXPECT_EQ(da_parse_disk_path(path.get(), &flags), nullptr);
        EXPECT_EQ(da_parse_partition_path(path.get(), &flags), nullptr);
    }
    // The disk element is valid in all of these, so the refusal has to come from what follows it.
    // num counts from 1, so num(0) names nothing; num(3) fails because the disk has just one
    // partition of type 06; type 106 has more digits than a byte can hold.
    const std::string_view bad_partitions[] = {
        "\\local\\hd_sign(1A2B3C4D)",
        "\\local\\hd_sign(1A2B3C4D)\\",
        "\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(0)",
        "\\local\\hd_sign(1A2B3C4D)\\part_type(106)num(1)",
        "\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(3)",
        "\\local\\hd_sign(1A2B3C4D)\\part_type(06)",
        "\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(1)junk",
        "\\local\\hd_sign(1A2B3C4D)\\part_sn(12345678",
        "\\local\\hd_sign(1A2B3C4D)\\part_sn(12345678)",  // no partition has it
    };
    for (std::string_view text : bad_partitions) {
        SCOPED_TRACE(std::string(text));
        const auto path = path_of(wide(text));
        // The flags are optional: a null pointer in their place is accepted.
        EXPECT_EQ(da_parse_partition_path(path.get(), nullptr), nullptr);
    }
    // A character above a byte counts by its low byte; a null path is none.
    std::u32string odd = wide("\\local\\hd_sign(1A2B3C4D)");
    // 'l' is 0x6C, so this makes 0x16C, whose low byte is 0x6C again. The element still reads as
    // "local" and the disk is found.
    odd[1] = U'l' + 0x100;
    EXPECT_NE(da_parse_disk_path(path_of(odd).get(), nullptr), nullptr);
    EXPECT_EQ(da_parse_disk_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(da_parse_computer_path(nullptr, nullptr), nullptr);
}

TEST_F(ObjectPath, FrontSelectsByPathAndReportsTheFlags) {
    // The partition element is in capitals here, while the paths read back below have it in small
    // letters: the case does not matter on the way in.
    const auto partition = path_of(U"\\local\\hd_sign(1A2B3C4D)\\PART_TYPE(06)NUM(1)");
    // The disk resolver given a partition path: the disk, with more to follow.
    da_command(DA_DISK_PATH, reinterpret_cast<da_value>(partition.get()));
    // This code does not mean that nothing was selected: the disk is current, and its own path
    // comes back without the partition element.
    EXPECT_EQ(da_get_value(DA_ERROR), DA_ERR_PATH_MORE);
    EXPECT_NE(da_get_value(DA_DISK), 0u);
    EXPECT_EQ(narrow(da_get_value(DA_DISK_PATH)), "\\local\\hd_sign(1A2B3C4D)");

    da_command(DA_HOLDER_PATH, reinterpret_cast<da_value>(partition.get()));
    EXPECT_EQ(da_get_value(DA_ERROR), DA_OK);
    EXPECT_EQ(da_get_value(DA_PARTITION_TYPE), 6u);
    EXPECT_EQ(narrow(da_get_value(DA_HOLDER_PATH)), "\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(1)");
    EXPECT_EQ(narrow(da_get_value(DA_OBJECT_PATH)), "\\local\\hd_sign(1A2B3C4D)\\part_type(06)num(1)");

    // num counts among the partitions of the given type, not along the disk. The type 83 partition
    // is the second on the disk and still has num(1).
    const auto linux_partition = path_of(U"\\local\\hd_sign(1A2B3C4D)\\part_type(83)num(1)");
    da_command(DA_OBJECT_PATH, reinterpret_cast<da_value>(linux_partition.get()));
    EXPECT_EQ(da_get_value(DA_ERROR), DA_OK);
    EXPECT_EQ(da_get_value(DA_PARTITION_TYPE), 0x83u);

    // The computer path alone selects the computer and no disk.
    const auto computer = path_of(U"\\local");
    da_command(DA_OBJECT_PATH, reinterpret_cast<da_value>(computer.get()));
    EXPECT_EQ(da_get_value(DA_ERROR), DA_OK);
    // The partition chosen just before must not stay selected, so the disk reads as 0.
    EXPECT_EQ(da_get_value(DA_DISK), 0u);
    EXPECT_EQ(narrow(da_get_value(DA_OBJECT_PATH)), "\\local");

    const auto missing = path_of(U"\\local\\hd_sign(0BADF00D)");
    da_command(DA_DISK_PATH, reinterpret_cast<da_value>(missing.get()));
    EXPECT_EQ(da_get_value(DA_ERROR), DA_ERR_NO_DISK);
    // The computer resolver stops after the first element and does not look up the disk. The same
    // path that gave DA_ERR_NO_DISK above therefore gives only the flag for what follows.
    da_command(DA_COMPUTER_PATH, reinterpret_cast<da_value>(missing.get()));
    EXPECT_EQ(da_get_value(DA_ERROR), DA_ERR_PATH_MORE);
}

}  // namespace

}  // namespace object_path_test
