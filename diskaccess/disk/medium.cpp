#include "disk/medium.h"

#include "disk/device_use_tables.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

medium_identity of_file(std::uint64_t device, std::uint64_t inode) {
    medium_identity id;
    id.known = true;
    id.file = true;
    id.device = device;
    id.inode = inode;
    return id;
}

// Whether sys_root shows the device as a loop device bound to a file: a name
// read whole (a newline may be part of it), or one too long for sysfs.
bool is_bound_loop(dev_t device, const std::string& sys_root) {
    const std::string path = sys_root + "/dev/block/" + std::to_string(major(device)) + ":" +
                             std::to_string(minor(device)) + "/loop/backing_file";
    std::string name;
    struct stat st {};
    return use_read_whole(path, &name) ? !name.empty() : ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

medium_identity da_medium_identity(const std::string& path, const std::string& sys_root) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return of_file(st.st_dev, st.st_ino);
    if (!S_ISBLK(st.st_mode))
        return {};
    medium_identity own;
    own.known = true;
    own.device = st.st_rdev;
    if (!is_bound_loop(st.st_rdev, sys_root))
        return own;
    // A loop device over a file is that file, as its loop status tells,
    // asked with a deadline: the kernel asks the file's file system, which
    // may never answer. The name is never looked up: a walk to it may wait
    // as long, and it may name another file by now (or in this mount
    // namespace). Not told in time, the loop device is a medium of its own.
    use_identity shown;
    if (use_loop_shows(path, st.st_rdev, &shown) && shown.kind == use_identity::file)
        return of_file(shown.dev, shown.ino);
    return own;
}
