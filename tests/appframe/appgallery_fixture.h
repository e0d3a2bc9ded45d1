#pragma once
// appgallery copied into a folder of the test's own and run there, with
// its output and pictures read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace appgallerytest {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program and its archive copied into a folder of the test's own, as
// "app" and "app.dat": it runs there, away from the build folder, and keeps
// its settings beside itself (the test main's WIPER_SETTINGS is dropped).
class AppGalleryTest : public ::testing::Test {
protected:
    AppGalleryTest() {
        const std::string from = APPGALLERY_PATH;
        EXPECT_EQ(wipertest::run_command("cp " + wipertest::shell_quote(from) + " " + Quoted("app") + " && cp " +
                                         wipertest::shell_quote(from + ".dat") + " " + Quoted("app.dat")),
                  0);
    }
    std::string Path(const std::string& name) const { return dir_.file(name); }
    std::string Quoted(const std::string& name) const { return wipertest::shell_quote(Path(name)); }

    // Runs the copy in `cwd` (the test's folder by default); its standard
    // output, or "exit N" first when it failed.
    std::string Run(const std::string& arguments, const std::string& cwd = "") {
        const std::string command = "cd " + wipertest::shell_quote(cwd.empty() ? dir_.path() : cwd) + " && " +
                                    "env -u WIPER_SETTINGS " + Quoted("app") + " " + arguments + " 2>/dev/null";
        std::string output;
        const int status = wipertest::run_captured(command, &output);
        return status == 0 ? output : "exit " + std::to_string(status) + "\n" + output;
    }

    using Picture = widgettest::PngPixels;
    static Picture ReadPng(const std::string& path) { return widgettest::ReadPngPixels(path); }

    wipertest::TempDir dir_;
};

}  // namespace appgallerytest
