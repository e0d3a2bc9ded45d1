#include "disk/medium.h"

#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

medium_identity of_file(const struct stat& st) {
    medium_identity id;
    id.known = true;
    id.file = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

// The file behind a loop device, or "" when it is no loop device.
std::string loop_backing_file(dev_t device, const std::string& sys_root) {
    std::ifstream in(sys_root + "/dev/block/" + std::to_string(major(device)) + ":" +
                     std::to_string(minor(device)) + "/loop/backing_file");
    std::string path;
    if (!in || !std::getline(in, path))
        return "";
    return path;
}

}  // namespace

medium_identity da_medium_identity(const std::string& path, const std::string& sys_root) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return of_file(st);
    if (!S_ISBLK(st.st_mode))
        return {};
    // A loop device over a file that is still there is that file; one whose
    // file is gone ("... (deleted)") is a medium of its own.
    const std::string backing = loop_backing_file(st.st_rdev, sys_root);
    struct stat file {};
    if (!backing.empty() && ::stat(backing.c_str(), &file) == 0 && S_ISREG(file.st_mode))
        return of_file(file);
    medium_identity id;
    id.known = true;
    id.device = st.st_rdev;
    return id;
}
