#pragma once
// appgallery's details scene: a list with the settings name "L" whose
// header holds CHECK (the check-mark column), NAME (fixed), DETAILS, FIXED
// (hidden and fixed), TYPE and EXTRA (hidden), and three rows; the list's
// details command opens the choose-details dialog at once, with row N of
// the dialog selected and its list focused.
//
//   --set select=N   the dialog row selected first (default 0)
//
// Prints "columns KEY:shown|hidden,..." in header order after the events.
#include "gallery_driver.h"

class FXApp;

namespace detailsscene {

bool Build(FXApp& app, const gallerydriver::Options& options);
void Report();
void TearDown();

}  // namespace detailsscene
