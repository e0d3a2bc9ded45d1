#pragma once
// A stand-in for the gpm daemon, for tests: in a folder the test names it
// listens on "gpmctl" and writes 5-byte packets into the "gpmdata" pipe,
// which it keeps open so that a reader never sees its end before it closes.
#include <cstdint>
#include <string>
#include <vector>

class GrGpmStandIn {
public:
    explicit GrGpmStandIn(const std::string& directory);
    ~GrGpmStandIn();
    GrGpmStandIn(const GrGpmStandIn&) = delete;
    GrGpmStandIn& operator=(const GrGpmStandIn&) = delete;

    bool ok() const { return control_ >= 0 && data_ >= 0; }
    // One packet: the buttons (a clear bit is pressed: 4 left, 2 middle,
    // 1 right) and two movements on each axis, vertical ones upwards.
    bool Packet(uint8_t released_buttons, int8_t dx1, int8_t dy1, int8_t dx2 = 0, int8_t dy2 = 0);
    bool Write(const std::vector<uint8_t>& bytes);
    // The daemon goes away: the pipe's writer closes.
    void CloseData();

private:
    std::string control_path_, data_path_;
    int control_ = -1;
    int data_ = -1;
};
