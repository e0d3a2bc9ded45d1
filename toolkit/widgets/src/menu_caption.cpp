// Menu captions: the menu colours, the active state, the update that greys
// out or hides an entry nobody answers, and the stream form.
#include "widgets/menu_caption.h"

#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/word_layout.h"
#include "widgets/menu_pane.h"

namespace {

const FXMapEntry FXMenuCaptionMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXMenuCaption::onUpdate),
};

}  // namespace

FX_CLASS_RECORD(FXMenuCaption, FXLabel, FXMenuCaptionMap, std::size(FXMenuCaptionMap))

FXMenuCaption::FXMenuCaption() = default;

FXMenuCaption::FXMenuCaption(FXWindow* parent, const FXWString& text, FXIcon* icon, uint32_t options)
    : FXLabel(parent, text, icon, options, 0, 0, 0, 0, 2, 2, 2, 2) {
    flags_ |= FLAG_SHOWN;
    FXApp* app = getApp();
    sel_back_color_ = app->getSelbackColor();
    sel_text_color_ = app->getSelforeColor();
    hilite_color_ = app->getHiliteColor();
    shadow_color_ = app->getShadowColor();
    back_color_ = parent->getBackColor();
    if (options & MENU_SINGLE_LINE) setLabelStyle(getLabelStyle() | LABEL_SINGLE_LINE);
}

// Only the window part: the frame's and the label's own forms are not
// written.
void FXMenuCaption::save(FXStream& store) const {
    FXWindow::save(store);
    store.saveWString(label_);
    store.saveWString(help_);
    store.saveObject(icon_);
    store.saveObject(font_);
    store.save(hotoff_).save(hotkey_).save(text_color_).save(sel_back_color_).save(sel_text_color_);
    store.save(hilite_color_).save(shadow_color_);
}

void FXMenuCaption::load(FXStream& store) {
    FXWindow::load(store);
    FXWString text;
    store.loadWString(text);
    store.loadWString(help_);
    store.loadObject(icon_);
    store.loadObject(font_);
    store.load(hotoff_).load(hotkey_).load(text_color_).load(sel_back_color_).load(sel_text_color_);
    store.load(hilite_color_).load(shadow_color_);
    layout_.reset();
    setLabelText(text);
}

// Icons and marks hang from the top of the entry.
void FXMenuCaption::placeContents(int32_t width) {
    FXLabel::placeContents(width);
    icon_rect_.y = static_cast<int16_t>(padtop_);
}

void FXMenuCaption::setActive(bool on) {
    if (on)
        flags_ = (flags_ | FLAG_ACTIVE) & ~FLAG_UPDATE;
    else
        flags_ = (flags_ & ~FLAG_ACTIVE) | FLAG_UPDATE;
    invalidateWhole();
}

bool FXMenuCaption::showsHighlight() const { return isActive(); }

void FXMenuCaption::setSelBackColor(FXColor colour) {
    if (colour == sel_back_color_) return;
    sel_back_color_ = colour;
    invalidateWhole();
}

void FXMenuCaption::setSelTextColor(FXColor colour) {
    if (colour == sel_text_color_) return;
    sel_text_color_ = colour;
    invalidateWhole();
}

// Nobody answered the update: the entry greys out or hides, as its
// options say.
long FXMenuCaption::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    if (!FXMenuPane::showsEntries(owner_)) return 0;
    if (FXLabel::onUpdate(sender, selector, data)) return 1;
    if ((options_ & MENU_AUTO_HIDE) && shown()) {
        hide();
        recalc();
    }
    if (options_ & MENU_AUTO_GRAY) disable();
    return 1;
}
