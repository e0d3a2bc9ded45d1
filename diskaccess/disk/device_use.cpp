#include "diskaccess/device_use.h"

#include "diskaccess/disk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// sysfs gives partition starts and sizes in these units, whatever the
// device's own sector size.
constexpr std::uint64_t kSysfsSector = 512;

// One kernel device whose use makes the target in use.
struct use_candidate {
    std::string folder;  // its sysfs folder, empty when sysfs does not know it
    dev_t device = 0;
    std::string shown;  // as the user reads it
};

std::string use_read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool use_read_number(const std::string& path, std::uint64_t* value) {
    const std::string text = use_read_line(path);
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtoull(text.c_str(), &end, 10);
    return end != text.c_str();
}

// "MAJOR:MINOR" as the kernel writes it.
bool use_parse_numbers(const std::string& text, dev_t* device) {
    unsigned major_number = 0, minor_number = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u:%u%c", &major_number, &minor_number, &tail) != 2)
        return false;
    *device = makedev(major_number, minor_number);
    return true;
}

std::vector<std::string> use_entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

// The kernel's escapes of blanks and backslashes in mount tables (\040 and
// its kin).
std::string use_unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool use_is_block(const std::string& path, dev_t* device) {
    struct stat st {};
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    *device = st.st_rdev;
    return true;
}

bool use_same_file(const std::string& path, const struct stat& file) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

bool overlaps(std::uint64_t a_first, std::uint64_t a_count, std::uint64_t b_first, std::uint64_t b_count) {
    // A count of 0 is everything.
    if (a_count == 0 || b_count == 0)
        return true;
    return a_first < b_first + b_count && b_first < a_first + a_count;
}

// The kernel's device `device` and those of its partitions that touch
// bytes [first, first + count) of it.
void add_device_and_partitions(const da_device_use_sources& sources, dev_t device, std::uint64_t first,
                               std::uint64_t count, std::vector<use_candidate>* out) {
    std::string name;
    for (const std::string& entry : use_entries(sources.block_class)) {
        dev_t numbers = 0;
        if (use_parse_numbers(use_read_line(sources.block_class + "/" + entry + "/dev"), &numbers) &&
            numbers == device) {
            name = entry;
            break;
        }
    }
    const std::string folder = name.empty() ? std::string() : sources.block_class + "/" + name;
    out->push_back({folder, device, "/dev/" + name});
    if (name.empty())
        return;
    for (const std::string& entry : use_entries(folder)) {
        const std::string part = folder + "/" + entry;
        std::uint64_t start = 0, size = 0;
        dev_t numbers = 0;
        if (!std::filesystem::exists(part + "/partition") || !use_read_number(part + "/start", &start) ||
            !use_read_number(part + "/size", &size) || !use_parse_numbers(use_read_line(part + "/dev"), &numbers))
            continue;
        if (overlaps(first, count, start * kSysfsSector, size * kSysfsSector))
            out->push_back({part, numbers, "/dev/" + entry});
    }
}

// Loop devices backed by the image file, with the part of the range that
// each shows.
void add_loop_devices(const da_device_use_sources& sources, const struct stat& file, std::uint64_t first,
                      std::uint64_t count, std::vector<use_candidate>* out) {
    for (const std::string& entry : use_entries(sources.block_class)) {
        const std::string loop = sources.block_class + "/" + entry + "/loop/";
        std::string backing = use_read_line(loop + "backing_file");
        const std::string deleted = " (deleted)";
        if (backing.size() > deleted.size() && backing.compare(backing.size() - deleted.size(), deleted.size(), deleted) == 0)
            backing.erase(backing.size() - deleted.size());
        dev_t device = 0;
        if (!use_same_file(backing, file) ||
            !use_parse_numbers(use_read_line(sources.block_class + "/" + entry + "/dev"), &device))
            continue;
        std::uint64_t offset = 0, size = 0;
        use_read_number(loop + "offset", &offset);
        use_read_number(sources.block_class + "/" + entry + "/size", &size);
        size *= kSysfsSector;
        if (!overlaps(first, count, offset, size))
            continue;
        // The range as the loop device sees it: the overlap, moved by the
        // loop's offset into the file.
        const std::uint64_t from = std::max(first, offset);
        std::uint64_t to = count == 0 ? 0 : first + count;
        if (size != 0 && (to == 0 || to > offset + size))
            to = offset + size;
        add_device_and_partitions(sources, device, from - offset, to == 0 ? 0 : to - from, out);
    }
}

const use_candidate* find_device(const std::vector<use_candidate>& candidates, dev_t device) {
    for (const auto& c : candidates)
        if (c.device == device)
            return &c;
    return nullptr;
}

