/*
 * Keeps the table of Ethernet interfaces and applies wanted settings to it. Scanning the device
 * file adds entries and renews their counters, while addresses are changed by running the helper
 * and waiting for its report. The table is guarded by net_lock, and start_lock covers changes of
 * state; where both are needed, start_lock is taken first. The first call of network_available
 * does the probe that moves the state on from state_not_probed.
 */
#include "filesys/samba_browser.h"

#include <fcntl.h>

#include <cstdio>

#include "filesys/address_lists.h"
#include "filesys/helper_commands.h"
#include "filesys/helper_process.h"

namespace filesys {

namespace {

// Ethernet interfaces: "eth..." and the "en..." names that current systems
// give Ethernet devices.
bool is_ethernet_name(std::string_view name) {
    return name.substr(0, 3) == "eth" || name.substr(0, 2) == "en";
}

bool same_interface_settings(const InterfaceInfo& a, const InterfaceInfo& b) {
    // The dhcp flag and the counters are not compared. Lists must match in order too.
    return a.ip == b.ip && a.subnet == b.subnet && a.domain == b.domain && a.routers == b.routers &&
           a.dns == b.dns && a.wins == b.wins;
}

}  // namespace

void SambaBrowser::scan_interfaces() {
    // The callers hold net_lock. read_lines closes the descriptor. An interface that has gone from
    // the file keeps its entry, since lines only add or update.
    int fd = ::open(paths_.net_dev.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    read_lines(fd, [this](std::string_view line) { parse_interface_line(line); });
}

void SambaBrowser::parse_interface_line(std::string_view line) {
    // The last colon ends the name, so an alias such as eth0:1 stays whole.
    auto colon = line.rfind(':');
    if (colon == std::string_view::npos) return;
    auto start = line.find_first_not_of(" \t\n\v\f\r");
    if (start >= colon) return;
    std::string_view name = line.substr(start, colon - start);
    if (!is_ethernet_name(name)) return;
    // A known interface keeps its address settings here; only its counters are renewed.
    InterfaceInfo& info = interfaces[std::string(name)];
    info.counters.fill(0);
    const std::string numbers(line.substr(colon + 1));
    const char* position = numbers.c_str();
    for (std::uint64_t& counter : info.counters) {
        unsigned long long value = 0;
        int used = 0;
        // %n stores the characters consumed, blanks included, and does not count in the result.
        // From " 12 7" the first pass takes 12 and moves on by 3. Counters without a number stay
        // zero.
        if (std::sscanf(position, "%llu%n", &value, &used) != 1) break;
        counter = value;
        position += used;
    }
}

bool SambaBrowser::network_available() {
    if (state.load() == state_not_probed) {
        Processor::MutexLock start(start_lock.get());
        // Another thread may have finished the probe while this one waited for the lock.
        if (state.load() == state_not_probed) {
            bool found;
            {
                Processor::MutexLock net(net_lock.get());
                scan_interfaces();
                found = !interfaces.empty();
            }
            state.store(found ? state_interfaces_found : state_failed);
        }
    }
    std::int32_t now = state.load();
    // This needs the state constants to stay in numeric order, with the usable states between
    // these two.
    return now >= state_interfaces_found && now <= state_workgroups_loaded;
}

void SambaBrowser::get_interfaces(InterfaceMap& out) {
    start_networking();
    {
        Processor::MutexLock net(net_lock.get());
        scan_interfaces();
        out = interfaces;
    }
    // Changes only the caller's copy, so no lock is needed. An interface still without an address
    // is then not skipped as a DHCP one if the copy is passed to configure_interfaces.
    for (auto& [name, info] : out)
        if (info.ip.empty()) info.dhcp = false;
}

void SambaBrowser::configure_interfaces(const InterfaceMap& desired) {
    Processor::MutexLock start(start_lock.get());
    std::int32_t now = state.load();
    if (now != state_started && now != state_workgroups_loaded) return;
    bool changed = false;
    for (const auto& [name, wanted] : desired) {
        if (wanted.dhcp) continue;  // left to its DHCP client
        InterfaceInfo settings = wanted;
        normalize_address(settings.ip);
        // No address means deconfiguring. The other fields are cleared so that an interface that
        // already has no settings compares equal below and is skipped.
        if (settings.ip.empty()) {
            settings.subnet.clear();
            settings.domain.clear();
            settings.routers.clear();
            settings.dns.clear();
            settings.wins.clear();
        } else {
            normalize_address(settings.subnet);
            auto blank = settings.domain.find_first_of(" \t\n\v\f\r");
            if (blank != std::string::npos) settings.domain.resize(blank);
            normalize_address_list(settings.routers);
            normalize_address_list(settings.dns);
            normalize_address_list(settings.wins);
        }
        {
            Processor::MutexLock net(net_lock.get());
            auto found = interfaces.find(name);
            if (found == interfaces.end()) continue;
            InterfaceInfo& current = found->second;
            // An address obtained by DHCP is never replaced.
            if (current.dhcp && !current.ip.empty()) continue;
            // This comes before the client is stopped, so a DHCP client still waiting for an
            // address keeps running when nothing new is wanted.
            if (same_interface_settings(settings, current)) continue;
            if (current.dhcp) {
                stop_dhcp_client(name);
                current.dhcp = false;
            }
        }
        changed = true;
        // The table learns the settings from the helper's own report, which
        // the handler thread may apply while the helper still runs.
        run_helper(settings.ip.empty() ? deconfig_command(paths_.helper, name)
                                       : bound_command(paths_.helper, name, settings));
    }
    // The running handler is kept (it may be reading a client's report);
    // only one that has ended is started again.
    if (changed && !start_dhcp_handler()) state.store(state_failed);
}

}  // namespace filesys
