#include "linux_guest.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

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

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A kernel with a screen has the VESA framebuffer, the text consoles and
// their framebuffer console built in: nothing to load for them.
bool has_screen(const std::string& release) {
    const std::string config = slurp("/boot/config-" + release);
    for (const char* option : {"CONFIG_VT=y", "CONFIG_FB_VESA=y", "CONFIG_FRAMEBUFFER_CONSOLE=y"})
        if (config.find(std::string("\n") + option + "\n") == std::string::npos) return false;
    return true;
}

// The release of an installed kernel with its image and its ReiserFS
// module, or with `screen` its screen.
std::string guest_release(bool screen = false) {
    DIR* dir = ::opendir("/lib/modules");
    if (dir == nullptr) return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string release = entry->d_name;
        if (release[0] == '.') continue;
        const bool fits = screen ? has_screen(release)
                                 : exists("/lib/modules/" + release + "/kernel/fs/reiserfs/reiserfs.ko");
        if (exists("/boot/vmlinuz-" + release) && fits && release > found) found = release;
    }
    ::closedir(dir);
    return found;
}

std::string busybox_path() {
    for (const char* path : {"/bin/busybox", "/usr/bin/busybox"})
        if (exists(path)) return path;
    return {};
}

// Seconds a boot may take in all, unless the environment says otherwise.
constexpr int kDefaultLimit = 900;
constexpr const char* kLimitVariable = "WIPER_GUEST_TIMEOUT";
// The guest's own limit comes this much earlier, so that its report of
// blocked tasks reaches the console.
constexpr int kGuestMargin = 60;
constexpr int kHungTaskSeconds = 300;

int guest_limit_seconds() {
    const char* text = std::getenv(kLimitVariable);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : kDefaultLimit;
}

// The kernel's words for a VESA mode, or none.
std::string screen_option(int vesa_mode) {
    if (vesa_mode == 0) return {};
    char text[24];
    std::snprintf(text, sizeof text, " vga=0x%x", static_cast<unsigned>(vesa_mode));
    return text;
}

// Starts the command in the background: its process, or -1.
pid_t spawn(const std::string& command, const std::string& log) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string line = "exec " + command + " > " + shell_quote(log) + " 2>&1";
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The exit status of the command run by `spawn`, as run_captured gives it.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

std::string screen_guest_unavailable() {
    if (!have_program("qemu-system-x86_64")) return "qemu-system-x86 missing";
    if (!have_program("cpio")) return "cpio missing";
    if (guest_release(true).empty())
        return "no kernel package whose kernel has the VESA framebuffer and its console built in (linux-image-amd64)";
    const std::string busybox = busybox_path();
    std::string output;
    if (busybox.empty() || run_captured("ldd " + busybox, &output) == 0) return "busybox-static missing";
    return {};
}

std::string guest_tests_elsewhere() {
    const char* chosen = std::getenv("WIPER_GUEST");
#ifdef WIPER_GUEST_TESTS
    const bool here = chosen == nullptr || std::string(chosen) != "0";
#else
    const bool here = chosen != nullptr && std::string(chosen) == "1";
#endif
    return here ? std::string() : "guest tests run in the build configured with WIPER_GUEST_TESTS (build-asan/); WIPER_GUEST=1 runs them here";
}

std::string run_in_guest(const std::vector<std::string>& images, const std::string& script, std::string* output) {
    return run_in_guest(images, script, output, GuestBoot{});
}

