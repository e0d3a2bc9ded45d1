// The combo box: its parts, geometry and messages. The field, the button
// and the pane's list each report to the combo box with their own id; it
// turns what they say into the target's SEL_CHANGED and SEL_COMMAND.
#include "widgets/combo_box.h"

#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"
#include "widgets/list.h"
#include "widgets/menu_button.h"
#include "widgets/scroll_area.h"
#include "widgets/text_field.h"

namespace {

using CBox = FXComboBox;

// The id tells who is speaking: 0 is the combo box itself, ID_TEXT the field, ID_LIST the list and
// ID_BUTTON the button. Handlers for the parts often send the message on to id 0, so changes and
// commits leave through onChanged() and onCommand().
const FXMapEntry kComboBoxMap[] = {
    fxMapRow(SEL_COMMAND, 0, &CBox::onCommand),
    fxMapRow(SEL_CHANGED, 0, &CBox::onChanged),
    fxMapRow(SEL_COMMAND, CBox::ID_TEXT, &CBox::onTextCommand),
    fxMapRow(SEL_CHANGED, CBox::ID_TEXT, &CBox::onTextChanged),
    fxMapRow(SEL_UPDATE, CBox::ID_TEXT, &CBox::onUpdFmText),
    fxMapRow(SEL_LEFTBUTTONPRESS, CBox::ID_TEXT, &CBox::onTextButton),
    fxMapRow(SEL_CLICKED, CBox::ID_LIST, &CBox::onListClicked),
    fxMapRow(SEL_CHANGED, CBox::ID_LIST, &CBox::onListChanged),
    fxMapRow(SEL_LEAVE, CBox::ID_LIST, &CBox::onListLeave),
    fxMapRow(SEL_KEYPRESS, CBox::ID_BUTTON, &CBox::onButtonKey),
    fxMapRow(SEL_KEYRELEASE, CBox::ID_BUTTON, &CBox::onButtonKey),
    fxMapRow(SEL_COMMAND, FXWindow::ID_POST, &CBox::onCmdPost),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UNPOST, &CBox::onCmdUnpost),
    fxMapRow(SEL_FOCUS_UP, 0, &CBox::onFocusUp),
    fxMapRow(SEL_FOCUS_DOWN, 0, &CBox::onFocusDown),
    fxMapRow(SEL_FOCUS_SELF, 0, &CBox::onFocusSelf),
    fxMapRange(SEL_COMMAND, FXWindow::ID_SETVALUE, FXWindow::ID_SETSTRINGVALUE, &CBox::onFwdToText),
    fxMapRange(SEL_COMMAND, FXWindow::ID_GETINTVALUE, FXWindow::ID_GETSTRINGVALUE, &CBox::onFwdToText),
};

// In a static combo box the field just shows the choice; a press on it reaches onTextButton() and
// opens or closes the pane.
constexpr uint32_t kComboFieldStatic = TEXTFIELD_READONLY | TEXTFIELD_NO_CLICK;
constexpr uint32_t kComboPaneOptions = FRAME_LINE;
constexpr uint32_t kComboListOptions = LIST_BROWSESELECT | HSCROLLER_NEVER | LAYOUT_FILL_X | LAYOUT_FILL_Y;
constexpr uint32_t kComboButtonOptions = MENUBUTTON_COMPACT | MENUBUTTON_ATTACH_END | FRAME_RAISED;
// The list scrolls only up and down in a static combo box.
constexpr uint32_t kStaticScrollStyle = HSCROLLING_OFF;
constexpr uint32_t kEditableScrollStyle = HSCROLLER_NEVER;

// The text as a message's data: UTF-16 with a terminating zero.
void* combo_text_data(FXWString& text) { return const_cast<char16_t*>(text.getTerminatedBuffer()); }

// Null data counts as empty text. Other data must be UTF-16 with a terminating zero, as
// combo_text_data() supplies.
FXWString combo_text_of(const void* data) {
    return data ? FXWString(static_cast<const char16_t*>(data)) : FXWString();
}

}  // namespace

FX_CLASS_RECORD(FXComboBox, FXPacker, kComboBoxMap, std::size(kComboBoxMap))

FXComboBox::FXComboBox() = default;