// A mount by device number (the kernel's own and FUSE block mounts) or by
// a source that names the device or the image file.
bool find_mount(const da_device_use_sources& sources, const std::vector<use_candidate>& candidates,
                const struct stat* image, const std::string& image_path, da_device_use* use) {
    std::ifstream in(sources.mountinfo);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-")
            ++dash;
        if (words.size() < 5 || dash + 2 >= words.size())
            continue;
        const std::string source = use_unescape(words[dash + 2]);
        dev_t numbers = 0, source_device = 0;
        const use_candidate* hit = nullptr;
        if (use_parse_numbers(words[2], &numbers))
            hit = find_device(candidates, numbers);
        if (!hit && use_is_block(source, &source_device))
            hit = find_device(candidates, source_device);
        if (!hit && !(image && use_same_file(source, *image)))
            continue;
        use->kind = da_device_use::mounted;
        use->device = hit ? hit->shown : image_path;
        use->where = use_unescape(words[4]);
        use->fs_type = use_unescape(words[dash + 1]);
        return true;
    }
    return false;
}

bool find_swap(const da_device_use_sources& sources, const std::vector<use_candidate>& candidates,
               const struct stat* image, const std::string& image_path, da_device_use* use) {
    std::ifstream in(sources.swaps);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        if (!(fields >> name))
            continue;
        name = use_unescape(name);
        dev_t device = 0;
        const use_candidate* hit = use_is_block(name, &device) ? find_device(candidates, device) : nullptr;
        if (!hit && !(image && use_same_file(name, *image)))
            continue;
        use->kind = da_device_use::swap;
        use->device = hit ? hit->shown : image_path;
        return true;
    }
    return false;
}

bool find_holder(const std::vector<use_candidate>& candidates, da_device_use* use) {
    for (const auto& c : candidates) {
        if (c.folder.empty())
            continue;
        const std::vector<std::string> holders = use_entries(c.folder + "/holders");
        if (holders.empty())
            continue;
        use->kind = da_device_use::held;
        use->device = c.shown;
        use->where = "/dev/" + holders.front();
        return true;
    }
    return false;
}

bool find_opener(const da_device_use_sources& sources, const std::vector<use_candidate>& candidates,
                 da_device_use* use) {
    for (const std::string& entry : use_entries(sources.proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry.c_str(), &end, 10);
        if (entry.empty() || *end != '\0' || pid <= 0 || pid == sources.self_pid)
            continue;
        const std::string process = sources.proc + "/" + entry;
        // A process may end while it is looked at: its folder is then empty.
        for (const std::string& fd : use_entries(process + "/fd")) {
            dev_t device = 0;
            const use_candidate* hit =
                use_is_block(process + "/fd/" + fd, &device) ? find_device(candidates, device) : nullptr;
            if (!hit)
                continue;
            use->kind = da_device_use::open;
            use->device = hit->shown;
            use->where = use_read_line(process + "/comm");
            use->pid = pid;
            return true;
        }
    }
    return false;
}

}  // namespace

da_device_use_sources da_device_use_sources::from_environment() {
    da_device_use_sources sources;
    auto from = [](const char* variable, std::string& value) {
        const char* text = std::getenv(variable);
        if (text != nullptr && *text != '\0')
            value = text;
    };
    from("WIPER_MOUNTINFO", sources.mountinfo);
    from("WIPER_SWAPS", sources.swaps);
    from("WIPER_BLOCK_CLASS", sources.block_class);
    from("WIPER_PROC", sources.proc);
    sources.self_pid = static_cast<long>(::getpid());
    sources.settle_ms = 1000;
    return sources;
}

da_device_use da_find_device_use(const std::string& path, std::uint64_t first, std::uint64_t count,
                                 const da_device_use_sources& sources) {
    da_device_use use;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return use;
    std::vector<use_candidate> candidates;
    const struct stat* image = nullptr;
    if (S_ISBLK(st.st_mode)) {
        add_device_and_partitions(sources, st.st_rdev, first, count, &candidates);
        // Without sysfs the device is still known by its number.
        if (candidates.front().folder.empty())
            candidates.front().shown = path;
    } else if (S_ISREG(st.st_mode)) {
        image = &st;
        add_loop_devices(sources, st, first, count, &candidates);
    } else {
        return use;
    }
    if (find_mount(sources, candidates, image, path, &use) || find_swap(sources, candidates, image, path, &use) ||
        find_holder(candidates, &use))
        return use;
    // A process that opens the device only for a moment (a probe, a loop
    // set-up that lost its race for the device and waits to try another)
    // does not hold it: only one seen in every look over the settling time
    // does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sources.settle_ms);
    while (find_opener(sources, candidates, &use)) {
        if (std::chrono::steady_clock::now() >= until)
            return use;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        use = da_device_use{};
    }
    return da_device_use{};
}

da_device_use da_disk_use(const stddisk* disk, da_sector first, da_sector count) {
    if (!disk || disk->device_path.empty() || disk->sector_size == 0)
        return {};
    const std::uint64_t size = disk->sector_size;
    return da_find_device_use(disk->device_path, first * size, count * size, da_device_use_sources::from_environment());
}
