#pragma once
// One Ethernet interface of the network interface table: what the DHCP
// handler learned for it, whether a DHCP client was started for it, and its
// sixteen traffic counters.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace filesys {

struct InterfaceInfo {
    // A DHCP client was started for the interface.
    bool dhcp = false;
    // Dotted IPv4 texts; empty when the interface has none.
    std::string ip;
    std::string subnet;
    std::string domain;
    std::vector<std::string> routers;
    std::vector<std::string> dns;
    std::vector<std::string> wins;
    // The interface's line of the kernel's counter table, in its order:
    // received bytes, packets, errors, dropped, FIFO errors, frame errors,
    // compressed, multicast; transmitted bytes, packets, errors, dropped,
    // FIFO errors, collisions, carrier errors, compressed.
    std::array<std::uint64_t, 16> counters{};
};

// Interface name (bytes, compared byte by byte) to its record.
using InterfaceMap = std::map<std::string, InterfaceInfo>;

}  // namespace filesys
