// netdrv: runs the network code of the file-system layer against paths that
// a test chose: the helper program, the DHCP handler's socket, the
// name-server file, the pid-file folder and the interface counter file.
//
//   netdrv unescape TEXT
//   netdrv normalize TEXT...            netdrv normalize-list TEXT...
//   netdrv --helper PATH --socket PATH --resolv PATH --pid-dir DIR
//          --net-dev PATH COMMAND ...
//
// Every command but the first three refuses to run unless all five paths
// are given, so that nothing reaches the machine's own files.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filesys/address_lists.h"
#include "filesys/helper_process.h"
#include "filesys/helper_records.h"
#include "filesys/samba_browser.h"
#include "script_words.h"

namespace {

constexpr int exit_usage = 2;
// Given by wait-reports when its time runs out. In a script it shows as "= 11" and the script goes
// on; it does not become netdrv's exit code.
constexpr int code_timeout = 11;

const char usage_text[] =
    "usage: netdrv [PATHS] COMMAND ...\n"
    "  netdrv unescape TEXT            print TEXT with the helper's escapes decoded\n"
    "  netdrv normalize TEXT...        one normalised address per line\n"
    "  netdrv normalize-list TEXT...   the normalised list, one address per line\n"
    "The other commands need all of the PATHS:\n"
    "  --helper PATH --socket PATH --resolv PATH --pid-dir DIR --net-dev PATH\n"
    "(the network helper, the DHCP handler's socket, the name-server file, the\n"
    "folder of the DHCP clients' pid files and the interface counter file).\n"
    "  run SUB [ARG...]    run the helper; prints \"line \" and each output line,\n"
    "                      then \"exit N\" (N: the helper's exit code, -1 when it\n"
    "                      was ended by a signal)\n"
    "  start               start networking; prints \"state N\"\n"
    "  interfaces          one line per interface: NAME dhcp=0|1 ip= subnet=\n"
    "                      domain= routers= dns= wins= counters= (lists joined by\n"
    "                      commas)\n"
    "  configure NAME [KEY=VALUE...] [-- NAME ...]\n"
    "                      apply static settings (keys as interfaces prints them)\n"
    "  script FILE         run the commands of FILE (one a line, words split at\n"
    "                      blanks, \"double quotes\" keep blanks) on one browser,\n"
    "                      each followed by \"= N\"; a script also knows\n"
    "                      \"wait-reports N\" (wait up to 30 s until N reports were\n"
    "                      read, 11 otherwise), \"state\" and \"sleep MS\"\n"
    "Every command prints its result on standard output; netdrv exits with 2\n"
    "on a usage error, else with the command's code.\n";

// A caught signal makes a blocking read fail with EINTR, while SIG_IGN would discard it unnoticed;
// that is why the handler exists although it does nothing.
void ignore_signal(int) {}

// Returns the exit code so that main can return the call directly. Driver's command methods write
// ", -1" after the call: the comma drops the 2 and yields -1, which tells a usage error from a
// command's code.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "netdrv: %s\n%s", what.c_str(), usage_text);
    return exit_usage;
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& item : list) text += (text.empty() ? "" : ",") + item;
    return text;
}

std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    if (text.empty()) return items;
    for (;;) {
        auto comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// Runs commands on one browser, which keeps networking state, settings and the report count from
// one script line to the next. Results go to standard output; the return values carry just the
// code.
class Driver {
public:
    // Members are initialised in the order of their declaration, so paths_ is copied from the
    // parameter before browser_ moves it away. Swapping the two members would make paths_ a copy
    // of a moved-from object.
    explicit Driver(filesys::NetworkPaths paths) : paths_(paths), browser_(std::move(paths)) {}

    // The command's code, or -1 for a usage error (message printed).
    int run(const std::vector<std::string>& words, bool in_script) {
        if (words.empty()) return usage_error("no command"), -1;
        const std::string& command = words[0];
        std::vector<std::string> args(words.begin() + 1, words.end());
        if (command == "run") return run_helper(args);
        if (command == "start") {
            browser_.start_networking();
            return print_state();
        }
        if (command == "interfaces") return print_interfaces();
        if (command == "configure") return configure(args);
        // Outside a script these three fall through to the unknown-command error, as do
        // wait-reports and sleep with a wrong number of arguments.
        if (in_script && command == "state") return print_state();
        if (in_script && command == "wait-reports" && args.size() == 1) return wait_reports(args[0]);
        if (in_script && command == "sleep" && args.size() == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(args[0].c_str())));
            return 0;
        }
        return usage_error("unknown command " + command), -1;
    }

    // Runs the file line by line until its end or the first usage error, which gives 2 and leaves
    // the later lines unrun. A command's own code is printed and not returned, so a script with a
    // timed-out wait still gives 0.
    int script(const std::string& file) {
        std::ifstream in(file);
        if (!in) return usage_error("cannot read " + file);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> words = split_script_words(line);
            if (words.empty() || words[0][0] == '#') continue;
            int code = run(words, true);
            if (code < 0) return exit_usage;
            std::printf("= %d\n", code);
            std::fflush(stdout);
        }
        return 0;
    }

