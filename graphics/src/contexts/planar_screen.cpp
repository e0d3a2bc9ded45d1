/*
 * Hands out the installed planar VGA access, or the hardware one while none is set.
 */
#include "graphics/planar_screen.h"

namespace {
GrVgaHardware hardware;
GrVgaAccess* current = nullptr;
}  // namespace

GrVgaAccess& GrPlanarAccess() { return current ? *current : hardware; }

void GrSetPlanarAccess(GrVgaAccess* access) { current = access; }
