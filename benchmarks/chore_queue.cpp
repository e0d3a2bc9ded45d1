// The application's chore queue and GUI-context calls on a 320x200x32
// screen in memory, with the real event wait:
// - 8 workers queue 100,000 chores each, half with replace over 100
//   targets, while the GUI thread delivers them (target: under 2 s);
// - a chore queued while the loop waits reaches its target (target: the
//   99th percentile under 1 ms);
// - 100,000 callGuiLocked round trips from a worker while the GUI thread
//   idles in its loop (target: under 1 s).
//
//   chore_queue [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "appframe/quorvel_app.h"
#include "exit_cleanup.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace {

// Measures how fast chores and GUI calls pass from worker threads to the thread that runs the
// event loop. Each benchmark starts its workers, then steps the application's loop on the main
// thread until the work is delivered, so both sides run at once. They share one application
// through g_app, which main sets before the benchmarks run and clears afterwards. A worker that
// finishes raises its flag first and then queues a chore to the application, which wakes a loop
// that may be waiting so that it checks the flag again.
constexpr int kProducers = 8;
constexpr int kChoresEach = 100'000;
constexpr int kTargets = 100;
constexpr int kLatencySamples = 2000;
constexpr int kRoundTrips = 100'000;

using Clock = std::chrono::steady_clock;

FXQuorvelApp* g_app = nullptr;

class CountingTarget : public FXObject {
public:
    // Counts chores only, though any message without a handler of its own lands here. The count is
    // a plain integer because delivery and reading both happen on the thread that steps the loop.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) == SEL_CHORE) {
            ++count;
            if (stamp) arrived = Clock::now();
        }
        return 1;
    }
    int64_t count = 0;
    bool stamp = false;
    Clock::time_point arrived;
};

void Throughput(benchmark::State& state) {
    for (auto _ : state) {
        // One target more than kTargets: the first 100 take the replacing chores and the last one
        // takes those that must all arrive.
        std::vector<CountingTarget> targets(kTargets + 1);
        std::atomic<int> finished{0};
        const auto start = Clock::now();
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&, p] {
                for (int i = 0; i < kChoresEach; ++i) {
                    // Even i replace and odd i do not. For example i = 198 goes to target 99 and i
                    // = 200 to target 0 again, while i = 199 goes to target 100.
                    if (i % 2 == 0)
                        g_app->addChoreLocked(&targets[i / 2 % kTargets], static_cast<uint32_t>(p + 1), nullptr, 0, true);
                    else
                        g_app->addChoreLocked(&targets[kTargets], static_cast<uint32_t>(p + 1), nullptr, 0, false);
                }
                // Counted before the chore below is queued, so the step which that chore wakes
                // already sees the new count.
                finished.fetch_add(1);
                g_app->addChoreLocked(g_app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
            });
        }
        while (finished.load() < kProducers || g_app->queuedChores() > 0) g_app->stepEvent();
        // The clock stops once all producers have finished and the queue is empty, so joining the
        // threads is not timed.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (std::thread& producer : producers) producer.join();
        state.SetIterationTime(seconds);
        // Only the chores without replace have a fixed total: 8 producers times 50,000 give
        // 400,000.
        state.counters["delivered"] = static_cast<double>(targets[kTargets].count);
        state.counters["seconds"] = seconds;
    }
}

void Latency(benchmark::State& state) {
    for (auto _ : state) {
        CountingTarget target;
        target.stamp = true;
        std::vector<double> micros;
        for (int sample = 0; sample < kLatencySamples; ++sample) {
            std::atomic<bool> queued{false};
            Clock::time_point sent;
            std::thread sender([&] {
                // Long enough for the GUI thread to be waiting.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                sent = Clock::now();
                g_app->addChoreLocked(&target, 1, nullptr, 0, false);
                queued = true;
            });
            // A delivery needs stepEvent on this thread, so the count cannot move before it is
            // read here, even if the sender is quick.
            const int64_t before = target.count;
            while (target.count == before) g_app->stepEvent();
            // The join comes before sent is read, since the sender thread writes it.
            sender.join();
            micros.push_back(std::chrono::duration<double, std::micro>(target.arrived - sent).count());
        }
        std::sort(micros.begin(), micros.end());
        // With 2000 samples this is index 1980 of the sorted times, leaving 19 slower ones above
        // it.
        const double p99 = micros[micros.size() * 99 / 100];
        // Manual time is given in seconds, hence the division; the reported time is the 99th
        // percentile, not the length of the run.
        state.SetIterationTime(p99 / 1e6);
        state.counters["p99_us"] = p99;
        state.counters["median_us"] = micros[micros.size() / 2];
    }
}

void RoundTrips(benchmark::State& state) {
    for (auto _ : state) {
        int counter = 0;
        std::atomic<bool> done{false};
        const auto start = Clock::now();
        std::thread worker([&] {
            for (int i = 0; i < kRoundTrips; ++i)
                g_app->callGuiLocked([](void* data) -> int32_t { return ++*static_cast<int*>(data); }, &counter);
            done = true;
            g_app->addChoreLocked(g_app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
        });
        while (!done.load()) g_app->stepEvent();
        // After the join the counter can be read without a lock; it stands at 100,000 when every
        // call has run.
        worker.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["calls"] = counter;
        state.counters["seconds"] = seconds;
    }
}

// One iteration each, because a single pass already holds all the samples, and manual time makes
// the library report what SetIterationTime was given.
BENCHMARK(Throughput)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Latency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTrips)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchclean::own_folder("chore_queue");
    // The in-memory screen and the test console have to be in place before the application opens
    // its screen.
    GrSetPlatform(GrMemoryFramebuffer::Preset(320, 200, 32), std::make_unique<GrTestConsole>());
    auto app = std::make_unique<FXQuorvelApp>(FXWString(u"chore_queue"), FXWString(u"bench"));
    if (!app->openScreen()) return 1;
    g_app = app.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_app = nullptr;
    return 0;
}
