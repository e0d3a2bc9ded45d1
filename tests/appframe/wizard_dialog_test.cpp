// The wizard dialog's navigation: page order, redirects, the path that Back
// walks, sections, refusals, kept pages and the shared button width.
#include "appframe/wizard_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "appframe/wizard_page.h"
#include "quorvel_fixture.h"
#include "toolkit/message_types.h"
#include "runtime/message_catalogue.h"
#include "toolkit/shell.h"
#include "widgets/switcher.h"

namespace wizard_dialog_test {

std::vector<std::string>* g_log = nullptr;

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
};

const FXMapEntry kLoggedPageMap[] = {
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_DESTROYING, &LoggedPage::onDestroying),
};
FX_CLASS_RECORD(LoggedPage, FXQWizardPage, kLoggedPageMap, 1)

class TestWizard : public FXQWizardDialog {
public:
    TestWizard(FXWindow* owner, std::vector<std::string>* log)
        : FXQWizardDialog(owner, FXWString(u"Wizard"), nullptr, nullptr, nullptr, FXWString(u"T"),
                          FXWString(u"D"), 0, WIZARD_BACK | WIZARD_NEXT | WIZARD_CANCEL, 0, 0, 500, 400),
          log(log) {}
    int32_t validatePage(int32_t target) override {
        const auto answer = validate.find(target);
        return answer == validate.end() ? 1 : answer->second;
    }
    int32_t canGoBack(int32_t) override { return refuseBack-- > 0 ? 0 : 1; }
    void afterShowPage(int32_t id) override { log->push_back("show " + std::to_string(id)); }
    void beforeLeavePage(int32_t id) override { log->push_back("leave " + std::to_string(id)); }
    void onFinish() override { log->push_back("finish"); }
    void add(int32_t id, uint32_t flags = 0) {
        pageInfo record;
        record.id = id;
        record.kind = 1;
        record.flags = flags;
        record.pageClass = &LoggedPage::metaClass;
        addPage(record);
    }
    void next() { dispatchMessage(this, fxsel(SEL_COMMAND, ID_NEXT_BUTTON), nullptr); }
    void back() { dispatchMessage(this, fxsel(SEL_COMMAND, ID_BACK_BUTTON), nullptr); }

    std::vector<std::string>* log;
    std::map<int32_t, int32_t> validate;
    int refuseBack = 0;
};

class WizardDialogTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        owner_ = new FXShell(app.get(), 0, 0, 0, 640, 480);
        owner_->create();
        g_log = &log_;
    }
    void TearDown() override {
        delete wizard_;
        delete owner_;
        g_log = nullptr;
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

}  // namespace wizard_dialog_test
