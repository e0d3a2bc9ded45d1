/*
 * Draws and measures window parts from pictures: MDI frames and their buttons, check marks, scroll
 * bars, progress bars, sliders, headers and menus. The theme objects share one table of pictures,
 * which the first user fills and the last one empties, and createResources() readies those
 * pictures for drawing. A typical draw method checks the types of its device and widget, works out
 * a state, cuts the matching band out of a picture with xp_band and paints it stretched or
 * blended. A false result means that the theme did not do the work and the caller has to.
 */
#include "widgets/theme_xp.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/resources.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/clip_region.h"
#include "toolkit/dc_window.h"
#include "toolkit/fit_text.h"
#include "toolkit/font.h"
#include "toolkit/png_image.h"
#include "toolkit/skin.h"
#include "toolkit/icon.h"
#include "widgets/check_button.h"
#include "widgets/header.h"
#include "widgets/mdi_buttons.h"
#include "widgets/mdi_child.h"
#include "widgets/menu_button.h"
#include "widgets/menu_title.h"
#include "widgets/progress_bar.h"
#include "widgets/slider.h"

namespace {

struct XPPicture {
    const char* name;  // built in; none for the logo
    uint32_t options;
};

constexpr uint32_t kXPOpaque = 0x10;
constexpr uint32_t kXPAlpha = 0x8;
// Both of the bits above together.
constexpr uint32_t kXPBlended = 0x18;

// init() loads the entries in this order and picture() finds them by index, so an entry's place is
// its meaning. The title buttons are also reached by adding the button kind to the close picture's
// index, so close, maximize, minimize and restore must stay in a row.
const XPPicture kXPPictures[FXThemeXP::PIC_COUNT] = {
    {"theme_00_frame.png", kXPOpaque},
    {"theme_01_title.png", kXPOpaque},
    {"theme_02_title_square.png", kXPOpaque},
    {"theme_03_close.png", kXPOpaque},
    {"theme_04_maximize.png", kXPOpaque},
    {"theme_05_minimize.png", kXPOpaque},
    {"theme_06_restore.png", kXPOpaque},
    {"theme_07_radio.png", kXPBlended},
    {"theme_08_check.png", kXPBlended},
    {"theme_09_arrows.png", kXPAlpha},
    {"theme_10_scroll_button.png", kXPOpaque},
    {"theme_11_vtrough.png", kXPOpaque},
    {"theme_12_htrough.png", kXPOpaque},
    {"theme_13_vthumb.png", kXPOpaque},
    {"theme_14_hthumb.png", kXPOpaque},
    {"theme_15_vgrip.png", kXPAlpha},
    {"theme_16_hgrip.png", kXPAlpha},
    {nullptr, kXPBlended},  // the logo, from the resources
    {"theme_18_chunk.png", kXPBlended},
    {"theme_19_trough.png", kXPBlended},
    {"theme_20_header.png", 0},
    {"theme_21_header_rest.png", 0},
    {"theme_22_small_title.png", kXPOpaque},
    {"theme_23_small_close.png", kXPOpaque},
    {"theme_24_small_maximize.png", kXPOpaque},
    {"theme_25_small_minimize.png", kXPOpaque},
    {"theme_26_corner.png", kXPBlended},
    {"theme_27_menu_button.png", kXPOpaque},
    {"theme_28_spare.png", kXPAlpha},
    {"theme_29_groove.png", kXPBlended},
    {"theme_30_spare.png", kXPBlended},
    {"theme_31_spare.png", kXPBlended},
    {"theme_32_head_up.png", kXPBlended},
    {"theme_33_head.png", kXPBlended},
};
// Kept apart because the small set in the table has only three buttons. Adding kind 3 to the small
// close entry, 23, would land on the corner picture, 26.
constexpr const char* kXPSmallRestore = "theme_small_restore.png";

// The table every theme object shares.
struct XPTable {
    // The number of theme objects that have run init() without a matching release().
    int32_t users = 0;
    std::vector<std::unique_ptr<FXImage>> pictures;
    std::unique_ptr<FXImage> small_restore;
};

// Built at the first call, so it doesn't depend on the order in which other static objects are set
// up.
XPTable& xp_table() {
    static XPTable table;
    return table;
}

std::unique_ptr<FXImage> xp_make(FXApp* app, const char* name, uint32_t options) {
    if (!name) {
        size_t size = 0;
        const void* logo = logo_image(&size);
        // Without the resource the logo stays an empty 1 x 1 picture.
        return std::make_unique<FXPNGImage>(app, logo, logo ? size : 0, options);
    }
    const FXBuiltinPicture* picture = fxbuiltinpicture(name);
    // An unknown name still gives a picture object and not null. The table thus keeps its full
    // length and the later entries keep their indexes.
    if (!picture) return std::make_unique<FXPNGImage>(app, nullptr, 0, options);
    return std::make_unique<FXPNGImage>(app, picture->data, picture->size, options);
}

// Band k of a picture of n equal bands.
FXRect xp_band(const FXImage* image, int32_t bands, int32_t k) {
    // The division drops any remainder, so the height should be a multiple of the band count. A
    // picture 84 high with 4 bands has bands of 21, and band 2 starts at 42.
    const int32_t h = image->getHeight() / bands;
    return FXRect(0, k * h, image->getWidth(), h);
}

// Asks for the resource and not the table, because the table holds a picture object for the logo
// even when there is no resource.
bool xp_has_logo() { return logo_image() != nullptr; }

// Title-button and scroll states: normal 0, hover 1, pressed 2, disabled 3.
int32_t xp_button_state(const FXWindow* window, bool pressed) {
    // Pressed is tested first, so it wins even over disabled.
    if (pressed) return 2;
    if (!window->isEnabled()) return 3;
    return window->underCursor() ? 1 : 0;
}

// The search starts at the parent, so the button itself is never the answer. Null comes back for a
// null button or one outside an MDI child.
FXMDIChild* xp_mdi_child_of(FXWindow* button) {
    for (FXWindow* window = button ? button->getParent() : nullptr; window; window = window->getParent())
        if (auto* child = dynamic_cast<FXMDIChild*>(window)) return child;
    return nullptr;
}

constexpr uint32_t kXPSmallTitle = 0x1000000;
constexpr uint32_t kXPTitle = 0x20000;
constexpr uint32_t kXPBorder = 0x200000;
constexpr uint32_t kXPWindowMenu = 0x800000;
constexpr uint32_t kXPClose = 0x100000;
// Two bits in one: layoutTitleBar tests 0x40000 alone for the maximize button and 0x80000 alone
// for the minimize button. A test against the whole mask succeeds when either is set.
constexpr uint32_t kXPMinMax = 0xC0000;
constexpr uint32_t kXPMaximized = 0x100;
constexpr uint32_t kXPMinimized = 0x200;
constexpr uint32_t kXPTopMaximized = 0x400;

}  // namespace

