// Wizard pages built from item chains: numbering, routing, the leaves'
// values both ways, layout and the page's life.
#include "appframe/wizard_page.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "appframe/text_view.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "quorvel_fixture.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "widgets/check_button.h"
#include "widgets/combo_box.h"
#include "widgets/label.h"
#include "widgets/matrix.h"
#include "widgets/packer.h"
#include "widgets/progress_bar.h"
#include "widgets/radio_button.h"
#include "widgets/scroll_window.h"
#include "widgets/scrollbar.h"
#include "widgets/slider.h"
#include "widgets/spinner.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace wizard_page_test {

// The page number comes back in two sums: the message id is the base plus 3, and the item data key
// is 3 << 16 with the item id in the low bits.
constexpr int32_t kPageId = 3;
constexpr uint32_t kMessageId = FXQWizardPage::kMessageIdBase + kPageId;

// The page's target: records each notice (type and data) and answers as
// told per type (1 by default).
class NoticeTarget : public FXObject {
public:
    // A notice keeps the raw data pointer, which the tests only compare with the address of a
    // container or leaf and never follow.
    struct Notice {
        uint32_t type;
        uint32_t id;
        void* data;
    };
    // The class declares no handlers of its own, so what the page sends lands here. The notice is
    // recorded before the answer is looked up, so a refused message still shows in the list.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        notices.push_back({fxseltype(selector), fxselid(selector), data});
        const auto answer = answers.find(fxseltype(selector));
        return answer == answers.end() ? 1 : answer->second;
    }
    std::vector<uint32_t> types() const {
        std::vector<uint32_t> out;
        for (const Notice& notice : notices) out.push_back(notice.type);
        return out;
    }
    std::vector<Notice> notices;
    // A type without an entry is answered with 1. Storing 0 for a type makes the target refuse
    // that message until the entry is changed.
    std::map<uint32_t, long> answers;
};

// A combo box whose list the application fills when the page resets it.
class FilledCombo : public FXQWizardComboBox {
public:
    // Only the variable and the item count are passed in. The list itself is filled later, because
    // the combo box does not exist until the page builds its widgets.
    FilledCombo(int32_t* variable, int32_t items) : FXQWizardComboBox(variable, 10, 5, 0), items_(items) {}
    // A page load resets its leaves and may run more than once, so the list is filled only while
    // it is empty; otherwise three items would become six. Filling comes before the base reset,
    // because that writes the variable into the widget and an index at or past the item count is
    // ignored: with an empty list, index 1 would select nothing.
    void reset() override {
        FXComboBox* combo = getComboBox();
        if (combo && combo->getNumItems() == 0)
            for (int32_t i = 0; i < items_; ++i) combo->appendItem(FXWString::fromInt(i));
        FXQWizardComboBox::reset();
    }

private:
    int32_t items_;
};

