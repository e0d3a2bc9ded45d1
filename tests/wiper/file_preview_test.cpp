// The preview the wizard's file browser shows for an algorithm file: the
// description and passes of a valid file, nothing more for one that is not,
// the mark it leaves on the browser's item, and its layout.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_list.h"
#include "appframe/text_view.h"
#include "diskaccess/wipe_algorithm.h"
#include "quorvel_fixture.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "widgets/label.h"
#include "widgets/packer.h"
#include "wiper_file_preview.h"

namespace file_preview_test {

std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Counts the browser's change messages.
class Watcher : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) == SEL_CHANGED) ++changes;
        return 1;
    }
    int changes = 0;
};

class FilePreviewTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(800, 600, 32);
        app->create();
        folder_ = std::make_unique<posix_dir>(dir_.path());
        browser_ = FXQFileBrowser::create(folder_.get(), app.get(), &watcher_, 20074);
        browser_->openFolder(folder_.get(), false);
        shell_ = new FXShell(app.get(), 0, 0, 0, 300, 400);
        preview_ = static_cast<FXQWiperFilePreview*>(FXQWiperFilePreview::make(shell_, browser_));
        shell_->create();
    }
    void TearDown() override {
        shell_->destroy();
        delete shell_;
        browser_->Release();
        app->destroy();
    }
    // The file written, made the browser's current item and shown.
    void Show(const std::string& name, const std::string& text) {
        std::ofstream(dir_.file(name), std::ios::binary) << text;
        const std::u16string wide(name.begin(), name.end());
        FXQFileBrowserItem item(folder_.get(), wide.c_str(), false);
        browser_->setCurrentFileItem(&item, false);
        std::unique_ptr<FXQBrowserItem> copy(browser_->getCurrentItem()->clone());
        preview_->setItem(copy.get());
    }
    // Each row of the pass list as "number action pattern".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        AlgorithmList* list = preview_->getPassList();
        if (!list) return rows;
        for (int32_t i = 0; i < list->getList()->getNumItems(); ++i) {
            WPass* pass = list->stepAt(i);
            if (!pass) continue;
            std::string row = std::to_string(pass->number) + (pass->kind == WPass::verify ? " verify" : " write");
            if (pass->kind == WPass::write) row += " x" + std::to_string(pass->repeat_count);
            rows.push_back(row);
        }
        return rows;
    }
    uint32_t CurrentFlags() const {
        return dynamic_cast<const FXQFileBrowserItem*>(browser_->getCurrentItem())->getFlags();
    }

    wipertest::TempDir dir_;
    std::unique_ptr<posix_dir> folder_;
    Watcher watcher_;
    FXQFileBrowser* browser_ = nullptr;
    FXShell* shell_ = nullptr;
    FXQWiperFilePreview* preview_ = nullptr;
};

// The first algorithm's description and its passes; the browser's item is
// marked loadable and its target told.
TEST_F(FilePreviewTest, AValidFileShowsItsDescriptionAndPasses) {
    Show("three.ini",
         "[COMMON]\r\nCP = UTF-8\r\n\r\n[Three]\r\n;Zeros, random data, then a check.\r\n"
         "write = 0x00\r\nwrite = random, 512, 2\r\nverify = previous\r\n\r\n"
         "[Second]\r\n;Not shown.\r\nwrite = 0x11\r\n");
    EXPECT_EQ(Utf8(preview_->getTextView()->getText()), "Zeros, random data, then a check. ");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 write x1", "2 write x2", "3 verify"}));
    // An update of the window tree refills the list from the same steps.
    preview_->getPassList()->sendUpdate(0);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(preview_->getLowerPacker()->shown());
    EXPECT_TRUE(CurrentFlags() & FXQWiperFilePreview::kFlagAlgorithms);
    EXPECT_EQ(watcher_.changes, 1);
}

// What is not a valid algorithm file shows no pass list and leaves the item
// unmarked; the description of the file shown before stays.
TEST_F(FilePreviewTest, AnInvalidFileShowsNoPasses) {
    Show("good.ini", "[COMMON]\r\nCP = UTF-8\r\n\r\n[Good]\r\n;Before.\r\nwrite = 0x00\r\n");
    ASSERT_EQ(Rows().size(), 1u);
    const struct {
        const char* what;
        const char* text;
    } files[] = {
        {"a first pass that verifies", "[COMMON]\r\nCP = UTF-8\r\n\r\n[Bad]\r\nverify = previous\r\nwrite = 0x00\r\n"},
        {"no algorithm", "[COMMON]\r\nCP = UTF-8\r\n"},
        // The reader refuses a pass written no time: it would claim a wipe.
        {"a pass written no time", "[COMMON]\r\nCP = UTF-8\r\n\r\n[Zero]\r\nwrite = 0x00\r\nwrite = 0xFF, 0\r\n"},
        {"a line that does not parse", "[Broken\r\nwrite = 0x00\r\n"},
        {"an empty file", ""},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        watcher_.changes = 0;
        Show(std::string(file.what).substr(0, 6) + ".ini", file.text);
        EXPECT_EQ(preview_->getPassList(), nullptr);
        EXPECT_FALSE(preview_->getLowerPacker()->shown());
        EXPECT_EQ(CurrentFlags() & FXQWiperFilePreview::kPreviewFlags, 0u);
        EXPECT_EQ(watcher_.changes, 0);
        EXPECT_EQ(Utf8(preview_->getTextView()->getText()), "Before. ");
    }
}

// The name on top at half the top padding; the rest split in two, the
// lower half the smaller by the odd pixel.
TEST_F(FilePreviewTest, TheLayoutHalvesTheSpaceUnderTheName) {
    Show("one.ini", "[COMMON]\r\nCP = UTF-8\r\n\r\n[One]\r\n;One pass.\r\nwrite = 0x00\r\n");
    for (int32_t height : {400, 301}) {
        SCOPED_TRACE(height);
        preview_->position(0, 0, 300, height);
        preview_->layout();
        FXLabel* name = preview_->nameLabel;
        const int32_t top = name->getHeight() + preview_->getPadTop();
        EXPECT_EQ(name->getX(), preview_->getPadLeft());
        EXPECT_EQ(name->getY(), preview_->getPadTop() / 2);
        EXPECT_EQ(name->getWidth(), 300 - preview_->getPadLeft() - preview_->getPadRight());
        const int32_t rest = height - top;
        FXPacker* upper = preview_->getUpperPacker();
        FXPacker* lower = preview_->getLowerPacker();
        EXPECT_EQ(upper->getY(), top);
        EXPECT_EQ(upper->getHeight(), rest - rest / 2);
        EXPECT_EQ(lower->getY(), top + rest - rest / 2);
        EXPECT_EQ(lower->getHeight(), rest / 2);
        EXPECT_EQ(upper->getWidth(), 300);
        EXPECT_EQ(lower->getWidth(), 300);
    }
}

}  // namespace file_preview_test