// Only registers the maker. No picture is loaded until the maker runs and constructs a theme.
void fxusethemexp() {
    FXApp::setSkinnedThemeMaker([](FXApp* app) -> std::unique_ptr<FXTheme> { return std::make_unique<FXThemeXP>(app); });
}

// The qualified call names this class's own init(), which is also the one that a constructor could
// reach, as no derived part exists yet.
FXThemeXP::FXThemeXP(FXApp* app) : app_(app) { FXThemeXP::init(); }

FXThemeXP::~FXThemeXP() { FXThemeXP::release(); }

// May be called again without harm, since counted_ lets each object count once. The pictures are
// made here but not yet created for drawing, which createResources() does.
void FXThemeXP::init() {
    if (counted_) return;
    XPTable& table = xp_table();
    // Only the first user loads. A second theme object just raises the count and shares what is
    // there.
    if (table.users == 0) {
        table.pictures.clear();
        for (const XPPicture& picture : kXPPictures) table.pictures.push_back(xp_make(app_, picture.name, picture.options));
        table.small_restore = xp_make(app_, kXPSmallRestore, kXPOpaque);
    }
    ++table.users;
    counted_ = true;
}

// Undoes one init(), and a second call does nothing. With two themes alive the first release takes
// the count from 2 to 1 and keeps the pictures, and the second frees them.
void FXThemeXP::release() {
    if (!counted_) return;
    counted_ = false;
    XPTable& table = xp_table();
    if (--table.users > 0) return;
    table.pictures.clear();
    table.small_restore.reset();
}

// The table keeps ownership, so the pointer is good only until the last theme is released. An
// index out of range, or a table not yet filled, gives null.
FXImage* FXThemeXP::picture(int32_t index) {
    XPTable& table = xp_table();
    if (index < 0 || static_cast<size_t>(index) >= table.pictures.size()) return nullptr;
    return table.pictures[static_cast<size_t>(index)].get();
}

FXImage* FXThemeXP::smallRestorePicture() { return xp_table().small_restore.get(); }

int32_t FXThemeXP::users() { return xp_table().users; }

// Works on the shared table, so one call serves all theme objects.
void FXThemeXP::createResources() {
    for (auto& image : xp_table().pictures) image->create();
    if (FXImage* image = smallRestorePicture()) image->create();
}

// The picture objects stay in the table, so createResources() can bring them back without loading
// them again.
void FXThemeXP::destroyResources() {
    for (auto& image : xp_table().pictures) image->destroy();
    if (FXImage* image = smallRestorePicture()) image->destroy();
}

bool FXThemeXP::getDefaultColor(FXColor& color, int32_t index) {
    switch (index) {
        case 0: color = kThemeXPBaseColor; return true;
        case 1: color = kThemeXPBorderColor; return true;
        case 2: color = kThemeXPHiliteColor; return true;
        case 8: color = kThemeXPEntryColor; return true;
        // Indexes 3 to 7 are accepted but color is left untouched, so the caller's value stands.
        // Any other index is refused.
        default: return index >= 3 && index <= 7;
    }
}

// MDI frames -----------------------------------------------------------

bool FXThemeXP::getTitleHeight(FXWindow* window, int32_t& height) {
    const uint32_t options = window->getOptions();
    if (!(options & kXPTitle)) {
        // Without a title the height is a thin strip of 2 above a bordered window, or nothing.
        height = (options & kXPBorder) ? 2 : 0;
        return true;
    }
    if (options & kXPSmallTitle) {
        // Title pictures hold two bands, active above inactive, so one title is half the picture
        // high.
        height = picture(PIC_SMALL_TITLE)->getHeight() / 2;
        auto* child = dynamic_cast<FXMDIChild*>(window);
        // A small title grows with its font. A half picture of 16 and a font 18 high give a title
        // of 20.
        if (child && child->getFont()) height = std::max(height, child->getFont()->getFontHeight() + 2);
        return true;
    }
    // A maximized, minimized or top-maximized child takes its height from the square-cornered
    // title.
    const bool square = options & (kXPMaximized | kXPMinimized | kXPTopMaximized);
    height = picture(square ? PIC_TITLE_SQUARE : PIC_TITLE)->getHeight() / 2;
    return true;
}

bool FXThemeXP::getBorderWidth(FXWindow* window, int32_t& width) {
    width = (window->getOptions() & kXPBorder) ? 5 : 0;
    return true;
}

bool FXThemeXP::getWindowShape(FXWindow* window, FXClipRegion& region) {
    const int32_t w = window->getWidth(), h = window->getHeight();
    // The mask joins the title bit with the small title, maximized, minimized and top-maximized
    // bits. Only a window with the title bit and none of the others gets rounded corners.
    if ((window->getOptions() & 0x1020700) != kXPTitle) {
        window->FXWindow::getShapeRegion(region);
        return true;
    }
    // The upper corners are rounded by strips with insets of 5, 3, 2 and 1, the last two rows
    // high, before full width begins at row 5. In a window 100 wide, row 0 covers x from 5 to 94.
    region = FXClipRegion(5, 0, w - 10, 1);
    region += FXClipRegion(3, 1, w - 6, 1);
    region += FXClipRegion(2, 2, w - 4, 1);
    region += FXClipRegion(1, 3, w - 2, 2);
    region += FXClipRegion(0, 5, w, h - 5);
    return true;
}

