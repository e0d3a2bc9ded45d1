#pragma once
// A stand-in for the network helper program, written into a test's own
// folder: a Python script that logs its argument vector, environment,
// inherited descriptors and standard input, prints what the test set for
// its subcommand and exits with the code the test set. Its "dhcp" starts a
// client that writes its pid file and reports the lease the test set;
// "bound" and "deconfig" report their environment to the DHCP socket, as
// the real helper does; "send" sends its arguments as a report; "mount"
// bind-mounts the fixture folder the test set (as root).
#include <chrono>
#include <string>
#include <vector>

#include "filesys/network_paths.h"
#include "temp_dir.h"

namespace nettest {

struct HelperCall {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<int> fds;
    std::string input;
    std::string cmdline;  // the helper's own /proc/self/cmdline
};

class StandinHelper {
public:
    StandinHelper();

    const wipertest::TempDir& dir() const { return dir_; }
    // Every path in the test's folder; the pid files go to run/.
    filesys::NetworkPaths paths() const;

    // What SUB prints (raw bytes), its exit code, and whether it ends
    // itself by SIGKILL after printing.
    void set_output(const std::string& sub, const std::string& bytes) const;
    void set_exit(const std::string& sub, int code) const;
    void set_killed(const std::string& sub) const;
    // SUB ("shares" or "mount") exits with 5 unless run with this user as
    // its last argument and the password line on its standard input.
    void set_login(const std::string& sub, const std::string& user, const std::string& password) const;
    // "mount" bind-mounts this folder on its directory when it succeeds.
    void set_bind_fixture(const std::string& directory) const;
    // SUB prints its output one line every ms milliseconds.
    void set_slow(const std::string& sub, int ms) const;
    // SUB waits, after printing, until released.
    void set_blocked(const std::string& sub) const;
    void release(const std::string& sub) const;
    // The report lines the DHCP client of the interface sends once its pid
    // file is written.
    void set_lease(const std::string& interface_name, const std::vector<std::string>& lines) const;
    // The client of the interface sends the first half of its lease before
    // its pid file is written, then pauses ms milliseconds in the middle of
    // the report while the start goes on, then sends the rest.
    void set_lease_pause(const std::string& interface_name, int ms) const;
    // The interface counter file.
    void write_net_dev(const std::string& text) const;

    // True once SUB has been started (within the timeout).
    bool wait_started(const std::string& sub, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Every logged run, in order. A DHCP client logs itself as a call with
    // the arguments "client" and the interface name.
    std::vector<HelperCall> calls() const;
    std::vector<HelperCall> calls_of(const std::string& sub) const;

    // The name-server file's contents ("<missing>" when absent).
    std::string resolv_conf() const;
    // A script that sends its arguments, one a line, to the socket:
    // python3 SENDER SOCKET LINE... An argument --pause=MS is no line: the
    // script pauses there for MS milliseconds in the middle of its report.
    std::string sender_path() const { return dir_.file("send.py"); }

private:
    void write_conf(const std::string& name, const std::string& bytes) const;

    wipertest::TempDir dir_;
};

// The bytes of a file, or nothing when it cannot be read.
std::string read_file(const std::string& path);

// True when the process is gone (or only a zombie is left).
bool process_gone(int pid);
// Waits up to the timeout for process_gone.
bool wait_gone(int pid, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace nettest
