#pragma once
// The toolkit's font: a description, and once created a graphics-layer
// font bound to one of the container's bitmap fonts. The display answers
// only the height, the ascent and text widths; the other metric queries
// end the program.
#include <cstdint>

#include "toolkit/font_desc.h"
#include "toolkit/id.h"
#include "toolkit/wstring.h"

class GrFont;

enum : uint32_t {
    FONTHINT_SPECIAL = 0x1,      // the graphics layer's special (monospace) font
    FONTHINT_X11 = 0x100,        // given by a description text the display cannot use
};

class FXFont : public FXId {
    FX_OBJECT_CLASS(FXFont)

public:
    FXFont(FXApp* app, const FXWString& face);
    // size in points; stored in tenths.
    FXFont(FXApp* app, const FXWString& face, uint32_t size, uint32_t weight = 400, uint32_t slant = 0,
           uint32_t encoding = 0, uint32_t setwidth = 0, uint32_t hints = 0);
    FXFont(FXApp* app, const FXFontDesc& desc);
    ~FXFont() override;

    void setFontDesc(const FXFontDesc& desc);
    void getFontDesc(FXFontDesc& desc) const;
    bool isFontMono() const;

    const FXWString& getName() const { return face_; }
    uint32_t getSize() const { return size_; }
    uint32_t getWeight() const { return weight_; }
    uint32_t getSlant() const { return slant_; }
    uint32_t getEncoding() const { return encoding_; }
    uint32_t getSetWidth() const { return setwidth_; }
    uint32_t getHints() const { return hints_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;

    virtual bool hasChar(uint32_t c) const;
    virtual uint32_t getMinChar() const;
    virtual uint32_t getMaxChar() const;
    virtual int32_t leftBearing(uint32_t c) const;
    virtual int32_t rightBearing(uint32_t c) const;
    virtual int32_t getFontWidth() const;
    // 1 while not created.
    virtual int32_t getFontHeight() const;
    virtual int32_t getFontAscent() const;
    virtual int32_t getFontDescent() const;
    virtual int32_t getFontLeading() const;
    virtual int32_t getFontSpacing() const;
    // 0 while not created.
    virtual int32_t getTextWidth(const char16_t* text, int32_t n) const;
    virtual int32_t getTextHeight(const char16_t* text, int32_t n) const;

    int32_t getTextWidth(const FXWString& text) const;
    GrFont* handle() const { return static_cast<GrFont*>(resource_); }

protected:
    FXFont() = default;

    FXWString face_;
    uint32_t size_ = 0;
    uint32_t weight_ = 0;
    uint32_t slant_ = 0;
    uint32_t encoding_ = 0;
    uint32_t setwidth_ = 0;
    uint32_t hints_ = 0;
};