// The padding goes to the field, while the packer itself gets zeros, so the geometry has to allow
// for the border alone. The field, list and button all take the combo box as target.
FXComboBox::FXComboBox(FXWindow* parent, int32_t columns, int32_t visibleRows, FXObject* target, uint32_t selector,
                       uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                       int32_t padright, int32_t padtop, int32_t padbottom)
    : FXPacker(parent, options, x, y, w, h, 0, 0, 0, 0, 0, 0) {
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    uint32_t field_options = isStatic() ? kComboFieldStatic : 0;
    if (options_ & COMBOBOX_NOFOCUS) field_options |= TEXTFIELD_NO_FOCUS;
    field_ = new FXTextField(this, columns, this, ID_TEXT, field_options, 0, 0, 0, 0, padleft, padright, padtop,
                             padbottom);
    // The pane must exist before the list, which is its child, and before the button, which posts
    // it.
    pane_ = new FXPopup(this, kComboPaneOptions);
    list_ = new FXList(pane_, visibleRows, this, ID_LIST, kComboListOptions);
    if (isStatic()) list_->setScrollStyle(kStaticScrollStyle);
    button_ = new FXMenuButton(this, FXWString(), nullptr, pane_, kComboButtonOptions, 0, 0, 0, 0, 0, 0, 0, 0);
    button_->setTarget(this);
    button_->setSelector(ID_BUTTON);
    // The button sits border_ inside the box's edge, and the pane's offsets allow for that.
    button_->setXOffset(border_);
    button_->setYOffset(border_);
    // The box does not ask for updates itself; the field's update message is passed on by
    // onUpdFmText() instead.
    flags_ &= ~FLAG_UPDATE;
}

FXComboBox::~FXComboBox() {
    // The list is a child of the pane and goes with it, so it is not deleted separately; both
    // pointers are then cleared.
    delete pane_;
    pane_ = nullptr;
    list_ = nullptr;
}

void FXComboBox::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveObject(field_);
    store.saveObject(button_);
    store.saveObject(list_);
    store.saveObject(pane_);
}

// The objects must be read in the order save() wrote them: field, button, list, pane.
void FXComboBox::load(FXStream& store) {
    FXPacker::load(store);
    store.loadObject(field_);
    store.loadObject(button_);
    store.loadObject(list_);
    store.loadObject(pane_);
}

void FXComboBox::create() {
    FXPacker::create();
    // The pane is created, detached and destroyed by explicit calls beside the packer's own, so a
    // new step in the window's life needs the same pairing.
    pane_->create();
}

void FXComboBox::detach() {
    FXPacker::detach();
    pane_->detach();
}

void FXComboBox::destroy() {
    // The pane goes first, while the window it was made for still exists.
    pane_->destroy();
    FXPacker::destroy();
}

// Geometry: the field takes what the button leaves.

int32_t FXComboBox::getDefaultWidth() {
    const int32_t widest = std::max(field_->getDefaultWidth(), pane_->getDefaultWidth());
    return widest + button_->getDefaultWidth() + 2 * border_;
}

int32_t FXComboBox::getDefaultHeight(int32_t) {
    return std::max(field_->getDefaultHeight(), button_->getDefaultHeight()) + 2 * border_;
}

void FXComboBox::layout() {
    const int32_t button_width = button_->getDefaultWidth();
    // The button keeps its default width and the field absorbs the rest: 150 - 16 - 4 = 130. In a
    // window narrower than button and borders this becomes negative.
    const int32_t field_width = width_ - button_width - 2 * border_;
    const int32_t inner_height = height_ - 2 * border_;
    field_->position(border_, border_, field_width, inner_height);
    button_->position(border_ + field_width, border_, button_width, inner_height);
    // The pane spans the whole combo box, button included, and takes its height from its own
    // contents.
    pane_->resize(width_, pane_->getDefaultHeight());
    flags_ &= ~FLAG_DIRTY;
}

// Focus belongs to the field; onFocusSelf() likewise hands the request over to it.
bool FXComboBox::canFocus() const { return field_->canFocus(); }

void FXComboBox::drawFace(FXDC& dc, const FXRect& rect) {
    // A theme that draws the entry frame replaces the packer's drawing entirely.
    if (FXTheme* theme = getApp()->getTheme(); theme && theme->drawEntryFrame(dc, this)) return;
    FXPacker::draw(dc, rect);
}

void FXComboBox::enable() {
    // Leaves early when nothing changes, which spares the parts and the repaint; disable() does
    // the same.
    if (flags_ & FLAG_ENABLED) return;
    FXPacker::enable();
    field_->enable();
    button_->enable();
    invalidateWhole();
}

void FXComboBox::disable() {
    if (!(flags_ & FLAG_ENABLED)) return;
    FXPacker::disable();
    field_->disable();
    button_->disable();
    invalidateWhole();
}

// Colours and the font are set on field and list together so that the pane matches; the getters
// read the field alone, so setting one part directly would make them disagree.
void FXComboBox::setBackColor(FXColor colour) {
    field_->setBackColor(colour);
    list_->setBackColor(colour);
}

// The field.

void FXComboBox::setText(const FXWString& text) { field_->setText(text); }
FXWString FXComboBox::getText() const { return field_->getText(); }

void FXComboBox::setFont(FXFont* font) {
    // A null font is reported as fatal before either part is given it.
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    field_->setFont(font);
    list_->setFont(font);
    recalc();
}

