#pragma once
// A horizontal slider drawn as a bar that shows how a whole is split: the
// part left of the head in the slot colour, labelled with the value's
// percentage of the range, the part right of it in the text colour,
// labelled with the remainders. Range, head, dragging, keys and the value
// commands stay the slider's; the labels follow every change of the value.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/slider.h"

class FXFont;

class FXQSizer : public FXSlider {
    FX_OBJECT_CLASS(FXQSizer)

public:
    // Always horizontal, with the 20-pixel grooved head; the pointed head
    // styles are dropped from the options.
    FXQSizer(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
             int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
             int32_t padtop = 0, int32_t padbottom = 0);
    ~FXQSizer() override;

    // The font's height and room around it.
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    // The sizer draws itself under every theme: a theme's slider would
    // hide the labels.
    void drawFace(FXDC& dc, const FXRect& rect) override;

    // The slider's set-value, then the labels for the value.
    virtual void setValue(int32_t value);
    // Formats both labels when the percentage differs from the one they
    // were last made for, and repaints.
    virtual void updateLabels(int32_t value);

    // Patterns of the message formatter: {0} is the percentage, {1} the
    // value (left) or what is left of the range (right). The labels are
    // made again only when the percentage changes.
    void setLeftPattern(const FXWString& pattern);
    void setRightPattern(const FXWString& pattern);
    const FXWString& getLeftPattern() const { return left_pattern_; }
    const FXWString& getRightPattern() const { return right_pattern_; }
    const FXWString& getLeftText() const { return left_text_; }
    const FXWString& getRightText() const { return right_text_; }
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    // What the whole range counts as.
    void setScale(int32_t scale) { scale_ = scale; }
    int32_t getScale() const { return scale_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }

    // The slider's handlers that may change the value, each followed by
    // the labels.
    long onFollowMotion(FXObject*, FXSelector, void*);
    long onFollowLeftBtnPress(FXObject*, FXSelector, void*);
    long onFollowLeftBtnRelease(FXObject*, FXSelector, void*);
    long onFollowMiddleBtnPress(FXObject*, FXSelector, void*);
    long onFollowMiddleBtnRelease(FXObject*, FXSelector, void*);
    long onFollowKeyPress(FXObject*, FXSelector, void*);
    long onFollowAutoInc(FXObject*, FXSelector, void*);
    long onFollowAutoDec(FXObject*, FXSelector, void*);
    long onFollowSetValue(FXObject*, FXSelector, void*);
    long onFollowSetIntValue(FXObject*, FXSelector, void*);
    long onFollowSetRealValue(FXObject*, FXSelector, void*);
    long onFollowSetIntRange(FXObject*, FXSelector, void*);
    long onFollowSetRealRange(FXObject*, FXSelector, void*);

protected:
    FXQSizer();

    FXFont* font_ = nullptr;  // not owned
    int32_t scale_ = 100;
    FXColor text_color_ = 0xFFFFFFFF;
    bool has_shown_percent_ = false;
    int64_t shown_percent_ = 0;
    FXWString left_pattern_;
    FXWString right_pattern_;
    FXWString left_text_;
    FXWString right_text_;

private:
    void initFields();
    // After a slider handler: the labels for a value that changed, or for
    // a new range once they are shown.
    long follow(long handled);
    FXFont* labelFont();

    int32_t followed_value_ = 0;
};
