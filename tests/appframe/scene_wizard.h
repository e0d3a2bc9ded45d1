#pragma once
// appgallery's wizard scene: a wizard of item pages run modally as the
// scene is built, with navigation steps taken one per loop pass.
//
//   --set pages=ID:FLAGS[:KIND],...  pages in the order added (default
//                                    0:0,1:0,2:0); kind 2 holds an embedded
//                                    wizard of two pages
//   --set validate=D:RC,...          validatePage's answers (default 1)
//   --set goback=N --set close=N     canGoBack and canClose refuse their
//                                    first N calls
//   --set owner=0                    the wizard has no owner
//   --set steps=next,back,cancel,close,help,...  (without steps the
//                                    wizard stays up for the picture)
//   --set stay=1                     the wizard stays up for the picture
//                                    after the last step too
//
// One picture serves as the side and the header image. Prints "show ID",
// "leave ID", "finish" as they happen, "buttons W,W,..." (navigation button
// widths), "header X Y W H" (the gradient frame on the screen) and "side X
// Y W H" (the side image's label) when the first page shows, and "result
// CODE" at the end; a wizard still running after the last step is stopped
// with code 9.
#include "gallery_driver.h"

class FXApp;

namespace wizardscene {

bool Build(FXApp& app, const gallerydriver::Options& options);
void Report();
void TearDown();

}  // namespace wizardscene
