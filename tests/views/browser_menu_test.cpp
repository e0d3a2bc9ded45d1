/*
 * Checks the menu command a browser offers through its action handler, and the resource names it
 * builds for icons of different sizes. The browser asks the handler whether the action is
 * available, adds a command aimed straight at the handler, and deletes the handler when it goes
 * itself. For the icons, a global hook is swapped for one that notes the names asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/message_catalogue.h"
#include "runtime/resources.h"
#include "toolkit/icon.h"
#include "views/action_handler.h"
#include "views_fixture.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"

namespace browser_menu_test {

using namespace viewstest;

class Handler : public FXQActionHandler {
public:
    explicit Handler(bool* deleted) : deleted(deleted) {}
    // Reports through a flag outside the object, as the handler cannot be asked anything once it
    // is deleted.
    ~Handler() override { *deleted = true; }
    bool isActionAvailable(uint32_t action) override { return offers && action == FXQBrowser::kPropertiesAction; }
    bool performAction(uint32_t action, void*) override {
        performed.push_back(action);
        return true;
    }
    bool offers = true;
    std::vector<uint32_t> performed;
    bool* deleted;
};

// Remembers every resource name asked for, and opens them as usual.
std::vector<std::string> asked_names;
i_file* recording_opener(const char* name) {
    asked_names.push_back(name);
    return open_resource(name);
}

class BrowserMenuTest : public ViewsFixture {
protected:
    BrowserMenuTest() {
        OpenScreen();
        browser = MakeBrowser("a\n");
    }
    TreeBrowserRef browser;
};

TEST_F(BrowserMenuTest, ThePropertiesCommandIsThereWhileTheHandlerOffersIt) {
    bool deleted = false;
    // Held as a plain pointer because setActionHandler passes ownership to the browser; deleting
    // it here as well would free it twice.
    auto* handler = new Handler(&deleted);
    auto a = Item(browser.get(), u"/a");
    FXMenuPane pane(app->getRootWindow());
    EXPECT_FALSE(browser->fillActionMenu(&pane, a.get()));
    EXPECT_EQ(pane.getFirst(), nullptr);

    browser->setActionHandler(handler);
    handler->offers = false;
    EXPECT_FALSE(browser->fillActionMenu(&pane, a.get()));
    EXPECT_EQ(pane.getFirst(), nullptr);

    handler->offers = true;
    EXPECT_TRUE(browser->fillActionMenu(&pane, a.get()));
    auto* command = dynamic_cast<FXMenuCommand*>(pane.getFirst());
    // The cast gives null for an empty pane or another kind of child, so the test stops here
    // before using it.
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getNext(), nullptr);
    // The command skips the browser: its target is the handler and its selector is the action
    // number.
    EXPECT_EQ(command->getTarget(), handler);
    EXPECT_EQ(command->getSelector(), FXQBrowser::kPropertiesAction);
    EXPECT_NE(command->getIcon(), nullptr);
    std::string label;
    command->getText().toUTF8String(label);
    EXPECT_NE(label.find("Properties"), std::string::npos) << label;
    // Choosing it reaches the handler with the action's number.
    command->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_ACCEL), nullptr);
    EXPECT_EQ(handler->performed, std::vector<uint32_t>{FXQBrowser::kPropertiesAction});
    // The browser owns its handler.
    browser.reset();
    EXPECT_TRUE(deleted);
}

TEST_F(BrowserMenuTest, SizedIconsAreNamedBySize) {
    // The hook is global, so the old one is put back before the final comparison. The checks in
    // between are EXPECTs, which do not leave the test early.
    const resource_opener previous = resource_open_hook;
    resource_open_hook = &recording_opener;
    asked_names.clear();
    EXPECT_NE(browser->loadSizedIcon("icon_operation_show_properties", 0), nullptr);
    for (uint32_t size : {1u, 2u, 3u, 7u}) EXPECT_EQ(browser->loadSizedIcon("views_sized", size), nullptr);
    resource_open_hook = previous;
    // Five calls give four names. Size 0 yields the _16 name, and the four sizes after it yield
    // only _32, _48 and the bare name, so one of them returns null without opening a resource.
    EXPECT_EQ(asked_names, (std::vector<std::string>{"icon_operation_show_properties_16.png", "views_sized_32.png",
                                                     "views_sized_48.png", "views_sized"}));
}

}  // namespace browser_menu_test
