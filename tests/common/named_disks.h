#pragma once
// The drivers' disks: exactly the devices or image files WIPER_DISKS names,
// never the machine's own (no device file system, /sys, /proc or BIOS map).
#include <cstdlib>
#include <string>

#include "disk/discovery.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"

namespace wipertest {

// Sets the disk library's discovery to the named disks. Answers an empty
// text, or why the driver must refuse to run.
inline std::string UseOnlyNamedDisks() {
    const char* disks = std::getenv("WIPER_DISKS");
    if (!disks || !*disks) return "WIPER_DISKS is not set: name the devices or image files to work on";
    discovery_config config = discovery_config_from_environment();
    if (!config.allow_list || config.allow_list->empty()) return "WIPER_DISKS names no device";
    config.devfs_roots.clear();
    config.sys_root = config.proc_root = config.cmdline_path = config.memory_path = "/nonexistent";
    da_set_discovery_config(config);
    return {};
}

// Starts the disk library on them with its file-system processors; false,
// the library shut again, when none of them could be opened.
inline bool OpenNamedDisks() {
    da_register_processors();
    da_init(DA_INIT_LOGGED);
    if (da_get_value(DA_COMPUTER) != 0 && da_get_value(DA_DISK_COUNT) != 0) return true;
    da_shutdown();
    return false;
}

}  // namespace wipertest
