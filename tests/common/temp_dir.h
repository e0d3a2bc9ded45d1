#pragma once
// A temporary folder of the test's own, removed with everything in it.
#include <string>
#include <vector>

namespace wipertest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a shell command; returns its exit status (-1 when it could not run).
int run_command(const std::string& command);
// Runs a shell command; its exit status (-1 when it did not exit) and what
// it printed on both streams.
int run_captured(const std::string& command, std::string* output);
// What a command printed on its standard output, whole and by lines.
struct CommandOutput {
    int status = -1;  // exit status, -1 when it did not exit
    std::string out;
    std::vector<std::string> lines;

    bool has(const std::string& line) const;
    std::vector<std::string> starting(const std::string& prefix) const;
};
// Runs a shell command as given, its own redirections included.
CommandOutput run_output(const std::string& command);
// The text quoted for the shell.
std::string shell_quote(const std::string& text);

// True when the tests run as root (needed for loop devices).
bool is_root();

// True when the program is found on PATH.
bool have_program(const std::string& name);

}  // namespace wipertest
