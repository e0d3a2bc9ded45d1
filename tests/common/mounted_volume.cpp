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
    if (known.find("\text2\n") == std::string::npos && known.find("\text4\n") == std::string::npos)
        return "the kernel has no ext2 driver";
    return {};
}

std::string make_image(const std::string& image, std::uint64_t bytes, const std::string& mkfs) {
    std::string output;
    const std::string command = "rm -f " + shell_quote(image) + " && truncate -s " + std::to_string(bytes) + " " +
                                shell_quote(image) + " && " + mkfs + " " + shell_quote(image);
    if (run_captured(command, &output) != 0) return command + ": " + output;
    return {};
}

std::string in_mount(const MountRequest& request, const std::string& script, std::string* output) {
    TempDir scratch;
    const std::string out = scratch.file("out");
    const std::string mp = shell_quote(request.mount_point);
    std::string mount, unmount;
    if (request.kind == MountKind::Ntfs) {
        std::string options = request.read_only ? "ro" : "rw";
        if (request.offset != 0) options += ",offset=" + std::to_string(request.offset);
        mount = "ntfs-3g -o " + options + " " + shell_quote(request.image) + " " + mp;
        unmount = "umount " + mp;
    } else {
        std::string losetup = "losetup -f --show";
        if (request.offset != 0) losetup += " -o " + std::to_string(request.offset);
        if (request.read_only) losetup += " -r";
        mount = "dev=$(" + losetup + " " + shell_quote(request.image) + ") && { mount " +
                (request.read_only ? "-o ro " : "") + "\"$dev\" " + mp + " || { losetup -d \"$dev\"; exit 1; }; }";
        unmount = "{ umount " + mp + " && losetup -d \"$dev\"; }";
    }
    const std::string command = "mkdir -p " + mp + " && " + mount + " && { (cd " + mp + " && " + manifest_shell() +
                                script + "\n) > " + shell_quote(out) + "; status=$?; " + unmount +
                                " || status=1; exit $status; }";
    std::string printed;
    const int status = run_captured(command, &printed);
    if (output != nullptr) {
        std::ifstream in(out, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        *output = text.str();
    }
    if (status != 0) return "in_mount(" + request.image + ") exited " + std::to_string(status) + ": " + printed;
    return {};
}

std::string mount_manifest(MountRequest request, Manifest* manifest) {
    request.read_only = true;
    std::string text;
    std::string failed = in_mount(request, "manifest .", &text);
    if (!failed.empty()) return failed;
    if (!manifest->parse(text)) return "unreadable manifest: " + text;
    return {};
}

}  // namespace wipertest
