#include "filesys/helper_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace filesys {

namespace {

// Both ends of a pipe, closed on destruction unless released.
struct HelperPipe {
    int read_end = -1;
    int write_end = -1;

    HelperPipe() = default;
    HelperPipe(const HelperPipe&) = delete;
    HelperPipe& operator=(const HelperPipe&) = delete;
    ~HelperPipe() {
        close_read();
        close_write();
    }

    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read_end = fds[0];
        write_end = fds[1];
        return true;
    }
    void close_read() {
        if (read_end >= 0) ::close(read_end);
        read_end = -1;
    }
    void close_write() {
        if (write_end >= 0) ::close(write_end);
        write_end = -1;
    }
    int release_read() {
        int fd = read_end;
        read_end = -1;
        return fd;
    }
};

// Null-terminated pointers into strings that outlive it.
std::vector<char*> pointer_vector(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

void write_whole(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the helper went away; it reads nothing more
        }
        done += static_cast<std::size_t>(n);
    }
}

// A descriptor moved above the standard three, so that setting those up
// cannot overwrite it. Only async-signal-safe calls: this runs in the child.
int above_standard(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD, 3); }

[[noreturn]] void run_child(char* const* arguments, char* const* environment, int input_fd,
                            int output_fd, long max_fd) {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    // The program ignores SIGPIPE for itself; the helper gets the default.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGPIPE, &default_action, nullptr);

    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) _exit(127);
    null_fd = above_standard(null_fd);
    int input = input_fd >= 0 ? above_standard(input_fd) : null_fd;
    int output = output_fd >= 0 ? above_standard(output_fd) : null_fd;
    if (null_fd < 0 || input < 0 || output < 0) _exit(127);
    if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(null_fd, 2) < 0) _exit(127);
    // Nothing but the three standard descriptors reaches the helper.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (long fd = 3; fd < max_fd; ++fd) ::close(static_cast<int>(fd));
    }
    execve(arguments[0], arguments, environment);
    _exit(127);
}

}  // namespace

pid_t spawn_helper(const std::vector<std::string>& arguments, const LineHandler& handler,
                   const std::vector<std::string>* environment, std::optional<std::string_view> input) {
    if (arguments.empty()) return -1;
    if (handler || input) {
        // A write to a helper that already ended, or a read end it closed,
        // must not end the program.
        signal(SIGPIPE, SIG_IGN);
    }
    HelperPipe output_pipe, input_pipe;
    if (handler && !output_pipe.open()) return -1;
    if (input && !input_pipe.open()) return -1;

    // Everything the child needs is made before the fork: after it, the
    // child of a threaded program may only make async-signal-safe calls.
    std::vector<char*> argv = pointer_vector(arguments);
    std::vector<char*> envp;
    char* const* env = environ;
    if (environment != nullptr) {
        envp = pointer_vector(*environment);
        env = envp.data();
    }
    struct rlimit limit {};
    long max_fd = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        max_fd = static_cast<long>(limit.rlim_cur);

    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) run_child(argv.data(), env, input_pipe.read_end, output_pipe.write_end, max_fd);

    output_pipe.close_write();
    input_pipe.close_read();
    if (input) {
        write_whole(input_pipe.write_end, *input);
        input_pipe.close_write();
    }
    if (handler) read_lines(output_pipe.release_read(), handler);
    return pid;
}

int wait_helper(pid_t pid) {
    if (pid == -1) return -1;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void read_lines(int fd, const LineHandler& handler) {
    std::string line;
    char block[4096];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const char* start = block;
        const char* end = block + n;
        while (const void* found = std::memchr(start, '\n', static_cast<std::size_t>(end - start))) {
            const char* newline = static_cast<const char*>(found);
            line.append(start, newline);
            handler(line);
            line.clear();
            start = newline + 1;
        }
        line.append(start, end);
    }
    ::close(fd);
}

}  // namespace filesys
