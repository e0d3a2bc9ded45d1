// The MDI child's life: construction into its client's list, the states
// normal, minimised and maximised with the rectangles they remember, the
// commands of its buttons and window menu, closing with the target's veto,
// activation and the update of its controls.
#include "widgets/mdi_child.h"

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"
#include "widgets/mdi_buttons.h"
#include "widgets/mdi_client.h"

namespace {

// Routes messages to an MDI child and carries out its changes of state. Commands from the title
// buttons or window menu animate the change, then call maximize(), minimize() or restore(), which
// work on state bits in options_ and on two remembered rectangles, normal_pos_ and icon_pos_,
// before telling the target. Closing runs in steps: the target may refuse SEL_CLOSE, then
// ID_DELETE leads to SEL_DELETE, where focus passes to another child and the object is normally
// freed. The update handlers answer controls that ask whether they should be enabled or shown.
const FXMapEntry kMDIChildMap[] = {
    fxMapRow(SEL_MOTION, 0, &FXMDIChild::onMotion),
    fxMapRow(SEL_FOCUSIN, 0, &FXMDIChild::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXMDIChild::onFocusOut),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXMDIChild::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXMDIChild::onLeftBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXMDIChild::onMiddleBtnPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXMDIChild::onMiddleBtnRelease),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXMDIChild::onRightBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXMDIChild::onRightBtnRelease),
    fxMapRow(SEL_CLOSE, 0, &FXMDIChild::onClose),
    fxMapRow(SEL_CLOSEDOCUMENT, 0, &FXMDIChild::onCloseQuery),
    fxMapRow(SEL_DELETE, 0, &FXMDIChild::onDelete),
    fxMapRow(SEL_MINIMIZE, 0, &FXMDIChild::onMinimized),
    fxMapRow(SEL_RESTORE, 0, &FXMDIChild::onRestored),
    fxMapRow(SEL_MAXIMIZE, 0, &FXMDIChild::onMaximized),
    fxMapRow(SEL_SELECTED, 0, &FXMDIChild::onSelected),
    fxMapRow(SEL_DESELECTED, 0, &FXMDIChild::onDeselected),
    fxMapRow(SEL_FOCUS_SELF, 0, &FXMDIChild::onFocusSelf),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_MAXIMIZE, &FXMDIChild::onUpdMaximize),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_MINIMIZE, &FXMDIChild::onUpdMinimize),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_RESTORE, &FXMDIChild::onUpdRestore),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_CLOSE, &FXMDIChild::onUpdClose),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_WINDOW, &FXMDIChild::onUpdWindow),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_MENUWINDOW, &FXMDIChild::onUpdMenuWindow),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_MENUMINIMIZE, &FXMDIChild::onUpdMenuMinimizeRestore),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_MENURESTORE, &FXMDIChild::onUpdMenuMinimizeRestore),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_MENUCLOSE, &FXMDIChild::onUpdMenuClose),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_MAXIMIZE, &FXMDIChild::onCmdMaximize),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_MINIMIZE, &FXMDIChild::onCmdMinimize),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_RESTORE, &FXMDIChild::onCmdRestore),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_CLOSE, &FXMDIChild::onCmdClose),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_MENUMINIMIZE, &FXMDIChild::onCmdMinimize),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_MENURESTORE, &FXMDIChild::onCmdRestore),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_MENUCLOSE, &FXMDIChild::onCmdClose),
    fxMapRow(SEL_COMMAND, FXWindow::ID_DELETE, &FXMDIChild::onCmdDelete),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE, &FXMDIChild::onCmdSetStringValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CONTEXTMENU, &FXMDIChild::onCmdWindowMenu),
};

// The state bits as one mask, so that minimize() and restore() can clear whichever one is set
// without asking.
constexpr uint32_t kMDIStates = MDI_MAXIMIZED | MDI_MINIMIZED | MDI_TOP_MAXIMIZED;

// Sends a command with no data to the control; in the update handlers that control is the sender
// of the update, and the child poses as the sender of the reply.
void mdi_tell(FXObject* control, FXObject* sender, uint32_t id) {
    control->dispatchMessage(sender, fxsel(SEL_COMMAND, id), nullptr);
}

void mdi_enable(FXObject* control, FXObject* sender, bool on) {
    mdi_tell(control, sender, on ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE);
}

void mdi_show(FXObject* control, FXObject* sender, bool on) {
    mdi_tell(control, sender, on ? FXWindow::ID_SHOW : FXWindow::ID_HIDE);
}

}  // namespace

