#include "graphics/terminal_chain.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

namespace {

// A stat line is a few hundred bytes; more is not a stat line.
constexpr std::size_t kStatLimit = 4096;
// Far more ancestors than any real chain has; a fake tree may loop.
constexpr int kChainLimit = 4096;
constexpr unsigned kConsoleMajor = 4;
constexpr unsigned kLastVirtualConsole = 63;
constexpr unsigned kFirstSerialMinor = 64;
constexpr unsigned kPtsFirstMajor = 136;
constexpr unsigned kPtsLastMajor = 143;

struct ChainLink {
    int parent = 0;
    int terminal = 0;  // the kernel's tty_nr; 0: none
};

std::string ReadSmall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(kStatLimit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The next blank-separated word of `rest`, taken off it.
std::string_view NextWord(std::string_view* rest) {
    const std::size_t start = rest->find_first_not_of(' ');
    if (start == std::string_view::npos) {
        *rest = {};
        return {};
    }
    const std::size_t end = std::min(rest->find(' ', start), rest->size());
    const std::string_view word = rest->substr(start, end - start);
    rest->remove_prefix(end);
    return word;
}

bool WordNumber(std::string_view word, int* value) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
    return error == std::errc() && end == word.data() + word.size();
}

// "pid (name) state ppid pgrp session tty_nr ...": the name may hold
// blanks and parentheses, so the fields start after the last ')'.
bool ParseStat(const std::string& text, ChainLink* link) {
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || text.find('(') > close) return false;
    std::string_view rest(text);
    rest.remove_prefix(close + 1);
    const std::size_t line_end = rest.find('\n');
    if (line_end != std::string_view::npos) rest = rest.substr(0, line_end);
    if (NextWord(&rest).empty()) return false;  // state
    int parent = 0, group = 0, session = 0, terminal = 0;
    if (!WordNumber(NextWord(&rest), &parent) || !WordNumber(NextWord(&rest), &group) ||
        !WordNumber(NextWord(&rest), &session) || !WordNumber(NextWord(&rest), &terminal))
        return false;
    link->parent = parent;
    link->terminal = terminal;
    return true;
}

unsigned Major(int terminal) { return (static_cast<unsigned>(terminal) >> 8) & 0xFFFu; }
unsigned Minor(int terminal) {
    const unsigned bits = static_cast<unsigned>(terminal);
    return (bits & 0xFFu) | ((bits >> 12) & 0xFFF00u);
}

bool IsVirtualConsole(int terminal) {
    return Major(terminal) == kConsoleMajor && Minor(terminal) >= 1 && Minor(terminal) <= kLastVirtualConsole;
}

// The device's name as the kernel gives it in sysfs, or "".
std::string SysfsName(unsigned major, unsigned minor, const std::string& sys_root) {
    std::istringstream uevent(
        ReadSmall(sys_root + "/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/uevent"));
    for (std::string line; std::getline(uevent, line);)
        if (line.rfind("DEVNAME=", 0) == 0) {
            const std::string name = line.substr(8);
            // "tty" is whatever terminal asks, never one of its own.
            if (!name.empty() && name != "tty" && name.find("..") == std::string::npos) return "/dev/" + name;
        }
    return {};
}

std::string TerminalName(int terminal, const std::string& sys_root) {
    const unsigned major = Major(terminal), minor = Minor(terminal);
    if (major == kConsoleMajor && minor >= kFirstSerialMinor)
        return "/dev/ttyS" + std::to_string(minor - kFirstSerialMinor);
    // Pseudo-terminals have no sysfs entry.
    if (major >= kPtsFirstMajor && major <= kPtsLastMajor)
        return "/dev/pts/" + std::to_string(((major - kPtsFirstMajor) << 8) + minor);
    std::string name = SysfsName(major, minor, sys_root);
    if (name.empty()) name = "the terminal " + std::to_string(major) + ":" + std::to_string(minor);
    return name;
}

std::string NotAConsole(const std::string& name) {
    return name +
           " is not a Linux text console: run the program on the machine's own console, not over ssh, a serial "
           "line or in a terminal window";
}

// The kernel's tty_nr of a device number, as the stat line gives it.
int TerminalNumber(dev_t device) {
    const unsigned major_number = ::major(device), minor_number = ::minor(device);
    return static_cast<int>((minor_number & 0xFFu) | (major_number << 8) | ((minor_number & ~0xFFu) << 12));
}

// Where the chain cannot be read to its end, the first stream that is a
// terminal tells where the user sits. With none, an unreadable own entry
// leaves nothing known and refuses; an unreadable ancestor (a /proc that
// hides other users' processes) leaves the readable part, which had no
// terminal, to decide.
std::string StreamFailure(const std::vector<int>& streams, const std::string& sys_root, bool none_starts) {
    for (const int stream : streams) {
        if (stream < 0 || !::isatty(stream)) continue;
        char type = 0;
        if (::ioctl(stream, KDGKBTYPE, &type) == 0) return {};
        struct stat info {};
        if (::fstat(stream, &info) != 0) return NotAConsole("/dev/tty");
        return NotAConsole(TerminalName(TerminalNumber(info.st_rdev), sys_root));
    }
    if (none_starts) return {};
    return "cannot tell where the program was started: its entry in /proc cannot be read and it has no terminal; "
           "run it on the machine's own text console";
}

}  // namespace

std::string GrTerminalChainFailure(const std::string& proc_root, int pid, const std::string& sys_root,
                                   const std::vector<int>& streams) {
    int outermost = 0;
    std::set<int> seen;
    for (int step = 0; pid > 0 && step < kChainLimit && seen.insert(pid).second; ++step) {
        ChainLink link;
        if (!ParseStat(ReadSmall(proc_root + "/" + std::to_string(pid) + "/stat"), &link)) {
            if (step == 0) return StreamFailure(streams, sys_root, false);
            if (outermost == 0) return StreamFailure(streams, sys_root, true);
            break;
        }
        if (IsVirtualConsole(link.terminal)) return {};
        if (link.terminal != 0) outermost = link.terminal;
        pid = link.parent;
    }
    if (outermost == 0) return {};
    return NotAConsole(TerminalName(outermost, sys_root));
}
