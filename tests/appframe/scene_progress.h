#pragma once
// appgallery's scenes of long work.
//
//   progress  opens a progress level, shows a text and the bar at 40; the
//             picture is taken with the window up. With running=0 the
//             application is not running yet, so the splash comes first.
//             Prints "window splash|plain WxH".
//   pending   the pending-operations dialog, shown and modal without a
//             loop; a worker sets the overall total (total=, 1000) and
//             progress 0, then adds step= (25) each time the events file
//             advances the clock, all through the locked setters.
//             banner=0 leaves "banner.png" out (no banner column);
//             options= the dialog's options (0x320000, the disk
//             applications' own). Prints "estimate SECONDS" for
//             every estimate shown, "time TEXT" whenever the text changes,
//             and at the end "dialog WxH" and "closeRequested 0|1".
//   finish    the finish dialog run modally: button=1 for "OK" (else
//             "Finish"), banner=1 for a banner picture of the scene's own
//             (else the default one). Prints "button TEXT", "dialog X Y
//             WxH" and, once its loop is over, "result N".
#include "gallery_driver.h"

class FXQuorvelApp;

namespace progressscene {

bool BuildProgress(FXQuorvelApp& app, const gallerydriver::Options& options);
void ReportProgress();
void TearDownProgress();

bool BuildPending(FXQuorvelApp& app, const gallerydriver::Options& options);
void ReportPending();
void TearDownPending();

bool BuildFinish(FXQuorvelApp& app, const gallerydriver::Options& options);
void ReportFinish();
void TearDownFinish();

}  // namespace progressscene
