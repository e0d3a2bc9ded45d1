/*
 * Turns a tree list into text lines, tells whether a tree and its application have work
 * outstanding, steps a loop until they have none, and builds a browser with a folder tree over it.
 * WaitIdle runs the caller's step and asks TreeIdle after each one, so the step has to drive the
 * application's events or nothing ever settles. The scene builder splits ownership: the shell is
 * the tree's parent, while the browser's reference is dropped by the release function.
 */
#include "dir_tree_scene.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "appframe/quorvel_app.h"
#include "views/dir_tree_list.h"

namespace dirtreescene {

namespace {

std::string scene_text(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::vector<std::string> ModelLines(FXQTreeList* tree) {
    std::vector<std::string> lines;
    for (FXTreeItem* item = tree->getFirstItem(); item; item = FXTreeList::getBelow(item)) {
        std::string line;
        for (FXTreeItem* up = item->getParent(); up; up = up->getParent()) line += "  ";
        line += scene_text(item->getText());
        std::string marks;
        auto mark = [&marks](bool on, const char* name) {
            if (!on) return;
            if (!marks.empty()) marks += ' ';
            marks += name;
        };
        mark(item->isExpanded(), "expanded");
        mark(item->hasItems(), "box");
        mark(item->isBusy(), "busy");
        mark(item->isSelected(), "selected");
        mark(item == tree->getCurrentItem(), "current");
        lines.push_back(line + "\t" + marks);
    }
    return lines;
}

// The checks that need a derived type are skipped when the cast gives null, so a plain FXQTreeList
// in a plain FXApp is judged by its tasks, updates, busy items and chores alone.
bool TreeIdle(FXApp& app, FXQTreeList* tree) {
    // The browser's changes wait for the next update pass.
    if (tree->tasksInFlight() != 0 || tree->getPendingUpdates() != 0) return false;
    for (FXTreeItem* item = tree->getFirstItem(); item; item = FXTreeList::getBelow(item))
        if (item->isBusy()) return false;
    if (auto* dir_tree = dynamic_cast<FXQDirTreeList*>(tree))
        if (dir_tree->rebuildPending() || dir_tree->refreshQueued() != 0) return false;
    if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(&app))
        if (quorvel->queuedChores() != 0) return false;
    return !app.hasChores();
}

bool WaitIdle(FXApp& app, FXQTreeList* tree, const std::function<void()>& step, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    // Idle twice in a row: a delivery may queue the next task.
    int quiet = 0;
    while (std::chrono::steady_clock::now() < end) {
        step();
        // One busy look starts the count again: idle, busy, idle, idle gives 1, 0, 1, 2 and
        // returns on the fourth step.
        quiet = TreeIdle(app, tree) ? quiet + 1 : 0;
        if (quiet >= 2) return true;
    }
    return false;
}

FXQDirTreeList* BuildDirTreeScene(FXComposite* shell, i_dir* root, const char* current, int x, int y,
                                  std::function<void()>* release) {
    auto* app = dynamic_cast<FXQuorvelApp*>(shell->getApp());
    FXQFileBrowser* browser = FXQFileBrowser::create(root, app, nullptr, 0);
    if (!browser->getOpenedItem()) browser->openFolder(root, false);
    if (current && !browser->setCurrentPath(FXWString::fromUTF8(current), false)) {
        std::fprintf(stderr, "viewgallery: %s cannot be made current\n", current);
        // On this path release is left as the caller passed it, so the reference has to be dropped
        // here.
        browser->Release();
        return nullptr;
    }
    auto* tree = new FXQDirTreeList(shell, browser,
                                    TREELIST_SHOWS_LINES | TREELIST_SHOWS_BOXES | TREELIST_ROOT_BOXES);
    tree->position(x, y, 300, 440);
    *release = [browser] { browser->Release(); };
    return tree;
}

}  // namespace dirtreescene
