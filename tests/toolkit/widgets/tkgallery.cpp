// tkgallery: builds one scene of widgets on a framebuffer in memory,
// replays an events file into it, lets the event loop settle and writes
// the screen as a PNG.
//
//   tkgallery --bpp 8|16|32 --size WIDTHxHEIGHT --scene NAME --out FILE.png
//             [--events FILE] [--log FILE] [--plain] [--dump]
//   tkgallery --list
//
// --log writes the messages of the widgets a scene watches, and the bell
// (gallery_log.h).
//
// The toolkit's own options ("-tracelevel N", "-maxcolors N") go through
// the application's start-up first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "widgets/events_file.h"
#include "gallery_driver.h"
#include "gallery_log.h"
#include "gallery_scenes.h"
#include "graphics/mouse.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "toolkit/theme.h"
#include "toolkit/window.h"
#include "widgets/theme_xp.h"

namespace {

constexpr int kUsageExit = 64;
const char kUsage[] =
    "usage: tkgallery --bpp 8|16|32 --size WIDTHxHEIGHT --scene NAME --out FILE.png\n"
    "                 [--events FILE] [--log FILE] [--plain] [--dump]\n"
    "       tkgallery --list\n";

using gallerydriver::Options;
using gallerydriver::parse_options;
using gallerydriver::poll_only;
using gallerydriver::read_clock;
using gallerydriver::repaint_all;
using gallerydriver::settle;

// The bell goes into the log as it sounds, between the messages.
class LoggingConsole : public GrTestConsole {
public:
    void Beep() override {
        GrTestConsole::Beep();
        gallery::LogBeep();
    }
};

class GalleryApp : public FXApp {
public:
    explicit GalleryApp(bool plain) : FXApp(FXWString(u"tkgallery")), plain_(plain) {}
    void createTheme(int32_t width, int32_t height, int32_t depth) override {
        FXApp::createTheme(width, height, depth);
        if (!plain_) return;
        setTheme(std::make_unique<FXTheme>());
        FXWindow::setPaintHook(FXWindow::PAINT_DRAW);
    }

private:
    bool plain_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const gallery::Scene& scene : gallery::Scenes()) std::printf("%s\n", scene.name);
        return 0;
    }
    // The screen opens inside the toolkit's start-up, so its format is read
    // before; everything is checked again after.
    Options early;
    if (!parse_options(argc, argv, &early)) {
        std::fputs(kUsage, stderr);
        return kUsageExit;
    }
    const gallery::Scene* scene = gallery::FindScene(early.scene);
    if (!scene) {
        std::fprintf(stderr, "tkgallery: no scene \"%s\" (--list names them)\n", early.scene);
        return kUsageExit;
    }
    std::vector<eventsfile::Event> events;
    std::string error;
    if (early.events && !eventsfile::ReadEventsFile(early.events, &events, &error)) {
        std::fprintf(stderr, "tkgallery: %s\n", error.c_str());
        return 1;
    }

    if (!GrSetPlatform(GrMemoryFramebuffer::Preset(early.width, early.height, early.bpp),
                       std::make_unique<LoggingConsole>())) {
        std::fputs("tkgallery: the screen cannot be set up\n", stderr);
        return 1;
    }
    std::FILE* log = nullptr;
    if (early.log && !(log = std::fopen(early.log, "w"))) {
        std::fprintf(stderr, "tkgallery: %s cannot be written\n", early.log);
        return 1;
    }
    gallery::SetLogFile(log);
    fxsetclock(&read_clock);
    fxseteventwait(&poll_only);

    // Deeper screens show the skinned theme, as the program's do.
    fxusethemexp();
    int status = 0;
    {
        GalleryApp app(early.plain);
        app.init(argc, argv);
        Options options;
        if (!parse_options(argc, argv, &options)) {
            std::fputs(kUsage, stderr);
            return kUsageExit;
        }
        app.create();
        // The picture and the dump once the events are over, also when they
        // end inside a dialog's modal loop (with the dialog on the screen).
        auto at_end = [&] {
            settle(app);
            if (options.dump) gallerydriver::print_dump(app);
            if (!GrWriteScreenPng(options.out)) {
                std::fprintf(stderr, "tkgallery: %s cannot be written\n", options.out);
                status = 1;
            }
        };
        gallerydriver::Replay replayer(app, events, {}, at_end);
        FXShell* shell = nullptr;
        if (scene->build_desktop) {
            scene->build_desktop(&app);
            app.refresh();
            settle(app);
            if (scene->shown) {
                scene->shown(nullptr);
                settle(app);
            }
        } else {
            shell = new FXShell(&app, 0, 0, 0, options.width, options.height);
            scene->build(shell);
            shell->create();
            shell->show();
            app.refresh();
            settle(app);
            // The shell takes the focus as a top window does when shown, and
            // everything is painted again in the active shell's looks.
            shell->setFocus();
            shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
            repaint_all(shell);
            settle(app);
            if (scene->shown) {
                scene->shown(shell);
                settle(app);
            }
        }
        replayer.run();
        if (scene->teardown) scene->teardown();
        // The windows the scene opened for the shell go first.
        std::vector<FXWindow*> owned;
        for (FXWindow* window = app.getRootWindow()->getFirst(); window && shell; window = window->getNext())
            if (window != shell && window->getOwner() == shell) owned.push_back(window);
        for (FXWindow* window : owned) delete window;
        delete shell;
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    gallery::SetLogFile(nullptr);
    gallery::ClearWatches();
    if (log && std::fclose(log) != 0) {
        std::fprintf(stderr, "tkgallery: %s cannot be written\n", early.log);
        status = 1;
    }
    return status;
}
