// appgallery: an application base on a framebuffer in memory, run through
// init, create, the loop and destroy, so it reads and writes its settings
// file ("<its path>.ini"); its resource archive lies beside it, so a copy
// of the two files runs anywhere. It builds one scene, replays an events
// file into it, writes the screen as a PNG and prints "NAME VALUE" lines.
//
//   appgallery --bpp 8|16|32 --size WIDTHxHEIGHT --scene NAME --out FILE.png
//              [--events FILE] [--set NAME=VALUE]... [--plain] [--dump]
//   appgallery --list
//
// Events-file lines "keycode CODE press|release" go through the test
// console, so the keyboard's own layouts (Shift+Ctrl) see them.
//
// Scenes:
//   desktop   the bare desktop; prints "indicator TEXT" (the keyboard
//             indicator's text after the events) or "indicator none"
//   settings  prints "settings PATH", "forecolor AABBGGRR" as read from
//             "SETTINGS", and "runs N" from section "Gallery" key "Runs"
//             (default 0), then stores N + 1
//   markup    a mark-up text view (scene_markup.h)
//   page      a wizard choose page (scene_page.h)
//   msgbox    a message box (scene_boxes.h)
//   messenger, update, about   more boxes (scene_boxes.h)
//   password, prompt           the credentials dialog (scene_credentials.h)
//   help      the help popup (scene_help.h)
//   wizard    a wizard dialog run through navigation steps (scene_wizard.h)
//   small     gradient frames and frame animations (scene_small.h)
//   progress, pending, finish   long work on the screen (scene_progress.h)
//   details   a list's choose-details dialog (scene_details.h)
//   filepage  the view leaves on a wizard page over a folder (scene_filepage.h)
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appframe/keyboard_indicator.h"
#include "appframe/quorvel_app.h"
#include "appframe/quorvel_registry.h"
#include "widgets/events_file.h"
#include "gallery_driver.h"
#include "graphics/event.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "scene_boxes.h"
#include "scene_credentials.h"
#include "scene_details.h"
#include "scene_filepage.h"
#include "scene_help.h"
#include "scene_markup.h"
#include "scene_page.h"
#include "scene_progress.h"
#include "scene_small.h"
#include "scene_wizard.h"
#include "toolkit/platform.h"
#include "toolkit/theme.h"
#include "toolkit/window.h"
#include "widgets/root_desktop.h"

