/*
 * Each Build function opens one browser on the given folder, attaches widgets to it under the
 * shell, and hands back the main widget plus a release closure through which the caller gives up
 * the browser. The widgets of a scene share that browser, so a choice made in one can reach the
 * others. The remaining functions work on the finished scene: some turn what the widgets show at
 * that moment into text lines, others tell whether background work is still running. Read the
 * lines after that work has ended, because they are a snapshot.
 */
#include "file_scenes.h"

#include <chrono>
#include <thread>

#include "appframe/quorvel_app.h"
#include "graphics/event.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/file_name_field.h"
#include "views/file_preview.h"
#include "views/icon_item.h"
#include "widgets/events_replay.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

namespace filescenes {

FXQFileList* BuildFileListScene(FXComposite* shell, i_dir* root, int x, int y, std::function<void()>* release) {
    auto* app = dynamic_cast<FXQuorvelApp*>(shell->getApp());
    FXQFileBrowser* browser = FXQFileBrowser::create(root, app, nullptr, 0);
    // The root is opened only if create left no folder open, so one that is already open is kept.
    if (!browser->getOpenedItem()) browser->openFolder(root, false);
    auto* details = new FXQFileList(shell, browser, 0);
    details->setViewStyle(ICONSTYLE_DETAILS);
    details->position(x, y, 300, 300);
    auto* icons = new FXQFileList(shell, browser, 0);
    icons->setViewStyle(ICONSTYLE_ICONS);
    // The first list ends at x + 300, so this one starts after a gap of 10 pixels.
    icons->position(x + 310, y, 300, 300);
    *release = [browser] { browser->Release(); };
    return details;
}

std::vector<std::string> FileListRows(FXQFileList* list) {
    std::vector<std::string> rows;
    for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
        auto* item = dynamic_cast<FXQIconItem*>(it.element());
        // Elements that are not icon items have no column texts to read and give no row.
        if (!item) continue;
        std::string name, type;
        item->getColumnText(0).toUTF8String(name);
        item->getColumnText(FXQFileList::kTypeColumn).toUTF8String(type);
        rows.push_back(name + "\t" + type);
    }
    return rows;
}

namespace {

std::string scene_text(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

FXQFileNameField* BuildFileNameScene(FXComposite* shell, i_dir* root, int x, int y, std::function<void()>* release,
                                     std::function<void()>* afterShow) {
    auto* app = dynamic_cast<FXQuorvelApp*>(shell->getApp());
    FXQFileBrowser* browser = FXQFileBrowser::create(root, app, nullptr, 0);
    if (!browser->getOpenedItem()) browser->openFolder(root, false);
    auto* field = new FXQFileNameField(shell, browser, FILENAMEFIELD_COMPLETION);
    field->position(x, y, 300, field->getDefaultHeight());
    auto* details = new FXQFileList(shell, browser, 0);
    details->setViewStyle(ICONSTYLE_DETAILS);
    // The field gets the 40 pixels above the list.
    details->position(x, y + 40, 300, 300);
    *release = [browser] {
        // A lookup still running holds the browser; its release must come
        // before the application goes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A count of 1 is the scene's own reference; more means that something else still holds
        // the browser. The deadline keeps a stuck lookup from hanging the run.
        while (browser->RefCount() > 1 && std::chrono::steady_clock::now() < end) {
            // The lock is given up during the sleep so that a thread waiting for it can finish and
            // drop its reference. The closure therefore has to be called with the lock held.
            GrUnlock(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            GrLock();
        }
        browser->Release();
    };
    *afterShow = [field] { field->getTextField()->setFocus(); };
    return field;
}

std::vector<std::string> FileNameLines(FXQFileNameField* field) {
    std::vector<std::string> lines;
    const FXQFileBrowserItem* typed = field->getBrowser()->getTypedItem();
    lines.push_back("typed " + (typed ? scene_text(typed->getPath()) : std::string("none")));
    // Entries are listed only while the pane is open; a closed pane leaves just the typed line.
    if (field->isPaneShown())
        for (int32_t i = 0; i < field->getNumItems(); ++i) lines.push_back("choice " + scene_text(field->getItemText(i)));
    return lines;
}

bool FileNameBusy(FXQFileNameField* field) { return field->isFinding() || field->isCompleting(); }

FXQFilePreviewPanel* BuildFilePreviewScene(FXComposite* shell, i_dir* root, const char* current, int x, int y,
                                           std::function<void()>* release) {
    auto* app = dynamic_cast<FXQuorvelApp*>(shell->getApp());
    FXQFileBrowser* browser = FXQFileBrowser::create(root, app, nullptr, 0);
    if (!browser->getOpenedItem()) browser->openFolder(root, false);
    // A null path selects nothing. If the path cannot be made current, the browser is released
    // here and the release closure stays unset, so the caller must check for null before running
    // it.
    if (current && !browser->setCurrentPath(FXWString::fromUTF8(current), false)) {
        browser->Release();
        return nullptr;
    }
    auto* panel = new FXQFilePreviewPanel(shell, browser, 0, x, y, 300, 400);
    panel->position(x, y, 300, 400);
    // The folder beside it: a click there changes what the panel shows.
    auto* details = new FXQFileList(shell, browser, 0);
    details->setViewStyle(ICONSTYLE_DETAILS);
    details->position(x + 310, y, 300, 300);
    *release = [browser] { browser->Release(); };
    return panel;
}

void FilePreviewDue(FXQFilePreviewPanel* panel) {
    // The preview waits for the panel's timer, which runs on the scripted
    // clock: one move by the delay makes it due.
    if (panel->getPreview() && !panel->getPreview()->shown()) eventsreplay::g_now += FXQFilePreviewPanel::kShowDelay;
}

std::vector<std::string> FilePreviewLines(FXQFilePreviewPanel* panel) {
    std::vector<std::string> lines;
    auto* folder = dynamic_cast<FXQFileDirPreview*>(panel->getPreview());
    // The cast gives null for no preview or one of another kind, and the result is then empty.
    if (folder && folder->shown() && folder->spaceLabel->shown())
        lines.push_back("space " + std::to_string(folder->shownAvailable) + " " + std::to_string(folder->shownTotal));
    return lines;
}

bool FilePreviewBusy(FXQFilePreviewPanel* panel) {
    auto* folder = dynamic_cast<FXQFileDirPreview*>(panel->getPreview());
    // Only a folder preview counts, so any other preview is reported as not busy.
    return folder && folder->isCounting();
}

}  // namespace filescenes
