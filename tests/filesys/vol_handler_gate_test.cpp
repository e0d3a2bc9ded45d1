// A volume's raw writes, which the disk-access layer makes through the
// partition's volume, pass that layer's gate: nothing without a write
// action's guard of the sectors, and written under one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "diskaccess/da_init.h"
#include "diskaccess/device_use.h"
#include "diskaccess/disk.h"
#include "diskaccess/disk_lookup.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_platform.h"
#include "filesys/mount/vol_handler.h"
#include "named_disks.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

namespace vol_handler_gate_test {

namespace {

using wipertest::have_program;
using wipertest::run_command;
using wipertest::shell_quote;

// Must agree with the start given to sfdisk and the offset given to mkfs.fat below, which spell
// out 2048 themselves.
constexpr da_sector kFirst = 2048;

// Tries three writes through the volume: one with no action, one just past the guarded range and
// one inside it. The image is then compared byte for byte, so a refused write that still reached
// the disk would show.
TEST(VolumeRawWrite, PassesTheDiskLayersGate)
{
    if (!have_program("sfdisk") || !have_program("mkfs.fat"))
        GTEST_SKIP() << "sfdisk or mkfs.fat is missing";
    wipertest::TempDir dir;
    const std::string image = dir.file("disk.img");
    const std::string q = shell_quote(image);
    // 40 MiB is 81920 sectors; less the 2048 before the partition that leaves 79872, which is the
    // 39936 blocks of 1 KiB given to mkfs.fat.
    ASSERT_EQ(run_command("truncate -s 40M " + q + " && printf 'label: dos\\n2048,,c\\n' | sfdisk -q " + q +
                          " && mkfs.fat -n VOL --offset=2048 " + q + " 39936 >/dev/null"),
              0);
    const std::vector<std::uint8_t> before = wipertest::read_bytes(image);
    auto platform = std::make_unique<MountPlatform>();
    // Points the floppy and CD-ROM lookups at a name the test does not create, which keeps the
    // machine's own drives out.
    platform->floppy_names = {dir.file("none")};
    platform->cdrom_dir = dir.file("none");
    set_mount_platform(std::move(platform));
    setenv("WIPER_DISKS", image.c_str(), 1);
    ASSERT_EQ(wipertest::UseOnlyNamedDisks(), "");
    auto manager = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
    da_init(DA_INIT_LOGGED);
    {
        // The inner scope ends this use of the volume before the disk layer is shut down and the
        // manager released.
        MountManager::HandlerUse use = manager->Use(2);
        auto* volume = dynamic_cast<MountManager::VolHandler*>(use.get());
        ASSERT_NE(volume, nullptr);
        stddisk* disk = da_find_disk(volume->disk_handle);
        ASSERT_NE(disk, nullptr);
        std::vector<std::uint8_t> sector(512, 0x5A);
        da_sector done = 0;
        EXPECT_FALSE(volume->raw_op(3, 5, sector.data(), 1, &done)) << "no action";
        {
            da_device_use_scope action;
            // The guard counts sectors from the start of the disk, while raw_op counts from the
            // start of the volume. 100 sectors from 2048 cover volume sectors 0 to 99, so 100 is
            // the first one outside and 6 is inside. A false result is what the test takes as the
            // guard being granted.
            ASSERT_FALSE(action.guard(disk, kFirst, 100));
            EXPECT_FALSE(volume->raw_op(3, 100, sector.data(), 1, &done)) << "beyond the guard";
            EXPECT_TRUE(volume->raw_op(3, 6, sector.data(), 1, &done));
            EXPECT_TRUE(volume->flush());
        }
    }
    da_shutdown();
    manager->ReleaseDrives();
    manager.reset();
    // The environment variable and the platform belong to the whole process, so they are reset for
    // tests that run later in it.
    unsetenv("WIPER_DISKS");
    set_mount_platform(nullptr);
    std::vector<std::uint8_t> want = before;
    // Only volume sector 6 may differ, which is disk sector 2054, bytes 1051648 to 1052159 of the
    // image.
    std::fill(want.begin() + (kFirst + 6) * 512, want.begin() + (kFirst + 7) * 512, 0x5A);
    EXPECT_TRUE(wipertest::read_bytes(image) == want);
}

}  // namespace

}  // namespace vol_handler_gate_test
