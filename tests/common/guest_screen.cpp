/*
 * Talks to a running qemu over its QMP socket, one JSON line out and one answer line back. Connect
 * has to succeed first, since it sets the descriptor that later commands share. Key presses,
 * screen dumps and the liveness check go through Command, which takes its answer from ReadLine.
 * Nothing here locks that shared state, so one thread at a time may use an object.
 */
#include "guest_screen.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace wipertest {

GuestScreen::~GuestScreen() {
    if (fd_ >= 0) ::close(fd_);
}

std::string GuestScreen::Connect(int seconds) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below takes size + 1 bytes for the ending NUL, so a path as long as sun_path is
    // refused too: with 108 bytes, 107 characters fit.
    if (link_.qmp.size() >= sizeof address.sun_path) return "QMP socket path too long: " + link_.qmp;
    std::memcpy(address.sun_path, link_.qmp.c_str(), link_.qmp.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // qemu makes the socket a moment after it starts.
    for (;;) {
        // Each try gets a new socket, as one whose connect failed is not reliably reusable; fd_
        // goes back to -1 so the destructor cannot close it twice.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return std::string("socket: ") + std::strerror(errno);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        ::close(fd_);
        fd_ = -1;
        if (std::chrono::steady_clock::now() > deadline) return "qemu's QMP socket never answered";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ReadLine().find("\"QMP\"") == std::string::npos) return "qemu sent no QMP greeting";
    // QMP takes no other command until this one has been answered.
    const std::string answer = Command(R"({"execute":"qmp_capabilities"})");
    return answer.find("\"return\"") != std::string::npos ? std::string() : "QMP refused: " + answer;
}

std::string GuestScreen::ReadLine() {
    for (;;) {
        // One read may bring part of a line or several; what follows the newline stays in pending_
        // for the next call.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        const ssize_t n = fd_ < 0 ? 0 : ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string GuestScreen::Command(const std::string& json) {
    if (fd_ < 0) return {};
    const std::string line = json + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL turns a write to a gone qemu into an error, where SIGPIPE would kill the
        // test.
        const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        sent += static_cast<std::size_t>(n);
    }
    // Events (a reset, a power-down) come between; the answer follows.
    for (;;) {
        std::string answer = ReadLine();
        if (answer.empty()) return {};
        if (answer.find("\"return\"") != std::string::npos || answer.find("\"error\"") != std::string::npos)
            return answer;
    }
}

bool GuestScreen::Press(const std::string& keys) {
    std::string list;
    std::istringstream names(keys);
    // "ctrl-o" gives two qcode objects, "ctrl" and "o", in one send-key.
    for (std::string name; std::getline(names, name, '-');)
        list += std::string(list.empty() ? "" : ",") + R"({"type":"qcode","data":")" + name + "\"}";
    return Command(R"({"execute":"send-key","arguments":{"keys":[)" + list + "]}}").find("\"return\"") !=
           std::string::npos;
}

GuestFrame GuestScreen::Frame(const std::string& file) {
    // The name enters the JSON unescaped, so it must hold no quote or backslash.
    const std::string answer = Command(R"({"execute":"screendump","arguments":{"filename":")" + file + "\"}}");
    if (answer.find("\"return\"") == std::string::npos) return {};
    return ReadPpm(file);
}

std::string GuestScreen::Console() const {
    std::ifstream in(link_.console, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool GuestScreen::Alive() { return Command(R"({"execute":"query-status"})").find("\"return\"") != std::string::npos; }

GuestFrame ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int32_t width = 0, height = 0, maximum = 0;
    if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 || height <= 0 ||
        width > 8192 || height > 8192)
        return {};
    // Exactly one whitespace byte ends the header; skipping more could swallow pixel bytes of
    // value 10 or 32.
    in.get();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
    GuestFrame frame{width, height, {}};
    frame.pixels.reserve(bytes.size() / 3);
    // Bytes 12 34 56 (hex) become 0x123456.
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        frame.pixels.push_back(uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return frame;
}

}  // namespace wipertest