FX_CLASS_RECORD(FXMDIChild, FXComposite, kMDIChildMap, std::size(kMDIChildMap))

FXMDIChild::FXMDIChild() { flags_ |= FLAG_SHOWN | FLAG_ENABLED; }

// The client must not be null: it is used at once to link the child and later to size the normal
// rectangle.
FXMDIChild::FXMDIChild(FXMDIClient* client, const FXWString& title, FXIcon* icon, FXPopup* menu, uint32_t options,
                       int32_t x, int32_t y, int32_t width, int32_t height)
    : FXComposite(client, options, x, y, width, height), title_(title) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    client->linkChild(this);
    // Unless the child is a top host, it gets every decoration, whatever the caller's options
    // said.
    if (!(options_ & MDI_TOP_HOST)) options_ |= DECOR_ALL;
    // The delete button is created last of the five because contentWindow() takes the sibling
    // after it as the content. A new button belongs before it.
    windowbtn_ = new FXMDIWindowButton(this, this, ID_MDI_WINDOW, 0);
    windowbtn_->setMenu(menu);
    windowbtn_->setIcon(icon);
    minimizebtn_ = new FXMDIMinimizeButton(this, this, ID_MDI_MINIMIZE, FRAME_RAISED);
    restorebtn_ = new FXMDIRestoreButton(this, this, ID_MDI_RESTORE, FRAME_RAISED);
    maximizebtn_ = new FXMDIMaximizeButton(this, this, ID_MDI_MAXIMIZE, FRAME_RAISED);
    deletebtn_ = new FXMDIDeleteButton(this, this, ID_MDI_CLOSE, FRAME_RAISED);
    if (FXApp* app = getApp()) {
        font_ = (options_ & MDI_ALT_TITLE_FONT) ? app->getBoldFont() : app->getNormalFont();
        base_color_ = app->getBaseColor();
        hilite_color_ = app->getHiliteColor();
        shadow_color_ = app->getShadowColor();
        border_color_ = app->getBorderColor();
        title_color_ = app->getSelforeColor();
        title_back_color_ = app->getSelbackColor();
    }
    icon_pos_[0] = normal_pos_[0] = x;
    icon_pos_[1] = normal_pos_[1] = y;
    icon_pos_[2] = normal_pos_[2] = width;
    icon_pos_[3] = normal_pos_[3] = height;
    // A child born maximised or minimised needs a normal size to restore to, so it gets two thirds
    // of the client: 900 by 600 gives 600 by 400. A client still too small for that falls back per
    // side: a width of 11 gives 7, which is under 8, so 200 is used.
    if (options & (MDI_MAXIMIZED | MDI_MINIMIZED)) {
        normal_pos_[2] = 2 * client->getWidth() / 3;
        normal_pos_[3] = 2 * client->getHeight() / 3;
        if (normal_pos_[2] < 8) normal_pos_[2] = 200;
        if (normal_pos_[3] < 8) normal_pos_[3] = 160;
    }
    // A provisional width; create() lets the theme replace it.
    border_ = (options_ & DECOR_BORDER) ? 5 : 0;
}

// The child leaves the client's list before its links are overwritten. The links are set to -1 and
// not null, so that a stale walk does not mistake them for the end of the list.
FXMDIChild::~FXMDIChild() {
    if (FXMDIClient* client = getClient()) client->unlinkChild(this);
    mdinext_ = mdiprev_ = reinterpret_cast<FXMDIChild*>(-1);
}

// Null when there is no parent or the parent is not an MDI client; callers must check.
FXMDIClient* FXMDIChild::getClient() const { return dynamic_cast<FXMDIClient*>(parent_); }

// The content is whatever window follows the delete button among the siblings; null when nothing
// has been added yet.
FXWindow* FXMDIChild::contentWindow() const { return deletebtn_ ? deletebtn_->getNext() : nullptr; }

// Passes the message on to the content window and returns its answer, so commands can reach the
// document through its frame. Without content the answer is 0.
long FXMDIChild::onDefault(FXObject* sender, FXSelector selector, void* data) {
    FXWindow* content = contentWindow();
    return content ? content->dispatchMessage(sender, selector, data) : 0;
}

// The font is created and the theme's border width taken before the base class creates the window,
// so later measurements use the final border_.
void FXMDIChild::create() {
    if (font_) font_->create();
    FXApp* app = getApp();
    if (FXTheme* theme = app ? app->getTheme() : nullptr) theme->getBorderWidth(this, border_);
    FXComposite::create();
}

