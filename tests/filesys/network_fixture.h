#pragma once
// A network of the stand-in helper for the share browser and the network
// entry: one interface, and the office of the examples (the master browser
// FILESRV of workgroup OFFICE at 192.168.1.5, hosts FILESRV and "PC ONE",
// the share "public"). The manager is the installed one while it lives;
// its mount points go to the test's own folder.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filesys/mount/linux_mount_manager.h"
#include "standin_helper.h"

namespace nettest {

class NetworkFixture {
public:
    NetworkFixture();
    ~NetworkFixture();

    // The manager, made on first use with the helper's paths.
    LinuxMountManager& manager();
    // Destroys the manager (its shares are unmounted).
    void end_manager() { manager_.reset(); }

    const StandinHelper& helper() const { return helper_; }
    std::string mount_base() const { return helper_.dir().file("mnt"); }
    // The entries left under the mount base.
    std::vector<std::string> mount_base_entries() const;
    // How many times SUB was run so far.
    std::size_t runs_of(const std::string& sub) const { return helper_.calls_of(sub).size(); }

    // Sends a DHCP report and waits until the handler has read it.
    bool report(const std::vector<std::string>& lines);

private:
    StandinHelper helper_;
    std::unique_ptr<LinuxMountManager> manager_;
};

// Mount points of the machine below a folder (findmnt's view).
std::vector<std::string> mounts_below(const std::string& folder);
// The options findmnt shows for a mount point, or empty.
std::string mount_options(const std::string& target);

}  // namespace nettest
