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

#include "events_file.h"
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

namespace {

constexpr int kUsageExit = 64;
// Steps of the loop before it counts as settled even when work remains
// (a repeating timer would otherwise keep it going for ever).
constexpr int kSettleSteps = 10000;

const char kUsage[] =
    "usage: tkgallery --bpp 8|16|32 --size WIDTHxHEIGHT --scene NAME --out FILE.png\n"
    "                 [--events FILE] [--log FILE] [--plain] [--dump]\n"
    "       tkgallery --list\n";

// The toolkit's clock: it moves only when the events file says so.
int64_t g_now = 1'000'000;
int64_t read_clock() { return g_now; }

// Nothing outside comes in: the wait only polls the graphics layer.
bool poll_only(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0) return GrWaitEvent(event, timeout);
    return false;
}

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

struct Options {
    int bpp = 0;
    int width = 0;
    int height = 0;
    const char* scene = nullptr;
    const char* out = nullptr;
    const char* events = nullptr;
    const char* log = nullptr;
    bool plain = false;
    bool dump = false;
};

bool parse_size(const char* text, int* width, int* height) {
    char tail = 0;
    return std::sscanf(text, "%dx%d%c", width, height, &tail) == 2 && *width > 0 && *height > 0 &&
           *width <= 4096 && *height <= 4096;
}

// Our own options; the toolkit's are gone by now. False on anything else.
bool parse_options(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--plain") == 0) {
            options->plain = true;
        } else if (std::strcmp(arg, "--dump") == 0) {
            options->dump = true;
        } else if (std::strcmp(arg, "--bpp") == 0 && has_value) {
            options->bpp = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--size") == 0 && has_value) {
            if (!parse_size(argv[++i], &options->width, &options->height)) return false;
        } else if (std::strcmp(arg, "--scene") == 0 && has_value) {
            options->scene = argv[++i];
        } else if (std::strcmp(arg, "--out") == 0 && has_value) {
            options->out = argv[++i];
        } else if (std::strcmp(arg, "--events") == 0 && has_value) {
            options->events = argv[++i];
        } else if (std::strcmp(arg, "--log") == 0 && has_value) {
            options->log = argv[++i];
        } else if (std::strcmp(arg, "-tracelevel") == 0 || std::strcmp(arg, "-maxcolors") == 0) {
            ++i;  // the toolkit's, read by its start-up
        } else {
            return false;
        }
    }
    return (options->bpp == 8 || options->bpp == 16 || options->bpp == 32) && options->width > 0 &&
           options->scene && options->out;
}

// Fetch steps without blocking, each event routed, until a step neither
// fetched nor had anything left to do.
void settle(FXApp& app) {
    for (int step = 0; step < kSettleSteps; ++step) {
        GrEvent raw;
        const bool fetched = app.fetchEvent(&raw, false);
        if (fetched) app.routeEvent(&raw);
        if (!fetched && !app.peekEvent() && !app.hasChores()) break;
    }
}

void repaint_all(FXWindow* window) {
    window->resetBuffer();
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) repaint_all(child);
}

int32_t button_event(eventsfile::Button button, bool press) {
    switch (button) {
        case eventsfile::Button::kLeft: return press ? kGrLeftDown : kGrLeftUp;
        case eventsfile::Button::kMiddle: return press ? kGrMiddleDown : kGrMiddleUp;
        case eventsfile::Button::kRight: return press ? kGrRightDown : kGrRightUp;
    }
    return kGrMotion;
}

// Each event goes through the application's router as the graphics layer
// would hand it over, and the loop settles after it.
void replay(FXApp& app, const std::vector<eventsfile::Event>& events) {
    using eventsfile::Kind;
    for (const eventsfile::Event& event : events) {
        GrEvent raw;
        raw.state = event.state;
        switch (event.kind) {
            case Kind::kAdvance:
                g_now += event.milliseconds;
                settle(app);
                continue;
            case Kind::kKeyPress:
            case Kind::kKeyRelease:
                raw.type = event.kind == Kind::kKeyPress ? kGrKeyPress : kGrKeyRelease;
                raw.keysym = event.keysym;
                if (const uint32_t c = fxkeysymtochar(static_cast<uint32_t>(event.keysym), static_cast<uint32_t>(event.state))) {
                    raw.text[0] = static_cast<uint16_t>(c);
                    raw.text_count = 1;
                }
                break;
            case Kind::kMove:
            case Kind::kButtonPress:
            case Kind::kButtonRelease:
                raw.type = event.kind == Kind::kMove ? kGrMotion : button_event(event.button, event.kind == Kind::kButtonPress);
                raw.x = event.x;
                raw.y = event.y;
                raw.window = GrWindowAt(event.x, event.y, false);
                if (!raw.window) continue;  // off the screen
                // The pointer stays where the mouse reader would leave it,
                // for those who ask the layer (auto-scrolling).
                GrPushMouseEvent(kGrMotion, 0, event.x, event.y);
                break;
        }
        app.routeEvent(&raw);
        settle(app);
    }
}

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
        auto* shell = new FXShell(&app, 0, 0, 0, options.width, options.height);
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
        replay(app, events);
        settle(app);
        if (options.dump) app.dumpWidgets();
        if (!GrWriteScreenPng(options.out)) {
            std::fprintf(stderr, "tkgallery: %s cannot be written\n", options.out);
            status = 1;
        }
        if (scene->teardown) scene->teardown();
        // The windows the scene opened for the shell go first.
        std::vector<FXWindow*> owned;
        for (FXWindow* window = app.getRootWindow()->getFirst(); window; window = window->getNext())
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
