/*
 * Replays an events file into the running wiper by hooking text readers, line writers, a busy
 * probe and sinks into the shared dump and replay services. The constructor registers the hooks
 * and builds the replay, which calls back into them while the application's loops run. script_busy
 * decides what counts as background work and also holds back the closing of windows once the lines
 * are over. The probe takes no argument, so it reaches the application through one pointer of this
 * file, which leaves room for one script at a time. finish belongs after the wizard's loop.
 */
#include "wiper_script.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "appframe/message_box.h"
#include "appframe/text_view.h"
#include "diskviews/da_graph_view.h"
#include "toolkit/message_types.h"
#include "views/column.h"
#include "views/column_header.h"
#include "views/file_name_field.h"
#include "views/list_view.h"
#include "views/list_view_item.h"
#include "widgets/dialog_box.h"
#include "widgets/events_replay.h"
#include "widgets/tree_list.h"
#include "widgets/window_dump.h"
#include "wiper_application.h"
#include "wiper_wizard.h"

namespace {

// Set while a script lives and null otherwise; script_busy copes with both.
WiperApplication* g_script_app = nullptr;

// A typed file name is looked up on a timer and a worker: until it is
// found, the browser still stands on the item before it.
bool script_name_pending(const FXWindow* window) {
    // Searches all descendants depth first and stops at the first pending field; the window passed
    // in is not tested itself.
    for (const FXWindow* child = window->getFirst(); child; child = child->getNext()) {
        if (const auto* field = dynamic_cast<const FXQFileNameField*>(child))
            if (field->isPending() || field->isFinding()) return true;
        if (script_name_pending(child)) return true;
    }
    return false;
}

bool script_busy() {
    // Asked from a worker's own question, whose loop runs on the worker:
    // that worker and the library work it belongs to wait for the answer,
    // as a user would see, so they are no work in the background.
    const bool worker_asks = g_script_app && !g_script_app->isGuiThread();
    // The asking worker is itself counted as running, so waiting for idle would never end if the
    // counts were looked at in that case. Pending file names are still checked.
    if (!worker_asks && (FXQuorvelApp::runningWorkers() > 0 || (g_script_app && g_script_app->libraryBusy())))
        return true;
    const FXWindow* root = g_script_app ? g_script_app->getRootWindow() : nullptr;
    return root && script_name_pending(root);
}

bool script_text_view_reader(const FXWindow* window, FXWString* text) {
    auto* view = dynamic_cast<const FXQTextView*>(window);
    if (!view) return false;
    *text = windowdump::StripMarkup(view->getText());
    return true;
}

void script_page_line(const FXWindow* window, int32_t, int32_t, std::string* out) {
    if (const auto* wizard = dynamic_cast<const FXWiperWizard*>(window))
        *out += "page " + std::to_string(wizard->getCurrentId()) + "\n";
}

// Nobody will answer what is left open: a question is cancelled, any
// other modal window is hidden with its loop ended.
void script_close_innermost(WiperApplication& app) {
    // Closes at most one window per call, and none while work goes on, since that work may still
    // need the window or open a question of its own.
    if (script_busy()) return;
    auto* window = dynamic_cast<FXWindow*>(app.getModalWindow());
    if (!window) return;
    // Ended through its own Cancel command, so the code that asked gets an answer as if the button
    // had been pressed.
    if (dynamic_cast<FXQMessageBox*>(window)) {
        window->dispatchMessage(window, fxsel(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
        return;
    }
    window->hide();
    app.stopInnerModal(0);
}

}  // namespace

void WiperDumpRows(const FXWindow* window, int32_t x, int32_t y, std::string* out) {
    // Lets through only a list whose parent is a list view that names this very list as its own;
    // for other windows nothing is written.
    const auto* list = dynamic_cast<const FXQList*>(window);
    const auto* view = list ? dynamic_cast<const FXQListView*>(list->getParent()) : nullptr;
    if (!view || view->getList() != list) return;
    const FXQHeader* header = view->getHeader();
    const int32_t height = list->getItemHeight();
    // What of the list the windows around it let show, on the screen.
    int32_t visible_top = y, visible_bottom = y + list->getHeight();
    int32_t window_top = y;
    // Each step subtracts a window's offset in its parent to get the parent's top on the screen,
    // then narrows the visible span to that parent. A list at y 300 with an offset of 20 has a
    // parent at 280; if that is 200 high, nothing below 480 counts as visible.
    for (const FXWindow* up = list; up && up->getParent(); up = up->getParent()) {
        const int32_t parent_top = window_top - up->getY();
        const FXWindow* parent = up->getParent();
        visible_top = std::max(visible_top, parent_top);
        visible_bottom = std::min(visible_bottom, parent_top + parent->getHeight());
        window_top = parent_top;
    }
    for (int32_t index = 0; index < list->getNumItems(); ++index) {
        const int32_t top = list->getYPosition() + index * height;
        // Rows cut by an edge are kept and rows that merely touch it are not. With rows 20 high
        // and the content scrolled to -50, row 1 ends at y - 10 and is skipped, while row 2 ends
        // at y + 10 and is written.
        if (y + top + height <= visible_top || y + top >= visible_bottom) continue;
        std::vector<std::string> cells;
        for (int32_t column = 0; header && column < header->getNumItems(); ++column) {
            if (header->isColumnHidden(column)) continue;
            FXWString text;
            list->row(index)->getCellText(header->getColumn(column)->id, text, header->getColumnWidth(column));
            cells.emplace_back();
            text.toUTF8String(cells.back());
        }
        const windowdump::DumpedRowState state{list->isItemSelected(index), list->isItemCurrent(index),
                                               !list->isItemEnabled(index)};
        *out += windowdump::RowLine(index, x, y + top, list->getWidth(), height, state, cells);
    }
}

void WiperDumpNodes(const FXWindow* window, int32_t x, int32_t y, std::string* out) {
    const auto* tree = dynamic_cast<const FXTreeList*>(window);
    if (!tree) return;
    // The walk also meets items under collapsed parents, so each item climbs its ancestors once,
    // for its depth and to see whether all are expanded.
    for (const FXTreeItem* item = tree->getFirstItem(); item; item = FXTreeList::getBelow(item)) {
        int32_t depth = 0;
        bool shown = true;
        for (const FXTreeItem* up = item->getParent(); up; up = up->getParent()) {
            ++depth;
            shown = shown && up->isExpanded();
        }
        if (!shown) continue;
        FXWString text(item->getText());
        std::vector<std::string> cells(1);
        text.toUTF8String(cells.back());
        const windowdump::DumpedRowState state{item->isSelected(), tree->isItemCurrent(item), !item->isEnabled()};
        // The line comes back starting with "row"; cutting those three characters and putting
        // "node" in front keeps the two forms alike.
        const std::string line = windowdump::RowLine(depth, x + tree->getXPosition() + item->getX(),
                                                     y + tree->getYPosition() + item->getY(), item->getWidth(tree),
                                                     item->getHeight(tree), state, cells);
        *out += "node" + line.substr(3);
    }
}

bool WiperScript::Read(const std::string& path, std::vector<eventsfile::Event>* events, std::string* error) {
    return eventsfile::ReadEventsFile(path, events, error);
}

WiperScript::WiperScript(WiperApplication& app, const std::vector<eventsfile::Event>& events) : events_(events) {
    // Comes before the probe is registered, so the probe finds the application from its first
    // call.
    g_script_app = &app;
    windowdump::AddTextReader(&script_text_view_reader);
    windowdump::AddLinesWriter(&script_page_line);
    windowdump::AddLinesWriter(&FXQDaGraphView::dumpBoxes);
    windowdump::AddLinesWriter(&WiperDumpRows);
    windowdump::AddLinesWriter(&WiperDumpNodes);
    eventsreplay::SetBusyProbe(&script_busy);
    // A typed name's lookup is waited for ("wait idle"), never guessed.
    FXQFileNameField::setFallbackDelay(600000);
    replay_ = std::make_unique<eventsreplay::Replay>(app, events, eventsreplay::KeycodeSink{},
                                                     eventsreplay::EndAction{}, eventsreplay::Clock::kReal);
    // Without a wizard the answer is -1, which a wait for a page numbered from 0 cannot match.
    replay_->setPageProbe([&app] { return app.getWizard() ? app.getWizard()->getCurrentId() : -1; });
    replay_->setAfterEnd([&app] { script_close_innermost(app); });
    // "command ID" is the wizard's command, as its window menu sends it.
    replay_->setCommandSink([&app](int32_t id) {
        if (FXWiperWizard* wizard = app.getWizard())
            wizard->dispatchMessage(nullptr, fxsel(SEL_COMMAND, static_cast<uint32_t>(id)), nullptr);
    });
}

WiperScript::~WiperScript() {
    // The replay goes first because it may still use the probe, and the probe is unhooked before
    // the pointer it reads is cleared.
    replay_.reset();
    eventsreplay::SetBusyProbe(nullptr);
    g_script_app = nullptr;
}

void WiperScript::finish() {
    const size_t first = replay_->runUntilInput();
    if (first >= events_.size()) return;
    const eventsfile::Event& event = events_[first];
    const size_t after = events_.size() - first - 1;
    // Pushes out the dump's text first, so the report comes after it when both streams end in one
    // place.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "events line %d (%s): left over: the wizard had closed, so this line and the %zu after it were not "
                 "replayed\n",
                 event.line, event.text.c_str(), after);
    std::fflush(stderr);
}
