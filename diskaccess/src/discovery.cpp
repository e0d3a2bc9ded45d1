/*
 * Turns disk paths into disk objects and hangs them on the local computer. Settings come from the
 * environment on first use, unless da_set_discovery_config has put others in place before. Adding
 * a disk goes through make_disk and then append_to_local, which sets the disk's back pointer and
 * enters it in the computer's list.
 */
#include "diskaccess/discovery.h"

#include "diskaccess/computer.h"

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<discovery_config>& config_cell() {
    static std::unique_ptr<discovery_config> config;
    return config;
}

void append_to_local(const std::vector<disk_u*>& disks) {
    local_computer* computer = local_computer_get();
    for (disk_u* d : disks) {
        d->computer = computer;
        computer->disks.push_back(d);
    }
}

}  // namespace

std::vector<std::string> parse_allow_list(const std::string& text) {
    std::vector<std::string> paths;
    std::string item;
    // The index runs one past the end so that the last item is flushed without a trailing comma:
    // "a, b" gives "a" and "b", while ",," gives nothing.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            std::size_t b = item.find_first_not_of(" \t");
            std::size_t e = item.find_last_not_of(" \t");
            if (b != std::string::npos)
                paths.push_back(item.substr(b, e - b + 1));
            item.clear();
        } else {
            item.push_back(text[i]);
        }
    }
    return paths;
}

discovery_config discovery_config_from_environment() {
    discovery_config config;
    // An unset or empty variable leaves allow_list unset, whereas a value of only commas sets an
    // empty list, which still rules out the other scans.
    if (const char* disks = std::getenv("WIPER_DISKS"); disks && *disks)
        config.allow_list = parse_allow_list(disks);
    return config;
}

const discovery_config& da_discovery_config() {
    auto& cell = config_cell();
    if (!cell)
        cell = std::make_unique<discovery_config>(discovery_config_from_environment());
    return *cell;
}

// Replaces the stored object, so a reference taken earlier from da_discovery_config must not be
// used afterwards.
void da_set_discovery_config(const discovery_config& config) {
    config_cell() = std::make_unique<discovery_config>(config);
}

disk_u* make_disk(const std::string& path, bool skip_removable) {
    bool success = false;
    // The unique_ptr frees a disk whose constructor did not report success; otherwise the caller
    // receives the raw pointer.
    auto disk = std::make_unique<disk_u>(path, skip_removable, &success);
    return success ? disk.release() : nullptr;
}

disk_u* add_disk_by_path(const std::string& path) {
    local_computer* computer = local_computer_get();
    if (!computer)
        return nullptr;
    disk_u* disk = make_disk(path, false);
    if (disk)
        append_to_local({disk});
    return disk;
}

bool da_scan_allow_list(const std::vector<std::string>& paths, const discovery_config&) {
    da_removable_devices().clear();
    if (!local_computer_get())
        return false;
    std::vector<disk_u*> disks;
    for (const std::string& path : paths)
        if (disk_u* disk = make_disk(path, false))
            disks.push_back(disk);
    append_to_local(disks);
    return !disks.empty();
}

bool da_scan_local_disks(const std::string&, const discovery_config&) { return false; }

bool da_scan_sys_block(const discovery_config&) { return false; }

bool da_discover_local_disks(const discovery_config& config) {
    if (config.allow_list)
        return da_scan_allow_list(*config.allow_list, config);
    for (const std::string& root : config.devfs_roots)
        if (da_scan_local_disks(root, config))
            return true;
    return da_scan_sys_block(config);
}