// Holds one shell, one chain of containers and at most one live page. A test adds containers with
// Add, appends leaves to them, then calls Build; to build a second time it must call Leave first,
// because Build overwrites the page and host pointers without deleting what they point to. The
// chain outlives the page, so the same containers and leaves serve every build of a test.
class WizardPageTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        shell_ = new FXShell(app.get(), 0, 0, 0, 640, 480);
    }
    // The page goes first, as it still refers to the chain and to windows under the shell. The
    // host is not deleted here, because the shell destroys its child windows. The test body's
    // locals are already gone at this point, so nothing run from here may read or write through
    // the variable pointers held by the leaves.
    void TearDown() override {
        delete page_;
        delete shell_;
        FXQWizardBaseItem::deleteChain(root_);
        // Gives the hooks that create installed back.
        app->destroy();
    }

    // A new host frame and a page built on it from the chain; shown.
    FXQWizardChoosePage* Build(uint32_t flags = 0, bool show = true) {
        // A child of the shell, which therefore owns it. Leave deletes it early so that the next
        // build starts with an empty host.
        host_ = new FXPacker(shell_, 0xc00, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        page_ = new FXQWizardChoosePage;
        // The chain has to be set before the create message, which is what turns the containers
        // and leaves into widgets.
        page_->setRootItem(root_);
        // Carries the page number, the parent window, and the target with the message id the page
        // uses for its notices. The tests later find that id, base + 3, in the recorded notices.
        FXQWizardPage::CreationRecord record{nullptr, kPageId, host_, &target_, static_cast<int32_t>(kMessageId),
                                             flags,   0};
        EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_CREATE), &record), 1);
        // The first build creates the shell and with it the whole window tree. On a later build
        // the shell already exists, so only the new host and the windows below it still need
        // creating.
        if (!shell_->created()) {
            shell_->create();
            shell_->show();
        } else {
            host_->create();
        }
        shell_->layout();
        // The shown message loads the variables into the widgets. A test passes show = false to
        // look at the widgets before that load or to trigger the load itself.
        if (show) page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_SHOWN), nullptr);
        // Drops what creating and showing sent, so that a test sees only the notices it causes
        // itself.
        target_.notices.clear();
        return page_;
    }
    // Leaves the page as the dialog does for a page it does not keep.
    void Leave() {
        // Leaving makes the leaves let go of their widgets and destroying closes them, so both
        // must come before the host, which owns those windows, is deleted. The page is still
        // needed to handle the two messages and goes last.
        page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_LEAVING), nullptr);
        page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_DESTROYING), nullptr);
        delete host_;
        host_ = nullptr;
        delete page_;
        page_ = nullptr;
    }
    // A container after the last one made.
    template <class Container, class... Args>
    Container* Add(Args&&... args) {
        // The previous container is always the first constructor argument, null for the first one,
        // and that is what links the chain. The order of the Add calls is therefore the container
        // index that goes into the item ids: first 0, then 1.
        auto* container = new Container(last_, std::forward<Args>(args)...);
        if (!root_) root_ = container;
        last_ = container;
        return container;
    }
    // Reads the id from the live widget, so it may be called only between Build and Leave; after
    // leaving, getWidget() is null.
    static uint32_t IdOf(const FXQWizardBaseSubitem* item) { return item->getWidget()->getSelector(); }
    void Click(FXWindow* button) {
        // A button acts on the release after a press, so both messages are needed for the command
        // to reach the page.
        FXEvent event;
        button->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
        button->dispatchMessage(nullptr, fxsel(SEL_LEFTBUTTONRELEASE, 0), &event);
    }

    FXShell* shell_ = nullptr;
    FXPacker* host_ = nullptr;
    FXQWizardChoosePage* page_ = nullptr;
    // Head of the chain, used to set up the page and to free the containers. It stays null in a
    // test that adds none.
    FXQWizardBaseItem* root_ = nullptr;
    // Tail of the chain, the predecessor handed to the next container.
    FXQWizardBaseItem* last_ = nullptr;
    NoticeTarget target_;
};

TEST_F(WizardPageTest, Numbering) {
    int32_t choice = 0;
    auto* radios = Add<FXQWizardChooseItem>(&choice, FXWString(u"Pick"));
    // Two explicit values and two of -1, which ask the page to choose the number.
    const int32_t values[] = {0, 1, -1, -1};
    // The container takes the leaves over and holds them in smart pointers, so no test deletes
    // one.
    for (int32_t value : values) radios->appendItem(new FXQWizardRadio(value, u"r", u"", 0, nullptr));
    auto* automatic = Add<FXQWizardVerticalItem>(nullptr, FXWString());
    int32_t a = 0, b = 0, c = 0;
    for (int32_t* variable : {&a, &b, &c}) automatic->appendItem(new FXQWizardCheck(-1, u"c", u"", 0, variable));
    Build();

    std::vector<uint32_t> ids;
    for (const auto& item : radios->getItems()) ids.push_back(IdOf(item.get()));
    // An id is 10000 + (value << 8) + container index. Value 1 in container 0 gives 10000 + 256 =
    // 10256. The two leaves with -1 receive 48 and 47, counting down and so staying clear of the
    // small explicit values.
    EXPECT_EQ(ids, (std::vector<uint32_t>{10000, 10256, 10000 + (48 << 8), 10000 + (47 << 8)}));
    ids.clear();
    for (const auto& item : automatic->getItems()) ids.push_back(IdOf(item.get()));
    // Without explicit values the numbers start at 49. The 1 in 10001 is the container index.
    EXPECT_EQ(ids, (std::vector<uint32_t>{10001 + (49 << 8), 10001 + (48 << 8), 10001 + (47 << 8)}));
    for (uint32_t id : ids) {
        // 10000 is 39 * 256 + 16, so after taking off 16 the low byte is the container index
        // alone. For 10001 + (49 << 8) = 22545 this gives 22529, which is 88 * 256 + 1.
        EXPECT_EQ((id - 16) & 0xff, 1u);
        EXPECT_EQ(FXQWizardChoosePage::containerIndexOf(static_cast<int32_t>(id)), 1);
    }
    // Built again after leaving: the numbers stay.
    Leave();
    Build();
    std::vector<uint32_t> again;
    for (const auto& item : automatic->getItems()) again.push_back(IdOf(item.get()));
    // A leaf keeps the number it was given, so code that stored an item id can still use it after
    // the page is rebuilt.
    EXPECT_EQ(again, ids);
    // The radio set shares the container's variable.
    EXPECT_EQ(radios->getItems()[3]->getVariable(), &choice);
}

