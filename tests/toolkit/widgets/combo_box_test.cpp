// The combo box driven as a user drives it: keys and clicks go through the
// application's router, the list opens in its pane and items are clicked
// there.
#include "widgets/combo_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "toolkit/event.h"
#include "toolkit/popup.h"
#include "widgets/list.h"
#include "widgets/menu_button.h"
#include "widgets/text_field.h"

namespace combo_box_test {

// Target drops messages carrying another selector id, so a combo box must be built with this id
// for its messages to be noted.
constexpr uint32_t kId = 7;
// These three are X11 keysym values, the form in which the key helpers take a key.
constexpr int32_t kKeyDown = 0xFF54;
constexpr int32_t kKeyUp = 0xFF52;
constexpr int32_t kKeyReturn = 0xFF0D;

// Each UTF-16 unit is cut down to one char, so the result is faithful for ASCII text only, which
// is all these tests use.
std::string Ascii(const FXWString& text) {
    std::string ascii;
    for (int32_t i = 0; i < text.length(); ++i) ascii += static_cast<char>(text[i]);
    return ascii;
}

// "changed TEXT" and "command TEXT" for what the combo box tells it.
class Target : public FXObject {
public:
    // Every path returns 0, so a message that was noted is still reported as not handled. The
    // tests thus watch the combo box without taking anything from it.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (fxselid(selector) != kId || (type != SEL_CHANGED && type != SEL_COMMAND)) return 0;
        // The data is read as null-terminated UTF-16 and copied into the note, so nothing here
        // depends on the pointer after the call. Null data becomes "(none)" and shows up in a
        // comparison instead of crashing.
        const std::string text = data ? Ascii(FXWString(static_cast<const char16_t*>(data))) : "(none)";
        notes.push_back((type == SEL_CHANGED ? "changed " : "command ") + text);
        return 0;
    }
    // The swap leaves notes empty, so each check sees just what arrived since the previous Take.
    // Calling it and ignoring the result discards earlier messages.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(notes);
        return taken;
    }
    std::vector<std::string> notes;
};

using Notes = std::vector<std::string>;

class ComboBoxTest : public widgettest::ControlFixture {
protected:
    // A combo box at (10, 10), 120 by 24, with a sunken border.
    FXComboBox* Combo(uint32_t options, std::initializer_list<const char16_t*> items = {}) {
        // The fixed place matters to the click points in the tests. With border 1 and a button 15
        // wide, the field covers x 11 to 113 in the shell and the button 114 to 128, so (40, 20)
        // hits the field and (122, 20) the button.
        auto* combo = new FXComboBox(shell, 8, 4, &target, kId, options | FRAME_SUNKEN, 10, 10, 120, 24);
        for (const char16_t* item : items) combo->appendItem(FXWString(item));
        return combo;
    }
    static std::string Text(const FXComboBox* combo) { return Ascii(combo->getText()); }
    // The screen point over an item of the open list.
    static FXPoint ItemPoint(const FXList* list, int32_t index) {
        // Rows are probed downwards at x = 4 until the list reports the wanted item. For an item
        // wholly in view the first hit is its top row, and half an item height more gives its
        // middle.
        for (int16_t y = 0; y < list->getHeight(); ++y) {
            if (list->getItemAt(4, y) != index) continue;
            FXPoint point{4, static_cast<int16_t>(y + list->getItemHeight() / 2)};
            // The conversion is done in place. The list sits inside the pane, so its own
            // coordinates would not do for a click.
            list->localToRoot(point);
            return point;
        }
        // ADD_FAILURE marks the test as failed but lets it run on, since a function returning a
        // value can't use a fatal assertion. The point (0, 0) lies outside the combo box.
        ADD_FAILURE() << "item " << index << " is not in view";
        return FXPoint{0, 0};
    }
    // Focus in the combo box's field.
    void Focus(FXComboBox* combo) {
        // Tests that send keys start here, because the keys have to go to the field; those that
        // only click need just ShowShell.
        ShowShell();
        combo->getTextField()->setFocus();
        RunPending();
    }

    Target target;
};

TEST_F(ComboBoxTest, SetCurrentItemNoneKeepsTypedTextOnlyWhenEditable) {
    FXComboBox* editable = Combo(0, {u"zeros", u"random"});
    FXComboBox* fixed = Combo(COMBOBOX_STATIC, {u"zeros", u"random"});
    for (FXComboBox* combo : {editable, fixed}) {
        combo->setCurrentItem(1);
        EXPECT_EQ(Text(combo), "random");
        // Setting the text leaves the current index at 1, so the call with -1 that follows is a
        // real change and not a repeat.
        combo->setText(FXWString(u"typed"));
        combo->setCurrentItem(-1);
        EXPECT_EQ(combo->getCurrentItem(), -1);
    }
    EXPECT_EQ(Text(editable), "typed");
    EXPECT_EQ(Text(fixed), "");
    // An index already current changes nothing, not even the text.
    fixed->setText(FXWString(u"kept"));
    fixed->setCurrentItem(-1);
    EXPECT_EQ(Text(fixed), "kept");
    // Changes made through the program's own calls send the target nothing; only the user's
    // actions do.
    EXPECT_TRUE(target.notes.empty());
}

