// The browser's action menu and its sized icons.
#include <string>

#include "appframe/quorvel_app.h"
#include "runtime/message_catalogue.h"
#include "views/action_handler.h"
#include "views/browser.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"

namespace {

// How the browser's icons are loaded through the application's loader.
constexpr uint32_t kBrowserIconOptions = 0x210;
constexpr uint32_t kActionCommandOptions = 0x4000000;
constexpr char kPropertiesIcon[] = "icon_operation_show_properties_16.png";

}  // namespace

// The browser owns the handler from here on, and the one set before is released.
void FXQBrowser::setActionHandler(FXQActionHandler* handler) { actionHandler.reset(handler); }

// Adds one properties command and returns true only if it did. Without an owner the command is
// still added, just without an icon.
bool FXQBrowser::fillActionMenu(FXMenuPane* pane, const FXQBrowserItem*) {
    if (!pane || !actionHandler || !actionHandler->isActionAvailable(kPropertiesAction)) return false;
    FXIcon* icon = owner ? owner->createPNGIcon(kPropertiesIcon, kBrowserIconOptions, 0) : nullptr;
    new FXMenuCommand(pane, FXWString(Processor::message_text(211)), icon,
                      actionHandler.get(), kPropertiesAction, kActionCommandOptions);
    return true;
}

// Sizes 0, 1 and 2 pick a suffix: base "folder" with size 1 loads "folder_32.png". Size 3 means no
// icon, and anything above 3 loads base unchanged, as a complete file name.
FXIcon* FXQBrowser::loadSizedIcon(const char* base, uint32_t size) {
    if (!base || !owner) return nullptr;
    static const char* const kSizeSuffixes[] = {"_16.png", "_32.png", "_48.png"};
    constexpr uint32_t kNoIconSize = 3;
    if (size == kNoIconSize) return nullptr;
    std::string name(base);
    if (size < kNoIconSize) name += kSizeSuffixes[size];
    return owner->createPNGIcon(name.c_str(), kBrowserIconOptions, 0);
}
