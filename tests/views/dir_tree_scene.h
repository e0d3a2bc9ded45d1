#pragma once
// The folder tree as the tests and viewgallery read it: one line per item,
// indented two spaces per level, its text and its marks; and whether the
// tree has nothing left to do (no task, no busy item, no pending chore).
#include <functional>
#include <string>
#include <vector>

class FXApp;
class i_dir;
class FXComposite;
class FXQFileBrowser;
class FXQDirTreeList;
class FXQTreeList;

namespace dirtreescene {

// "TEXT<TAB>MARKS": marks among expanded, box, busy, selected, current.
std::vector<std::string> ModelLines(FXQTreeList* tree);
bool TreeIdle(FXApp& app, FXQTreeList* tree);
// Steps until the tree is idle or the limit in milliseconds passes; false
// on the limit.
bool WaitIdle(FXApp& app, FXQTreeList* tree, const std::function<void()>& step, int limit_ms = 20000);

// viewgallery's dirtree scene: a file browser over the root folder (the
// caller's) with a folder tree of 300x440 at (x, y), expanded down to
// current when given. None when it cannot be built; release lets the
// browser go once the tree is gone.
FXQDirTreeList* BuildDirTreeScene(FXComposite* shell, i_dir* root, const char* current, int x, int y,
                                  std::function<void()>* release);

}  // namespace dirtreescene
