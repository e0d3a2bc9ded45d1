#include "filesys/pid_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace filesys {

namespace {

// Clock ticks and the boot clock may disagree with the file's time stamp by
// a little; a process started within this much after the write still counts.
constexpr double start_time_tolerance_seconds = 1.0;

std::string read_proc_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real user id from /proc/PID/status, or -1.
long process_real_uid(pid_t pid) {
    std::istringstream status(read_proc_file("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            char* end = nullptr;
            long uid = std::strtol(line.c_str() + 4, &end, 10);
            return end != line.c_str() + 4 ? uid : -1;
        }
    }
    return -1;
}

// When the process started, in seconds since 1970, or a negative number.
double process_start_time(pid_t pid) {
    std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may hold anything; the fields follow the last ")".
    auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    // Field 3 (state) is the first after the name; start time is field 22.
    unsigned long long start_ticks = 0;
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field)) return -1;
        if (number == 22) start_ticks = std::strtoull(field.c_str(), nullptr, 10);
    }
    long ticks_per_second = sysconf(_SC_CLK_TCK);
    timespec real{}, since_boot{};
    if (ticks_per_second <= 0 || clock_gettime(CLOCK_REALTIME, &real) != 0 ||
        clock_gettime(CLOCK_BOOTTIME, &since_boot) != 0)
        return -1;
    double boot = (real.tv_sec + real.tv_nsec / 1e9) - (since_boot.tv_sec + since_boot.tv_nsec / 1e9);
    return boot + static_cast<double>(start_ticks) / static_cast<double>(ticks_per_second);
}

}  // namespace

pid_t signalable_pid_from_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    char text[32] = {};
    ssize_t length = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_uid == geteuid() || info.st_uid == 0) &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        do {
            length = ::read(fd, text, sizeof text - 1);
        } while (length < 0 && errno == EINTR);
    }
    ::close(fd);
    if (length <= 0) return -1;
    text[length] = '\0';

    long pid = 0;
    if (std::sscanf(text, "%ld", &pid) != 1 || pid <= 1 || pid > 0x3FFFFFFF) return -1;
    if (process_real_uid(static_cast<pid_t>(pid)) != static_cast<long>(geteuid())) return -1;
    double started = process_start_time(static_cast<pid_t>(pid));
    double written = info.st_mtim.tv_sec + info.st_mtim.tv_nsec / 1e9;
    if (started < 0 || started > written + start_time_tolerance_seconds) return -1;
    return static_cast<pid_t>(pid);
}

}  // namespace filesys