TEST_F(ComboBoxTest, ItemOperationsKeepTheFieldInStepWithTheCurrentItem) {
    FXComboBox* combo = Combo(0);
    combo->setText(FXWString(u"typed"));
    combo->appendItem(FXWString(u"one"));
    EXPECT_EQ(combo->getCurrentItem(), -1);
    EXPECT_EQ(Text(combo), "typed");  // the first item is not current
    combo->appendItem(FXWString(u"two"));
    combo->appendItem(FXWString(u"three"));
    combo->setCurrentItem(1);
    EXPECT_EQ(Text(combo), "two");

    // Inserting before the current item moves it along; it stays shown.
    combo->insertItem(1, FXWString(u"new"));
    // The list goes from one, two, three to one, new, two, three and then to first, one, new, two,
    // three, so the current index moves from 1 to 2 to 3 while "two" stays current.
    combo->prependItem(FXWString(u"first"));
    EXPECT_EQ(combo->getCurrentItem(), 3);
    EXPECT_EQ(Text(combo), "two");
    // The replaced item is the current one, so the field must follow. The 9 is the item's data,
    // read back below.
    combo->replaceItem(3, FXWString(u"TWO"), 9);
    EXPECT_EQ(Text(combo), "TWO");
    EXPECT_EQ(combo->getItemData(3), 9u);
    combo->setItemText(3, FXWString(u"deux"));
    EXPECT_EQ(Text(combo), "deux");
    combo->setItemText(0, FXWString(u"premier"));  // not current
    EXPECT_EQ(Text(combo), "deux");
    EXPECT_EQ(Ascii(combo->retrieveItemText(0)), "premier");

    // Removing the current item shows the list's new current one.
    combo->removeItem(3);
    // The index stays 3 because "three", formerly at 4, slides into the freed place.
    EXPECT_EQ(combo->getCurrentItem(), 3);
    EXPECT_EQ(Text(combo), "three");
    // The last item removed: the new last item is current.
    combo->removeItem(3);
    EXPECT_EQ(combo->getCurrentItem(), 2);
    EXPECT_EQ(Text(combo), "new");
    combo->clearItems();
    EXPECT_EQ(combo->getNumItems(), 0);
    EXPECT_EQ(Text(combo), "");
    combo->appendItem(FXWString(u"only"));
    combo->setCurrentItem(0);
    // With no item left to take over, the current index falls to -1 and the field is emptied, even
    // though this combo box is editable and setCurrentItem(-1) would have kept its text.
    combo->removeItem(0);
    EXPECT_EQ(combo->getCurrentItem(), -1);
    EXPECT_EQ(Text(combo), "");
    EXPECT_TRUE(target.notes.empty());
}

// Replacing and inserting before or after need a current item and leave the list alone at -1,
// while inserting first or last works without one.
TEST_F(ComboBoxTest, ReturnAppliesTheInsertionPolicy) {
    const struct {
        uint32_t policy;
        int32_t current;
        std::vector<std::string> items;
    } cases[] = {
        {COMBOBOX_NO_REPLACE, 1, {"a", "b", "c"}},
        {COMBOBOX_REPLACE, 1, {"a", "x", "c"}},
        {COMBOBOX_REPLACE, -1, {"a", "b", "c"}},
        {COMBOBOX_INSERT_BEFORE, 1, {"a", "x", "b", "c"}},
        {COMBOBOX_INSERT_BEFORE, -1, {"a", "b", "c"}},
        {COMBOBOX_INSERT_AFTER, 1, {"a", "b", "x", "c"}},
        {COMBOBOX_INSERT_AFTER, -1, {"a", "b", "c"}},
        {COMBOBOX_INSERT_FIRST, -1, {"x", "a", "b", "c"}},
        {COMBOBOX_INSERT_LAST, -1, {"a", "b", "c", "x"}},
        {0x10000, 1, {"a", "b", "c"}},  // no policy of that value
    };
    for (const auto& c : cases) {
        FXComboBox* combo = Combo(c.policy, {u"a", u"b", u"c"});
        Focus(combo);
        combo->setCurrentItem(c.current);
        // Making item 1 current put "b" in the field. Clearing it makes the typed text exactly
        // "x", and the current index that the policy works from is kept.
        combo->setText(FXWString());
        Chars("x");
        // Typing has already sent "changed x"; dropping it leaves only what Return sends.
        target.Take();
        Key(true, kKeyReturn);
        Key(false, kKeyReturn);
        std::vector<std::string> items;
        for (int32_t i = 0; i < combo->getNumItems(); ++i) items.push_back(Ascii(combo->getItemText(i)));
        EXPECT_EQ(items, c.items) << std::hex << c.policy << " current " << c.current;
        // Whatever the list did, the target hears the commit.
        EXPECT_EQ(target.Take(), (Notes{"changed x", "command x"})) << std::hex << c.policy;
        // The next case builds its combo box at the same place, so this one must go first.
        delete combo;
    }
}

