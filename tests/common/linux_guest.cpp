#include "linux_guest.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "temp_dir.h"
#include "volume_manifest.h"

namespace wipertest {

namespace {

// Loaded in this order; modules of drivers built into a kernel are missing
// and skipped.
const char* const kModules[] = {"drivers/virtio/virtio_ring", "drivers/virtio/virtio",
                                "drivers/virtio/virtio_pci_legacy_dev", "drivers/virtio/virtio_pci_modern_dev",
                                "drivers/virtio/virtio_pci", "drivers/block/virtio_blk", "fs/reiserfs/reiserfs"};

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The release of an installed kernel with its image and ReiserFS module.
std::string guest_release() {
    DIR* dir = ::opendir("/lib/modules");
    if (dir == nullptr) return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string release = entry->d_name;
        if (release[0] == '.') continue;
        if (exists("/boot/vmlinuz-" + release) &&
            exists("/lib/modules/" + release + "/kernel/fs/reiserfs/reiserfs.ko") && release > found)
            found = release;
    }
    ::closedir(dir);
    return found;
}

std::string busybox_path() {
    for (const char* path : {"/bin/busybox", "/usr/bin/busybox"})
        if (exists(path)) return path;
    return {};
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string linux_guest_unavailable() {
    if (!have_program("qemu-system-x86_64")) return "qemu-system-x86 missing";
    if (!have_program("cpio")) return "cpio missing";
    if (guest_release().empty()) return "no kernel package with a ReiserFS module (linux-image-amd64)";
    const std::string busybox = busybox_path();
    std::string output;
    // ldd refuses a statically linked program.
    if (busybox.empty() || run_captured("ldd " + busybox, &output) == 0)
        return "busybox-static missing";
    return {};
}

std::string run_in_guest(const std::vector<std::string>& images, const std::string& script, std::string* output) {
    output->clear();
    const std::string release = guest_release();
    if (release.empty() || images.size() > 20) return "no guest";
    TempDir work;
    const std::string root = work.file("root");
    std::string failed;
    std::string command = "mkdir -p " + shell_quote(root) + "/bin " + shell_quote(root) + "/lib " +
                          shell_quote(root) + "/proc " + shell_quote(root) + "/sys " + shell_quote(root) + "/dev " +
                          shell_quote(root) + "/mnt && cp " + busybox_path() + " " + shell_quote(root) + "/bin/busybox";
    for (const char* module : kModules) {
        const std::string path = "/lib/modules/" + release + "/kernel/" + module + ".ko";
        if (exists(path)) command += " && cp " + path + " " + shell_quote(root) + "/lib/";
    }
    if (run_captured(command, &failed) != 0) return command + ": " + failed;

    const char last = static_cast<char>('a' + images.size());
    const std::string out_disk = std::string("/dev/vd") + last;
    {
        std::ofstream init(root + "/init");
        init << "#!/bin/busybox sh\n"
                "/bin/busybox --install -s /bin\n"
                "export PATH=/bin\n"
                "mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev\n"
                "for m in";
        for (const char* module : kModules) {
            const std::string name = module;
            init << ' ' << name.substr(name.rfind('/') + 1);
        }
        init << "; do [ -f /lib/$m.ko ] && insmod /lib/$m.ko; done\n"
                "n=0; while [ ! -b "
             << out_disk
             << " ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done\n"
                "sh /script.sh > /out.txt\n"
                "status=$?\n"
                "sync\n"
                "{ cat /out.txt; echo \"#guest-exit $status\"; } > "
             << out_disk
             << "\n"
                "sync\n"
                "poweroff -f\n";
    }
    {
        std::ofstream body(root + "/script.sh");
        body << manifest_shell() << "set -e\n" << script << "\n";
    }
    const std::string initrd = work.file("initrd.cpio");
    const std::string out_image = work.file("out.img");
    command = "chmod 755 " + shell_quote(root) + "/init && (cd " + shell_quote(root) +
              " && find . | cpio -o -H newc --quiet) > " + shell_quote(initrd) + " && truncate -s 64M " +
              shell_quote(out_image);
    if (run_captured(command, &failed) != 0) return command + ": " + failed;

    const std::string console = work.file("console.log");
    command = "timeout 900 qemu-system-x86_64 -nodefaults -no-reboot -display none -accel tcg -m 384 -smp 1"
              " -kernel /boot/vmlinuz-" +
              release + " -initrd " + shell_quote(initrd) +
              " -append 'console=ttyS0 panic=-1 loglevel=4 rdinit=/init' -serial file:" + shell_quote(console);
    for (const std::string& image : images)
        command += " -drive file=" + shell_quote(image) + ",format=raw,if=virtio,cache=writeback";
    command += " -drive file=" + shell_quote(out_image) + ",format=raw,if=virtio";
    const int status = run_captured(command, &failed);

    std::string text = slurp(out_image);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    const std::size_t mark = text.rfind("#guest-exit ");
    if (status != 0 || mark == std::string::npos)
        return "guest did not finish (qemu exited " + std::to_string(status) + "): " + failed + slurp(console);
    *output = text.substr(0, mark);
    if (text.compare(mark, 14, "#guest-exit 0\n") != 0)
        return "guest script failed: " + text.substr(mark) + slurp(console);
    return {};
}

}  // namespace wipertest