TEST_F(WizardPageTest, ChooseSpacing) {
    struct Case {
        int32_t leaves;
        int32_t spacing;  // the container's, before the page
        int32_t expected;
    };
    // The spacing depends on the number of leaves: two leaves widen 10 to 15, 44 still leave one
    // pixel between them, and 45 leave none. A container spacing of 0 stays 0 however few leaves
    // there are.
    for (const Case& c : {Case{2, 10, 15}, Case{44, 10, 1}, Case{45, 10, 0}, Case{2, 0, 0}}) {
        SCOPED_TRACE(c.leaves);
        int32_t choice = 0;
        FXQWizardChooseItem item(nullptr, &choice, FXWString());
        item.setSpacing(c.spacing, 4);
        for (int32_t i = 0; i < c.leaves; ++i) item.appendItem(new FXQWizardRadio(i, u"r", u"", 0, nullptr));
        // Declared after the item, so at the end of each round it is destroyed first, together
        // with the frame the item built in it.
        FXVerticalFrame frame(shell_);
        // The item is used without a page here: createFrame makes the packer, and finishFrame must
        // have run before the spacing is read.
        auto* made = static_cast<FXPacker*>(item.createFrame(&frame));
        item.finishFrame(made);
        EXPECT_EQ(made->getVSpacing(), c.expected);
    }
}

TEST_F(WizardPageTest, IdsOutsideThePageRangeEndTheProgram) {
    // The application runs the console's reader threads: the child starts
    // afresh rather than from a fork of them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int32_t choice = 0;
    auto* radios = Add<FXQWizardChooseItem>(&choice, FXWString());
    radios->appendItem(new FXQWizardRadio(200, u"r", u"", 0, nullptr));
    // Build runs only in the child process, so in this one the page and host pointers stay null
    // and TearDown has just the shell and the chain to free.
    EXPECT_DEATH(Build(), "FXQWizardChoosePage::init: item value 200 of container 0");
    radios->appendItem(new FXQWizardRadio(-5, u"r", u"", 0, nullptr));
    EXPECT_DEATH(Build(), "FXQWizardChoosePage::init: ");
}

// Adds two containers: index 0 holds three radios sharing one variable, index 1 a description that
// follows those radios and a check box with its own variable. The variables are members rather
// than locals, so they live as long as the chain that points to them.
class WizardRoutingTest : public WizardPageTest {
protected:
    void SetUp() override {
        WizardPageTest::SetUp();
        radios_ = Add<FXQWizardChooseItem>(&choice_, FXWString(u"&Pick"));
        for (int32_t value : {0, 1, -1})
            radios_->appendItem(
                new FXQWizardRadio(value, u"r", FXWString(u"tip ") + FXWString::fromInt(value), 0, nullptr));
        auto* column = Add<FXQWizardVerticalItem>(nullptr, FXWString(u"Details"));
        // Given the radio container and the same variable, it looks up the radio whose value
        // equals the variable and shows that radio's tip: with choice_ at 1 it shows "tip 1".
        description_ = new FXQWizardDescription(radios_, &choice_, 0);
        column->appendItem(description_);
        check_ = new FXQWizardCheck(-1, u"Check", u"", 0, &checked_);
        column->appendItem(check_);
    }
    FXRadioButton* Radio(int index) const {
        return static_cast<FXRadioButton*>(radios_->getItems()[static_cast<size_t>(index)]->getWidget());
    }
    std::u16string Shown() const {
        const FXWString& text = description_->getView()->getText();
        return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
    }

    int32_t choice_ = 1;
    int32_t checked_ = 0;
    FXQWizardChooseItem* radios_ = nullptr;
    FXQWizardDescription* description_ = nullptr;
    FXQWizardCheck* check_ = nullptr;
};

TEST_F(WizardRoutingTest, RadioClickStoresNotifiesAndRefreshes) {
    Build();
    EXPECT_EQ(Radio(1)->getCheck(), CHECK_TRUE);
    EXPECT_EQ(Shown(), u"tip 1");
    Click(Radio(0));
    EXPECT_EQ(choice_, 0);
    // The change notice comes first and the command second, when the variable already holds the
    // new value.
    ASSERT_EQ(target_.types(), (std::vector<uint32_t>{SEL_CHANGED, SEL_COMMAND}));
    for (const auto& notice : target_.notices) {
        EXPECT_EQ(notice.id, kMessageId);
        // For a command the data is the container, not the radio that was clicked; an update
        // passes the leaf instead.
        EXPECT_EQ(notice.data, radios_);
    }
    EXPECT_EQ(Radio(0)->getCheck(), CHECK_TRUE);
    EXPECT_EQ(Radio(1)->getCheck(), CHECK_FALSE);
    EXPECT_EQ(Radio(2)->getCheck(), CHECK_FALSE);
    EXPECT_EQ(Shown(), u"tip 0");
}

