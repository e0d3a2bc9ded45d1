// The search and replace dialogs: their layout, their answers, the search
// mode, and the history kept in the application's settings.
#include "widgets/replace_dialog.h"

#include <iterator>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "toolkit/stream.h"
#include "widgets/arrow_button.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/radio_button.h"
#include "widgets/separator.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace {

using R = FXReplaceDialog;

// Pins the message ids, so the build stops if an inserted id shifts them. The mode range runs from
// 77 to 85, one below ID_LAST.
static_assert(R::ID_NEXT == 67 && R::ID_ALL == 73 && R::ID_MODE == 77 && R::ID_LAST == 86);

// Both ends of a range belong to it, hence ID_LAST - 1. Enter in either entry arrives as a command
// under that entry's id and is answered like the accept button. The search dialog adds no rows of
// its own and relies on these.
const FXMapEntry kReplaceDialogMap[] = {
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_ACCEPT, &R::onCmdAccept),
    fxMapRow(SEL_COMMAND, R::ID_SEARCH_TEXT, &R::onCmdAccept),
    fxMapRow(SEL_COMMAND, R::ID_REPLACE_TEXT, &R::onCmdAccept),
    fxMapRow(SEL_COMMAND, R::ID_ALL, &R::onCmdAll),
    fxMapRange(SEL_COMMAND, R::ID_NEXT, R::ID_PREV, &R::onCmdNext),
    fxMapRow(SEL_COMMAND, R::ID_DIR, &R::onCmdDir),
    fxMapRow(SEL_UPDATE, R::ID_DIR, &R::onUpdDir),
    fxMapRange(SEL_COMMAND, R::ID_MODE, R::ID_LAST - 1, &R::onCmdMode),
    fxMapRange(SEL_UPDATE, R::ID_MODE, R::ID_LAST - 1, &R::onUpdMode),
    fxMapRow(SEL_KEYPRESS, R::ID_SEARCH_TEXT, &R::onSearchKey),
    fxMapRow(SEL_KEYPRESS, R::ID_REPLACE_TEXT, &R::onReplaceKey),
    fxMapRange(SEL_COMMAND, R::ID_SEARCH_UP, R::ID_SEARCH_DN, &R::onCmdSearchHist),
    fxMapRange(SEL_COMMAND, R::ID_REPLACE_UP, R::ID_REPLACE_DN, &R::onCmdReplaceHist),
};

constexpr int32_t kReplacePad = 10;
constexpr int32_t kReplaceSpacing = 10;
constexpr int32_t kSearchColumns = 26;
constexpr int32_t kHistoryArrowWidth = 16;
constexpr int32_t kHistoryArrowSize = 3;
constexpr uint32_t kHistoryArrowStyle = ARROW_REPEAT | FRAME_THICK_RAISED | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH;
constexpr uint32_t kModeButtonStyle = ICON_BEFORE_TEXT | LAYOUT_CENTER_X;

// "S", "R" or "M" and the entry's letter.
FXWString history_key(char16_t kind, int32_t index) {
    // Index 0 gives the letter A, so ('S', 0) becomes "SA" and ('R', 2) becomes "RC". The index
    // must stay within the history size for the letters to hold.
    const char16_t key[] = {kind, static_cast<char16_t>(u'A' + index), 0};
    return FXWString(key);
}

bool is_up_key(uint32_t code) { return code == FX_KEYSYM_UP || code == FX_KEYSYM_KP_UP; }
bool is_down_key(uint32_t code) { return code == FX_KEYSYM_DOWN || code == FX_KEYSYM_KP_DOWN; }

