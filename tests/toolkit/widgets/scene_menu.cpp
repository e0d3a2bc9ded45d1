// The menu scene: a pane popped up at (20, 20) with commands (one checked,
// one with a radio mark, one with an accelerator text, one disabled), two
// separators in a row (the second hides itself), a caption, and a cascade
// that is active with its own pane open.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "toolkit/message_types.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/menu_separator.h"

namespace gallery {
namespace {

FXMenuPane* g_menu = nullptr;
FXMenuCascade* g_cascade = nullptr;

}  // namespace

void BuildMenu(FXComposite* shell) {
    auto* menu = new FXMenuPane(shell);
    new FXMenuCommand(menu, FXWString(u"&Open disk...\tCtrl+O\tOpen a disk for viewing"));
    auto* verify = new FXMenuCommand(menu, FXWString(u"&Verify after writing"));
    verify->check();
    auto* pass = new FXMenuCommand(menu, FXWString(u"&One pass of zeros"));
    pass->checkRadio();
    new FXMenuSeparator(menu);
    new FXMenuSeparator(menu);
    auto* disabled = new FXMenuCommand(menu, FXWString(u"&Format"));
    disabled->disable();
    new FXMenuCaption(menu, FXWString(u"Wipe algorithms"));
    auto* more = new FXMenuPane(menu);
    new FXMenuCommand(more, FXWString(u"&Gutmann (35 passes)"));
    new FXMenuCommand(more, FXWString(u"&DoD 5220.22-M (3 passes)"));
    g_cascade = new FXMenuCascade(menu, FXWString(u"&More algorithms"), nullptr, more, MENU_OWNS_PANE);
    new FXMenuSeparator(menu);
    new FXMenuCommand(menu, FXWString(u"&Quit\tCtrl+Q"));
    g_menu = menu;
}

void ShowMenu(FXComposite*) {
    g_menu->create();
    g_menu->popup(nullptr, 20, 20);
    g_cascade->dispatchMessage(g_menu, fxsel(SEL_ACTIVATE, 0), nullptr);
    g_cascade->dispatchMessage(g_menu, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
}

}  // namespace gallery
