/*
 * Builds a fake network helper out of files in one temporary folder and reads back what its runs
 * recorded. The setters write small files under conf/, which the embedded Python script reads on
 * each run, so a setting must be written before the run reaches the step that reads it. The script
 * appends each run to a shared log, then leaves a started marker, and calls() parses that log into
 * records. The DHCP client that the script forks outlives the run that started it, which is why
 * the process-polling functions are here too.
 */
#include "standin_helper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "filesys/helper_records.h"

namespace nettest {

namespace {

// Standard input is read to its end before anything is logged, so a caller that keeps the pipe
// open holds the run there. After that come the log record, the started marker, the subcommand's
// own work, the login check, output, block, kill and exit code. For "dhcp" a twice-forked client
// writes its pid to a .new file and renames it, so a reader never sees it half written; the
// starting process waits up to 1000 times 10 ms for that file. With a pause set, a lease of 5
// lines goes out as 2 lines, then 3.
const char standin_script[] = R"PY(#!/usr/bin/python3 -IS
import os, socket, sys, time, signal

BASE = %BASE%
LOG = os.path.join(BASE, 'log')
CONF = os.path.join(BASE, 'conf')
SOCKET = os.path.join(BASE, 'dhcp_handler')

def esc(data):
    return ''.join('\\x%02x' % b if b == 0x5c or b < 0x20 or b >= 0x7f else chr(b) for b in data)

def open_fds():
    fds = []
    for fd in range(1024):
        try:
            os.fstat(fd)
            fds.append(fd)
        except OSError:
            pass
    return fds

def conf(name):
    try:
        with open(os.path.join(CONF, name), 'rb') as f:
            return f.read()
    except OSError:
        return None

def log(args, env, fds, data):
    try:
        with open('/proc/self/cmdline', 'rb') as f:
            cmdline = f.read()
    except OSError:
        cmdline = b''
    lines = ['call'] + ['arg ' + esc(a) for a in args] + ['env ' + esc(e) for e in env]
    lines += ['cmdline ' + esc(cmdline)]
    lines += ['fd %d' % fd for fd in fds] + ['stdin ' + esc(data), 'end']
    fd = os.open(LOG, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    os.write(fd, ('\n'.join(lines) + '\n').encode('latin-1'))
    os.close(fd)

def send(lines):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(SOCKET)
    s.sendall(b''.join(line + b'\n' for line in lines))
    s.close()

fds = open_fds()
args = [os.fsencode(a) for a in sys.argv]
with open('/proc/self/environ', 'rb') as f:
    env = [e for e in f.read().split(b'\0') if e]
data = sys.stdin.buffer.read()
sub = args[1].decode('latin-1') if len(args) > 1 else ''
log(args, env, fds, data)
open(os.path.join(CONF, 'started.' + sub), 'w').close()

if sub == 'dhcp':
    iface = args[args.index(b'-i') + 1].decode('latin-1')
    pidfile = args[args.index(b'-p') + 1].decode('latin-1')
    child = os.fork()
    if child == 0:
        os.setsid()
        if os.fork() != 0:
            os._exit(0)
        log([b'client', iface.encode('latin-1')], [], open_fds(), b'')
        lease = conf('lease.' + iface)
        pause = conf('pause.' + iface)
        report = None
        if lease is not None and pause is not None:
            # Half the report goes out before the client is in the
            # background; the rest follows after the pause.
            lines = lease.splitlines()
            half = len(lines) // 2
            report = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            report.connect(SOCKET)
            report.sendall(b''.join(line + b'\n' for line in lines[:half]))
            time.sleep(0.2)
        with open(pidfile + '.new', 'w') as f:
            f.write('%d\n' % os.getpid())
        os.chmod(pidfile + '.new', 0o644)
        os.rename(pidfile + '.new', pidfile)
        if report is not None:
            time.sleep(int(pause) / 1000.0)
            report.sendall(b''.join(line + b'\n' for line in lines[half:]))
            report.close()
        elif lease is not None:
            send(lease.splitlines())
        while True:
            time.sleep(3600)
    os.waitpid(child, 0)
    for _ in range(1000):
        if os.path.exists(pidfile):
            break
        time.sleep(0.01)
elif sub in ('bound', 'deconfig'):
    values = dict(e.split(b'=', 1) for e in env if b'=' in e)
    lines = [b'request=' + args[1], b'interface=' + values.get(b'interface', b'')]
    if sub == 'bound':
        for key in (b'ip', b'subnet', b'domain', b'router', b'dns', b'wins'):
            lines.append(key + b'=' + values.get(key, b''))
    send(lines)
elif sub == 'send':
    send(args[2:])

login = conf('login.' + sub)
if login is not None:
    user, password = login.split(b'\n', 1)
    plain = 4 if sub == 'shares' else 6
    if len(args) != plain + 1 or args[plain] != user or data != password + b'\n':
        sys.exit(5)

out = conf('out.' + sub) or b''
slow = conf('slow.' + sub)
if slow:
    for line in out.splitlines(keepends=True):
        sys.stdout.buffer.write(line)
        sys.stdout.buffer.flush()
        time.sleep(int(slow) / 1000.0)
else:
    sys.stdout.buffer.write(out)
    sys.stdout.buffer.flush()
if conf('block.' + sub) is not None:
    while not os.path.exists(os.path.join(CONF, 'release.' + sub)):
        time.sleep(0.01)
if conf('kill.' + sub) is not None:
    os.kill(os.getpid(), signal.SIGKILL)
code = conf('exit.' + sub)
code = int(code) if code else 0
fixture = conf('bind')
if sub == 'mount' and code == 0 and fixture is not None:
    import subprocess
    if subprocess.call(['mount', '--bind', fixture.decode(), args[5].decode()]) != 0:
        code = 32
sys.exit(code)
)PY";

// Lines are collected and sent in one go at each pause and at the end, all on one connection. The
// arguments A --pause=50 B send "A", wait 50 ms and then send "B", so the receiver sees a report
// that stops midway without the connection closing.
const char sender_script[] = R"PY(import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
lines = []
for a in sys.argv[2:]:
    if a.startswith('--pause='):
        s.sendall(b''.join(lines))
        lines = []
        time.sleep(int(a[8:]) / 1000.0)
    else:
        lines.append(a.encode() + b'\n')
s.sendall(b''.join(lines))
s.close()
)PY";

// The stream closes on return, so the whole text is in the file before the caller's next step. Old
// contents are replaced, not appended to.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Gives a single-quoted Python literal, its quotes included. Quotes and backslashes get a
// backslash in front, so a'b becomes 'a\'b' and a folder name cannot end the literal early.
std::string python_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return quoted + "'";
}

}  // namespace

