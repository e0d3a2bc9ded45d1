#pragma once
// viewgallery's scenes over a file browser on a real folder: the file list,
// the file-name field and the file preview.
#include <functional>
#include <string>
#include <vector>

class FXComposite;
class FXQFileList;
class FXQFileNameField;
class FXQFilePreviewPanel;
class i_dir;

namespace filescenes {

// A DETAILS list (300x300) and an ICONS list beside it over one browser
// opened on the folder; none when the browser has no folder.
FXQFileList* BuildFileListScene(FXComposite* shell, i_dir* root, int x, int y, std::function<void()>* release);
// "NAME<TAB>TYPE" per row of the list, in view order.
std::vector<std::string> FileListRows(FXQFileList* list);

// The file-name field (300 wide, completion on) over a DETAILS list of
// 300x300; the field has the focus once shown (the after-show step).
FXQFileNameField* BuildFileNameScene(FXComposite* shell, i_dir* root, int x, int y, std::function<void()>* release,
                                     std::function<void()>* afterShow);
// "typed PATH" (or "none") and "choice TEXT" per entry while the list shows.
std::vector<std::string> FileNameLines(FXQFileNameField* field);
// Whether a lookup or a completion is still on its way.
bool FileNameBusy(FXQFileNameField* field);

// The preview panel (300x400) over a browser on the folder, with the item
// of the path (relative to it) current, and a DETAILS list of the folder
// (300x300) beside it; none without the folder.
FXQFilePreviewPanel* BuildFilePreviewScene(FXComposite* shell, i_dir* root, const char* current, int x, int y,
                                           std::function<void()>* release);
// Shows what waits for the panel's delay: the toolkit's clock is moved on
// by it once a preview is due.
void FilePreviewDue(FXQFilePreviewPanel* panel);
// "space AVAILABLE TOTAL" in bytes while the folder preview shows its space.
std::vector<std::string> FilePreviewLines(FXQFilePreviewPanel* panel);
bool FilePreviewBusy(FXQFilePreviewPanel* panel);

}  // namespace filescenes
