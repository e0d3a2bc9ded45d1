#pragma once
// dedrv's scene of the 64-bit scroll bars and scroll area: it needs no
// disks. Two bars on their own and an area over a content 2^40 pixels
// tall that draws its line numbers.
#include <cstdint>
#include <string>

class FXApp;

namespace dedrvscroll {

// Builds the scene of that name on the screen; false when there is none.
// `area_style` replaces the area's scroll options; with `report` every
// changed and command message the bars send is printed as it comes.
bool Build(FXApp& app, const std::string& name, uint32_t area_style, bool report);
// The bars' range, page, position and thumb, and the area's offsets.
void Report();
void TearDown();

}  // namespace dedrvscroll
