// The application's "SETTINGS" keys: read once at start-up, and written
// back by each setter.
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/registry.h"
#include "toolkit/root_window.h"
#include "toolkit/visual.h"

namespace {

// Built on the first call and shared by reference afterwards, so readers and writers use the same
// section name.
const FXWString& settings_section() {
    static const FXWString section(u"SETTINGS");
    return section;
}

FXWString key(const char16_t* name) { return FXWString(name); }

}  // namespace

// Needs the registry, the normal font and the root window, so it must run after makeResources.
// Each read passes the field's present value as the fallback, which makes the values set before
// this call the defaults.
void FXApp::readSettings(bool have_max_colors, uint32_t max_colors) {
    FXRegistry& r = *registry_;
    const FXWString& s = settings_section();
    // A null fallback tells a missing entry from a stored one; a missing or unreadable description
    // leaves the font from makeResources in place.
    if (const char16_t* description = r.readStringEntry(s, key(u"normalfont"), nullptr)) {
        FXFontDesc desc;
        if (fxparsefontdesc(desc, FXWString(description))) normal_font_->setFontDesc(desc);
    }
    typing_speed_ = r.readUnsignedEntry(s, key(u"typingspeed"), typing_speed_);
    click_speed_ = r.readUnsignedEntry(s, key(u"clickspeed"), click_speed_);
    scroll_speed_ = r.readUnsignedEntry(s, key(u"scrollspeed"), scroll_speed_);
    scroll_delay_ = r.readUnsignedEntry(s, key(u"scrolldelay"), scroll_delay_);
    blink_speed_ = r.readUnsignedEntry(s, key(u"blinkspeed"), blink_speed_);
    anim_speed_ = r.readUnsignedEntry(s, key(u"animspeed"), anim_speed_);
    menu_pause_ = r.readUnsignedEntry(s, key(u"menupause"), menu_pause_);
    tooltip_pause_ = r.readUnsignedEntry(s, key(u"tippause"), tooltip_pause_);
    tooltip_time_ = r.readUnsignedEntry(s, key(u"tiptime"), tooltip_time_);
    // Read as signed, to match the int32_t overload of writeSetting that setDragDelta and
    // setWheelLines use.
    drag_delta_ = r.readIntEntry(s, key(u"dragdelta"), drag_delta_);
    wheel_lines_ = r.readIntEntry(s, key(u"wheellines"), wheel_lines_);
    border_color_ = r.readColorEntry(s, key(u"bordercolor"), border_color_);
    base_color_ = r.readColorEntry(s, key(u"basecolor"), base_color_);
    hilite_color_ = r.readColorEntry(s, key(u"hilitecolor"), hilite_color_);
    shadow_color_ = r.readColorEntry(s, key(u"shadowcolor"), shadow_color_);
    back_color_ = r.readColorEntry(s, key(u"backcolor"), back_color_);
    fore_color_ = r.readColorEntry(s, key(u"forecolor"), fore_color_);
    selfore_color_ = r.readColorEntry(s, key(u"selforecolor"), selfore_color_);
    selback_color_ = r.readColorEntry(s, key(u"selbackcolor"), selback_color_);
    tipfore_color_ = r.readColorEntry(s, key(u"tipforecolor"), tipfore_color_);
    tipback_color_ = r.readColorEntry(s, key(u"tipbackcolor"), tipback_color_);
    max_colors_ = r.readUnsignedEntry(s, key(u"maxcolors"), max_colors_);
    // Comes after the registry read so that the caller's limit wins. It is not written back, so it
    // holds for this run alone.
    if (have_max_colors) max_colors_ = max_colors;
    // Passed on in either case, because the visual keeps its own limit and would not see a change
    // to the field.
    root_window_->getVisual()->setMaxColors(max_colors_);
}

// The argument's type picks the overload: uint32_t is stored as an unsigned entry, int32_t as a
// signed one. A setter's parameter type must therefore agree with the read call for its key.
// Without a registry, as after destroy(), the write is skipped and only the field changes.
void FXApp::writeSetting(const char16_t* name, uint32_t value) {
    if (registry_) registry_->writeUnsignedEntry(settings_section(), key(name), value);
}

void FXApp::writeSetting(const char16_t* name, int32_t value) {
    if (registry_) registry_->writeIntEntry(settings_section(), key(name), value);
}