FXFont* FXComboBox::getFont() const { return field_->getFont(); }

void FXComboBox::setTextColor(FXColor colour) {
    field_->setTextColor(colour);
    list_->setTextColor(colour);
}

FXColor FXComboBox::getTextColor() const { return field_->getTextColor(); }

void FXComboBox::setSelBackColor(FXColor colour) {
    field_->setSelBackColor(colour);
    list_->setSelBackColor(colour);
}

FXColor FXComboBox::getSelBackColor() const { return field_->getSelBackColor(); }

void FXComboBox::setSelTextColor(FXColor colour) {
    field_->setSelTextColor(colour);
    list_->setSelTextColor(colour);
}

FXColor FXComboBox::getSelTextColor() const { return field_->getSelTextColor(); }
FXColor FXComboBox::getBackColor() const { return field_->getBackColor(); }

void FXComboBox::setEditable(bool editable) { field_->setEditable(editable); }
bool FXComboBox::isEditable() const { return field_->isEditable(); }
void FXComboBox::setNumColumns(int32_t columns) { field_->setNumColumns(columns); }
int32_t FXComboBox::getNumColumns() const { return field_->getNumColumns(); }
void FXComboBox::selectAll() { field_->selectAll(); }
void FXComboBox::setHelpText(const FXWString& text) { field_->setHelpText(text); }
const FXWString& FXComboBox::getHelpText() const { return field_->getHelpText(); }
void FXComboBox::setTipText(const FXWString& text) { field_->setTipText(text); }
const FXWString& FXComboBox::getTipText() const { return field_->getTipText(); }

// Bits outside COMBOBOX_MASK are ignored. Any real change sets editability again from isStatic(),
// even if just the insert policy differs, and so overrides an earlier setEditable().
void FXComboBox::setComboStyle(uint32_t bits) {
    const uint32_t options = (options_ & ~COMBOBOX_MASK) | (bits & COMBOBOX_MASK);
    if (options == options_) return;
    options_ = options;
    if (isStatic()) {
        field_->setEditable(false);
        list_->setScrollStyle(kStaticScrollStyle);
    } else {
        field_->setEditable(true);
        list_->setScrollStyle(kEditableScrollStyle);
    }
    // The new style may alter the sizes the parts ask for, so the layout is redone.
    recalc();
}

bool FXComboBox::isPaneShown() const { return pane_->shown(); }

// Messages.

void FXComboBox::commitText(const FXWString& text) {
    FXWString sent(text);
    dispatchMessage(this, fxsel(SEL_COMMAND, 0), combo_text_data(sent));
}

long FXComboBox::onCommand(FXObject*, FXSelector, void* data) {
    if (target_) {
        // The target hears SEL_CHANGED before SEL_COMMAND with the same data, so a handler for
        // changes alone also sees committed values.
        target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), data);
        target_->dispatchMessage(this, fxsel(SEL_COMMAND, message_), data);
    }
    // Read after the target has run, so the cursor lands at the end of whatever text the field
    // holds by then.
    field_->setCursorPos(field_->getText().length());
    return 1;
}

long FXComboBox::onChanged(FXObject*, FXSelector, void* data) {
    if (target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), data);
    return 1;
}

// Puts entered text into the list as the style bits say. Replacing, or inserting before or after,
// needs a current item and does nothing without one; inserting first or last works in an empty
// list too.
void FXComboBox::applyInsertPolicy(const FXWString& text) {
    const int32_t current = list_->getCurrentItem();
    switch (options_ & COMBOBOX_INSERT_MASK) {
        case COMBOBOX_REPLACE:
            if (current >= 0) replaceItem(current, text);
            break;
        case COMBOBOX_INSERT_BEFORE:
            if (current >= 0) insertItem(current, text);
            break;
        case COMBOBOX_INSERT_AFTER:
            // With item 2 current the text becomes item 3, and after the last item this is the
            // same as appending.
            if (current >= 0) insertItem(current + 1, text);
            break;
        case COMBOBOX_INSERT_FIRST:
            insertItem(0, text);
            break;
        case COMBOBOX_INSERT_LAST:
            appendItem(text);
            break;
        default:
            break;
    }
}

long FXComboBox::onTextCommand(FXObject*, FXSelector, void* data) {
    // The list is changed before the target is told, so its handler already finds the new entry
    // there.
    if (isEditable()) applyInsertPolicy(combo_text_of(data));
    dispatchMessage(this, fxsel(SEL_COMMAND, 0), data);
    return 1;
}

long FXComboBox::onTextChanged(FXObject*, FXSelector, void* data) {
    dispatchMessage(this, fxsel(SEL_CHANGED, 0), data);
    return 1;
}

