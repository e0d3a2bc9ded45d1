/*
 * Finds the disks of the local computer and adds them to its list. A scan gathers candidates from
 * one source (a list of paths, a devfs tree or sysfs), makes a disk from those that pass its
 * checks, and hands them to a common last step that matches BIOS drives, sorts and appends. The
 * choice of source falls to the last function, which stops at the first one that answers. The
 * local computer must exist before a scan, and each scan starts by emptying the shared list of
 * removable devices, so that list tells of the latest scan only.
 */
#include "disk/discovery.h"
#include "disk/medium.h"

#include "disk/bios_map.h"
#include "disk/computer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

std::unique_ptr<discovery_config>& config_cell() {
    static std::unique_ptr<discovery_config> config;
    return config;
}

// A possible disk, on its way through a scan. `disk` stays null until one is made, and finish_scan
// drops those still null; a kind of BUS_NONE means the location is not known and is not passed on.
struct candidate {
    std::string path;
    std::uint32_t kind = BUS_NONE;
    std::uint32_t host = 0, bus = 0, target = 0, lun = 0;
    bool skip_removable = true;
    dev_t device = 0;
    disk_u* disk = nullptr;
};

struct dir_closer {
    void operator()(DIR* d) const { ::closedir(d); }
};
using dir_ptr = std::unique_ptr<DIR, dir_closer>;

// Sorted because readdir promises no order. The order is by text, so "disc10" comes before
// "disc2". A folder that cannot be opened looks the same as an empty one.
std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    dir_ptr dir(::opendir(path.c_str()));
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir.get())) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// First line of a small text file, without its line end; empty when missing.
std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in)
        std::getline(in, line);
    // Trailing spaces go too, so padded texts compare and join cleanly.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Matches text against a scanf pattern of unsigned numbers, all of it.
template <typename... Numbers>
bool match_all(const std::string& text, const char* pattern, Numbers*... numbers) {
    // `end` is written by the added %n only if the whole pattern matched, and sscanf does not
    // count it. With "disc%u", "disc12" gives one number and end 6, its full length; "disc12p1"
    // also stops at 6 but is 8 long, so it is refused. Numbers may have been written even when the
    // answer is false.
    int end = -1;
    std::string with_end = std::string(pattern) + "%n";
    int got = std::sscanf(text.c_str(), with_end.c_str(), numbers..., &end);
    return got == static_cast<int>(sizeof...(Numbers)) && end == static_cast<int>(text.size());
}

// Does not check the computer for null: every caller has done so before it comes here.
void append_to_local(const std::vector<disk_u*>& disks) {
    local_computer* computer = local_computer_get();
    for (disk_u* d : disks) {
        d->computer = computer;
        computer->disks.push_back(d);
    }
}

// The common end of every scan: BIOS numbers, bus order, the computer's list.
bool finish_scan(std::vector<candidate>& candidates, const discovery_config& config) {
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const candidate& c) { return c.disk == nullptr; }),
                     candidates.end());
    // BIOS matching gets the disks in the order they were found, so it has to come before the
    // sort.
    std::vector<plain_disk*> in_order;
    for (candidate& c : candidates)
        in_order.push_back(c.disk);
    if (const bios_drive_map* map = da_bios_drive_map(config))
        match_bios_drives(*map, in_order);
    std::vector<stddisk*> sorted(in_order.begin(), in_order.end());
    sort_disks(sorted, false);
    std::vector<disk_u*> disks;
    // The cast down holds because every pointer in `sorted` came from a candidate's disk_u.
    for (stddisk* d : sorted)
        disks.push_back(static_cast<disk_u*>(d));
    append_to_local(disks);
    return !disks.empty();
}

void make_candidate_disk(candidate& c) {
    c.disk = make_disk(c.path, c.skip_removable);
    if (c.disk && c.kind != BUS_NONE)
        set_location(c.disk, c.kind, c.host, c.bus, c.target);
}

// The position in the list is the interface number that the IDE folder names under proc use: major
// 22 gives 1. A major not listed gives -1.
int ide_interface(unsigned major) {
    static const unsigned majors[] = {3, 22, 33, 34, 56, 57, 88, 89, 90, 91};
    for (int i = 0; i < 10; ++i)
        if (majors[i] == major)
            return i;
    return -1;
}

