// The list widget on a 1024x768x32 screen in memory: a million items of up
// to 20 characters appended and measured (target: under 1 s), a full
// redraw scrolled to the middle, and Down, End and Page Down with their
// repaint (target: each under one frame, 16 ms).
//
//   list_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/event.h"
#include "graphics/platform.h"
#include "gui_loop.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "widgets/list.h"

namespace {

// Measures a list widget with a million items: appending them, redrawing in the middle, and
// answering single keys. main prepares the texts, shows the list in a shell and gives it the
// focus, which the key benchmarks depend on because their events are routed through the
// application. The functions share the list, the texts and the application through globals, and
// those that draw settle the loop so that the repaint is timed.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kItems = 1'000'000;
constexpr int32_t kHome = 0xff50;
constexpr int32_t kDown = 0xff54;
constexpr int32_t kPageDown = 0xff56;
constexpr int32_t kEnd = 0xff57;

int64_t g_now = 1'000'000;
int64_t read_clock() { return g_now; }
FXApp* g_app = nullptr;
FXList* g_list = nullptr;
// Built once in main, so converting the strings to FXWString stays out of the append timing.
std::vector<FXWString> g_texts;

// Routes what is pending, exposes included, until the loop is idle.
void settle() { benchgui::settle(*g_app); }

// Clears first, so repeated calls leave kItems items instead of adding up.
void fill() {
    g_list->clearItems();
    for (const FXWString& text : g_texts) g_list->appendItem(text);
}

// Routes the press and the release before settling, so one settle covers the repaint for both.
void key(int32_t keysym) {
    GrEvent raw;
    raw.type = kGrKeyPress;
    raw.keysym = keysym;
    g_app->routeEvent(&raw);
    raw.type = kGrKeyRelease;
    g_app->routeEvent(&raw);
    settle();
}

void AppendAndMeasure(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the list from the previous iteration happens while the timer is paused; the
        // clear inside fill then meets an empty list.
        g_list->clearItems();
        state.ResumeTiming();
        fill();
        // Asking for the height brings the measuring into the timed part, and DoNotOptimize keeps
        // the result from being discarded.
        benchmark::DoNotOptimize(g_list->getContentHeight());
    }
    // Lets the library report items per second: three iterations count as 3,000,000 items.
    state.SetItemsProcessed(state.iterations() * kItems);
}

void FullRedrawInTheMiddle(benchmark::State& state) {
    // Scrolling and its repaint are finished before the loop, which then times redraws alone.
    g_list->setPosition(0, -(g_list->getTotalHeight() / 2));
    settle();
    for (auto _ : state) {
        g_list->invalidateWhole();
        settle();
    }
}

// Presses the before key untimed, repaint included, so every timed key starts from the same state.
// Without it, a second End would find the list already at its end.
void TimedKey(benchmark::State& state, int32_t keysym, int32_t before) {
    for (auto _ : state) {
        state.PauseTiming();
        key(before);
        state.ResumeTiming();
        key(keysym);
    }
}

void KeyDown(benchmark::State& state) { TimedKey(state, kDown, kHome); }
void KeyEnd(benchmark::State& state) { TimedKey(state, kEnd, kHome); }
void KeyPageDown(benchmark::State& state) { TimedKey(state, kPageDown, kHome); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!benchgui::open_memory_screen("list_benchmark", kWidth, kHeight)) return 1;
    fxsetclock(&read_clock);
    {
        FXApp app(FXWString(u"list_benchmark"));
        g_app = &app;
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        auto* shell = new FXShell(&app, 0, 0, 0, kWidth, kHeight);
        g_list = new FXList(shell, 0, nullptr, 0, LIST_EXTENDEDSELECT | LAYOUT_FIX_X | LAYOUT_FIX_Y, 0, 0, kWidth,
                            kHeight);
        for (int32_t i = 0; i < kItems; ++i) {
            // i % 9 adds zero to eight letters, so lengths vary. The longest text here, such as
            // item 999998 with eight letters, has 19 characters, so the cut at 20 takes nothing
            // off.
            std::string text = "Item " + std::to_string(i) + std::string(static_cast<size_t>(i % 9), 'x');
            g_texts.emplace_back(FXWString::fromUTF8(text.substr(0, 20)));
        }
        shell->create();
        shell->show();
        app.refresh();
        settle();
        shell->setFocus();
        // The shell's focus-in message is dispatched by hand; the list takes the focus after it,
        // so that routed keys reach the list.
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
        g_list->setFocus();
        settle();

        benchmark::RegisterBenchmark("append_1M_and_measure", AppendAndMeasure)->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("full_redraw_in_the_middle", FullRedrawInTheMiddle)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("key_down_with_repaint", KeyDown)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("key_end_with_repaint", KeyEnd)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("key_page_down_with_repaint", KeyPageDown)->Unit(benchmark::kMillisecond);
        // The items stay for the drawing and key benchmarks.
        fill();
        // Lays out and paints the full list untimed, so the first drawing benchmark does not pay
        // for it, even when a filter skips the append benchmark.
        app.refresh();
        settle();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        delete shell;
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    return 0;
}
