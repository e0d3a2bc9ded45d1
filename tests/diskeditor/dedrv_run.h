#pragma once
// Running dedrv from a test: the command line, the event-file lines for
// keys, typed text and clicks, a fixture that gives each run its own event
// file and settings file in a folder of the test's own, and a count of the
// colours in the pictures it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dedrv_report.h"
#include "gallery_run.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

namespace dedrvtest {

// Each key pressed and released in turn, with the modifier state ("shift",
// "ctrl") when one is given.
inline std::string keys(const std::vector<std::string>& names, const std::string& state = "") {
    const std::string with = state.empty() ? "" : " " + state;
    std::string text;
    for (const std::string& k : names)
        text += "key-press " + k + with + "\nkey-release " + k + with + "\n";
    return text;
}

// The text typed key by key, capitals with shift.
inline std::string typed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const std::string k(1, c);
        out += std::isupper(static_cast<unsigned char>(c)) ? keys({k}, "shift") : keys({k});
    }
    return out;
}

// The left button pressed and released at x, y, `times` over.
inline std::string click(int x, int y, int times = 1) {
    std::string text;
    const std::string at = std::to_string(x) + " " + std::to_string(y) + "\n";
    for (int i = 0; i < times; ++i)
        text += "button-press left " + at + "button-release left " + at;
    return text;
}

// dedrv run in `folder` on the disks named, both streams in its report.
inline DedrvReport run_dedrv(const std::string& folder, const std::string& disks, const std::string& args) {
    DedrvReport r;
    const std::string command = "cd " + wipertest::shell_quote(folder) +
                                " && WIPER_DISKS=" + wipertest::shell_quote(disks) + " " DEDRV_PATH " " + args +
                                " 2>&1";
    r.status = wipertest::run_captured(command, &r.out);
    return r;
}

// Disk images are read in blocks: byte by byte, a 128 MiB image takes a
// minute under AddressSanitizer at -O0.
inline std::vector<std::uint8_t> file_bytes(const std::string& path) { return wipertest::read_bytes(path); }

// Pixels near the colour (each channel within 40), for 8 bpp's palette too.
inline int pixels_near(const widgettest::PngPixels& png, std::uint32_t rgb) {
    int n = 0;
    for (std::uint32_t p : png.pixels) {
        int far = 0;
        for (int shift : {16, 8, 0})
            far = std::max(far, std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF)));
        n += far <= 40;
    }
    return n;
}

class DedrvRuns : public ::testing::Test {
protected:
    // The events in a file of their own; its path.
    std::string events(const std::string& text) {
        const std::string path = dir.file("e" + std::to_string(event_files++) + ".ev");
        std::ofstream(path) << text;
        return path;
    }
    // Each run has a settings file of its own unless it names one: what one
    // window leaves there ("View") must not steer the next.
    DedrvReport run(const std::string& disks, const std::string& args) {
        const std::string settings = args.find("--settings") == std::string::npos
                                         ? "--settings " + dir.file("run" + std::to_string(runs++) + ".ini") + " "
                                         : "";
        return run_dedrv(dir.path(), disks, settings + args);
    }
    // A 128 MiB disk that sfdisk partitions with a FAT16 primary at 2048, a
    // FAT32 one at 34816 and an NTFS one at 116736, then the entries in
    // `more` (sfdisk's lines); each is formatted.
    std::string fat_ntfs_disk(const std::string& more) {
        const std::string path = dir.file("layout.img");
        const std::string q = wipertest::shell_quote(path);
        const std::string ntfs = wipertest::shell_quote(dir.file("ntfs.img"));
        const std::string script =
            "truncate -s 128M " + q +
            " && printf 'start=2048,size=32768,type=6\\nstart=34816,size=81920,type=c\\n"
            "start=116736,size=40960,type=7\\n" +
            more + "' | sfdisk -q " + q + " && mkfs.fat -F 16 --offset 2048 " + q +
            " 16384 && mkfs.fat -F 32 -s 1 --offset 34816 " + q + " 40960 && truncate -s 20M " + ntfs +
            " && mkntfs -F -Q -q " + ntfs + " && dd if=" + ntfs + " of=" + q +
            " bs=1M oflag=seek_bytes seek=" + std::to_string(116736 * 512) + " conv=notrunc status=none";
        EXPECT_EQ(wipertest::run_command("(" + script + ") >/dev/null 2>&1"), 0) << script;
        return path;
    }

    wipertest::TempDir dir;
    int event_files = 0;
    int runs = 0;
};

}  // namespace dedrvtest
