#pragma once
// The application on a screen in memory, for toolkit tests: an injectable
// clock, a recorded event wait, fetch steps that never block, scripted keys
// and gpm packets through the graphics layer, the beeps counted and the
// screen written as a PNG.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gpm_stand_in.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "temp_dir.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace toolkittest {

// One message as a recorder received it.
struct Received {
    uint32_t type;
    uint32_t id;
    void* data;
    FXEvent event;  // a copy when the data was the application's event
};

// Answers `answer` to everything and keeps what it got.
class Recorder : public FXObject {
public:
    explicit Recorder(FXApp* app = nullptr, long answer = 1) : app_(app), answer_(answer) {}
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        Received got{fxseltype(selector), fxselid(selector), data, {}};
        if (app_ && data == &app_->getEvent()) got.event = app_->getEvent();
        received.push_back(got);
        if (on_message) on_message(got);
        return answer_;
    }
    size_t count(uint32_t type) const {
        size_t n = 0;
        for (const Received& got : received) n += got.type == type;
        return n;
    }
    // The ids of the messages of a type, in order.
    std::vector<uint32_t> ids(uint32_t type) const {
        std::vector<uint32_t> found;
        for (const Received& got : received)
            if (got.type == type) found.push_back(got.id);
        return found;
    }
    std::vector<Received> received;
    std::function<void(const Received&)> on_message;

private:
    FXApp* app_;
    long answer_;
};

// The toolkit's clock, moved only by the test.
struct TestClock {
    static inline int64_t now = 1'000'000;
    static int64_t read() { return now; }
};

// The event wait as the loop called it; polls go to the graphics layer,
// waits that would block answer false at once.
struct WaitLog {
    struct Call {
        bool limited;
        GrTimeout timeout;
    };
    static inline std::vector<Call> calls;
    static bool wait(GrEvent* event, const GrTimeout* timeout) {
        calls.push_back({timeout != nullptr, timeout ? *timeout : GrTimeout{0, 0}});
        if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0 && GrScreen.open)
            return GrWaitEvent(event, timeout);
        return false;
    }
};

class AppFixture : public ::testing::Test {
protected:
    AppFixture() {
        TestClock::now = 1'000'000;
        WaitLog::calls.clear();
        previous_clock_ = fxsetclock(&TestClock::read);
        previous_wait_ = fxseteventwait(&WaitLog::wait);
        RunPending();  // the first refresh
        WaitLog::calls.clear();
    }
    ~AppFixture() override {
        app.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }

    // The memory framebuffer with a recording console; with `mouse` a gpm
    // stand-in in a folder of the test's own.
    void OpenScreen(int width = 640, int height = 480, int bpp = 32, bool mouse = false) {
        auto console = std::make_unique<GrTestConsole>();
        console_ = console.get();
        if (mouse) {
            gpm_dir_ = std::make_unique<wipertest::TempDir>();
            gpm = std::make_unique<GrGpmStandIn>(gpm_dir_->path());
            console->gpm_directory = gpm_dir_->path();
        }
        GrSetPlatform(GrMemoryFramebuffer::Preset(width, height, bpp), std::move(console));
        ASSERT_TRUE(app->openScreen());
    }

    void Advance(int64_t milliseconds) { TestClock::now += milliseconds; }

    // Fetch steps without blocking, each event routed, until one step
    // neither fetched nor had anything left to do.
    int RunPending(int limit = 1000) {
        int steps = 0;
        for (; steps < limit; ++steps) {
            GrEvent raw;
            const bool fetched = app->fetchEvent(&raw, false);
            if (fetched) app->routeEvent(&raw);
            if (!fetched && !app->peekEvent() && !app->hasChores()) break;
        }
        return steps;
    }

    int Beeps() const { return console_ ? console_->Count(GrTestConsole::kBeep) : 0; }
    GrTestConsole* Console() const { return console_; }
    bool WritePng(const std::string& path) const { return GrWriteScreenPng(path.c_str()); }

    std::unique_ptr<FXApp> app = std::make_unique<FXApp>();
    std::unique_ptr<GrGpmStandIn> gpm;

private:
    FXClock previous_clock_;
    FXEventWait previous_wait_;
    GrTestConsole* console_ = nullptr;
    std::unique_ptr<wipertest::TempDir> gpm_dir_;
};

}  // namespace toolkittest
