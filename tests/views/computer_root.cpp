/*
 * Turns command-line options into a running mount manager and its computer root. TakeOption fills
 * the Options, PrepareDisks checks them and may start the disk layer, Open installs the platform
 * and scans the drives, and Close undoes this. Pass the same Options throughout, because Close
 * decides from them whether the disk layer has to be shut down.
 */
#include "computer_root.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "diskaccess/volume.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_platform.h"
#include "fuse_mount_platform.h"
#include "named_disks.h"

namespace computerroot {

bool TakeOption(int argc, char** argv, int* i, Options* options) {
    const char* arg = argv[*i];
    // An option that lacks its value as the last argument falls through to false instead of
    // reading past argv. With a value, *i ends on it: from 3 to 4.
    const bool has_value = *i + 1 < argc;
    if (std::strcmp(arg, "--computer") == 0) {
        options->computer = true;
    } else if (std::strcmp(arg, "--fuse-mounts") == 0) {
        options->fuse = true;
    } else if (std::strcmp(arg, "--disks") == 0) {
        options->disks = true;
    } else if (std::strcmp(arg, "--removable") == 0 && has_value) {
        options->removable.push_back(argv[++*i]);
    } else if (std::strcmp(arg, "--floppy") == 0 && has_value) {
        options->floppies.push_back(argv[++*i]);
    } else if (std::strcmp(arg, "--cdrom-dir") == 0 && has_value) {
        options->cdrom_dir = argv[++*i];
    } else if (std::strcmp(arg, "--mount-base") == 0 && has_value) {
        options->mount_base = argv[++*i];
    } else {
        return false;
    }
    return true;
}

std::string PrepareDisks(const Options& options) {
    if (!options.disks) return {};
    if (!options.computer) return "--disks needs --computer";
    // The named disks are checked before da_init, so a refusal leaves the disk layer unstarted.
    std::string refused = wipertest::UseOnlyNamedDisks();
    if (!refused.empty()) return refused;
    da_init(DA_INIT_LOGGED);
    return {};
}

// No device of the machine is looked at unless named, and the network
// stays out of reach.
i_dir* Open(const Options& options) {
    std::unique_ptr<MountPlatform> platform;
    if (options.fuse)
        platform = std::make_unique<FuseMountPlatform>(stderr);
    else
        platform = std::make_unique<MountPlatform>();
    platform->floppy_names = options.floppies;
    if (platform->floppy_names.empty()) platform->floppy_names.push_back("/nonexistent");
    platform->cdrom_dir = options.cdrom_dir.empty() ? std::string("/nonexistent") : options.cdrom_dir;
    platform->mount_base = options.mount_base;
    // Ownership moves here, so the platform's fields are filled in first.
    set_mount_platform(std::move(platform));
    LinuxMountManager* manager = LinuxMountManager::Current();
    manager->set_network_paths(filesys::NetworkPaths::offline());
    for (const std::string& device : options.removable) da_removable_devices().push_back(device);
    // The scan comes after the platform, network paths and removable devices are set.
    manager->ScanDrives();
    return get_computer_dir()->open_dir(u".");
}

void Close(const Options& options) {
    if (options.disks) da_shutdown();
    LinuxMountManager::Current()->ReleaseDrives();
}

}  // namespace computerroot
