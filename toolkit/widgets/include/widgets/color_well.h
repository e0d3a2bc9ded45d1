#pragma once
// The colour well: a small swatch showing one colour with its transparency
// (the colour over white in the upper-left triangle, over black in the
// lower-right). The user carries the colour away by dragging it or through
// the primary selection, and drops or pastes (middle button) colours onto
// it. The target hears every change as SEL_CHANGED and every committed one
// as SEL_COMMAND, with the colour as the data pointer's value.
#include <cstdint>
#include <vector>

#include "toolkit/wstring.h"
#include "widgets/frame.h"

// Colour-well options, besides the frame's.
inline constexpr uint32_t COLORWELL_OPAQUEONLY = 0x8000;  // every colour set loses its transparency
inline constexpr uint32_t COLORWELL_NODIALOG = 0x10000;   // a double click opens no colour dialog
inline constexpr uint32_t COLORWELL_NORMAL = 0;

// The well's bits of the flags word.
inline constexpr uint32_t FLAG_WELL_TRYDRAG = 0x20000;  // pressed, not yet moved
inline constexpr uint32_t FLAG_WELL_DODRAG = 0x40000;   // a drag in progress

// The exchanged form of a colour: red, green, blue and alpha as 16-bit
// values, each channel times 257.
inline constexpr size_t kColorDragBytes = 8;
std::vector<uint8_t> fxcolortodragdata(FXColor colour);
// False when fewer than 8 bytes came: then nothing was delivered.
bool fxcolorfromdragdata(const std::vector<uint8_t>& data, FXColor& colour);

class FXColorWell : public FXFrame {
    FX_OBJECT_CLASS(FXColorWell)

public:
    // Colour id of the colour dialog's reports.
    enum : uint32_t {
        ID_COLORDIALOG = FXWindow::ID_LAST,  // 61
        ID_LAST,
    };

    FXColorWell(FXWindow* parent, FXColor colour = 0, FXObject* target = nullptr, uint32_t selector = 0,
                uint32_t options = COLORWELL_NORMAL, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;

    long onMotion(FXObject*, FXSelector, void*);
    long onBeginDrag(FXObject*, FXSelector, void*);
    long onDragged(FXObject*, FXSelector, void*);
    long onEndDrag(FXObject*, FXSelector, void*);
    long onDNDEnter(FXObject*, FXSelector, void*);
    long onDNDLeave(FXObject*, FXSelector, void*);
    long onDNDDrop(FXObject*, FXSelector, void*);
    long onDNDMotion(FXObject*, FXSelector, void*);
    long onDNDRequest(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onMiddleBtnPress(FXObject*, FXSelector, void*);
    long onMiddleBtnRelease(FXObject*, FXSelector, void*);
    long onClicked(FXObject*, FXSelector, void*);
    long onDoubleClicked(FXObject*, FXSelector, void*);
    long onTripleClicked(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onSelectionLost(FXObject*, FXSelector, void*);
    long onSelectionGained(FXObject*, FXSelector, void*);
    long onSelectionRequest(FXObject*, FXSelector, void*);
    long onChanged(FXObject*, FXSelector, void*);
    long onCommand(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onChgColorDialog(FXObject*, FXSelector, void*);
    long onCmdColorDialog(FXObject*, FXSelector, void*);

    // With the opaque-only option the alpha becomes 255; an unchanged
    // colour does nothing. No message.
    void setRGBA(FXColor colour);
    FXColor getRGBA() const { return rgba_; }
    // The two composites the triangles show.
    FXColor getWhiteComposite() const { return white_; }
    FXColor getBlackComposite() const { return black_; }
    void setOpaqueOnly(bool opaque);
    bool isOpaqueOnly() const { return (options_ & COLORWELL_OPAQUEONLY) != 0; }
    void setTipText(const FXWString& text) { tip_ = text; }
    const FXWString& getTipText() const { return tip_; }
    void setHelpText(const FXWString& text) { help_ = text; }
    const FXWString& getHelpText() const { return help_; }

    // The colour over white and over black, opaque.
    static FXColor compositeOverWhite(FXColor colour);
    static FXColor compositeOverBlack(FXColor colour);

protected:
    FXColorWell();
    // A double click that the target left alone, without the no-dialog
    // option: the colour dialog's run; answers the message's result.
    virtual long openColorDialog();

private:
    // A message to the well itself with id 0 and the colour as data.
    long tellSelf(uint32_t type, FXColor colour);
    // The target hears the type with the colour; its answer.
    long tellTarget(uint32_t type, FXColor colour);
    // A colour a drag offers, read as a colour or as a colour's name.
    bool draggedColor(FXColor& colour) const;
    // Answers a request for the colour or its name; false for other types.
    bool handOver(FXDNDOrigin origin, const void* data) const;

    FXColor white_ = 0;
    FXColor black_ = 0;
    FXColor rgba_ = 0;
    FXColor saved_ = 0;
    FXWString tip_;
    FXWString help_;
};