std::string run_in_guest(const std::vector<std::string>& images, const std::string& script, std::string* output,
                         const GuestBoot& boot) {
    output->clear();
    const int limit = guest_limit_seconds();
    const int guest_limit = limit > 2 * kGuestMargin ? limit - kGuestMargin : limit / 2;
    const std::string release = guest_release(boot.vesa_mode != 0);
    if (release.empty() || images.size() > 20) return "no guest";
    TempDir work;
    const std::string root = work.file("root");
    std::string failed;
    std::string command = "mkdir -p " + shell_quote(root) + "/bin " + shell_quote(root) + "/lib " +
                          shell_quote(root) + "/proc " + shell_quote(root) + "/sys " + shell_quote(root) + "/dev " +
                          shell_quote(root) + "/mnt && cp " + busybox_path() + " " + shell_quote(root) + "/bin/busybox";
    std::vector<std::string> modules(std::begin(kModules), std::end(kModules));
    modules.insert(modules.end(), boot.modules.begin(), boot.modules.end());
    for (const std::string& module : modules) {
        const std::string path = "/lib/modules/" + release + "/kernel/" + module + ".ko";
        if (exists(path)) command += " && cp " + path + " " + shell_quote(root) + "/lib/";
    }
    for (const std::string& file : boot.files) command += " && cp -L --parents " + shell_quote(file) + " " + shell_quote(root);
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
        for (const std::string& name : modules) init << ' ' << name.substr(name.rfind('/') + 1);
        // A guest that outlives its limit shows its blocked tasks on the
        // console and powers off before the host gives up on it; a task
        // blocked for minutes panics the kernel at once with its stack.
        init << "; do [ -f /lib/$m.ko ] && insmod /lib/$m.ko; done\n"
                "echo 1 > /proc/sys/kernel/sysrq; echo 1 > /proc/sys/kernel/hung_task_panic\n"
                "echo " << kHungTaskSeconds << " > /proc/sys/kernel/hung_task_timeout_secs\n"
                "( sleep " << guest_limit << "; echo 'guest: time is up'; echo w > /proc/sysrq-trigger; dmesg; "
                "poweroff -f ) > /dev/console 2>&1 &\n"
                "n=0; while [ ! -b "
             << out_disk
             << " ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                "echo \"guest: script starts at $(cut -d' ' -f1 /proc/uptime) s\" > /dev/console\n"
                "sh /script.sh > /out.txt 2> /dev/console\n"
                "status=$?\n"
                "echo \"guest: script exits $status at $(cut -d' ' -f1 /proc/uptime) s\" > /dev/console\n"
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

    // On a starved machine the boot's check of the timer interrupt can fail
    // and panic the guest (no_timer_check). Each flush the guest's file
    // system sends would be an fdatasync of the image, queued behind the
    // host's other writes, with the guest's task blocked all the while; the
    // host reads the images back through its page cache, so cache=unsafe
    // drops the flushes.
    const std::string console = work.file("console.log");
    // The files unpack from the initramfs into the guest's memory, and a
    // program among them runs there.
    long long memory = 384;
    for (const std::string& file : boot.files) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) memory += 2 * st.st_size / (1 << 20);
    }
    command = "timeout -k 10 " + std::to_string(limit) +
              " qemu-system-x86_64 -nodefaults -no-reboot -display none -accel tcg -m " + std::to_string(memory) +
              " -smp 1"
              " -kernel /boot/vmlinuz-" +
              release + " -initrd " + shell_quote(initrd) +
              " -append 'console=ttyS0 panic=-1 loglevel=4 no_timer_check rdinit=/init" + screen_option(boot.vesa_mode) +
              "' -serial file:" + shell_quote(console);
    const std::string qmp = work.file("qmp");
    if (boot.vesa_mode != 0) command += " -vga std";
    if (boot.drive) command += " -qmp unix:" + shell_quote(qmp) + ",server=on,wait=off";
    for (const std::string& image : images)
        command += " -drive file=" + shell_quote(image) + ",format=raw,if=virtio,cache=unsafe";
    command += " -drive file=" + shell_quote(out_image) + ",format=raw,if=virtio,cache=unsafe";
    const auto started = std::chrono::steady_clock::now();
    rusage before {};
    getrusage(RUSAGE_CHILDREN, &before);
    int status = 0;
    std::string drove;
    if (boot.drive) {
        const std::string log = work.file("qemu.log");
        const pid_t pid = spawn(command, log);
        if (pid < 0) return "cannot start qemu";
        drove = boot.drive(GuestLink{qmp, console, static_cast<int>(pid)});
        if (!drove.empty()) ::kill(pid, SIGTERM);
        status = reap(pid);
        failed = slurp(log);
    } else {
        status = run_captured(command, &failed);
    }
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto cpu = [](const rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    // Emulation's pace follows the machine's load: the two times tell a
    // slow guest from a stuck one.
    char times[160];
    std::snprintf(times, sizeof times, "%.0f s, of which qemu ran %.0f s; limit %d s (%s)",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                  cpu(after) - cpu(before), limit, kLimitVariable);

    if (!drove.empty()) return drove + " (after " + times + ")\nguest console:\n" + slurp(console);
    std::string text = slurp(out_image);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    const std::size_t mark = text.rfind("#guest-exit ");
    if (status != 0 || mark == std::string::npos)
        return "guest did not finish (qemu exited " + std::to_string(status) + " after " + times + "): " + failed +
               "\nguest console:\n" + slurp(console);
    *output = text.substr(0, mark);
    if (text.compare(mark, 14, "#guest-exit 0\n") != 0)
        return "guest script failed: " + text.substr(mark) + slurp(console);
    return {};
}

}  // namespace wipertest
