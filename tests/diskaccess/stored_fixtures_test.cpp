// Regression cases kept as stored images (tests/fixtures/<fault>/): the
// image compressed, and what the judging tool said of it when it was made,
// so the case holds whatever version of the tool is installed.
#include "tables/holder_search.h"
#include "tables/table_check.h"
#include "tables/table_walker.h"

#include "stored_fixture.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace stored_fixtures_test {

namespace {

using namespace tabletest;
using wipertest::fixture_path;

// A memory disk holding the image's sectors.
ram_disk* load(test_computer& c, const std::vector<std::uint8_t>& image) {
    ram_disk* d = c.add_disk(image.size() / 512);
    for (std::size_t s = 0; s < image.size() / 512; ++s) {
        const std::uint8_t* bytes = image.data() + s * 512;
        bool used = false;
        for (int i = 0; i < 512 && !used; ++i)
            used = bytes[i] != 0;
        if (used)
            std::memcpy(d->sector(s), bytes, 512);
    }
    return d;
}

struct part {
    da_sector start = 0;
    da_sector size = 0;
    unsigned type = 0;
    bool operator==(const part&) const = default;
};

std::ostream& operator<<(std::ostream& out, const part& p) {
    return out << "start " << p.start << " size " << p.size << " type " << std::hex << p.type << std::dec;
}

// The partitions of a stored `sfdisk -d`, in its order (the extended entry
// of the MBR included).
std::vector<part> stored_dump(const std::string& path) {
    std::vector<part> parts;
    const std::regex line(R"(\d+ : start= *(\d+), size= *(\d+), type=([0-9a-f]+))");
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            parts.push_back({std::stoull(m[1]), std::stoull(m[2]), static_cast<unsigned>(std::stoul(m[3], nullptr, 16))});
    }
    return parts;
}

// The partitions read, in the order of their numbers.
std::vector<part> partitions_read(stddisk* disk) {
    std::vector<std::pair<std::uint32_t, part>> numbered;
    for (holder* h = disk->holders.first; h; h = h->next)
        if (h->is_partition())
            numbered.push_back({h->number_in_scheme(0), {h->first, h->count, h->type()}});
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<part> parts;
    for (const auto& [n, p] : numbered)
        parts.push_back(p);
    return parts;
}

TEST(StoredFixtures, LoopingExtendedChainIsReadUpToTheLoopAndNeverWritten) {
    // The last logical table links back to the first. sfdisk follows the
    // loop until its own limit and lists the same partitions again and again.
    const std::vector<std::uint8_t> image = wipertest::gunzip_fixture("looping-extended-chain/disk.img.gz");
    ASSERT_EQ(image.size(), 1u << 20);
    const std::vector<part> judged = stored_dump(fixture_path("looping-extended-chain/sfdisk-d.txt"));
    ASSERT_GT(judged.size(), 5u);
    EXPECT_EQ(judged[5], judged[2]) << "the stored dump shows the loop";
    // Every partition before the loop (the extended entry aside: the model
    // fits it to what the walk met).
    std::vector<part> before_loop = {judged[0], judged[2], judged[3], judged[4]};

    test_computer c;
    ram_disk* d = load(c, image);
    EXPECT_FALSE(check_partition_tables(c.get(), 0, nullptr));
    EXPECT_FALSE(ptable_chain_sound(d->model_table()));
    EXPECT_EQ(partitions_read(d), before_loop);
    bool flagged = false;
    for (holder* h = d->holders.first; h; h = h->next)
        flagged |= (h->flags & HOLDER_CHAIN_BROKEN) != 0;
    EXPECT_TRUE(flagged);

    remove_holder(partition_number(d, 5), true, false, nullptr, false);
    EXPECT_FALSE(check_partition_tables(c.get(), WALK_WRITE | WALK_REMOVE_EMPTY, d));
    EXPECT_EQ(d->writes, 0);
}

}  // namespace

}  // namespace stored_fixtures_test
