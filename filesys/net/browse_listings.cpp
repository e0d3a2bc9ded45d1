// The share browser's listings and look-ups: workgroups from the master
// browsers, a workgroup's hosts, a host's shares, and single hosts by name.
#include "filesys/helper_commands.h"
#include "filesys/samba_browser.h"
#include "runtime/file_name_codec.h"

namespace filesys {

namespace {

constexpr int kMastersRuns = 8;
constexpr std::size_t kRawNameBytes = 255;
constexpr int kExitAccessDenied = 5;

// A name in the default code page, at most 255 bytes; false when it does
// not convert or is empty.
bool raw_browse_name(const std::u16string& name, std::string& out) {
    char buffer[kRawNameBytes + 1];
    std::size_t length = name.empty() ? 0 : to_local_text(buffer, kRawNameBytes, name);
    if (length == 0) return false;
    out.assign(buffer, length);
    return true;
}

// A helper run that ended in failure without giving anything usable: the
// helper is missing, was killed, or could not reach the network. That is
// no empty network, and the listing is asked for again next time.
bool helper_run_failed(int code, bool gave_records) { return code != 0 && !gave_records; }

}  // namespace

// Returns 0 once a listing is done, 7 when the state is past state_workgroups_loaded, and 11 when
// no run of the helper gave an answer.
int SambaBrowser::load_workgroups() {
    std::int32_t now = state.load();
    if (now == state_workgroups_loaded) return 0;
    if (now > state_workgroups_loaded) return 7;
    // start_networking takes start_lock and then net_lock itself, so it has to run before net_lock
    // is taken below.
    start_networking();
    if (state.load() > state_workgroups_loaded) return 7;
    Processor::MutexLock net(net_lock.get());
    // Another thread may have finished the listing while this one waited for net_lock.
    if (state.load() == state_workgroups_loaded) return 0;
    HostInfo* found = nullptr;
    bool answered = false;
    // Runs again until a record is kept. A run that exits with 0 and no record still counts as an
    // answer, so exits 1, 0, 1 and so on without records end as a loaded, empty network.
    for (int run = 0; run < kMastersRuns && found == nullptr; ++run) {
        const int code =
            run_helper(masters_command(paths_.helper), [&](std::string_view line) { parse_browse_record(line, &found); });
        answered = answered || !helper_run_failed(code, found != nullptr);
    }
    if (!answered) return 11;
    std::int32_t started = state_started;
    // Only state_started advances. If start_networking returned early because no network was
    // available, the state stays lower and the next call asks again.
    state.compare_exchange_strong(started, state_workgroups_loaded);
    return 0;
}

// Asks each master browser of the workgroup that was not asked yet for its hosts. A master that
// failed stays unasked, so a later call comes back to it alone.
int SambaBrowser::load_hosts(WorkgroupInfo* workgroup) {
    if (workgroup == nullptr) return 7;
    {
        Processor::MutexLock browse(browse_lock.get());
        bool unasked = false, asked = false;
        for (const auto& [key, host] : workgroup->hosts) {
            unasked = unasked || host.master_state == HostInfo::master_unasked;
            asked = asked || host.master_state == HostInfo::master_asked;
        }
        // Done only when some master was asked and none is waiting; a workgroup with no known
        // master goes on to the search below.
        if (!unasked && asked) return 0;
    }
    Processor::MutexLock net(net_lock.get());
    bool failed = false, answered = false;
    // Hosts are added to the map only by parsers under net_lock, which this
    // thread holds, and a map keeps its iterators while records are added.
    auto ask_masters = [&] {
        // Tells whether a master is known at all, asked or not; false sends the caller to look for
        // one by the workgroup's name.
        bool seen = false;
        for (auto it = workgroup->hosts.begin(); it != workgroup->hosts.end(); ++it) {
            HostInfo& host = it->second;
            std::string address, name8;
            {
                // Held only to copy the fields: parse_host_record takes browse_lock for its
                // records while the helper runs.
                Processor::MutexLock browse(browse_lock.get());
                if (host.master_state == HostInfo::master_asked) seen = true;
                if (host.master_state != HostInfo::master_unasked) continue;
                seen = true;
                address = host.address;
                name8 = host.name8;
            }
            bool taken = false;
            const int code = run_helper(hosts_command(paths_.helper, address, name8), [&](std::string_view line) {
                // The parser stands before the "||" so that it runs for each line; the other way
                // round, the first record taken would stop the rest from being parsed.
                taken = parse_host_record(line, &host) || taken;
            });
            if (helper_run_failed(code, taken)) {
                // Stays unasked, so the next listing asks it again.
                failed = true;
                continue;
            }
            answered = true;
            Processor::MutexLock browse(browse_lock.get());
            host.master_state = HostInfo::master_asked;
        }
        return seen;
    };
    if (!ask_masters()) {
        std::string name8;
        {
            Processor::MutexLock browse(browse_lock.get());
            name8 = workgroup->name8;
        }
        HostInfo* named = nullptr;
        const int code = run_helper(master_command(paths_.helper, name8),
                                    [&](std::string_view line) { parse_browse_record(line, &named); });
        if (helper_run_failed(code, named != nullptr))
            failed = true;
        else
            answered = true;
        // An 'M' record from the run above marks its host master_unasked, so this second pass
        // finds it and asks it.
        ask_masters();
    }
    // A partial answer is a success: one master failing and another answering gives 0. Neither
    // flag is set when another thread asked the masters during the wait for net_lock, which is 0
    // as well.
    return failed && !answered ? 11 : 0;
}

int SambaBrowser::run_with_credentials(HostInfo* host, bool first_round, const HostCommandMaker& make,
                                       const LineHandler& handler) {
    HelperCredentials credentials{host->user8, host->password8};
    const bool has_credentials = !credentials.user8.empty() || !credentials.password8.empty();
    // The first round tries without credentials and repeats with the stored ones only on exit code
    // 5. Later rounds go straight to the credentials, if there are any.
    if (first_round || !has_credentials) {
        int code = run_helper(make(nullptr), handler);
        if (code != kExitAccessDenied || !has_credentials) return code;
    }
    return run_helper(make(&credentials), handler);
}

int SambaBrowser::load_shares(HostInfo* host) {
    if (host == nullptr || host->lock == nullptr) return 7;
    if (host->shares_loaded.load()) return 0;
    // Takes net_lock, so it is called before the host's own lock is held.
    if (!resolve_address(host)) return 11;
    std::string address, name8;
    {
        Processor::MutexLock browse(browse_lock.get());
        address = host->address;
        name8 = host->name8;
    }
    for (bool first = true;; first = false) {
        {
            Processor::MutexLock host_lock(host->lock->get());
            // Checked again under the host's lock, as another thread may have listed the shares
            // meanwhile.
            if (host->shares_loaded.load()) return 0;
            const int code = run_with_credentials(
                host, first,
                [&](const HelperCredentials* credentials) {
                    return shares_command(paths_.helper, address, name8, credentials);
                },
                [&](std::string_view line) { parse_share_record(line, host); });
            // Only exit code 0 marks the shares loaded. Records of a run that failed later stay in
            // the map, and the next listing overwrites them by key.
            if (code == 0) {
                host->shares_loaded.store(true);
                return 0;
            }
            if (code != kExitAccessDenied) return 11;
        }
        // Reached only after a denied run, with the host's lock released. True starts another
        // round, false ends with 15.
        if (!prompt_credentials(host, u"")) return 15;
    }
}

// Supplies nothing, so with this body a denied listing ends after its first round.
bool SambaBrowser::prompt_credentials(HostInfo*, const std::u16string&) { return false; }

SambaBrowser::WorkgroupInfo* SambaBrowser::find_workgroup(const std::u16string& name) {
    // name_key upper-cases the name, so the look-up ignores case.
    const std::u16string key = name_key(name);
    Processor::MutexLock browse(browse_lock.get());
    auto found = workgroups.find(key);
    return found == workgroups.end() ? nullptr : &found->second;
}

SambaBrowser::ShareInfo* SambaBrowser::find_share(HostInfo* host, const std::u16string& name) {
    if (host == nullptr) return nullptr;
    const std::u16string key = name_key(name);
    Processor::MutexLock browse(browse_lock.get());
    auto found = host->shares.find(key);
    return found == host->shares.end() ? nullptr : &found->second;
}

SambaBrowser::HostInfo* SambaBrowser::find_host(const std::u16string& name, WorkgroupInfo* workgroup) {
    const std::u16string key = name_key(name);
    Processor::MutexLock browse(browse_lock.get());
    if (workgroup != nullptr) {
        auto found = workgroup->hosts.find(key);
        if (found != workgroup->hosts.end()) return &found->second;
    }
    // The index holds the first host of a name from whatever workgroup, so the answer may lie
    // outside the one given. A name remembered as unknown has a null entry and reads like a miss.
    auto indexed = host_index.find(key);
    return indexed == host_index.end() ? nullptr : indexed->second;
}

// Looks in the records first, as find_host does, and then asks the network: each WINS server, a
// query without a server, and last a status query.
SambaBrowser::HostInfo* SambaBrowser::lookup_host(const std::u16string& name, WorkgroupInfo* workgroup) {
    const std::u16string key = name_key(name);
    {
        Processor::MutexLock browse(browse_lock.get());
        if (workgroup != nullptr) {
            auto found = workgroup->hosts.find(key);
            if (found != workgroup->hosts.end()) return &found->second;
        }
        auto indexed = host_index.find(key);
        // A null entry ends the look-up here without network traffic, until apply_report drops
        // such entries.
        if (indexed != host_index.end()) return indexed->second;
    }
    start_networking();
    if (state.load() > state_workgroups_loaded) return nullptr;
    std::string name8;
    if (!raw_browse_name(name, name8)) return nullptr;
    Processor::MutexLock net(net_lock.get());
    {
        // The name may have been found, or remembered as unknown, while this thread waited for
        // net_lock.
        Processor::MutexLock browse(browse_lock.get());
        auto indexed = host_index.find(key);
        if (indexed != host_index.end()) return indexed->second;
    }
    bool answered = false;
    // apply_report rebuilds wins_servers under net_lock, so it is read only with that lock held.
    const std::vector<std::string> servers = wins_servers;
    for (const std::string& server : servers)
        if (HostInfo* host = run_resolve(&server, name8, &answered)) return host;
    if (HostInfo* host = run_resolve(nullptr, name8, &answered)) return host;
    HostInfo* found = nullptr;
    const int code = run_helper(status_command(paths_.helper, name8),
                                [&](std::string_view line) { parse_browse_record(line, &found); });
    if (found != nullptr) return found;
    // Only a name the network was asked for and did not know is remembered.
    if (!answered && helper_run_failed(code, false)) return nullptr;
    Processor::MutexLock browse(browse_lock.get());
    // net_lock is still held, so apply_report cannot drop the null entries between the queries and
    // this store and leave a stale one behind.
    host_index.try_emplace(key, nullptr);
    return nullptr;
}

bool SambaBrowser::resolve_address(HostInfo* host) {
    if (host == nullptr) return false;
    std::string name8;
    // Besides testing the address it fills name8, which the queries below need; the first call
    // must therefore come before them.
    auto known = [&] {
        Processor::MutexLock browse(browse_lock.get());
        name8 = host->name8;
        return !host->address.empty();
    };
    if (known()) return true;
    Processor::MutexLock net(net_lock.get());
    const std::vector<std::string> servers = wins_servers;
    for (const std::string& server : servers) {
        if (known()) break;
        run_resolve(&server, name8);
    }
    if (!known()) run_resolve(nullptr, name8);
    std::string master_address;
    {
        Processor::MutexLock browse(browse_lock.get());
        // A host learned from a master's list has no address of its own at first; that master is
        // the last one asked about it.
        if (host->master != nullptr) master_address = host->master->address;
    }
    if (!known() && !master_address.empty()) run_resolve(&master_address, name8);
    // Decided by this host's own address, not by what run_resolve returned: the record it found
    // may belong to another host.
    return known();
}

// Called with net_lock held. Returns the host of the first record kept, or null.
SambaBrowser::HostInfo* SambaBrowser::run_resolve(const std::string* server, const std::string& name8,
                                                  bool* answered) {
    HostInfo* found = nullptr;
    const int code = run_helper(resolve_command(paths_.helper, server, name8),
                                [&](std::string_view line) { parse_browse_record(line, &found); });
    // Only ever set to true, so one flag can gather the outcome of several runs.
    if (answered != nullptr && !helper_run_failed(code, found != nullptr)) *answered = true;
    return found;
}

}  // namespace filesys
