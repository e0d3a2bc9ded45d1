/*
 * Builds one window with two lists that share a disk browser, replays the caller's events into it
 * and optionally saves the screen as a picture. The order matters: the window is shown and its
 * waiting events are handled before the replay, and handled again before the picture is taken. The
 * browser is owned by the function and outlives the window that uses it.
 */
#include "browser_lists_cmd.h"

#include "appframe/quorvel_app.h"
#include "browser_list.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_disk_list.h"
#include "diskviews/da_partition_list.h"
#include "graphics/screen.h"
#include "toolkit/layout_hints.h"
#include "toolkit/shell.h"
#include "views/icon_list_dump.h"
#include "widgets/vertical_frame.h"
#include "widgets/window_dump.h"

namespace diskappdrv {

bool RunDiskLists(FXQuorvelApp* app, const std::string& out, const std::function<void()>& replay,
                  std::string* error) {
    // The row writer is registered once per process, so a second call does not add it again.
    static bool writer_added = false;
    if (!writer_added) windowdump::AddLinesWriter(&IconListDumpRows);
    writer_added = true;
    BrowserListRef browser(new FXQDaBrowser(app, nullptr, 0));
    const FXWindow* root = app->getRootWindow();
    // Without a root window the size falls back to 800 by 600.
    const int32_t w = root ? root->getWidth() : 800;
    const int32_t h = root ? root->getHeight() : 600;
    auto* shell = new FXShell(app, 0, 0, 0, w, h);
    auto* frame = new FXVerticalFrame(shell, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, w, h);
    auto* disks = new FXQDaDiskList(frame, browser.get(), LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT);
    // The upper list gets a fixed third of the height, 200 of 600 rows, and the lower one fills
    // what is left.
    disks->setHeight(h / 3);
    auto* parts = new FXQDaPartitionList(frame, browser.get(), DALIST_RECURSIVE | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    disks->setSettingsName(FXWString(u"DiskList"));
    parts->setSettingsName(FXWString(u"PartitionList"));
    for (FXQIconList* list : {static_cast<FXQIconList*>(disks), static_cast<FXQIconList*>(parts)}) {
        list->addViewStyle(ICONSTYLE_LIST);
        list->addViewStyle(ICONSTYLE_DETAILS);
        list->setViewStyle(ICONSTYLE_DETAILS);
    }
    frame->position(0, 0, w, h);
    shell->create();
    shell->show();
    app->refresh();
    app->runPendingEvents(nullptr);
    parts->setFocus();
    replay();
    app->refresh();
    app->runPendingEvents(nullptr);
    bool ok = true;
    if (!out.empty() && !GrWriteScreenPng(out.c_str())) {
        *error = "cannot write " + out;
        ok = false;
    }
    // Destroying the lists writes their column settings.
    shell->destroy();
    // Both lists were given the browser's bare pointer, so they are deleted here, before the
    // browser is released on return.
    delete shell;
    return ok;
}

}  // namespace diskappdrv