// An entry box: the sunken frame around the entry and its two history
// arrows, one above the other.
FXTextField* make_history_entry(FXComposite* parent, FXReplaceDialog* dialog, uint32_t entry_id, uint32_t up_id,
                                uint32_t down_id, FXHorizontalFrame** box) {
    *box = new FXHorizontalFrame(parent, FRAME_THICK_SUNKEN | LAYOUT_FILL_X | LAYOUT_CENTER_Y);
    // The entry and both arrows send to the dialog under the ids passed in, so one helper serves
    // the search and the replacement box. The frame goes back through box because the search
    // dialog has to hide it as a whole.
    auto* entry = new FXTextField(*box, kSearchColumns, dialog, entry_id,
                                  TEXTFIELD_ENTER_ONLY | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 4, 4, 4, 4);
    auto* arrows = new FXVerticalFrame(*box, LAYOUT_FILL_Y | LAYOUT_RIGHT);
    for (const auto& [id, direction] : {std::pair{up_id, ARROW_UP}, std::pair{down_id, ARROW_DOWN}}) {
        auto* arrow = new FXArrowButton(arrows, dialog, id, kHistoryArrowStyle | direction, 0, 0, kHistoryArrowWidth,
                                        0, 1, 1, 1, 1);
        arrow->setArrowSize(kHistoryArrowSize);
    }
    return entry;
}

}  // namespace

// Both dialogs use this one settings section, so searches made in either appear in the other's
// history.
const char16_t FXReplaceDialog::kHistorySection[] = u"SearchReplace";

FX_CLASS_RECORD(FXReplaceDialog, FXDialogBox, kReplaceDialogMap, std::size(kReplaceDialogMap))
FX_CLASS_RECORD(FXSearchDialog, FXReplaceDialog, nullptr, 0)

FXReplaceDialog::FXReplaceDialog() = default;

