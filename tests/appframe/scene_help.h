#pragma once
// appgallery's help scene: the help popup over a large button.
//
//   --set x=X --set y=Y (the point it stands against) --set text=TEXT
//
// Prints "button X Y W H"; "popup X Y W H" once the popup runs, "closed"
// when it is gone, and "pressed" whenever a press reaches the button; at
// the end "open 1" while the popup is still on the screen, else "open 0".
#include "gallery_driver.h"

class FXApp;

namespace helpscene {

bool Build(FXApp& app, const gallerydriver::Options& options);
void Report(FXApp& app);
void TearDown();

}  // namespace helpscene
