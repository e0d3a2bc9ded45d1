// The filter box: it lists the browser's filters and refills when they
// change; a choice changes the browser's filter, and the file list beside
// it lists again by the new one.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/file_name_filter.h"
#include "views/icon_item.h"
#include "views_fixture.h"

namespace file_name_filter_test {

// Sets a filter box and a file list on one browser, neither knowing the other, so that a filter
// chosen in the box can reach the list only through the browser.
class FileNameFilterTest : public viewstest::ShellFixture {
protected:
    void TearDown() override {
        // Both windows go before the browser they were built on is released. Deleting null does
        // nothing, so this also serves a test that stopped early.
        delete box;
        delete list;
        if (browser) browser->Release();
        ShellFixture::TearDown();
    }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int32_t i = 0; i < box->getNumItems(); ++i) {
            std::string text;
            box->getItemText(i).toUTF8String(text);
            items.push_back(text);
        }
        return items;
    }
    // Reads the first column of each entry in list order, so comparisons check the order as well
    // as the names.
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
            std::string name;
            dynamic_cast<FXQIconItem*>(it.element())->getColumnText(0).toUTF8String(name);
            names.push_back(name);
        }
        return names;
    }
    wipertest::TempDir tmp;
    std::unique_ptr<posix_dir> folder;
    FXQFileBrowser* browser = nullptr;
    FXQFileList* list = nullptr;
    FXQFileNameFilter* box = nullptr;
};

TEST_F(FileNameFilterTest, ListsChoosesAndRefills) {
    for (const char* name : {"a.txt", "b.log"}) std::ofstream(tmp.file(name)) << "x";
    folder = std::make_unique<posix_dir>(tmp.path());
    browser = FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0);
    browser->openFolder(folder.get(), false);
    // One string brings two filters, separated by the line break. The first becomes current, which
    // is why only a.txt is listed at first.
    browser->addFilters(FXWString(u"Texts (*.txt)\nAll files (*)"));
    list = new FXQFileList(shell, browser, 0);
    list->position(0, 0, 400, 300);
    box = new FXQFileNameFilter(shell, browser, 0, 0, 300, 200, 24);
    Show();
    list->refresh(BROWSER_REBUILD);
    Settle();
    EXPECT_EQ(Items(), (std::vector<std::string>{"Texts (*.txt)", "All files (*)"}));
    EXPECT_EQ(box->getCurrentItem(), 0);
    EXPECT_EQ(Listed(), std::vector<std::string>{"a.txt"});

    // A choice as the drop-down list makes it.
    box->setCurrentItem(1);
    // The message has to be sent by hand after the item is set; the box answers it by passing its
    // choice to the browser.
    box->dispatchMessage(box, fxsel(SEL_COMMAND, 0), nullptr);
    EXPECT_EQ(browser->getCurrentFilterIndex(), 1);
    // The list refills through the event loop, so it is read only after settling.
    Settle();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"a.txt", "b.log"}));

    browser->addFilters(FXWString(u"Logs (*.log)"));
    Settle();
    EXPECT_EQ(Items(), (std::vector<std::string>{"Texts (*.txt)", "All files (*)", "Logs (*.log)"}));
    // The new filter is added at the end, and the choice made before, index 1, survives the
    // refill.
    EXPECT_EQ(box->getCurrentItem(), 1);
}

}  // namespace file_name_filter_test
