#pragma once
// Running the network helper program: start it with an argument vector,
// feed its standard input, hand its output to a line handler, wait for it.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filesys {

// Called with each complete line, without its newline.
using LineHandler = std::function<void(std::string_view line)>;

// Starts argument[0] with the argument vector (never through a shell).
// The child holds only its standard input (the input text when one is
// given, else /dev/null), standard output (a pipe read into the handler when
// one is given, else /dev/null) and standard error (/dev/null); every other
// descriptor is closed. A null environment passes the program's own.
// With a handler, returns after the output reached its end; without one, as
// soon as the process exists. Returns the process id, or -1 when the pipes
// or the process could not be made. A child that cannot run the program
// ends with exit code 127.
pid_t spawn_helper(const std::vector<std::string>& arguments, const LineHandler& handler,
                   const std::vector<std::string>* environment = nullptr,
                   std::optional<std::string_view> input = std::nullopt);

// The exit code (0-255) of a process that exited; -1 for the id -1, a
// failed wait, or a process ended by a signal.
int wait_helper(pid_t pid);

// Reads the descriptor to its end, hands every complete line to the handler
// and closes the descriptor. A last line without a newline is dropped.
// Reads interrupted by a signal are repeated.
void read_lines(int fd, const LineHandler& handler);

}  // namespace filesys