bool FXThemeXP::drawTitleBar(FXDC& dc, FXWindow* window) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* child = dynamic_cast<FXMDIChild*>(window);
    if (!window_dc || !child) return false;
    const uint32_t options = window->getOptions();
    // A maximized child gives its whole area to the content in layoutTitleBar, so there is nothing
    // to draw and the work counts as done.
    if (options & kXPMaximized) return true;
    int32_t th = 0;
    getTitleHeight(window, th);
    const bool inactive = !window->isActive();
    const int32_t w = window->getWidth(), h = window->getHeight();
    if (options & kXPTitle) {
        FXImage* bar = picture((options & kXPSmallTitle) ? PIC_SMALL_TITLE
                               : (options & (kXPMinimized | kXPTopMaximized)) ? PIC_TITLE_SQUARE
                                                                               : PIC_TITLE);
        fxdrawskin(*window_dc, FXRect(0, 0, w, th), bar, xp_band(bar, 2, inactive ? 1 : 0), SKIN_ALL);
        FXFont* font = child->getFont();
        if (font && !child->getTitle().isEmpty()) {
            int32_t x = 10;
            if ((options & kXPWindowMenu) && child->windowButton()) x = child->windowButton()->getWidth() + 15;
            // The title gets what the buttons leave. With a width of 300, x at 10 and a close
            // picture 21 wide, room starts at 285, loses 24 for the close button and 48 for the
            // other two, and ends at 213.
            int32_t room = w - x - 5;
            const int32_t button = picture(PIC_CLOSE)->getWidth() + 3;
            if (options & kXPClose) room -= button;
            if (options & kXPMinMax) room -= 2 * button;
            const FXWString text = fitText(child->getTitle(), font, room, true, nullptr);
            // Half the spare height goes above the text. A title of 30 with a font 16 high and an
            // ascent of 13 puts the baseline at 20.
            const int32_t baseline = font->getFontAscent() + (th - font->getFontHeight()) / 2;
            dc.setTextFont(font);
            // The shadow goes first, one pixel right and down, so that the title drawn after it
            // covers all but its edge.
            dc.setForeground(kThemeXPTitleShadow);
            dc.drawText(x + 1, baseline + 1, text.getBuffer(), static_cast<uint32_t>(text.length()));
            dc.setForeground(child->getTitleColor());
            dc.drawText(x, baseline, text.getBuffer(), static_cast<uint32_t>(text.length()));
        }
    }
    // The mask joins the border, maximized and minimized bits, so the frame is drawn only with a
    // border and in neither of those two states.
    if ((options & 0x200300) == kXPBorder) {
        FXImage* frame = picture(PIC_FRAME);
        const int32_t quarter = frame->getHeight() / 4;
        // The frame starts a quarter of its picture above the title's lower edge. The height adds
        // the same quarter, so the bottom still falls exactly at h.
        fxdrawskin(*window_dc, FXRect(0, th - quarter, w, h + quarter - th), frame,
                   xp_band(frame, 2, inactive ? 1 : 0), SKIN_LEFT | SKIN_RIGHT | SKIN_BOTTOM);
    }
    return true;
}

// Sets the buttons from the right edge leftwards and then fits the content window to the child's
// state. The tests run from top-maximized through maximized to minimized, so the first one set
// decides.
bool FXThemeXP::layoutTitleBar(FXWindow* window) {
    auto* child = dynamic_cast<FXMDIChild*>(window);
    if (!child || !child->deleteButton()) return false;
    const uint32_t options = window->getOptions();
    const int32_t w = window->getWidth(), h = window->getHeight();
    int32_t th = 0;
    if (options & kXPTitle) getTitleHeight(window, th);
    int32_t b = 0;
    getBorderWidth(window, b);
    // The close button's default size serves for the whole row of buttons on the right.
    const int32_t bw = child->deleteButton()->getDefaultWidth(), bh = child->deleteButton()->getDefaultHeight();
    int32_t x = w - b - bw - (b == 0 ? 2 : 0);
    const int32_t y = (th - bh) / 2;
    // Places one button and moves x on to the next slot. An absent or unwanted button leaves x
    // alone, so no gap opens. With w 200, a border of 5 and buttons 21 wide, the first stands at
    // 174 and the second at 150.
    auto place = [&](FXWindow* button, bool wanted) {
        if (!button || !wanted) return;
        button->position(x, y, bw, bh);
        x -= bw + 3;
    };
    if (FXWindow* menu = child->windowButton()) {
        if ((options & kXPWindowMenu) && !(options & kXPMaximized))
            menu->position(b + 5, (th - menu->getDefaultHeight()) / 2, menu->getDefaultWidth(), menu->getDefaultHeight());
    }
    FXWindow* content = child->contentWindow();
    if (options & kXPTopMaximized) {
        place(child->deleteButton(), options & kXPClose);
        place(child->restoreButton(), options & kXPMinMax);
        place(child->maximizeButton(), options & 0x40000);
        if (content) {
            content->position(0, th, w, h - th);
            content->raise();
            content->show();
        }
    } else if (options & kXPMaximized) {
        if (content) {
            // The content covers the whole child, title included.
            content->position(0, 0, w, h);
            content->raise();
            content->show();
        }
    } else if (options & kXPMinimized) {
        place(child->deleteButton(), options & kXPClose);
        place(child->minimizeButton(), options & 0x80000);
        place(child->restoreButton(), options & kXPMinMax);
        if (content) {
            // The content is given no size and hidden, so only the title remains of a minimized
            // child.
            content->position(0, 0, 0, 0);
            content->hide();
        }
    } else {
        place(child->deleteButton(), options & kXPClose);
        place(child->minimizeButton(), options & 0x80000);
        place(child->maximizeButton(), options & 0x40000);
        if (content) {
            // The content fills what title and border leave. A child of 200 by 150 with a border
            // of 5 and a title of 30 gives it 190 by 115 at (5, 30).
            content->position(b, th, w - 2 * b, h - th - b);
            content->raise();
            content->show();
        }
    }
    return true;
}