TEST_F(WizardRoutingTest, RefusedCommandKeepsTheValueButRefreshesNothing) {
    Build();
    // A 0 from the target stops the page from writing the variables back into the widgets, but the
    // value has been stored by then.
    target_.answers[SEL_COMMAND] = 0;
    // The radio set changes behind the page's back so that only a refresh
    // would show the variable again.
    Radio(2)->setCheck(CHECK_TRUE);
    // Changed without touching the check box. It still being unchecked below proves that no
    // container was written again.
    checked_ = 1;
    EXPECT_EQ(page_->dispatchMessage(Radio(2), fxsel(SEL_COMMAND, IdOf(radios_->getItems()[2].get())), nullptr), 0);
    // The third radio was made with -1 and numbered 48, and that number is what the variable
    // receives.
    EXPECT_EQ(choice_, 48);
    EXPECT_EQ(Shown(), u"tip 1");
    EXPECT_EQ(static_cast<FXCheckButton*>(check_->getWidget())->getCheck(), CHECK_FALSE);
    // Radio 1 stays checked next to radio 2, because clearing the others is part of the refresh
    // that was refused.
    EXPECT_EQ(Radio(1)->getCheck(), CHECK_TRUE);
}

TEST_F(WizardRoutingTest, MessagesOfMissingContainersAndUpdates) {
    Build();
    // Value 1 in container 7, while the chain has only containers 0 and 1.
    const uint32_t missing = 10000 + (1 << 8) + 7;
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, missing), nullptr), 0);
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_CHANGED, missing), nullptr), 0);
    // With no container to ask, a command or change is answered with 0 but an update or selection
    // with 1. The target hears of none of them.
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_UPDATE, missing), nullptr), 1);
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_SELECTED, missing), nullptr), 1);
    EXPECT_TRUE(target_.notices.empty());
    // An update asks the target with the item; its refusal is the answer.
    const uint32_t check_id = IdOf(check_);
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_UPDATE, check_id), nullptr), 1);
    target_.answers[SEL_UPDATE] = 0;
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_UPDATE, check_id), nullptr), 0);
    ASSERT_EQ(target_.notices.size(), 2u);
    EXPECT_EQ(target_.notices[0].type, SEL_UPDATE);
    EXPECT_EQ(target_.notices[0].data, check_);
    // A command that changes nothing reaches the target only as a change.
    target_.notices.clear();
    // The box and its variable are both 0, so reading the widget changes nothing. The page sends
    // the change notice, leaves out the command and answers 0.
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, check_id), nullptr), 0);
    EXPECT_EQ(target_.types(), (std::vector<uint32_t>{SEL_CHANGED}));
}

TEST_F(WizardRoutingTest, SelectionAndDeselectionReachTheTarget) {
    Build();
    const uint32_t check_id = IdOf(check_);
    static_cast<FXCheckButton*>(check_->getWidget())->setCheck(CHECK_TRUE);
    choice_ = 0;  // shown only once the containers are written again
    // The box was checked directly, so this message is what makes the page read it: checked_ goes
    // from 0 to 1, the target gets both notices, and the containers are then written again, which
    // brings choice_ to the radios.
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_SELECTED, check_id), nullptr), 1);
    EXPECT_EQ(target_.types(), (std::vector<uint32_t>{SEL_CHANGED, SEL_SELECTED}));
    EXPECT_EQ(checked_, 1);
    EXPECT_EQ(Radio(0)->getCheck(), CHECK_TRUE);
    target_.notices.clear();
    static_cast<FXCheckButton*>(check_->getWidget())->setCheck(CHECK_FALSE);
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_DESELECTED, check_id), nullptr), 1);
    EXPECT_EQ(target_.types(), (std::vector<uint32_t>{SEL_CHANGED, SEL_DESELECTED}));
    EXPECT_EQ(checked_, 0);
    // Nothing changed: only the change notice.
    target_.notices.clear();
    // The answer is still 1 when nothing changed, unlike a command, which answers 0 in that case.
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_DESELECTED, check_id), nullptr), 1);
    EXPECT_EQ(target_.types(), (std::vector<uint32_t>{SEL_CHANGED}));
}

