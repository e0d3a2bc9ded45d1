#pragma once
// Where the network code meets the machine: the helper program, the DHCP
// handler's socket, the name-server file, the folder of the DHCP clients' pid
// files and the kernel's interface counters. Tests point every one of them at
// a folder of their own.
#include <string>

namespace filesys {

struct NetworkPaths {
    std::string helper = "/bin/qsamba";
    std::string dhcp_socket = "/tmp/dhcp_handler";
    std::string resolv_conf = "/etc/resolv.conf";
    std::string pid_dir = "/var/run";
    std::string net_dev = "/proc/net/dev";

    // The defaults, each replaced by its environment variable when that is
    // set and not empty: WIPER_NET_HELPER, WIPER_DHCP_SOCKET,
    // WIPER_RESOLV_CONF, WIPER_PID_DIR, WIPER_NET_DEV.
    static NetworkPaths from_environment();
    // No paths at all: no interface table can be read, so the network is
    // never usable and nothing is run or written.
    static NetworkPaths offline() { return {"", "", "", "", ""}; }

    // The pid file of the DHCP client of one interface.
    std::string pid_file_name(const std::string& interface_name) const;
};

}  // namespace filesys
