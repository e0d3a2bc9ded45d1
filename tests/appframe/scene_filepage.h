#pragma once
// appgallery's filepage scene: a wizard page over a file browser rooted at
// the folder --set dir=PATH (filters "All files (*)" and "Text files
// (*.txt)"). A horizontal container holds the folder tree, the file list
// and the preview panel; a vertical one the file-name field, the filter,
// a sizer ("Share", variable sizer) and a follow box ("Window", variable
// follow, a movable span). The browser leaves are each given the variable
// browser (7) to show that they never write it.
//
//   --set dir=PATH     the root folder (required)
//   --set sizer=N      the sizer's variable first (default 40)
//   --set follow=N     the follow box's variable first (default 2000)
//   --set rebuild=1    the page is left and built again before the events
//
// Prints "current PATH" whenever the browser's current item changes and
// "var sizer N", "var follow N", "var browser N" after every notice of the
// page but the updates; after the events "row NAME" for each row of the
// file list, "widget sizer N" and "widget follow N" (the widgets' values)
// and "filter N" (the browser's filter in use).
#include "gallery_driver.h"

class FXApp;

namespace filepagescene {

bool Build(FXApp& app, const gallerydriver::Options& options);
void Report();
void TearDown();

}  // namespace filepagescene
