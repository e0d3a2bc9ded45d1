#include "filesys/samba_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "filesys/address_lists.h"
#include "filesys/helper_commands.h"
#include "filesys/helper_process.h"
#include "filesys/name_server_file.h"
#include "filesys/pid_file.h"
#include "filesys/report_connections.h"
#include "runtime/trace.h"

namespace filesys {

namespace {

constexpr int dhcp_backlog = 16;
// How long accept rests when descriptors run short.
constexpr std::chrono::milliseconds kAcceptPause{100};

constexpr std::uint32_t kTraceFacility = 4;
constexpr std::uint32_t kTraceSocketRefused = 1;

// The DHCP clients report to a fixed path, usually in a folder every user
// may write to. Whatever another user left there (a socket of their own,
// a symbolic link) is refused rather than removed or used, and the socket
// is made with no room for anyone to take its place.
class ListeningSocket {
public:
    // The listening descriptor, or -1 with why() telling the reason.
    int open(const std::string& path);
    const std::string& why() const { return why_; }

private:
    int refuse(const std::string& path, const char* reason, int fd = -1) {
        if (fd >= 0) ::close(fd);
        why_ = "The DHCP handler's socket " + path + " " + reason + "; networking stays off.";
        return -1;
    }

    std::string why_;
};

int ListeningSocket::open(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return refuse(path, "is no usable socket path");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const uid_t self = geteuid();

    // In a folder others may write to without the sticky bit, anyone could
    // swap the socket for their own after it was made.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return refuse(path, "has no folder");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return refuse(path, "lies in a folder other users may change");

    // Only a file of the program's own user (left by an earlier run) is
    // removed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return refuse(path, "is a symbolic link");
        if (st.st_uid != self) return refuse(path, "belongs to another user");
        if (S_ISDIR(st.st_mode)) return refuse(path, "is a folder");
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return refuse(path, "cannot be removed");
    } else if (errno != ENOENT) {
        return refuse(path, "cannot be examined");
    }

    // Non-blocking, so that accept never waits for a connection that went
    // away between poll and accept.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return refuse(path, "cannot be created");
    // The mode of the socket's inode is the one its file gets at bind, so
    // no other user can connect from the first moment on.
    ::fchmod(fd, 0600);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return refuse(path, errno == EADDRINUSE ? "was taken by another process" : "cannot be bound", fd);
    // bind never follows a link, but check what the path now names before
    // anyone may connect: nobody can connect before listen.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != self)
        return refuse(path, "was replaced while it was made", fd);
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(path.c_str(), 0600) != 0)
        return refuse(path, "cannot be made private", fd);
    if (::listen(fd, dhcp_backlog) != 0) return refuse(path, "cannot listen", fd);
    return fd;
}

bool peer_is_trusted(int connection) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return false;
    return peer.uid == 0 || peer.uid == geteuid();
}

// Errors of accept that a later call may not see again.
bool accept_error_is_transient(int error) {
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED ||
           error == EPROTO;
}

// Errors of accept that clear once resources are freed: retried after a pause.
bool accept_error_is_shortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

std::string report_value(const DhcpReport& report, const char* key) {
    auto found = report.find(key);
    return found == report.end() ? std::string() : found->second;
}

}  // namespace

