// The drawing context's images, icons and text, on the toolkit's image,
// icon and font classes.
#include <memory>

#include "graphics/context.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "toolkit/app.h"
#include "toolkit/colors.h"
#include "toolkit/dc_window.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"

namespace {

GrRect layer_rect(int32_t x, int32_t y, int32_t w, int32_t h) { return GrRect{x, y, x + w, y + h}; }

// Turns the toolkit's blend options into the layer's, with any nonzero flag counting as true. The
// alpha value is copied even when constant_alpha is off, and dithering is always off.
GrAlphaOptions layer_options(const FXBlendOptions& options) {
    GrAlphaOptions converted{};
    converted.over_destination = options.blend != 0;
    converted.dither = 0;
    converted.constant_alpha = options.constant_alpha != 0;
    converted.alpha = options.value;
    return converted;
}

// The shading colours until the application carries its own settings.
FXColor selection_colour(FXApp*) { return 0xFF800000; }
// Without an application, the light gray 0xFFC0C0C0 stands in as the base colour from which
// highlight and shadow are derived.
FXColor hilite_colour(FXApp* app) { return fxhighlightcolor(app ? app->getBaseColor() : 0xFFC0C0C0); }
FXColor shadow_colour(FXApp* app) { return fxshadowcolor(app ? app->getBaseColor() : 0xFFC0C0C0); }

}  // namespace

void FXDCWindow::drawImage(const FXImage* image, int32_t x, int32_t y) {
    GrContext* context = bound("drawImage");
    if (!image || !image->handle()) fxfatal("FXDCWindow::drawImage: illegal image specified.\n");
    context->DrawImage(layer_rect(x, y, image->getWidth(), image->getHeight()), *image->handle(), 0, 0);
}

// The destination gives the size of the area drawn, not the image; sx and sy say where in the
// image reading starts.
void FXDCWindow::drawImage(const FXRect& destination, const FXImage* image, int32_t sx, int32_t sy) {
    GrContext* context = bound("drawImage");
    if (!image || !image->handle()) fxfatal("FXDCWindow::drawImage: illegal image specified.\n");
    context->DrawImage(layer_rect(destination.x, destination.y, destination.w, destination.h), *image->handle(), sx,
                       sy);
}

void FXDCWindow::drawImageAlpha(const FXImage* image, int32_t x, int32_t y, const FXBlendOptions& options) {
    GrContext* context = bound("drawImageAlpha");
    context->DrawImageAlpha(layer_rect(x, y, image->getWidth(), image->getHeight()), image->handle(), 0, 0,
                            layer_options(options));
}

void FXDCWindow::drawImageAlpha(const FXRect& destination, const FXImage* image, int32_t sx, int32_t sy,
                                const FXBlendOptions& options) {
    GrContext* context = bound("drawImageAlpha");
    context->DrawImageAlpha(layer_rect(destination.x, destination.y, destination.w, destination.h), image->handle(),
                            sx, sy, layer_options(options));
}

void FXDCWindow::drawIcon(const FXIcon* icon, int32_t x, int32_t y) {
    GrContext* context = bound("drawIcon");
    if (!icon || !icon->handle()) fxfatal("FXDCWindow::drawIcon: illegal icon specified.\n");
    // The state height, not the full height, keeps the drawing to the first picture of an icon
    // that stacks several.
    const GrRect rect = layer_rect(x, y, icon->getWidth(), icon->getStateHeight());
    // An icon with the alpha option is drawn without its mask, even if it has one; so is an icon
    // that has no mask.
    if ((icon->getOptions() & IMAGE_ALPHA) || !icon->getMask())
        context->DrawImage(rect, *icon->handle(), 0, 0);
    else
        context->DrawImageMasked(rect, *icon->handle(), *icon->getMask(), 0, 0);
}