void FXMDIChild::detach() {
    FXComposite::detach();
    if (font_) font_->detach();
}

// load() reads these fields back in exactly this order, so a field added, removed or moved here
// must change there too.
void FXMDIChild::save(FXStream& store) const {
    FXWindow::save(store);
    store.saveWString(title_);
    store.saveObject(windowbtn_);
    store.saveObject(minimizebtn_);
    store.saveObject(restorebtn_);
    store.saveObject(maximizebtn_);
    store.saveObject(deletebtn_);
    store.saveObject(font_);
    store.save(base_color_).save(hilite_color_).save(shadow_color_).save(border_color_);
    store.save(title_color_).save(title_back_color_);
    for (int32_t value : icon_pos_) store.save(value);
    for (int32_t value : normal_pos_) store.save(value);
}

// Mirrors save() field by field; the stream position is all that tells one value from the next.
void FXMDIChild::load(FXStream& store) {
    FXWindow::load(store);
    store.loadWString(title_);
    store.loadObject(windowbtn_);
    store.loadObject(minimizebtn_);
    store.loadObject(restorebtn_);
    store.loadObject(maximizebtn_);
    store.loadObject(deletebtn_);
    store.loadObject(font_);
    store.load(base_color_).load(hilite_color_).load(shadow_color_).load(border_color_);
    store.load(title_color_).load(title_back_color_);
    for (int32_t& value : icon_pos_) store.load(value);
    for (int32_t& value : normal_pos_) store.load(value);
}

int32_t FXMDIChild::getOuterWidth(int32_t width) { return width + 2 * border_; }

// Frame height for a given content height: a content of 200 with a border of 5 and a title of 22
// gives 232. Without DECOR_TITLE the title adds nothing.
int32_t FXMDIChild::getOuterHeight(int32_t height) {
    return height + 2 * border_ + ((options_ & DECOR_TITLE) ? frameTitleHeight() : 0);
}

int32_t FXMDIChild::getMinWidth() { return getDefaultWidth(); }

int32_t FXMDIChild::getMinHeight() { return getDefaultHeight(0); }

// Three button widths are enough, since updateButtons() never shows more than three of the
// minimise, restore, maximise and delete buttons together. With both kinds of button 18 wide and a
// border of 5 the sum is 18 + 54 + 10 + 38 = 120.
int32_t FXMDIChild::getDefaultWidth() {
    const int32_t window = windowbtn_ ? windowbtn_->getDefaultWidth() : 0;
    const int32_t button = deletebtn_ ? deletebtn_->getDefaultWidth() : 0;
    return window + 3 * button + 2 * border_ + 38;
}

// The height of a frame with no content. It depends on the minimised bit, so minimize() sets that
// bit before asking. With a plain bar of 22 and a border of 5 the result is 36, or 31 when
// minimised.
int32_t FXMDIChild::getDefaultHeight(int32_t) {
    FXApp* app = getApp();
    FXTheme* theme = app ? app->getTheme() : nullptr;
    int32_t height = 0;
    if (theme && theme->getTitleHeight(this, height)) return height + (isMinimized() ? 0 : border_);
    const int32_t bar = plainTitleHeight();
    return isMinimized() ? bar + border_ + 4 : bar + 2 * border_ + 4;
}

bool FXMDIChild::canFocus() const { return true; }

// The tallest of the font, the window button and the delete button, plus 4: a font of 16 beside
// buttons of 18 gives 22. Missing parts count as zero.
int32_t FXMDIChild::plainTitleHeight() {
    int32_t tallest = font_ ? font_->getFontHeight() : 0;
    if (windowbtn_) tallest = std::max(tallest, windowbtn_->getDefaultHeight());
    if (deletebtn_) tallest = std::max(tallest, deletebtn_->getDefaultHeight());
    return tallest + 4;
}

// The full height of the title bar, used for repainting; a theme's figure is taken whole, unlike
// in frameTitleHeight().
int32_t FXMDIChild::barTitleHeight() {
    FXApp* app = getApp();
    FXTheme* theme = app ? app->getTheme() : nullptr;
    int32_t height = 0;
    if (theme && theme->getTitleHeight(this, height)) return height;
    return plainTitleHeight();
}

// Callers add two borders to this, while getDefaultHeight() adds one to a theme's title height, so
// one border is taken off here. A theme title of 30 with a border of 4 gives 26, and 26 + 8 equals
// 30 + 4.
int32_t FXMDIChild::frameTitleHeight() {
    FXApp* app = getApp();
    FXTheme* theme = app ? app->getTheme() : nullptr;
    int32_t height = 0;
    if (theme && theme->getTitleHeight(this, height)) return height - border_;
    return plainTitleHeight();
}