StandinHelper::StandinHelper() {
    std::string script = standin_script;
    // 6 is the length of %BASE%. The placeholder stands bare in the script because python_quote
    // brings the quotes.
    script.replace(script.find("%BASE%"), 6, python_quote(dir_.path()));
    write_text(dir_.file("qsamba"), script);
    // The stream creates the file without execute permission, and the helper is started as a
    // program through its #! line. The sender script needs no such step, as it is handed to
    // python3.
    chmod(dir_.file("qsamba").c_str(), 0755);
    write_text(sender_path(), sender_script);
    // Both folders must exist before use: write_conf opens files inside conf/ and a file stream
    // does not create folders, and the script puts its started markers there as well.
    mkdir(dir_.file("conf").c_str(), 0755);
    mkdir(dir_.file("run").c_str(), 0755);
}

// The socket name must stay equal to the script's SOCKET, since the script finds it from its own
// base folder and not from these paths. Only the helper and the run folder exist after
// construction; net_dev appears with write_net_dev.
filesys::NetworkPaths StandinHelper::paths() const {
    filesys::NetworkPaths paths;
    paths.helper = dir_.file("qsamba");
    paths.dhcp_socket = dir_.file("dhcp_handler");
    paths.resolv_conf = dir_.file("resolv.conf");
    paths.pid_dir = dir_.file("run");
    paths.net_dev = dir_.file("net_dev");
    return paths;
}

// The name is the contract with the script: a setting, a dot, then the subcommand or interface, as
// in "exit.mount". The file stays, so a setting holds for later runs too until it is overwritten.
void StandinHelper::write_conf(const std::string& name, const std::string& bytes) const {
    write_text(dir_.file("conf/" + name), bytes);
}

