/*
 * Holds a label's text, icon, font and hot key, and answers queries for its tip and help. One
 * string carries everything: tabs separate the visible text, the tip and the help, and an
 * ampersand marks the hot key. setLabelText() decides between single-line and multi-line mode, and
 * the word layout for the latter is built only when getWordLayout() is first asked for it. The hot
 * key is registered in create() and removed in destroy(), so setText() and the destructor touch
 * the registration only while the label is created.
 */
#include "widgets/label.h"

#include <algorithm>

#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/word_layout.h"

namespace {

const FXMapEntry kLabelMap[] = {
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXLabel::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXLabel::onHotKeyRelease),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE, &FXLabel::onCmdSetStringValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE, &FXLabel::onCmdGetStringValue),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &FXLabel::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &FXLabel::onQueryHelp),
};

// "&Open\tOpen a file" shows as "Open"; the part after the tab becomes the tip.
FXWString visible_section(const FXWString& text) { return text.sectionWithout(0, u'\t', u'&'); }

}  // namespace

FX_CLASS_RECORD(FXLabel, FXFrame, kLabelMap, std::size(kLabelMap))

FXLabel::FXLabel() { flags_ |= FLAG_ENABLED; }

FXLabel::FXLabel(FXWindow* parent, const FXWString& text, FXIcon* icon, uint32_t options, int32_t x, int32_t y,
                 int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    flags_ |= FLAG_ENABLED;
    font_ = getApp()->getNormalFont();
    setLabelText(visible_section(text));
    tip_ = text.section(1, u'\t');
    help_ = text.section(2, u'\t');
    icon_ = icon;
    text_color_ = getApp()->getForeColor();
    // Both calls need the raw text, because label_ no longer has the ampersand. hotoff_ serves as
    // an index into label_ when the underline is drawn.
    hotkey_ = fxparsehotkey(text);
    hotoff_ = fxfindhotkey(text);
}

// Deleted while created: the hot key must not keep sending to freed memory.
// The table may already be gone when an owner deletes it before its
// children.
FXLabel::~FXLabel() {
    if (!created() || !hotkey_) return;
    for (FXWindow* window = this; window; window = window->getParent()) {
        FXAccelTable* table = window->getAccelTable();
        if (!table) continue;
        // The key may have passed to another target since, and that registration must stay. The
        // climb ends at the nearest window that has a table, whether or not anything was removed.
        if (FXObject::isLive(table) && table->targetOfAccel(hotkey_) == this) table->removeAccel(hotkey_);
        break;
    }
}

void FXLabel::save(FXStream& store) const {
    FXFrame::save(store);
    store.saveWString(label_);
    store.saveObject(icon_);
    store.saveObject(font_);
    store.save(hotkey_).save(hotoff_).save(text_color_);
    store.saveWString(tip_);
    store.saveWString(help_);
}

void FXLabel::load(FXStream& store) {
    FXFrame::load(store);
    FXWString text;
    store.loadWString(text);
    store.loadObject(icon_);
    store.loadObject(font_);
    store.load(hotkey_).load(hotoff_).load(text_color_);
    store.loadWString(tip_);
    store.loadWString(help_);
    // The old layout was built with the previous font, so it goes before the text is set. Setting
    // the text through setLabelText() also works out the line mode again.
    layout_.reset();
    setLabelText(text);
}

void FXLabel::create() {
    if (hotkey_) addHotKey(hotkey_);
    FXFrame::create();
    if (font_) font_->create();
    if (icon_) icon_->create();
}

void FXLabel::detach() {
    FXFrame::detach();
    if (font_) font_->detach();
    if (icon_) icon_->detach();
}

// Font and icon are left alone, since other windows may be using them.
void FXLabel::destroy() {
    if (hotkey_) removeHotKey(hotkey_);
    FXFrame::destroy();
}

void FXLabel::layout() {
    FXFrame::layout();
    placeContents(width_);
    flags_ &= ~FLAG_DIRTY;
}

void FXLabel::enable() {
    // Nothing changes on a repeated call, so no repaint is asked for.
    if (flags_ & FLAG_ENABLED) return;
    FXFrame::enable();
    invalidateWhole();
}

void FXLabel::disable() {
    if (!(flags_ & FLAG_ENABLED)) return;
    FXFrame::disable();
    invalidateWhole();
}

// Text modes.

