#pragma once
// The column header's and the list view's gallery scenes.
#include <cstdint>

class FXApp;
class FXComposite;

namespace listscenes {

// A header of five columns at (x, y), 400 wide: Name, Size (hidden), Type
// (fixed), Created (not offered), Label.
bool BuildHeaderScene(FXComposite* shell, int32_t x, int32_t y);
// A list view at (x, y), 400x200, with four columns (Algorithm stretchable
// and sorted, Passes centred, Size right-aligned, Kind with its icon above
// the text) and five rows: the second selected and current, the third
// disabled, the fourth in its own colours, the first cut with "...".
bool BuildListViewScene(FXComposite* shell, FXApp* app, int32_t x, int32_t y);

}  // namespace listscenes