void SambaBrowser::parse_dhcp_line(std::string_view line, DhcpReport& report) {
    auto equals = line.find('=');
    if (equals == std::string_view::npos) return;
    report[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
}

DhcpReport SambaBrowser::parse_dhcp_report(const ReportLines& lines) {
    DhcpReport report;
    for (const std::string& line : lines) parse_dhcp_line(line, report);
    return report;
}

void SambaBrowser::start_networking() {
    if (state.load() > state_interfaces_found) return;
    if (!network_available()) return;
    Processor::MutexLock start(start_lock.get());
    if (state.load() > state_interfaces_found) return;

    ListeningSocket socket;
    listen_socket = socket.open(paths_.dhcp_socket);
    if (listen_socket < 0) Processor::trace(4, kTraceFacility, kTraceSocketRefused, socket.why().c_str());
    if (listen_socket < 0 || !start_dhcp_handler()) {
        state.store(state_failed);
        return;
    }
    // The handler runs already, so a client that gets a lease at once is heard.
    std::vector<std::string> names;
    {
        Processor::MutexLock net(net_lock.get());
        for (const auto& [name, info] : interfaces) names.push_back(name);
    }
    std::vector<pid_t> started;
    for (const std::string& name : names) {
        HelperCommand command = dhcp_command(paths_.helper, name, paths_.pid_file_name(name));
        pid_t pid = spawn_helper(command.arguments, {});
        if (pid == -1) continue;
        started.push_back(pid);
        Processor::MutexLock net(net_lock.get());
        interfaces[name].dhcp = true;
    }
    for (pid_t pid : started) wait_helper(pid);
    // The thread that runs already keeps running: a client may be in the
    // middle of its report now, and replacing the thread would cut it off.
    state.store(start_dhcp_handler() ? state_started : state_failed);
}

bool SambaBrowser::start_dhcp_handler() {
    if (handler_thread) {
        if (!handler_ended_.load()) return true;
        handler_thread->Join();
        handler_thread.reset();
    }
    if (wake_read_ < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        wake_read_ = fds[0];
        wake_write_ = fds[1];
    }
    handler_ended_.store(false);
    auto thread = Processor::Thread::Create();
    if (!thread || thread->Start(&SambaBrowser::run_dhcp_handler, this) != 0) return false;
    handler_thread = std::move(thread);
    return true;
}

void SambaBrowser::stop_dhcp_handler() {
    if (!handler_thread) return;
    // A byte in a pipe wakes the thread whatever state the socket is in; a
    // full pipe already holds a wake-up.
    ssize_t written;
    do {
        written = ::write(wake_write_, "x", 1);
    } while (written < 0 && errno == EINTR);
    handler_thread->Join();
    handler_thread.reset();
    char drain[64];
    while (::read(wake_read_, drain, sizeof drain) > 0) {
    }
}

int SambaBrowser::run_dhcp_handler(void* browser) {
    auto* self = static_cast<SambaBrowser*>(browser);
    self->dhcp_handler_loop();
    self->handler_ended_.store(true);
    return 0;
}

void SambaBrowser::dhcp_handler_loop() {
    using Clock = ReportConnections::Clock;
    // Clients are read side by side: one that connects and sends nothing,
    // or pauses in the middle of its report, holds up no other.
    ReportConnections connections(report_limits_);
    // Acted on in the order the reports end; false after a terminate.
    auto take = [this](std::vector<ReportLines>& finished) {
        bool go_on = true;
        for (const ReportLines& lines : finished) {
            const DhcpReport report = parse_dhcp_report(lines);
            const std::string request = report_value(report, "request");
            if (request == "bound" || request == "renew")
                apply_report(report, true);
            else if (request == "deconfig")
                apply_report(report, false);
            reports_read_.fetch_add(1);
            if (request == "terminate") {
                go_on = false;
                break;
            }
        }
        finished.clear();
        return go_on;
    };
    std::vector<ReportLines> finished;
    std::vector<pollfd> fds;
    Clock::time_point accept_again{};  // after a shortage of descriptors
    for (;;) {
        const Clock::time_point now = Clock::now();
        const bool accepting = !connections.full() && now >= accept_again;
        fds.assign({{wake_read_, POLLIN, 0}, {accepting ? listen_socket : -1, POLLIN, 0}});
        connections.poll_entries(fds);
        int timeout = connections.next_timeout_ms(now);
        if (now < accept_again) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(accept_again - now).count();
            if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
        }
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) {
            // What peers already sent is still taken; a report still being
            // sent now is cut off: networking ends.
            connections.drain(finished);
            take(finished);
            return;
        }
        connections.read_ready(fds.data() + 2, Clock::now(), finished);
        if (!take(finished)) return;
        connections.drop_silent(Clock::now());
        if ((fds[1].revents & POLLIN) == 0) {
            if (fds[1].revents != 0) return;  // the socket broke
            continue;
        }
        int connection = accept4(listen_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            int error = errno;
            if (accept_error_is_transient(error)) continue;
            if (!accept_error_is_shortage(error)) return;
            accept_again = Clock::now() + kAcceptPause;
            continue;
        }
        // Reports are taken only from the program's own user or root; any
        // other peer is closed unread, whatever it would send.
        if (!peer_is_trusted(connection)) {
            ::close(connection);
            continue;
        }
        connections.add(connection, Clock::now());
    }
}

void SambaBrowser::apply_report(const DhcpReport& report, bool lease) {
    Processor::MutexLock net(net_lock.get());
    auto found = interfaces.find(report_value(report, "interface"));
    if (found == interfaces.end()) return;
    InterfaceInfo& info = found->second;
    if (lease) {
        info.ip = report_value(report, "ip");
        info.subnet = report_value(report, "subnet");
        info.domain = report_value(report, "domain");
        // Lists only grow with leases; a release empties them.
        add_words(info.routers, report_value(report, "router"));
        add_words(info.dns, report_value(report, "dns"));
        add_words(info.wins, report_value(report, "wins"));
    } else {
        info.ip.clear();
        info.subnet.clear();
        info.domain.clear();
        info.routers.clear();
        info.dns.clear();
        info.wins.clear();
    }
    {
        Processor::MutexLock browse(browse_lock.get());
        // Names not found before may be found on the changed network.
        std::erase_if(host_index, [](const auto& entry) { return entry.second == nullptr; });
        std::int32_t loaded = state_workgroups_loaded;
        state.compare_exchange_strong(loaded, state_started);
    }
    wins_servers.clear();
    std::vector<std::string> search_domains;
    std::vector<std::string> name_servers;
    for (const auto& [name, each] : interfaces) {
        if (!each.domain.empty()) add_unique(search_domains, each.domain);
        for (const std::string& server : each.dns) add_unique(name_servers, server);
        for (const std::string& server : each.wins) add_unique(wins_servers, server);
    }
    write_name_server_file(paths_.resolv_conf, name_servers, search_domains);
}

pid_t SambaBrowser::stop_dhcp_client(const std::string& interface_name) {
    pid_t pid = signalable_pid_from_file(paths_.pid_file_name(interface_name));
    if (pid == -1 || ::kill(pid, SIGTERM) != 0) return -1;
    return pid;
}

void SambaBrowser::teardown_networking() {
    std::vector<std::string> running;
    {
        Processor::MutexLock net(net_lock.get());
        for (const auto& [name, info] : interfaces)
            if (info.dhcp) running.push_back(name);
    }
    std::vector<pid_t> stopped;
    for (const std::string& name : running) {
        pid_t pid = stop_dhcp_client(name);
        if (pid != -1) stopped.push_back(pid);
    }
    // A client that is not the program's child is not waited for.
    for (pid_t pid : stopped) wait_helper(pid);
    stop_dhcp_handler();
    if (listen_socket >= 0) ::close(listen_socket);
    listen_socket = -1;
    // The socket's file stays; the next start removes it before binding.
    if (wake_read_ >= 0) ::close(wake_read_);
    if (wake_write_ >= 0) ::close(wake_write_);
    wake_read_ = wake_write_ = -1;
}

}  // namespace filesys
