// The wizard leaves over the views, each built on a shell over a file
// browser on a folder of the test's own: what widget each makes, that the
// browser leaves exchange nothing and are numbered by the page, and that
// the sizer and the follow box exchange their integer both ways.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "toolkit/message_types.h"
#include "views/dir_tree_list.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/file_name_field.h"
#include "views/file_name_filter.h"
#include "views/file_preview.h"
#include "views/follow_box.h"
#include "views/sizer.h"
#include "views/wizard_view_items.h"
#include "views_fixture.h"

namespace wizard_view_items_test {

// The fixture adds a folder and a file browser on it to the shown shell, and both tests walk a
// table of leaf kinds over that one shell. Each row builds a leaf, has Make put its widget on the
// shell, drives it through the leaf's calls or the widget's integer messages, then deletes the
// widget and calls forgetWidget. That clean-up ends every row, so the next one starts without the
// previous widget or a leaf still pointing to it.
class WizardViewItemsTest : public viewstest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        folder = std::make_unique<posix_dir>(dir.path());
        browser = FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0);
        browser->openFolder(folder.get(), false);
        Show();
    }
    void TearDown() override {
        // The shell goes before the browser, because widgets left on it by a failed assertion may
        // still refer to the browser.
        delete shell;
        // The base TearDown deletes shell again, which does nothing once the pointer is null.
        shell = nullptr;
        // The folder is a member and outlives this call, so the browser never holds a dead folder.
        browser->Release();
        ShellFixture::TearDown();
    }
    // Built and created on the shell, as a page does.
    void Make(FXQWizardBaseSubitem* leaf) {
        leaf->createWidget(shell, nullptr, 0);
        ASSERT_NE(leaf->getWidget(), nullptr);
        // The shell was created back in SetUp, so a widget added afterwards needs its own create
        // before Settle can lay it out and paint it.
        leaf->getWidget()->create();
        Settle();
    }

    // Members are destroyed in reverse order, so the folder object goes before the directory it
    // stands for.
    wipertest::TempDir dir;
    std::unique_ptr<posix_dir> folder;
    FXQFileBrowser* browser = nullptr;
};

