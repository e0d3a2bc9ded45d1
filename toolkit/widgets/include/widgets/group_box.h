#pragma once
// A packer with a caption set into its top border. Radio buttons inside
// it form one group: one that becomes checked has the box uncheck the
// others.
#include "toolkit/wstring.h"
#include "widgets/packer.h"

class FXFont;

// Where the caption stands.
inline constexpr uint32_t GROUPBOX_TITLE_LEFT = 0;
inline constexpr uint32_t GROUPBOX_TITLE_CENTER = 0x20000;
inline constexpr uint32_t GROUPBOX_TITLE_RIGHT = 0x40000;
inline constexpr uint32_t GROUPBOX_TITLE_MASK = 0x60000;

class FXGroupBox : public FXPacker {
    FX_OBJECT_CLASS(FXGroupBox)

public:
    FXGroupBox(FXWindow* parent, const FXWString& text, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
               int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
               int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;

    long onUncheckOther(FXObject*, FXSelector, void*);

    void setText(const FXWString& text);
    const FXWString& getText() const { return label_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    // A null font is a programming error.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setGroupBoxStyle(uint32_t style);
    uint32_t getGroupBoxStyle() const { return options_ & GROUPBOX_TITLE_MASK; }

protected:
    FXGroupBox() = default;

private:
    FXWString label_;
    FXFont* font_ = nullptr;  // not owned
    FXColor text_color_ = 0;
};
