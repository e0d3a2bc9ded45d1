#pragma once
// Boots disk images under qemu (TCG) with its SeaBIOS, to judge boot
// loaders: the BIOS's text output reaches a file through SeaBIOS's serial
// console, what the code writes to port E9h (the stand-in system files,
// the sequence boot record) through qemu's debug console, and port F4h
// ends the machine. A key is pressed each time the screen asks for one.
#include <cstdint>
#include <string>
#include <vector>

namespace boottest {

// Why machines cannot be booted here (qemu or nasm missing), or "".
std::string BiosBootUnavailable();

// Assembles a source of the tests' boot folder with nasm and the given
// definitions (each "NAME=VALUE"). Fails the test when it does not build.
std::vector<std::uint8_t> Assemble(const std::string& dir, const std::string& source,
                                   const std::vector<std::string>& defines);

struct BootRun {
    std::string debug;    // what reached port E9h
    std::string screen;   // the BIOS's text output
    std::string problem;  // "" when the machine ended itself in time
};

// Boots the image as the first hard disk or, with floppy set, as a
// 1.44 MB floppy, until the code ends the machine. Keys are pressed for
// every new "any key" on the screen; with maxKeys given, the machine is
// ended once the screen asks for a key after that many were pressed.
BootRun BootMachine(const std::string& dir, const std::string& image, bool floppy, int maxKeys = -1,
                    int timeoutSeconds = 240);

// The sequence boot record (tests/resizer/boot/sequence_mbr.asm) with its
// table of volume starts, written as sector 0 of the image.
void WriteSequenceRecord(const std::string& dir, const std::string& image, const std::vector<std::uint32_t>& starts);

// Copies a whole image file into another at a sector, leaving zero blocks
// as holes.
void PlaceImage(const std::string& from, const std::string& into, std::uint64_t sector);

// The part of the screen output between the sequence boot record's marks
// "[Vn]" and "[Vn+1]" (to the end for the last).
std::string ScreenOfVolume(const std::string& screen, int n);

}  // namespace boottest
