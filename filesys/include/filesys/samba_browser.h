#pragma once
// The program's model of the network: the workgroups, hosts and shares of
// the network neighbourhood, filled on demand through the helper program,
// the shares it mounted, the networking state, the table of Ethernet
// interfaces, and the DHCP handler that keeps the table, the WINS server
// list and the name-server file up to date from the reports of the helper's
// DHCP clients. One object per program; building it starts nothing.
//
// Records are never removed before the browser ends, so pointers to them
// stay valid. Locks, outside in: start_lock, net_lock, browse_lock; a host's
// lock, browse_lock. A host's lock and net_lock are never held together.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesys/helper_commands.h"
#include "filesys/interface_info.h"
#include "filesys/network_paths.h"
#include "filesys/report_connections.h"
#include "filesys/secret_bytes.h"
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
    // Unmounts the shares, then stops networking.
    virtual ~SambaBrowser();
    SambaBrowser(const SambaBrowser&) = delete;
    SambaBrowser& operator=(const SambaBrowser&) = delete;

    const NetworkPaths& network_paths() const { return paths_; }
    // Only before the network is first used.
    void set_network_paths(NetworkPaths paths) { paths_ = std::move(paths); }

    // Records are kept under the key of their name, its upper case in the
    // root locale: two names that differ only in case share one record.
    static std::u16string name_key(const std::u16string& name);

    // Listings; file_error values: 0, 7 (no record, network unusable), 11
    // (host not reachable, helper missing or failed), 15 (declined at the
    // prompt). A listing whose helper runs all failed is no empty network:
    // it answers 11 and is asked for again next time.
    int load_workgroups();
    int load_hosts(WorkgroupInfo* workgroup);
    int load_shares(HostInfo* host);
    // Lookups in the maps only.
    WorkgroupInfo* find_workgroup(const std::u16string& name);
    HostInfo* find_host(const std::u16string& name, WorkgroupInfo* workgroup);
    ShareInfo* find_share(HostInfo* host, const std::u16string& name);
    // Asks the network when the maps and the index do not know the name; a
    // name not found is not asked for again until the next DHCP report
    // (unless no helper run answered at all).
    HostInfo* lookup_host(const std::u16string& name, WorkgroupInfo* workgroup);
    bool resolve_address(HostInfo* host);
    // The first host of the answer; answered (when given) is set when the
    // helper ran to a usable end.
    HostInfo* run_resolve(const std::string* server, const std::string& name8, bool* answered = nullptr);

    // Mounts the share (once) on a new directory under the mount base and
    // restricts it to nosuid, nodev and noexec; the error as for load_shares.
    int mount_share(HostInfo* host, const std::u16string& share, std::u16string& mount_point);
    // Replaces the host's credentials (a null host is ignored). Every copy
    // of the password it makes is overwritten before it is let go.
    void set_credentials(HostInfo* host, std::u16string_view user, std::u16string_view password);
    // Asked when a server denied access: true once new credentials are on
    // the host and the operation should be tried again. Called with no lock
    // held; the browser itself gives up at once.
    virtual bool prompt_credentials(HostInfo* host, const std::u16string& share);

    // The line handlers of the helper's output; a host record answers
    // whether it was taken.
    void parse_browse_record(std::string_view line, HostInfo** slot);
    bool parse_host_record(std::string_view line, HostInfo* master);
    void parse_share_record(std::string_view line, HostInfo* host);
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
    // The report of one connection's lines, each through parse_dhcp_line.
    static DhcpReport parse_dhcp_report(const ReportLines& lines);

    // Reports read from accepted peers and acted on so far (refused peers
    // are not counted); for tests that wait for a report.
    std::uint64_t reports_read() const { return reports_read_.load(); }

protected:
    // The DHCP handler's silence limit and report bound; changed only
    // before networking starts.
    ReportLimits report_limits_;

    // The workgroup of a raw name, added when new; none when the name does
    // not convert. The caller holds browse_lock.
    WorkgroupInfo* get_workgroup(const std::string& name8);
    // Runs "shares" or "mount" for a host: without credentials on the first
    // round or when the host has none (then, on a denial, with them at
    // once), else only with them. The caller holds the host's lock.
    using HostCommandMaker = std::function<HelperCommand(const HelperCredentials*)>;
    int run_with_credentials(HostInfo* host, bool first_round, const HostCommandMaker& make,
                             const LineHandler& handler);
    // Where share directories are made.
    virtual std::string share_mount_base() { return "/mnt"; }
    // Unmounts every mounted share; removes the directories that are no
    // longer mount points.
    void unmount_shares();

    // Refreshes the table from the kernel's counter file; the caller holds
    // net_lock.
    void scan_interfaces();
    void parse_interface_line(std::string_view line);
    // Starts the handler thread unless one runs; a thread that ended on its
    // own (a broken socket, a terminate request) is joined and replaced.
    // True when a thread runs. A running thread is never replaced: that
    // could cut off a report a client is still sending.
    bool start_dhcp_handler();
    // Wakes the handler thread and joins it; reports already sent are
    // taken, one still being sent then is cut off. Only the end of
    // networking does this.
    void stop_dhcp_handler();
    void dhcp_handler_loop();
    void apply_report(const DhcpReport& report, bool lease);
    // Stops the DHCP clients and the handler thread and closes the socket.
    void teardown_networking();

    // Guarded by browse_lock, as are the maps inside the records and the
    // record fields the parsers write.
    std::map<std::u16string, WorkgroupInfo> workgroups;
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
    // Set by the handler thread as it ends.
    std::atomic<bool> handler_ended_{false};
    std::atomic<std::uint64_t> reports_read_{0};
};

struct SambaBrowser::ShareInfo {
    std::u16string name;
    std::string name8;  // the raw name, as the helper printed it
    std::u16string comment;
    // Empty while not mounted; plain ASCII.
    std::u16string mount_point;
};

struct SambaBrowser::HostInfo {
    enum : std::int32_t { not_master = 0, master_unasked = 1, master_asked = 2 };

    std::u16string name;
    std::string name8;
    std::u16string comment;
    std::string address;  // dotted IPv4; empty while unknown
    // Credentials: user under the host's lock and browse_lock, the bytes
    // under the host's lock.
    std::u16string user;
    std::string user8;
    SecretBytes password8;
    std::int32_t master_state = not_master;
    std::atomic<bool> shares_loaded{false};
    std::map<std::u16string, ShareInfo> shares;
    // The master browser through whose list the host was first seen.
    HostInfo* master = nullptr;
    // None until the record is first filled.
    WorkgroupInfo* workgroup = nullptr;
    // Serialises the share listing and the mounting of this host.
    std::unique_ptr<Processor::OwnedMutex> lock;
};

struct SambaBrowser::WorkgroupInfo {
    std::u16string name;
    std::string name8;
    std::map<std::u16string, HostInfo> hosts;
};

}  // namespace filesys
