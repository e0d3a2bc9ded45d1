#pragma once
// appgallery's msgbox scene: one message box run as the scene is built,
// on the GUI thread or (worker=1) from a worker while the GUI thread waits.
//
//   --set type=N --set buttons=0xB --set text=TEXT --set caption=TEXT
//   --set extra=A|B (the free buttons' captions; '|' stands for a tab)
//   --set key=KEY --set offer=1 --set worker=1
//
// Prints, while the box runs, "buttons 0xF,0xF..." in row order, "default
// I" or "default none" and "width W"; then "answer 0xA"; at the end
// "shown 0|1".
#include "gallery_driver.h"

class FXApp;

namespace boxscene {

bool Build(FXApp& app, const gallerydriver::Options& options);
void Report();

}  // namespace boxscene
