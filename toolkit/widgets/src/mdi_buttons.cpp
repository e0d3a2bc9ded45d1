// The four title buttons of an MDI child: sized for the title bar, drawn as
// a one-pixel raised or sunken box with a glyph that moves with the press.
#include "widgets/mdi_buttons.h"

#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/theme.h"

namespace {

// Builds, measures and paints the four title buttons. Each constructor fetches its text by message
// number and hands it to FXButton with the same padding. When a face is painted, the shared
// template offers the job to the application's theme first, and a refusal leads to the button's
// own draw(). Each draw() calls the frame helper before anything else, since that fills the
// background, draws the border and leaves the glyph's origin and colour ready for the strokes that
// follow.
FXWString mdi_button_text(int message) { return FXWString(icu::UnicodeString(Processor::message_text(message))); }

// Null when the window has no application or the application has no theme, so callers test the
// result before using it.
FXTheme* mdi_button_theme(const FXWindow* window) {
    FXApp* app = window->getApp();
    return app ? app->getTheme() : nullptr;
}

// Room for an 8 pixel glyph between paddings and borders: paddings of 3 and 3 with a border of 2
// give 3 + 3 + 4 + 8 = 18.
int32_t mdi_button_width(const FXButton& button) {
    return button.getPadLeft() + button.getPadRight() + 2 * button.getBorderWidth() + 8;
}

int32_t mdi_button_height(const FXButton& button) {
    return button.getPadTop() + button.getPadBottom() + 2 * button.getBorderWidth() + 8;
}

// The fill, the border and where the glyph goes; answers the glyph colour.
FXColor mdi_button_frame(FXButton& button, FXDC& dc, int32_t& x, int32_t& y) {
    const int32_t w = button.getWidth(), h = button.getHeight();
    // Every state other than STATE_UP counts as pressed here, both for the sunken border and for
    // the shifted glyph.
    const bool down = button.getState() != STATE_UP;
    dc.setForeground(button.getBackColor());
    dc.fillRectangle(0, 0, w, h);
    if (down)
        button.drawSunkenRectangle(dc, 0, 0, w, h);
    else
        button.drawRaisedRectangle(dc, 0, 0, w, h);
    // Centres an 8 by 8 box and shifts it one pixel right and down while pressed: a width of 18
    // gives x = 5, or 6 when pressed.
    x = (w - 8) / 2 + (down ? 1 : 0);
    y = (h - 8) / 2 + (down ? 1 : 0);
    const FXColor glyph = button.isEnabled() ? button.getTextColor() : button.getShadowColor();
    // Set last, so the callers can draw the glyph at once without choosing a colour.
    dc.setForeground(glyph);
    return glyph;
}

// The theme draws the face when it can; else the plain drawing.
template <class Button>
void mdi_button_face(Button& button, FXDC& dc, const FXRect& rect, int32_t kind) {
    FXTheme* theme = mdi_button_theme(&button);
    // A false answer from the theme means it did not draw this kind, so the plain drawing must
    // still run.
    if (theme && theme->drawTitleButton(dc, &button, kind)) return;
    button.draw(dc, rect);
}

}  // namespace

FX_CLASS_RECORD(FXMDIDeleteButton, FXButton, nullptr, 0)
FX_CLASS_RECORD(FXMDIMaximizeButton, FXButton, nullptr, 0)
FX_CLASS_RECORD(FXMDIMinimizeButton, FXButton, nullptr, 0)
FX_CLASS_RECORD(FXMDIRestoreButton, FXButton, nullptr, 0)

FXMDIDeleteButton::FXMDIDeleteButton(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options,
                                     int32_t x, int32_t y, int32_t w, int32_t h)
    : FXButton(parent, mdi_button_text(1734), nullptr, target, selector, options, x, y, w, h, 3, 3, 2, 2) {}

FXMDIMaximizeButton::FXMDIMaximizeButton(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options,
                                         int32_t x, int32_t y, int32_t w, int32_t h)
    : FXButton(parent, mdi_button_text(1735), nullptr, target, selector, options, x, y, w, h, 3, 3, 2, 2) {}

FXMDIMinimizeButton::FXMDIMinimizeButton(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options,
                                         int32_t x, int32_t y, int32_t w, int32_t h)
    : FXButton(parent, mdi_button_text(1737), nullptr, target, selector, options, x, y, w, h, 3, 3, 2, 2) {}