// A directory that is one of the given driver's SCSI hosts.
bool scsi_host_driver_is(const std::string& sys_root, std::uint32_t host, const char* driver) {
    return read_line(sys_root + "/class/scsi_host/host" + std::to_string(host) + "/proc_name") == driver;
}

// Only the start of the name is compared, so "dm-0" and "md127" are skipped while "sda" passes.
// The device link alone would not be enough to tell: a CD drive (sr0) has one as well.
bool skipped_sysfs_name(const std::string& name) {
    static const char* const virtual_prefixes[] = {"loop", "ram", "zram", "dm-", "sr", "md", "nbd", "fd"};
    for (const char* prefix : virtual_prefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// The bus kind and location of a disk from the path of its sysfs device.
void sysfs_location(const std::string& device_path, candidate& c) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= device_path.size()) {
        std::size_t slash = device_path.find('/', at);
        if (slash == std::string::npos)
            slash = device_path.size();
        if (slash > at)
            parts.push_back(device_path.substr(at, slash - at));
        at = slash + 1;
    }
    unsigned h = 0, b = 0, t = 0, l = 0, n = 0;
    // The last folder of a SCSI device is its address, so a path ending in "6:0:0:0" gives host 6,
    // bus 0, target 0, lun 0.
    bool scsi = !parts.empty() && match_all(parts.back(), "%u:%u:%u:%u", &h, &b, &t, &l);
    if (scsi) {
        c.kind = BUS_SCSI;
        c.host = h;
        c.bus = b;
        c.target = t;
        c.lun = l;
    }
    // Walks from the root of the path towards the disk and refines the kind. USB and FireWire end
    // the walk, while "ata1" above a SCSI address only turns SCSI into IDE and lets a later part
    // still decide. The numbers of the address are kept in each case. For "nvme0" just the host is
    // set and the kind stays BUS_NONE.
    for (const std::string& part : parts) {
        if (part.rfind("usb", 0) == 0) {
            c.kind = BUS_USB;
            break;
        }
        if (part.rfind("fw", 0) == 0 || part.find("firewire") != std::string::npos) {
            c.kind = BUS_FIREWIRE;
            break;
        }
        if (scsi && match_all(part, "ata%u", &n))
            c.kind = BUS_IDE;
        if (!scsi && match_all(part, "nvme%u", &n))
            c.host = n;
    }
}

}  // namespace

// --- configuration -----------------------------------------------------------

std::vector<std::string> parse_allow_list(const std::string& text) {
    std::vector<std::string> paths;
    std::string item;
    // Runs one step past the end so that the last item is closed like one before a comma. Blanks
    // around an item are cut and empty items dropped: " /dev/sda, ,/dev/sdb" gives two paths. A
    // path holding a comma cannot be written.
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
    // Unset or empty leaves the allow list absent and the scanners free to look. A text such as
    // "," gives a list that is present but empty, and then no disk is found at all.
    if (const char* disks = std::getenv("WIPER_DISKS"); disks && *disks)
        config.allow_list = parse_allow_list(disks);
    return config;
}

// The environment is read at the first call, and not at all if a configuration was set before it.
// The reference is good only until da_set_discovery_config replaces the object.
const discovery_config& da_discovery_config() {
    auto& cell = config_cell();
    if (!cell)
        cell = std::make_unique<discovery_config>(discovery_config_from_environment());
    return *cell;
}

void da_set_discovery_config(const discovery_config& config) {
    config_cell() = std::make_unique<discovery_config>(config);
}

// --- making disks ------------------------------------------------------------

disk_u* make_disk(const std::string& path, bool skip_removable) {
    // The maker comes from the global configuration, not from the one a scanner was handed. The
    // caller receives a raw pointer, or null; without a maker, a disk whose constructor reports no
    // success is destroyed here.
    if (const auto& maker = da_discovery_config().disk_maker)
        return maker(path, skip_removable);
    bool success = false;
    auto disk = std::make_unique<disk_u>(path, skip_removable, &success);
    return success ? disk.release() : nullptr;
}

// Appends at the end of the list, with no BIOS matching, no sorting and no look for a duplicate.
// Null when there is no local computer or the disk could not be made.
disk_u* add_disk_by_path(const std::string& path) {
    if (!local_computer_get())
        return nullptr;
    disk_u* disk = make_disk(path, false);
    if (disk)
        append_to_local({disk});
    return disk;
}