void FXLabel::setLabelText(const FXWString& text) {
    label_ = text;
    // A line break in the text overrides both styles. Without either style even a short text
    // counts as multi-line, as it may have to wrap.
    if ((style_ & (LABEL_SINGLE_LINE | LABEL_SHORTENED)) && label_.find(u'\n') < 0) {
        state_ &= ~LABEL_STATE_MULTILINE;
        return;
    }
    state_ |= LABEL_STATE_MULTILINE;
    // A layout that does not exist yet needs no update; getWordLayout() fills it from label_ when
    // it builds one.
    if (layout_) layout_->setText(label_);
}

// The layout keeps the font it was built with, which is why setFont() and load() throw it away.
FXWordLayout* FXLabel::getWordLayout() {
    if (!layout_) {
        layout_ = std::make_unique<FXWordLayout>(getApp(), font_);
        layout_->setText(label_);
    }
    return layout_.get();
}

void FXLabel::setLabelStyle(uint32_t style) {
    if (style == style_) return;
    if ((style ^ style_) & LABEL_SHORTENED) recalc();
    // The new style must be in place before setLabelText() runs, because that reads style_ to
    // choose the line mode.
    style_ = style;
    setLabelText(label_);
}

// Setters.

void FXLabel::setText(const FXWString& text) {
    const FXWString visible = visible_section(text);
    // Only visible text is compared, so a string that differs just in its ampersand or in the
    // parts after a tab changes nothing.
    if (visible == label_) return;
    if (created()) {
        // The old key has to be removed before hotkey_ is overwritten, or its registration could
        // no longer be found.
        if (hotkey_) removeHotKey(hotkey_);
        hotkey_ = fxparsehotkey(text);
        hotoff_ = fxfindhotkey(text);
        if (hotkey_) addHotKey(hotkey_);
    }
    setLabelText(visible);
    recalc();
    invalidateWhole();
}

void FXLabel::setIcon(FXIcon* icon) {
    if (icon == icon_) return;
    icon_ = icon;
    recalc();
    invalidateWhole();
}

void FXLabel::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    layout_.reset();
    font_ = font;
    recalc();
    invalidateWhole();
}

// A colour does not affect the size, so a repaint is enough and recalc() is not needed.
void FXLabel::setTextColor(FXColor colour) {
    if (colour == text_color_) return;
    text_color_ = colour;
    invalidateWhole();
}

void FXLabel::setJustify(uint32_t bits) {
    // Bits outside the mask are ignored in the argument and kept in the options.
    const uint32_t options = (options_ & ~JUSTIFY_MASK) | (bits & JUSTIFY_MASK);
    if (options == options_) return;
    options_ = options;
    invalidateWhole();
}

void FXLabel::setIconPosition(uint32_t bits) {
    const uint32_t options = (options_ & ~ICON_MASK) | (bits & ICON_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

// The new tip shows only after the pointer enters again.
void FXLabel::setTipText(const FXWString& text) {
    tip_ = text;
    flags_ &= ~FLAG_TIP;
}

// Clearing the flag silences onQueryHelp() until the flag is set again.
void FXLabel::setHelpText(const FXWString& text) {
    help_ = text;
    flags_ &= ~FLAG_HELP;
}

// Messages.

// The focus goes to the first window after the label that takes it,
// looking into composites.
long FXLabel::onHotKeyPress(FXObject*, FXSelector, void* data) {
    // Only composites directly in the path to the first candidate are opened. The search then runs
    // along that one level and does not climb back out. The key counts as handled even if no
    // window takes the focus.
    FXWindow* window = getNext();
    while (window && window->isComposite()) window = window->getFirst();
    for (; window; window = window->getNext()) {
        if (window->isEnabled() && window->canFocus()) {
            window->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
            break;
        }
    }
    return 1;
}

long FXLabel::onHotKeyRelease(FXObject*, FXSelector, void*) { return 1; }

long FXLabel::onCmdSetStringValue(FXObject*, FXSelector, void* data) {
    if (data) setText(*static_cast<const FXWString*>(data));
    return 1;
}

// Hands out the visible text only, without ampersand, tip or help.
long FXLabel::onCmdGetStringValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<FXWString*>(data) = label_;
    return 1;
}

long FXLabel::onQueryTip(FXObject* sender, FXSelector, void*) {
    // Returning 0 leaves the query unanswered, so the sender can tell that there is no tip to
    // show.
    if (tip_.isEmpty() || !(flags_ & FLAG_TIP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip_);
    return 1;
}

long FXLabel::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_);
    return 1;
}
