// Two threads working on two volumes at once: allocating, filling cluster
// blocks, flushing, freeing and forgetting blocks under the shared 4 MiB
// budget, and trimming the shared list of directory objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <functional>
#include <thread>
#include <vector>

#include "fat_images.h"
#include "filesys/block_cache.h"
#include "filesys/driver_factory.h"
#include "filesys/fat/fat_driver.h"
#include "image_file.h"
#include "plain_driver.h"
#include "temp_dir.h"
#include "test_device.h"

namespace two_volumes_test {

namespace {

using filesystest::TestDevice;

// Members are destroyed in reverse order, so each driver goes before the device it works on. Keep
// each device declared ahead of its driver.
struct Volume {
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<FATDriver> fat;
    std::unique_ptr<TestDevice> other_device;
    std::unique_ptr<filesystest::PlainDriver> other;  // only for directory objects
};

// Each round builds a chain of 8 clusters, and each odd round frees the oldest, so 150 chains are
// left after 300 rounds. At 2048 bytes a cluster that is 1200 clusters, about 2.3 MiB a volume:
// the two together exceed the 4 MiB budget, though neither does alone.
void work_on(Volume& volume, int seed)
{
    FATDriver& fat = *volume.fat;
    std::vector<std::uint32_t> chains;
    for (int round = 0; round < 300; ++round) {
        {
            Processor::MutexLock lock(fat.structure_lock());
            std::uint32_t first = fat.AllocateCluster();
            std::uint32_t last = first;
            for (int i = 0; i < 8; ++i) {
                // The first cluster has no predecessor to link from; each later one is entered as
                // the successor of the one before.
                if (i > 0) {
                    const std::uint32_t next = fat.AllocateCluster();
                    fat.handler().SetEntry(last, next);
                    last = next;
                }
                block_handle data(fat, fat.ClusterSector(last), fat.sectors_per_cluster(), true);
                // The cast wraps the fill value: seed 1 in round 255 fills with 0.
                std::fill(data.data(), data.data() + 512 * fat.sectors_per_cluster(), static_cast<std::uint8_t>(seed + round));
                data.mark_dirty();
            }
            chains.push_back(first);
            if (round % 2 == 1) {
                // Takes the oldest chain, not the one just filled. In round 1 this is the chain of
                // round 0.
                fat.FreeChain(chains.front());
                chains.erase(chains.begin());
            }
        }
        // Runs after the block above has given up the structure lock, in rounds 0, 25 and so on up
        // to 275.
        if (round % 25 == 0) {
            EXPECT_TRUE(fat.FlushIfIdle());
        }
        {
            Processor::MutexLock lock(volume.other->structure_lock());
            // Cycles through 12 directory numbers, more than the 8 objects the test allows at the
            // end, so the shared list has to drop some while both threads use it.
            auto* dir = volume.other->GetDirectory(static_cast<std::uint32_t>(round % 12));
            FileSystemDriver::TrimDirectories(dir);
        }
    }
    Processor::MutexLock lock(fat.structure_lock());
    // Gives back the chains still held, without which the free count could not return to its
    // starting value.
    for (std::uint32_t first : chains)
        fat.FreeChain(first);
}

// The threads share no volume, only the cache and the directory list, so a wrong free count or a
// complaint from fsck.fat points at those shared parts. The checks run after both joins.
TEST(TwoVolumes, ThreadsOnTwoVolumesShareTheCacheAndTheDirectoryList)
{
    if (!filesystest::have_mkfs_fat() || !wipertest::have_program("fsck.fat"))
        GTEST_SKIP() << "mkfs.fat or fsck.fat is missing";
    wipertest::TempDir dir;
    Volume volumes[2];
    std::uint32_t free_before[2] = {};
    for (int v = 0; v < 2; ++v) {
        const std::string image = dir.file("vol" + std::to_string(v) + ".img");
        ASSERT_EQ(filesystest::make_fat_image(image, 32u << 20, "-F 16 -s 4 -f 2"), "");
        volumes[v].device = std::make_unique<TestDevice>(image);
        auto driver = create_fs_driver(*volumes[v].device, 0, volumes[v].device->sector_count());
        volumes[v].fat.reset(dynamic_cast<FATDriver*>(driver.release()));
        ASSERT_NE(volumes[v].fat, nullptr);
        // Taken before the threads start, as the value the count must return to.
        free_before[v] = volumes[v].fat->FreeCount(false);
        const std::string plain = dir.file("dirs" + std::to_string(v) + ".img");
        filesystest::write_numbered_image(plain, 16);
        volumes[v].other_device = std::make_unique<TestDevice>(plain);
        volumes[v].other = std::make_unique<filesystest::PlainDriver>(*volumes[v].other_device, 0, 16);
    }
    std::thread first(work_on, std::ref(volumes[0]), 1);
    std::thread second(work_on, std::ref(volumes[1]), 2);
    first.join();
    second.join();

    EXPECT_LE(FileSystemDriver::DirectoryCount(), 8u);
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(volumes[v].fat->FreeCount(false), free_before[v]);
        // Both drivers go before fsck.fat reads the image, and the final check that the cache
        // holds 0 bytes also counts on the drivers of both volumes being gone.
        volumes[v].fat.reset();
        volumes[v].other.reset();
        std::string out;
        EXPECT_EQ(wipertest::run_captured("fsck.fat -n " + wipertest::shell_quote(dir.file("vol" + std::to_string(v) + ".img")), &out), 0)
            << out;
    }
    EXPECT_EQ(block_cache_bytes(), 0u);
}

}  // namespace

}  // namespace two_volumes_test
