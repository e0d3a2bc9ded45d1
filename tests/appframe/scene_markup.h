#pragma once
// appgallery's markup scene: a mark-up text view with the text of a file
// or a built-in sample using every tag.
//
//   --set text=FILE   UTF-8 mark-up (default: the sample)
//   --set width=N     the view's width (default 400)
//   --set justify=1   paragraphs start justified
//   --set focus=1     the view has the focus and draws line by line buffered
//
// Prints "view X Y W H", "lineheight N", "result R" (what setText
// answered), each laid-out line as "line I RIGHT" followed by its segments
// as X "TEXT", "hotkey 0xCODE" when the text had one, and "link TARGET" for
// each clicked link that reached the scene.
#include <cstdint>

#include "gallery_driver.h"

class FXApp;

namespace markupscene {

// False when the text file cannot be read.
bool Build(FXApp& app, int32_t screen_width, int32_t screen_height, const gallerydriver::Options& options);
void Report();
// Deletes the scene's windows; before the application is destroyed.
void TearDown();

}  // namespace markupscene
