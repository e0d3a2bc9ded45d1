#pragma once
// Uses of a partition that neither the exclusive open nor a process's
// descriptors show, each made by the test over a device of its own and
// taken down by Release() or the object's end:
// - mapping: a process that maps the partition's node and closes the
//   descriptor;
// - overlay_node: a process holding open a node of the partition that lies
//   on an overlay mount;
// - second_loop: a second loop device over the disk's image file, reached
//   through a hard link to it, whose partition is mounted read-only
//   (`mount_type`; "fusefat" mounts it through FUSE) or, with no type, held
//   open by a process;
// - held_open: a process holding the path given open (the image file by a
//   name its loop device does not show).
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "held_open.h"
#include "temp_dir.h"

namespace wipertest {

// A second process that maps 4 KiB of a file or device shared, closes the
// descriptor and goes on running until released.
class HeldMapped : public HoldingProcess {
public:
    HeldMapped(const std::string& path, int flags) {
        Start([&](auto tell) {
            const int fd = ::open(path.c_str(), flags);
            const int protection = (flags & O_ACCMODE) == O_RDWR ? PROT_READ | PROT_WRITE : PROT_READ;
            void* map = fd >= 0 ? ::mmap(nullptr, 4096, protection, MAP_SHARED, fd, 0) : MAP_FAILED;
            if (fd >= 0) ::close(fd);
            tell(map != MAP_FAILED);
        });
    }
    bool mapped() const { return held_; }
};

class DeviceHolder {
public:
    enum Kind { mapping, overlay_node, second_loop, held_open };

    static const char* name(Kind kind) {
        switch (kind) {
            case mapping:
                return "Mapping";
            case overlay_node:
                return "OverlayNode";
            case second_loop:
                return "SecondLoop";
            case held_open:
                return "HeldOpen";
        }
        return "";
    }

    // Why `kind` cannot be made here, or "".
    static std::string unavailable_reason(Kind kind) {
        if (::geteuid() != 0) return "holding a device this way needs root";
        if (kind == overlay_node) {
            std::ifstream filesystems("/proc/filesystems");
            const std::string known((std::istreambuf_iterator<char>(filesystems)), std::istreambuf_iterator<char>());
            if (known.find("\toverlay\n") == std::string::npos) return "the kernel has no overlay file system";
        }
        if (kind == second_loop)
            for (const char* tool : {"losetup", "partx"})
                if (!have_program(tool)) return std::string(tool) + " is not installed";
        return {};
    }

