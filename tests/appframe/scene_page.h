#pragma once
// appgallery's page scene: one wizard choose page in a host frame that
// covers the screen. A choose container holds radios of the values 0, 1
// and an automatic one ("&Zero", "&One", "&Auto"); a vertical container
// holds a description of that radio set, a check box, a slider from 1 to
// 5, a spinner, a three-item combo box, a text field, a static label and a
// text view, all numbered by the page. Its target records the page's
// notices. The shell has an accelerator table, as a dialog's, so the
// radios' hot keys (Alt+z, Alt+o, Alt+a) work.
//
//   --set vertical=1   the page's body is a vertical frame (page flag 0x20000)
//   --set refuse=1     the target refuses the command notices
//   --set rebuild=1    the page is left and built again before the events
//
// Prints "widget ID CLASS" for each leaf as it is built, then after the
// events "place ID X Y W H" for each leaf's widget on the screen, "notice
// TYPE" for every notice in order but the updates (every GUI update pass
// sends them), "var NAME VALUE" for each bound
// variable (choice, check, slider, spinner, combo, text) and "description
// TEXT" (the description's mark-up).
#include <cstdint>

#include "gallery_driver.h"

class FXApp;

namespace pagescene {

bool Build(FXApp& app, int32_t screen_width, int32_t screen_height, const gallerydriver::Options& options);
void Report();
// Deletes the page, its windows and its item chain.
void TearDown();

}  // namespace pagescene
