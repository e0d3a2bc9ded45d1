#pragma once
// A discovery configuration that sees exactly the named devices or image
// files and nothing of the machine: no device file system, no /sys, no BIOS map.
#include "disk/discovery.h"

#include <string>
#include <vector>

inline discovery_config only(const std::vector<std::string>& paths) {
    discovery_config config;
    config.allow_list = paths;
    config.devfs_roots.clear();
    config.sys_root = "/nonexistent";
    config.cmdline_path = "/nonexistent";
    config.memory_path = "/nonexistent";
    return config;
}
