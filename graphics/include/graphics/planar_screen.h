#pragma once
// Where the 4-bit planar screen context sends its graphics-controller
// writes and video-memory accesses: the console's ports and the mapped
// framebuffer unless a test puts a model of the controller in their place.
#include "graphics/vga_planar.h"

GrVgaAccess& GrPlanarAccess();
// Null goes back to the hardware. Only while nothing draws.
void GrSetPlanarAccess(GrVgaAccess* access);