void FXDCWindow::drawIconShaded(const FXIcon* icon, int32_t x, int32_t y) {
    GrContext* context = bound("drawIconShaded");
    if (!icon || !icon->handle()) fxfatal("FXDCWindow::drawIconShaded: illegal icon specified.\n");
    const int32_t state = icon->getStateHeight();
    const GrRect rect = layer_rect(x, y, icon->getWidth(), state);
    // A three-state icon carries its own pictures one below the other: normal, shaded, sunken.
    // With a state height of 16, the shaded one starts at row 16 and the sunken one at row 32, so
    // no shading has to be made up.
    if (icon->getOptions() & IMAGE_THREESTATES) {
        context->DrawImage(rect, *icon->handle(), 0, state);
        return;
    }
    if (!icon->getMask()) fxfatal("FXDCWindow::drawIconShaded: illegal icon specified.\n");
    // The normal icon goes down first, then the selection colour is laid over it through a gray
    // stipple. The mask shapes both steps, which is why an icon without one is refused above.
    context->DrawImageMasked(rect, *icon->handle(), *icon->getMask(), 0, 0);
    context->SetForeground(selection_colour(app_));
    // Starting the stipple at the icon's own position keeps the pattern the same on the icon
    // wherever it is drawn.
    context->SetStipple(fxstipples[STIPPLE_GRAY], x, y, true);
    context->FillBitmap(x, y, *icon->getMask());
    // The shading colour went straight to the context, so foreground_ still holds the caller's
    // colour. Using setForeground for the shading would have overwritten it.
    context->SetForeground(foreground_);
    // Sends the caller's fill style again, since the gray stipple replaced it on the context.
    setFillStyle(fill_style_);
}

void FXDCWindow::drawIconSunken(const FXIcon* icon, int32_t x, int32_t y) {
    GrContext* context = bound("drawIconSunken");
    if (!icon || !icon->handle() || !icon->getEtch())
        fxfatal("FXDCWindow::drawIconSunken: illegal icon specified.\n");
    const int32_t state = icon->getStateHeight();
    if (icon->getOptions() & IMAGE_THREESTATES) {
        context->DrawImage(layer_rect(x, y, icon->getWidth(), state), *icon->handle(), 0, 2 * state);
        return;
    }
    // The etch shape is drawn twice to look pressed in: highlight one pixel right and down, then
    // shadow in place. The shadow must come second so that it covers the highlight where they
    // overlap. Only the colour needs restoring, as the stipple is not touched.
    context->SetForeground(hilite_colour(app_));
    context->FillBitmap(x + 1, y + 1, *icon->getEtch());
    context->SetForeground(shadow_colour(app_));
    context->FillBitmap(x, y, *icon->getEtch());
    context->SetForeground(foreground_);
}

void FXDCWindow::drawText(int32_t x, int32_t y, const char16_t* text, uint32_t count) {
    GrContext* context = bound("drawText");
    if (!font_ || !font_->handle()) fxfatal("FXDCWindow::drawText: no font specified.\n");
    // The count is passed along as the length, so the text needs no terminator. The final true is
    // all that sets this apart from drawImageText, which passes false.
    context->DrawText16(x, y, reinterpret_cast<const uint16_t*>(text), static_cast<int>(count), font_->handle(), true);
}

void FXDCWindow::drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t count) {
    GrContext* context = bound("drawImageText");
    if (!font_ || !font_->handle()) fxfatal("FXDCWindow::drawImageText: no font specified.\n");
    context->DrawText16(x, y, reinterpret_cast<const uint16_t*>(text), static_cast<int>(count), font_->handle(),
                        false);
}

void FXDCWindow::setTile(FXImage* image, int32_t, int32_t) {
    bound("setTile");
    if (!image || !image->handle()) fxfatal("FXDCWindow::setTile: illegal image specified.\n");
}

void FXDCWindow::setTextFont(FXFont* font) {
    if (!font || !font->handle()) fxfatal("FXDCWindow::setTextFont: illegal or NULL font specified.\n");
    // Only the pointer is kept, so the font must outlive its use here. Its handle goes to the
    // layer with each text call and is not set on the context, so the font still holds after
    // clipChildren switches contexts.
    font_ = font;
}
