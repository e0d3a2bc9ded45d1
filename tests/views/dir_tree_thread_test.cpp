// The folder tree over real folders, its worker a real thread: reading
// and merging children, links, the typed name, the keys, the browser's
// item changes, and the list going away while the worker lists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "appframe/password_dialog.h"
#include "dir_tree_scene.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "quorvel_fixture.h"
#include "temp_dir.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "views/dir_tree_list.h"
#include "watchdog.h"
#include "watched_folder.h"

namespace dir_tree_thread_test {

namespace {

using viewstest::FolderWatch;
using viewstest::WatchedFolder;

std::string utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Re-arms itself, so that a step of the loop never waits for long.
class Ticker : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) == SEL_TIMEOUT) timer = nullptr;
        return 1;
    }
    FXTimer* timer = nullptr;
};

// Hears what the tree tells its target.
class TreeTarget : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        heard.push_back({fxseltype(selector), data});
        return 0;
    }
    struct Heard {
        uint32_t type;
        void* data;
    };
    std::vector<Heard> heard;
};

class DirTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_clock_ = fxsetclock(nullptr);
        previous_wait_ = fxseteventwait(nullptr);
        app = std::make_unique<appframetest::SettingsApp>(settings_.file("test.ini"));
        GrSetPlatform(GrMemoryFramebuffer::Preset(640, 480, 32), std::make_unique<GrTestConsole>());
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        app->init(argc, argv);
        app->create();
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        watch = std::make_shared<FolderWatch>();
    }
    void TearDown() override {
        if (ticker_.timer) ticker_.timer = app->removeTimeout(ticker_.timer);
        delete shell;
        if (browser) browser->Release();
        folder.reset();
        app->destroy();
        app.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }

    std::string Path(const std::string& name) const { return root_.file(name); }
    void Mkdir(const std::string& name) const { ASSERT_EQ(::mkdir(Path(name).c_str(), 0755), 0) << name; }
    void Touch(const std::string& name) const { ASSERT_EQ(wipertest::run_command("touch " + Path(name)), 0); }
    void Link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0);
    }

    // A browser over the root folder and a tree over it, shown and idle.
    void Build(uint32_t options = 0) {
        folder = std::make_unique<WatchedFolder>(root_.path(), watch);
        browser = FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0);
        if (!browser->getOpenedItem()) browser->openFolder(folder.get(), false);
        tree = new FXQDirTreeList(shell, browser, options);
        tree->position(0, 0, 400, 460);
        tree->setTarget(&target);
        shell->create();
        shell->show();
        app->refresh();
        for (int step = 0; step < 2000 && !tree->getRootItem(); ++step) Step();
        ASSERT_TRUE(tree->getRootItem()) << "no root item";
        Idle();
    }
    void Step() {
        if (!ticker_.timer) ticker_.timer = app->addTimeout(5, &ticker_);
        app->stepEvent();
    }
    void Idle() { ASSERT_TRUE(dirtreescene::WaitIdle(*app, tree, [this] { Step(); })) << "the tree never settled"; }

    // The tree item at a path below the root, by own names.
    FXQTreeItem* At(const std::string& relative) {
        FXTreeItem* at = tree->getRootItem();
        size_t start = 0;
        while (at && start < relative.size()) {
            const size_t slash = relative.find('/', start);
            const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos
                                                                                      : slash - start);
            FXTreeItem* child = at->getFirst();
            while (child && OwnName(child) != part) child = child->getNext();
            at = child;
            start = slash == std::string::npos ? relative.size() : slash + 1;
        }
        return static_cast<FXQTreeItem*>(at);
    }
    static std::string OwnName(const FXTreeItem* item) {
        const auto* file = dynamic_cast<const FXQFileBrowserItem*>(static_cast<const FXQTreeItem*>(item)->getBrowserItem());
        return file ? utf8(FXWString(file->getOwnName().c_str())) : std::string();
    }
    static std::vector<std::string> Children(const FXTreeItem* item) {
        std::vector<std::string> names;
        for (FXTreeItem* child = item ? item->getFirst() : nullptr; child; child = child->getNext())
            names.push_back(OwnName(child));
        return names;
    }
    // What find lists, in the C order.
    std::vector<std::string> Find(const std::string& relative, const std::string& tests) {
        std::string out;
        const std::string where = relative.empty() ? root_.path() : Path(relative);
        wipertest::run_captured("find " + wipertest::shell_quote(where) + " -mindepth 1 -maxdepth 1 " + tests +
                                    " -printf '%f\\n' | LC_ALL=C sort",
                                &out);
        std::vector<std::string> names;
        size_t start = 0;
        while (start < out.size()) {
            const size_t end = out.find('\n', start);
            names.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }
    std::string CurrentPath() {
        const FXQBrowserItem* current = browser->getCurrentItem();
        return current ? utf8(current->getPath()) : std::string("(none)");
    }
    void Key(uint32_t code) {
        FXEvent event;
        event.type = SEL_KEYPRESS;
        event.code = code;
        tree->dispatchMessage(tree, fxsel(SEL_KEYPRESS, 0), &event);
        Idle();
    }
    void Click(FXTreeItem* item, int clicks = 1) {
        ASSERT_TRUE(item);
        tree->makeItemVisible(item);
        FXEvent event;
        event.type = SEL_LEFTBUTTONPRESS;
        event.code = 1;
        event.click_count = clicks;
        event.win_x = static_cast<int16_t>(item->getX() + tree->getXPosition() + 30);
        event.win_y = static_cast<int16_t>(item->getY() + tree->getYPosition() + 2);
        ASSERT_EQ(tree->getItemAt(event.win_x, event.win_y), item);
        tree->dispatchMessage(tree, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
        Idle();
    }

    wipertest::TempDir settings_;
    wipertest::TempDir root_;
    appframetest::Watchdog watchdog_;
    std::unique_ptr<appframetest::SettingsApp> app;
    FXShell* shell = nullptr;
    std::shared_ptr<FolderWatch> watch;
    std::unique_ptr<WatchedFolder> folder;
    FXQFileBrowser* browser = nullptr;
    FXQDirTreeList* tree = nullptr;
    TreeTarget target;

private:
    Ticker ticker_;
    FXClock previous_clock_ = nullptr;
    FXEventWait previous_wait_ = nullptr;
};

TEST_F(DirTreeTest, ExpandingReadsTheSubfoldersOnTheWorkerAndCollapsingDropsThem) {
    Mkdir("alpha");
    Mkdir("Beta");
    Mkdir("gamma");
    Mkdir("gamma/inner");
    Mkdir(".hidden");
    Touch("notes.txt");
    Touch(".dotfile");
    Link("alpha", "to-alpha");
    Link("notes.txt", "to-notes");
    Link("missing", "dangling");
    Build();
    FXQTreeItem* root = tree->getRootItem();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(Children(root), Find("", "-xtype d ! -name '.*'"));

    // Boxes: a folder with a subfolder after its counting task, an empty
    // one never.
    EXPECT_TRUE(At("gamma")->hasItems());
    EXPECT_FALSE(At("alpha")->hasItems());
    EXPECT_FALSE(At("Beta")->hasItems());

    FXQTreeItem* gamma = At("gamma");
    tree->expandTree(gamma, true);
    Idle();
    EXPECT_TRUE(gamma->isExpanded());
    EXPECT_EQ(Children(gamma), std::vector<std::string>{"inner"});
    const int listed = watch->Listings(Path("gamma"));

    tree->collapseTree(gamma, true);
    Idle();
    EXPECT_FALSE(gamma->isExpanded());
    EXPECT_TRUE(Children(gamma).empty());
    Mkdir("gamma/later");
    tree->expandTree(gamma, true);
    Idle();
    EXPECT_EQ(Children(gamma), (std::vector<std::string>{"inner", "later"}));
    EXPECT_GT(watch->Listings(Path("gamma")), listed) << "read anew";
}

TEST_F(DirTreeTest, HiddenFoldersAndFilesOnlyWhenAsked) {
    Mkdir("alpha");
    Mkdir(".hidden");
    Touch("notes.txt");
    Touch(".dotfile");
    struct Case {
        uint32_t options;
        const char* tests;
    };
    const Case cases[] = {
        {0, "-xtype d ! -name '.*'"},
        {FXQDirTreeList::DIRTREE_SHOW_HIDDEN, "-xtype d"},
        {FXQTreeList::TREELIST_ALL_CHILDREN, "! -name '.*'"},
        {FXQTreeList::TREELIST_ALL_CHILDREN | FXQDirTreeList::DIRTREE_SHOW_HIDDEN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Build(c.options);
        std::vector<std::string> expected = Find("", c.tests);
        // Folders come first, then the rest.
        std::stable_partition(expected.begin(), expected.end(),
                              [this](const std::string& name) { return name == "alpha" || name == ".hidden"; });
        EXPECT_EQ(Children(tree->getRootItem()), expected);
        delete tree;
        tree = nullptr;
        browser->Release();
        browser = nullptr;
    }
}

}  // namespace

}  // namespace dir_tree_thread_test
