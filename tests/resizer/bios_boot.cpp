/*
 * Assembles boot code with nasm, puts boot records and volume images into a disk image, and runs
 * that image in a qemu child process. BootMachine steers the child through a pipe to the qemu
 * monitor, polls the screen output for key prompts and returns the collected output.
 * WriteSequenceRecord and PlaceImage change an image in place, so it must exist before they are
 * called. The working files have fixed names in the given folder, so runs at the same time need
 * separate folders.
 */
#include "bios_boot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "temp_dir.h"

namespace boottest {

using wipertest::run_captured;
using wipertest::shell_quote;

namespace {

constexpr const char* kQemu = "qemu-system-i386";

// A file that cannot be opened reads as "", which BootMachine relies on while qemu has not yet
// created the screen file. The final short block fails the read but still has a count, so it is
// kept.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<std::size_t>(in.gcount()));
    return text;
}

// Matches do not overlap. The searched text must not be empty, or the search would stay at one
// place for ever.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

std::string BiosBootUnavailable() {
    if (!wipertest::have_program(kQemu)) return "qemu-system-i386 missing (Debian package qemu-system-x86)";
    if (!wipertest::have_program("nasm")) return "nasm missing";
    return "";
}

std::vector<std::uint8_t> Assemble(const std::string& dir, const std::string& source,
                                   const std::vector<std::string>& defines) {
    const std::string out = dir + "/assembled.bin";
    std::string command = "nasm -f bin -o " + shell_quote(out);
    for (const std::string& d : defines) command += " " + shell_quote("-D" + d);
    std::string path = BOOT_TEST_SOURCES;
    path += '/';
    path += source;
    command += ' ';
    command += shell_quote(path);
    std::string output;
    // A failed build is reported but does not stop the function; without an output file the result
    // is an empty vector.
    EXPECT_EQ(run_captured(command, &output), 0) << command << "\n" << output;
    const std::string bytes = ReadFile(out);
    // Removed so that a later build that fails cannot pick up these bytes.
    std::remove(out.c_str());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

BootRun BootMachine(const std::string& dir, const std::string& image, bool floppy, int maxKeys,
                    int timeoutSeconds) {
    BootRun run;
    const std::string sercon = dir + "/sercon-port", screen = dir + "/screen.txt", debug = dir + "/debug.txt";
    {
        // SeaBIOS copies its text output to the serial port named here (3F8h).
        std::ofstream port(sercon, std::ios::binary);
        // Low byte first. The surrounding block closes the file, so the bytes are on disk before
        // qemu starts.
        port.write("\xF8\x03", 2);
    }
    // Prompts left from an earlier run would be counted as new ones and answered with keys.
    std::remove(screen.c_str());
    std::remove(debug.c_str());
    const std::string drive = "file=" + image + ",format=raw,if=" + (floppy ? "floppy" : "ide");
    // The monitor sits on standard input, which becomes the pipe below. With -no-reboot a guest
    // that resets ends qemu instead of starting over.
    std::vector<std::string> args = {kQemu,
                                     "-nodefaults",
                                     "-display",
                                     "none",
                                     "-accel",
                                     "tcg",
                                     "-m",
                                     "16",
                                     "-no-reboot",
                                     "-monitor",
                                     "stdio",
                                     "-fw_cfg",
                                     "name=etc/sercon-port,file=" + sercon,
                                     "-serial",
                                     "file:" + screen,
                                     "-debugcon",
                                     "file:" + debug,
                                     "-device",
                                     "isa-debug-exit,iobase=0xf4,iosize=4",
                                     "-drive",
                                     drive,
                                     "-boot",
                                     floppy ? "a" : "c"};
    int keys[2];
    if (pipe(keys) != 0) {
        run.problem = "no pipe";
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(keys[0], 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // If the child kept this write end, its own input would never reach end of file after the
        // parent closes the pipe.
        close(keys[1]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when qemu could not be started. It skips the exit handlers copied from the
        // test process, and the parent reports the 127.
        _exit(127);
    }
    close(keys[0]);
    if (child < 0) {
        close(keys[1]);
        run.problem = "no fork";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::size_t pressed = 0;
    int status = 0;
    bool ended = false, quit = false;
    while (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        // Counts the prompts in the whole file each time and presses keys for the difference, so a
        // prompt only half written now is found at a later poll.
        const std::size_t asked = Count(ReadFile(screen), "any key");
        for (; pressed < asked && !quit; ++pressed) {
            // With maxKeys 2 the first two prompts get a key and the third gets quit; 0 quits at
            // the first prompt, and a negative value never does.
            const bool last = maxKeys >= 0 && pressed == static_cast<std::size_t>(maxKeys);
            const std::string say = last ? "quit\n" : "sendkey ret\n";
            // Leaving the loop here skips the increment, so the same prompt is tried again at the
            // next poll.
            if (write(keys[1], say.data(), say.size()) < 0) break;
            quit = last;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child. Since ended stays false, the status check below does not
            // replace the timeout message.
            waitpid(child, &status, 0);
            run.problem = "the machine did not end in " + std::to_string(timeoutSeconds) + " s";
            break;
        }
    }
    close(keys[1]);
    // The exit port ends qemu with status 1 (value 0 written), "quit" with 0.
    if (ended && !(WIFEXITED(status) && WEXITSTATUS(status) == (quit ? 0 : 1)))
        run.problem = "qemu ended with status " + std::to_string(status);
    // Read after the child is gone, and after a timeout too, so the caller can see how far the
    // machine got.
    run.screen = ReadFile(screen);
    run.debug = ReadFile(debug);
    return run;
}

void WriteSequenceRecord(const std::string& dir, const std::string& image, const std::vector<std::uint32_t>& starts) {
    std::vector<std::uint8_t> record = Assemble(dir, "sequence_mbr.asm", {});
    // A failed assertion returns from this function only; the caller goes on with the image
    // unchanged.
    ASSERT_EQ(record.size(), 512u);
    ASSERT_LT(starts.size(), 40u);
    // Four bytes a start, lowest first: 2048 is stored as 00 08 00 00. At most 39 starts fit the
    // check above and end at byte 412, short of the boot signature at 510.
    for (std::size_t i = 0; i < starts.size(); ++i)
        for (int b = 0; b < 4; ++b) record[0x100 + 4 * i + b] = static_cast<std::uint8_t>(starts[i] >> (8 * b));
    // Opening for both reading and writing keeps the rest of the image, where writing alone would
    // cut it to nothing.
    std::fstream out(image, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(out.good()) << image;
    out.write(reinterpret_cast<const char*>(record.data()), 512);
}

void PlaceImage(const std::string& from, const std::string& into, std::uint64_t sector) {
    std::ifstream in(from, std::ios::binary);
    std::fstream out(into, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(in.good() && out.good()) << from << " " << into;
    std::vector<char> block(65536);
    const std::vector<char> zeros(block.size());
    std::uint64_t at = sector * 512;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        // A skipped block leaves the target's bytes as they are, so that area must already read as
        // zeros for a true copy.
        if (std::memcmp(block.data(), zeros.data(), n) != 0) {
            out.seekp(static_cast<std::streamoff>(at));
            out.write(block.data(), static_cast<std::streamsize>(n));
        }
        // Moves on for skipped blocks as well, so later data keeps its place.
        at += n;
    }
    ASSERT_TRUE(out.good());
}

// For n = 3 the part runs from "[V03]", which is included, up to "[V04]". A missing first mark
// gives "".
std::string ScreenOfVolume(const std::string& screen, int n) {
    char mark[16];
    std::snprintf(mark, sizeof mark, "[V%02d]", n);
    const std::size_t from = screen.find(mark);
    if (from == std::string::npos) return "";
    std::snprintf(mark, sizeof mark, "[V%02d]", n + 1);
    const std::size_t to = screen.find(mark, from);
    return screen.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace boottest
