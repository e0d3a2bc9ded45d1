// The wiper program: the application on its stack, the wizard until it is
// hidden, then everything taken down again. WIPER_EVENTS replays an events
// file into the run; such a run needs WIPER_DISKS, so that a script never
// meets the machine's own disks, and its mount manager finds no floppy or
// CD-ROM drive that WIPER_FLOPPY or WIPER_CDROM_DIR does not name, and it
// alone honours the tables of WIPER_MOUNTINFO, WIPER_SWAPS,
// WIPER_BLOCK_CLASS and WIPER_PROC that tests name. The exit status says
// how the wipes went (WiperApplication::ExitStatus).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "diskaccess/device_use.h"
#include "diskaccess/front.h"
#include "diskeditor/host.h"
#include "filesys/mount/mount_platform.h"
#include "graphics/screen_check.h"
#include "diskaccess/fs_types.h"
#include "runtime/message_catalogue.h"
#include "widgets/tooltip.h"
#include "wiper_application.h"
#include "wiper_command_line.h"
#include "wiper_de_specimen.h"
#include "wiper_script.h"
#include "wiper_startup_images.h"

namespace {

constexpr int kExitCannotStart = 1;
constexpr int kExitRefused = 2;

bool wiper_env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The environment's platform, with the machine's own floppy and CD-ROM
// devices left out unless the environment names them.
class WiperNamedDevicesOnly : public MountPlatform {
public:
    explicit WiperNamedDevicesOnly(const MountPlatform& from) : MountPlatform(from) {}
    std::string FloppyDevice(int unit) override {
        return floppy_names.empty() ? std::string() : MountPlatform::FloppyDevice(unit);
    }
    bool CdromDevices(std::vector<std::string>& out) override {
        return !cdrom_dir.empty() && MountPlatform::CdromDevices(out);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (WiperWantsUsage(argc, argv)) {
        WiperPrintUsage(stdout);
        return 0;
    }
    const std::string bad_argument = WiperBadArgument(argc, argv);
    if (!bad_argument.empty()) {
        std::fprintf(stderr, "wiper: %s\n%s\n", bad_argument.c_str(), WiperUsageLine());
        return kExitCannotStart;
    }
    // Without a framebuffer it can draw, or started away from the console
    // it would take over, the toolkit would abort on the video mode or
    // seize a screen nobody watches; say what is needed instead, before
    // any disk opens and with the screen as it was.
    const std::string no_screen = GrScreenFailure();
    if (!no_screen.empty()) {
        std::fprintf(stderr, "wiper: %s\n", no_screen.c_str());
        return kExitCannotStart;
    }
    std::vector<eventsfile::Event> events;
    const bool scripted = wiper_env_set("WIPER_EVENTS");
    if (scripted) {
        if (!wiper_env_set("WIPER_DISKS")) {
            std::fprintf(stderr,
                         "wiper: WIPER_EVENTS needs WIPER_DISKS: a scripted run works only on the disks it names\n");
            return kExitRefused;
        }
        set_mount_platform(std::make_unique<WiperNamedDevicesOnly>(mount_platform()));
        // A script may point the look at who uses a disk at tables of its
        // own; a user's run always reads the machine's.
        da_allow_device_use_overrides(true);
        std::string error;
        if (!WiperScript::Read(std::getenv("WIPER_EVENTS"), &events, &error)) {
            std::fprintf(stderr, "wiper: WIPER_EVENTS: %s\n", error.c_str());
            return kExitRefused;
        }
    }
    // The wizard's pictures, read once before anything is built.
    WiperStartupImages images;
    images.load();

    WiperApplication app(FXWString(Processor::message_text(1296)), FXWString(Processor::message_text(58)), &images);
    da_register_processors();
    // The editor the disk viewer opens may only look.
    de_set_host(&app, wiper_editor_specimen());
    app.setTooltip(new FXTooltip(&app, 0, 0, 0, 0, 0));
    std::unique_ptr<WiperScript> script;
    if (scripted) script = std::make_unique<WiperScript>(app, events);
    app.init(argc, argv);
    app.create();
    app.run();
    if (script) script->finish();
    const int status = app.exitStatus();
    app.destroy();
    script.reset();
    return status;
}