bool FXThemeXP::getTitleButtonWidth(FXWindow* button, int32_t& width) {
    FXMDIChild* child = xp_mdi_child_of(button);
    const bool small = child && (child->getOptions() & kXPSmallTitle);
    width = picture(small ? PIC_SMALL_CLOSE : PIC_CLOSE)->getWidth();
    return true;
}

// The button is square, so its width serves as its height.
bool FXThemeXP::getTitleButtonHeight(FXWindow* button, int32_t& height) { return getTitleButtonWidth(button, height); }

bool FXThemeXP::drawTitleButton(FXDC& dc, FXWindow* button, int32_t kind) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* face = dynamic_cast<FXButton*>(button);
    if (!window_dc || !face || kind < 0 || kind > 3) return false;
    FXMDIChild* child = xp_mdi_child_of(button);
    int32_t state = xp_button_state(button, face->getState() != STATE_UP);
    // The picture has eight bands, four for an active child and four for an inactive one. A
    // hovered button (1) in an inactive child uses band 5.
    if (child && !child->isActive()) state += 4;
    FXImage* image = nullptr;
    if (child && (child->getOptions() & kXPSmallTitle))
        image = kind == 3 ? smallRestorePicture() : picture(PIC_SMALL_CLOSE + kind);
    else
        image = picture(PIC_CLOSE + kind);
    const FXRect band = xp_band(image, 8, state);
    window_dc->drawImage(FXRect(0, 0, button->getWidth(), button->getHeight()), image, band.x, band.y);
    return true;
}

// Copies the piece of title bar that lies behind the button, using the button's own place as the
// offset into the picture, and puts the icon over it. The button thus seems to have no background
// of its own.
bool FXThemeXP::drawWindowMenuButton(FXDC& dc, FXWindow* button) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* label = dynamic_cast<FXLabel*>(button);
    if (!window_dc || !label || !label->getIcon()) return false;
    FXMDIChild* child = xp_mdi_child_of(button);
    FXImage* bar = picture(PIC_TITLE);
    // The lower half of the picture is the inactive title. With a picture 60 high and a button at
    // y 4, an inactive child is painted from row 34.
    const int32_t half = (child && !child->isActive()) ? bar->getHeight() / 2 : 0;
    window_dc->drawImage(FXRect(0, 0, button->getWidth(), button->getHeight()), bar, button->getX(),
                         button->getY() + half);
    dc.drawIcon(label->getIcon(), 0, 0);
    return true;
}

// Small parts ----------------------------------------------------------

bool FXThemeXP::getCheckSize(int32_t& size, int32_t flag) {
    // The bands are square, as drawCheck relies on too, so the width alone gives the size.
    size = picture(flag ? PIC_CHECK : PIC_RADIO)->getWidth();
    return true;
}

bool FXThemeXP::drawCheck(FXDC& dc, FXWindow* window, bool is_check, int32_t check) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* button = dynamic_cast<FXLabel*>(window);
    if (!window_dc || !button) return false;
    const bool enabled = button->isEnabled();
    const bool windowless = button->getFlags() & FLAG_WINDOWLESS;
    // Pressed goes before disabled, and disabled before hover. The marked rows follow: a hovered
    // box uses band 1 when empty, 5 when checked and 9 when mixed.
    int32_t state = (button->getFlags() & FLAG_PRESSED) ? 2 : !enabled ? 3 : button->underCursor() ? 1 : 0;
    // Check marks have a third row of bands for the mixed state.
    if (check != CHECK_FALSE) state += (is_check && check == CHECK_MAYBE) ? 8 : 4;
    FXImage* mark = picture(is_check ? PIC_CHECK : PIC_RADIO);
    const int32_t side = mark->getWidth();
    const FXRect& mark_at = button->getIconRect();
    FXRect paint;
    // The clip is read before anything is drawn, since the label and the focus rectangle need it
    // later.
    window_dc->getClipRectangle(paint);
    FXClipRegion rest;
    window_dc->getClipRegion(rest);
    dc.setBackground(button->getBackColor());
    FXBlendOptions blend;
    blend.blend = windowless ? 1 : 0;
    window_dc->drawImageAlpha(FXRect(mark_at.x, mark_at.y, side, side), mark, 0, state * side, blend);
    // The mark's box is taken out of the area still to be filled, so the background fill below
    // can't wipe out the mark.
    rest -= FXClipRegion(FXRect(mark_at.x, mark_at.y, side, side));
    const bool has_text = !button->getText().isEmpty() && button->getFont();
    const FXRect& text_at = button->getTextRect();
    // The text box takes the back colour with the rest, so the text can go
    // on transparently (the disabled text is two copies).
    if (!windowless) {
        dc.setForeground(button->getBackColor());
        window_dc->fillRegion(rest);
    }
    if (has_text) {
        dc.setTextFont(button->getFont());
        if (enabled) {
            dc.setForeground(button->getTextColor());
            button->drawLabel(dc, paint, true);
        } else {
            button->drawEmbossedLabel(dc, paint);
        }
    }
    if (enabled && button->hasFocus()) {
        // The focus rectangle is drawn under the clip read at the start. It goes round the text
        // when there is some, else round the mark.
        window_dc->setClipRectangle(paint);
        if (has_text)
            button->drawFocusRectangle(dc, text_at.x - 1, text_at.y - 1, text_at.w + 2, text_at.h + 2);
        else
            button->drawFocusRectangle(dc, mark_at.x - 2, mark_at.y - 2, side + 4, side + 4);
    }
    button->drawFrame(dc, 0, 0, button->getWidth(), button->getHeight());
    return true;
}

bool FXThemeXP::getScrollbarSize(int32_t& size) {
    size = picture(PIC_SCROLL_BUTTON)->getWidth();
    return true;
}

