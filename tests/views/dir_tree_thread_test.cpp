// The folder tree over real folders, its worker a real thread: reading
// and merging children, links, the typed name, the keys, the browser's
// item changes, and the list going away while the worker lists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
        // Forgetting the handle once the timer has fired is what makes Step arm a new one. It also
        // keeps TearDown from removing a timer that is no longer queued.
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
        // Zero leaves the message unanswered. The keypad test depends on that: after an unanswered
        // triple click the tree opens the item by itself.
        return 0;
    }
    struct Heard {
        uint32_t type;
        void* data;
    };
    std::vector<Heard> heard;
};

// Each test builds real folders under root_ and calls Build, which puts a tree and its worker over
// them. The tree reads through a WatchedFolder, and the shared FolderWatch counts the listings per
// path, can refuse one, and can hold the worker inside one. That is how a test proves what was or
// was not read again, and how it fixes the moment at which something happens to the worker.
class DirTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both setters return the value they replace. It is kept so that TearDown can put it back,
        // and the next test in the process finds the clock and the event wait as they were.
        previous_clock_ = fxsetclock(nullptr);
        previous_wait_ = fxseteventwait(nullptr);
        app = std::make_unique<appframetest::SettingsApp>(settings_.file("test.ini"));
        appframetest::StartOnScreen(*app, 640, 480);
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        watch = std::make_shared<FolderWatch>();
    }
    // The order matters. A pending timer points at ticker_ and goes first, the shell then takes
    // the tree with it, and only after that is the browser's reference dropped, followed by the
    // folder it was opened on. A test that deletes the tree or releases the browser itself must
    // set the pointer to null, as a second release would follow here.
    void TearDown() override {
        if (ticker_.timer) ticker_.timer = app->removeTimeout(ticker_.timer);
        delete shell;
        if (browser) browser->Release();
        folder.reset();
        // A browser left alive would keep the shared icons past the
        // application that made them.
        EXPECT_EQ(FXQFileBrowser::newest(), nullptr) << "a browser outlived its test";
        app->destroy();
        app.reset();
        fxsetclock(previous_clock_);
        fxseteventwait(previous_wait_);
    }

    std::string Path(const std::string& name) const { return root_.file(name); }
    // The assertion returns from this helper only. The test that called it goes on, with the
    // failure recorded, and the same holds for Touch, Link, Build, Idle and Click.
    void Mkdir(const std::string& name) const { ASSERT_EQ(::mkdir(Path(name).c_str(), 0755), 0) << name; }
    void Touch(const std::string& name) const { ASSERT_EQ(wipertest::run_command("touch " + Path(name)), 0); }
    // The target is stored as given and resolved from the link's own folder, so "alpha" names a
    // sibling of the link. Only the link's name is put under the root, and the target need not
    // exist.
    void Link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0);
    }

    // A browser over the root folder and a tree over it, shown and idle.
    void Build(uint32_t options = 0) {
        // Assigning here destroys the folder of an earlier Build, and the raw tree and browser
        // pointers are simply overwritten. A test that builds twice therefore has to delete the
        // tree and release the browser in between.
        folder = std::make_unique<WatchedFolder>(root_.path(), watch);
        browser = FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0);
        if (!browser->getOpenedItem()) browser->openFolder(folder.get(), false);
        tree = new FXQDirTreeList(shell, browser, options);
        tree->position(0, 0, 400, 460);
        tree->setTarget(&target);
        shell->create();
        shell->show();
        app->refresh();
        // The root item arrives through the event loop, not from the constructor, so the loop has
        // to run before a test can look at anything. The step limit turns a tree that never gets
        // its root into a failed assertion instead of a hang.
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
        // An item whose browser item is null or not a file item gives an empty name, which no part
        // of a path looked up by At matches.
        const auto* file = dynamic_cast<const FXQFileBrowserItem*>(static_cast<const FXQTreeItem*>(item)->getBrowserItem());
        return file ? utf8(FXWString(file->getOwnName().c_str())) : std::string();
    }
    // Direct children in the tree's order, which the tests compare as well. A null item gives an
    // empty list, the same as a folder without children, so an expectation of "empty" says nothing
    // about whether the item exists.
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
            // Each name is printed with a newline after it, so the search succeeds for every name,
            // the last one included.
            const size_t end = out.find('\n', start);
            names.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }
    // Folders' paths end in "/": compared without it.
    std::string CurrentPath() {
        const FXQBrowserItem* current = browser->getCurrentItem();
        if (!current) return "(none)";
        std::string path = utf8(current->getPath());
        // The length check keeps "/" itself from becoming an empty path.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
    // The event is handed straight to the tree, so the keyboard focus plays no part. Waiting
    // afterwards is needed because a key moves the browser, and the tree takes over the new
    // current item only in a later update.
    void Key(uint32_t code) {
        FXEvent event;
        event.type = SEL_KEYPRESS;
        event.code = code;
        tree->dispatchMessage(tree, fxsel(SEL_KEYPRESS, 0), &event);
        Idle();
    }
    // Sends a press without a release. An item's position is relative to the scrolled contents, so
    // the scroll offset is added to get window coordinates, and the item is scrolled into view
    // beforehand. The hit test then makes sure that the point, 30 to the right and 2 down from the
    // item's corner, lies on the item meant and not on a neighbour.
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
    // The -xtype test follows links, so find yields Beta, alpha, gamma and to-alpha. The link to a
    // file, the dangling link and the names with a leading dot drop out. The comparison covers the
    // order as well as the names.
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
    // Kept to show that the second expansion lists the folder again. The folder "later" is made
    // while gamma is collapsed and holds no children, so it can appear only through a new listing.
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
    // Each row pairs the tree's options with the find tests that should yield the same names. With
    // both options, find gives .dotfile, .hidden, alpha, notes.txt, and the partition below turns
    // that into .hidden, alpha, .dotfile, notes.txt. It is a stable one, so each group stays in
    // byte order.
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
        // The tree goes before the browser it shows, and both before the next Build replaces the
        // folder under them. The null pointers keep TearDown from releasing the last browser
        // again.
        delete tree;
        tree = nullptr;
        browser->Release();
        browser = nullptr;
    }
}

