#pragma once
// Finding the disks of this machine.
//
// With an allow-list (WIPER_DISKS: comma-separated paths of block devices or
// image files) discovery makes exactly the named disks. Otherwise it scans
// the device file system layout under "/devfs" and "/dev" ("discs"
// directories), and, where that finds nothing, as on current kernels,
// "/sys/block" for physical disks. Every root is configurable so that tests
// scan trees of their own.
#include "disk/disk_u.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class local_computer;

struct discovery_config {
    std::string sys_root = "/sys";
    std::string dev_root = "/dev";  // nodes of the names under sys_root/block
    std::vector<std::string> devfs_roots = {"/devfs", "/dev"};
    std::string proc_root = "/proc";  // ide and scsi driver information
    std::optional<std::vector<std::string>> allow_list;
    std::string cmdline_path = "/proc/cmdline";
    std::string memory_path = "/dev/mem";
    // Makes the disk object of a found path; none: `disk_u` itself. Tests
    // put disks of their own here that fail where they are told to.
    std::function<disk_u*(const std::string& path, bool skip_removable)> disk_maker;
};

// The configuration from the environment: WIPER_DISKS sets the allow-list.
discovery_config discovery_config_from_environment();
// Parses a comma-separated list; empty items are dropped.
std::vector<std::string> parse_allow_list(const std::string& text);

// The configuration used by the local computer's discovery; the one from the
// environment until set.
const discovery_config& da_discovery_config();
void da_set_discovery_config(const discovery_config& config);

// Makes a disk; none when it cannot be opened and sized (or is a removable
// device and skip_removable is set).
disk_u* make_disk(const std::string& path, bool skip_removable);
// Makes the disk without skipping removable devices and appends it to the
// local computer's disks (no sort).
disk_u* add_disk_by_path(const std::string& path);

// The scanners. Each appends what it finds to the local computer and returns
// true when it found at least one disk.
bool da_scan_allow_list(const std::vector<std::string>& paths, const discovery_config& config);
bool da_scan_local_disks(const std::string& root, const discovery_config& config);
bool da_scan_sys_block(const discovery_config& config);

// The whole discovery of the local computer with the given configuration.
bool da_discover_local_disks(const discovery_config& config);
