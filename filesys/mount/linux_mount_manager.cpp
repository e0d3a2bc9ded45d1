// The program's mount manager and the drives it finds itself.
#include "filesys/mount/linux_mount_manager.h"

#include "filesys/mount/mount_directory.h"
#include "filesys/mount/network_directory.h"
#include "filesys/mount/mount_platform.h"
#include "runtime/file_name_codec.h"

// Finds the machine's floppy, removable and CD-ROM drives and binds a handler for each to a letter
// of the inherited table. ScanDrives can run again, because a device that already has an owned
// handler is skipped and keeps its letter. GetDirectory supplies the two roots this manager knows,
// the drive list and the network.
LinuxMountManager::LinuxMountManager(filesys::NetworkPaths paths) : filesys::SambaBrowser(std::move(paths))
{
    file_name_code_page = "utf8";
}

LinuxMountManager* LinuxMountManager::Current() { return dynamic_cast<LinuxMountManager*>(MountManager::Current()); }

i_dir* LinuxMountManager::GetDirectory(file_type kind)
{
    if (kind == ft_drive_list || kind == ft_network)
        return new Directory(u"", kind, nullptr);
    return nullptr;
}

std::string LinuxMountManager::share_mount_base() { return mount_platform().MountBase(); }

void LinuxMountManager::ScanDrives()
{
    MountPlatform& platform = mount_platform();
    // Floppy drives at A: and B:.
    for (int unit = 0; unit < 2; ++unit) {
        const std::string device = platform.FloppyDevice(unit);
        // A floppy's letter is fixed by its unit, so Bind here replaces whatever handler held A:
        // or B:. The two groups below only take free letters.
        if (device.empty() || FindDevice(device) == unit)
            continue;
        Bind(unit, new FloppyHandler(device), true);
    }
    // Removable disks at the first free letters from A:.
    int index = 0;
    for (const std::string& device : da_removable_devices()) {
        if (FindDevice(device) >= 0)
            continue;
        while (index < kLetters && HasHandler(index))
            ++index;
        if (index >= kLetters)
            break;
        Bind(index++, new RemovableHandler(device), true);
    }
    // CD-ROM drives after them, never below C:.
    std::vector<std::string> cdroms;
    if (!platform.CdromDevices(cdroms))
        return;
    // Index 2 is C:. Removable disks at A: to C: leave index at 3, and the CD-ROM search then
    // starts at D:.
    index = std::max(index, 2);
    for (const std::string& device : cdroms) {
        if (FindDevice(device) >= 0)
            continue;
        while (index < kLetters && HasHandler(index))
            ++index;
        if (index >= kLetters)
            break;
        Bind(index++, new CDROMHandler(device), true);
    }
}
