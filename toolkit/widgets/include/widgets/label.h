#pragma once
// A text, an icon or both inside a frame; the base of every button-like
// control. The given text holds three sections split at tabs: the visible
// text with an optional '&' before its hot-key character, the tip text and
// the help text.
#include <cstdint>
#include <memory>

#include "toolkit/wstring.h"
#include "widgets/frame.h"

class FXFont;
class FXIcon;
class FXWordLayout;

// Justification among the options: neither bit of a pair centres on that
// axis, both bits put icon and text apart at the two sides.
inline constexpr uint32_t JUSTIFY_NORMAL = 0;
inline constexpr uint32_t JUSTIFY_LEFT = 0x8000;
inline constexpr uint32_t JUSTIFY_RIGHT = 0x10000;
inline constexpr uint32_t JUSTIFY_TOP = 0x20000;
inline constexpr uint32_t JUSTIFY_BOTTOM = 0x40000;
inline constexpr uint32_t JUSTIFY_HZ_APART = JUSTIFY_LEFT | JUSTIFY_RIGHT;
inline constexpr uint32_t JUSTIFY_VT_APART = JUSTIFY_TOP | JUSTIFY_BOTTOM;
inline constexpr uint32_t JUSTIFY_MASK = 0x78000;

// Where the icon stands; none of them puts icon and text on the same spot.
inline constexpr uint32_t ICON_UNDER_TEXT = 0;
inline constexpr uint32_t ICON_AFTER_TEXT = 0x80000;
inline constexpr uint32_t ICON_BEFORE_TEXT = 0x100000;
inline constexpr uint32_t ICON_ABOVE_TEXT = 0x200000;
inline constexpr uint32_t ICON_BELOW_TEXT = 0x400000;
inline constexpr uint32_t ICON_MASK = 0x780000;

// Label styles: 0 always lays the text out in lines.
inline constexpr uint32_t LABEL_SINGLE_LINE = 0x1;   // unless the text holds a line feed
inline constexpr uint32_t LABEL_SHORTENED = 0x2;     // single line ending in "..." when cut

// Label state bits.
inline constexpr uint32_t LABEL_STATE_DOTS = 0x1;          // "..." follows the visible part
inline constexpr uint32_t LABEL_STATE_UNDERLINE_ALL = 0x2;  // subclasses underline the whole text
inline constexpr uint32_t LABEL_STATE_MULTILINE = 0x4;      // drawn through the word layout

// The flag of a press in progress, shared by the button-like controls.
inline constexpr uint32_t FLAG_PRESSED = 0x2000;

class FXLabel : public FXFrame {
    FX_OBJECT_CLASS(FXLabel)

public:
    FXLabel(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, uint32_t options = 0, int32_t x = 0,
            int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2,
            int32_t padtop = 2, int32_t padbottom = 2);
    ~FXLabel() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;

    // Width left for the text; a negative width means the current one.
    virtual int32_t getTextSpace(int32_t width);
    virtual int32_t getIconWidth();
    virtual void measureText(int32_t width);
    virtual void placeContents(int32_t width);
    virtual void setLabelStyle(uint32_t style);
    virtual int32_t getMaxWidth();
    virtual int32_t getMaxHeight();
    virtual int32_t getIconSpaceWidth();
    virtual int32_t getIconSpaceHeight();

    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCmdSetStringValue(FXObject*, FXSelector, void*);
    long onCmdGetStringValue(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);

    // Tip and help sections of the text are ignored here.
    void setText(const FXWString& text);
    FXWString getText() const { return label_; }
    void setIcon(FXIcon* icon);
    FXIcon* getIcon() const { return icon_; }
    // A null font is a programming error.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    void setJustify(uint32_t bits);
    uint32_t getJustify() const { return options_ & JUSTIFY_MASK; }
    void setIconPosition(uint32_t bits);
    uint32_t getIconPosition() const { return options_ & ICON_MASK; }
    void setTipText(const FXWString& text);
    const FXWString& getTipText() const { return tip_; }
    void setHelpText(const FXWString& text);
    const FXWString& getHelpText() const { return help_; }
    uint32_t getLabelStyle() const { return style_; }
    uint32_t getLabelState() const { return state_; }
    FXHotKey getHotKey() const { return hotkey_; }
    int32_t getHotKeyOffset() const { return hotoff_; }
    const FXRect& getTextRect() const { return text_rect_; }
    const FXRect& getIconRect() const { return icon_rect_; }
    int32_t getVisibleLength() const { return visible_; }

    // Placement of text and icon on each axis; justifyX answers the
    // horizontal gap it used.
    int32_t justifyX(int32_t& tx, int32_t& ix, int32_t tw, int32_t iw) const;
    void justifyY(int32_t& ty, int32_t& iy, int32_t th, int32_t ih) const;
    // The text at its rectangle in the context's foreground and font.
    void drawLabel(FXDC& dc, const FXRect& dirty, bool transparent);
    // The disabled text of marks: hilite one pixel right of and below the
    // shadow text, both transparent.
    void drawEmbossedLabel(FXDC& dc, const FXRect& dirty);

    // How many of the first `length` characters fit strictly inside
    // `available` (less "..." with the ellipsis); width is the whole
    // text's on entry and the fitting part's on return.
    static int32_t fitText(const char16_t* text, int32_t length, int32_t& width, const FXFont* font,
                           int32_t available, bool ellipsis);

protected:
    FXLabel();
    void setLabelText(const FXWString& text);
    FXWordLayout* getWordLayout();
    bool multiLine() const { return (state_ & LABEL_STATE_MULTILINE) != 0; }

    FXWString label_;
    FXIcon* icon_ = nullptr;  // not owned
    FXFont* font_ = nullptr;  // not owned
    FXHotKey hotkey_ = 0;
    int32_t hotoff_ = -1;
    FXColor text_color_ = 0;
    FXWString tip_;
    FXWString help_;
    FXRect text_rect_{0, 0, 0, 0};
    FXRect icon_rect_{0, 0, 0, 0};
    int32_t visible_ = 0;
    std::unique_ptr<FXWordLayout> layout_;
    uint32_t style_ = 0;
    uint32_t state_ = 0;
};
