#pragma once
// The skinned theme of screens of 9 bits per pixel or more: light default
// colours, rounded title bars with shadowed text, and widget parts drawn
// from small built-in pictures stretched over them, one band of a picture
// per state. Every theme object shares one counted table of pictures.
#include <cstddef>
#include <cstdint>

#include "toolkit/theme.h"

class FXApp;
class FXImage;

class FXThemeXP : public FXTheme {
public:
    // Pictures of the table, by index.
    enum : int32_t {
        PIC_FRAME = 0,
        PIC_TITLE = 1,
        PIC_TITLE_SQUARE = 2,
        PIC_CLOSE = 3,  // then maximise, minimise, restore
        PIC_RADIO = 7,
        PIC_CHECK = 8,
        PIC_ARROWS = 9,
        PIC_SCROLL_BUTTON = 10,
        PIC_VTROUGH = 11,
        PIC_HTROUGH = 12,
        PIC_VTHUMB = 13,
        PIC_HTHUMB = 14,
        PIC_VGRIP = 15,
        PIC_HGRIP = 16,
        PIC_LOGO = 17,
        PIC_CHUNK = 18,
        PIC_PROGRESS_TROUGH = 19,
        PIC_HEADER = 20,
        PIC_HEADER_REST = 21,
        PIC_SMALL_TITLE = 22,
        PIC_SMALL_CLOSE = 23,  // then maximise, minimise
        PIC_CORNER = 26,
        PIC_MENU_BUTTON = 27,
        PIC_GROOVE = 29,
        PIC_HEAD_UP = 32,
        PIC_HEAD = 33,
        PIC_COUNT = 34,
    };

    explicit FXThemeXP(FXApp* app);
    ~FXThemeXP() override;

    void createResources() override;
    void destroyResources() override;
    bool getDefaultColor(FXColor& color, int32_t index) override;
    bool drawHeader(FXDC& dc, FXWindow* header) override;
    bool getTitleHeight(FXWindow* window, int32_t& height) override;
    bool getBorderWidth(FXWindow* window, int32_t& width) override;
    bool getWindowShape(FXWindow* window, FXClipRegion& region) override;
    bool drawTitleBar(FXDC& dc, FXWindow* window) override;
    bool layoutTitleBar(FXWindow* window) override;
    bool getTitleButtonWidth(FXWindow* button, int32_t& width) override;
    bool getTitleButtonHeight(FXWindow* button, int32_t& height) override;
    bool drawTitleButton(FXDC& dc, FXWindow* button, int32_t kind) override;
    bool drawWindowMenuButton(FXDC& dc, FXWindow* button) override;
    bool getCheckSize(int32_t& size, int32_t flag) override;
    bool drawCheck(FXDC& dc, FXWindow* button, bool is_check, int32_t state) override;
    bool getScrollbarSize(int32_t& size) override;
    bool drawScrollbar(FXDC& dc, FXWindow* bar, uint32_t pressed, int32_t thumb_size, int32_t thumb_pos) override;
    bool drawDesktop(FXDC& dc, FXWindow* window) override;
    bool drawDragCorner(FXDC& dc, FXWindow* corner) override;
    bool drawProgressBar(FXDC& dc, FXWindow* bar) override;
    bool progressChanged(FXWindow* bar, uint32_t new_value, uint32_t old_value) override;
    bool drawTextFieldFrame(FXDC& dc, const FXRect& border, FXWindow* field) override;
    bool drawMenuButton(FXDC& dc, FXWindow* button) override;
    bool drawEntryFrame(FXDC& dc, FXWindow* widget) override;
    bool drawSlider(FXDC& dc, const FXRect& area, FXWindow* slider) override;
    bool drawGroove(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) override;
    bool wantsHoverRepaint(const void* unused) override;
    bool drawMenuTitle(FXDC& dc, FXWindow* title, const FXRect& area) override;
    void init() override;
    void release() override;

    FXApp* getApp() const { return app_; }
    // The shared table: a picture (none when missing or out of range), the
    // small title's restore button, and how many themes use the table.
    static FXImage* picture(int32_t index);
    static FXImage* smallRestorePicture();
    static int32_t users();
    // How many progress chunks the bar shows now.
    static int32_t progressChunks(FXWindow* bar);

private:
    FXApp* app_;
    bool counted_ = false;
};

// Lets every application make the skinned theme from 9 bits per pixel on.
void fxusethemexp();

// The fixed colours of the theme.
inline constexpr FXColor kThemeXPBaseColor = 0xFFE6F6F8;
inline constexpr FXColor kThemeXPBorderColor = 0xFF743C00;
inline constexpr FXColor kThemeXPHiliteColor = 0xFFFFFFFF;
inline constexpr FXColor kThemeXPEntryColor = 0xFFB99D7F;
inline constexpr FXColor kThemeXPTitleShadow = 0xFFB42814;
inline constexpr FXColor kThemeXPMenuFill = 0xFFEED2C1;
inline constexpr FXColor kThemeXPMenuBorder = 0xFFC56A31;
