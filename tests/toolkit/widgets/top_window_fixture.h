#pragma once
// Top-level windows on a 640 x 480 desktop, driven through the router.
#include <memory>
#include <vector>

#include "control_fixture.h"
#include "toolkit/help_request.h"
#include "toolkit/root_window.h"
#include "widgets/root_desktop.h"
#include "widgets/top_host.h"
#include "widgets/top_window.h"

namespace widgettest {

// Keeps the help topics it was asked to show.
class TopApp : public WidgetApp {
public:
    bool showHelp(const FXHelpRequest& request) override {
        topics.push_back(request.topic);
        return true;
    }
    std::vector<int32_t> topics;
};

class TopWindowFixture : public ControlFixture {
protected:
    void SetUp() override {
        app.reset();
        app = std::make_unique<TopApp>();
        OpenScreen(640, 480, 32, with_mouse);
        visual = app->getDefaultVisual();
        root = app->getRootWindow();
        root->create();
        app->getNormalFont()->create();
        RunPending();
    }
    // A top window on the application, deleted by the fixture.
    FXTopWindow* Top(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t options = 0xFE0000,
                     FXWindow* owner = nullptr) {
        if (owner) return Make<FXTopWindow>(owner, FXWString(u"Owned"), nullptr, nullptr, options, x, y, w, h);
        return Make<FXTopWindow>(app.get(), FXWString(u"Top"), nullptr, nullptr, options, x, y, w, h);
    }
    TopApp* TheApp() { return static_cast<TopApp*>(app.get()); }
    FXRootMDIClient* Desktop() {
        return dynamic_cast<FXRootMDIClient*>(static_cast<FXRootWindow*>(root)->getDesktop());
    }
    // Shows with the placement and lets the loop lay out and paint.
    void ShowTop(FXTopWindow* top, uint32_t placement) {
        if (!top->created()) top->create();
        top->showPlaced(placement);
        app->refresh();
        RunPending();
    }
};

}  // namespace widgettest
