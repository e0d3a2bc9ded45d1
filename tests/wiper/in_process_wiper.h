#pragma once
// The wiper application made in the test's own process over image files of
// the test's: its clock fixed, its event wait never blocking, discovery
// limited to those images, and its wizard shown with one algorithm (one
// pass of 0xFF). A fixture derives from it and calls Stop in its TearDown,
// before its own folders go.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "disktools_fixture.h"
#include "partitioned_loop.h"
#include "wiper_application.h"
#include "wiper_wizard.h"

namespace wipertest {

template <class App = WiperApplication>
class InProcessWiper {
public:
    ~InProcessWiper() { Stop(); }

    // Makes `made` the application over exactly `images` and shows its
    // wizard. Call through ASSERT_NO_FATAL_FAILURE.
    void Start(std::unique_ptr<App> made, const std::vector<std::string>& images) {
        appframetest::FixedClock::now = 1'000'000;
        previous_clock_ = fxsetclock(&appframetest::FixedClock::read);
        previous_wait_ = fxseteventwait(&appframetest::never_block);
        disktoolstest::AllowOnly(images);
        GrSetPlatform(GrMemoryFramebuffer::Preset(800, 600, 32), std::make_unique<GrTestConsole>());
        app = std::move(made);
        ASSERT_TRUE(app->openScreen());
        if (beforeCreate) beforeCreate();
        app->create();
        created_ = true;
        wizard = app->getWizard();
        ASSERT_TRUE(wizard);
        wizard->getAlgorithms().Clear();
        ASSERT_TRUE(wizard->getAlgorithms().Parse(kOnesAlgorithm, &wizard->getRandom()));
        wizard->show();
    }
    void Start(const std::vector<std::string>& images) {
        Start(std::make_unique<App>(FXWString(u"test"), FXWString(u"vendor"), nullptr), images);
    }
    void Stop() {
        if (created_) app->destroy();
        created_ = false;
        app.reset();
        wizard = nullptr;
        disktoolstest::AllowOnly({});
        if (previous_clock_) fxsetclock(previous_clock_);
        if (previous_wait_) fxseteventwait(previous_wait_);
        previous_clock_ = nullptr;
        previous_wait_ = nullptr;
    }

    std::unique_ptr<App> app;
    FXWiperWizard* wizard = nullptr;
    // Run with the application made and its screen open, just before it
    // reads the disks (another discovery, an answerer for its questions).
    std::function<void()> beforeCreate;

private:
    bool created_ = false;
    FXClock previous_clock_ = nullptr;
    FXEventWait previous_wait_ = nullptr;
};

}  // namespace wipertest
