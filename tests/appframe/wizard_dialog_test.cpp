// The wizard dialog: page order, redirects, the path that Back walks,
// sections, refusals, kept pages, the header and the buttons, help, the
// window menu, and what the dialog deletes and leaves alone.
#include "appframe/wizard_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_page.h"
#include "appframe/wizard_subitem.h"
#include "quorvel_fixture.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/help_request.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "toolkit/root_window.h"
#include "toolkit/shell.h"
#include "widgets/menu_command.h"
#include "widgets/packer.h"
#include "widgets/switcher.h"
#include "widgets/top_host.h"

namespace wizard_dialog_test {

std::vector<std::string>* g_log = nullptr;

// What a page of an id does beyond logging: the questions it refuses, the
// header texts it gives when the record has none, Next disabled on show.
struct PageScript {
    std::vector<uint32_t> refuse;
    std::u16string title;
    std::u16string description;
    bool disableNext = false;
};
std::map<int32_t, PageScript>* g_scripts = nullptr;

// A page of its own class that logs its creation and destruction.
class LoggedPage : public FXQWizardPage {
    FX_OBJECT_CLASS(LoggedPage)

public:
    LoggedPage() = default;
    int32_t init(const CreationRecord& record) override {
        FXQWizardPage::init(record);
        if (g_log) g_log->push_back("make " + std::to_string(record.pageId));
        return 1;
    }
    long onDestroying(FXObject*, FXSelector, void*) {
        if (g_log) g_log->push_back("drop " + std::to_string(page_id_));
        return 1;
    }
    int32_t canGoNext() override { return allows(FXQWizardPage::ID_CAN_GO_NEXT); }
    int32_t canGoBackFrom() override { return allows(FXQWizardPage::ID_CAN_GO_BACK); }
    int32_t canCancel() override { return allows(FXQWizardPage::ID_CAN_CANCEL); }
    int32_t canHelp() override { return allows(FXQWizardPage::ID_CAN_HELP); }
    int32_t getTitle(FXWString& text) override { return give(script() ? script()->title : u"", text); }
    int32_t getDescription(FXWString& text) override { return give(script() ? script()->description : u"", text); }
    void loadValues() override {
        if (script() && script()->disableNext)
            static_cast<FXQWizardDialog*>(getDialog())->getNextButton()->disable();
    }

private:
    const PageScript* script() const {
        if (!g_scripts) return nullptr;
        const auto found = g_scripts->find(page_id_);
        return found == g_scripts->end() ? nullptr : &found->second;
    }
    int32_t allows(uint32_t question) const {
        if (!script()) return 1;
        for (uint32_t refused : script()->refuse)
            if (refused == question) return 0;
        return 1;
    }
    static int32_t give(const std::u16string& from, FXWString& text) {
        if (from.empty()) return 0;
        text = FXWString(from.c_str());
        return 1;
    }
};

const FXMapEntry kLoggedPageMap[] = {
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_DESTROYING, &LoggedPage::onDestroying),
};
FX_CLASS_RECORD(LoggedPage, FXQWizardPage, kLoggedPageMap, 1)

// A container that counts its deletions, to see who deletes a chain.
class CountedItem : public FXQWizardVerticalItem {
public:
    CountedItem(FXQWizardBaseItem* previous, int* deleted)
        : FXQWizardVerticalItem(previous, nullptr, FXWString()), deleted_(deleted) {}
    ~CountedItem() override { ++*deleted_; }

private:
    int* deleted_;
};

// Shows help by recording the topics asked for.
class HelpApp : public FXQuorvelApp {
public:
    HelpApp() : FXQuorvelApp(FXWString(u"test"), FXWString(u"vendor")) {}
    bool hasAppString() const override { return true; }
    bool showHelp(const FXHelpRequest& request) override {
        topics.push_back(request.topic);
        return true;
    }
    std::vector<int32_t> topics;
};

class TestWizard : public FXQWizardDialog {
public:
    static constexpr uint32_t kButtons = WIZARD_BACK | WIZARD_NEXT | WIZARD_CANCEL;