TEST_F(WizardPageTest, LeavesExchangeTheirValues) {
    int32_t checked = 1, level = 3, count = 7, done = 40, combo_index = 1;
    FXWString text(u"first");
    auto* column = Add<FXQWizardVerticalItem>(nullptr, FXWString());
    auto* check = new FXQWizardCheck(-1, u"c", u"", 0, &checked);
    auto* slider = new FXQWizardSlider(-1, u"", u"", 0, &level, 1, 5, 1);
    // Shares level with the other slider and differs only by the option that leaves out the tick
    // numbers.
    auto* bare_slider = new FXQWizardSlider(-1, u"", u"", WIZARD_SLIDER_NO_TICKS, &level, 1, 5, 1);
    auto* spinner = new FXQWizardSpinner(-1, u"Count", u"", 0, &count, 0, 10, 4);
    auto* bar = new FXQWizardProgressBar(-1, u"", u"", 0, &done);
    auto* combo = new FilledCombo(&combo_index, 3);
    auto* field = new FXQWizardTextField(&text, 12, u"Name", 0);
    // The leaves have different types, so the list has to name the common base; a plain braced
    // list could not be deduced.
    for (FXQWizardBaseSubitem* item :
         std::initializer_list<FXQWizardBaseSubitem*>{check, slider, bare_slider, spinner, bar, combo, field})
        column->appendItem(item);
    Build();

    // Variables into widgets.
    EXPECT_EQ(static_cast<FXCheckButton*>(check->getWidget())->getCheck(), CHECK_TRUE);
    EXPECT_EQ(static_cast<FXSlider*>(slider->getWidget())->getValue(), 3);
    EXPECT_EQ(static_cast<FXSpinner*>(spinner->getWidget())->getValue(), 7);
    EXPECT_EQ(static_cast<FXProgressBar*>(bar->getWidget())->getProgress(), 40u);
    EXPECT_EQ(combo->getComboBox()->getCurrentItem(), 1);
    EXPECT_TRUE(field->getTextField()->getText() == FXWString(u"first"));
    // The slider's numbers: 1 to 5, none with the option.
    ASSERT_NE(slider->getTickRow(), nullptr);
    std::vector<std::u16string> ticks;
    for (FXWindow* label = slider->getTickRow()->getFirst(); label; label = label->getNext()) {
        const FXWString number = static_cast<FXLabel*>(label)->getText();
        ticks.emplace_back(number.getBuffer(), static_cast<size_t>(number.length()));
    }
    EXPECT_EQ(ticks, (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
    EXPECT_EQ(bare_slider->getTickRow(), nullptr);

    // Widgets into variables.
    static_cast<FXCheckButton*>(check->getWidget())->setCheck(CHECK_FALSE);
    static_cast<FXSlider*>(slider->getWidget())->setValue(5);
    static_cast<FXSpinner*>(spinner->getWidget())->setValue(9);
    static_cast<FXProgressBar*>(bar->getWidget())->setProgress(60);
    combo->getComboBox()->setCurrentItem(2);
    field->getTextField()->setText(u"second");
    // The slider without ticks is left out on purpose. It still stands at 3, so reading it after
    // the other one would put level back from 5 to 3. readValue returns true because each variable
    // really changes.
    for (FXQWizardBaseSubitem* item :
         std::initializer_list<FXQWizardBaseSubitem*>{check, slider, spinner, bar, combo, field})
        EXPECT_TRUE(item->readValue(nullptr)) << item->getWidget()->getClassName();
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(done, 60);
    EXPECT_EQ(combo_index, 2);
    EXPECT_TRUE(text == FXWString(u"second"));
    // Read again: nothing changed.
    EXPECT_FALSE(slider->readValue(nullptr));
    EXPECT_FALSE(field->readValue(nullptr));

    // A combo index at or past the item count keeps the current item.
    combo_index = 3;
    combo->writeValue();
    EXPECT_EQ(combo->getComboBox()->getCurrentItem(), 2);
    // A negative index is outside the list too and leaves item 2 current.
    combo_index = -1;
    combo->writeValue();
    EXPECT_EQ(combo->getComboBox()->getCurrentItem(), 2);
}

TEST_F(WizardPageTest, DescriptionStaticAndTextView) {
    int32_t choice = 0;
    auto* radios = Add<FXQWizardChooseItem>(&choice, FXWString());
    radios->appendItem(new FXQWizardRadio(0, u"a", u"first tip", 0, nullptr));
    radios->appendItem(new FXQWizardRadio(1, u"b", u"second tip", 0, nullptr));
    auto* column = Add<FXQWizardVerticalItem>(nullptr, FXWString());
    auto* description = new FXQWizardDescription(radios, &choice, 0);
    // The keep value stands for no colour of its own, so the label takes the application's text
    // and base colours.
    auto* kept = new FXQWizardStatic(u"kept", nullptr, 0, WIZARD_KEEP_COLOR, WIZARD_KEEP_COLOR);
    auto* coloured = new FXQWizardStatic(u"red", nullptr, 0, 0xff0000ff, 0xff00ff00);
    auto* view = new FXQWizardTextView(u"some <b>text</b>", 0);
    auto* framed = new FXQWizardTextView(u"framed", 0x3000);
    for (FXQWizardBaseSubitem* item :
         std::initializer_list<FXQWizardBaseSubitem*>{description, kept, coloured, view, framed})
        column->appendItem(item);
    Build();

    auto shown = [&] {
        const FXWString& text = description->getView()->getText();
        return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
    };
    EXPECT_EQ(shown(), u"first tip");
    choice = 1;
    // Writing the leaf alone is enough to follow a changed variable; no message to the page is
    // needed.
    description->writeValue();
    EXPECT_EQ(shown(), u"second tip");
    choice = 9;  // matches no leaf
    description->writeValue();
    // A value without a matching leaf leaves the last text standing instead of clearing it.
    EXPECT_EQ(shown(), u"second tip");

    auto* kept_label = static_cast<FXLabel*>(kept->getWidget());
    EXPECT_EQ(kept_label->getTextColor(), app->getForeColor());
    EXPECT_EQ(kept_label->getBackColor(), app->getBaseColor());
    auto* red_label = static_cast<FXLabel*>(coloured->getWidget());
    EXPECT_EQ(red_label->getTextColor(), 0xff0000ffu);
    EXPECT_EQ(red_label->getBackColor(), 0xff00ff00u);

    // The view is parsed again only for a different text.
    FXQTextView* text_view = view->getView();
    shell_->layout();
    // Laying out clears the rewrap flag. Without this the flag could still be set from the build
    // and would say nothing about setText.
    text_view->layout();
    ASSERT_FALSE(text_view->getFlags() & FXQTextView::FLAG_REWRAP);
    // The same text again must not set the flag, which spares the view a new parse and layout.
    view->setText(u"some <b>text</b>");
    EXPECT_FALSE(text_view->getFlags() & FXQTextView::FLAG_REWRAP);
    view->setText(u"other");
    EXPECT_TRUE(text_view->getText() == FXWString(u"other"));
    // With frame bits the view sits in a frame of its own.
    EXPECT_NE(framed->getWidget(), framed->getView());
    EXPECT_EQ(framed->getView()->getParent(), framed->getWidget());
}

TEST_F(WizardPageTest, LayoutOfBodiesNestingAndCaptions) {
    int32_t choice = 0;
    // Markup in a caption calls for a text view, so this container has a caption view and no
    // caption label.
    auto* first = Add<FXQWizardChooseItem>(&choice, FXWString(u"Plain <b>caption</b>"));
    first->appendItem(new FXQWizardRadio(0, u"a", u"", 0, nullptr));
    // Containers that follow a nesting packer are built inside its frame until an end mark closes
    // it, so the order of the chain decides the parent of each frame.
    auto* nest =
        Add<FXQWizardItemsPacker>(FXQWizardBaseItem::KIND_NEST_SCROLL, 0xc00u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* inner = Add<FXQWizardVerticalItem>(nullptr, FXWString(u"&Hot"));
    inner->appendItem(new FXQWizardCheck(-1, u"c", u"", 0, &choice));
    Add<FXQWizardItemsPacker>(FXQWizardBaseItem::KIND_END_NEST, 0u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* after = Add<FXQWizardScrollItem>(nullptr, FXWString());
    after->appendItem(new FXQWizardCheck(-1, u"d", u"", 0, &choice));
    // Nothing follows it in the chain, so it stays empty and needs no end mark.
    auto* empty_nest =
        Add<FXQWizardItemsPacker>(FXQWizardBaseItem::KIND_NEST_SCROLL, 0xc00u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    Build();

    FXWindow* body = page_->getBody();
    EXPECT_NE(dynamic_cast<FXMatrix*>(body), nullptr);
    EXPECT_NE(first->getCaptionView(), nullptr);
    EXPECT_EQ(first->getCaptionLabel(), nullptr);
    EXPECT_EQ(first->getFrame()->getParent(), body);
    // The nesting container took the next container, the end mark gave
    // the body back.
    EXPECT_EQ(inner->getFrame()->getParent(), nest->getFrame());
    EXPECT_EQ(nest->getScrollWindow()->contentWindow(), nest->getFrame());
    // The scroll item's frame sits one level deeper than the others, so the body is its
    // grandparent.
    EXPECT_EQ(after->getFrame()->getParent()->getParent(), body);
    // Captions with a hot key are labels whose key works.
    ASSERT_NE(inner->getCaptionLabel(), nullptr);
    // The low byte 0x68 is the lower-case h, although the caption is written "&Hot".
    EXPECT_EQ(inner->getCaptionLabel()->getHotKey(), 0x80068u);  // Alt+h
    // Steps: the nesting packer by its smallest child, the scroll item by
    // the normal font, an empty packer keeps its step.
    const int32_t empty_step = empty_nest->getScrollWindow()->verticalScrollbar()->getLine();
    // A height of 0 means the window has not been laid out, so the default height stands in for
    // it; otherwise the minimum would be 0.
    const int32_t smallest = std::min(
        inner->getCaptionLabel()->getHeight() ? inner->getCaptionLabel()->getHeight()
                                              : inner->getCaptionLabel()->getDefaultHeight(),
        inner->getFrame()->getHeight() ? inner->getFrame()->getHeight() : inner->getFrame()->getDefaultHeight());
    // Id 0 belongs to no item: the message loads the whole page again, and the scroll steps must
    // hold after it.
    page_->dispatchMessage(nullptr, fxsel(SEL_CHANGED, 0), nullptr);
    EXPECT_EQ(nest->getScrollWindow()->verticalScrollbar()->getLine(), smallest);
    EXPECT_EQ(static_cast<FXScrollWindow*>(after->getFrame())->verticalScrollbar()->getLine(),
              app->getNormalFont()->getFontHeight());
    EXPECT_EQ(empty_nest->getScrollWindow()->verticalScrollbar()->getLine(), empty_step);

    // The vertical body.
    Leave();
    // The same chain is built a second time under another kind of body, so each container has to
    // take a new frame.
    Build(FXQWizardChoosePage::kVerticalBody);
    EXPECT_NE(dynamic_cast<FXVerticalFrame*>(page_->getBody()), nullptr);
    EXPECT_EQ(first->getFrame()->getParent(), page_->getBody());
}

TEST_F(WizardPageTest, LifeOfThePage) {
    int32_t choice = 1, checked = 1, forced = 0;
    auto* radios = Add<FXQWizardChooseItem>(&choice, FXWString());
    for (int32_t value : {0, 1, 2}) radios->appendItem(new FXQWizardRadio(value, u"r", u"", 0, nullptr));
    auto* column = Add<FXQWizardVerticalItem>(nullptr, FXWString());
    auto* check = new FXQWizardCheck(-1, u"c", u"", 0, &checked);
    column->appendItem(check);
    auto* closing = new FXQWizardCheck(-1, u"f", u"", 0, &forced);
    column->appendItem(closing);
    Build(0, false);
    // The focus goes to the radio standing for the variable; the shell's
    // default (Return) is left alone.
    EXPECT_EQ(page_->getInitialFocus(), radios->getItems()[1]->getWidget());
    EXPECT_EQ(shell_->findDefaultWindow(), nullptr);
    // Before it is shown the widgets hold nothing of the variables.
    EXPECT_EQ(static_cast<FXCheckButton*>(check->getWidget())->getCheck(), CHECK_FALSE);
    page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_SHOWN), nullptr);
    EXPECT_EQ(static_cast<FXCheckButton*>(check->getWidget())->getCheck(), CHECK_TRUE);

    // Kept and shown again without being rebuilt: nothing is read or
    // written, no variable becomes 0.
    page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_LEAVING), nullptr);
    // The windows still exist under the host, but the containers and leaves no longer point to
    // them, so the host can be deleted later without leaving stale pointers in the chain.
    for (FXQWizardBaseItem* container = root_; container; container = container->getNext()) {
        EXPECT_EQ(container->getFrame(), nullptr);
        for (const auto& item : container->getItems()) EXPECT_EQ(item->getWidget(), nullptr);
    }
    page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_SHOWN), nullptr);
    // Without a widget there is nothing to read. The call must report no change and keep the
    // variable instead of storing an empty value.
    EXPECT_FALSE(radios->readValue(2, nullptr));
    EXPECT_FALSE(column->readValue(check->getValue(), nullptr));
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(checked, 1);
    // 10000 is value 0 of container 0. With live radios this command could have changed choice
    // from 1 to 0; now it answers 0.
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, 10000), nullptr), 0);
    // This sends the leaving message a second time to the same page, so handling it must do no
    // harm when the widgets are already let go.
    Leave();

    // A forced leaf wins as the last active one.
    closing->setForced(true);
    // The radio for choice = 1 would still qualify for the focus, but the forced check box comes
    // later in the chain and takes it.
    Build();
    EXPECT_EQ(page_->getInitialFocus(), closing->getWidget());
}