// The bits of pressed name the part held down: 1 the far button, 2 the near button, 4 the trough
// beyond the thumb, 8 the trough before it and 0x10 the thumb.
bool FXThemeXP::drawScrollbar(FXDC& dc, FXWindow* bar, uint32_t pressed, int32_t size, int32_t pos) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    if (!window_dc) return false;
    const bool across = bar->getOptions() & 0x20000;
    // Along and across the bar.
    const int32_t W = across ? bar->getWidth() : bar->getHeight();
    const int32_t H = across ? bar->getHeight() : bar->getWidth();
    // The parts show the hover state when the pointer is over the bar or when the bar's parent is
    // active.
    const bool live = bar->underCursor() || (bar->getParent() && bar->getParent()->isActive());
    auto state = [&](uint32_t bit) { return !bar->isEnabled() ? 3 : (pressed & bit) ? 2 : live ? 1 : 0; };
    // Lets the rest of the method think in distances along the bar and across it. For an upright
    // bar the two axes change places.
    auto rect = [&](int32_t along, int32_t thick_at, int32_t length, int32_t thickness) {
        return across ? FXRect(along, thick_at, length, thickness) : FXRect(thick_at, along, thickness, length);
    };
    dc.setForeground(bar->getBackColor());
    dc.fillRectangle(0, 0, bar->getWidth(), bar->getHeight());
    dc.setBackground(bar->getBackColor());
    // The thumb must be shorter than the track between the buttons. A bar 200 long and 16 thick
    // has a track of 168, and a thumb of that size or more leaves just the background there.
    if (size < W - 2 * H) {
        FXImage* trough = picture(across ? PIC_HTROUGH : PIC_VTROUGH);
        FXImage* thumb = picture(across ? PIC_HTHUMB : PIC_VTHUMB);
        FXImage* grip = picture(across ? PIC_HGRIP : PIC_VGRIP);
        // The two trough pieces fill what the thumb leaves. With a length of 200, a thickness of
        // 16 and a thumb of 40 at 50, they are 34 and 94 long and meet both the thumb and the
        // buttons.
        fxdrawskin(*window_dc, rect(H, 0, pos - H, H), trough, xp_band(trough, 4, state(8)), SKIN_ALL);
        fxdrawskin(*window_dc, rect(pos + size, 0, W - H - pos - size, H), trough, xp_band(trough, 4, state(4)),
                   SKIN_ALL);
        fxdrawskin(*window_dc, rect(pos, 0, size, H), thumb, xp_band(thumb, 4, state(0x10)), SKIN_ALL);
        // The grip takes at most half the thumb and never more than 8. A thumb shorter than 2 gets
        // none.
        const int32_t g = std::min(8, size / 2);
        if (g > 0) {
            const FXRect band = xp_band(grip, 4, state(0x10));
            FXBlendOptions blend;
            blend.blend = 1;
            window_dc->drawImageAlpha(rect(pos + (size - g) / 2, (H - 8) / 2, g, 8), grip, band.x, band.y, blend);
        }
    }
    FXImage* buttons = picture(PIC_SCROLL_BUTTON);
    // On a short bar the two buttons share the length. A bar 20 long and 16 thick gives each of
    // them 10, so they don't overlap.
    const int32_t L = std::min(H, W / 2);
    fxdrawskin(*window_dc, rect(W - L, 0, L, H), buttons, xp_band(buttons, 16, state(1)), SKIN_ALL);
    fxdrawskin(*window_dc, rect(0, 0, L, H), buttons, xp_band(buttons, 16, state(2)), SKIN_ALL);
    FXImage* glyphs = picture(PIC_ARROWS);
    const int32_t g = std::min(10, L);
    FXBlendOptions blend;
    blend.blend = 1;
    // The arrows come in groups of four states: an upright bar uses groups 0 and 4 for its near
    // and far button, a lying one 8 and 12. A hovered far button on a lying bar takes band 13.
    const FXRect near_band = xp_band(glyphs, 16, (across ? 8 : 0) + state(2));
    const FXRect far_band = xp_band(glyphs, 16, (across ? 12 : 4) + state(1));
    if (across) {
        window_dc->drawImageAlpha(FXRect((L - g) / 2, (H - 10) / 2, g, 10), glyphs, 0, near_band.y, blend);
        // When the button is too short for the whole arrow, the far one drops the start of its
        // picture and keeps the end. With g at 6 the source begins at 4.
        window_dc->drawImageAlpha(FXRect(W - L + (L - g) / 2, (H - 10) / 2, g, 10), glyphs, 10 - g, far_band.y, blend);
    } else {
        window_dc->drawImageAlpha(FXRect((H - 10) / 2, (L - g) / 2, 10, g), glyphs, 0, near_band.y, blend);
        window_dc->drawImageAlpha(FXRect((H - 10) / 2, W - L + (L - g) / 2, 10, g), glyphs, 0,
                                  far_band.y + 10 - g, blend);
    }
    return true;
}

bool FXThemeXP::drawDesktop(FXDC& dc, FXWindow* window) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    if (!window_dc) return false;
    FXImage* logo = picture(PIC_LOGO);
    const int32_t w = window->getWidth(), h = window->getHeight();
    dc.setForeground(window->getBackColor());
    // The logo's picture exists even without its resource, so the resource is asked for as well.
    // Without it the desktop is a plain fill.
    if (!logo || !xp_has_logo()) {
        dc.fillRectangle(0, 0, w, h);
        return true;
    }
    // Ten pixels in from the right and bottom edges.
    const FXRect at(w - logo->getWidth() - 10, h - logo->getHeight() - 10, logo->getWidth(), logo->getHeight());
    FXClipRegion rest(0, 0, w, h);
    // The surroundings are filled without the logo's box, which gets its own fill right before the
    // logo is blended over it.
    rest -= FXClipRegion(at);
    window_dc->fillRegion(rest);
    dc.fillRectangle(at.x, at.y, at.w, at.h);
    FXBlendOptions blend;
    blend.blend = 1;
    window_dc->drawImageAlpha(at, logo, 0, 0, blend);
    return true;
}

bool FXThemeXP::drawDragCorner(FXDC& dc, FXWindow* corner) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    if (!window_dc) return false;
    FXImage* image = picture(PIC_CORNER);
    const int32_t w = corner->getWidth(), h = corner->getHeight();
    const bool windowless = corner->getFlags() & FLAG_WINDOWLESS;
    // A windowless corner is not filled, so what lies under it shows through the blended picture.
    if (!windowless) {
        dc.setForeground(corner->getBackColor());
        dc.fillRectangle(0, 0, w, h);
    }
    FXBlendOptions blend;
    blend.blend = 1;
    window_dc->drawImageAlpha(FXRect((w - 16) / 2, (h - 17) / 2, 16, 17), image, 0, 0, blend);
    return true;
}

