#pragma once
// The helper's command catalogue: for every network action, the argument
// vector, the standard input and the environment the helper is run with.
// Names are raw bytes, passed exactly as the helper printed them.
#include <optional>
#include <string>
#include <vector>

#include "filesys/helper_process.h"
#include "filesys/interface_info.h"
#include "filesys/secret_bytes.h"

namespace filesys {

struct HelperCommand {
    // Element 0 is the helper's path, which is also what is executed.
    std::vector<std::string> arguments;
    // None: the program's own environment.
    std::optional<std::vector<std::string>> environment;
    // None: standard input is /dev/null. Only ever a password line.
    std::optional<SecretBytes> input;
};

// A user name and password in the default code page. A host has
// credentials when either is not empty.
struct HelperCredentials {
    std::string user8;
    SecretBytes password8;
};

HelperCommand masters_command(const std::string& helper);
HelperCommand master_command(const std::string& helper, const std::string& workgroup);
HelperCommand hosts_command(const std::string& helper, const std::string& address, const std::string& host);
// With credentials, the user name is the last argument (also when it is
// empty) and the password, followed by a newline, the standard input.
HelperCommand shares_command(const std::string& helper, const std::string& address, const std::string& host,
                             const HelperCredentials* credentials);
// Without a server the name is resolved by broadcast.
HelperCommand resolve_command(const std::string& helper, const std::string* server, const std::string& host);
HelperCommand status_command(const std::string& helper, const std::string& host);
HelperCommand mount_command(const std::string& helper, const std::string& address, const std::string& host,
                            const std::string& share, const std::string& directory,
                            const HelperCredentials* credentials);
HelperCommand dhcp_command(const std::string& helper, const std::string& interface_name,
                           const std::string& pid_file);
// "bound" and "deconfig" carry the interface environment.
HelperCommand bound_command(const std::string& helper, const std::string& interface_name,
                            const InterfaceInfo& settings);
HelperCommand deconfig_command(const std::string& helper, const std::string& interface_name);

// Runs the command and waits for it: its exit code as wait_helper gives it.
int run_helper(const HelperCommand& command, const LineHandler& handler = {});

}  // namespace filesys
