#pragma once
// appgallery's box scenes: each runs its box as the scene is built.
//
// msgbox: one message box, on the GUI thread or (worker=1) from a worker
// while the GUI thread waits.
//   --set type=N --set buttons=0xB --set text=TEXT --set caption=TEXT
//   --set extra=A|B (the free buttons' captions; '|' stands for a tab)
//   --set key=KEY --set offer=1 --set worker=1
// Prints, while the box runs, "buttons 0xF,0xF..." in row order, "default
// I" or "default none" and "width W"; then "answer 0xA"; at the end
// "shown 0|1".
//
// messenger: a framework question asked through the GUI's messenger from a
// worker.
//   --set flags=0xF --set code=0xC --set heading=TEXT --set text=TEXT
//   --set cancel=1 (another thread withdraws the question once it shows)
// Prints what msgbox prints, with the framework's answer.
//
// update: the one-button box that can be suppressed.
//   --set key=KEY --set offer=1
// Prints "answer A" and, at the end, "shown 0|1".
//
// about: the about box.
//   --set name=TEXT --set flags=0xF --set major=N --set minor=N
//   --set number=N --set extra=TEXT
// Prints, while the box runs, "title TEXT" and "text TEXT" (its line feeds
// written as "\n"); at the end "shown 0|1".
#include "gallery_driver.h"

class FXApp;

namespace boxscene {

bool Build(FXApp& app, const gallerydriver::Options& options);
bool BuildMessenger(FXApp& app, const gallerydriver::Options& options);
bool BuildUpdate(FXApp& app, const gallerydriver::Options& options);
bool BuildAbout(FXApp& app, const gallerydriver::Options& options);
void Report();

}  // namespace boxscene
