/*
 * Makes file system images and runs work inside them while they are mounted: a shell script, or
 * the reading of a manifest. Both go through the same pair of helpers, mount then unmount, with
 * the loop device's name passed between them; an empty name means none was used. Errors travel as
 * text, with an empty string for success, and the first failure is the one reported.
 */
#include "mounted_volume.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace wipertest {

std::string ntfs_mount_unavailable() {
    if (!is_root()) return "not root";
    if (!have_program("ntfs-3g")) return "ntfs-3g missing";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
    return {};
}

std::string ext_mount_unavailable() {
    if (!is_root()) return "not root";
    for (const char* tool : {"losetup", "mount", "umount"})
        if (!have_program(tool)) return std::string(tool) + " missing";
    std::ifstream filesystems("/proc/filesystems");
    const std::string known((std::istreambuf_iterator<char>(filesystems)), std::istreambuf_iterator<char>());
    // The kernel lists a disk file system as a tab, its name and a newline, so the escapes here
    // are "\t" followed by "ext2" or "ext4". Matching the whole entry keeps a longer name from
    // passing.
    if (known.find("\text2\n") == std::string::npos && known.find("\text4\n") == std::string::npos)
        return "the kernel has no ext2 driver";
    return {};
}

std::string make_image(const std::string& image, std::uint64_t bytes, const std::string& mkfs) {
    std::string output;
    // Removing the old file first makes truncate start from nothing, so no earlier contents show
    // through the new file system. `mkfs` goes in unquoted because it may carry options; the image
    // follows as its last argument.
    const std::string command = "rm -f " + shell_quote(image) + " && truncate -s " + std::to_string(bytes) + " " +
                                shell_quote(image) + " && " + mkfs + " " + shell_quote(image);
    if (run_captured(command, &output) != 0) return command + ": " + output;
    return {};
}

namespace {

// Mounts the volume; `device` receives the loop device (ext2/ext3).
std::string mount_volume(const MountRequest& request, std::string* device) {
    const std::string mp = shell_quote(request.mount_point);
    std::string output;
    // ntfs-3g reads an image file itself; a volume inside an image goes
    // through a loop device.
    if (request.kind == MountKind::Ntfs && request.offset == 0) {
        // `device` stays empty on this path, which tells unmount_volume that there is no loop
        // device to detach.
        const std::string command = "mkdir -p " + mp + " && ntfs-3g -o " + (request.read_only ? "ro " : "rw ") +
                                    shell_quote(request.image) + " " + mp;
        if (run_captured(command, &output) != 0) return command + ": " + output;
        return {};
    }
    std::string command = "losetup -f --show";
    if (request.offset != 0) command += " -o " + std::to_string(request.offset);
    // An ext3 mount with "-o ro" may still replay its journal onto the device; a read-only loop
    // device refuses those writes, so the image keeps its bytes.
    if (request.read_only) command += " -r";
    command += " " + shell_quote(request.image);
    if (run_captured(command, &output) != 0 || output.rfind("/dev/", 0) != 0) return command + ": " + output;
    *device = output.substr(0, output.find('\n'));
    const std::string how = request.kind == MountKind::Ntfs ? "ntfs-3g -o " + std::string(request.read_only ? "ro " : "rw ")
                                                            : "mount " + std::string(request.read_only ? "-o ro " : "");
    command = "mkdir -p " + mp + " && " + how + shell_quote(*device) + " " + mp;
    if (run_captured(command, &output) != 0) {
        // The callers return at once when mounting fails and never reach unmount_volume, so the
        // loop device has to be released here. The separate string keeps the mount's own message
        // for the result.
        std::string ignored;
        run_captured("losetup -d " + shell_quote(*device), &ignored);
        return command + ": " + output;
    }
    return {};
}

std::string unmount_volume(const MountRequest& request, const std::string& device) {
    std::string output;
    std::string command = "umount " + shell_quote(request.mount_point);
    // The detach runs after a successful umount; if that fails, the device is left attached.
    if (!device.empty()) command += " && losetup -d " + shell_quote(device);
    if (run_captured(command, &output) != 0) return command + ": " + output;
    return {};
}

}  // namespace

std::string in_mount(const MountRequest& request, const std::string& script, std::string* output) {
    std::string device;
    std::string failed = mount_volume(request, &device);
    if (!failed.empty()) return failed;
    TempDir scratch;
    const std::string out = scratch.file("out");
    // The script's standard output goes to a file outside the volume, apart from what run_captured
    // collects for the error text. The newline before the closing parenthesis keeps a script that
    // ends in a comment from swallowing it. "set -e" comes after the manifest function, so it
    // governs the script's own commands.
    const std::string command = "cd " + shell_quote(request.mount_point) + " && (" + manifest_shell() + "set -e\n" + script +
                                "\n) > " + shell_quote(out);
    std::string printed;
    const int status = run_captured(command, &printed);
    if (output != nullptr) {
        std::ifstream in(out, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        *output = text.str();
    }
    // The shell has exited by now, so its working folder no longer keeps the mount busy.
    // Unmounting happens whatever the script's status, and a script failure takes precedence over
    // an unmount failure.
    failed = unmount_volume(request, device);
    if (status != 0) return "script in " + request.image + " exited " + std::to_string(status) + ": " + printed;
    return failed;
}

std::string mount_manifest(MountRequest request, Manifest* manifest) {
    // The request is a copy, so the caller's own stays as it was.
    request.read_only = true;
    std::string device;
    std::string failed = mount_volume(request, &device);
    if (!failed.empty()) return failed;
    const std::string read = read_manifest(request.mount_point, manifest);
    failed = unmount_volume(request, device);
    return read.empty() ? failed : read;
}

std::string mount_test_unavailable(MountKind kind, std::initializer_list<const char*> tools) {
    std::string why = kind == MountKind::Ntfs ? ntfs_mount_unavailable() : ext_mount_unavailable();
    if (why.empty())
        for (const char* tool : tools)
            if (!have_program(tool)) return std::string(tool) + " missing";
    return why;
}

MountRequest mount_request(MountKind kind, const std::string& image, const std::string& mount_point,
                           std::uint64_t offset) {
    MountRequest m;
    m.kind = kind;
    m.image = image;
    m.mount_point = mount_point;
    m.offset = offset;
    return m;
}

}  // namespace wipertest
