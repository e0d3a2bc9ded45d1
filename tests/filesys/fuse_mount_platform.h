#pragma once
// The mount manager's platform for this machine, whose kernel has no
// iso9660 or udf: "iso9660" is mounted with fuseiso (the mount flags become
// its mount options), "udf" is refused, and a CD device that names another
// file than at its previous request counts as a changed disc (a swapped
// image). Every mount request (with the mode of the mount point) and every
// unmount request is written to a stream.
#include <cstdio>
#include <map>
#include <string>

#include "filesys/mount/mount_platform.h"

class FuseMountPlatform : public MountPlatform {
public:
    explicit FuseMountPlatform(std::FILE* log) : log_(log) {}

    int Mount(const std::string& device, const std::string& target, const std::string& type, unsigned long flags,
              const std::string& data) override;
    int Unmount(const std::string& target) override;
    int CdromMediaChanged(int fd, const std::string& device) override;
    void ClearCdromOptions(int) override {}

    // The options that stand for mount flags, comma-separated.
    static std::string FlagOptions(unsigned long flags);

private:
    std::FILE* log_;
    std::map<std::string, std::string> seen_;  // device -> the file it named
};
