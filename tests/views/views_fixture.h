#pragma once
// The views' test fixture: an application base on a screen in memory, test
// browsers read from text, and an observer that records what a browser
// tells it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quorvel_fixture.h"
#include "toolkit/dc_window.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "tree_browser.h"
#include "views/browser.h"

namespace viewstest {

// What an observer or a target heard: the message and, for items, the
// path and the change record's list at that moment.
struct Heard {
    uint32_t type;
    uint32_t id;
    uint32_t flags;    // type 38 from a delivery: the change flags
    FXWString path;    // item messages: the item's path
    uint32_t list;     // the browser's change record's list then
    const void* data;  // the data pointer as sent
};

class Recorder : public FXObject {
public:
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        Heard heard{fxseltype(selector), fxselid(selector), 0, FXWString(), 0, data};
        auto* browser = dynamic_cast<FXQBrowser*>(sender);
        const bool delivery = heard.type == SEL_CHANGED && heard.id == FXQDocument::kObserverId;
        if (delivery) {
            heard.flags = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
        } else if (data) {
            heard.path = static_cast<FXQBrowserItem*>(data)->getPath();
        }
        if (browser) heard.list = browser->getChangeRecord().list;
        got.push_back(heard);
        if (on_message) on_message(heard);
        return 1;
    }
    // Only the messages of one type.
    std::vector<Heard> ofType(uint32_t type) const {
        std::vector<Heard> found;
        for (const Heard& heard : got)
            if (heard.type == type) found.push_back(heard);
        return found;
    }
    // The flags of every delivery, ORed.
    uint32_t deliveredFlags() const {
        uint32_t flags = 0;
        for (const Heard& heard : got)
            if (heard.type == SEL_CHANGED && heard.id == FXQDocument::kObserverId) flags |= heard.flags;
        return flags;
    }
    std::vector<Heard> got;
    // Runs while the message is being delivered.
    std::function<void(const Heard&)> on_message;
};

class ViewsFixture : public appframetest::QuorvelFixture {
protected:
    TreeBrowserRef MakeBrowser(const std::string& text, const char16_t* root = u"/") {
        TreeBrowserRef browser(new TreeBrowser(app.get(), root));
        std::string error;
        EXPECT_TRUE(browser->load(text, &error)) << error;
        return browser;
    }
    // The observer joins as a view does.
    static void Observe(FXQBrowser* browser, Recorder* observer) {
        browser->dispatchMessage(observer, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    }
    static std::unique_ptr<TreeItem> Item(TreeBrowser* browser, const char16_t* path) {
        std::unique_ptr<TreeItem> item = browser->itemAt(FXWString(path));
        EXPECT_TRUE(item) << "no item " << FXWString(path).length();
        return item;
    }
    // Paths of list n, in order.
    static std::vector<FXWString> ListPaths(FXQBrowser* browser, uint32_t n) {
        FXQItemList items;
        browser->getItems(n, items);
        std::vector<FXWString> paths;
        for (const auto& item : items) paths.push_back(item->getPath());
        return paths;
    }
    static FXWString CurrentPath(FXQBrowser* browser) {
        return browser->getCurrentItem() ? browser->getCurrentItem()->getPath() : FXWString(u"(none)");
    }
};

// Paths as one text, for readable failures.
inline std::string Joined(const std::vector<FXWString>& paths) {
    std::string text;
    for (const FXWString& path : paths) {
        std::string part;
        path.toUTF8String(part);
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

// A 640x480 shell on a 32-bit screen for widgets placed by hand: shown,
// settled (layout, repaint, chores, pending events) and read back by pixel.
class ShellFixture : public ViewsFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
    }
    void TearDown() override { delete shell; }
    void Show() {
        app->create();
        shell->create();
        shell->show();
        Settle();
    }
    void Settle() {
        shell->layout();
        for (FXWindow* child = shell->getFirst(); child; child = child->getNext()) child->layout();
        app->refresh();
        DeliverChores();
        app->runPendingEvents(nullptr);
    }
    FXColor Pixel(int32_t x, int32_t y) {
        FXDCWindow dc(app->FXApp::getRootWindow());
        dc.clipChildren(false);
        return dc.readPixel(x, y) & 0xFFFFFF;
    }
    FXShell* shell = nullptr;
};

}  // namespace viewstest
