#pragma once
// A Linux guest for file systems this machine's kernel lacks (ReiserFS):
// Debian's packaged kernel boots under qemu (TCG) with a small initramfs of
// busybox-static that loads the drivers, runs one shell script and powers
// off. One boot serves a whole script, so tests keep their boots few.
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

}  // namespace wipertest
