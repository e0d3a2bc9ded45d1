#pragma once
// appgallery's credentials scenes.
//
// password: the credentials dialog, run as the scene is built.
//   --set fields=1|3 --set userfield=0|1 --set user=NAME --set prompt=TEXT
// Prints "result R", then "user NAME" and "password TEXT" as read from the
// dialog, and with three fields "new TEXT" (the second password).
//
// prompt: the installed credentials hook, called from a worker with a
// folder whose set-credentials control prints "credentials USER PASSWORD".
//   --set dir=PATH (relative to the working folder unless absolute)
//   --set user=NAME
// Prints "prompt TEXT" while the dialog runs, then "confirmed 0|1".
// Both print "shown 0|1" at the end.
#include "gallery_driver.h"

class FXApp;

namespace credentialsscene {

bool BuildPassword(FXApp& app, const gallerydriver::Options& options);
bool BuildPrompt(FXApp& app, const gallerydriver::Options& options);
void Report();

}  // namespace credentialsscene