TEST_F(DirTreeTest, ALinkToAFolderMovesTheBrowserAndF5OnlyTellsTheTarget) {
    Mkdir("alpha");
    Mkdir("alpha/deep");
    Mkdir("beta");
    Link("alpha", "to-alpha");
    Build();
    FXQTreeItem* link = At("to-alpha");
    ASSERT_TRUE(link);
    // Expanding the link does not open it in place. The browser moves to alpha, the folder the
    // link leads to, and the tree then makes the item of alpha current while the link stays closed
    // and without children.
    tree->expandTree(link, true);
    Idle();
    EXPECT_FALSE(link->isExpanded());
    EXPECT_TRUE(Children(link).empty());
    EXPECT_EQ(CurrentPath(), Path("alpha"));
    EXPECT_EQ(tree->getCurrentItem(), At("alpha")) << "the tree follows the browser";

    const std::vector<std::string> before = dirtreescene::ModelLines(tree);
    const int listed = watch->Listings(root_.path());
    // The move to alpha may have told the target something already, so the list is emptied for the
    // count below to cover F5 alone.
    target.heard.clear();
    Key(FX_KEYSYM_F5);
    int changed = 0;
    for (const TreeTarget::Heard& heard : target.heard)
        if (heard.type == SEL_CHANGED) {
            ++changed;
            // The data pointer carries the number -1 here, not an item, so a target must not
            // follow it without checking.
            EXPECT_EQ(heard.data, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
        }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(dirtreescene::ModelLines(tree), before);
    EXPECT_EQ(watch->Listings(root_.path()), listed);
}

TEST_F(DirTreeTest, ARebuildArrivingWhileOneIsPostponedOnlyAddsItsFlags) {
    Mkdir("alpha");
    Build();
    // The wait count is compared with this value, not with zero, so whatever waits the application
    // already has do not matter.
    const int waits = app->getWaitCount();
    tree->sendUpdate(BROWSER_REBUILD);
    // No step of the loop lies between the two updates, so the first rebuild is still postponed
    // when the second arrives. The flags are joined and the wait count rises by one only. Idle
    // then runs the rebuild, which clears the flags and gives the wait back.
    tree->sendUpdate(BROWSER_ENABLED_CHANGED | BROWSER_CURRENT_CHANGED);
    EXPECT_TRUE(tree->rebuildPending());
    EXPECT_EQ(tree->getPendingFlags(), BROWSER_REBUILD | BROWSER_ENABLED_CHANGED | BROWSER_CURRENT_CHANGED);
    EXPECT_EQ(app->getWaitCount(), waits + 1) << "one wait cursor for one rebuild";
    const int listed = watch->Listings(root_.path());
    Idle();
    EXPECT_FALSE(tree->rebuildPending());
    EXPECT_EQ(tree->getPendingFlags(), 0u);
    EXPECT_EQ(app->getWaitCount(), waits);
    EXPECT_GE(watch->Listings(root_.path()), listed + 1) << "the rebuild reads the root again";
    EXPECT_EQ(Children(tree->getRootItem()), std::vector<std::string>{"alpha"});
}

TEST_F(DirTreeTest, ClickingAnotherFolderKeepsTheTypedFileName) {
    Mkdir("alpha");
    Mkdir("beta");
    Build();
    // The file report.txt is never made on disk. It is a name in the browser that each click
    // carries along to the folder clicked: alpha/report.txt, then beta/report.txt, then
    // alpha/report.txt again.
    ASSERT_TRUE(browser->setCurrentPath(FXWString::fromUTF8(Path("alpha/report.txt")), true));
    Idle();
    Click(At("beta"));
    EXPECT_EQ(CurrentPath(), Path("beta/report.txt"));
    EXPECT_TRUE(browser->typedItemEquals(browser->getCurrentItem()));
    // With a folder current, a click makes the clicked folder current.
    Click(At("alpha"));
    EXPECT_EQ(CurrentPath(), Path("alpha/report.txt")) << "the name stays typed";
}

TEST_F(DirTreeTest, ADoubleClickOnARefusedFolderReadsItAgain) {
    Mkdir("alpha");
    Mkdir("alpha/inner");
    // The refusal has to stand before Build, because the worker lists alpha during Build to decide
    // whether it gets a box.
    watch->Refuse(Path("alpha"));
    Build();
    // A target that hears a double click decides what becomes of it, and this fixture's target
    // does nothing. Without a target the tree acts itself, which is what the test needs.
    tree->setTarget(nullptr);
    FXQTreeItem* alpha = At("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_FALSE(alpha->hasItems()) << "its listing was refused";
    EXPECT_FALSE(browser->isValid(alpha->getBrowserItem()));
    watch->Refuse("");
    Click(alpha, 2);
    EXPECT_TRUE(alpha->isExpanded());
    EXPECT_EQ(Children(alpha), std::vector<std::string>{"inner"});
    EXPECT_TRUE(browser->isValid(alpha->getBrowserItem()));
}

TEST_F(DirTreeTest, ATaskQueuedTwiceBeforeTheWorkerTakesItRunsOnceWithBothOperations) {
    Mkdir("gate");
    Mkdir("gate/inside");
    Mkdir("alpha");
    Mkdir("alpha/x");
    Build();
    FXQTreeItem* alpha = At("alpha");
    // The item comes from the browser because alpha has not been expanded, so the tree holds no
    // item for x yet. Both tasks are given the same item, and it lives until the test ends.
    std::unique_ptr<FXQBrowserItem> x = browser->getChildItem(alpha->getBrowserItem(), u"x");
    ASSERT_TRUE(x && x->isContainer());
    // The worker waits inside the gate's listing meanwhile.
    watch->Close(Path("gate"));
    tree->queueTask(At("gate"), nullptr, FXQTreeList::OP_REREAD, 1);
    // Waiting until the worker is inside the gate's listing matters twice: the gate's own task has
    // left the queue, so the count of 1 below is that of the joined task, and the worker cannot
    // take alpha's task between the two calls.
    watch->WaitInside();
    const int listed = watch->Listings(Path("alpha"));
    tree->queueTask(alpha, x.get(), FXQTreeList::OP_EXPAND_TASK, 1);
    tree->queueTask(alpha, x.get(), FXQTreeList::OP_CURRENT, 1);
    EXPECT_EQ(tree->queuedTasks(), 1u);
    watch->Open();
    Idle();
    EXPECT_EQ(watch->Listings(Path("alpha")), listed + 1) << "processed once";
    FXQTreeItem* found = At("alpha/x");
    ASSERT_TRUE(found);
    EXPECT_TRUE(alpha->isExpanded());
    // That x is found and current shows that the second operation was not lost when the tasks were
    // joined, while the single new listing shows that alpha was not processed twice.
    EXPECT_EQ(tree->getCurrentItem(), found) << "operation 32";
}

TEST_F(DirTreeTest, RemovingTheCurrentItemInAMergeLooksForItFromTheRoot) {
    Mkdir("alpha");
    Mkdir("alpha/x");
    Build();
    tree->expandTree(At("alpha"), true);
    Idle();
    Click(At("alpha/x"));
    EXPECT_EQ(CurrentPath(), Path("alpha/x"));
    EXPECT_EQ(tree->getCurrentItem(), At("alpha/x"));
    // The folder vanishes behind the tree's back, and nothing reports it. Only the reread queued
    // next makes the worker list alpha and merge the result, which drops the item of x while it is
    // current.
    ASSERT_EQ(::rmdir(Path("alpha/x").c_str()), 0);
    tree->queueTask(At("alpha"), nullptr, FXQTreeList::OP_REREAD, 1);
    Idle();
    EXPECT_EQ(At("alpha/x"), nullptr);
    EXPECT_EQ(tree->getCurrentItem(), At("alpha")) << "the search from the root ends at the nearest folder";
}

// Closes the modal dialog once one runs; until then it queues itself
// again.
class DialogCloser : public FXObject {
public:
    // Runs as a chore on the application's own loop, also while a modal dialog runs that loop.
    // With no modal window yet it queues itself again and so looks once per round. The done flag
    // is set before the close is sent, so a further run during the dispatch does nothing. The app
    // pointer has to be set before the chore is queued.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE || done.load()) return 1;
        if (auto* dialog = dynamic_cast<FXWindow*>(app->getModalWindow())) {
            done.store(true);
            dialog->dispatchMessage(dialog, fxsel(SEL_CLOSE, 0), nullptr);
            return 1;
        }
        app->addChoreLocked(this, 1, nullptr, 0, false);
        return 1;
    }
    FXQuorvelApp* app = nullptr;
    std::atomic<bool> done{false};
};

TEST_F(DirTreeTest, DestroyingTheListWhileTheWorkerListsPostsNothing) {
    for (const bool ask : {false, true}) {
        SCOPED_TRACE(ask ? "the listing asks for credentials" : "a plain listing");
        Mkdir(ask ? "share" : "gate");
        const std::string held = ask ? "share" : "gate";
        Mkdir(held + "/a");
        Mkdir(held + "/b");
        watch->ask_credentials = ask;
        Build();
        watch->Close(Path(held));
        tree->expandTree(At(held), true);
        // From here on the worker is known to be inside the listing. The gate opens only after the
        // list is deleted, so the deletion has to finish without waiting for the worker, or the
        // test would hang.
        watch->WaitInside();
        delete tree;
        tree = nullptr;
        DialogCloser closer;
        closer.app = app.get();
        // Queued before the gate opens, so the closer is already looking when the listing asks for
        // credentials. The loop below has to keep stepping for the dialog to run and be closed.
        if (ask) app->addChoreLocked(&closer, 1, nullptr, 0, false);
        watch->Open();
        // The worker holds a reference to the browser while it lists.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (browser->RefCount() > 1 && std::chrono::steady_clock::now() < end) Step();
        // The one reference left is the test's own, so the worker has finished with the browser.
        EXPECT_EQ(browser->RefCount(), 1);
        if (ask) {
            EXPECT_TRUE(closer.done) << "the box was answered";
            // Closing the dialog without an answer counts as a refusal for the listing that asked.
            EXPECT_FALSE(watch->credentials_answer);
        }
        // The closer lives on the stack of this round, so no chore that points at it may stay
        // queued. Removing it first also means that the count checked next can only come from the
        // worker.
        app->removeChores(&closer, 0);
        EXPECT_EQ(app->queuedChores(), 0u) << "no chore from the worker";
        browser->Release();
        browser = nullptr;
    }
}

// Built and deleted again and again while its worker lists a folder of
// many subfolders: the worker never calls into a list whose destruction has
// begun (ThreadSanitizer would see the list's class change under it).
TEST_F(DirTreeTest, BuiltAndDeletedWhileTheWorkerListsTwoHundredTimes) {
    for (int i = 0; i < 40; ++i) Mkdir("d" + std::to_string(i));
    Build();
    // Only the browser of Build is wanted here. It stays for all rounds, while each round makes a
    // tree of its own on it.
    delete tree;
    tree = nullptr;
    for (int round = 0; round < 200; ++round) {
        tree = new FXQDirTreeList(shell, browser, 0);
        tree->position(0, 0, 400, 460);
        // The shell was created and shown in Build, before this tree existed, so each new tree has
        // to be created and shown on its own.
        tree->create();
        tree->show();
        app->refresh();
        for (int step = 0; step < 2000 && !tree->getRootItem(); ++step) Step();
        ASSERT_TRUE(tree->getRootItem()) << round;
        // Zero, one or two further steps, by turns, so that the deletion meets the worker at
        // different points of its work.
        for (int step = 0; step < round % 3; ++step) Step();
        delete tree;
        tree = nullptr;
    }
    // Every worker lets go of the browser.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (browser->RefCount() > 1 && std::chrono::steady_clock::now() < end) Step();
    EXPECT_EQ(browser->RefCount(), 1);
}

TEST_F(DirTreeTest, KeysAskTheBrowserAndTheTreeFollows) {
    Mkdir("a");
    Mkdir("a/a1");
    Mkdir("a/a2");
    Mkdir("b");
    Mkdir("c");
    struct Row {
        uint32_t key;
        const char* current;  // relative to the root; "" the root
        bool a_expanded;
    };
    // Each row starts from where the one before ended. Right on the collapsed folder a expands it,
    // and Right again enters a/a1. Left goes from a/a2 to a, and a second Left collapses a while
    // staying on it. End then reaches c, the last item shown, and the keypad keys act like their
    // plain counterparts.
    const Row rows[] = {
        {FX_KEYSYM_HOME, "", false},     {FX_KEYSYM_DOWN, "a", false},   {FX_KEYSYM_RIGHT, "a", true},
        {FX_KEYSYM_RIGHT, "a/a1", true}, {FX_KEYSYM_DOWN, "a/a2", true}, {FX_KEYSYM_DOWN, "b", true},
        {FX_KEYSYM_UP, "a/a2", true},    {FX_KEYSYM_LEFT, "a", true},    {FX_KEYSYM_LEFT, "a", false},
        {FX_KEYSYM_END, "c", false},     {FX_KEYSYM_KP_UP, "b", false},  {FX_KEYSYM_KP_HOME, "", false},
    };
    Build();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Key(row.key);
        const std::string expected = *row.current ? Path(row.current) : root_.path();
        // The browser is checked first and the tree after it, since a key changes the browser's
        // current item and the tree only follows.
        EXPECT_EQ(CurrentPath(), expected);
        ASSERT_TRUE(tree->getCurrentItem());
        EXPECT_EQ(tree->getCurrentItem(), *row.current ? At(row.current) : tree->getRootItem());
        EXPECT_EQ(At("a")->isExpanded(), row.a_expanded);
    }
}