// FXRect holds 16-bit values, so the coordinates must lie between -32768 and 32767 to come through
// unchanged.
FXRect FXMDIChild::currentRect() const {
    return FXRect{static_cast<int16_t>(x_), static_cast<int16_t>(y_), static_cast<int16_t>(width_),
                  static_cast<int16_t>(height_)};
}

FXRect FXMDIChild::getNormalRect() const {
    return FXRect{static_cast<int16_t>(normal_pos_[0]), static_cast<int16_t>(normal_pos_[1]),
                  static_cast<int16_t>(normal_pos_[2]), static_cast<int16_t>(normal_pos_[3])};
}

FXRect FXMDIChild::getIconRect() const {
    return FXRect{static_cast<int16_t>(icon_pos_[0]), static_cast<int16_t>(icon_pos_[1]),
                  static_cast<int16_t>(icon_pos_[2]), static_cast<int16_t>(icon_pos_[3])};
}

// A maximised child stays where it is. Otherwise the new place is also written to the rectangle of
// the current state, so a later change of state can return to it.
void FXMDIChild::move(int32_t x, int32_t y) {
    if (isMaximized()) return;
    int32_t* kept = isMinimized() ? icon_pos_ : normal_pos_;
    kept[0] = x;
    kept[1] = y;
    FXWindow::move(x, y);
}

void FXMDIChild::resize(int32_t width, int32_t height) {
    // Cleared before the state tests below, so that they see the child without it when choosing
    // where to record the size.
    options_ &= ~MDI_TOP_MAXIMIZED;
    FXWindow::resize(width, height);
    if (isMinimized()) {
        icon_pos_[2] = width;
        icon_pos_[3] = height;
    } else if (!isMaximized()) {
        normal_pos_[2] = width;
        normal_pos_[3] = height;
    }
}

// Unlike resize(), this raises the size to the minimum, and the raised size is what gets
// remembered.
void FXMDIChild::position(int32_t x, int32_t y, int32_t width, int32_t height) {
    // A call at (0, 0), where maximize() puts the window, keeps the top-maximised state; the bit
    // goes when both coordinates are non-zero.
    if (x != 0 && y != 0) options_ &= ~MDI_TOP_MAXIMIZED;
    width = std::max(width, getMinWidth());
    height = std::max(height, getMinHeight());
    FXWindow::position(x, y, width, height);
    // While maximised nothing is recorded, or the client's size would replace the rectangle that
    // restore() needs.
    int32_t* kept = isMinimized() ? icon_pos_ : isMaximized() ? nullptr : normal_pos_;
    if (!kept) return;
    kept[0] = x;
    kept[1] = y;
    kept[2] = width;
    kept[3] = height;
}

bool FXMDIChild::maximize(bool notify) {
    // One comparison checks that maximising is allowed and that neither maximised bit is set yet.
    if ((options_ & (DECOR_MAXIMIZE | MDI_MAXIMIZED | MDI_TOP_MAXIMIZED)) != DECOR_MAXIMIZE) return false;
    // Chosen before the bits change. A minimised child saves its icon rectangle here and leaves
    // normal_pos_ alone, so a later restore still finds the old normal size.
    int32_t* kept = isMinimized() ? icon_pos_ : normal_pos_;
    kept[0] = x_;
    kept[1] = y_;
    kept[2] = width_;
    kept[3] = height_;
    options_ &= ~MDI_MINIMIZED;
    options_ |= isTopHost() ? MDI_TOP_MAXIMIZED : MDI_MAXIMIZED;
    FXWindow* client = parent_;
    // The base class is called directly, as position() would raise the size to the child's minimum
    // and could exceed the client.
    FXWindow::position(0, 0, client ? client->getWidth() : width_, client ? client->getHeight() : height_);
    recalc();
    // Sent after the geometry is set, so the target sees the child already maximised.
    if (notify) dispatchMessage(this, fxsel(SEL_MAXIMIZE, 0), nullptr);
    return true;
}