    TestWizard(FXWindow* owner, std::vector<std::string>* log, uint32_t options = kButtons)
        : FXQWizardDialog(owner, FXWString(u"Wizard"), nullptr, nullptr, nullptr, FXWString(u"T"),
                          FXWString(u"D"), 0, options, 0, 0, 500, 400),
          log(log) {}
    TestWizard(FXApp* app, std::vector<std::string>* log)
        : FXQWizardDialog(app, FXWString(u"Wizard"), nullptr, nullptr, nullptr, FXWString(u"T"), FXWString(u"D"), 0,
                          kButtons, 0, 0, 500, 400),
          log(log) {}
    int32_t validatePage(int32_t target) override {
        const auto answer = validate.find(target);
        return answer == validate.end() ? 1 : answer->second;
    }
    int32_t canGoBack(int32_t) override { return refuseBack-- > 0 ? 0 : 1; }
    int32_t canFinish() override { return refuseFinish-- > 0 ? 0 : 1; }
    void afterShowPage(int32_t id) override { log->push_back("show " + std::to_string(id)); }
    void beforeLeavePage(int32_t id) override { log->push_back("leave " + std::to_string(id)); }
    void onFinish() override { log->push_back("finish"); }
    void onMenuCommand() override { log->push_back("menu"); }
    void add(int32_t id, uint32_t flags = 0, const FXMetaClass* pageClass = &LoggedPage::metaClass) {
        pageInfo record;
        record.id = id;
        record.kind = 1;
        record.flags = flags;
        record.pageClass = pageClass;
        addPage(record);
    }
    void press(uint32_t id) { dispatchMessage(this, fxsel(SEL_COMMAND, id), nullptr); }
    void next() { press(ID_NEXT_BUTTON); }
    void back() { press(ID_BACK_BUTTON); }

    std::vector<std::string>* log;
    std::map<int32_t, int32_t> validate;
    int refuseBack = 0;
    int refuseFinish = 0;
};

class WizardDialogTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        owner_ = new FXShell(app.get(), 0, 0, 0, 640, 480);
        owner_->create();
        g_log = &log_;
        g_scripts = &scripts_;
    }
    void TearDown() override {
        delete wizard_;
        delete owner_;
        g_log = nullptr;
        g_scripts = nullptr;
        app->destroy();
    }
    TestWizard* Make(const std::vector<std::pair<int32_t, uint32_t>>& pages) {
        wizard_ = new TestWizard(owner_, &log_);
        for (const auto& [id, flags] : pages) wizard_->add(id, flags);
        return wizard_;
    }
    // What was shown since the last call.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (const std::string& line : log_)
            if (line.rfind("show", 0) == 0 || line == "finish") out.push_back(line);
        log_.clear();
        return out;
    }
    using Lines = std::vector<std::string>;

    std::vector<std::string> log_;
    std::map<int32_t, PageScript> scripts_;
    FXShell* owner_ = nullptr;
    TestWizard* wizard_ = nullptr;
};

TEST_F(WizardDialogTest, NextWalksIdsInOrderAndFinishes) {
    TestWizard* w = Make({{5, 0}, {0, 0}, {2, 0}});
    w->create();
    EXPECT_EQ(Shown(), (Lines{"show 0"}));
    EXPECT_FALSE(w->getBackButton()->isEnabled() && w->getBackButton()->shown());
    w->next();
    w->next();
    EXPECT_EQ(Shown(), (Lines{"show 2", "show 5"}));
    EXPECT_TRUE(w->getBackButton()->enableState & FXQWizardButton::WANTED);
    w->next();
    EXPECT_EQ(Shown(), (Lines{"finish"}));
    EXPECT_EQ(w->getCurrentId(), FXQWizardDialog::kFinished);
}

// A finish refused stays on the last page, unfinished and with the buttons
// unlocked; the next Next finishes.
TEST_F(WizardDialogTest, ARefusedFinishStaysOnTheLastPage) {
    TestWizard* w = Make({{0, 0}, {1, 0}});
    w->create();
    w->next();
    Shown();
    w->refuseFinish = 1;
    w->next();
    EXPECT_EQ(Shown(), Lines{});
    EXPECT_EQ(w->getCurrentId(), 1);
    EXPECT_EQ(w->historySize(), 1u);
    EXPECT_FALSE(w->getNextButton()->enableState & FXQWizardButton::LOCKED);
    w->next();
    EXPECT_EQ(Shown(), (Lines{"finish"}));
    EXPECT_EQ(w->getCurrentId(), FXQWizardDialog::kFinished);
}