// Keypad plus and minus ask for a double click only when they would change
// the item, multiply asks for a triple click (unanswered: the tree opens
// what it holds) and Return a double click and then the command. The target that
// hears the double click decides: this one does nothing with it.
TEST_F(DirTreeTest, KeypadSignsAndReturnSendClicksForTheCurrentItem) {
    Mkdir("a");
    Mkdir("a/a1");
    Mkdir("b");
    struct Row {
        uint32_t key;
        std::vector<uint32_t> heard;
        bool a_expanded;
    };
    // The rows build on each other. The target ignores the double click, so a stays collapsed
    // after plus, and minus then has nothing to change and sends nothing. Multiply opens a, after
    // which plus is silent and minus asks again without a being closed.
    const Row rows[] = {
        {FX_KEYSYM_KP_ADD, {SEL_DOUBLECLICKED}, false},
        {FX_KEYSYM_KP_SUBTRACT, {}, false},
        {FX_KEYSYM_KP_MULTIPLY, {SEL_TRIPLECLICKED}, true},
        {FX_KEYSYM_KP_ADD, {}, true},
        {FX_KEYSYM_KP_SUBTRACT, {SEL_DOUBLECLICKED}, true},
        {FX_KEYSYM_RETURN, {SEL_DOUBLECLICKED, SEL_COMMAND}, true},
        {FX_KEYSYM_KP_ENTER, {SEL_DOUBLECLICKED, SEL_COMMAND}, true},
    };
    Build();
    Key(FX_KEYSYM_HOME);
    Key(FX_KEYSYM_DOWN);
    ASSERT_EQ(CurrentPath(), Path("a"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        target.heard.clear();
        Key(row.key);
        std::vector<uint32_t> heard;
        for (const TreeTarget::Heard& one : target.heard) {
            // Other messages, such as those about a changed item, may arrive as well and are
            // passed over. The data of the three that count is the tree's own item for a, not the
            // browser's.
            if (one.type != SEL_DOUBLECLICKED && one.type != SEL_TRIPLECLICKED && one.type != SEL_COMMAND) continue;
            heard.push_back(one.type);
            EXPECT_EQ(one.data, static_cast<void*>(At("a")));
        }
        EXPECT_EQ(heard, row.heard);
        EXPECT_EQ(At("a")->isExpanded(), row.a_expanded);
        EXPECT_EQ(CurrentPath(), Path("a"));
    }
}

TEST_F(DirTreeTest, WithEveryItemShownExpandedDownEntersAndLeftGoesUp) {
    Mkdir("a");
    Mkdir("a/a1");
    Mkdir("b");
    Build(TREELIST_AUTOSELECT);
    tree->expandTree(At("a"), true);
    Idle();
    tree->collapseTree(At("a"), true);
    Idle();
    Key(FX_KEYSYM_HOME);
    Key(FX_KEYSYM_DOWN);
    EXPECT_EQ(CurrentPath(), Path("a"));
    // With this option a single Left leads from a to the root. In the key table above, where the
    // tree is built without it, Left on the expanded a collapses it first.
    Key(FX_KEYSYM_LEFT);
    EXPECT_EQ(CurrentPath(), root_.path()) << "no collapse: up to the parent";
}

TEST_F(DirTreeTest, TheBrowsersItemChangesUpdateTheTreeWithoutListingOtherFolders) {
    Mkdir("a");
    Mkdir("a/x");
    Mkdir("b");
    Mkdir("b/y");
    Build();
    tree->expandTree(At("a"), true);
    tree->expandTree(At("b"), true);
    Idle();
    auto child_item = [this](const char* parent, const char16_t* name) {
        return browser->getChildItem(At(parent)->getBrowserItem(), name);
    };
    // Plays the part of the browser: the message has the sender and the identifier under which an
    // observer hears of an item change. The browser itself is not told anything, so what the tree
    // does comes from this message alone. An item passed from a temporary lives until the call is
    // over, and the wait for idle lies within the call.
    auto send = [this](uint32_t code, const FXQBrowserItem* item, const FXQBrowserItem* second = nullptr) {
        FXQItemChange change;
        change.code = code;
        change.item = item;
        change.second = second;
        tree->dispatchMessage(browser, fxsel(SEL_COMMAND, FXQDocument::kObserverId), &change);
        Idle();
    };
    // Taken once both folders are expanded and idle, so their first listings are already counted.
    // An addition, a removal and a renaming must leave both numbers as they are.
    const int listed_a = watch->Listings(Path("a"));
    const int listed_b = watch->Listings(Path("b"));

    Mkdir("a/z");
    send(FXQItemChange::ADDED, child_item("a", u"z").get());
    EXPECT_EQ(Children(At("a")), (std::vector<std::string>{"x", "z"}));

    // The item is made while the folder still exists and sent once it is gone, the order in which
    // a removal is reported.
    std::unique_ptr<FXQBrowserItem> x = child_item("a", u"x");
    ASSERT_EQ(::rmdir(Path("a/x").c_str()), 0);
    send(FXQItemChange::REMOVED, x.get());
    EXPECT_EQ(Children(At("a")), std::vector<std::string>{"z"});

    std::unique_ptr<FXQBrowserItem> y = child_item("b", u"y");
    ASSERT_EQ(::rename(Path("b/y").c_str(), Path("b/w").c_str()), 0);
    send(FXQItemChange::RENAMED, y.get(), child_item("b", u"w").get());
    EXPECT_EQ(Children(At("b")), std::vector<std::string>{"w"});
    EXPECT_EQ(watch->Listings(Path("a")), listed_a) << "no new listing of a";
    EXPECT_EQ(watch->Listings(Path("b")), listed_b) << "no new listing of b";

    Mkdir("b/v");
    // A copy owned by the test stays valid whatever the tree does with its own item while it
    // handles the message.
    std::unique_ptr<FXQBrowserItem> b = At("b")->copyBrowserItem();
    send(FXQItemChange::REFRESHED, b.get());
    // Unlike the three changes before, a refresh does read the folder, which is why v turns up
    // although no message named it.
    EXPECT_EQ(Children(At("b")), (std::vector<std::string>{"v", "w"}));
    EXPECT_EQ(watch->Listings(Path("a")), listed_a) << "a is not listed for a refresh of b";

    std::unique_ptr<FXQBrowserItem> a = At("a")->copyBrowserItem();
    send(FXQItemChange::COLLAPSED, a.get());
    EXPECT_FALSE(At("a")->isExpanded());
    EXPECT_TRUE(Children(At("a")).empty());
}

}  // namespace

}  // namespace dir_tree_thread_test
