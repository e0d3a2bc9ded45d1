// The disk graph view over 8 image disks of 120 boxes each, in a
// 1024x768x32 screen in memory: the time of the first paint (the picture
// of every box in sight rendered; the lines are wider than the screen),
// and of a repaint of the whole view with the pictures cached, the best of
// the runs. Fails when the cached repaint takes 16 ms or more.
//
//   graph_view_benchmark [--runs=N]
//
// The images are sparse files of its own; no device is opened.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "appframe/quorvel_app.h"
#include "disktools/da_app.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_graph_view.h"
#include "exit_cleanup.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "named_disks.h"
#include "temp_dir.h"
#include "toolkit/dc_window.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"

namespace {

constexpr int kDisks = 8;
constexpr double kAllowedRepaintMilliseconds = 16.0;

// Three primaries, the extended partition and 56 logical ones (sfdisk
// writes 60 entries at most), with stretches of free space between them:
// 59 partition boxes and 61 of free space per line.
std::string layout() {
    std::string text = "label: dos\n";
    uint64_t start = 2048;
    for (int i = 0; i < 3; ++i, start += 8192 + 2048) text += "start=" + std::to_string(start) + ", size=8192, type=83\n";
    // The extended partition reaches to the end of the 512 MiB image.
    text += "start=" + std::to_string(start) + ", size=" + std::to_string((512ull << 11) - start) + ", type=5\n";
    start += 2048;
    // Sizes of whole MiBs, each after a MiB for its table.
    for (int i = 0; i < 56; ++i) {
        const uint64_t size = 2048 * (2 + i % 4);
        text += "start=" + std::to_string(start) + ", size=" + std::to_string(size) + ", type=83\n";
        start += size + 2048;
    }
    return text;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0 && std::atoi(argv[i] + 7) > 0) runs = std::atoi(argv[i] + 7);
        else return std::fprintf(stderr, "usage: graph_view_benchmark [--runs=N]\n"), 2;
    }
    benchclean::own_folder("graph_view_benchmark");
    wipertest::TempDir dir;
    const std::string script = dir.file("layout");
    if (FILE* file = std::fopen(script.c_str(), "w")) {
        std::fputs(layout().c_str(), file);
        std::fclose(file);
    }
    std::string disks;
    for (int i = 0; i < kDisks; ++i) {
        const std::string image = dir.file("disk" + std::to_string(i) + ".img");
        const std::string command = "truncate -s 512M " + image + " && sfdisk -q " + image + " <" + script +
                                    " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "graph_view_benchmark: cannot make %s (sfdisk missing?)\n", image.c_str());
            return 1;
        }
        disks += (disks.empty() ? "" : ",") + image;
    }
    ::setenv("WIPER_DISKS", disks.c_str(), 1);
    if (const std::string refused = wipertest::UseOnlyNamedDisks(); !refused.empty()) {
        std::fprintf(stderr, "graph_view_benchmark: %s\n", refused.c_str());
        return 1;
    }
    std::unique_ptr<GrFramebufferDevice> framebuffer;
    std::unique_ptr<GrConsoleDevice> console;
    std::string error;
    if (!GrPlatformFromSetting("mem:1024x768x32", &framebuffer, &console, &error)) {
        std::fprintf(stderr, "graph_view_benchmark: %s\n", error.c_str());
        return 1;
    }
    GrSetPlatform(std::move(framebuffer), std::move(console));
    da_register_processors();

    int status = 0;
    {
        FXQDaApp app(FXWString(u"graph_view_benchmark"), FXWString(u"test"));
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        if (app.failed()) {
            std::fprintf(stderr, "graph_view_benchmark: the scan failed\n");
            return 1;
        }
        auto* browser = new FXQDaBrowser(&app, nullptr, 0);
        auto* shell = new FXShell(&app, 0, 0, 0, 1024, 768);
        auto* view = new FXQDaGraphView(shell, browser, 0);
        view->position(0, 0, 1024, 768);
        shell->create();
        shell->show();
        app.refresh();
        app.runPendingEvents(nullptr);
        view->layout();
        size_t boxes = 0;
        for (auto it = view->begin(); !it.isEnd(); view->next(it)) ++boxes;

        const FXRect whole(0, 0, view->getWidth(), view->getHeight());
        auto paint = [&] {
            const auto start = std::chrono::steady_clock::now();
            {
                FXDCWindow dc(view);
                view->draw(dc, whole);
            }
            return milliseconds_since(start);
        };
        // Pictures are rendered on the first paint after they were let go.
        double first = 1e9, cached = 1e9;
        uint64_t rendered = 0;
        for (int run = 0; run < runs; ++run) {
            view->dispatchMessage(nullptr, fxsel(SEL_RELAYOUT, 0), nullptr);
            view->layout();
            const uint64_t before = FXQDaGraphViewItem::renderCount();
            first = std::min(first, paint());
            rendered = FXQDaGraphViewItem::renderCount() - before;
            cached = std::min(cached, paint());
        }
        std::printf("graph_view_benchmark: %zu boxes in %d lines, %llu pictures rendered for the screen\n", boxes, kDisks,
                    static_cast<unsigned long long>(rendered));
        std::printf("first paint (rendering): %.3f ms\n", first);
        std::printf("repaint (cached):        %.3f ms (limit %.0f ms)\n", cached, kAllowedRepaintMilliseconds);
        if (cached >= kAllowedRepaintMilliseconds) status = 1;
        shell->destroy();
        delete shell;
        browser->Release();
        app.destroy();
    }
    return status;
}