TEST_F(WizardDialogTest, RedirectsSkipPagesAndBackFollowsThePath) {
    TestWizard* w = Make({{0, 0}, {1, 0}, {2, 0}});
    w->validate[1] = -2;
    w->create();
    w->next();
    EXPECT_EQ(Shown(), (Lines{"show 0", "show 2"}));
    EXPECT_EQ(w->historySize(), 1u);
    w->back();
    EXPECT_EQ(Shown(), (Lines{"show 0"}));

    // An answer 0 stays, with the buttons unlocked.
    w->validate[1] = 0;
    w->next();
    EXPECT_EQ(w->getCurrentId(), 0);
    EXPECT_FALSE(w->getNextButton()->enableState & FXQWizardButton::LOCKED);

    // A page that redirects to itself, or a cycle, leaves the dialog where it is.
    w->validate[1] = -1;
    w->next();
    EXPECT_EQ(w->getCurrentId(), 0);
    w->validate[1] = -2;
    w->validate[2] = -1;
    w->next();
    EXPECT_EQ(w->getCurrentId(), 0);
    EXPECT_EQ(w->getNextButton()->enableState, FXQWizardButton::WANTED);
}

TEST_F(WizardDialogTest, BackFromASectionHeadLeavesTheWholeSection) {
    TestWizard* w = Make({{0, 0}, {1, 0xC}, {2, 0x8}, {3, 0x8}, {4, 0}});
    w->validate[4] = -1;  // C goes on to A again
    w->create();
    w->next();
    w->next();
    w->next();
    w->next();
    EXPECT_EQ(Shown(), (Lines{"show 0", "show 1", "show 2", "show 3", "show 1"}));
    w->back();
    EXPECT_EQ(Shown(), (Lines{"show 0"}));
}

TEST_F(WizardDialogTest, ARefusedBackKeepsThePath) {
    TestWizard* w = Make({{0, 0}, {1, 0}, {2, 0}});
    w->create();
    w->next();
    w->next();
    Shown();
    w->refuseBack = 1;
    w->back();
    EXPECT_EQ(w->getCurrentId(), 2);
    EXPECT_EQ(w->historySize(), 2u);
    w->back();
    EXPECT_EQ(Shown(), (Lines{"show 1"}));
    w->back();
    EXPECT_EQ(Shown(), (Lines{"show 0"}));
}

TEST_F(WizardDialogTest, KeptPagesComeBackAndOthersAreRebuilt) {
    TestWizard* w = Make({{0, FXQWizardDialog::PAGE_KEEP}, {1, 0}});
    w->create();
    w->next();
    w->back();
    w->next();
    std::vector<std::string> made;
    for (const std::string& line : log_)
        if (line.rfind("make", 0) == 0 || line.rfind("drop", 0) == 0) made.push_back(line);
    EXPECT_EQ(made, (Lines{"make 0", "make 1", "drop 1", "make 1"}));
    log_.clear();
    delete wizard_;
    wizard_ = nullptr;
    // Every page object left hears that it goes.
    EXPECT_EQ(log_, (Lines{"drop 0", "drop 1"}));
}

TEST_F(WizardDialogTest, NavigationButtonsShareOneWidth) {
    TestWizard* w = Make({{0, 0}});
    w->create();
    const int32_t width = w->getNextButton()->getWidth();
    EXPECT_GE(width, 70);
    EXPECT_EQ(w->getBackButton()->getWidth(), width);
    EXPECT_EQ(w->getCancelButton()->getWidth(), width);
}

// The Next caption by page flags: 0x20 before 0x10; a side-image page
// other than page 0 keeps the caption it had.
TEST_F(WizardDialogTest, NextCaptionFollowsThePageFlags) {
    TestWizard* w = Make({{0, 0x30}, {1, 0x10}, {2, 0x1}, {3, 0}});
    w->create();
    // The label keeps its caption without the hot-key mark.
    const auto caption = [w] { return w->getNextButton()->getText(); };
    const auto text = [](int number) {
        FXWString shown(Processor::message_text(number));
        shown.findAndReplace(FXWString(u"&"), FXWString());
        return shown;
    };
    EXPECT_EQ(caption(), text(1759));
    w->next();
    EXPECT_EQ(caption(), text(1762));
    w->next();
    EXPECT_EQ(caption(), text(1762));
    EXPECT_EQ(w->getLayoutSwitcher()->getCurrent(), 0);
    w->next();
    EXPECT_EQ(caption(), text(1761));
    EXPECT_EQ(w->getLayoutSwitcher()->getCurrent(), 1);
}