bool FXMDIChild::minimize(bool notify) {
    if ((options_ & (DECOR_MINIMIZE | MDI_MINIMIZED)) != DECOR_MINIMIZE) return false;
    // A maximised child's present size is not its normal one and must not overwrite it.
    if (!isMaximized()) {
        normal_pos_[0] = x_;
        normal_pos_[1] = y_;
        normal_pos_[2] = width_;
        normal_pos_[3] = height_;
    }
    // Swaps any other state for the minimised one. This has to precede getDefaultHeight(), whose
    // answer is different for a minimised child.
    options_ = (options_ & ~kMDIStates) | MDI_MINIMIZED;
    // Of the icon rectangle only the position is used; the size is worked out afresh.
    FXWindow::position(icon_pos_[0], icon_pos_[1], getDefaultWidth(), getDefaultHeight(0));
    recalc();
    if (notify) dispatchMessage(this, fxsel(SEL_MINIMIZE, 0), nullptr);
    return true;
}

bool FXMDIChild::restore(bool notify) {
    // Refuses when the child is already normal, or when it may be neither minimised nor maximised.
    if (!(options_ & (DECOR_MINIMIZE | DECOR_MAXIMIZE)) || !(options_ & kMDIStates)) return false;
    // Remembers where the user left the icon, so the next minimize() puts it back there.
    if (isMinimized()) {
        icon_pos_[0] = x_;
        icon_pos_[1] = y_;
        icon_pos_[2] = width_;
        icon_pos_[3] = height_;
    }
    options_ &= ~kMDIStates;
    // Here the notice goes out before the window moves. The state bits are already clear, so a
    // move() or resize() made by the handler lands in normal_pos_ and is applied by the next line.
    if (notify) dispatchMessage(this, fxsel(SEL_RESTORE, 0), nullptr);
    FXWindow::position(normal_pos_[0], normal_pos_[1], normal_pos_[2], normal_pos_[3]);
    recalc();
    return true;
}

// Decides which title buttons are visible. With MDI_MAXIMIZED set, or without a title, all five
// are hidden. The show array must keep the order of the buttons array.
void FXMDIChild::updateButtons() {
    FXWindow* buttons[] = {windowbtn_, minimizebtn_, restorebtn_, maximizebtn_, deletebtn_};
    bool show[5] = {};
    if (!(options_ & MDI_MAXIMIZED) && (options_ & DECOR_TITLE)) {
        const bool top = isTopMaximized();
        show[0] = (options_ & DECOR_MENU) != 0;
        show[1] = (options_ & DECOR_MINIMIZE) && !isMinimized();
        // Restore takes the place of the button that would do nothing: a minimised child with all
        // decorations shows restore, maximise and delete, a top-maximised one minimise, restore
        // and delete.
        show[2] = (options_ & (DECOR_MINIMIZE | DECOR_MAXIMIZE)) && (isMinimized() || top);
        show[3] = (options_ & DECOR_MAXIMIZE) && !top;
        show[4] = (options_ & DECOR_CLOSE) != 0;
    }
    for (int i = 0; i < 5; ++i) {
        if (!buttons[i]) continue;
        if (show[i])
            buttons[i]->show();
        else
            buttons[i]->hide();
    }
}

// An unchanged title returns early and costs no repaint.
void FXMDIChild::setTitle(const FXWString& title) {
    if (title == title_) return;
    title_ = title;
    invalidateWhole();
}

// A null font is a fatal error. A new one needs a fresh layout as well as a repaint, because the
// title height follows the font.
void FXMDIChild::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    recalc();
    invalidateWhole();
}

// The colour setters repaint without a new layout, since no measurement depends on a colour.
void FXMDIChild::setBaseColor(FXColor colour) {
    base_color_ = colour;
    invalidateWhole();
}
void FXMDIChild::setHiliteColor(FXColor colour) {
    hilite_color_ = colour;
    invalidateWhole();
}
void FXMDIChild::setShadowColor(FXColor colour) {
    shadow_color_ = colour;
    invalidateWhole();
}
void FXMDIChild::setBorderColor(FXColor colour) {
    border_color_ = colour;
    invalidateWhole();
}
void FXMDIChild::setTitleColor(FXColor colour) {
    title_color_ = colour;
    invalidateWhole();
}
void FXMDIChild::setTitleBackColor(FXColor colour) {
    title_back_color_ = colour;
    invalidateWhole();
}

// The icon and the menu are kept by the window button, not by the child; without that button the
// getters answer null and the setters do nothing.
FXIcon* FXMDIChild::getWindowIcon() const { return windowbtn_ ? windowbtn_->getIcon() : nullptr; }
void FXMDIChild::setWindowIcon(FXIcon* icon) {
    if (windowbtn_) windowbtn_->setIcon(icon);
}
FXPopup* FXMDIChild::getWindowMenu() const { return windowbtn_ ? windowbtn_->getMenu() : nullptr; }
void FXMDIChild::setWindowMenu(FXPopup* menu) {
    if (windowbtn_) windowbtn_->setMenu(menu);
}