// --- scanners ----------------------------------------------------------------

bool da_scan_allow_list(const std::vector<std::string>& paths, const discovery_config& config) {
    da_removable_devices().clear();
    if (!local_computer_get())
        return false;
    std::vector<candidate> candidates;
    std::vector<medium_identity> seen;
    for (const std::string& path : paths) {
        // A medium named twice (an image and a loop device over it) is one disk.
        const medium_identity id = da_medium_identity(path, config.sys_root);
        // A medium whose identity is not known cannot be compared, so it is tried each time it is
        // named.
        if (id.known) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end())
                continue;
            seen.push_back(id);
        }
        candidate c;
        c.path = path;
        c.skip_removable = false;  // named by the user
        make_candidate_disk(c);
        candidates.push_back(c);
    }
    return finish_scan(candidates, config);
}

bool da_scan_local_disks(const std::string& root, const discovery_config& config) {
    da_removable_devices().clear();
    if (!local_computer_get())
        return false;
    const std::string discs = root + "/discs";
    // Opened only to see that the folder is there, and closed again before list_dir opens it anew.
    dir_ptr probe(::opendir(discs.c_str()));
    if (!probe)
        return false;
    probe.reset();

    std::vector<candidate> candidates;
    for (const std::string& name : list_dir(discs)) {
        unsigned number = 0;
        if (!match_all(name, "disc%u", &number))
            continue;
        candidate c;
        c.path = discs + "/" + name;
        char link[80];
        ssize_t length = ::readlink(c.path.c_str(), link, sizeof link - 1);
        // The link tells where the disk sits. "../scsi/host0/bus0/target1/lun0" keeps its slash in
        // substr(2), which gives root + "/scsi/host0/...", and loses it in substr(3) for the
        // patterns. An entry that is no such link keeps its path under discs and an unknown kind.
        if (length > 3 && std::strncmp(link, "../", 3) == 0) {
            const std::string target(link, static_cast<std::size_t>(length));
            c.path = root + target.substr(2);
            const std::string rest = target.substr(3);
            unsigned h, b, t, l, n;
            if (match_all(rest, "ide/host%u/bus%u/target%u/lun%u", &h, &b, &t, &l)) {
                c.kind = BUS_IDE;
                c.host = h, c.bus = b, c.target = t, c.lun = l;
            } else if (match_all(rest, "ataraid/disc%u", &n)) {
                c.kind = BUS_ATA_RAID;
                c.target = n;
            } else if (match_all(rest, "scsi/host%u/bus%u/target%u/lun%u", &h, &b, &t, &l)) {
                c.kind = BUS_SCSI;
                c.host = h, c.bus = b, c.target = t, c.lun = l;
            }
        }
        c.path += "/disc";
        struct stat st {};
        if (::stat(c.path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
            continue;
        c.device = st.st_rdev;
        if (c.kind == BUS_IDE) {
            const int interface = ide_interface(major(c.device));
            const unsigned minor_number = minor(c.device);
            // Each interface has two drives, told apart by minor 0 and 64. Major 22 with minor 64
            // is interface 1 and letter 'a' + 2 + 1, so the file is /ide/ide1/hdd/media. If it
            // cannot be opened, the candidate is kept.
            if (interface >= 0 && (minor_number == 0 || minor_number == 64)) {
                char media[96];
                std::snprintf(media, sizeof media, "/ide/ide%d/hd%c/media", interface,
                              'a' + interface * 2 + static_cast<int>(minor_number / 64));
                std::ifstream in(config.proc_root + media, std::ios::binary);
                if (in) {
                    char head[5] = {};
                    in.read(head, 5);
                    if (std::memcmp(head, "disk\n", 5) != 0)
                        continue;  // a CD or another medium
                }
            }
        }
        candidates.push_back(c);
    }
    if (candidates.empty())
        return false;

    // A SCSI host may really be a USB or FireWire bridge. The driver's folder holds an entry named
    // by the host number, and finding it there corrects the kind of every candidate on that host.
    // For aacraid the kind stays, but removable disks are no longer skipped.
    for (const std::string& entry : list_dir(config.proc_root + "/scsi")) {
        std::uint32_t kind;
        if (entry.rfind("usb-storage", 0) == 0)
            kind = BUS_USB;
        else if (entry.rfind("sbp2", 0) == 0)
            kind = BUS_FIREWIRE;
        else if (entry.rfind("aacraid", 0) == 0)
            kind = BUS_SCSI;
        else
            continue;
        for (candidate& c : candidates) {
            if (c.kind != BUS_SCSI)
                continue;
            const std::string host = config.proc_root + "/scsi/" + entry + "/" + std::to_string(c.host);
            if (::access(host.c_str(), R_OK) != 0)
                continue;
            if (kind == BUS_SCSI)
                c.skip_removable = false;
            else
                c.kind = kind;
        }
    }

    // RAID disks are made first because only a made disk can name its members; the second pass
    // then leaves those members out, so they are not listed beside their array. When an array
    // cannot be made, its members are treated as ordinary disks.
    std::set<dev_t> raid_members;
    for (candidate& c : candidates) {
        if (c.kind != BUS_ATA_RAID)
            continue;
        make_candidate_disk(c);
        if (c.disk)
            for (dev_t member : c.disk->ata_raid_members())
                raid_members.insert(member);
    }
    for (candidate& c : candidates)
        if (c.kind != BUS_ATA_RAID && !raid_members.count(c.device))
            make_candidate_disk(c);
    return finish_scan(candidates, config);
}

bool da_scan_sys_block(const discovery_config& config) {
    da_removable_devices().clear();
    if (!local_computer_get())
        return false;
    const std::string block = config.sys_root + "/block";
    std::vector<candidate> candidates;
    for (const std::string& name : list_dir(block)) {
        if (skipped_sysfs_name(name))
            continue;
        const std::string dir = block + "/" + name;
        char resolved[PATH_MAX];
        if (!::realpath((dir + "/device").c_str(), resolved))
            continue;  // no device behind it: a virtual block device
        unsigned major_number = 0, minor_number = 0;
        if (!match_all(read_line(dir + "/dev"), "%u:%u", &major_number, &minor_number))
            continue;

        candidate c;
        // Sysfs writes '!' for a slash in a device name: "cciss!c0d0" is the node cciss/c0d0.
        std::string node = name;
        std::replace(node.begin(), node.end(), '!', '/');
        c.path = config.dev_root + "/" + node;
        struct stat st {};
        if (::stat(c.path.c_str(), &st) != 0)
            continue;
        // A regular file is accepted in place of a node, without a comparison of device numbers;
        // any other type is passed over.
        if (S_ISBLK(st.st_mode)) {
            // Only the node that is the device sysfs describes.
            if (st.st_rdev != makedev(major_number, minor_number))
                continue;
        } else if (!S_ISREG(st.st_mode)) {
            continue;
        }
        c.device = makedev(major_number, minor_number);
        sysfs_location(resolved, c);
        // For these two kinds the host came from a SCSI address, so it can be looked up among the
        // SCSI hosts. Other kinds keep skipping removable disks.
        if (c.kind == BUS_SCSI || c.kind == BUS_IDE)
            c.skip_removable = !scsi_host_driver_is(config.sys_root, c.host, "aacraid");
        // A removable device is noted by its path and not opened. A missing file reads as empty
        // and counts as not removable.
        if (c.skip_removable && read_line(dir + "/removable") == "1") {
            da_removable_devices().push_back(c.path);
            continue;
        }
        make_candidate_disk(c);
        // Sysfs fills in only when the disk itself gave no model. Either part may be missing,
        // which leaves just the space between them.
        if (c.disk && c.disk->model_text.empty()) {
            const std::string text =
                read_line(dir + "/device/vendor") + " " + read_line(dir + "/device/model");
            set_model_text(c.disk, text.data(), text.size());
        }
        candidates.push_back(c);
    }
    return finish_scan(candidates, config);
}

// An allow list is final: even if it yields no disk, nothing else is scanned. Otherwise the devfs
// roots are tried in order until one yields a disk, and sysfs is the last resort.
bool da_discover_local_disks(const discovery_config& config) {
    if (config.allow_list)
        return da_scan_allow_list(*config.allow_list, config);
    for (const std::string& root : config.devfs_roots)
        if (da_scan_local_disks(root, config))
            return true;
    return da_scan_sys_block(config);
}
