/*
 * Supplies the do-nothing base of a theme. The hooks answer false and leave their reference
 * arguments as they were, except that getScrollbarSize stores kScrollbarSize and answers true. A
 * caller therefore has to test the result before it reads an output argument. Construction runs
 * init and destruction runs release, and both are empty here.
 */
#include "toolkit/theme.h"

// While this constructor runs, the derived part does not exist yet, so a derived class's own init
// is not reached from here and has to be called by that class.
FXTheme::FXTheme() { FXTheme::init(); }

// By now the derived part is already gone, so this runs the base release and not a derived one.
FXTheme::~FXTheme() { FXTheme::release(); }

void FXTheme::createResources() {}
void FXTheme::destroyResources() {}
bool FXTheme::getDefaultColor(FXColor&, int32_t) { return false; }
bool FXTheme::drawHeader(FXDC&, FXWindow*) { return false; }
bool FXTheme::getTitleHeight(FXWindow*, int32_t&) { return false; }
bool FXTheme::getBorderWidth(FXWindow*, int32_t&) { return false; }
bool FXTheme::getWindowShape(FXWindow*, FXClipRegion&) { return false; }
bool FXTheme::drawTitleBar(FXDC&, FXWindow*) { return false; }
bool FXTheme::layoutTitleBar(FXWindow*) { return false; }
bool FXTheme::getTitleButtonWidth(FXWindow*, int32_t&) { return false; }
bool FXTheme::getTitleButtonHeight(FXWindow*, int32_t&) { return false; }
bool FXTheme::drawTitleButton(FXDC&, FXWindow*, int32_t) { return false; }
bool FXTheme::drawWindowMenuButton(FXDC&, FXWindow*) { return false; }
bool FXTheme::getCheckSize(int32_t&, int32_t) { return false; }
bool FXTheme::drawCheck(FXDC&, FXWindow*, bool, int32_t) { return false; }

bool FXTheme::getScrollbarSize(int32_t& size) {
    size = kScrollbarSize;
    return true;
}

bool FXTheme::drawScrollbar(FXDC&, FXWindow*, uint32_t, int32_t, int32_t) { return false; }
bool FXTheme::drawDesktop(FXDC&, FXWindow*) { return false; }
bool FXTheme::drawDragCorner(FXDC&, FXWindow*) { return false; }
bool FXTheme::drawProgressBar(FXDC&, FXWindow*) { return false; }
bool FXTheme::progressChanged(FXWindow*, uint32_t, uint32_t) { return false; }
bool FXTheme::drawTextFieldFrame(FXDC&, const FXRect&, FXWindow*) { return false; }
bool FXTheme::drawMenuButton(FXDC&, FXWindow*) { return false; }
bool FXTheme::drawEntryFrame(FXDC&, FXWindow*) { return false; }
bool FXTheme::drawSlider(FXDC&, const FXRect&, FXWindow*) { return false; }
bool FXTheme::drawGroove(FXDC&, int32_t, int32_t, int32_t, int32_t) { return false; }
bool FXTheme::wantsHoverRepaint(const void*) { return false; }
bool FXTheme::drawMenuTitle(FXDC&, FXWindow*, const FXRect&) { return false; }
void FXTheme::init() {}
void FXTheme::release() {}
