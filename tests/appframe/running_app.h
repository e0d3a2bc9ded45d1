#pragma once
// A framework application running on a 640x480 screen in memory with the
// real clock and the real event wait, for tests whose workers need the GUI
// thread's loop; the test's own clock and wait come back afterwards.
#include <memory>

#include "appframe/quorvel_app.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "toolkit/platform.h"
#include "quorvel_fixture.h"

namespace appframetest {

class RunningApp {
public:
    RunningApp() {
        appframetest::StartOnScreen(app, 640, 480);
        app.setRunning();
    }

private:
    // Declared first: the clock and wait come back after the application
    // is gone.
    struct RealClock {
        RealClock() : clock(fxsetclock(nullptr)), wait(fxseteventwait(nullptr)) {}
        ~RealClock() {
            fxsetclock(clock);
            fxseteventwait(wait);
        }
        FXClock clock;
        FXEventWait wait;
    } real_clock_;

public:
    FXQuorvelApp app{FXWString(u"test"), FXWString(u"vendor")};
};

}  // namespace appframetest
