// The help scene of appgallery.
#include "scene_help.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "appframe/help_popup.h"
#include "appframe/quorvel_app.h"
#include "toolkit/app.h"
#include "toolkit/help_request.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "widgets/button.h"

namespace helpscene {
namespace {

// The button's target, and the chore that sees the popup.
class HelpWatcher : public FXObject {
public:
    // One object plays two parts, told apart by message type: the button's press arrives here as a
    // message to its target, the popup check as a chore. Returning 0 marks a message as not
    // handled.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) == SEL_LEFTBUTTONPRESS) {
            std::printf("pressed\n");
            std::fflush(stdout);
            return 0;  // the button goes down all the same
        }
        if (fxseltype(selector) != SEL_CHORE) return 0;
        // Run from the loop inside showHelp, where the popup is the modal window; with any other
        // modal window, or none, no line is printed.
        if (auto* popup = dynamic_cast<FXQHelpPopup*>(app->getModalWindow())) {
            std::printf("popup %d %d %d %d\n", popup->getX(), popup->getY(), popup->getWidth(), popup->getHeight());
            std::fflush(stdout);
        }
        return 1;
    }
    FXApp* app = nullptr;
};

HelpWatcher g_help_watcher;
FXShell* g_help_shell = nullptr;
// The request points into this string, so it is kept at file scope and stays valid after Build
// returns.
std::u16string g_help_text;

std::string help_set(const gallerydriver::Options& options, const char* name, const char* fallback) {
    std::string value = fallback;
    for (const auto& set : options.sets)
        if (set.first == name) value = set.second;
    return value;
}

}  // namespace

bool Build(FXApp& app, const gallerydriver::Options& options) {
    auto* quorvel = dynamic_cast<FXQuorvelApp*>(&app);
    if (!quorvel) return false;
    g_help_watcher.app = &app;
    g_help_shell = new FXShell(&app, 0, 0, 0, options.width, options.height);
    auto* button = new FXButton(g_help_shell, FXWString(u"A large button"), nullptr, &g_help_watcher, 1,
                                FRAME_THICK_RAISED);
    g_help_shell->create();
    g_help_shell->show();
    // The width sets the margin on all four sides: a 640 by 480 window gives 80, hence a button of
    // 480 by 320 at 80,80.
    const int32_t margin = options.width / 8;
    button->position(margin, margin, options.width - 2 * margin, options.height - 2 * margin);
    std::printf("button %d %d %d %d\n", button->getX(), button->getY(), button->getWidth(), button->getHeight());
    std::fflush(stdout);
    app.refresh();
    gallerydriver::settle(app);

    FXHelpRequest request;
    request.flags = HELP_MARKUP;
    // The coordinates are narrowed to 16 bits, so they must lie between -32768 and 32767; text
    // that is not a number gives 0.
    request.x = static_cast<int16_t>(std::atoi(help_set(options, "x", "320").c_str()));
    request.y = static_cast<int16_t>(std::atoi(help_set(options, "y", "240").c_str()));
    const icu::UnicodeString wide =
        icu::UnicodeString::fromUTF8(help_set(options, "text", "Overwrites every sector of the disk."));
    g_help_text.assign(wide.getBuffer(), static_cast<size_t>(wide.length()));
    request.text = g_help_text.c_str();
    // Queued before showHelp, which returns only after the popup's loop has ended.
    app.addChore(&g_help_watcher, 0);
    quorvel->showHelp(request);
    std::printf("closed\n");
    return true;
}

void Report(FXApp& app) {
    std::printf("open %d\n", dynamic_cast<FXQHelpPopup*>(app.getModalWindow()) ? 1 : 0);
}

void TearDown() {
    // Deleting the shell also deletes the button, its child window.
    delete g_help_shell;
    g_help_shell = nullptr;
}

}  // namespace helpscene
