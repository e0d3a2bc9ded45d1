/*
 * Shows a graph view and a colour legend over one disk browser, replays the caller's events and
 * reports which items ended up checked. The view and the legend entries share the browser, and the
 * checks are read back from it rather than from the view. Waiting events are handled before and
 * after the replay, so the picture and the checked lines reflect its result. The window goes first
 * at the end, the browser on return.
 */
#include "browser_view_cmd.h"

#include <cinttypes>
#include <cstdio>

#include "appframe/quorvel_app.h"
#include "browser_list.h"
#include "diskviews/da_browser.h"
#include "disktools/da_color_control.h"
#include "diskviews/da_graph_view.h"
#include "graphics/screen.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "widgets/horizontal_frame.h"
#include "widgets/vertical_frame.h"
#include "widgets/window_dump.h"

namespace diskappdrv {

namespace {

// Fields that do not apply stay 0. A whole disk 1 of 5000 sectors gives disk 1, partition 0, first
// 0 and count 5000; an item that is neither disk nor holder gives its kind and four zeros.
std::string CheckedLine(const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (!da) return "checked -";
    uint32_t disk = 0, partition = 0;
    uint64_t first = 0, count = 0;
    if (const auto* holder = dynamic_cast<const FXQDaHolder*>(da)) {
        if (const auto* parent = dynamic_cast<const FXQDaDisk*>(da->getParent())) {
            // The parent is reached through a const pointer, so a copy is loaded and asked for its
            // number, and the browser's own item stays as it was.
            FXQDaDisk loaded(*parent);
            loaded.load();
            disk = loaded.number();
        }
        partition = holder->partitionNumber();
        first = holder->firstSector();
        count = holder->sectorCount();
    } else if (const auto* d = dynamic_cast<const FXQDaDisk*>(da)) {
        disk = d->number();
        count = d->sectorCount();
    }
    char line[160];
    std::snprintf(line, sizeof line, "checked %u %u %u %" PRIu64 " %" PRIu64, da->getKind(), disk, partition, first,
                  count);
    return line;
}

}  // namespace

bool RunGraphView(FXQuorvelApp* app, uint32_t options, const std::string& out, const std::function<void()>& replay,
                  std::vector<std::string>* lines, std::string* error) {
    // Guards the registration of the box writer, which should happen once however often the view
    // is run.
    static bool writer_added = false;
    if (!writer_added) windowdump::AddLinesWriter(&FXQDaGraphView::dumpBoxes);
    writer_added = true;

    BrowserListRef browser(new FXQDaBrowser(app, nullptr, 0));
    // Check mode, as the wizard's: a click and Space check.
    browser->setSelectMode(SELECT_CHECKCLICK);
    browser->setClickChecks(1);
    const FXWindow* root = app->getRootWindow();
    const int32_t w = root ? root->getWidth() : 800;
    const int32_t h = root ? root->getHeight() : 600;
    auto* shell = new FXShell(app, 0, 0, 0, w, h);
    auto* frame = new FXVerticalFrame(shell, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, w, h);
    auto* view = new FXQDaGraphView(frame, browser.get(), options | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    auto* legend = new FXHorizontalFrame(frame, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    // One legend entry per colour index; the frame is their parent, so they go with the window.
    for (uint32_t index : {FXQDaBrowser::COLOR_PRIMARY, FXQDaBrowser::COLOR_LOGICAL, FXQDaBrowser::COLOR_UNALLOCATED})
        new FXQDaColorControl(legend, browser.get(), index, 0x400);
    frame->position(0, 0, w, h);
    shell->create();
    shell->show();
    // The shell takes the keyboard as a top window would, the view inside it.
    shell->setFocus();
    view->setFocus();
    // The focus message is sent by hand because no window system does it here; it has to come
    // before the replay, whose key events need a focused view.
    shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
    app->refresh();
    app->runPendingEvents(nullptr);
    replay();
    app->refresh();
    app->runPendingEvents(nullptr);
    bool ok = true;
    // A failed picture does not end the function: the checked lines are still collected and the
    // window is still taken down.
    if (!out.empty() && !GrWriteScreenPng(out.c_str())) {
        *error = "cannot write " + out;
        ok = false;
    }
    FXQItemList checked;
    // Works on a copy of the browser's checked list, taken while the browser and the window are
    // both alive.
    browser->getList(LIST_CHECKED).copyTo(checked);
    for (const auto& item : checked) lines->push_back(CheckedLine(item.get()));
    shell->destroy();
    delete shell;
    return ok;
}

}  // namespace diskappdrv