TEST_F(ComboBoxTest, TheTargetHearsEveryKeystroke) {
    FXComboBox* combo = Combo(0);
    Focus(combo);
    Chars("ab");
    EXPECT_EQ(target.Take(), (Notes{"changed a", "changed ab"}));
    Key(true, kKeyReturn);
    // Return repeats the "changed" message though the text is the same, then sends "command". Both
    // come on the key press, as no release is sent here.
    EXPECT_EQ(target.Take(), (Notes{"changed ab", "command ab"}));
    EXPECT_EQ(combo->getTextField()->getCursorPos(), 2);
}

TEST_F(ComboBoxTest, ArrowsStepAnEditableComboAndAltDownOpensIt) {
    FXComboBox* combo = Combo(0, {u"one", u"two", u"three"});
    Focus(combo);
    // With no current item, Down starts at item 0.
    Type(kKeyDown);
    EXPECT_EQ(combo->getCurrentItem(), 0);
    Type(kKeyDown);
    Type(kKeyDown);
    Type(kKeyDown);  // stays at the last item, and says so again
    EXPECT_EQ(combo->getCurrentItem(), 2);
    EXPECT_EQ(Text(combo), "three");
    EXPECT_EQ(target.Take(), (Notes{"changed one", "command one", "changed two", "command two", "changed three",
                                    "command three", "changed three", "command three"}));
    Type(kKeyUp);
    EXPECT_EQ(Text(combo), "two");
    EXPECT_EQ(target.Take(), (Notes{"changed two", "command two"}));
    EXPECT_FALSE(combo->isPaneShown());
    // With Alt held, Down opens the pane without stepping: the current item stays 1 and the target
    // hears nothing.
    Key(true, kKeyDown, FX_STATE_ALT);
    EXPECT_TRUE(combo->isPaneShown());
    EXPECT_EQ(combo->getCurrentItem(), 1);
    EXPECT_TRUE(target.Take().empty());
}

TEST_F(ComboBoxTest, UpFromNoneTakesTheLastItemAndAnEmptyListStaysQuiet) {
    FXComboBox* combo = Combo(0);
    Focus(combo);
    Type(kKeyDown);
    Type(kKeyUp);
    EXPECT_EQ(combo->getCurrentItem(), -1);
    EXPECT_TRUE(target.Take().empty());
    combo->appendItem(FXWString(u"one"));
    combo->appendItem(FXWString(u"two"));
    // Up from -1 wraps to the last item, index 1 here. The next two presses give 0 and 0 again,
    // and each of the three sends its pair of messages.
    Type(kKeyUp);
    EXPECT_EQ(combo->getCurrentItem(), 1);
    Type(kKeyUp);
    Type(kKeyUp);  // stays at item 0
    EXPECT_EQ(combo->getCurrentItem(), 0);
    EXPECT_EQ(target.Take(),
              (Notes{"changed two", "command two", "changed one", "command one", "changed one", "command one"}));
}

TEST_F(ComboBoxTest, ClickingAStaticFieldPostsTheListAtTheCurrentText) {
    FXComboBox* combo = Combo(COMBOBOX_STATIC, {u"zeros", u"random", u"DoD"});
    ShowShell();
    combo->setText(FXWString(u"random"));  // typed by the program, not picked
    // No item is current at this point. Opening the pane looks up the field's text in the list and
    // makes the matching item, index 1, current.
    Click(40, 20);
    ASSERT_TRUE(combo->isPaneShown());
    EXPECT_EQ(combo->getCurrentItem(), 1);
    // The pane lies under the combo box, as wide as it.
    FXPopup* pane = combo->getPane();
    EXPECT_EQ(pane->getX(), 10);
    // The combo box starts at y 10 and is 24 high, so the pane begins at 34.
    EXPECT_EQ(pane->getY(), 34);
    EXPECT_EQ(pane->getWidth(), 120);

    const FXPoint item = ItemPoint(combo->getList(), 2);
    Click(item.x, item.y);
    EXPECT_FALSE(combo->isPaneShown());
    EXPECT_EQ(Text(combo), "DoD");
    EXPECT_EQ(combo->getCurrentItem(), 2);
    EXPECT_EQ(target.Take(), (Notes{"changed DoD", "command DoD"}));
    // A second click on the field opens it again; a third closes it.
    Click(40, 20);
    EXPECT_TRUE(combo->isPaneShown());
    Click(40, 20);
    EXPECT_FALSE(combo->isPaneShown());
    // Opening and closing the list without picking an item sends no message.
    EXPECT_TRUE(target.Take().empty());
}

