/*
 * Collects the paths used for networking, letting non-empty environment variables replace the
 * defaults that NetworkPaths starts with.
 */
#include "filesys/network_paths.h"

#include <cstdlib>

namespace filesys {

namespace {

void override_from(const char* variable, std::string& value) {
    const char* text = std::getenv(variable);
    if (text != nullptr && *text != '\0') value = text;
}

}  // namespace

NetworkPaths NetworkPaths::from_environment() {
    NetworkPaths paths;
    override_from("WIPER_NET_HELPER", paths.helper);
    override_from("WIPER_DHCP_SOCKET", paths.dhcp_socket);
    override_from("WIPER_RESOLV_CONF", paths.resolv_conf);
    override_from("WIPER_PID_DIR", paths.pid_dir);
    override_from("WIPER_NET_DEV", paths.net_dev);
    return paths;
}

std::string NetworkPaths::pid_file_name(const std::string& interface_name) const {
    // With pid_dir "/run", interface eth0 gives "/run/dhcp_eth0.pid".
    return pid_dir + "/dhcp_" + interface_name + ".pid";
}

}  // namespace filesys
