// The editor's hex view on a sparse image of 2^32 + 2048 sectors, on a
// 1024x768x32 screen in memory: the repaint after Page Down, after
// Ctrl+End (and back with Ctrl+Home), and after a thumb drag to the middle.
// Target: each under one frame, 16 ms (median).
//
//   hexview_benchmark [benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "appframe/quorvel_app.h"
#include "disk/discovery.h"
#include "diskaccess/da_init.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskeditor/hex_view.h"
#include "diskeditor/host.h"
#include "diskeditor/switcher.h"
#include "diskeditor/window.h"
#include "exit_cleanup.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "gui_loop.h"
#include "temp_dir.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace {

using benchgui::poll_only;

// Builds an editor window over a sparse image slightly larger than 2 TiB and times each jump until
// the event loop is idle again. main prepares the image, offers it as a disk, opens the screen and
// the window, and leaves the application and the hex view in globals, since the benchmark
// functions receive only their state. Each function then sends a key or sets a scroll position and
// settles, so the repaint falls inside the measured time.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// 4,294,969,344 sectors, so the last sector numbers do not fit in 32 bits and a jump to the end
// works with 64-bit positions.
constexpr std::uint64_t kSectors = (std::uint64_t{1} << 32) + 2048;

// Nothing here advances this value, so the clock given to fxsetclock stands still during the runs.
int64_t g_now = 1'000'000;
int64_t read_clock() { return g_now; }
FXApp* g_app = nullptr;
fx_de_hex* g_view = nullptr;

class bench_specimen : public de_specimen {
public:
    bool may_edit() override { return false; }
    bool is_main_window() override { return false; }
};

// Hands the key straight to the view instead of routing a raw event through the application, so
// the keyboard focus plays no part. Settling before the return keeps the repaint in the caller's
// timing.
void press(std::uint32_t keysym, std::uint32_t state) {
    FXEvent event;
    event.type = SEL_KEYPRESS;
    event.code = keysym;
    event.state = state;
    g_view->dispatchMessage(g_view, fxsel(SEL_KEYPRESS, 0), &event);
    benchgui::settle(*g_app);
}

// The position is not reset between iterations: each Page Down starts where the last one ended.
void RepaintAfterPageDown(benchmark::State& state) {
    for (auto _ : state)
        press(FX_KEYSYM_PAGE_DOWN, 0);
}

// Alternates End and Home, because a second End in a row would find the view already there. The
// reported time therefore mixes both directions.
void RepaintAfterCtrlEnd(benchmark::State& state) {
    bool end = true;
    for (auto _ : state) {
        press(end ? FX_KEYSYM_END : FX_KEYSYM_HOME, FX_STATE_CONTROL);
        end = !end;
    }
}

void RepaintAfterThumbToTheMiddle(benchmark::State& state) {
    bool middle = true;
    for (auto _ : state) {
        // Scroll positions are zero or negative: a content height of 1000 gives -500 for the
        // middle, and the next iteration returns to 0.
        g_view->setPosition(0, middle ? -g_view->getContentHeightLong() / 2 : 0);
        benchgui::settle(*g_app);
        middle = !middle;
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchclean::own_folder("hexview_benchmark");
    wipertest::TempDir dir;
    const std::string image = dir.file("huge.img");
    {
        FILE* file = std::fopen(image.c_str(), "wb");
        // Only the length is set and no data is written, so a file system with sparse files stores
        // almost nothing. The length is 2,199,024,304,128 bytes, which needs a 64-bit off_t.
        if (!file || ::ftruncate(fileno(file), static_cast<off_t>(kSectors * 512)) != 0) {
            std::fputs("hexview_benchmark: no room for a sparse image of 2 TiB\n", stderr);
            return 1;
        }
        std::fclose(file);
    }
    discovery_config config;
    // The image is the sole entry allowed, and the system paths lead nowhere, which keeps the
    // machine's own disks out. The configuration has to be in place before da_init.
    config.allow_list = std::vector<std::string>{image};
    config.devfs_roots.clear();
    config.sys_root = config.cmdline_path = config.memory_path = "/nonexistent";
    da_set_discovery_config(config);
    da_init(DA_INIT_LOGGED);
    da_command(DA_DISK_NUMBER, 1);
    const da_value handle = da_get_value(DA_DISK);
    if (!GrSetPlatform(GrMemoryFramebuffer::Preset(kWidth, kHeight, 32), std::make_unique<GrTestConsole>())) {
        std::fputs("hexview_benchmark: the screen cannot be set up\n", stderr);
        return 1;
    }
    fxsetclock(&read_clock);
    fxseteventwait(&poll_only);
    {
        FXQuorvelApp app(FXWString(u"hexview_benchmark"), FXWString(u"benchmarks"));
        g_app = &app;
        // A count of one shows the application just the program name, not the benchmark options.
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        bench_specimen specimen;
        de_set_host(&app, &specimen);
        auto* window = new fx_de_window(&app, handle, 0, kSectors, 0, 0, fx_de_window::kAllDecorations, 0, 0, 0,
                                        kHeight - 100);
        window->create();
        app.refresh();
        benchgui::settle(app);
        g_view = window->switcher() ? dynamic_cast<fx_de_hex*>(window->switcher()->view()) : nullptr;
        if (!g_view) {
            std::fputs("hexview_benchmark: the window has no hex view\n", stderr);
            return 1;
        }
        // Registered at run time, because the functions need g_app and g_view, which are set only
        // by now.
        benchmark::RegisterBenchmark("repaint_after_page_down", RepaintAfterPageDown)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("repaint_after_ctrl_end", RepaintAfterCtrlEnd)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("repaint_after_thumb_to_the_middle", RepaintAfterThumbToTheMiddle)
            ->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // The window goes first, while the host, the specimen and the application it was built
        // with still exist.
        window->destroy();
        delete window;
        de_release_host();
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    da_shutdown();
    return 0;
}
