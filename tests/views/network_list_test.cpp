// The file list over the network folders of the mount manager, against the
// stand-in network helper: a folder the helper could not list says why in
// place of its entries, instead of looking like an empty network.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network_fixture.h"
#include "runtime/message_catalogue.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/icon_item.h"
#include "views_fixture.h"

namespace network_list_test {

class NetworkListTest : public viewstest::ShellFixture {
protected:
    void TearDown() override {
        delete list;
        list = nullptr;
        if (browser) browser->Release();
        folder.reset();
        ShellFixture::TearDown();
    }
    // A file list over the folder reached from the computer root by names.
    void Build(const std::vector<const char16_t*>& names) {
        folder.reset(net.manager().GetComputerDir()->open_dir(u"."));
        for (const char16_t* name : names) folder.reset(folder->open_dir(name));
        ASSERT_TRUE(folder);
        browser = FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0);
        browser->openFolder(folder.get(), false);
        list = new FXQFileList(shell, browser, 0);
        list->setViewStyle(ICONSTYLE_DETAILS);
        list->position(0, 0, 640, 480);
        Show();
        list->refresh(BROWSER_REBUILD);
        Settle();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
            std::string name;
            dynamic_cast<FXQIconItem*>(it.element())->getColumnText(0).toUTF8String(name);
            rows.push_back(name);
        }
        return rows;
    }
    // What the list shows in place of its elements when it has none.
    std::string EmptyText() {
        std::string text;
        list->emptyListText().toUTF8String(text);
        return text;
    }
    static std::string Text(int number) {
        std::string text;
        FXWString(Processor::message_text(number)).toUTF8String(text);
        return text;
    }

    nettest::NetworkFixture net;
    std::unique_ptr<i_dir> folder;
    FXQFileBrowser* browser = nullptr;
    FXQFileList* list = nullptr;
};

TEST_F(NetworkListTest, ANetworkTheHelperCouldNotListSaysSo) {
    net.helper().set_output("masters", "");
    net.helper().set_exit("masters", 127);
    Build({u"net"});
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(EmptyText(), Text(1711));
    // Listed again once the helper works: the entries, and the usual text.
    net.helper().set_exit("masters", 0);
    net.helper().set_output("masters", "192.168.1.5 FILESRV OFFICE M\n");
    list->refresh(BROWSER_REBUILD);
    Settle();
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(EmptyText(), Text(845));
}

TEST_F(NetworkListTest, AHostWhoseSharesCouldNotBeListedSaysSo) {
    ASSERT_EQ(net.manager().load_workgroups(), 0);
    ASSERT_EQ(net.manager().load_hosts(net.manager().find_workgroup(u"OFFICE")), 0);
    net.helper().set_exit("shares", 1);
    Build({u"net", u"OFFICE", u"FILESRV"});
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(EmptyText(), Text(1712));
}

}  // namespace network_list_test
