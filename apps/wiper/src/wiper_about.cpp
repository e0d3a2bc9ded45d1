// The wiper's title text and its about box.
#include "wiper_about.h"

#include "appframe/about_box.h"
#include "appframe/quorvel_app.h"
#include "runtime/message_catalogue.h"
#include "toolkit/window.h"

namespace {

// The about box's edition and version: a server edition, registered,
// version 7.0, build 537.
constexpr uint32_t kAboutFlags = ABOUT_REGISTERED | ABOUT_VERSION | ABOUT_SERVER;
constexpr int32_t kAboutMajor = 7;
constexpr int32_t kAboutMinor = 0;
constexpr int32_t kAboutBuild = 537;

// Only the GUI thread shows the box: a plain flag is enough.
bool about_showing = false;

}  // namespace

FXWString wiper_title_text() {
    FXWString title(Processor::message_text(1297));
    title += FXWString(Processor::message_text(1692));
    title += FXWString(Processor::message_text(441));
    return title;
}

bool wiper_about_showing() { return about_showing; }

bool wiper_show_about(FXWindow* wizard) {
    if (about_showing || !wizard) return false;
    about_showing = true;
    auto* app = dynamic_cast<FXQuorvelApp*>(wizard->getApp());
    FXIcon* icon = app ? app->createPNGIcon("aboutico.png", 0, 0) : nullptr;
    buildMessageBox(wizard, FXWString(Processor::message_text(1297)), kAboutFlags, kAboutMajor, kAboutMinor,
                    kAboutBuild, icon, FXWString());
    about_showing = false;
    return true;
}
