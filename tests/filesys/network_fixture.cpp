#include "network_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <thread>

#include "filesys/mount/mount_platform.h"
#include "temp_dir.h"

namespace nettest {

NetworkFixture::NetworkFixture() {
    helper_.write_net_dev("Inter-|   Receive\n face |bytes\n  eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
    helper_.set_output("masters", "192.168.1.5 FILESRV OFFICE M\n");
    // The blank in "PC ONE" is written as \x20, since plain blanks separate the fields.
    helper_.set_output("hosts", "FILESRV OFFICE File server\nPC\\x20ONE OFFICE \n");
    helper_.set_output("shares", "public Public files\n");
    mkdir(mount_base().c_str(), 0755);
    auto platform = std::make_unique<MountPlatform>();
    platform->floppy_names = {helper_.dir().file("nofloppy0"), helper_.dir().file("nofloppy1")};
    platform->cdrom_dir = helper_.dir().file("nocdroms");
    platform->mount_base = mount_base();
    set_mount_platform(std::move(platform));
}

NetworkFixture::~NetworkFixture() {
    // Goes first, so that the shares are unmounted while the platform with this mount base is
    // still installed.
    manager_.reset();
    set_mount_platform(nullptr);
}

LinuxMountManager& NetworkFixture::manager() {
    if (!manager_) manager_ = std::make_unique<LinuxMountManager>(helper_.paths());
    return *manager_;
}

std::vector<std::string> NetworkFixture::mount_base_entries() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(mount_base().c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

bool NetworkFixture::report(const std::vector<std::string>& lines) {
    // Taken before sending; a count read afterwards could already include the report, and the wait
    // would run into its limit.
    const std::uint64_t before = manager().reports_read();
    std::string command = "/usr/bin/python3 " + wipertest::shell_quote(helper_.sender_path()) + " " +
                          wipertest::shell_quote(helper_.paths().dhcp_socket);
    for (const std::string& line : lines) command += " " + wipertest::shell_quote(line);
    wipertest::run_command(command + " 2>/dev/null");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (manager().reports_read() <= before) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> mounts_below(const std::string& folder) {
    std::string out;
    wipertest::run_captured("findmnt -rn -o TARGET", &out);
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        // The added slash keeps out the folder itself and its siblings: for "/t/mnt" it takes
        // "/t/mnt/a" but not "/t/mnt2".
        if (line.rfind(folder + "/", 0) == 0) found.push_back(line);
        at = end + 1;
    }
    return found;
}

std::string mount_options(const std::string& target) {
    std::string out;
    if (wipertest::run_captured("findmnt -rn -o OPTIONS --mountpoint " + wipertest::shell_quote(target), &out) != 0)
        return {};
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace nettest
