#include "file_scenes.h"

#include "appframe/quorvel_app.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/icon_item.h"

namespace filescenes {

FXQFileList* BuildFileListScene(FXComposite* shell, i_dir* root, int x, int y, std::function<void()>* release) {
    auto* app = dynamic_cast<FXQuorvelApp*>(shell->getApp());
    FXQFileBrowser* browser = FXQFileBrowser::create(root, app, nullptr, 0);
    if (!browser->getOpenedItem()) browser->openFolder(root, false);
    auto* details = new FXQFileList(shell, browser, 0);
    details->setViewStyle(ICONSTYLE_DETAILS);
    details->position(x, y, 300, 300);
    auto* icons = new FXQFileList(shell, browser, 0);
    icons->setViewStyle(ICONSTYLE_ICONS);
    icons->position(x + 310, y, 300, 300);
    *release = [browser] { browser->Release(); };
    return details;
}

std::vector<std::string> FileListRows(FXQFileList* list) {
    std::vector<std::string> rows;
    for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
        auto* item = dynamic_cast<FXQIconItem*>(it.element());
        if (!item) continue;
        std::string name, type;
        item->getColumnText(0).toUTF8String(name);
        item->getColumnText(FXQFileList::kTypeColumn).toUTF8String(type);
        rows.push_back(name + "\t" + type);
    }
    return rows;
}

}  // namespace filescenes