TEST_F(WizardViewItemsTest, BrowserLeavesMakeTheirViewAndExchangeNothing) {
    struct Case {
        const char* name;
        std::function<FXQWizardBrowserSubitem*(FXQFileBrowser*)> make;
        // True when getWidget returns a frame around the view, false when the view itself is the
        // widget.
        bool framed;
        std::function<bool(FXWindow*)> isView;
    };
    const Case cases[] = {
        {"folder tree", [](FXQFileBrowser* b) { return new FXQWizardDirTreeList(b, 0); }, true,
         [](FXWindow* w) { return dynamic_cast<FXQDirTreeList*>(w) != nullptr; }},
        {"name field", [](FXQFileBrowser* b) { return new FXQWizardFileNameField(b, 0); }, false,
         [](FXWindow* w) { return dynamic_cast<FXQFileNameField*>(w) != nullptr; }},
        {"name filter", [](FXQFileBrowser* b) { return new FXQWizardFileNameFilter(b, 0); }, false,
         [](FXWindow* w) { return dynamic_cast<FXQFileNameFilter*>(w) != nullptr; }},
        {"preview panel", [](FXQFileBrowser* b) { return new FXQWizardFilePreviewPanel(b, 0); }, true,
         [](FXWindow* w) { return dynamic_cast<FXQFilePreviewPanel*>(w) != nullptr; }},
        {"file list", [](FXQFileBrowser* b) { return new FXQWizardFileList(b, 0); }, true,
         [](FXWindow* w) { return dynamic_cast<FXQFileList*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FXQWizardBrowserSubitem> leaf(c.make(browser));
        EXPECT_EQ(leaf->getValue(), WIZARD_AUTO_VALUE);
        EXPECT_TRUE(leaf->getCaption().isEmpty());
        EXPECT_TRUE(leaf->getTipText().isEmpty());
        EXPECT_EQ(leaf->getBrowser(), browser);
        // The 7 is a marker: reading, writing and resetting the leaf must all leave it as it is.
        int32_t variable = 7;
        leaf->setVariable(&variable);
        Make(leaf.get());
        FXWindow* view = leaf->getView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(c.isView(view));
        // The framed kinds hold their view in a frame of their own.
        EXPECT_EQ(view->getParent() == leaf->getWidget(), c.framed);
        // For the name field the view is the widget and its parent is the shell, so the line above
        // compares false with false and this one true with true.
        EXPECT_EQ(view == leaf->getWidget(), !c.framed);
        EXPECT_FALSE(leaf->readValue(nullptr));
        leaf->writeValue();
        leaf->reset();
        EXPECT_EQ(variable, 7);
        // Disabled with its frame, and enabled again.
        leaf->disable();
        // The flag is read from the inner view, since a disabled frame alone would not show that
        // the call reached it.
        EXPECT_FALSE(view->getFlags() & FLAG_ENABLED);
        leaf->enable();
        EXPECT_TRUE(view->getFlags() & FLAG_ENABLED);
        if (auto* list = dynamic_cast<FXQFileList*>(view)) {
            EXPECT_EQ(list->getViewStyles(), (std::vector<uint32_t>{ICONSTYLE_DETAILS}));
        }
        if (auto* panel = dynamic_cast<FXQFilePreviewPanel*>(view)) {
            EXPECT_EQ(panel->getDefaultWidth(), 300);
            EXPECT_EQ(panel->getDefaultHeight(), 400);
        }
        // The leaf is still alive here, so forgetWidget must follow at once to drop its pointers
        // to the deleted widget and view.
        delete leaf->getWidget();
        leaf->forgetWidget();
        EXPECT_EQ(leaf->getView(), nullptr);
        EXPECT_EQ(leaf->getWidget(), nullptr);
        Settle();
    }
}

TEST_F(WizardViewItemsTest, SizerAndFollowBoxExchangeTheirIntegerBothWays) {
    struct Case {
        const char* name;
        std::function<FXQWizardChoose*(int32_t*)> make;
        int32_t first;
        int32_t moved;
    };
    const Case cases[] = {
        {"sizer", [](int32_t* v) { return new FXQWizardSizer(WIZARD_AUTO_VALUE, u"Share", u"", 0, v); }, 30, 55},
        {"follow box",
         [](int32_t* v) { return new FXQWizardFollowBox(WIZARD_AUTO_VALUE, u"Window", u"", FOLLOWBOX_MOVABLE, v); },
         3000, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the leaf, which keeps its address, so it is destroyed after the leaf.
        int32_t variable = c.first;
        std::unique_ptr<FXQWizardChoose> leaf(c.make(&variable));
        Make(leaf.get());
        FXWindow* widget = leaf->getWidget();
        leaf->writeValue();
        // Neither row starts at -1, so a message nobody answers fails the comparison.
        int32_t shown = -1;
        widget->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &shown);
        EXPECT_EQ(shown, c.first);
        // The sizer still holds the 30 just written and the variable is 30 too, so readValue
        // reports no change.
        EXPECT_FALSE(leaf->readValue(nullptr));
        int32_t moved = c.moved;
        widget->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &moved);
        // The variable takes what the widget holds now (the follow box keeps
        // its span within its limits).
        int32_t held = -1;
        widget->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &held);
        // If the widget had ignored the new value, held would still equal the first one and the
        // checks below would prove nothing.
        EXPECT_NE(held, c.first);
        EXPECT_TRUE(leaf->readValue(nullptr));
        EXPECT_EQ(variable, held);
        delete widget;
        leaf->forgetWidget();
        // Without its widget the leaf reads and writes nothing.
        EXPECT_FALSE(leaf->readValue(nullptr));
        Settle();
    }
}

}  // namespace wizard_view_items_test