namespace {

// Chunk places and filled chunks of a bar: inner width l, u places.
struct XPChunks {
    int32_t inner = 0;
    // Wide enough for the product in xp_filled, where a 32-bit progress value is multiplied by the
    // number of places.
    int64_t places = 0;
};

// Half the trough picture's width is lost at each end. With a picture 9 wide that is 4 a side, so
// a bar of 208 has an inner width of 200 and 20 places.
XPChunks xp_chunks(const FXWindow* bar) {
    XPChunks chunks;
    chunks.inner = bar->getWidth() - 2 * (FXThemeXP::picture(FXThemeXP::PIC_PROGRESS_TROUGH)->getWidth() / 2);
    chunks.places = chunks.inner / 10;
    return chunks;
}

// A total of zero counts as a full bar, which also avoids dividing by it. Progress beyond the
// total is capped. With 20 places, 37 of 100 gives 740 / 100, so 7 chunks.
int64_t xp_filled(const XPChunks& chunks, uint32_t progress, uint32_t total) {
    if (total == 0) return chunks.places;
    return chunks.places * std::min(progress, total) / total;
}

}  // namespace

int32_t FXThemeXP::progressChunks(FXWindow* window) {
    auto* bar = dynamic_cast<FXProgressBar*>(window);
    if (!bar) return 0;
    const XPChunks chunks = xp_chunks(bar);
    if (chunks.inner < 10) return 0;
    return static_cast<int32_t>(xp_filled(chunks, bar->getProgress(), bar->getTotal()));
}

bool FXThemeXP::drawProgressBar(FXDC& dc, FXWindow* window) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* bar = dynamic_cast<FXProgressBar*>(window);
    // Upright bars and dials are refused and left to the caller.
    if (!window_dc || !bar || (bar->getOptions() & PROGRESSBAR_VERTICAL) || (bar->getOptions() & PROGRESSBAR_DIAL))
        return false;
    FXImage* trough = picture(PIC_PROGRESS_TROUGH);
    FXImage* chunk = picture(PIC_CHUNK);
    const int32_t w = bar->getWidth(), h = bar->getHeight();
    dc.setForeground(app_->getBaseColor());
    dc.setBackground(app_->getBaseColor());
    dc.fillRectangle(0, 0, w, h);
    fxdrawskinblended(*window_dc, FXRect(0, 0, w, h), trough, FXRect(0, 0, trough->getWidth(), trough->getHeight()),
                      true);
    const XPChunks chunks = xp_chunks(bar);
    // Below 10 there is no place for a chunk, and the divisions in the loop would divide by zero.
    if (chunks.inner < 10) return true;
    const int32_t edge = trough->getWidth() / 2;
    const int64_t filled = xp_filled(chunks, bar->getProgress(), bar->getTotal());
    FXBlendOptions blend;
    blend.blend = 1;
    for (int64_t i = 0; i < filled; ++i) {
        // Each edge is worked out from the inner width, so spare pixels spread over the chunks and
        // neighbours always meet. With an inner width of 205 and 20 places, chunk 3 runs from 30
        // to 41 and is one pixel wider than chunk 0.
        const int32_t x0 = edge + static_cast<int32_t>(chunks.inner * i / chunks.places);
        const int32_t x1 = edge + static_cast<int32_t>(chunks.inner * (i + 1) / chunks.places);
        const FXRect at(x0, edge, x1 - x0, h - 2 * edge);
        // The chunk picture is stretched down the bar, its ends kept.
        fxdrawskin(*window_dc, at, chunk, FXRect(0, 0, chunk->getWidth(), chunk->getHeight()), SKIN_ALL);
    }
    return true;
}

// Compares the number of filled chunks and not the values. With 20 places and a total of 100,
// going from 37 to 39 stays at 7 chunks and repaints nothing, while 40 makes it 8.
bool FXThemeXP::progressChanged(FXWindow* window, uint32_t new_value, uint32_t old_value) {
    auto* bar = dynamic_cast<FXProgressBar*>(window);
    if (!bar) return false;
    const XPChunks chunks = xp_chunks(bar);
    if (chunks.inner < 10) return true;
    const int64_t now = xp_filled(chunks, new_value, bar->getTotal());
    const int64_t before = xp_filled(chunks, old_value, bar->getTotal());
    if (now == before) return true;
    const int32_t edge = picture(PIC_PROGRESS_TROUGH)->getWidth() / 2;
    // The same sums as in drawProgressBar, so the repainted strip ends exactly on chunk edges. The
    // smaller and larger count are sorted, so progress may also go backwards.
    const int32_t x0 = edge + static_cast<int32_t>(chunks.inner * std::min(now, before) / chunks.places);
    const int32_t x1 = edge + static_cast<int32_t>(chunks.inner * std::max(now, before) / chunks.places);
    bar->invalidate(x0, edge, x1 - x0, bar->getHeight() - 2 * edge);
    return true;
}

bool FXThemeXP::drawTextFieldFrame(FXDC& dc, const FXRect& border, FXWindow*) {
    dc.setForeground(kThemeXPEntryColor);
    dc.drawRectangle(border.x, border.y, border.w - 1, border.h - 1);
    return true;
}

bool FXThemeXP::drawMenuButton(FXDC& dc, FXWindow* window) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* button = dynamic_cast<FXMenuButton*>(window);
    if (!window_dc || !button) return false;
    // A button whose menu is open looks pressed, wherever the pointer is.
    const int32_t state = button->isPosted() ? 2 : xp_button_state(button, false);
    FXImage* face = picture(PIC_MENU_BUTTON);
    const int32_t w = button->getWidth(), h = button->getHeight();
    fxdrawskin(*window_dc, FXRect(0, 0, w, h), face, xp_band(face, 4, state), SKIN_ALL);
    FXImage* glyphs = picture(PIC_ARROWS);
    // The same group of four arrow bands that an upright scroll bar uses for its far button.
    const FXRect band = xp_band(glyphs, 16, 4 + state);
    FXBlendOptions blend;
    blend.blend = 1;
    window_dc->drawImageAlpha(FXRect((w - 10) / 2, (h - 10) / 2, 10, 10), glyphs, band.x, band.y, blend);
    return true;
}