// Leaves that count what the page does to them.
class CountingCheck : public FXQWizardCheck {
public:
    // The log belongs to the test and must outlive every call the page makes on the leaf.
    CountingCheck(int32_t* variable, std::vector<char>* log) : FXQWizardCheck(-1, u"x", u"", 0, variable), log_(log) {}
    // Logs before calling the base, whose reset writes through the virtual writeValue, so one
    // reset shows up as r followed by w.
    void reset() override {
        log_->push_back('r');
        FXQWizardCheck::reset();
    }
    void writeValue() override {
        log_->push_back('w');
        FXQWizardCheck::writeValue();
    }
    void closeWidget() override { log_->push_back('c'); }

private:
    std::vector<char>* log_;
};

TEST_F(WizardPageTest, LoadResetsThenWritesAndCloseReachesEveryLeaf) {
    int32_t value = 0;
    std::vector<char> log;
    auto* first = Add<FXQWizardVerticalItem>(&value, FXWString());
    first->appendItem(new CountingCheck(nullptr, &log));
    auto* second = Add<FXQWizardHorizontalItem>(&value, FXWString());
    second->appendItem(new CountingCheck(nullptr, &log));
    // Not shown, so the load that comes with showing does not fill the log. The exact list below
    // also proves that building the page neither resets nor writes a leaf.
    Build(0, false);
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_CHANGED, 0), nullptr), 1);
    // Per container: each leaf resets (writing) and writes, then all write.
    EXPECT_EQ(log, (std::vector<char>{'r', 'w', 'w', 'w', 'r', 'w', 'w', 'w'}));
    log.clear();
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_DESTROYING), nullptr), 1);
    // Each leaf is closed once, in whichever kind of container it sits.
    EXPECT_EQ(log, (std::vector<char>{'c', 'c'}));
}

