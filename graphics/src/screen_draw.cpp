// Screen drawing sections. Without a pointer cursor on the screen there is
// nothing to hide, so a section only counts its nesting.
#include "graphics/screen.h"

namespace {
int g_depth = 0;
}

void GrBeginScreenDraw(GrContext*, const GrRegion&) { ++g_depth; }
void GrEndScreenDraw(GrContext*) { --g_depth; }