bool FXThemeXP::drawEntryFrame(FXDC& dc, FXWindow* widget) {
    // Null for a widget that isn't a frame. The shadow and base colours can't be asked for then,
    // so the colours of an enabled one are used even when it is disabled.
    auto* frame = dynamic_cast<FXFrame*>(widget);
    const int32_t w = widget->getWidth(), h = widget->getHeight();
    const bool enabled = widget->isEnabled();
    dc.setForeground(enabled || !frame ? kThemeXPEntryColor : frame->getShadowColor());
    dc.drawRectangle(0, 0, w - 1, h - 1);
    dc.setForeground(enabled || !frame ? widget->getBackColor() : frame->getBaseColor());
    dc.fillRectangle(1, 1, w - 3, h - 3);
    return true;
}

// A horizontal slider without an inside bar is drawn from the theme's pictures, and the remaining
// forms are drawn with plain fills and the slider's own head.
bool FXThemeXP::drawSlider(FXDC& dc, const FXRect& area, FXWindow* window) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* slider = dynamic_cast<FXSlider*>(window);
    if (!window_dc || !slider) return false;
    const uint32_t options = slider->getOptions();
    const int32_t b = slider->getBorderWidth();
    const int32_t W = slider->getWidth(), H = slider->getHeight();
    int32_t ix = b + slider->getPadLeft(), iy = b + slider->getPadTop();
    int32_t iw = W - 2 * b - slider->getPadLeft() - slider->getPadRight();
    int32_t ih = H - 2 * b - slider->getPadTop() - slider->getPadBottom();
    const bool vertical = options & SLIDER_VERTICAL;
    // References to whichever axis lies across the slider, so that the room for ticks is taken off
    // once for both directions. A horizontal slider with ticks on both sides moves iy down by 4
    // and loses 8 of ih.
    int32_t& near_edge = vertical ? ix : iy;
    int32_t& extent = vertical ? iw : ih;
    if (options & SLIDER_TICKS_TOP) {
        near_edge += 4;
        extent -= 4;
    }
    if (options & SLIDER_TICKS_BOTTOM) extent -= 4;
    slider->drawFrame(dc, 0, 0, W, H);
    if (!vertical && !(options & SLIDER_INSIDE_BAR)) {
        FXImage* head = picture((options & SLIDER_ARROW_UP) ? PIC_HEAD_UP : PIC_HEAD);
        FXImage* groove = picture(PIC_GROOVE);
        // Hover goes before focus, and disabled before both. The head pictures are cut into five
        // bands, of which these states use the first four.
        const int32_t state = !slider->isEnabled() ? 3 : slider->underCursor() ? 1 : slider->hasFocus() ? 2 : 0;
        const FXRect head_at(slider->getHeadPosition(), iy, slider->getHeadSize(), ih);
        const FXRect groove_at(b, (H - 2 * b - 7) / 2, W - 2 * b, slider->getSlotSize());
        dc.setBackground(slider->getBackColor());
        fxdrawskin(*window_dc, groove_at, groove, FXRect(0, 0, groove->getWidth(), groove->getHeight()), SKIN_ALL);
        fxdrawskin(*window_dc, head_at, head, xp_band(head, 5, state), SKIN_ALL);
        // The background goes on after the pictures, so the boxes of head and groove are cut out
        // of it first.
        FXClipRegion rest(b, b, W - 2 * b, H - 2 * b);
        rest -= FXClipRegion(head_at);
        rest -= FXClipRegion(groove_at);
        dc.setForeground(slider->getBackColor());
        window_dc->fillRegion(rest);
        // The ticks are drawn after the fill, which would otherwise cover them, and only inside
        // the area asked for.
        dc.setClipRectangle(area);
        if (options & SLIDER_TICKS_TOP) slider->drawHorzTicks(dc, ix, b + slider->getPadTop(), iw, ih);
        if (options & SLIDER_TICKS_BOTTOM) slider->drawHorzTicks(dc, ix, H - b - slider->getPadBottom() - 4, iw, ih);
        return true;
    }
    // The other forms as plain wells, in the theme's colours.
    dc.setForeground(slider->getBackColor());
    FXClipRegion pads(b, b, W - 2 * b, H - 2 * b);
    // Leaves just the ring between the border and the inner box.
    pads -= FXClipRegion(ix, iy, iw, ih);
    window_dc->fillRegion(pads);
    if (options & SLIDER_INSIDE_BAR) {
        slider->drawDoubleSunkenRectangle(dc, ix, iy, iw, ih);
        dc.setStipple(STIPPLE_GRAY);
        dc.setForeground(slider->getSlotColor());
        dc.setBackground(slider->getBaseColor());
        dc.setFillStyle(FILL_OPAQUESTIPPLED);
        dc.fillRectangle(ix + 2, iy + 2, iw - 4, ih - 4);
        // Back to solid before the head is drawn, or it would be stippled as well.
        dc.setFillStyle(FILL_SOLID);
        if (slider->isEnabled()) {
            if (vertical)
                slider->drawSliderHead(dc, ix + 2, slider->getHeadPosition(), iw - 4, slider->getHeadSize());
            else
                slider->drawSliderHead(dc, slider->getHeadPosition(), iy + 2, slider->getHeadSize(), ih - 4);
        }
        return true;
    }
    const int32_t slot = slider->getSlotSize();
    const bool pointed = options & (SLIDER_ARROW_LEFT | SLIDER_ARROW_RIGHT);
    int32_t sx = ix + (iw - slot) / 2;
    // An arrow-shaped head needs 6 pixels for its point, so the slot is centred in what remains.
    // With iw 20 and a slot of 4 the offset is 8 for a plain head, 5 for a right arrow and 11 for
    // a left one.
    if (pointed) sx = ix + (iw - 6 - slot) / 2 + ((options & SLIDER_ARROW_LEFT) ? 6 : 0);
    dc.setForeground(slider->getBackColor());
    // The background is filled only beside the slot, which has its own drawing below.
    dc.fillRectangle(ix, iy, sx - ix, ih);
    dc.fillRectangle(sx + slot, iy, ix + iw - sx - slot, ih);
    slider->drawDoubleSunkenRectangle(dc, sx, iy, slot, ih);
    dc.setForeground(slider->getSlotColor());
    dc.fillRectangle(sx + 2, iy + 2, slot - 4, ih - 4);
    if (slider->isEnabled()) slider->drawSliderHead(dc, ix, slider->getHeadPosition(), iw, slider->getHeadSize());
    return true;
}