void StandinHelper::set_output(const std::string& sub, const std::string& bytes) const { write_conf("out." + sub, bytes); }
// Without this file the code is 0. A failed login ends the run with 5 before this file is read,
// and a code other than 0 keeps "mount" from binding the fixture.
void StandinHelper::set_exit(const std::string& sub, int code) const { write_conf("exit." + sub, std::to_string(code)); }
// The script splits at the first newline, so the user name must not hold one. It also checks the
// argument count: the user must be argument 4 for "shares" and 6 otherwise, with nothing after it.
void StandinHelper::set_login(const std::string& sub, const std::string& user, const std::string& password) const {
    write_conf("login." + sub, user + "\n" + password);
}
// The bind goes onto argument 5 of the "mount" run. If the bind itself fails, the run exits with
// 32.
void StandinHelper::set_bind_fixture(const std::string& directory) const { write_conf("bind", directory); }
// The file is empty because the script only asks whether it exists. The kill comes after any
// block, so a subcommand with both set dies only once released.
void StandinHelper::set_killed(const std::string& sub) const { write_conf("kill." + sub, ""); }
// The wait follows each line, the last one included: 3 lines at 100 ms take about 300 ms.
void StandinHelper::set_slow(const std::string& sub, int ms) const { write_conf("slow." + sub, std::to_string(ms)); }
void StandinHelper::set_blocked(const std::string& sub) const { write_conf("block." + sub, ""); }
// The release file stays in place, so later runs of the same subcommand pass their block without
// waiting.
void StandinHelper::release(const std::string& sub) const { write_conf("release." + sub, ""); }

// An empty list still writes a file, and the client then connects and closes without sending a
// line. With no file at all it does not connect.
void StandinHelper::set_lease(const std::string& interface_name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_conf("lease." + interface_name, text);
}

// Has an effect only together with a lease for the same interface, since the script needs both
// files to split the report.
void StandinHelper::set_lease_pause(const std::string& interface_name, int ms) const {
    write_conf("pause." + interface_name, std::to_string(ms));
}

void StandinHelper::write_net_dev(const std::string& text) const { write_text(dir_.file("net_dev"), text); }

// The script leaves the marker after its log record, so on true calls() already holds that run.
// The marker is per subcommand and stays, so it cannot tell a second run from the first. The file
// is checked before the clock, so even a zero timeout looks once.
bool StandinHelper::wait_started(const std::string& sub, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (access(dir_.file("conf/started." + sub).c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A "call" line opens a record and the prefixed lines after it fill that record. The script
// escapes control bytes and backslashes, so a newline inside an argument cannot pass for a new log
// line. With no log yet the result is empty.
std::vector<HelperCall> StandinHelper::calls() const {
    std::vector<HelperCall> calls;
    std::istringstream log(read_file(dir_.file("log")));
    std::string line;
    while (std::getline(log, line)) {
        if (line == "call") {
            calls.emplace_back();
        } else if (calls.empty() || line == "end") {
            continue;
        } else if (line.rfind("arg ", 0) == 0) {
            calls.back().args.push_back(filesys::unescape_field(line.substr(4)));
        } else if (line.rfind("env ", 0) == 0) {
            calls.back().env.push_back(filesys::unescape_field(line.substr(4)));
        } else if (line.rfind("fd ", 0) == 0) {
            calls.back().fds.push_back(std::stoi(line.substr(3)));
        } else if (line.rfind("cmdline ", 0) == 0) {
            calls.back().cmdline = filesys::unescape_field(line.substr(8));
        } else if (line.rfind("stdin ", 0) == 0) {
            calls.back().input = filesys::unescape_field(line.substr(6));
        }
    }
    return calls;
}

// Argument 0 is the program, so the subcommand is argument 1. A DHCP client's record has "client"
// in place 0 and the interface in place 1, so it is found by interface name.
std::vector<HelperCall> StandinHelper::calls_of(const std::string& sub) const {
    std::vector<HelperCall> found;
    for (HelperCall& call : calls())
        if (call.args.size() > 1 && call.args[1] == sub) found.push_back(std::move(call));
    return found;
}

std::string StandinHelper::resolv_conf() const {
    if (access(dir_.file("resolv.conf").c_str(), F_OK) != 0) return "<missing>";
    return read_file(dir_.file("resolv.conf"));
}

// Reads to the end of the stream instead of asking for a size first, which matters for /proc
// files, whose reported size is 0. A missing file and an empty one both give an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool process_gone(int pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // spaces or parentheses. Searching from the end finds the true close: in "42 (a) b) Z 1" the
    // letter two places past the last one is Z, a zombie.
    auto name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'Z';
}

// Polls instead of calling waitpid because the process need not be the caller's child; the DHCP
// client, forked twice, is not.
bool wait_gone(int pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!process_gone(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace nettest