FXMDIRestoreButton::FXMDIRestoreButton(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options,
                                       int32_t x, int32_t y, int32_t w, int32_t h)
    : FXButton(parent, mdi_button_text(1738), nullptr, target, selector, options, x, y, w, h, 3, 3, 2, 2) {}

// The theme's width counts only if the call answers true; otherwise the padding formula decides.
// The other three buttons go straight to the formula.
int32_t FXMDIDeleteButton::getDefaultWidth() {
    int32_t width = 0;
    FXTheme* theme = mdi_button_theme(this);
    if (theme && theme->getTitleButtonWidth(this, width)) return width;
    return mdi_button_width(*this);
}

int32_t FXMDIDeleteButton::getDefaultHeight(int32_t) {
    int32_t height = 0;
    FXTheme* theme = mdi_button_theme(this);
    if (theme && theme->getTitleButtonHeight(this, height)) return height;
    return mdi_button_height(*this);
}

int32_t FXMDIMaximizeButton::getDefaultWidth() { return mdi_button_width(*this); }
int32_t FXMDIMaximizeButton::getDefaultHeight(int32_t) { return mdi_button_height(*this); }
int32_t FXMDIMinimizeButton::getDefaultWidth() { return mdi_button_width(*this); }
int32_t FXMDIMinimizeButton::getDefaultHeight(int32_t) { return mdi_button_height(*this); }
int32_t FXMDIRestoreButton::getDefaultWidth() { return mdi_button_width(*this); }
int32_t FXMDIRestoreButton::getDefaultHeight(int32_t) { return mdi_button_height(*this); }

void FXMDIDeleteButton::drawFace(FXDC& dc, const FXRect& rect) { mdi_button_face(*this, dc, rect, MDI_BUTTON_CLOSE); }
void FXMDIMaximizeButton::drawFace(FXDC& dc, const FXRect& rect) { mdi_button_face(*this, dc, rect, MDI_BUTTON_MAXIMIZE); }
void FXMDIMinimizeButton::drawFace(FXDC& dc, const FXRect& rect) { mdi_button_face(*this, dc, rect, MDI_BUTTON_MINIMIZE); }
void FXMDIRestoreButton::drawFace(FXDC& dc, const FXRect& rect) { mdi_button_face(*this, dc, rect, MDI_BUTTON_RESTORE); }

void FXMDIDeleteButton::draw(FXDC& dc, const FXRect&) {
    int32_t x = 0, y = 0;
    mdi_button_frame(*this, dc, x, y);
    // Each diagonal is three parallel lines, the middle one and a neighbour on either side, which
    // makes a thick stroke. The end points reach x + 8 and y + 8.
    dc.drawLine(x, y, x + 8, y + 8);
    dc.drawLine(x + 1, y, x + 8, y + 7);
    dc.drawLine(x, y + 1, x + 7, y + 8);
    dc.drawLine(x + 8, y, x, y + 8);
    dc.drawLine(x + 8, y + 1, x + 1, y + 8);
    dc.drawLine(x + 7, y, x, y + 7);
}

void FXMDIMaximizeButton::draw(FXDC& dc, const FXRect&) {
    int32_t x = 0, y = 0;
    mdi_button_frame(*this, dc, x, y);
    // The two-row band is the title bar of the little window outlined below it.
    dc.fillRectangle(x, y, 8, 2);
    dc.drawRectangle(x, y, 8, 8);
}

void FXMDIMinimizeButton::draw(FXDC& dc, const FXRect&) {
    int32_t x = 0, y = 0;
    mdi_button_frame(*this, dc, x, y);
    // Rows 6 and 7 of the 8 pixel box, so the bar lies along its bottom edge.
    dc.fillRectangle(x, y + 6, 8, 2);
}

void FXMDIRestoreButton::draw(FXDC& dc, const FXRect&) {
    int32_t x = 0, y = 0;
    // The colour is kept because the foreground is switched to the background colour halfway
    // through and must be put back for the front window.
    const FXColor glyph = mdi_button_frame(*this, dc, x, y);
    dc.fillRectangle(x + 3, y, 6, 2);
    dc.drawRectangle(x + 3, y, 6, 5);
    // The front window hides the back one where they overlap.
    dc.setForeground(back_color_);
    // Must come after the back window and before the front one: it clears the area from (x, y + 3)
    // that the front window then fills with its own band and outline.
    dc.fillRectangle(x, y + 3, 6, 5);
    dc.setForeground(glyph);
    dc.fillRectangle(x, y + 3, 6, 2);
    dc.drawRectangle(x, y + 3, 6, 5);
}