// A page that refuses a question stops that step and nothing changes.
TEST_F(WizardDialogTest, APageThatRefusesStopsTheStep) {
    TestWizard* w = Make({{0, 0}, {1, 0}});
    w->create();
    w->show();
    scripts_[0].refuse = {FXQWizardPage::ID_CAN_GO_NEXT};
    w->next();
    EXPECT_EQ(w->getCurrentId(), 0);
    scripts_.clear();
    w->next();
    scripts_[1].refuse = {FXQWizardPage::ID_CAN_GO_BACK, FXQWizardPage::ID_CAN_CANCEL};
    w->back();
    EXPECT_EQ(w->getCurrentId(), 1);
    EXPECT_EQ(w->historySize(), 1u);
    w->press(FXQWizardDialog::ID_CANCEL_BUTTON);
    EXPECT_TRUE(w->shown());
    EXPECT_EQ(w->getNextButton()->enableState, FXQWizardButton::WANTED);
    scripts_.clear();
    w->press(FXQWizardDialog::ID_CANCEL_BUTTON);
    EXPECT_FALSE(w->shown());
}

// The title in bold and the description indented; a record without texts
// asks the page, and a page without them leaves the views empty.
TEST_F(WizardDialogTest, HeaderTextsComeFromTheRecordOrThePage) {
    wizard_ = new TestWizard(owner_, &log_);
    FXQWizardDialog::pageInfo record;
    record.kind = 1;
    record.pageClass = &LoggedPage::metaClass;
    record.id = 0;
    record.title = FXWString(u"Choose the disks");
    record.description = FXWString(u"Every disk ticked is wiped.");
    wizard_->addPage(record);
    record.id = 1;
    record.title = FXWString();
    record.description = FXWString();
    wizard_->addPage(record);
    record.id = 2;
    wizard_->addPage(record);
    scripts_[1].title = u"Asked title";
    scripts_[1].description = u"Asked description.";
    wizard_->create();
    // What the views parsed: the text, and the style at its start.
    const auto title = [this] { return wizard_->getTitleView()->getText(); };
    const auto description = [this] { return wizard_->getDescriptionView()->getText(); };
    const auto bold = [this] {
        return (wizard_->getTitleView()->styleAt(0).flags & TEXTSTYLE_BOLD) != 0;
    };
    const auto indent = [this] {
        const FXQTextStyle& style = wizard_->getDescriptionView()->styleAt(0);
        return (style.flags & TEXTSTYLE_INDENT) ? style.indent : -1;
    };
    EXPECT_EQ(title(), FXWString(u"Choose the disks"));
    EXPECT_TRUE(bold());
    EXPECT_EQ(description(), FXWString(u"Every disk ticked is wiped."));
    EXPECT_EQ(indent(), 3);
    wizard_->next();
    EXPECT_EQ(title(), FXWString(u"Asked title"));
    EXPECT_TRUE(bold());
    EXPECT_EQ(description(), FXWString(u"Asked description."));
    EXPECT_EQ(indent(), 3);
    wizard_->next();
    EXPECT_TRUE(title().isEmpty());
    EXPECT_TRUE(description().isEmpty());
}

