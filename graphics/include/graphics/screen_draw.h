#pragma once
// Screen drawing sections around every screen-context operation: the screen
// lock held and the pointer kept off the region drawn.
#include "graphics/region.h"

class GrContext;

void GrBeginScreenDraw(GrContext* context, const GrRegion& region);
void GrEndScreenDraw(GrContext* context);
