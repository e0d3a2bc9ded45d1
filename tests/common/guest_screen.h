#pragma once
// The screen and keyboard of a guest that run_in_guest boots with a screen,
// reached through qemu's QMP socket while the guest runs: keys pressed as a
// user presses them, and the screen as the monitor would show it.
#include <cstdint>
#include <string>
#include <vector>

#include "linux_guest.h"

namespace wipertest {

// A screen's pixels row by row as 0xRRGGBB.
struct GuestFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class GuestScreen {
public:
    explicit GuestScreen(const GuestLink& link) : link_(link) {}
    ~GuestScreen();
    GuestScreen(const GuestScreen&) = delete;
    GuestScreen& operator=(const GuestScreen&) = delete;

    // "" once qemu answers on its socket, else why not.
    std::string Connect(int seconds);
    // Keys pressed together and let go in reverse order, named as qemu
    // names them and joined by '-' ("ctrl-alt-f2", "ret", "spc", "o");
    // false when qemu refuses them or is gone.
    bool Press(const std::string& keys);
    // The screen now, through a file of the caller's; empty when qemu
    // cannot give it.
    GuestFrame Frame(const std::string& file);
    // What the guest's serial console printed so far.
    std::string Console() const;
    // Whether qemu still answers.
    bool Alive();

private:
    // qemu's answer to one command (its "return" or "error" line), or "".
    std::string Command(const std::string& json);
    std::string ReadLine();

    GuestLink link_;
    int fd_ = -1;
    std::string pending_;
};

// A PPM file (P6, 8 bits a channel) as a frame; empty when it is none.
GuestFrame ReadPpm(const std::string& path);

}  // namespace wipertest
