#pragma once
// The disk-tool applications on a screen in memory, with disks only of the
// test's own (image files on the allow-list, or none), and an answerer
// that presses a button of the modal dialog once one runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "appframe/text_view.h"
#include "disk/discovery.h"
#include "diskaccess/da_init.h"
#include "diskviews/da_browser.h"
#include "disktools/da_app.h"
#include "disktools/da_lock_dialog.h"
#include "front/front_context.h"
#include "front/fs_info.h"
#include "quorvel_fixture.h"
#include "temp_dir.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/top_window.h"
#include "widgets/window_dump.h"

namespace disktoolstest {

// Discovery finds exactly these files, never a device of the machine.
inline void AllowOnly(const std::vector<std::string>& images) {
    discovery_config config;
    config.allow_list = images;
    config.devfs_roots.clear();
    config.sys_root = config.proc_root = config.cmdline_path = config.memory_path = "/nonexistent";
    da_set_discovery_config(config);
}

// The disk library started again on exactly these devices or image files,
// with its file-system processors.
inline void DiscoverOnly(const std::vector<std::string>& paths) {
    da_shutdown();
    da_context_reset();
    AllowOnly(paths);
    da_register_processors();
    da_init(DA_INIT_LOGGED);
}

struct ReleaseBrowser {
    void operator()(FXQDaBrowser* browser) const { browser->Release(); }
};
// A browser model is reference counted: the pointer releases it.
using BrowserRef = std::unique_ptr<FXQDaBrowser, ReleaseBrowser>;

// What the answerer saw of a dialog.
struct SeenDialog {
    std::string class_name;
    std::string title;
    std::string text;                  // the mark-up's text
    std::vector<std::string> buttons;  // captions in order
    int32_t default_width = 0;
};

inline void CollectDialog(FXWindow* window, SeenDialog* seen) {
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) {
        if (auto* view = dynamic_cast<FXQTextView*>(child))
            windowdump::StripMarkup(view->getText()).toUTF8String(seen->text);
        if (auto* button = dynamic_cast<FXButton*>(child)) seen->buttons.push_back(windowdump::WindowText(button));
        CollectDialog(child, seen);
    }
}

// Queues itself as a chore until a modal dialog of the class runs, then
// sends it `command` (a SEL_COMMAND id) and stops.
class Answerer : public FXObject {
public:
    Answerer(FXQuorvelApp* app, std::string class_name, uint32_t command)
        : app_(app), class_name_(std::move(class_name)), command_(command) {
        app_->addChoreLocked(this, 1, nullptr, 0, false);
    }
    ~Answerer() override { app_->removeChores(this, 0); }
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        auto* dialog = dynamic_cast<FXWindow*>(app_->getModalWindow());
        if (!dialog || class_name_ != dialog->getClassName()) {
            app_->addChoreLocked(this, 1, nullptr, 0, false);
            return 1;
        }
        seen.class_name = dialog->getClassName();
        if (auto* top = dynamic_cast<FXTopWindow*>(dialog)) top->getTitle().toUTF8String(seen.title);
        seen.default_width = dialog->getDefaultWidth();
        CollectDialog(dialog, &seen);
        ++answered;
        dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, command_), nullptr);
        return 1;
    }
    SeenDialog seen;
    int answered = 0;

private:
    FXQuorvelApp* app_;
    std::string class_name_;
    uint32_t command_;
};

// A disk-tool application whose scan and lock policy the test chooses.
class TestDaApp : public FXQDaApp {
public:
    TestDaApp() : FXQDaApp(FXWString(u"test"), FXWString(u"vendor")) {}
    void scanDisks() override {
        if (scan) FXQDaApp::scanDisks();
    }
    int32_t getLockPolicy() override { return policy; }
    // The progress window the test chooses, when it chooses one.
    FXQProgressBase* createProgress() override {
        return progress_window ? progress_window() : FXQDaApp::createProgress();
    }
    std::function<FXQProgressBase*()> progress_window;
    int32_t onDisksChanged() override {
        ++disks_changed;
        return FXQDaApp::onDisksChanged();
    }
    bool scan = false;
    int32_t policy = 0;
    int disks_changed = 0;
};

class DaAppFixture : public ::testing::Test {
protected:
    DaAppFixture() {
        appframetest::FixedClock::now = 1'000'000;
        previous_clock_ = fxsetclock(&appframetest::FixedClock::read);
        previous_wait_ = fxseteventwait(&appframetest::never_block);
        AllowOnly({});
        app = std::make_unique<TestDaApp>();
    }
    ~DaAppFixture() override {
        if (created_ && app) app->destroy();
        app.reset();
        AllowOnly({});
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }
    void Create(bool scan, int32_t width = 800, int32_t height = 600, int32_t bpp = 32) {
        GrSetPlatform(GrMemoryFramebuffer::Preset(width, height, bpp), std::make_unique<GrTestConsole>());
        ASSERT_TRUE(app->openScreen());
        app->scan = scan;
        app->create();
        created_ = true;
    }
    static std::string Utf8(const FXWString& text) {
        std::string out;
        text.toUTF8String(out);
        return out;
    }

    std::unique_ptr<TestDaApp> app;
    wipertest::TempDir dir;

private:
    bool created_ = false;
    FXClock previous_clock_;
    FXEventWait previous_wait_;
};

}  // namespace disktoolstest