// Replaces the whole word, state bits included, so a caller changing one decoration should start
// from the present options. The remembered rectangles are not touched.
void FXMDIChild::setOptions(uint32_t options) {
    if (options == options_) return;
    options_ = options;
    updateButtons();
    recalc();
}

// Takes the place wanted for the content and works back to the frame: with a border of 5 and a
// title of 22, (100, 100) moves the frame to (95, 73). Results below zero become zero. Ignored
// while maximised or minimised.
void FXMDIChild::moveContentTo(int32_t x, int32_t y) {
    if (options_ & (MDI_MAXIMIZED | MDI_MINIMIZED)) return;
    const int32_t title = (options_ & DECOR_TITLE) ? frameTitleHeight() : 0;
    move(std::max(0, x - border_), std::max(0, y - border_ - title));
}

// The opposite of measuring the inside: a content of 300 by 200 with a border of 5 and a title of
// 22 needs a frame of 310 by 232.
void FXMDIChild::resizeContentTo(int32_t width, int32_t height) {
    if (options_ & (MDI_MAXIMIZED | MDI_MINIMIZED)) return;
    const int32_t title = (options_ & DECOR_TITLE) ? frameTitleHeight() : 0;
    resize(width + 2 * border_, height + title + 2 * border_);
}

// Goes through position(), so the minimum frame size applies here although it does not in
// resizeContentTo().
void FXMDIChild::positionContent(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (options_ & (MDI_MAXIMIZED | MDI_MINIMIZED)) return;
    const int32_t title = (options_ & DECOR_TITLE) ? frameTitleHeight() : 0;
    position(std::max(0, x - border_), std::max(0, y - border_ - title), width + 2 * border_,
             height + title + 2 * border_);
}

// Grows the width and height in place and leaves x and y alone; for a maximised or minimised child
// the rectangle comes back unchanged.
void FXMDIChild::addFrameSize(FXRect& rect) {
    if (options_ & (MDI_MAXIMIZED | MDI_MINIMIZED)) return;
    const int32_t title = (options_ & DECOR_TITLE) ? frameTitleHeight() : 0;
    rect.w = static_cast<int16_t>(rect.w + 2 * border_);
    rect.h = static_cast<int16_t>(rect.h + title + 2 * border_);
}

// The animation comes first because it needs the old rectangle, which maximize() replaces. The
// command counts as handled even if maximize() refuses.
long FXMDIChild::onCmdMaximize(FXObject*, FXSelector, void*) {
    FXWindow* client = parent_;
    animate(currentRect(), FXRect{0, 0, static_cast<int16_t>(client ? client->getWidth() : width_),
                                  static_cast<int16_t>(client ? client->getHeight() : height_)});
    maximize(true);
    return 1;
}

long FXMDIChild::onCmdMinimize(FXObject*, FXSelector, void*) {
    animate(currentRect(), FXRect{static_cast<int16_t>(icon_pos_[0]), static_cast<int16_t>(icon_pos_[1]),
                                  static_cast<int16_t>(getDefaultWidth()), static_cast<int16_t>(getDefaultHeight(0))});
    minimize(true);
    return 1;
}

long FXMDIChild::onCmdRestore(FXObject*, FXSelector, void*) {
    animate(currentRect(), getNormalRect());
    restore(true);
    return 1;
}

// A zero answer to SEL_CLOSE stops the closing here. After the second message the child may
// already be freed, so no member may be used below it.
long FXMDIChild::onCmdClose(FXObject*, FXSelector, void*) {
    if (!dispatchMessage(this, fxsel(SEL_CLOSE, 0), nullptr)) return 0;
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_DELETE), nullptr);
    return 1;
}

long FXMDIChild::onCmdDelete(FXObject*, FXSelector, void*) {
    // Shrinks towards the centre: a child at (100, 50) of 300 by 200 ends at the point (250, 150).
    animate(currentRect(), FXRect{static_cast<int16_t>(x_ + width_ / 2), static_cast<int16_t>(y_ + height_ / 2), 0, 0});
    // The null data tells onDelete() to free the object, so nothing after this may touch the
    // child.
    dispatchMessage(this, fxsel(SEL_DELETE, 0), nullptr);
    return 1;
}