// Back follows the history; an embedded wizard's first page may go back
// into its parent's.
TEST_F(WizardDialogTest, BackIsDisabledWithAnEmptyHistory) {
    TestWizard* w = Make({{0, 0}, {1, 0}});
    FXQWizardButton* back = w->getBackButton();
    w->create();
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(back->enableState, 0);
    w->next();
    EXPECT_TRUE(back->isEnabled());
    w->back();
    EXPECT_FALSE(back->isEnabled());

    TestWizard sub(w, &log_, FXQWizardDialog::WIZARD_EMBEDDED);
    sub.add(0);
    sub.add(1);
    FXQWizardDialog::pageInfo record;
    record.id = 2;
    record.kind = 2;
    record.subWizard = &sub;
    w->addPage(record);
    w->next();
    w->next();
    EXPECT_EQ(sub.getCurrentId(), 0);
    EXPECT_EQ(sub.historySize(), 0u);
    EXPECT_TRUE(back->isEnabled());
    // The parent leaves the sub-wizard's page before the sub-wizard goes.
    w->back();
    w->back();
    EXPECT_EQ(w->getCurrentId(), 0);
}

// A page may ask for a button state while the buttons are locked: it gets
// it when the step ends, on the way forward and back.
TEST_F(WizardDialogTest, APageThatDisablesNextFindsItDisabled) {
    TestWizard* w = Make({{0, 0}, {1, 0}, {2, 0}});
    scripts_[1].disableNext = true;
    w->create();
    FXQWizardButton* next = w->getNextButton();
    EXPECT_TRUE(next->isEnabled());
    w->next();
    EXPECT_EQ(w->getCurrentId(), 1);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(next->enableState, 0);
    // The application enables it again; Back enables it for the page
    // before, which leaves it alone.
    next->enable();
    w->next();
    w->back();
    EXPECT_EQ(w->getCurrentId(), 1);
    EXPECT_FALSE(next->isEnabled());
    w->back();
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(w->getBackButton()->enableState & FXQWizardButton::LOCKED);
}

// A class that cannot make objects, or none at all: the page area stays
// empty and the wizard still moves on and back.
TEST_F(WizardDialogTest, APageClassWithoutFactoryGivesAnEmptyPage) {
    wizard_ = new TestWizard(owner_, &log_);
    wizard_->add(0);
    wizard_->add(1, 0, &FXQWizardDialog::metaClass);
    wizard_->add(2, 0, nullptr);
    wizard_->add(3);
    wizard_->create();
    wizard_->next();
    EXPECT_EQ(wizard_->getCurrentId(), 1);
    EXPECT_EQ(wizard_->currentPage(), nullptr);
    EXPECT_EQ(wizard_->findPage(1)->host->getFirst(), nullptr);
    wizard_->next();
    EXPECT_EQ(wizard_->getCurrentId(), 2);
    wizard_->next();
    EXPECT_EQ(Shown(), (Lines{"show 0", "show 1", "show 2", "show 3"}));
    wizard_->back();
    wizard_->back();
    EXPECT_EQ(Shown(), (Lines{"show 2", "show 1"}));
}

// An embedded wizard showing a page may be deleted before or after its
// parent: its page hears 74 once and nothing is freed twice (ASan).
TEST_F(WizardDialogTest, AnEmbeddedWizardAndItsParentGoInEitherOrder) {
    for (bool parentFirst : {false, true}) {
        SCOPED_TRACE(parentFirst ? "parent first" : "embedded wizard first");
        wizard_ = new TestWizard(owner_, &log_);
        wizard_->add(0);
        auto* sub = new TestWizard(wizard_, &log_, FXQWizardDialog::WIZARD_EMBEDDED);
        sub->add(0, FXQWizardDialog::PAGE_KEEP);
        sub->add(1);
        FXQWizardDialog::pageInfo record;
        record.id = 1;
        record.kind = 2;
        record.subWizard = sub;
        wizard_->addPage(record);
        wizard_->create();
        wizard_->next();
        wizard_->next();
        EXPECT_EQ(sub->getCurrentId(), 1);
        log_.clear();
        if (parentFirst) {
            delete wizard_;
            wizard_ = nullptr;
            delete sub;
        } else {
            delete sub;
            // The parent goes on without it.
            wizard_->back();
            delete wizard_;
            wizard_ = nullptr;
        }
        std::vector<std::string> dropped;
        for (const std::string& line : log_)
            if (line.rfind("drop", 0) == 0) dropped.push_back(line);
        std::sort(dropped.begin(), dropped.end());
        // The embedded wizard's kept page 0 and shown page 1; without it the
        // parent went back to its own page 0, made again.
        EXPECT_EQ(dropped, parentFirst ? (Lines{"drop 0", "drop 1"}) : (Lines{"drop 0", "drop 0", "drop 1"}));
    }
}

