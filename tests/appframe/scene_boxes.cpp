// The msgbox scene of appgallery.
#include "scene_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "appframe/message_box.h"
#include "graphics/event.h"
#include "toolkit/app.h"
#include "widgets/horizontal_frame.h"
#include "widgets/root_desktop.h"

namespace boxscene {
namespace {

// Reports the box once its loop runs.
class BoxWatcher : public FXObject {
public:
    long onDefault(FXObject*, FXSelector, void*) override {
        auto* box = dynamic_cast<FXQMessageBox*>(app->getModalWindow());
        if (!box) return 1;
        shown = true;
        std::string row;
        int index = 0;
        int chosen = -1;
        for (FXWindow* button = box->getButtonRow()->getFirst(); button; button = button->getNext(), ++index) {
            char flag[16];
            std::snprintf(flag, sizeof flag, "%s0x%X", row.empty() ? "" : ",",
                          static_cast<unsigned>(button->getSelector() - FXQMessageBox::ID_BUTTON_BASE));
            row += flag;
            if (button->isDefaultWindow()) chosen = index;
        }
        std::printf("buttons %s\n", row.c_str());
        if (chosen < 0)
            std::printf("default none\n");
        else
            std::printf("default %d\n", chosen);
        std::printf("width %d\n", box->getWidth());
        std::fflush(stdout);
        return 1;
    }
    FXApp* app = nullptr;
    bool shown = false;
};

BoxWatcher g_watcher;

const std::string* find_set(const gallerydriver::Options& options, const char* name) {
    const std::string* found = nullptr;
    for (const auto& set : options.sets)
        if (set.first == name) found = &set.second;
    return found;
}

std::string set_or(const gallerydriver::Options& options, const char* name, const char* fallback) {
    const std::string* value = find_set(options, name);
    return value ? *value : fallback;
}

}  // namespace

bool Build(FXApp& app, const gallerydriver::Options& options) {
    FXRootMDIClient::of(&app);
    FXQMessageBox::request request;
    request.owner = app.getRootWindow();
    request.flags = static_cast<uint32_t>(std::strtoul(set_or(options, "type", "0").c_str(), nullptr, 0));
    if (set_or(options, "offer", "0") == "1") request.flags |= MBOX_OFFER_DONTSHOW;
    request.buttons = static_cast<uint32_t>(std::strtoul(set_or(options, "buttons", "0").c_str(), nullptr, 0));
    request.text = FXWString::fromUTF8(set_or(options, "text", "Wipe the selected disk?"));
    request.caption = FXWString::fromUTF8(set_or(options, "caption", ""));
    std::string extra = set_or(options, "extra", "");
    for (char& c : extra)
        if (c == '|') c = '\t';
    request.extra = FXWString::fromUTF8(extra);
    request.key = FXWString::fromUTF8(set_or(options, "key", ""));

    g_watcher.app = &app;
    app.addChore(&g_watcher, 0);
    uint32_t answer = 0;
    if (set_or(options, "worker", "0") == "1") {
        std::thread worker([&] { answer = FXQMessageBox::execute(request); });
        // The GUI thread stands still meanwhile, as it would waiting for events.
        GrUnlock(false);
        worker.join();
        GrLock();
    } else {
        answer = FXQMessageBox::execute(request);
    }
    std::printf("answer 0x%X\n", static_cast<unsigned>(answer));
    return true;
}

void Report() { std::printf("shown %d\n", g_watcher.shown ? 1 : 0); }

}  // namespace boxscene
