#pragma once
// The arithmetic of the disk graph view: box widths along a line, the disk
// box width shared by every view, the used-space bar and the tooltips.
// Sector counts and weights are 64-bit.
#include <cstdint>
#include <vector>

#include "toolkit/wstring.h"

class FXQDaBrowserItem;

namespace disktools {

// The narrowest box; also the horizontal scroll step.
inline constexpr int32_t kGraphMinBoxWidth = 24;

// The widths of the boxes after the disk box (diskBoxWidth < 0: the line
// has none) on a line `lineWidth` wide. Each box gets 24 pixels plus its
// share of what is left by weight; the last takes the rest, so the boxes
// end exactly at the line's right edge. Weights that add up to 0 (or
// less) give every box 24 pixels and the last one the rest.
std::vector<int32_t> GraphLineWidths(int32_t lineWidth, int32_t diskBoxWidth, const std::vector<int64_t>& weights);

// The disk box width of every view: grows to `ownWidth` when that is
// wider, never shrinks. Answers the width after the call.
int32_t GraphDiskBoxWidth(int32_t ownWidth = 0);
// For tests: start again from 0.
void GraphResetDiskBoxWidth();

// The used-space bar of a box `boxWidth` wide: 0 for a count of 0 or no
// used sectors, never wider than the box's inner width (boxWidth - 6).
int32_t GraphUsedBarWidth(int32_t boxWidth, uint64_t count, uint64_t freeSectors);

// "LABEL (C:)", "C:" or the label alone: line 1 of a partition box.
FXWString GraphLabelLine(const FXWString& label, char16_t letter);
// The tooltip of a partition or free-space box, of a disk box.
FXWString GraphHolderTip(const FXQDaBrowserItem* item);
FXWString GraphDiskTip(const FXQDaBrowserItem* item);

}  // namespace disktools