// Each wizard's window menu holds one command of its own; the menu all
// other windows share is left as it was.
TEST_F(WizardDialogTest, TheWindowMenuCommandReachesTheWizard) {
    TestWizard* w = Make({{0, 0}});
    w->create();
    TestWizard other(owner_, &log_);
    other.add(0);
    other.create();
    auto* root = static_cast<FXRootWindow*>(app->getRootWindow());
    for (TestWizard* wizard : {w, &other}) {
        ASSERT_NE(wizard->getHost(), nullptr);
        FXPopup* menu = wizard->getHost()->getWindowMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(static_cast<FXWindow*>(menu), root->getSharedWindowMenu());
        int aimed = 0;
        for (FXWindow* entry = menu->getFirst(); entry; entry = entry->getNext())
            if (entry->getTarget() == wizard) ++aimed;
        EXPECT_EQ(aimed, 1);
        auto* command = dynamic_cast<FXMenuCommand*>(menu->getLast());
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->getSelector(), FXQWizardDialog::ID_MENU_COMMAND);
        // The menu shows the text without its hot-key marker.
        std::u16string shown = Processor::message_text(0);
        if (const std::size_t marker = shown.find(u'&'); marker != std::u16string::npos) shown.erase(marker, 1);
        EXPECT_EQ(command->getText(), FXWString(shown.c_str()));
    }
    log_.clear();
    w->getHost()->getWindowMenu()->getLast()->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_ACCEL),
                                                              nullptr);
    EXPECT_EQ(log_, (Lines{"menu"}));
    if (FXWindow* shared = root->getSharedWindowMenu()) {
        for (FXWindow* entry = shared->getFirst(); entry; entry = entry->getNext())
            EXPECT_NE(entry->getTarget(), static_cast<FXObject*>(w));
    }
}

// Deleting the dialog deletes each owned item chain once; a lent chain
// (0x40000) and the chains of pages of their own class stay.
TEST_F(WizardDialogTest, ItemChainsAreDeletedOnceUnlessLent) {
    int owned = 0, lent = 0, other = 0;
    auto* ownedChain = new CountedItem(nullptr, &owned);
    new CountedItem(ownedChain, &owned);
    auto* lentChain = new CountedItem(nullptr, &lent);
    auto* otherChain = new CountedItem(nullptr, &other);
    wizard_ = new TestWizard(owner_, &log_);
    FXQWizardDialog::pageInfo record;
    record.id = 0;
    record.rootItem = ownedChain;
    wizard_->addPage(record);
    record.id = 1;
    record.rootItem = lentChain;
    record.flags = FXQWizardDialog::PAGE_BORROWED_ITEMS;
    wizard_->addPage(record);
    record.id = 2;
    record.kind = 1;
    record.flags = 0;
    record.pageClass = &LoggedPage::metaClass;
    record.rootItem = otherChain;
    wizard_->addPage(record);
    wizard_->create();
    wizard_->next();
    wizard_->next();
    wizard_->back();
    wizard_->back();
    wizard_->next();
    EXPECT_EQ(owned + lent + other, 0);
    delete wizard_;
    wizard_ = nullptr;
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(lent, 0);
    EXPECT_EQ(other, 0);
    FXQWizardBaseItem::deleteChain(lentChain);
    FXQWizardBaseItem::deleteChain(otherChain);
    EXPECT_EQ(lent + other, 2);
}

