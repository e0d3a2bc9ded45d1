#pragma once
// What the wiper's end-to-end tests share: events files written line by
// line, runs of build/wiper on the test's own devices, and the lines a dump
// adds for the wizard's page and the graph view's boxes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "seeded_bytes.h"
#include "temp_dir.h"
#include "widgets/gallery_run.h"

namespace wipertest {

inline constexpr const char* kScreen = "mem:1024x768x32";
// The class of the dialog a run that succeeded ends with.
inline constexpr const char* kFinalDialog = "Congratulation";

inline int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The device filled with seeded noise, so that any byte a wipe leaves or
// writes twice shows; false when it could not be written whole and synced.
inline bool FillWithNoise(const std::string& device, uint64_t bytes, uint32_t seed) {
    const std::vector<uint8_t> noise = seeded_bytes(bytes, seed);
    const int fd = ::open(device.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool written = ::pwrite(fd, noise.data(), noise.size(), 0) == static_cast<ssize_t>(noise.size());
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && synced;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The box lines the graph view adds to a dump.
struct Box {
    uint32_t kind = 0;
    uint64_t partition = 0;
    uint64_t first = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::string flags;
    bool checked() const { return flags.find('c') != std::string::npos; }
};

inline std::vector<Box> Boxes(const std::string& dump) {
    std::vector<Box> boxes;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        uint64_t disk = 0, count = 0;
        Box box;
        if (words >> word && word == "box" &&
            words >> box.kind >> disk >> box.partition >> box.first >> count >> box.x >> box.y >> box.w >> box.h >>
                box.flags)
            boxes.push_back(box);
    }
    return boxes;
}

// The row lines a list view adds to a dump: where each row in sight stands
// and its cells joined by '|'.
struct Row {
    int32_t index = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::string flags;
    std::string cells;
    bool selected() const { return flags.find('s') != std::string::npos; }
};

inline std::vector<Row> Rows(const std::string& dump, const std::string& kind = "row") {
    std::vector<Row> rows;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        Row row;
        if (words >> word && word == kind && words >> row.index >> row.x >> row.y >> row.w >> row.h >> row.flags) {
            std::getline(words >> std::ws, row.cells);
            rows.push_back(row);
        }
    }
    return rows;
}

// The node lines a tree list adds to a dump, in the form of rows: the index
// is the item's depth, the cells its text.
inline std::vector<Row> Nodes(const std::string& dump) { return Rows(dump, "node"); }

// The wizard's page in a dump; -1 without one.
inline int DumpedPage(const std::string& dump) {
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("page ", 0) == 0) return std::atoi(line.c_str() + 5);
    return -1;
}

// An events file written line by line. A click waits first, so that two
// clicks are never taken for a double click.
class Events {
public:
    Events& line(const std::string& text) {
        text_ += text + "\n";
        return *this;
    }
    Events& click(int32_t x, int32_t y) {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        return line("advance 600").line("move " + at).line("button-press left " + at).line("button-release left " + at);
    }
    Events& click(const widgettest::Placed& window) { return click(window.x + window.w / 2, window.y + window.h / 2); }
    Events& click(const Box& box) { return click(box.x + box.w / 2, box.y + box.h / 2); }
    Events& click(const Row& row) { return click(row.x + row.w / 2, row.y + row.h / 2); }
    Events& key(const std::string& symbol) { return line("key-press " + symbol).line("key-release " + symbol); }
    // Printable ASCII, one key a character.
    Events& type(const std::string& text) {
        for (char c : text) {
            if (c == ' ')
                key("space");
            else if (c == '#' || c == ':' || c == '\\')
                key("0x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15]);
            else
                key(std::string(1, c));
        }
        return *this;
    }
    Events& page(int id, int seconds = 30) { return line("wait page " + std::to_string(id) + " " + std::to_string(seconds)).line("wait idle 30"); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The variables of a scripted run in the folder: the screen, the disks, the
// events file, and no floppy, CD-ROM, mount point or network helper but
// the folder's own (which do not exist).
inline std::string WiperEnvironment(const TempDir& dir, const std::string& disks, const std::string& screen = kScreen) {
    return "WIPER_SCREEN=" + screen + " WIPER_DISKS=" + disks + " WIPER_EVENTS=" + dir.file("events") +
           " WIPER_FLOPPY=" + dir.file("no-floppy") + " WIPER_CDROM_DIR=" + dir.file("no-cdroms") +
           " WIPER_MOUNT_BASE=" + dir.file("no-mounts") + " WIPER_NET_HELPER=" + dir.file("no-helper");
}

// build/wiper in the folder, on the devices, with the events, on the screen;
// `environment` holds further VARIABLE=VALUE words.
inline CommandOutput RunWiper(const TempDir& dir, const std::string& disks, const Events& events,
                              const std::string& screen = kScreen, const std::string& arguments = "",
                              const std::string& environment = "") {
    std::ofstream(dir.file("events")) << events.text();
    return run_output("cd " + dir.path() + " && " + environment + " " + WiperEnvironment(dir, disks, screen) + " " +
                      WIPER_PATH + " " + arguments + " 2>&1");
}

// Where the wizard's buttons and the graph view's boxes stand: the layout
// is the same in every run on the same screen and disks.
struct WizardLayout {
    widgettest::Placed next, back, cancel;
    std::vector<Box> boxes;
};

inline WizardLayout ProbeLayout(const TempDir& dir, const std::string& disks) {
    Events events;
    events.page(0).line("dump " + dir.file("probe0")).key("Return").page(2).line("dump " + dir.file("probe2"));
    RunWiper(dir, disks, events);
    WizardLayout layout;
    const std::string first = ReadText(dir.file("probe0"));
    layout.next = widgettest::FirstShown(first, "FXQWizardButton", "FXWiperWizard", 68);
    layout.back = widgettest::FirstShown(first, "FXQWizardButton", "FXWiperWizard", 67);
    layout.cancel = widgettest::FirstShown(first, "FXQWizardButton", "FXWiperWizard", 65);
    layout.boxes = Boxes(ReadText(dir.file("probe2")));
    return layout;
}

}  // namespace wipertest
