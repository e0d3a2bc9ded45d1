// CD-ROM drives: the disc mounted by the kernel, read-only, on a private
// directory, and read through the Linux directories of the file layer.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_platform.h"
#include "runtime/posix_dir.h"

namespace {

// Read-only and without set-uid programs, device files or programs to run.
constexpr unsigned long kDiscFlags = MS_MGC_VAL | MS_SILENT | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;

bool gone(int error) { return error == 0 || error == ENOENT || error == EINVAL; }

}  // namespace

LinuxMountManager::CDROMHandler::CDROMHandler(std::string device) : device_(std::move(device)) {}

LinuxMountManager::CDROMHandler::~CDROMHandler()
{
    MountPlatform& platform = mount_platform();
    if (mount_state_ != 0 && gone(platform.Unmount(mount_point_)))
        mount_state_ = 0;
    if (fd_ >= 0)
        close(fd_);
    // Only ever the empty mount point: never anything recursively.
    if (mount_state_ == 0 && !mount_point_.empty())
        rmdir(mount_point_.c_str());
}

void LinuxMountManager::CDROMHandler::Poll()
{
    if (fd_ < 0)
        return;
    if (mount_platform().CdromMediaChanged(fd_, device_) > 0) {
        ++changes_;
        if (mount_state_ == 1)
            mount_state_ = 2;
    }
}

file_error LinuxMountManager::CDROMHandler::CountChanges(std::uint32_t& changes)
{
    Processor::MutexLock lock(cd_lock_.get());
    Poll();
    changes = changes_;
    return fe_none;
}

rio_dir* LinuxMountManager::CDROMHandler::OpenPath(const std::u16string& path)
{
    Processor::MutexLock lock(cd_lock_.get());
    MountPlatform& platform = mount_platform();
    if (mount_state_ == 1)
        Poll();
    if (mount_state_ == 2) {
        if (!gone(platform.Unmount(mount_point_)))
            return nullptr;  // a file of the old disc is still open
        mount_state_ = 0;
    }
    if (mount_state_ == 0) {
        if (mount_point_.empty()) {
            std::string pattern = platform.MountBase() + "/cd_XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
                return nullptr;
            mount_point_ = pattern;
        }
        if (fd_ < 0) {
            fd_ = platform.OpenCdrom(device_);
            if (fd_ < 0)
                return nullptr;
            platform.ClearCdromOptions(fd_);
            // The state of the disc now in the drive is the one mounted next.
            platform.CdromMediaChanged(fd_, device_);
        }
        if (platform.Mount(device_, mount_point_, "udf", kDiscFlags, "utf8") != 0 &&
            platform.Mount(device_, mount_point_, "iso9660", kDiscFlags, "utf8") != 0)
            return nullptr;
        mount_state_ = 1;
    }
    // The mount point's bytes, then the path with "/" for "\".
    std::u16string full;
    for (char c : mount_point_)
        full += static_cast<char16_t>(static_cast<unsigned char>(c));
    for (char16_t c : path)
        full += c == u'\\' ? u'/' : c;
    i_dir* dir = get_current_dir()->open_dir(full.c_str());
    auto* result = dynamic_cast<rio_dir*>(dir);
    if (result == nullptr)
        delete dir;
    return result;
}
