// The menu bar scene: a bar at the top with its File menu open, and a bar
// at the bottom with its View title highlighted; both in a frame covering
// the shell, whose accelerator table holds the titles' hot keys.
#include "gallery_scenes.h"
#include "toolkit/accel_table.h"
#include "toolkit/composite.h"
#include "toolkit/message_types.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/menu_separator.h"
#include "widgets/menu_title.h"
#include "widgets/menubar.h"
#include "widgets/packer.h"

namespace gallery {
namespace {

FXMenuTitle* g_open_title = nullptr;
FXMenubar* g_lower_bar = nullptr;
FXMenuTitle* g_lit_title = nullptr;

FXAccelTable& scene_accelerators() {
    static FXAccelTable table;
    return table;
}

// The titles of one bar; the gallery deletes the panes the shell owns.
FXMenuTitle* FillBar(FXMenubar* bar, FXComposite* shell, FXMenuTitle** view) {
    auto* file = new FXMenuPane(shell);
    new FXMenuCommand(file, FXWString(u"&Open disk...\tCtrl+O"));
    new FXMenuCommand(file, FXWString(u"&Save report"));
    new FXMenuSeparator(file);
    new FXMenuCommand(file, FXWString(u"E&xit\tCtrl+Q"));
    auto* look = new FXMenuPane(shell);
    new FXMenuCommand(look, FXWString(u"&Tool bar"));
    auto* sizes = new FXMenuPane(look);
    new FXMenuCommand(sizes, FXWString(u"&Sectors"));
    new FXMenuCommand(sizes, FXWString(u"&Bytes"));
    new FXMenuCascade(look, FXWString(u"&Units"), nullptr, sizes, MENU_OWNS_PANE);
    auto* tools = new FXMenuPane(shell);
    new FXMenuCommand(tools, FXWString(u"&Verify"));
    auto* help = new FXMenuPane(shell);
    new FXMenuCommand(help, FXWString(u"&About"));
    auto* title = new FXMenuTitle(bar, FXWString(u"&File"), nullptr, file);
    *view = new FXMenuTitle(bar, FXWString(u"&View"), nullptr, look);
    auto* disabled = new FXMenuTitle(bar, FXWString(u"&Tools"), nullptr, tools);
    disabled->disable();
    new FXMenuTitle(bar, FXWString(u"&Help"), nullptr, help);
    return title;
}

}  // namespace

void BuildMenubar(FXComposite* shell) {
    shell->setAccelTable(&scene_accelerators());
    auto* scene = new FXPacker(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, shell->getWidth(),
                               shell->getHeight());
    auto* top = new FXMenubar(scene, LAYOUT_FILL_X | FRAME_RAISED);
    FXMenuTitle* unused = nullptr;
    g_open_title = FillBar(top, shell, &unused);
    g_lower_bar = new FXMenubar(scene, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X | FRAME_RAISED);
    FillBar(g_lower_bar, shell, &g_lit_title);
}

void ShowMenubar(FXComposite*) {
    g_open_title->dispatchMessage(g_open_title, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    g_lower_bar->dispatchMessage(g_lit_title, fxsel(SEL_COMMAND, FXWindow::ID_POST), reinterpret_cast<void*>(1));
}

}  // namespace gallery
