// Regression cases kept as stored volumes (tests/fixtures/<fault>/), with
// what the judging tools said of them when they were made. The driver works
// on an unpacked copy; the stored image is never written.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>

#include "filesys/ntfs/ntfs_driver.h"
#include "stored_fixture.h"
#include "temp_dir.h"
#include "test_device.h"

namespace stored_fixtures_test {

// A number a tool printed after `label`, 0 when the stored output has none.
std::uint64_t judged_number(const std::string& relative, const std::string& label) {
    const std::string text = wipertest::fixture_text(relative);
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"(\s*:?\s*(\d+))"))) return 0;
    return std::stoull(m[1]);
}

std::vector<char> last_sector_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(512);
    in.seekg(-512, std::ios::end);
    in.read(bytes.data(), 512);
    return bytes;
}

TEST(StoredVolumes, ClustersPastTheVolumeStayUnusedWhateverTheBitmapPaddingSays) {
    // 4195 clusters of one sector; the bitmap holds 528 bytes (4224 bits)
    // and its 29 padding bits are clear, as if those clusters were free.
    // ntfsinfo counts them as free; ntfscluster, counting only the
    // volume's clusters, does not.
    const std::uint64_t clusters = judged_number("bitmap-padding/ntfscluster-i.txt", "clusters per volume");
    const std::uint64_t free_clusters = judged_number("bitmap-padding/ntfscluster-i.txt", "clusters of free space");
    const std::uint64_t free_with_padding = judged_number("bitmap-padding/ntfsinfo-m.txt", "Free Clusters");
    ASSERT_EQ(clusters, 4195u);
    ASSERT_EQ(free_with_padding, free_clusters + (4224 - clusters)) << "the stored count shows the padding";

    wipertest::TempDir dir;
    const std::string image = dir.file("volume.img");
    ASSERT_TRUE(wipertest::unpack_fixture("bitmap-padding/volume.img.gz", image));
    // The sector past the last cluster: the backup boot sector.
    const std::vector<char> backup_boot = last_sector_of(image);
    {
        filesystest::TestDevice device(image);
        ASSERT_TRUE(device.ok());
        ntfs::NTFSDriver driver(device, 0, device.last_sector + 1, nullptr);
        Processor::MutexLock lock(driver.structure_lock());
        ASSERT_EQ(driver.clusters(), clusters);
        EXPECT_EQ(driver.cluster_allocator().FreeCount(), free_clusters);
        std::uint32_t obtained = 0;
        const std::vector<ntfs::Extent> all = driver.cluster_allocator().Allocate(1u << 20, &obtained, false);
        EXPECT_EQ(obtained, free_clusters);
        for (const ntfs::Extent& extent : all) EXPECT_LE(extent.first + extent.count, clusters);
        std::uint64_t total = 0, free_bytes = 0, available = 0;
        driver.GetSpace(total, free_bytes, available);
        EXPECT_EQ(free_bytes, 0u);
    }
    EXPECT_EQ(last_sector_of(image), backup_boot);
}

}  // namespace stored_fixtures_test
