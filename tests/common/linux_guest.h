#pragma once
// A Linux guest for file systems this machine's kernel lacks (ReiserFS):
// Debian's packaged kernel boots under qemu (TCG) with a small initramfs of
// busybox-static that loads the drivers, runs one shell script and powers
// off. One boot serves a whole script, so tests keep their boots few. A
// boot may also carry a program with its libraries and a screen (qemu's
// standard VGA under the kernel's VESA framebuffer) that the test drives
// through qemu's QMP socket while the script runs.
#include <functional>
#include <string>
#include <vector>

namespace wipertest {

// Why no guest can be booted here (qemu, the kernel package with its
// ReiserFS module, or busybox-static missing), or "".
std::string linux_guest_unavailable();

// Why this build's tests boot no guest, or "". The guest tests run in one
// build only, the one configured with WIPER_GUEST_TESTS (the
// AddressSanitizer build): what they check between the boots is our code,
// and each boot costs minutes of emulation. WIPER_GUEST=1 (or 0) in the
// environment runs them (or not) in any build.
std::string guest_tests_elsewhere();

// Boots the guest with the images as /dev/vda, /dev/vdb, ... (read-write),
// runs the shell script (busybox sh, working folder /, `manifest DIR` of
// volume_manifest.h defined, /mnt free for mount points) and powers off.
// `output` receives what the script printed on standard output; what it
// prints on standard error goes to the guest's console. Empty when the
// guest ran the script and it exited 0, else what went wrong with the
// guest's console. A boot that outlasts its limit (WIPER_GUEST_TIMEOUT
// seconds, 900 unless set) fails so, with how long qemu itself ran.
std::string run_in_guest(const std::vector<std::string>& images, const std::string& script, std::string* output);

// Why no guest with a screen can be booted here (qemu, busybox-static, or a
// kernel package whose kernel has the VESA framebuffer and its console
// built in), or "".
std::string screen_guest_unavailable();

// What the host reaches of a guest while it runs.
struct GuestLink {
    std::string qmp;      // qemu's QMP socket
    std::string console;  // the file the guest's serial console goes to
    int pid = 0;          // qemu's process (under `timeout`)
};

// What a boot takes beyond the images and the script.
struct GuestBoot {
    // Host files copied into the initramfs under their own paths (a
    // program, its libraries from ldd, its data).
    std::vector<std::string> files;
    // Loaded after the disk drivers: paths in the kernel's module tree
    // without ".ko"; a module that is missing is skipped.
    std::vector<std::string> modules;
    // Not 0: qemu's standard VGA, with the kernel's VESA framebuffer in
    // this mode (the kernel's `vga=`) behind the text consoles.
    int vesa_mode = 0;
    // Called while the guest runs; "" or what went wrong, which stops the
    // guest and fails the boot.
    std::function<std::string(const GuestLink&)> drive;
};

// run_in_guest with more on board and a hand on the guest while it runs.
std::string run_in_guest(const std::vector<std::string>& images, const std::string& script, std::string* output,
                         const GuestBoot& boot);

}  // namespace wipertest
