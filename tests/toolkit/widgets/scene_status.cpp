// The status scene: a button at (20, 20) with a tip and a help text, the
// pointer resting on it, so that the tooltip shows its tip below it and
// the status bar along the bottom of the shell its help. The bar asks for
// its drag corner; only a top-level window shows one.
#include <memory>

#include "gallery_scenes.h"
#include "graphics/event.h"
#include "graphics/mouse.h"
#include "toolkit/composite.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/status_bar.h"
#include "widgets/tooltip.h"

namespace gallery {
namespace {

constexpr uint32_t kStatusAt = LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

FXButton* g_button = nullptr;
std::unique_ptr<FXTooltip> g_tooltip;

}  // namespace

void BuildStatus(FXComposite* shell) {
    g_button = new FXButton(shell,
                            FXWString(u"&Wipe\tWipe the chosen disks\tOverwrites every chosen disk pass by pass"),
                            nullptr, nullptr, 0, FRAME_THICK_RAISED | kStatusAt, 20, 20, 100, 28);
    const int32_t height = 24;
    new FXStatusbar(shell, STATUSBAR_WITH_DRAGCORNER | FRAME_RAISED | kStatusAt, 0, shell->getHeight() - height,
                    shell->getWidth(), height);
    g_tooltip = std::make_unique<FXTooltip>(shell->getApp());
}

// The pointer enters the button and rests there until the tip shows.
void ShowStatus(FXComposite*) {
    g_tooltip->create();
    const int32_t x = 20 + 50, y = 20 + 14;
    GrPushMouseEvent(kGrMotion, 0, x, y);
    g_button->dispatchMessage(nullptr, fxsel(SEL_ENTER, 0), nullptr);
    g_tooltip->dispatchMessage(nullptr, fxsel(SEL_UPDATE, 0), nullptr);
    g_tooltip->dispatchMessage(nullptr, fxsel(SEL_TIMEOUT, FXTooltip::ID_TIP_SHOW), nullptr);
}

void TearDownStatus() { g_tooltip.reset(); }

}  // namespace gallery
