#pragma once
// viewgallery's scenes over a file browser on a real folder: the file list.
#include <functional>
#include <string>
#include <vector>

class FXComposite;
class FXQFileList;
class i_dir;

namespace filescenes {

// A DETAILS list (300x300) and an ICONS list beside it over one browser
// opened on the folder; none when the browser has no folder.
FXQFileList* BuildFileListScene(FXComposite* shell, i_dir* root, int x, int y, std::function<void()>* release);
// "NAME<TAB>TYPE" per row of the list, in view order.
std::vector<std::string> FileListRows(FXQFileList* list);

}  // namespace filescenes
