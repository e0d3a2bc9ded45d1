/*
 * Gives a test a folder of its own and the means to run shell commands. TempDir makes the folder
 * when built and removes it when destroyed. The command runners hand their text to the shell and
 * turn the wait status into an exit status, with -1 when the shell did not end by exiting, as when
 * a signal ended it.
 */
#include "temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace wipertest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "wipertest.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so tmpl holds the real path afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code keeps remove_all from throwing over a file it cannot remove: an exception
    // leaving a destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

int run_command(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int run_captured(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output->append(chunk, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CommandOutput::has(const std::string& line) const {
    for (const auto& l : lines)
        if (l == line)
            return true;
    return false;
}

std::vector<std::string> CommandOutput::starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0)
            found.push_back(l);
    return found;
}

CommandOutput run_output(const std::string& command) {
    CommandOutput r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return r;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        r.out.append(chunk, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        r.lines.push_back(line);
    return r;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it is closed, escaped and opened again:
    // a'b becomes 'a'\''b'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool is_root() { return geteuid() == 0; }

bool have_program(const std::string& name) {
    return run_command("command -v " + name + " >/dev/null 2>&1") == 0;
}

}  // namespace wipertest