// Without a target the child may close; with one, a zero answer is a veto. The message type is
// passed on as received, so the target can tell SEL_CLOSE from SEL_CLOSEDOCUMENT, which arrives
// through onCloseQuery().
long FXMDIChild::onClose(FXObject*, FXSelector selector, void* data) {
    if (target_ && !target_->dispatchMessage(this, fxsel(fxseltype(selector), message_), data)) return 0;
    return 1;
}

long FXMDIChild::onCloseQuery(FXObject* sender, FXSelector selector, void* data) {
    return onClose(sender, selector, data);
}

long FXMDIChild::onDelete(FXObject*, FXSelector, void* data) {
    FXApp* app = getApp();
    // A successor must be visible and, when there is an application, allowed to receive input at
    // present.
    auto takes_input = [&](FXMDIChild* child) { return child->shown() && (!app || app->allowsInput(child)); };
    // Looks through the later children first, then through the earlier ones from the nearest back.
    FXMDIChild* next = mdinext_;
    while (next && !takes_input(next)) next = next->mdinext_;
    if (!next) {
        next = mdiprev_;
        while (next && !takes_input(next)) next = next->mdiprev_;
    }
    // Focus moves on while this child is still whole and linked. With no successor the client gets
    // SEL_CHANGED with null data, where onFocusIn() sends the child itself.
    if (next)
        next->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), nullptr);
    else if (FXMDIClient* client = getClient())
        client->dispatchMessage(this, fxsel(SEL_CHANGED, 0), nullptr);
    // The target hears of the deletion before the window is destroyed, while the child can still
    // be used.
    if (target_) target_->dispatchMessage(this, fxsel(SEL_DELETE, message_), nullptr);
    destroy();
    // Non-null data leaves the object alive after destroy(), for the sender to dispose of; null
    // data frees it here.
    if (!data) delete this;
    return 1;
}

// This and the next two handlers pass the notice to the target under the child's own message
// number, and answer 1 only if the target handled it.
long FXMDIChild::onMinimized(FXObject*, FXSelector, void* data) {
    return target_ && target_->dispatchMessage(this, fxsel(SEL_MINIMIZE, message_), data) ? 1 : 0;
}

long FXMDIChild::onRestored(FXObject*, FXSelector, void* data) {
    return target_ && target_->dispatchMessage(this, fxsel(SEL_RESTORE, message_), data) ? 1 : 0;
}

long FXMDIChild::onMaximized(FXObject*, FXSelector, void* data) {
    return target_ && target_->dispatchMessage(this, fxsel(SEL_MAXIMIZE, message_), data) ? 1 : 0;
}

// A second notice to an active child does nothing. The target is told before FLAG_ACTIVE is set,
// so during its handler the child still counts as inactive.
long FXMDIChild::onSelected(FXObject*, FXSelector, void* data) {
    if (isActive()) return 1;
    if (target_) target_->dispatchMessage(this, fxsel(SEL_SELECTED, message_), data);
    // The window button follows the title: the title background when active with focus, the shadow
    // colour when active without it.
    if (windowbtn_) windowbtn_->setBackColor(hasFocus() ? title_back_color_ : shadow_color_);
    flags_ |= FLAG_ACTIVE;
    recalc();
    invalidateWhole();
    return 1;
}

// Mirrors onSelected(): the target is told while the child still counts as active, then the window
// button returns to the plain background.
long FXMDIChild::onDeselected(FXObject*, FXSelector, void* data) {
    if (!isActive()) return 1;
    if (target_) target_->dispatchMessage(this, fxsel(SEL_DESELECTED, message_), data);
    if (windowbtn_) windowbtn_->setBackColor(back_color_);
    flags_ &= ~FLAG_ACTIVE;
    recalc();
    invalidateWhole();
    return 1;
}

void FXMDIChild::repaintTitle() {
    FXApp* app = getApp();
    FXTheme* theme = app ? app->getTheme() : nullptr;
    // Repaints the buttons only for a theme that asks for it; the window button is not among them,
    // as the focus handlers set its colour themselves.
    if (theme && theme->wantsHoverRepaint(nullptr))
        for (FXWindow* button : {static_cast<FXWindow*>(deletebtn_), static_cast<FXWindow*>(minimizebtn_),
                                 static_cast<FXWindow*>(maximizebtn_), static_cast<FXWindow*>(restorebtn_)})
            if (button) button->invalidateWhole();
}