namespace {

constexpr int kUsageExit = 64;
const char kUsage[] =
    "usage: appgallery --bpp 8|16|32 --size WIDTHxHEIGHT --scene NAME --out FILE.png\n"
    "                  [--events FILE] [--set NAME=VALUE]... [--plain] [--dump]\n"
    "       appgallery --list\n";
// How long a keycode may take through the console's reader thread.
constexpr int kKeycodeWaitSteps = 2000;
constexpr useconds_t kKeycodeWaitMicroseconds = 1000;

std::string gallery_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

class AppGallery : public FXQuorvelApp {
public:
    explicit AppGallery(bool plain) : FXQuorvelApp(FXWString(u"appgallery"), FXWString(u"gallery")), plain_(plain) {}
    void createTheme(int32_t width, int32_t height, int32_t depth) override {
        FXQuorvelApp::createTheme(width, height, depth);
        if (!plain_) return;
        setTheme(std::make_unique<FXTheme>());
        FXWindow::setPaintHook(FXWindow::PAINT_DRAW);
    }
    // A scene that shows the application before it runs.
    void clearRunning() { running_ = false; }

private:
    bool plain_;
};

struct AppScene {
    const char* name;
    // Builds the scene once the application is created; false stops the
    // program.
    bool (*build)(AppGallery& app, const gallerydriver::Options& options);
    // Prints the scene's lines after the events.
    void (*report)(AppGallery& app, const gallerydriver::Options& options);
    // Deletes what the scene made, before the application is destroyed.
    void (*teardown)() = nullptr;
};

// The desktop every top-level window is framed on, under the indicator.
bool build_desktop(AppGallery& app, const gallerydriver::Options&) {
    FXRootMDIClient::of(&app);
    return true;
}

bool build_nothing(AppGallery&, const gallerydriver::Options&) { return true; }

bool build_markup(AppGallery& app, const gallerydriver::Options& options) {
    return markupscene::Build(app, options.width, options.height, options);
}

void report_markup(AppGallery&, const gallerydriver::Options&) { markupscene::Report(); }

bool build_page(AppGallery& app, const gallerydriver::Options& options) {
    return pagescene::Build(app, options.width, options.height, options);
}

void report_page(AppGallery&, const gallerydriver::Options&) { pagescene::Report(); }

void report_desktop(AppGallery& app, const gallerydriver::Options&) {
    for (FXWindow* window = app.FXApp::getRootWindow()->getFirst(); window; window = window->getNext()) {
        if (auto* indicator = dynamic_cast<FXQKeyboardIndicator*>(window)) {
            std::printf("indicator %s\n", gallery_utf8(indicator->getText()).c_str());
            return;
        }
    }
    std::printf("indicator none\n");
}

void report_settings(AppGallery& app, const gallerydriver::Options&) {
    auto* registry = dynamic_cast<FXQRegistry*>(app.getRegistry());
    if (!registry) {
        std::printf("settings none\n");
        return;
    }
    std::printf("settings %s\n", gallery_utf8(registry->settingsPath()).c_str());
    std::printf("forecolor %08X\n", static_cast<unsigned>(app.getForeColor()));
    const int32_t runs = registry->readIntEntry(u"Gallery", u"Runs", 0);
    std::printf("runs %d\n", runs);
    registry->writeIntEntry(u"Gallery", u"Runs", runs + 1);
}

constexpr AppScene kAppScenes[] = {
    {"desktop", &build_desktop, &report_desktop},
    {"settings", &build_nothing, &report_settings},
    {"markup", &build_markup, &report_markup, &markupscene::TearDown},
    {"page", &build_page, &report_page, &pagescene::TearDown},
    {"msgbox", [](AppGallery& app, const gallerydriver::Options& options) { return boxscene::Build(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { boxscene::Report(); }},
    {"messenger", [](AppGallery& app, const gallerydriver::Options& options) { return boxscene::BuildMessenger(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { boxscene::Report(); }},
    {"update", [](AppGallery& app, const gallerydriver::Options& options) { return boxscene::BuildUpdate(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { boxscene::Report(); }},
    {"about", [](AppGallery& app, const gallerydriver::Options& options) { return boxscene::BuildAbout(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { boxscene::Report(); }},
    {"password",
     [](AppGallery& app, const gallerydriver::Options& options) { return credentialsscene::BuildPassword(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { credentialsscene::Report(); }},
    {"prompt",
     [](AppGallery& app, const gallerydriver::Options& options) { return credentialsscene::BuildPrompt(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { credentialsscene::Report(); }},
    {"help", [](AppGallery& app, const gallerydriver::Options& options) { return helpscene::Build(app, options); },
     [](AppGallery& app, const gallerydriver::Options&) { helpscene::Report(app); }, &helpscene::TearDown},
    {"wizard", [](AppGallery& app, const gallerydriver::Options& options) { return wizardscene::Build(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { wizardscene::Report(); }, &wizardscene::TearDown},
    {"small", [](AppGallery& app, const gallerydriver::Options& options) { return smallscene::Build(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { smallscene::Report(); }, &smallscene::TearDown},
    {"progress",
     [](AppGallery& app, const gallerydriver::Options& options) {
         for (const auto& set : options.sets)
             if (set.first == "running" && set.second == "0") app.clearRunning();
         return progressscene::BuildProgress(app, options);
     },
     [](AppGallery&, const gallerydriver::Options&) { progressscene::ReportProgress(); },
     &progressscene::TearDownProgress},
    {"pending", [](AppGallery& app, const gallerydriver::Options& options) { return progressscene::BuildPending(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { progressscene::ReportPending(); }, &progressscene::TearDownPending},
    {"finish", [](AppGallery& app, const gallerydriver::Options& options) { return progressscene::BuildFinish(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { progressscene::ReportFinish(); }, &progressscene::TearDownFinish},
    {"details", [](AppGallery& app, const gallerydriver::Options& options) { return detailsscene::Build(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { detailsscene::Report(); }, &detailsscene::TearDown},
    {"filepage", [](AppGallery& app, const gallerydriver::Options& options) { return filepagescene::Build(app, options); },
     [](AppGallery&, const gallerydriver::Options&) { filepagescene::Report(); }, &filepagescene::TearDown},
};

const AppScene* find_app_scene(const char* name) {
    for (const AppScene& scene : kAppScenes)
        if (std::strcmp(scene.name, name) == 0) return &scene;
    return nullptr;
}

// A keycode goes through the console's input; the loop takes it once the
// keyboard's reader thread has it.
void send_keycode(FXApp& app, GrTestConsole& console, int32_t keycode, bool pressed) {
    console.SendKey(keycode, pressed);
    for (int step = 0; step < kKeycodeWaitSteps && !GrKeyboardHasInput(); ++step) ::usleep(kKeycodeWaitMicroseconds);
    while (GrKeyboardHasInput()) gallerydriver::settle(app);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const AppScene& scene : kAppScenes) std::printf("%s\n", scene.name);
        return 0;
    }
    gallerydriver::Options early;
    if (!gallerydriver::parse_options(argc, argv, &early, true)) {
        std::fputs(kUsage, stderr);
        return kUsageExit;
    }
    const AppScene* scene = find_app_scene(early.scene);
    if (!scene) {
        std::fprintf(stderr, "appgallery: no scene \"%s\" (--list names them)\n", early.scene);
        return kUsageExit;
    }
    std::vector<eventsfile::Event> events;
    std::string error;
    if (early.events && !eventsfile::ReadEventsFile(early.events, &events, &error)) {
        std::fprintf(stderr, "appgallery: %s\n", error.c_str());
        return 1;
    }
    auto console_owned = std::make_unique<GrTestConsole>();
    GrTestConsole* console = console_owned.get();
    if (!GrSetPlatform(GrMemoryFramebuffer::Preset(early.width, early.height, early.bpp), std::move(console_owned))) {
        std::fputs("appgallery: the screen cannot be set up\n", stderr);
        return 1;
    }
    fxsetclock(&gallerydriver::read_clock);
    fxseteventwait(&gallerydriver::poll_only);

    int status = 0;
    {
        AppGallery app(early.plain);
        app.init(argc, argv);
        gallerydriver::Options options;
        if (!gallerydriver::parse_options(argc, argv, &options, true)) {
            std::fputs(kUsage, stderr);
            return kUsageExit;
        }
        app.create();
        app.setRunning();
        // The report, the dump and the picture once the events are over,
        // also when they end inside a modal loop (with its window shown).
        auto at_end = [&] {
            gallerydriver::settle(app);
            scene->report(app, options);
            std::fflush(stdout);
            if (options.dump) gallerydriver::print_dump(app);
            if (!GrWriteScreenPng(options.out)) {
                std::fprintf(stderr, "appgallery: %s cannot be written\n", options.out);
                status = 1;
            }
        };
        // Before the scene: a scene that runs a dialog as it is built takes
        // the events in the dialog's loop.
        // "wait idle" holds while a worker of the framework runs.
        eventsreplay::SetBusyProbe([] { return FXQuorvelApp::runningWorkers() > 0; });
        gallerydriver::Replay replayer(
            app, events,
            [&app, console](int32_t keycode, bool pressed) { send_keycode(app, *console, keycode, pressed); },
            at_end);
        if (!scene->build(app, options)) {
            if (scene->teardown) scene->teardown();
            app.destroy();
            fxsetclock(nullptr);
            fxseteventwait(nullptr);
            return 1;
        }
        app.refresh();
        gallerydriver::settle(app);
        replayer.run();
        if (scene->teardown) scene->teardown();
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    return status;
}
