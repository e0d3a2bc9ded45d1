// The program's one mount manager, made before main runs.
#include "filesys/mount/linux_mount_manager.h"

namespace {

LinuxMountManager& program_manager()
{
    static LinuxMountManager manager;
    return manager;
}

// Made at start-up so that the disk-access layer finds it installed.
[[maybe_unused]] LinuxMountManager& made_at_start = program_manager();

}  // namespace

i_dir* get_computer_dir() { return program_manager().GetComputerDir(); }
