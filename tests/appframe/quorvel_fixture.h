#pragma once
// An application base on a screen in memory for the framework's tests: the
// toolkit's clock moved by the test, a wait that never blocks, and targets
// that record what they receive.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframe/quorvel_app.h"
#include "appframe/quorvel_registry.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace appframetest {

// An application whose settings file lies in the test's folder, read at
// start like the program's.
class SettingsApp : public FXQuorvelApp {
public:
    explicit SettingsApp(std::string path) : FXQuorvelApp(FXWString(u"test"), FXWString(u"vendor")), path_(path) {}
    FXRegistry* createRegistry() override {
        class Registry : public FXQRegistry {
        public:
            explicit Registry(std::string path) : FXQRegistry(FXWString(u"test"), FXWString(u"vendor")), path_(path) {}
            FXWString settingsPath() override { return FXWString::fromUTF8(path_); }

        private:
            std::string path_;
        };
        return new Registry(path_);
    }

private:
    std::string path_;
};

// Answers `answer` to every message and keeps the chores it got.
class ChoreRecorder : public FXObject {
public:
    explicit ChoreRecorder(long answer = 1) : answer(answer) {}
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        if (fxseltype(selector) == SEL_CHORE) got.push_back({fxselid(selector), data});
        if (on_chore) on_chore();
        return answer;
    }
    struct Got {
        uint32_t id;
        void* data;
    };
    std::vector<Got> got;
    long answer;
    std::function<void()> on_chore;
};

// A parameter that counts its deletions.
struct CountedParam : FXQuorvelApp::choreParam {
    explicit CountedParam(int* deleted, int value = 0) : deleted(deleted), value(value) {}
    ~CountedParam() override { ++*deleted; }
    int* deleted;
    int value;
};

// The application on a screen in memory of the size, started as a program
// named "test" is; with `create`, its windows made too.
inline void StartOnScreen(FXApp& app, int32_t width, int32_t height, int32_t bpp = 32, bool create = true) {
    GrSetPlatform(GrMemoryFramebuffer::Preset(width, height, bpp), std::make_unique<GrTestConsole>());
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    app.init(argc, argv);
    if (create) app.create();
}

struct FixedClock {
    static inline int64_t now = 1'000'000;
    static int64_t read() { return now; }
};

inline bool never_block(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0 && GrScreen.open)
        return GrWaitEvent(event, timeout);
    return false;
}

class QuorvelFixture : public ::testing::Test {
protected:
    QuorvelFixture() {
        FixedClock::now = 1'000'000;
        previous_clock_ = fxsetclock(&FixedClock::read);
        previous_wait_ = fxseteventwait(&never_block);
        app = std::make_unique<FXQuorvelApp>(FXWString(u"test"), FXWString(u"vendor"));
    }
    ~QuorvelFixture() override {
        app.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }

    void OpenScreen(int width = 640, int height = 480, int bpp = 32) {
        GrSetPlatform(GrMemoryFramebuffer::Preset(width, height, bpp), std::make_unique<GrTestConsole>());
        ASSERT_TRUE(app->openScreen());
    }

    // Delivers queued chores until none is left to take; the count.
    int DeliverChores(int limit = 1000) {
        int delivered = 0;
        while (delivered < limit && app->runExtraChore()) ++delivered;
        return delivered;
    }

    std::unique_ptr<FXQuorvelApp> app;

private:
    FXClock previous_clock_;
    FXEventWait previous_wait_;
};

}  // namespace appframetest