// Leaves the groove to the caller in all cases.
bool FXThemeXP::drawGroove(FXDC&, int32_t, int32_t, int32_t, int32_t) { return false; }

// Buttons, check marks, scroll bars and sliders choose a band by underCursor(), so they must be
// painted again when the pointer enters or leaves.
bool FXThemeXP::wantsHoverRepaint(const void*) { return true; }

bool FXThemeXP::drawHeader(FXDC& dc, FXWindow* window) {
    auto* window_dc = dynamic_cast<FXDCWindow*>(&dc);
    auto* header = dynamic_cast<FXHeader*>(window);
    if (!window_dc || !header || header->isVertical()) return false;
    FXImage* face = picture(PIC_HEADER);
    FXImage* rest = picture(PIC_HEADER_REST);
    FXRect paint;
    window_dc->getClipRectangle(paint);
    const int32_t w = header->getWidth(), h = header->getHeight();
    dc.setBackground(header->getBackColor());
    int32_t x = header->getPadLeft();
    // The padding before the first item is covered with the normal face, so the header looks
    // unbroken.
    if (x > 0) fxdrawskin(*window_dc, FXRect(0, 0, x, h), face, xp_band(face, 5, 0), SKIN_ALL);
    const bool pressable = header->getOptions() & HEADER_BUTTON;
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        if (!header->isItemShown(i)) continue;
        FXHeaderItem* item = header->retrieveItem(i);
        const int32_t iw = item->getWidth(header);
        // Items outside the area being painted are skipped, but x still moves past them below.
        // With a paint area from 100 to 200, an item from 60 to 100 is left out and one from 90 to
        // 130 is drawn.
        if (iw > 0 && x < paint.x + paint.w && x + iw > paint.x) {
            int32_t band = 0;
            if (!header->isEnabled())
                band = 4;
            else if (pressable && header->isItemPressed() && header->getActiveItem() == i)
                band = 2;
            // Set anew for each item, because the item drawn before it has cleared the clip.
            window_dc->setClipRectangle(paint);
            fxdrawskin(*window_dc, FXRect(x, 0, iw, h), face, xp_band(face, 5, band), SKIN_ALL);
            // The item clips itself to its box and clears the clip after.
            item->draw(header, dc, x, 0, iw, h);
        }
        x += iw;
    }
    // What is left after the last item gets a picture of its own, used whole and not in bands.
    if (x < w) {
        window_dc->setClipRectangle(paint);
        fxdrawskin(*window_dc, FXRect(x, 0, w - x, h), rest, FXRect(0, 0, rest->getWidth(), rest->getHeight()),
                   SKIN_ALL);
    }
    return true;
}

bool FXThemeXP::drawMenuTitle(FXDC& dc, FXWindow* window, const FXRect&) {
    auto* title = dynamic_cast<FXMenuTitle*>(window);
    if (!title) return false;
    const int32_t w = title->getWidth(), h = title->getHeight();
    const bool enabled = title->isEnabled();
    // A disabled title never counts as active, so it gets no highlight.
    const bool active = enabled && title->isActive();
    if (active) {
        dc.setForeground(kThemeXPMenuFill);
        dc.fillRectangle(1, 1, w - 2, h - 2);
        dc.setForeground(kThemeXPMenuBorder);
        dc.drawRectangle(0, 0, w - 1, h - 1);
    } else if (!(title->getFlags() & FLAG_WINDOWLESS)) {
        // A disabled title is cleared too, or its old face would show.
        dc.setForeground(title->getBackColor());
        dc.fillRectangle(0, 0, w, h);
    }
    int32_t x = 6;
    if (FXIcon* icon = title->getIcon()) {
        const int32_t y = (h - icon->getStateHeight()) / 2;
        if (enabled)
            dc.drawIcon(icon, 6, y);
        else
            dc.drawIconSunken(icon, 6, y);
        // The icon starts at 6 and the text follows 5 pixels after it. An icon 16 wide puts the
        // text at 27.
        x = icon->getWidth() + 11;
    }
    FXFont* font = title->getFont();
    const FXWString text = title->getText();
    if (!font || text.isEmpty()) return true;
    const int32_t baseline = font->getFontAscent() + (h - font->getFontHeight()) / 2;
    const auto length = static_cast<uint32_t>(text.length());
    dc.setTextFont(font);
    if (enabled) {
        dc.setForeground(active ? 0xFF000000 : title->getTextColor());
        dc.drawText(x, baseline, text.getBuffer(), length);
        const int32_t hot = title->getHotKeyOffset();
        if (hot >= 0 && hot < static_cast<int32_t>(length)) {
            // The underline runs from the width of the text before the hot key to the width
            // including it, less one pixel. For offset 0 it begins right at x.
            const int32_t x1 = x + font->getTextWidth(text.getBuffer(), hot);
            const int32_t x2 = x + font->getTextWidth(text.getBuffer(), hot + 1) - 1;
            dc.drawLine(x1, baseline + 1, x2, baseline + 1);
        }
    } else {
        // The disabled look is two copies: a light one shifted by a pixel, then the fill colour
        // over it, which leaves a bright edge at the lower right.
        dc.setForeground(title->getHiliteColor());
        dc.drawText(x + 1, baseline + 1, text.getBuffer(), length);
        dc.setForeground(kThemeXPMenuFill);
        dc.drawText(x, baseline, text.getBuffer(), length);
    }
    return true;
}
