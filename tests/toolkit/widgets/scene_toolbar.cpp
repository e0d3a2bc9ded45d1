// The tool bar scene: a tool bar with a double grip, too narrow for its
// buttons and so wrapped into two rows, and a bar docked at the left with
// a single grip, whose bars run across its column.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/button.h"
#include "widgets/packer.h"
#include "widgets/toolbar.h"
#include "widgets/toolbar_grip.h"

namespace gallery {
namespace {

constexpr uint32_t kToolButton = BUTTON_TOOLBAR | FRAME_RAISED;

void AddButtons(FXToolbar* bar, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) new FXButton(bar, FXWString(name), nullptr, nullptr, 0, kToolButton);
}

}  // namespace

void BuildToolbar(FXComposite* shell) {
    auto* scene = new FXPacker(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, shell->getWidth(),
                               shell->getHeight(), 4, 4, 4, 4, 4, 4);
    auto* wrapped = new FXToolbar(scene, LAYOUT_FIX_WIDTH | FRAME_RAISED | PACK_UNIFORM_HEIGHT, 0, 0, 200, 0);
    new FXToolbarGrip(wrapped, wrapped, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    AddButtons(wrapped, {u"Open", u"Save", u"Wipe", u"Verify", u"Stop", u"Help"});
    auto* side = new FXToolbar(scene, LAYOUT_SIDE_LEFT | FRAME_RAISED);
    new FXToolbarGrip(side, side, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_SINGLE);
    AddButtons(side, {u"Up", u"Down"});
    new FXPacker(scene, LAYOUT_FILL_X | LAYOUT_FILL_Y | FRAME_SUNKEN);
}

}  // namespace gallery
