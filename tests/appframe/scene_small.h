#pragma once
// appgallery's small scene: gradient frames 100 and 400 pixels wide and
// frame animations of 96 x 16 strips, cut with frames 0 and 3, beside a
// one-frame strip. Prints "animation FRAMES WIDTH RUNNING TIMER" for each
// animation after the events.
#include "gallery_driver.h"

class FXApp;

namespace smallscene {

bool Build(FXApp& app, const gallerydriver::Options& options);
void Report();
void TearDown();

}  // namespace smallscene
