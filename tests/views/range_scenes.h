#pragma once
// The follow box's and the sizer's gallery scenes. Each build answers what
// --model prints for the scene after the events.
#include <cstdint>
#include <functional>

class FXComposite;

namespace rangescenes {

using ModelLines = std::function<void()>;

// Three boxes 300 wide at their default height, one under the other from
// (x, y), 50 pixels apart: a left grip over a span of length 0 (least span
// 0) at 10000, a right grip over the span 0..5000, a movable body over the
// span 15000..20000 (ending at total). --model prints "span BEGIN END" for
// each, top to bottom.
ModelLines BuildFollowBoxScene(FXComposite* shell, int32_t x, int32_t y);
// Two sizers 300 wide at their default height from (x, y), 40 pixels
// apart, over the range 0..100: one set to 30, one set to 10 with a left
// label too long for its part. --model prints "labels LEFT|RIGHT" for
// each, top to bottom.
ModelLines BuildSizerScene(FXComposite* shell, int32_t x, int32_t y);

}  // namespace rangescenes
