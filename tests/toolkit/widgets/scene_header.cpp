// The header scene: a horizontal header of button items at (8, 8), 420 by
// 22, its first item sorted upwards, its second downwards and pressed, its
// third too narrow for its text; a tracking header under it; and a
// vertical header at (8, 70), 120 by 150. The first header is watched as
// "header" in the log.
#include "gallery_log.h"
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "widgets/header.h"

namespace gallery {
namespace {

constexpr uint32_t kPlaced = LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

FXHeader* g_pressed = nullptr;

}  // namespace

void BuildHeader(FXComposite* shell) {
    auto* header = new FXHeader(shell, nullptr, 0, HEADER_BUTTON | FRAME_RAISED | kPlaced, 8, 8, 420, 22);
    header->appendItem(FXWString(u"Disk"), nullptr, 120);
    header->appendItem(FXWString(u"Size"), nullptr, 90);
    header->appendItem(FXWString(u"Wipe algorithm"), nullptr, 60);
    header->appendItem(FXWString(u"Passes"), nullptr, 70);
    header->setArrowDir(0, HEADER_ARROW_UP);
    header->setArrowDir(1, HEADER_ARROW_DOWN);
    Watch(header, "header");
    g_pressed = header;

    auto* tracking = new FXHeader(shell, nullptr, 0, HEADER_TRACKING | FRAME_THICK_RAISED | kPlaced, 8, 38, 420, 24);
    tracking->appendItem(FXWString(u"Partition"), nullptr, 150);
    tracking->appendItem(FXWString(u"File system"), nullptr, 150);

    auto* vertical = new FXHeader(shell, nullptr, 0, HEADER_VERTICAL | HEADER_BUTTON | FRAME_RAISED | kPlaced, 8, 70,
                                  120, 150);
    for (const char16_t* text : {u"Sector 0", u"Sector 1", u"Sector 2", u"Sector 3"})
        vertical->appendItem(FXWString(text), nullptr, 24);
}

// The second item held down as a press leaves it.
void ShowHeader(FXComposite*) {
    // The items start after the left padding of 2.
    FXEvent event;
    event.win_x = 2 + 120 + 40;
    event.win_y = 10;
    event.root_x = static_cast<int16_t>(8 + event.win_x);
    event.root_y = static_cast<int16_t>(8 + event.win_y);
    g_pressed->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
}

}  // namespace gallery
