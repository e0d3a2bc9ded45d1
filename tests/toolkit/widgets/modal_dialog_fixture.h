#pragma once
// Dialogs run modally on an application started with its settings in a
// home folder of the test's own, and the user's part played by actions
// that run from inside the modal loops, one loop each, in order.
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "toolkit/font.h"
#include "toolkit/registry.h"
#include "top_window_fixture.h"
#include "widgets/dialog_box.h"

namespace widgettest {

class ModalDialogFixture : public TopWindowFixture {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "FXDIR"}) {
            const char* value = std::getenv(name);
            saved_env_.push_back({name, value ? value : "", value != nullptr});
            ::setenv(name, home_.path().c_str(), 1);
        }
        std::ofstream(home_.file("Desktop")) << "# toolkit-wide settings\n";
        app.reset();
        app = std::make_unique<TopApp>();
        auto console = std::make_unique<GrTestConsole>();
        console_ = console.get();
        GrSetPlatform(GrMemoryFramebuffer::Preset(640, 480, 32), std::move(console));
        char name[] = "dialogs";
        char* argv[] = {name, nullptr};
        int argc = 1;
        app->init(argc, argv);
        root = app->getRootWindow();
        root->create();
        app->getNormalFont()->create();
        RunPending();
    }
    void TearDown() override {
        TopWindowFixture::TearDown();
        for (const SavedEnv& saved : saved_env_) {
            if (saved.set)
                ::setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                ::unsetenv(saved.name.c_str());
        }
    }

    // The next modal loop runs the action once it is up. An action must end
    // its loop (a loop left running would never return).
    void Inside(std::function<void()> action) {
        runner_.actions.push_back(std::move(action));
        app->addChore(&runner_, 0);
    }
    // The dialog whose loop is running.
    template <class D>
    D* Running() {
        return dynamic_cast<D*>(app->getModalWindow());
    }
    void Command(FXObject* target, uint32_t id, void* data = nullptr) {
        target->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), data);
    }
    FXRegistry& Registry() { return *app->getRegistry(); }
    // The bell of this application's console.
    int Beeps() const { return console_->Count(GrTestConsole::kBeep); }
    std::string Entry(const char16_t* section, const char16_t* key) {
        const char16_t* text = Registry().readStringEntry(FXWString(section), FXWString(key), u"(none)");
        std::string out;
        FXWString(text).toUTF8String(out);
        return out;
    }

private:
    struct Runner : public FXObject {
        long onDefault(FXObject*, FXSelector, void*) override {
            if (actions.empty()) return 1;
            std::function<void()> action = std::move(actions.front());
            actions.pop_front();
            action();
            return 1;
        }
        std::deque<std::function<void()>> actions;
    };
    struct SavedEnv {
        std::string name;
        std::string value;
        bool set;
    };
    wipertest::TempDir home_;
    GrTestConsole* console_ = nullptr;
    std::vector<SavedEnv> saved_env_;
    Runner runner_;
};

}  // namespace widgettest