long FXComboBox::onUpdFmText(FXObject*, FXSelector, void*) {
    // The target is not asked while the pane is shown, so it cannot change the value under an open
    // list.
    if (!pane_->shown() && target_) return target_->dispatchMessage(this, fxsel(SEL_UPDATE, message_), nullptr);
    return 0;
}

long FXComboBox::onTextButton(FXObject*, FXSelector, void*) {
    // In an editable combo box the press is left to the field, for placing the cursor.
    if (!isStatic()) return 0;
    button_->dispatchMessage(this, fxsel(SEL_COMMAND, pane_->shown() ? ID_UNPOST : ID_POST), nullptr);
    return 1;
}

long FXComboBox::onListClicked(FXObject*, FXSelector, void* data) {
    // The list passes the item's index in the pointer itself, not the address of one.
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    // An index outside the list commits nothing, but the pane is still closed below.
    if (index >= 0 && index < list_->getNumItems()) {
        field_->setText(list_->getItemText(index));
        // Goes straight to the command and past onTextCommand(), so choosing an existing item
        // never triggers the insert policy.
        commitText(field_->getText());
    }
    button_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_UNPOST), nullptr);
    return 1;
}

// Moving through the open list is consumed here and not reported to the target; a click is what
// commits.
long FXComboBox::onListChanged(FXObject*, FXSelector, void*) { return 1; }

long FXComboBox::onListLeave(FXObject* sender, FXSelector selector, void* data) {
    FXPacker::onLeave(sender, selector, data);
    // While the pane is open the button is told of the leave as well, with the original sender.
    if (pane_->shown()) button_->dispatchMessage(sender, fxsel(SEL_LEAVE, 0), data);
    return 1;
}

long FXComboBox::onButtonKey(FXObject* sender, FXSelector selector, void* data) {
    // Keeps the message type but changes the id to 0, so a key arriving at the button is treated
    // as one pressed in the combo box.
    return dispatchMessage(sender, fxsel(fxseltype(selector), 0), data);
}

long FXComboBox::onCmdPost(FXObject*, FXSelector, void* data) {
    // Makes the list open on the item whose text the field shows. An editable combo box keeps the
    // list's current item, as its text need not be in the list.
    if (isStatic()) list_->setCurrentItem(list_->findItem(field_->getText(), -1, SEARCH_WRAP));
    if (!(options_ & COMBOBOX_NOFOCUS)) {
        field_->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
        // The field has the focus while the pane is open, without selected text; onCmdUnpost()
        // selects it all again.
        field_->killSelection();
    }
    return 1;
}

long FXComboBox::onCmdUnpost(FXObject*, FXSelector, void*) {
    // Without the focus the text stays unselected, so closing the pane after the user has moved
    // elsewhere leaves no stray selection.
    if (!(options_ & COMBOBOX_NOFOCUS) && hasFocus()) field_->selectAll();
    return 1;
}

// The index must name an existing item; both callers clamp it and return early on an empty list.
void FXComboBox::stepTo(int32_t index) {
    setCurrentItem(index);
    commitText(list_->getItemText(index));
}

long FXComboBox::onFocusUp(FXObject* sender, FXSelector selector, void* data) {
    if (isStatic()) return FXPacker::onFocusUp(sender, selector, data);
    const int32_t count = list_->getNumItems();
    // Nothing to step to in an empty list.
    if (count == 0) return 1;
    const int32_t current = list_->getCurrentItem();
    // With five items and none current, up starts at 4. From item 3 it goes to 2, and at 0 it
    // stays, committing item 0 again.
    stepTo(current < 0 ? count - 1 : std::max(current - 1, 0));
    return 1;
}

long FXComboBox::onFocusDown(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // A static combo box opens its pane on a plain down key; an editable one needs Control or Alt,
    // because the plain key steps through the items.
    const bool opens = isStatic() || (event && (event->state & (FX_STATE_CONTROL | FX_STATE_ALT)));
    if (opens) {
        if (!pane_->shown()) button_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_POST), nullptr);
        return 1;
    }
    const int32_t count = list_->getNumItems();
    if (count == 0) return 1;
    const int32_t current = list_->getCurrentItem();
    // The mirror of onFocusUp(): no current item starts at 0, and the last item is kept instead of
    // wrapping round to the first.
    stepTo(current < 0 ? 0 : std::min(current + 1, count - 1));
    return 1;
}

long FXComboBox::onFocusSelf(FXObject* sender, FXSelector selector, void* data) {
    return field_->dispatchMessage(sender, selector, data);
}

// Setting and getting values by message goes to the field with the original sender, so a reply
// goes straight to whoever asked. The list's current item is not touched here.
long FXComboBox::onFwdToText(FXObject* sender, FXSelector selector, void* data) {
    return field_->dispatchMessage(sender, selector, data);
}
