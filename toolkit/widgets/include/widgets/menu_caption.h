#pragma once
// A menu entry: a label that knows the menu colours and the active
// (highlighted) state. The base of commands and cascades, and a plain
// caption line of a menu by itself.
#include <cstdint>

#include "widgets/label.h"

class FXDCWindow;
class FXImage;

// Options of menu entries, besides the label's justification and icon bits.
inline constexpr uint32_t MENU_AUTO_GRAY = 0x800000;         // no target updates it: disabled
inline constexpr uint32_t MENU_AUTO_HIDE = 0x1000000;        // no target updates it: hidden
inline constexpr uint32_t MENU_OWNS_PANE = 0x2000000;        // cascades and titles destroy and delete their pane
inline constexpr uint32_t MENU_SINGLE_LINE = 0x4000000;      // one line unless the text holds a line feed
inline constexpr uint32_t MENU_UNDERLINE_ACTIVE = 0x8000000;  // commands: underlined when active, no highlight
inline constexpr uint32_t MENU_DEFAULT = 0x10000000;         // commands: the default entry, in bold
inline constexpr uint32_t MENU_HIDE_DISABLED = 0x20000000;   // commands: hidden while disabled

class FXMenuCaption : public FXLabel {
    FX_OBJECT_CLASS(FXMenuCaption)

public:
    FXMenuCaption(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, uint32_t options = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void placeContents(int32_t width) override;

    virtual void setActive(bool on);

    long onUpdate(FXObject*, FXSelector, void*);

    void setSelBackColor(FXColor colour);
    void setSelTextColor(FXColor colour);
    FXColor getSelBackColor() const { return sel_back_color_; }
    FXColor getSelTextColor() const { return sel_text_color_; }
    const FXWString& getAccelText() const { return accel_text_; }

protected:
    FXMenuCaption();
    // Whether the entry shows the selection colours now: while active.
    virtual bool showsHighlight() const;
    FXColor entryBackground() const { return showsHighlight() ? sel_back_color_ : back_color_; }
    // The text in the menu colours of the entry's state.
    void drawCaptionText(FXDC& dc, const FXRect& dirty);
    // The icon in the entry's state; answers the area it covers.
    FXRect drawCaptionIcon(FXDC& dc);
    // One cell of a three-state mark picture: normal, active, disabled.
    void drawMarkImage(FXDC& dc, int32_t x, int32_t y, FXImage* image);
    // What is left of the dirty area in the background colour.
    void fillLeft(FXDC& dc, const FXClipRegion& left, const FXRect& dirty);

    FXColor sel_back_color_ = 0;
    FXColor sel_text_color_ = 0;
    FXWString accel_text_;
};
