/*
 * Builds shell commands around the NTFS tools so that tests can make a volume, fill it through a
 * mount, read it back and have it checked. The functions share nothing but the image file:
 * make_ntfs_image has to come first, and the rest work on the path it wrote. Failures come back as
 * values, not exceptions: text that is empty on success, false, or -1.
 */
#include "ntfs_images.h"

#include <unistd.h>
#include <cstdio>

#include "temp_dir.h"

namespace filesystest {

using wipertest::shell_quote;

bool have_ntfs_tools() {
    for (const char* tool : {"mkntfs", "ntfsinfo", "ntfscat", "ntfsls", "ntfsfix", "ntfsresize"})
        if (!wipertest::have_program(tool)) return false;
    return true;
}

bool can_mount_ntfs() {
    return wipertest::is_root() && wipertest::have_program("ntfs-3g") && ::access("/dev/fuse", R_OK | W_OK) == 0;
}

std::string make_ntfs_image(const std::string& path, std::uint64_t bytes, const std::string& options) {
    std::string output;
    // The old file is removed first because truncate alone would keep its contents under the new
    // volume.
    const std::string command = "rm -f " + shell_quote(path) + " && truncate -s " + std::to_string(bytes) + " " +
                                shell_quote(path) + " && mkntfs -F -f -Q " + options + " " + shell_quote(path);
    if (wipertest::run_captured(command, &output) != 0) return command + ": " + output;
    return {};
}

std::string in_ntfs_mount(const std::string& image, const std::string& mount_point, const std::string& script) {
    std::string output;
    // The script runs in a subshell, so its cd ends with it and does not keep the mount busy.
    // umount runs even when the script fails; the script's status is kept, and a failed umount
    // turns it into 1.
    const std::string command = "mkdir -p " + shell_quote(mount_point) + " && ntfs-3g " + shell_quote(image) + " " +
                                shell_quote(mount_point) + " && { (cd " + shell_quote(mount_point) + " && " + script +
                                "); status=$?; umount " + shell_quote(mount_point) + " || status=1; exit $status; }";
    if (wipertest::run_captured(command, &output) != 0) return command + ": " + output;
    return {};
}

std::int64_t ntfs_record_of(const std::string& image, const std::string& name) {
    std::string output;
    if (wipertest::run_captured("ntfsls -i " + shell_quote(image), &output) != 0) return -1;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        long long number = 0;
        char found[256] = {};
        // %255s stops at white space, so only names without blanks can be found.
        if (std::sscanf(output.substr(at, end - at).c_str(), "%lld %255s", &number, found) == 2 && name == found)
            return number;
        at = end + 1;
    }
    return -1;
}

bool ntfs_cat(const std::string& image, const std::string& arguments, std::vector<std::uint8_t>* bytes) {
    wipertest::TempDir dir;
    const std::string out = dir.file("cat.out");
    std::string output;
    // The data goes through a file of its own and not through the captured text.
    if (wipertest::run_captured("ntfscat " + arguments + " " + shell_quote(image) + " > " + shell_quote(out),
                                &output) != 0)
        return false;
    FILE* file = std::fopen(out.c_str(), "rb");
    if (file == nullptr) return false;
    bytes->clear();
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(file);
    return true;
}

std::string ntfs_tools_complaints(const std::string& image) {
    std::string output;
    if (wipertest::run_captured("ntfsfix -n " + shell_quote(image), &output) != 0) return "ntfsfix -n: " + output;
    // The message counts as a complaint even when ntfsresize exits with 0.
    if (wipertest::run_captured("ntfsresize -i -f " + shell_quote(image), &output) != 0 ||
        output.find("Cluster accounting failed") != std::string::npos)
        return "ntfsresize -i -f: " + output;
    return {};
}

}  // namespace filesystest
