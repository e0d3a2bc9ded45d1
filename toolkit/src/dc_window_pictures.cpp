// The drawing context's images, icons and text. They take their pictures
// and fonts from the toolkit's image and font classes; until those are in,
// the operations check their arguments and draw nothing.
#include "toolkit/dc_window.h"

#include "toolkit/diagnostics.h"

void FXDCWindow::drawImage(const FXImage* image, int32_t, int32_t) {
    bound("drawImage");
    if (!image) fxfatal("FXDCWindow::drawImage: illegal image specified.\n");
}

void FXDCWindow::drawImage(const FXRect&, const FXImage* image, int32_t, int32_t) {
    bound("drawImage");
    if (!image) fxfatal("FXDCWindow::drawImage: illegal image specified.\n");
}

void FXDCWindow::drawImageAlpha(const FXImage*, int32_t, int32_t, const FXBlendOptions&) { bound("drawImageAlpha"); }

void FXDCWindow::drawImageAlpha(const FXRect&, const FXImage*, int32_t, int32_t, const FXBlendOptions&) {
    bound("drawImageAlpha");
}

void FXDCWindow::drawIcon(const FXIcon* icon, int32_t, int32_t) {
    bound("drawIcon");
    if (!icon) fxfatal("FXDCWindow::drawIcon: illegal icon specified.\n");
}

void FXDCWindow::drawIconShaded(const FXIcon* icon, int32_t, int32_t) {
    bound("drawIconShaded");
    if (!icon) fxfatal("FXDCWindow::drawIconShaded: illegal icon specified.\n");
}

void FXDCWindow::drawIconSunken(const FXIcon* icon, int32_t, int32_t) {
    bound("drawIconSunken");
    if (!icon) fxfatal("FXDCWindow::drawIconSunken: illegal icon specified.\n");
}

void FXDCWindow::drawText(int32_t, int32_t, const char16_t*, uint32_t) { bound("drawText"); }

void FXDCWindow::drawImageText(int32_t, int32_t, const char16_t*, uint32_t) { bound("drawImageText"); }

void FXDCWindow::setTile(FXImage* image, int32_t, int32_t) {
    bound("setTile");
    if (!image) fxfatal("FXDCWindow::setTile: illegal image specified.\n");
}

void FXDCWindow::setTextFont(FXFont* font) {
    if (!font) fxfatal("FXDCWindow::setTextFont: illegal or NULL font specified.\n");
    font_ = font;
}