long FXMDIChild::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onFocusIn(sender, selector, data);
    repaintTitle();
    if (windowbtn_) windowbtn_->setBackColor(isActive() ? title_back_color_ : back_color_);
    // Tells the client which child gained the focus by passing it as the data.
    if (FXMDIClient* client = getClient()) client->dispatchMessage(this, fxsel(SEL_CHANGED, 0), this);
    // Just the title strip between the side borders needs repainting; a width of 310 with a border
    // of 5 gives a strip of 300.
    invalidate(border_, border_, width_ - 2 * border_, barTitleHeight());
    return 1;
}

long FXMDIChild::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onFocusOut(sender, selector, data);
    repaintTitle();
    // Losing focus does not make the child inactive, so an active one turns to the shadow colour
    // and keeps its flag.
    if (windowbtn_) windowbtn_->setBackColor(isActive() ? shadow_color_ : back_color_);
    invalidate(border_, border_, width_ - 2 * border_, barTitleHeight());
    return 1;
}

// Offers the focus inwards first. Content that can hold it gets the message and ends the search
// whatever it answers; a composite that cannot is asked too, but must answer non-zero. Failing
// both, the child takes it itself.
long FXMDIChild::onFocusSelf(FXObject* sender, FXSelector selector, void* data) {
    FXWindow* content = contentWindow();
    if (content && content->isEnabled() && content->canFocus()) {
        content->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        return 1;
    }
    if (content && content->isComposite() && content->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data))
        return 1;
    return FXWindow::onFocusSelf(sender, selector, data);
}

// The data must point to an FXWString; null is a fatal error.
long FXMDIChild::onCmdSetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    setTitle(*static_cast<const FXWString*>(data));
    return 1;
}

// Opens the menu by asking the window button to post it; the answer is 0 when there is no button.
long FXMDIChild::onCmdWindowMenu(FXObject*, FXSelector, void*) {
    return windowbtn_ ? windowbtn_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr) : 0;
}

// In the update handlers the sender is the control that asks, and it receives the enable or
// disable command.
long FXMDIChild::onUpdMaximize(FXObject* sender, FXSelector, void*) {
    mdi_enable(sender, this, (options_ & DECOR_MAXIMIZE) && !isMaximized());
    return 1;
}

long FXMDIChild::onUpdMinimize(FXObject* sender, FXSelector, void*) {
    // A top-maximised child keeps this enabled even without DECOR_MINIMIZE.
    mdi_enable(sender, this, ((options_ & DECOR_MINIMIZE) && !isMinimized()) || isTopMaximized());
    return 1;
}

long FXMDIChild::onUpdRestore(FXObject* sender, FXSelector, void*) {
    mdi_enable(sender, this, isMinimized() || isMaximized());
    return 1;
}

long FXMDIChild::onUpdClose(FXObject* sender, FXSelector, void*) {
    mdi_enable(sender, this, (options_ & DECOR_CLOSE) != 0);
    return 1;
}

long FXMDIChild::onUpdWindow(FXObject* sender, FXSelector, void*) {
    mdi_enable(sender, this, (options_ & DECOR_MENU) != 0);
    return 1;
}

// Serves a control outside the child, hidden unless the child is maximised.
long FXMDIChild::onUpdMenuWindow(FXObject* sender, FXSelector, void*) {
    if (!isMaximized()) {
        mdi_show(sender, this, false);
        return 1;
    }
    mdi_enable(sender, this, true);
    mdi_show(sender, this, true);
    // The control borrows this child's menu and icon on each update, so it follows whichever
    // maximised child answers it.
    if (auto* button = dynamic_cast<FXMDIWindowButton*>(sender)) {
        button->setMenu(getWindowMenu());
        button->setIcon(getWindowIcon());
    }
    return 1;
}

// One handler for the minimise and restore entries, since both are of use in the same state: shown
// and enabled while maximised, hidden otherwise.
long FXMDIChild::onUpdMenuMinimizeRestore(FXObject* sender, FXSelector, void*) {
    if (isMaximized()) {
        mdi_show(sender, this, true);
        mdi_enable(sender, this, true);
    } else {
        mdi_show(sender, this, false);
    }
    return 1;
}

// Depends on the maximised state alone; unlike onUpdClose(), it does not look at DECOR_CLOSE.
long FXMDIChild::onUpdMenuClose(FXObject* sender, FXSelector, void*) {
    if (isMaximized()) {
        mdi_enable(sender, this, true);
        mdi_show(sender, this, true);
    } else {
        mdi_show(sender, this, false);
    }
    return 1;
}