    // Holds partition `number` of the disk over `image`, whose node is
    // `partition` (number 0: the whole disk), in `folder` (made here, and
    // empty).
    DeviceHolder(Kind kind, const std::string& folder, const std::string& partition, const std::string& image,
                 int number, const std::string& mount_type = "")
        : folder_(folder) {
        if (::mkdir(folder.c_str(), 0755) != 0) return;
        if (kind == mapping) {
            mapped_ = std::make_unique<HeldMapped>(partition, O_RDWR);
            ok_ = mapped_->mapped();
            pid_ = mapped_->pid();
        } else if (kind == held_open) {
            held_ = std::make_unique<HeldOpen>(partition, O_RDONLY);
            ok_ = held_->opened();
            pid_ = held_->pid();
        } else if (kind == overlay_node) {
            struct stat st {};
            if (::stat(partition.c_str(), &st) != 0) return;
            for (const char* sub : {"/lower", "/upper", "/work", "/merged"}) ::mkdir((folder + sub).c_str(), 0755);
            if (::mknod((folder + "/lower/node").c_str(), S_IFBLK | 0600, st.st_rdev) != 0) return;
            const std::string options =
                "lowerdir=" + folder + "/lower,upperdir=" + folder + "/upper,workdir=" + folder + "/work";
            if (::mount("overlay", (folder + "/merged").c_str(), "overlay", 0, options.c_str()) != 0) return;
            overlay_ = true;
            held_ = std::make_unique<HeldOpen>(folder + "/merged/node", O_RDONLY);
            ok_ = held_->opened();
            pid_ = held_->pid();
        } else {
            // The image under another name: the same inode.
            const std::string link = folder + "/other-name.img";
            if (::link(image.c_str(), link.c_str()) != 0) return;
            const auto attached = run_output("losetup -f --show " + shell_quote(link) + " 2>/dev/null");
            if (attached.status != 0 || attached.lines.size() != 1) return;
            loop_ = attached.lines.front();
            // The kernel is told of its partitions, as for the disk's own loop device.
            if (number != 0 && run_command("partx -a " + shell_quote(loop_)) != 0) return;
            partitioned_ = number != 0;
            const std::string name = loop_.substr(loop_.rfind('/') + 1);
            const std::string shown = number == 0 ? name : name + "p" + std::to_string(number);
            std::ifstream numbers("/sys/block/" + name + (number == 0 ? "" : "/" + shown) + "/dev");
            unsigned major_number = 0, minor_number = 0;
            char colon = 0;
            if (!(numbers >> major_number >> colon >> minor_number)) return;
            loop_partition_ = "/dev/" + shown;
            const std::string node = folder + "/partition";
            if (::mknod(node.c_str(), S_IFBLK | 0600, makedev(major_number, minor_number)) != 0) return;
            if (mount_type == "fusefat") {
                // The daemon holds the partition open, as any FUSE mount of a device does.
                point_ = folder + "/mnt";
                ::mkdir(point_.c_str(), 0755);
                fuse_ =
                    run_command("fusefat -o ro " + shell_quote(node) + " " + shell_quote(point_) + " >/dev/null") == 0;
                if (!fuse_) {
                    point_.clear();
                    return;
                }
                const auto daemon = run_output("pgrep -f " + shell_quote("[f]usefat .*" + point_));
                if (daemon.status != 0 || daemon.lines.size() != 1) return;
                pid_ = static_cast<pid_t>(std::stol(daemon.lines.front()));
                ok_ = true;
            } else if (!mount_type.empty()) {
                point_ = folder + "/mnt";
                ::mkdir(point_.c_str(), 0755);
                if (::mount(node.c_str(), point_.c_str(), mount_type.c_str(), MS_RDONLY, nullptr) != 0) {
                    point_.clear();
                    return;
                }
                ok_ = true;
            } else {
                held_ = std::make_unique<HeldOpen>(node, O_RDONLY);
                ok_ = held_->opened();
                pid_ = held_->pid();
            }
        }
    }
    ~DeviceHolder() { Release(); }
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    bool ok() const { return ok_; }
    // The process that holds it (mapping, overlay node, a second loop held
    // open), or -1.
    pid_t pid() const { return pid_; }
    // second_loop: the second loop device's partition (or the device), as
    // the kernel names it, and where it is mounted ("" when held open).
    const std::string& loop_partition() const { return loop_partition_; }
    const std::string& mount_point() const { return point_; }

    void Release() {
        mapped_.reset();
        held_.reset();
        if (!point_.empty()) ::umount2(point_.c_str(), 0);
        // The daemon lets the partition go a moment after the unmount.
        if (fuse_)
            for (int i = 0;
                 i < 300 && run_command("pgrep -f " + shell_quote("[f]usefat .*" + point_) + " >/dev/null") == 0; ++i)
                ::usleep(100000);
        fuse_ = false;
        point_.clear();
        if (overlay_) ::umount2((folder_ + "/merged").c_str(), MNT_DETACH);
        overlay_ = false;
        if (partitioned_) run_command("partx -d " + shell_quote(loop_));
        partitioned_ = false;
        if (!loop_.empty()) run_command("losetup -d " + shell_quote(loop_));
        loop_.clear();
        pid_ = -1;
        ok_ = false;
    }

private:
    std::string folder_;
    bool ok_ = false;
    pid_t pid_ = -1;
    std::unique_ptr<HeldMapped> mapped_;
    std::unique_ptr<HeldOpen> held_;
    bool overlay_ = false, partitioned_ = false, fuse_ = false;
    std::string loop_, loop_partition_, point_;
};

// A disk's image file left with a second name only: a hard link to it is
// made in `folder`'s place and the first name deleted, as when its loop
// device was set up by a name that is gone ("... (deleted)" to the kernel).
// The first name comes back with Restore() or the object's end.
class ImageUnderOtherName {
public:
    ImageUnderOtherName(const std::string& image, const std::string& other) : image_(image), other_(other) {
        ok_ = ::link(image.c_str(), other.c_str()) == 0 && ::unlink(image.c_str()) == 0;
    }
    ~ImageUnderOtherName() { Restore(); }
    ImageUnderOtherName(const ImageUnderOtherName&) = delete;
    ImageUnderOtherName& operator=(const ImageUnderOtherName&) = delete;

    bool ok() const { return ok_; }
    const std::string& name() const { return other_; }
    void Restore() {
        if (::access(image_.c_str(), F_OK) != 0) ::link(other_.c_str(), image_.c_str());
        ::unlink(other_.c_str());
        ok_ = false;
    }

private:
    std::string image_, other_;
    bool ok_ = false;
};

}  // namespace wipertest
