#pragma once
// A gallery program run from a folder of the test's own, with a home and a
// settings folder there, so that nothing of the machine's is read; and the
// pictures it writes, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"
#include "toolkit/memory.h"
#include "toolkit/png_io.h"
#include "widgets/window_dump.h"

namespace widgettest {

struct PngPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The pixels row by row as 0xRRGGBB, or as 0xRRGGBBAA with `alpha`; none
// when the file does not decode.
inline PngPixels ReadPngPixels(const std::string& path, bool alpha = false) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    PngPixels picture;
    uint8_t* rgba = nullptr;
    if (!fxreadpngdata(bytes.data(), bytes.size(), &rgba, picture.width, picture.height)) return picture;
    for (int32_t i = 0; i < picture.width * picture.height; ++i) {
        const uint32_t rgb = uint32_t{rgba[4 * i]} << 16 | uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
        picture.pixels.push_back(alpha ? rgb << 8 | rgba[4 * i + 3] : rgb);
    }
    fxfree(&rgba);
    return picture;
}

// Runs `program` with `arguments` in `folder`; its exit status, and what it
// printed in `output`.
inline int RunInFolder(const std::string& folder, const std::string& program, const std::string& arguments,
                       std::string* output) {
    const std::string command =
        "cd " + wipertest::shell_quote(folder) + " && HOME=. FXDIR=. " + program + " " + arguments + " 2>&1";
    std::string ignored;
    return wipertest::run_captured(command, output ? output : &ignored);
}

// Runs `scene` of the gallery `program` at 640x480 with `events`, its log and its
// dump; the log's lines (the dump goes to `dump`). The picture is
// SCENE.png in the folder.
inline std::vector<std::string> SceneLog(const std::string& folder, const std::string& program,
                                         const std::string& scene, const std::string& events,
                                         const std::string& options, std::string* dump) {
    std::ofstream(folder + "/events") << events;
    const std::string arguments =
        options + " --size 640x480 --scene " + scene + " --events events --log log --out " + scene + ".png --dump";
    const int status = RunInFolder(folder, program, arguments, dump);
    if (status != 0) ADD_FAILURE() << "exit " << status << "\n" << *dump;
    std::ifstream log(folder + "/log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

// A window of a --dump, on the screen.
using Placed = windowdump::DumpedWindow;

// The shown windows of a --dump, in its order.
inline std::vector<Placed> PlacedWindows(const std::string& dump) {
    std::vector<Placed> windows;
    for (Placed& window : windowdump::ReadWindowDump(dump))
        if (window.shown()) windows.push_back(std::move(window));
    return windows;
}

// The first shown window of that class, with a target of that class and
// that selector when they are given; one of no size when there is none.
inline Placed FirstShown(const std::string& dump, const std::string& name, const std::string& target = "",
                         int64_t selector = -1) {
    for (const Placed& window : PlacedWindows(dump))
        if ((name.empty() || window.name == name) && (target.empty() || window.target == target) &&
            (selector < 0 || window.selector == selector))
            return window;
    return {};
}

// How many windows of that class the dump has that are shown, or hidden.
inline int CountWindows(const std::string& dump, const std::string& name, bool shown) {
    int count = 0;
    for (const Placed& window : windowdump::ReadWindowDump(dump)) count += window.name == name && window.shown() == shown;
    return count;
}

}  // namespace widgettest
