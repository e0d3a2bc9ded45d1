/*
 * Plays the server side of gpm in a given directory, with a listening Unix socket and a named pipe
 * that carries mouse packets to a reader.
 */
#include "graphics/gpm_stand_in.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

GrGpmStandIn::GrGpmStandIn(const std::string& directory)
    : control_path_(directory + "/gpmctl"), data_path_(directory + "/gpmdata") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating zero; otherwise neither socket nor pipe is made.
    if (control_path_.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, control_path_.c_str(), control_path_.size() + 1);
    control_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (control_ < 0) return;
    if (::bind(control_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(control_, 8) != 0) {
        ::close(control_);
        // The destructor uses this value to skip both closing the socket and removing its path.
        control_ = -1;
        return;
    }
    if (::mkfifo(data_path_.c_str(), 0600) != 0) return;
    // Read and write: opening a pipe this way never waits for a reader.
    data_ = ::open(data_path_.c_str(), O_RDWR | O_CLOEXEC);
}

GrGpmStandIn::~GrGpmStandIn() {
    CloseData();
    if (control_ >= 0) {
        ::close(control_);
        ::unlink(control_path_.c_str());
    }
    ::unlink(data_path_.c_str());
}

bool GrGpmStandIn::Packet(uint8_t released_buttons, int8_t dx1, int8_t dy1, int8_t dx2, int8_t dy2) {
    // Bit 7 marks the first byte: buttons 5 give 0x85. Movements go out as two's complement, so -3
    // becomes 0xFD.
    return Write({static_cast<uint8_t>(0x80 | (released_buttons & 7)), static_cast<uint8_t>(dx1),
                  static_cast<uint8_t>(dy1), static_cast<uint8_t>(dx2), static_cast<uint8_t>(dy2)});
}

bool GrGpmStandIn::Write(const std::vector<uint8_t>& bytes) {
    if (data_ < 0) return false;
    // A partial write counts as failure.
    return ::write(data_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void GrGpmStandIn::CloseData() {
    if (data_ >= 0) ::close(data_);
    data_ = -1;
}