// The chosen radio of a page has the focus and Next stays the default:
// Space chooses the focused radio, Return goes on and keeps the choice,
// also from a radio that is not chosen.
TEST_F(WizardDialogTest, ReturnGoesOnAndNeverChangesAChoice) {
    int32_t choice = 2;
    auto* radios = new FXQWizardChooseItem(nullptr, &choice, FXWString());
    for (int32_t value : {0, 1, 2}) radios->appendItem(new FXQWizardRadio(value, u"r", u"", 0, nullptr));
    wizard_ = new TestWizard(owner_, &log_);
    FXQWizardDialog::pageInfo record;
    record.id = 0;
    record.rootItem = radios;
    wizard_->addPage(record);
    record.id = 1;
    record.rootItem = nullptr;
    wizard_->addPage(record);
    wizard_->create();
    wizard_->show();
    const auto key = [this](uint32_t code) {
        FXEvent event;
        event.code = code;
        for (uint32_t type : {SEL_KEYPRESS, SEL_KEYRELEASE}) {
            event.type = type;
            wizard_->dispatchMessage(wizard_, fxsel(type, 0), &event);
        }
    };
    const auto radio = [radios](int n) { return radios->getItems()[static_cast<size_t>(n)]->getWidget(); };
    EXPECT_TRUE(radio(2)->hasFocus());
    EXPECT_EQ(wizard_->findDefaultWindow(), wizard_->getNextButton());

    key(FX_KEYSYM_UP);
    key(FX_KEYSYM_UP);
    EXPECT_TRUE(radio(0)->hasFocus());
    EXPECT_EQ(choice, 2);
    key(FX_KEYSYM_SPACE);
    EXPECT_EQ(choice, 0);
    key(FX_KEYSYM_RETURN);
    EXPECT_EQ(wizard_->getCurrentId(), 1);
    EXPECT_EQ(choice, 0);

    // Back on the page built again, Return on a radio that is not chosen.
    wizard_->back();
    ASSERT_EQ(wizard_->getCurrentId(), 0);
    radio(1)->dispatchMessage(nullptr, fxsel(SEL_FOCUS_SELF, 0), nullptr);
    ASSERT_TRUE(radio(1)->hasFocus());
    key(FX_KEYSYM_RETURN);
    EXPECT_EQ(wizard_->getCurrentId(), 1);
    EXPECT_EQ(choice, 0);
}

TEST_F(WizardDialogTest, AWizardWithoutOwnerIsTheMainWindowUntilDeleted) {
    wizard_ = new TestWizard(app.get(), &log_);
    wizard_->add(0);
    EXPECT_EQ(app->getMainWindow(), wizard_);
    wizard_->create();
    EXPECT_EQ(app->getMainWindow(), wizard_);
    delete wizard_;
    wizard_ = nullptr;
    EXPECT_EQ(app->getMainWindow(), nullptr);
    // One with an owner leaves the main window alone.
    TestWizard owned(owner_, &log_);
    EXPECT_EQ(app->getMainWindow(), nullptr);
}

// An application with help: the Help button, the page's topic or the
// shell's own, and a page that refuses help.
class WizardHelpTest : public WizardDialogTest {
protected:
    void SetUp() override {
        app.reset();  // one application at a time
        app = std::make_unique<HelpApp>();
        WizardDialogTest::SetUp();
    }
    HelpApp& helpApp() { return static_cast<HelpApp&>(*app); }
};

TEST_F(WizardDialogTest, NoHelpButtonWithoutHelp) {
    TestWizard w(owner_, &log_, TestWizard::kButtons | FXQWizardDialog::WIZARD_HELP);
    EXPECT_EQ(w.getHelpButton(), nullptr);
}

TEST_F(WizardHelpTest, HelpAsksForThePagesTopic) {
    wizard_ = new TestWizard(owner_, &log_, TestWizard::kButtons | FXQWizardDialog::WIZARD_HELP);
    ASSERT_NE(wizard_->getHelpButton(), nullptr);
    FXQWizardDialog::pageInfo record;
    record.kind = 1;
    record.pageClass = &LoggedPage::metaClass;
    record.id = 0;
    record.helpTopic = 17;
    wizard_->addPage(record);
    record.id = 1;
    record.helpTopic = 0;
    wizard_->addPage(record);
    wizard_->setWindowDataOwner(5);
    wizard_->create();
    wizard_->press(FXQWizardDialog::ID_HELP_BUTTON);
    wizard_->next();
    wizard_->press(FXQWizardDialog::ID_HELP_BUTTON);
    scripts_[1].refuse = {FXQWizardPage::ID_CAN_HELP};
    wizard_->press(FXQWizardDialog::ID_HELP_BUTTON);
    EXPECT_EQ(helpApp().topics, (std::vector<int32_t>{17, 5}));
    EXPECT_EQ(wizard_->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardDialog::ID_QUERY_HELP_TOPIC), nullptr),
              5);
}

}  // namespace wizard_dialog_test
