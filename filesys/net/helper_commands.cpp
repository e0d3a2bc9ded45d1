/*
 * Builds the command lines for the network helper program and runs them. A HelperCommand holds
 * arguments starting with the helper's path, an optional environment and optional text for
 * standard input. The builders start no process; run_helper hands the three parts to spawn_helper
 * and gets the exit code from wait_helper. Without an environment part the helper inherits the
 * program's own.
 */
#include "filesys/helper_commands.h"

#include <cstdlib>

namespace filesys {

namespace {

void add_credentials(HelperCommand& command, const HelperCredentials* credentials) {
    // With both strings empty, neither an argument nor input is added. A password without a user
    // name still pushes the empty name as the last argument.
    if (credentials == nullptr || (credentials->user8.empty() && credentials->password8.empty())) return;
    // The password goes only to standard input, never into an argument or
    // the environment, where other processes could read it.
    command.arguments.push_back(credentials->user8);
    command.input.emplace(credentials->password8);
    command.input->append("\n");
}

std::string own_setting_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return std::string(value != nullptr && *value != '\0' ? value : fallback);
}

std::string joined_by_blanks(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

std::vector<std::string> interface_environment(const std::string& interface_name) {
    // This list replaces the inherited environment as a whole, so HOME and PATH have to be copied
    // in or the helper would run without them.
    return {"HOME=" + own_setting_or("HOME", "/"),
            "PATH=" + own_setting_or("PATH", "/bin:/usr/bin:/sbin:/usr/sbin"),
            "interface=" + interface_name};
}

}  // namespace

HelperCommand masters_command(const std::string& helper) { return {{helper, "masters"}, {}, {}}; }

HelperCommand master_command(const std::string& helper, const std::string& workgroup) {
    return {{helper, "master", workgroup}, {}, {}};
}

HelperCommand hosts_command(const std::string& helper, const std::string& address, const std::string& host) {
    return {{helper, "hosts", address, host}, {}, {}};
}

HelperCommand shares_command(const std::string& helper, const std::string& address, const std::string& host,
                             const HelperCredentials* credentials) {
    HelperCommand command{{helper, "shares", address, host}, {}, {}};
    add_credentials(command, credentials);
    return command;
}

HelperCommand resolve_command(const std::string& helper, const std::string* server, const std::string& host) {
    HelperCommand command{{helper, "resolve"}, {}, {}};
    // A given server goes before the host: "resolve server host" instead of "resolve host".
    if (server != nullptr) command.arguments.push_back(*server);
    command.arguments.push_back(host);
    return command;
}

HelperCommand status_command(const std::string& helper, const std::string& host) {
    return {{helper, "status", host}, {}, {}};
}

HelperCommand mount_command(const std::string& helper, const std::string& address, const std::string& host,
                            const std::string& share, const std::string& directory,
                            const HelperCredentials* credentials) {
    HelperCommand command{{helper, "mount", address, host, share, directory}, {}, {}};
    add_credentials(command, credentials);
    return command;
}

HelperCommand dhcp_command(const std::string& helper, const std::string& interface_name,
                           const std::string& pid_file) {
    return {{helper, "dhcp", "-b", "-i", interface_name, "-p", pid_file}, {}, {}};
}

HelperCommand bound_command(const std::string& helper, const std::string& interface_name,
                            const InterfaceInfo& settings) {
    std::vector<std::string> environment = interface_environment(interface_name);
    environment.push_back("ip=" + settings.ip);
    environment.push_back("subnet=" + settings.subnet);
    environment.push_back("domain=" + settings.domain);
    environment.push_back("router=" + joined_by_blanks(settings.routers));
    environment.push_back("dns=" + joined_by_blanks(settings.dns));
    environment.push_back("wins=" + joined_by_blanks(settings.wins));
    return {{helper, "bound"}, std::move(environment), {}};
}

HelperCommand deconfig_command(const std::string& helper, const std::string& interface_name) {
    return {{helper, "deconfig"}, interface_environment(interface_name), {}};
}

int run_helper(const HelperCommand& command, const LineHandler& handler) {
    // This pointer and the input view refer into command, which must stay unchanged until
    // spawn_helper returns.
    const std::vector<std::string>* environment = command.environment ? &*command.environment : nullptr;
    std::optional<std::string_view> input;
    if (command.input) input = command.input->view();
    // With a handler, spawn_helper returns only once the helper's output has ended. The result is
    // the exit code, 127 if the child could not execute the program, or -1 if the fork failed or a
    // signal ended the helper.
    return wait_helper(spawn_helper(command.arguments, handler, environment, input));
}

}  // namespace filesys
