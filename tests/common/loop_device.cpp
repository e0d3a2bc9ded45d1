/*
 * Attaches files to loop devices by running losetup and takes them down again when the owning
 * objects go. The constructors hand their command line to one helper and keep the name it returns:
 * an empty name means nothing is attached, so nothing is detached. The full-disk variant stacks a
 * loop device on a small tmpfs and undoes the two in reverse order.
 */
#include "loop_device.h"

#include "temp_dir.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace wipertest {

namespace {

// The loop device a "losetup -f --show" command made, or "".
std::string attached_loop(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return "";
    std::array<char, 256> line{};
    if (!std::fgets(line.data(), line.size(), pipe.get()))
        return "";
    std::string dev(line.data());
    while (!dev.empty() && (dev.back() == '\n' || dev.back() == '\r'))
        dev.pop_back();
    return dev.rfind("/dev/loop", 0) == 0 ? dev : "";
}

}  // namespace

std::string LoopDevice::unavailable_reason() {
    if (!is_root())
        return "loop devices need root";
    if (!have_program("losetup"))
        return "losetup is missing";
    if (access("/dev/loop-control", R_OK | W_OK) != 0)
        return "/dev/loop-control is not available";
    return "";
}

LoopDevice::LoopDevice(const std::string& image, std::uint64_t bytes, unsigned sector_size)
    : image_(image) {
    int fd = ::open(image.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
    if (fd < 0)
        return;
    bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    ::close(fd);
    // The image stays behind at its full size even where no device can be attached; ok() is then
    // false.
    if (!sized || !unavailable_reason().empty())
        return;
    std::string cmd = "losetup -f --show";
    if (sector_size)
        cmd += " -b " + std::to_string(sector_size);
    cmd += " '" + image + "' 2>/dev/null";
    device_ = attached_loop(cmd);
}

std::string WrittenSectors(const std::string& device) {
    // /dev/loop3 reads /sys/block/loop3/stat. The loop stops with the seventh field, counted in
    // 512-byte sectors; a file that cannot be opened leaves "".
    std::ifstream stat("/sys/block/" + device.substr(device.rfind('/') + 1) + "/stat");
    std::string field;
    for (int i = 0; i < 7 && stat >> field; ++i) {
    }
    return field;
}

LoopOverRange::LoopOverRange(const std::string& path, std::uint64_t offset, std::uint64_t size) {
    const std::string cmd = "losetup -f --show -o " + std::to_string(offset) + " --sizelimit " +
                            std::to_string(size) + " '" + path + "' 2>/dev/null";
    device_ = attached_loop(cmd);
}

void LoopOverRange::Detach() {
    if (!device_.empty())
        run_command("losetup -d '" + device_ + "' 2>/dev/null");
    // Without a name a second call, such as the destructor's after an explicit one, does nothing.
    device_.clear();
}

LoopDevice::~LoopDevice() {
    if (!device_.empty())
        run_command("losetup -d '" + device_ + "' 2>/dev/null");
}

FullMedium::FullMedium(const std::string& folder) : mount_(folder) {
    if (run_command("mkdir -p " + mount_ + " && mount -t tmpfs -o size=4M tmpfs " + mount_ + " >/dev/null 2>&1") != 0)
        return;
    mounted_ = true;
    loop_ = std::make_unique<LoopDevice>(mount_ + "/disk.img", 16 << 20);
}

FullMedium::~FullMedium() {
    // The loop device holds disk.img open, so umount would find the tmpfs busy if it ran first.
    loop_.reset();
    if (mounted_) run_command("umount " + mount_ + " >/dev/null 2>&1");
}

}  // namespace wipertest
