// Runs a program as sudo's use_pty does: the program in a session of its
// own on a new pseudo-terminal, this process staying on the user's
// terminal in raw mode and relaying both ways until the program ends. The
// exit status is the program's. On standard error at the end: how many
// bytes came from the user's terminal, which the program never saw.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// What the other side does not take at once is dropped, as nobody reads it.
void WriteSome(int fd, const char* bytes, ssize_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, static_cast<std::size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pty_relay PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("pty_relay: pseudo-terminal");
        return 2;
    }
    const std::string name = ::ptsname(master);
    winsize size{};
    const bool sized = ::ioctl(0, TIOCGWINSZ, &size) == 0;
    termios saved{};
    const bool terminal = ::tcgetattr(0, &saved) == 0;
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("pty_relay: fork");
        return 2;
    }
    if (child == 0) {
        ::setsid();
        const int slave = ::open(name.c_str(), O_RDWR);  // the session's controlling terminal
        if (slave < 0) ::_exit(126);
        if (sized) ::ioctl(slave, TIOCSWINSZ, &size);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        if (slave > 1) ::close(slave);
        ::execvp(argv[1], argv + 1);
        ::_exit(127);
    }
    if (terminal) {
        termios raw = saved;
        ::cfmakeraw(&raw);
        ::tcsetattr(0, TCSADRAIN, &raw);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    long long from_terminal = 0;
    bool input_open = true, output_open = true;
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) break;
        pollfd fds[2] = {{input_open ? 0 : -1, POLLIN, 0}, {output_open ? master : -1, POLLIN, 0}};
        if (::poll(fds, 2, 100) < 0 && errno != EINTR) break;
        char bytes[4096];
        if (fds[0].revents != 0) {
            const ssize_t n = ::read(0, bytes, sizeof bytes);
            if (n > 0) {
                from_terminal += n;
                WriteSome(master, bytes, n);
            } else if (n == 0 || errno != EINTR) {
                input_open = false;
            }
        }
        if (fds[1].revents != 0) {
            const ssize_t n = ::read(master, bytes, sizeof bytes);
            if (n > 0)
                WriteSome(1, bytes, n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                output_open = false;  // EIO: the program's side is closed
        }
    }
    for (char bytes[4096]; output_open;) {
        const ssize_t n = ::read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        WriteSome(1, bytes, n);
    }
    if (terminal) ::tcsetattr(0, TCSADRAIN, &saved);
    std::fprintf(stderr, "pty_relay: %lld bytes from the terminal\n", from_terminal);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