FXReplaceDialog::FXReplaceDialog(FXWindow* owner, const FXWString& caption, FXIcon* icon, uint32_t options,
                                 int32_t x, int32_t y, int32_t w, int32_t h)
    : FXDialogBox(owner, caption, options | DECOR_TITLE | DECOR_BORDER | DECOR_RESIZE, x, y, w, h, kReplacePad,
                  kReplacePad, kReplacePad, kReplacePad, kReplaceSpacing, kReplaceSpacing) {
    // Children docked to the bottom are placed in the order they are made: the button row at the
    // edge, the separator above it, then the body. Reordering these blocks changes the layout.
    auto* buttons = new FXHorizontalFrame(
        this, uint32_t{PACK_UNIFORM_WIDTH} | PACK_UNIFORM_HEIGHT | LAYOUT_FILL_X | LAYOUT_SIDE_BOTTOM, 0, 0, 0, 0, 0,
        0, 0, 0, 4, 4);
    accept_button_ = new FXButton(buttons, FXWString(u"&Replace"), nullptr, this, ID_ACCEPT,
                                  BUTTON_INITIAL | BUTTON_DEFAULT | FRAME_THICK_RAISED | LAYOUT_FILL_Y | LAYOUT_RIGHT,
                                  0, 0, 0, 0, 12, 12, 2, 2);
    every_button_ = new FXButton(buttons, FXWString(u"Replace &All"), nullptr, this, ID_ALL,
                                 FRAME_THICK_RAISED | LAYOUT_CENTER_Y | LAYOUT_RIGHT, 0, 0, 0, 0, 6, 6, 2, 2);
    cancel_button_ = new FXButton(buttons, FXWString(u"&Cancel"), nullptr, this, ID_CANCEL,
                                  FRAME_THICK_RAISED | LAYOUT_FILL_Y | LAYOUT_RIGHT, 0, 0, 0, 0, 12, 12, 2, 2);
    auto* steps = new FXHorizontalFrame(buttons, LAYOUT_FILL_Y | LAYOUT_RIGHT, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* previous = new FXArrowButton(steps, this, ID_PREV, ARROW_LEFT | FRAME_THICK_RAISED | LAYOUT_FILL_Y, 0, 0,
                                       0, 0, 12, 12, 2, 2);
    // The modifier sits in the upper 16 bits and the key in the lower ones: Control+B steps back
    // and Control+F steps forward.
    previous->addHotKey(FX_KEY_CONTROL << 16 | u'b');
    auto* next = new FXArrowButton(steps, this, ID_NEXT, ARROW_RIGHT | FRAME_THICK_RAISED | LAYOUT_FILL_Y, 0, 0, 0,
                                   0, 12, 12, 2, 2);
    next->addHotKey(FX_KEY_CONTROL << 16 | u'f');

    new FXHorizontalSeparator(this, SEPARATOR_GROOVE | LAYOUT_FILL_X | LAYOUT_SIDE_BOTTOM);

    auto* body = new FXHorizontalFrame(this, LAYOUT_FILL_X | LAYOUT_CENTER_Y | LAYOUT_SIDE_BOTTOM, 0, 0, 0, 0, 0, 0,
                                       0, 0, 10, 10);
    new FXLabel(body, FXWString(), icon, ICON_BEFORE_TEXT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    auto* column = new FXVerticalFrame(body, LAYOUT_FILL_X | LAYOUT_CENTER_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    search_label_ =
        new FXLabel(column, FXWString(u"&Search for:"), nullptr, ICON_BEFORE_TEXT | JUSTIFY_LEFT | LAYOUT_FILL_X);
    search_text_ = make_history_entry(column, this, ID_SEARCH_TEXT, ID_SEARCH_UP, ID_SEARCH_DN, &search_box_);
    replace_label_ =
        new FXLabel(column, FXWString(u"Replace &with:"), nullptr, ICON_BEFORE_TEXT | JUSTIFY_LEFT | LAYOUT_FILL_X);
    replace_text_ = make_history_entry(column, this, ID_REPLACE_TEXT, ID_REPLACE_UP, ID_REPLACE_DN, &replace_box_);
    auto* modes = new FXHorizontalFrame(column, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    // Each radio button's id is ID_MODE plus its search mode, which lets onCmdMode and onUpdMode
    // recover the mode by subtraction instead of a table.
    new FXRadioButton(modes, FXWString(u"Ex&act"), this, ID_MODE + SEARCH_EXACT, kModeButtonStyle, 0, 0, 0, 0, 2, 2,
                      2, 2);
    new FXRadioButton(modes, FXWString(u"&Ignore Case"), this, ID_MODE + SEARCH_IGNORECASE, kModeButtonStyle, 0, 0,
                      0, 0, 2, 2, 2, 2);
    new FXRadioButton(modes, FXWString(u"E&xpression"), this, ID_MODE + SEARCH_REGEX, kModeButtonStyle, 0, 0, 0, 0,
                      2, 2, 2, 2);
    new FXCheckButton(modes, FXWString(u"&Backward"), this, ID_DIR, kModeButtonStyle, 0, 0, 0, 0, 2, 2, 2, 2);
    search_mode_ = 0;
    history_index_ = 0;
}

FXReplaceDialog::~FXReplaceDialog() = default;

// The order of objects here must match load() exactly. The history position is not written, as
// execute() resets it.
void FXReplaceDialog::save(FXStream& store) const {
    FXDialogBox::save(store);
    store.saveObject(search_label_);
    store.saveObject(search_text_);
    store.saveObject(search_box_);
    store.saveObject(replace_label_);
    store.saveObject(replace_text_);
    store.saveObject(replace_box_);
    store.saveObject(accept_button_);
    store.saveObject(cancel_button_);
    store.saveObject(every_button_);
    store.save(search_mode_);
}

void FXReplaceDialog::load(FXStream& store) {
    FXDialogBox::load(store);
    store.loadObject(search_label_);
    store.loadObject(search_text_);
    store.loadObject(search_box_);
    store.loadObject(replace_label_);
    store.loadObject(replace_text_);
    store.loadObject(replace_box_);
    store.loadObject(accept_button_);
    store.loadObject(cancel_button_);
    store.loadObject(every_button_);
    store.load(search_mode_);
}

// Runs the dialog modally from create() to destroy() and returns the code the modal loop ended
// with, or ANSWER_CANCEL without an application. The entries keep whatever text was set
// beforehand.
int32_t FXReplaceDialog::execute(uint32_t placement) {
    create();
    search_text_->setFocus();
    showPlaced(placement);
    // Zero stands for no history entry, so the first Up after opening shows the newest search.
    history_index_ = 0;
    const int32_t code = app_ ? app_->runModalForWindow(this) : ANSWER_CANCEL;
    destroy();
    return code;
}

FXWString FXReplaceDialog::getSearchText() const { return search_text_->getText(); }

void FXReplaceDialog::setSearchText(const FXWString& text) { search_text_->setText(text); }

FXWString FXReplaceDialog::getReplaceText() const { return replace_text_->getText(); }

void FXReplaceDialog::setReplaceText(const FXWString& text) { replace_text_->setText(text); }

// Answers.

long FXReplaceDialog::onCmdAccept(FXObject* sender, FXSelector, void* data) {
    // The history is written before the base class ends the dialog. The selector is rebuilt with
    // ID_ACCEPT because the command may have come from a text entry under its own id.
    appendHistory();
    return FXDialogBox::onCmdAccept(sender, fxsel(SEL_COMMAND, ID_ACCEPT), data);
}

// Works like accepting but ends the modal loop with ANSWER_ALL, by which the caller tells
// replacing everything from a single replacement.
long FXReplaceDialog::onCmdAll(FXObject*, FXSelector, void*) {
    appendHistory();
    if (app_) app_->stopModal(this, ANSWER_ALL);
    hide();
    return 1;
}

// The dialog stays up: the caller acts and runs it again.
long FXReplaceDialog::onCmdNext(FXObject*, FXSelector selector, void*) {
    // The direction is set before appendHistory(), which stores search_mode_ along with the texts.
    if (fxselid(selector) == ID_PREV)
        search_mode_ |= SEARCH_BACKWARD;
    else
        search_mode_ &= ~SEARCH_BACKWARD;
    appendHistory();
    if (app_) app_->stopModal(this, ANSWER_NEXT);
    return 1;
}

// Flips the bit without looking at the check button's own state; onUpdDir then sets the button
// from search_mode_, which is the one place the direction is kept.
long FXReplaceDialog::onCmdDir(FXObject*, FXSelector, void*) {
    search_mode_ ^= SEARCH_BACKWARD;
    return 1;
}

long FXReplaceDialog::onUpdDir(FXObject* sender, FXSelector, void*) {
    if (sender)
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, (search_mode_ & SEARCH_BACKWARD) ? ID_CHECK : ID_UNCHECK),
                                nullptr);
    return 1;
}

long FXReplaceDialog::onCmdMode(FXObject*, FXSelector selector, void*) {
    // Replaces the compare mode but carries the direction bit over. An id of 77 gives mode 0, plus
    // SEARCH_BACKWARD if it was set.
    search_mode_ = (fxselid(selector) - ID_MODE) | (search_mode_ & SEARCH_BACKWARD);
    return 1;
}

long FXReplaceDialog::onUpdMode(FXObject* sender, FXSelector selector, void*) {
    // The direction bit is masked off first, or no radio button would match during a backward
    // search. ID_CHECK and ID_UNCHECK only set the button's state and send no command back, so
    // this cannot loop. It also makes the buttons follow a mode recalled from the history.
    const bool on = fxselid(selector) == ID_MODE + (search_mode_ & SEARCH_COMPARE_MASK);
    if (sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, on ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

// Up and Down in the entries browse the history.

long FXReplaceDialog::onSearchKey(FXObject*, FXSelector, void* data) {
    // Up and Down are turned into the commands of the arrow buttons, so both ways share one
    // handler. Other keys return 0, which leaves them unhandled here.
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    if (is_up_key(event->code)) return onCmdSearchHist(this, fxsel(SEL_COMMAND, ID_SEARCH_UP), nullptr);
    if (is_down_key(event->code)) return onCmdSearchHist(this, fxsel(SEL_COMMAND, ID_SEARCH_DN), nullptr);
    return 0;
}

long FXReplaceDialog::onReplaceKey(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 0;
    if (is_up_key(event->code)) return onCmdReplaceHist(this, fxsel(SEL_COMMAND, ID_REPLACE_UP), nullptr);
    if (is_down_key(event->code)) return onCmdReplaceHist(this, fxsel(SEL_COMMAND, ID_REPLACE_DN), nullptr);
    return 0;
}

// Recalls a whole search: text, replacement and mode. history_index_ counts from 1, so entry
// history_index_ - 1 is read; at 0 both entries are emptied and the mode, direction included, goes
// back to 0.
long FXReplaceDialog::onCmdSearchHist(FXObject*, FXSelector selector, void*) {
    stepHistory(fxselid(selector) == ID_SEARCH_UP);
    if (history_index_ > 0) {
        search_text_->setText(historyText(u'S', history_index_ - 1));
        replace_text_->setText(historyText(u'R', history_index_ - 1));
        FXRegistry* registry = app_ ? app_->getRegistry() : nullptr;
        search_mode_ = registry ? registry->readUnsignedEntry(FXWString(kHistorySection),
                                                              history_key(u'M', history_index_ - 1), 0)
                                : 0;
    } else {
        search_text_->setText(FXWString());
        replace_text_->setText(FXWString());
        search_mode_ = 0;
    }
    return 1;
}

// Moves the same history_index_ as the search entry but changes only the replacement, leaving the
// search text and mode alone. It can therefore pair an old replacement with a new search.
long FXReplaceDialog::onCmdReplaceHist(FXObject*, FXSelector selector, void*) {
    stepHistory(fxselid(selector) == ID_REPLACE_UP);
    replace_text_->setText(history_index_ > 0 ? historyText(u'R', history_index_ - 1) : FXWString());
    return 1;
}

// The history.

FXWString FXReplaceDialog::historyText(char16_t kind, int32_t index) const {
    FXRegistry* registry = app_ ? app_->getRegistry() : nullptr;
    // Gives an empty text for a missing registry or an index out of range, so callers treat both
    // like an entry that was never written.
    if (!registry || index < 0 || index >= kHistorySize) return FXWString();
    const char16_t* text = registry->readStringEntry(FXWString(kHistorySection), history_key(kind, index), u"");
    return FXWString(text ? text : u"");
}

void FXReplaceDialog::stepHistory(bool older) {
    if (older) {
        // Goes back only if the next entry has a search text. With three entries stored, the index
        // climbs 0, 1, 2, 3 and stays at 3, because the text at index 3 is empty. The size test
        // comes first and keeps the lookup in range.
        if (history_index_ < kHistorySize && !historyText(u'S', history_index_).isEmpty()) ++history_index_;
    } else if (history_index_ > 0) {
        --history_index_;
    }
}

// A new search text pushes the entries down one letter, T's falling off.
// An empty entry travels down as empty, so that each letter's search,
// replacement and mode stay one search's.
void FXReplaceDialog::appendHistory() {
    FXWString search = getSearchText();
    FXRegistry* registry = app_ ? app_->getRegistry() : nullptr;
    // An empty search is not recorded, since an empty search text marks the end of the history for
    // stepHistory().
    if (search.isEmpty() || !registry) return;
    const FXWString section(kHistorySection);
    // Repeating the newest search does not shift anything; only its replacement and mode are
    // refreshed below. Older entries are not compared, so searching again for one of them stores
    // it a second time.
    if (search != historyText(u'S', 0)) {
        // Runs from the oldest entry to the newest, so each is copied before it is overwritten.
        // With A = "foo" and B = "bar", a search for "baz" first copies "bar" to C and then "foo"
        // to B, leaving A free. Going upwards would spread "foo" over every letter.
        for (int32_t index = kHistorySize - 2; index >= 0; --index) {
            for (char16_t kind : {u'S', u'R', u'M'}) {
                // The mode is moved as text like the other two kinds, although it is written and
                // recalled as an unsigned number.
                FXWString text = historyText(kind, index);
                if (text.isEmpty())
                    registry->deleteEntry(section, history_key(kind, index + 1));
                else
                    registry->writeStringEntry(section, history_key(kind, index + 1), text.getTerminatedBuffer());
            }
        }
    }
    registry->writeStringEntry(section, history_key(u'S', 0), search.getTerminatedBuffer());
    FXWString replacement = getReplaceText();
    registry->writeStringEntry(section, history_key(u'R', 0), replacement.getTerminatedBuffer());
    registry->writeUnsignedEntry(section, history_key(u'M', 0), search_mode_);
}

// The search dialog.

FXSearchDialog::FXSearchDialog() = default;

// Builds the full replace dialog and hides what a plain search does not need. The widgets must
// stay in existence, because the inherited history code still reads and sets the hidden
// replacement entry.
FXSearchDialog::FXSearchDialog(FXWindow* owner, const FXWString& caption, FXIcon* icon, uint32_t options, int32_t x,
                               int32_t y, int32_t w, int32_t h)
    : FXReplaceDialog(owner, caption, icon, options, x, y, w, h) {
    accept_button_->setText(FXWString(u"&Search"));
    every_button_->hide();
    replace_label_->hide();
    replace_box_->hide();
}

FXSearchDialog::~FXSearchDialog() = default;
