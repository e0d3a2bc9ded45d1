/*
 * Logs each mount and unmount request and carries out ISO 9660 mounts by running fuseiso in a
 * child process. Mount answers 0 or an errno value, and writes its log line before it checks
 * anything, so refused requests are logged too. Unmount leaves the work to the base class and logs
 * its result. Media changes are found by comparing the resolved path of a device with the one
 * remembered from the last call.
 */
#include "fuse_mount_platform.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Follows symbolic links to the file behind a device name; empty when it cannot be resolved.
std::string real_file(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

std::string FuseMountPlatform::FlagOptions(unsigned long flags)
{
    std::string out;
    auto add = [&](unsigned long bit, const char* name) {
        if ((flags & bit) == 0)
            return;
        if (!out.empty())
            out += ',';
        out += name;
    };
    add(MS_RDONLY, "ro");
    add(MS_NOSUID, "nosuid");
    add(MS_NODEV, "nodev");
    add(MS_NOEXEC, "noexec");
    return out;
}

int FuseMountPlatform::Mount(const std::string& device, const std::string& target, const std::string& type,
                             unsigned long flags, const std::string& data)
{
    const std::string options = FlagOptions(flags);
    struct stat st {};
    const unsigned mode = stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    std::fprintf(log_, "mount %s %s %s %s %s %04o\n", type.c_str(), options.c_str(), data.c_str(), device.c_str(),
                 target.c_str(), mode);
    std::fflush(log_);
    if (type != "iso9660")
        return ENODEV;
    const std::string image = real_file(device);
    if (image.empty())
        return ENOENT;
    const pid_t child = fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        // The helper's chatter stays out of the caller's output.
        std::freopen("/dev/null", "w", stdout);
        execlp("fuseiso", "fuseiso", "-n", "-c", data == "utf8" ? "UTF-8" : data.c_str(), image.c_str(),
               target.c_str(), "-o", options.c_str(), static_cast<char*>(nullptr));
        // Reached only when fuseiso could not be started. _exit skips the exit handlers and stream
        // buffers copied from the parent, and the parent turns 127 into EIO.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return EIO;
    return 0;
}

int FuseMountPlatform::Unmount(const std::string& target)
{
    const int error = MountPlatform::Unmount(target);
    std::fprintf(log_, "umount %s = %d\n", target.c_str(), error);
    std::fflush(log_);
    return error;
}

int FuseMountPlatform::CdromMediaChanged(int, const std::string& device)
{
    const std::string now = real_file(device);
    // emplace keeps an existing entry, so a first request only records the file. Images a, a, b in
    // turn answer 0, 0, 1.
    auto [at, fresh] = seen_.emplace(device, now);
    if (fresh || at->second == now)
        return 0;
    at->second = now;
    return 1;
}