// Has its own name instead of being a third overload, so a colour goes through writeColorEntry,
// the counterpart of readColorEntry, whatever integer type FXColor is.
void FXApp::writeColorSetting(const char16_t* name, FXColor color) {
    if (registry_) registry_->writeColorEntry(settings_section(), key(name), color);
}

// The pattern for the setters below: the field changes first and counts at once, then the value is
// stored under the key that readSettings looks up. A key spelled differently in the two places
// would lose the setting at the next start.
void FXApp::setTypingSpeed(uint32_t milliseconds) {
    typing_speed_ = milliseconds;
    writeSetting(u"typingspeed", milliseconds);
}

// routePointer compares the time between presses with this value from the next press on. At 0 no
// press can join the one before, as an unsigned difference is never below zero.
void FXApp::setClickSpeed(uint32_t milliseconds) {
    click_speed_ = milliseconds;
    writeSetting(u"clickspeed", milliseconds);
}

void FXApp::setScrollSpeed(uint32_t milliseconds) {
    scroll_speed_ = milliseconds;
    writeSetting(u"scrollspeed", milliseconds);
}

void FXApp::setScrollDelay(uint32_t milliseconds) {
    scroll_delay_ = milliseconds;
    writeSetting(u"scrolldelay", milliseconds);
}

void FXApp::setBlinkSpeed(uint32_t milliseconds) {
    blink_speed_ = milliseconds;
    writeSetting(u"blinkspeed", milliseconds);
}

void FXApp::setAnimSpeed(uint32_t speed) {
    anim_speed_ = speed;
    writeSetting(u"animspeed", speed);
}

void FXApp::setMenuPause(uint32_t milliseconds) {
    menu_pause_ = milliseconds;
    writeSetting(u"menupause", milliseconds);
}

// The stored key is "tippause", shorter than the field's name; renaming it would orphan values
// already saved.
void FXApp::setTooltipPause(uint32_t milliseconds) {
    tooltip_pause_ = milliseconds;
    writeSetting(u"tippause", milliseconds);
}

void FXApp::setTooltipTime(uint32_t milliseconds) {
    tooltip_time_ = milliseconds;
    writeSetting(u"tiptime", milliseconds);
}

// routeMotion compares distances with this value using "at least", so 0 or less makes any motion
// after a press count as moved, even one that returns to the same point.
void FXApp::setDragDelta(int32_t pixels) {
    drag_delta_ = pixels;
    writeSetting(u"dragdelta", pixels);
}

void FXApp::setWheelLines(int32_t lines) {
    wheel_lines_ = lines;
    writeSetting(u"wheellines", lines);
}

// Like the other colour setters, this changes the application's value and the registry entry only;
// it asks for no repaint, so a caller who wants the change seen must see to that.
void FXApp::setBorderColor(FXColor color) {
    border_color_ = color;
    writeColorSetting(u"bordercolor", color);
}

void FXApp::setBaseColor(FXColor color) {
    base_color_ = color;
    writeColorSetting(u"basecolor", color);
}

void FXApp::setHiliteColor(FXColor color) {
    hilite_color_ = color;
    writeColorSetting(u"hilitecolor", color);
}

void FXApp::setShadowColor(FXColor color) {
    shadow_color_ = color;
    writeColorSetting(u"shadowcolor", color);
}

void FXApp::setBackColor(FXColor color) {
    back_color_ = color;
    writeColorSetting(u"backcolor", color);
}

void FXApp::setForeColor(FXColor color) {
    fore_color_ = color;
    writeColorSetting(u"forecolor", color);
}

// The selection's text colour and its background are stored separately, so changing one leaves the
// other; a caller who wants them to contrast sets both.
void FXApp::setSelforeColor(FXColor color) {
    selfore_color_ = color;
    writeColorSetting(u"selforecolor", color);
}

void FXApp::setSelbackColor(FXColor color) {
    selback_color_ = color;
    writeColorSetting(u"selbackcolor", color);
}

void FXApp::setTipforeColor(FXColor color) {
    tipfore_color_ = color;
    writeColorSetting(u"tipforecolor", color);
}

void FXApp::setTipbackColor(FXColor color) {
    tipback_color_ = color;
    writeColorSetting(u"tipbackcolor", color);
}

void FXApp::setGrayTextColor(FXColor color) {
    graytext_color_ = color;
    writeColorSetting(u"graytextcolor", color);
}