// The wizard's algorithm choice by keyboard alone: Down opens a static
// combo box's list, Down moves in it, Return picks and closes it.
TEST_F(ComboBoxTest, KeysAloneOpenAStaticListAndPickFromIt) {
    FXComboBox* combo = Combo(COMBOBOX_STATIC, {u"zeros", u"random", u"DoD"});
    combo->setCurrentItem(0);
    Focus(combo);
    Type(kKeyDown);
    ASSERT_TRUE(combo->isPaneShown());
    EXPECT_TRUE(target.Take().empty());
    // In the open list Down moves from item 0 to 1 silently; the target hears of it only when
    // Return picks the item.
    Type(kKeyDown);
    Type(kKeyReturn);
    EXPECT_FALSE(combo->isPaneShown());
    EXPECT_EQ(Text(combo), "random");
    EXPECT_EQ(combo->getCurrentItem(), 1);
    EXPECT_EQ(target.Take(), (Notes{"changed random", "command random"}));
}

TEST_F(ComboBoxTest, AnEditableComboOpensByItsButtonOnly) {
    FXComboBox* combo = Combo(0, {u"one", u"two"});
    ShowShell();
    // In an editable combo box a click on the field gives it the focus for typing and leaves the
    // list closed.
    Click(40, 20);
    EXPECT_FALSE(combo->isPaneShown());
    EXPECT_TRUE(combo->getTextField()->hasFocus());
    Click(122, 20);  // the button, at the right end
    ASSERT_TRUE(combo->isPaneShown());
    const FXPoint item = ItemPoint(combo->getList(), 1);
    Click(item.x, item.y);
    EXPECT_FALSE(combo->isPaneShown());
    EXPECT_EQ(Text(combo), "two");
    EXPECT_EQ(target.Take(), (Notes{"changed two", "command two"}));
}

TEST_F(ComboBoxTest, GeometryAndParts) {
    FXComboBox* combo = Combo(COMBOBOX_STATIC, {u"one"});
    ShowShell();
    FXTextField* field = combo->getTextField();
    FXMenuButton* button = combo->getButton();
    EXPECT_FALSE(field->isEditable());
    EXPECT_EQ(button->getDefaultWidth(), 15);
    // Border 1: the field from (1, 1), the button at the right.
    EXPECT_EQ(field->getX(), 1);
    EXPECT_EQ(field->getY(), 1);
    // The field gets what the button and the two borders leave, 120 - 15 - 2 = 103, which puts the
    // button at x 104.
    EXPECT_EQ(field->getWidth(), 120 - 15 - 2);
    EXPECT_EQ(field->getHeight(), 22);
    EXPECT_EQ(button->getX(), 1 + field->getWidth());
    EXPECT_EQ(button->getHeight(), 22);
    // The default width allows for the wider of the field and the pane, so that long items count
    // as well as the field's own size.
    const int32_t widest = std::max(field->getDefaultWidth(), combo->getPane()->getDefaultWidth());
    EXPECT_EQ(combo->getDefaultWidth(), widest + 15 + 2);
    EXPECT_EQ(combo->getDefaultHeight(), std::max(field->getDefaultHeight(), 15) + 2);

    combo->setComboStyle(0);
    EXPECT_TRUE(field->isEditable());
    combo->setComboStyle(COMBOBOX_STATIC);
    EXPECT_FALSE(field->isEditable());
    EXPECT_EQ(combo->getComboStyle(), COMBOBOX_STATIC);

    combo->disable();
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    combo->enable();
    EXPECT_TRUE(field->isEnabled());
    // EXPECT_DEATH runs its statement in a child process, so the combo box is still usable for the
    // next check.
    EXPECT_DEATH(combo->setFont(nullptr), "FXComboBox::setFont: NULL font specified\\.");
    // There is one item, so index 5 is out of range. The message names FXList because the list
    // does the range check.
    EXPECT_DEATH(combo->removeItem(5), "FXList::removeItem: index out of range\\.");
}

TEST_F(ComboBoxTest, ValueMessagesReachTheField) {
    FXComboBox* combo = Combo(0);
    FXWString text(u"wiped");
    // The string travels by pointer in the message data: the set message reads it from there, and
    // the get message writes the field's text into it.
    combo->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
    EXPECT_EQ(Text(combo), "wiped");
    FXWString back;
    combo->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), &back);
    EXPECT_EQ(Ascii(back), "wiped");
}

}  // namespace combo_box_test
