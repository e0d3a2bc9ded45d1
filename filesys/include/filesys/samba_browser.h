#pragma once
// The program's model of the network: the networking state, the table of
// Ethernet interfaces, and the DHCP handler that keeps the table, the WINS
// server list and the name-server file up to date from the reports of the
// helper's DHCP clients. One object per program; building it starts nothing.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesys/interface_info.h"
#include "filesys/network_paths.h"
#include "runtime/mutex.h"
#include "runtime/thread.h"

namespace filesys {

// The key-value lines of one DHCP report.
using DhcpReport = std::map<std::string, std::string>;

class SambaBrowser {
public:
    struct WorkgroupInfo;
    struct HostInfo;
    struct ShareInfo;
    using InterfaceInfo = filesys::InterfaceInfo;

    // Networking states. Every network operation treats a state above 3 as
    // unusable; nothing leaves state 5.
    enum : std::int32_t {
        state_not_probed = 0,
        state_interfaces_found = 1,
        state_started = 2,       // socket, handler thread and DHCP clients up
        state_workgroups_loaded = 3,
        state_no_network = 4,    // reserved
        state_failed = 5,
    };

    explicit SambaBrowser(NetworkPaths paths = NetworkPaths::from_environment());
    virtual ~SambaBrowser();
    SambaBrowser(const SambaBrowser&) = delete;
    SambaBrowser& operator=(const SambaBrowser&) = delete;

    const NetworkPaths& network_paths() const { return paths_; }
    std::int32_t networking_state() const { return state.load(); }

    // True while the network can be used (states 1 to 3); the first call
    // reads the interface table. An empty table answers false.
    bool network_available();
    // A copy of the freshly read table (networking is started first); an
    // interface whose DHCP client holds no address shows dhcp false.
    void get_interfaces(InterfaceMap& out);
    // Applies static settings through the helper's "bound" and "deconfig",
    // only while networking runs. Entries with dhcp true, interfaces the
    // table does not know, interfaces holding a DHCP address and settings
    // equal to the current ones are left alone.
    void configure_interfaces(const InterfaceMap& desired);

    // Brings networking up once: the handler's socket and thread, and a
    // DHCP client for every interface of the table.
    void start_networking();
    // Sends SIGTERM to the interface's DHCP client named by its pid file
    // (only when the file passes the checks of signalable_pid_from_file);
    // the id signalled, or -1.
    pid_t stop_dhcp_client(const std::string& interface_name);
    // One line of a report: key "=" value, split at the first "="; a later
    // key replaces an earlier one; a line without "=" is ignored.
    static void parse_dhcp_line(std::string_view line, DhcpReport& report);

    // Reports read from accepted peers and acted on so far (refused peers
    // are not counted); for tests that wait for a report.
    std::uint64_t reports_read() const { return reports_read_.load(); }

protected:
    // Refreshes the table from the kernel's counter file; the caller holds
    // net_lock.
    void scan_interfaces();
    void parse_interface_line(std::string_view line);
    // Stops a running handler thread and starts a new one; true when it runs.
    bool start_dhcp_handler();
    // Wakes the handler thread and joins it.
    void stop_dhcp_handler();
    void dhcp_handler_loop();
    void apply_report(const DhcpReport& report, bool lease);
    // Stops the DHCP clients and the handler thread and closes the socket.
    void teardown_networking();

    // Guards the maps of the share browser and host_index.
    Processor::OwnedMutex browse_lock;
    std::atomic<std::int32_t> state{state_not_probed};
    // Guarded by net_lock.
    InterfaceMap interfaces;
    // Guarded by net_lock.
    std::vector<std::string> wins_servers;
    // Upper-cased name to its host record; null: looked up and not found.
    std::map<std::u16string, HostInfo*> host_index;
    // Serialises the probe, the start of networking and configure_interfaces.
    Processor::OwnedMutex start_lock;
    // Guards interfaces, wins_servers and the queries to the network at large.
    Processor::OwnedMutex net_lock;
    std::unique_ptr<Processor::Thread> handler_thread;
    int listen_socket = -1;

private:
    static int run_dhcp_handler(void* browser);

    NetworkPaths paths_;
    // Written to wake the handler thread when it must end; read by it.
    int wake_read_ = -1;
    int wake_write_ = -1;
    std::atomic<std::uint64_t> reports_read_{0};
};

}  // namespace filesys