TEST_F(WizardPageTest, BaseAnswersAndItemData) {
    int32_t value = 0;
    auto* column = Add<FXQWizardVerticalItem>(&value, FXWString());
    // Set before the build, because the help numbers are entered for the windows while these are
    // made.
    column->setHelpText(77);
    auto* check = new FXQWizardCheck(-1, u"x", u"", 0, nullptr);
    check->setHelpText(88);
    column->appendItem(check);
    Build();
    // Help texts are entered for the frame and the widget, keyed by the
    // page id and the item id, and can be replaced.
    EXPECT_EQ(shell_->getWindowData(column->getFrame()), 77);
    EXPECT_EQ(shell_->getWindowData(check->getWidget()), 88);
    // Takes the plain item id; the page adds its own number to form the key.
    page_->changeItemData(static_cast<int32_t>(IdOf(check)), 99);
    EXPECT_EQ(shell_->getWindowData(check->getWidget()), 99);
    // The page number goes above the low 16 bits, so equal item ids on different pages do not
    // collide: on page 3 the id 10000 gives 196608 + 10000 = 206608.
    EXPECT_EQ(page_->itemDataKey(static_cast<int32_t>(IdOf(check))),
              (kPageId << 16) | static_cast<int32_t>(IdOf(check)));
    for (uint32_t id : {FXQWizardPage::ID_CAN_HELP, FXQWizardPage::ID_CAN_GO_NEXT, FXQWizardPage::ID_CAN_GO_BACK,
                        FXQWizardPage::ID_CAN_CANCEL})
        EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), nullptr), 1) << id;
    FXWString title;
    // The string is passed for the page to fill. The answer 0 tells that this page has no title or
    // description of its own.
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_TITLE), &title), 0);
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_DESCRIPTION), &title), 0);
    EXPECT_EQ(page_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_LEAVING), nullptr), 0);
    // Made by name, as the dialog makes it.
    const FXMetaClass* meta = FXMetaClass::getMetaClassFromName("FXQWizardChoosePage");
    ASSERT_NE(meta, nullptr);
    // makeInstance hands over a new object, which the pointer here has to free.
    std::unique_ptr<FXObject> made(meta->makeInstance());
    EXPECT_TRUE(made->isMemberOf(&FXQWizardPage::metaClass));
    // The base class can be found by name but cannot be made, so a caller that makes pages by name
    // must expect null.
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("FXQWizardPage")->makeInstance(), nullptr);
}

}  // namespace wizard_page_test