private:
    // The helper's exit code goes into the "exit" line; the command itself gives 0 even when the
    // helper failed. The words are passed as separate argv entries, with the helper's path as
    // argv[0].
    int run_helper(const std::vector<std::string>& args) {
        if (args.empty()) return usage_error("run needs a subcommand"), -1;
        std::vector<std::string> argv{paths_.helper};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t pid = filesys::spawn_helper(argv, [](std::string_view line) {
            std::fputs("line ", stdout);
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
        std::printf("exit %d\n", filesys::wait_helper(pid));
        std::fflush(stdout);
        return 0;
    }

    int print_state() {
        std::printf("state %d\n", browser_.networking_state());
        std::fflush(stdout);
        return 0;
    }

    int print_interfaces() {
        filesys::InterfaceMap table;
        browser_.get_interfaces(table);
        for (const auto& [name, info] : table) {
            std::string counters;
            for (auto value : info.counters) counters += (counters.empty() ? "" : ",") + std::to_string(value);
            std::printf("%s dhcp=%d ip=%s subnet=%s domain=%s routers=%s dns=%s wins=%s counters=%s\n",
                        name.c_str(), info.dhcp ? 1 : 0, info.ip.c_str(), info.subnet.c_str(), info.domain.c_str(),
                        joined(info.routers).c_str(), joined(info.dns).c_str(), joined(info.wins).c_str(),
                        counters.c_str());
        }
        std::fflush(stdout);
        return 0;
    }

    int configure(const std::vector<std::string>& args) {
        filesys::InterfaceMap desired;
        // Points into desired. It is set before the first KEY=VALUE is read because expect_name
        // starts out true.
        filesys::InterfaceInfo* current = nullptr;
        bool expect_name = true;
        for (const std::string& arg : args) {
            if (arg == "--") {
                expect_name = true;
                continue;
            }
            if (expect_name) {
                // Creates the entry, or finds it again when a name comes twice, in which case
                // later keys are added to the earlier ones.
                current = &desired[arg];
                expect_name = false;
                continue;
            }
            auto equals = arg.find('=');
            if (equals == std::string::npos) return usage_error("configure: not KEY=VALUE: " + arg), -1;
            std::string key = arg.substr(0, equals), value = arg.substr(equals + 1);
            if (key == "dhcp") current->dhcp = value == "1";
            else if (key == "ip") current->ip = value;
            else if (key == "subnet") current->subnet = value;
            else if (key == "domain") current->domain = value;
            else if (key == "routers") current->routers = split_commas(value);
            else if (key == "dns") current->dns = split_commas(value);
            else if (key == "wins") current->wins = split_commas(value);
            else return usage_error("configure: unknown key " + key), -1;
        }
        if (desired.empty()) return usage_error("configure needs an interface name"), -1;
        browser_.configure_interfaces(desired);
        return 0;
    }

    // The count is the browser's running total, not the reports since this call: a script waits
    // for 1, then for 2. Text that is no number counts as 0 and returns at once.
    int wait_reports(const std::string& count_text) {
        const std::uint64_t wanted = std::strtoull(count_text.c_str(), nullptr, 10);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (browser_.reports_read() < wanted) {
            if (std::chrono::steady_clock::now() > deadline) return code_timeout;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }

    filesys::NetworkPaths paths_;
    filesys::SambaBrowser browser_;
};

}  // namespace

int main(int argc, char** argv) {
    // The program's screen installs an empty SIGUSR1 handler without
    // SA_RESTART; so does the driver, so that tests can interrupt its reads.
    struct sigaction action {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    // Comes before any helper is started, since an uncaught SIGUSR1 would end the process.
    sigaction(SIGUSR1, &action, nullptr);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "unescape") {
        if (args.size() != 2) return usage_error("unescape takes one TEXT");
        std::string text = filesys::unescape_field(args[1]);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    if (!args.empty() && (args[0] == "normalize" || args[0] == "normalize-list")) {
        std::vector<std::string> list(args.begin() + 1, args.end());
        // Each text is normalised by itself and keeps its line, an empty one when the address is
        // bad; normalize-list drops bad and repeated addresses, so it can print fewer lines than
        // it got texts.
        if (args[0] == "normalize")
            for (std::string& text : list) filesys::normalize_address(text);
        else
            filesys::normalize_address_list(list);
        for (const std::string& text : list) std::printf("%s\n", text.c_str());
        return 0;
    }

    filesys::NetworkPaths paths;
    bool have[5] = {};
    std::size_t i = 0;
    // rfind with position 0 tests how the word begins. The loop stops at the first word without
    // "--", the command, so a later "--" such as configure's separator stays with the command.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
        if (i + 1 >= args.size()) return usage_error(args[i] + " needs a value");
        const std::string& value = args[i + 1];
        if (args[i] == "--helper") paths.helper = value, have[0] = true;
        else if (args[i] == "--socket") paths.dhcp_socket = value, have[1] = true;
        else if (args[i] == "--resolv") paths.resolv_conf = value, have[2] = true;
        else if (args[i] == "--pid-dir") paths.pid_dir = value, have[3] = true;
        else if (args[i] == "--net-dev") paths.net_dev = value, have[4] = true;
        else return usage_error("unknown option " + args[i]);
    }
    for (bool given : have)
        if (!given) return usage_error("all of --helper, --socket, --resolv, --pid-dir and --net-dev are needed");
    // i is at most args.size() here, since each step of 2 follows a check that i + 1 is a valid
    // index.
    std::vector<std::string> words(args.begin() + static_cast<long>(i), args.end());
    if (words.empty()) return usage_error("no command");

    Driver driver(paths);
    // Handled here and not in Driver::run, so "script" inside a script is an unknown command and
    // scripts do not nest.
    if (words[0] == "script") {
        if (words.size() != 2) return usage_error("script takes one FILE");
        return driver.script(words[1]);
    }
    int code = driver.run(words, false);
    return code < 0 ? exit_usage : code;
}
