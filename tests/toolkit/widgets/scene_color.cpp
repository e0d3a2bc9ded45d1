// The colour scenes. "colorparts": a wheel of 104 by 104 at (8, 8), a
// vertical bar of 30 by 104 at (120, 8) and a horizontal one of 200 by 30
// at (8, 120), the bars at hue 200 and saturation 0.8. "colorpick": on the
// desktop, a bare top window of 200 by 80 at (0, 0) with the wells "red"
// (0x800000FF) at (20, 20) and "opaque" (0xFF00A5FF, opaque only) at
// (80, 20), 40 by 30, watched with their colours; a double click runs the
// colour dialog over it. "colordialog": the colour dialog shown at (40, 40)
// with 0x800000FF, not run.
#include "gallery_log.h"
#include "gallery_scenes.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "widgets/color_bar.h"
#include "widgets/color_dialog.h"
#include "widgets/color_well.h"
#include "widgets/color_wheel.h"
#include "widgets/root_desktop.h"
#include "widgets/top_window.h"

namespace gallery {
namespace {

constexpr uint32_t kColorPlaced = LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
constexpr uint32_t kPickWellId = 1;

FXColorDialog* g_colour_dialog = nullptr;
FXTopWindow* g_pick_window = nullptr;

}  // namespace

void BuildColorParts(FXComposite* shell) {
    auto* wheel = new FXColorWheel(shell, nullptr, 0, kColorPlaced, 8, 8, 104, 104);
    wheel->setHue(240.0f);
    wheel->setSat(0.5f);
    for (FXColorBar* bar : {new FXColorBar(shell, nullptr, 0, COLORBAR_VERTICAL | kColorPlaced, 120, 8, 30, 104),
                            new FXColorBar(shell, nullptr, 0, kColorPlaced, 8, 120, 200, 30)}) {
        bar->setHue(200.0f);
        bar->setSat(0.8f);
        bar->setVal(0.5f);
    }
}

// The dialog is a top window on the desktop: the wells are in one too, so
// that it opens over them.
void BuildColorPick(FXApp* app) {
    FXRootMDIClient::of(app);
    auto* shell = new FXTopWindow(app, FXWString(u"Wells"), nullptr, nullptr, 0, 0, 0, 200, 80);
    g_pick_window = shell;
    auto* red = new FXColorWell(shell, 0x800000FF, nullptr, kPickWellId, kColorPlaced, 20, 20, 40, 30);
    Watch(red, "red", &ColourData);
    auto* opaque = new FXColorWell(shell, 0xFF00A5FF, nullptr, kPickWellId, COLORWELL_OPAQUEONLY | kColorPlaced, 80,
                                   20, 40, 30);
    Watch(opaque, "opaque", &ColourData);
    shell->create();
    shell->showPlaced(PLACEMENT_DEFAULT);
}

void TearDownColorPick() {
    delete g_pick_window;
    g_pick_window = nullptr;
}

void BuildColorDialog(FXApp* app) {
    auto* dialog = new FXColorDialog(app, FXWString(Processor::message_text(207)), 0, 40, 40);
    dialog->setRGBA(0x800000FF);
    dialog->create();
    dialog->showPlaced(PLACEMENT_DEFAULT);
    g_colour_dialog = dialog;
}

void TearDownColorDialog() {
    delete g_colour_dialog;
    g_colour_dialog = nullptr;
}

}  // namespace gallery
