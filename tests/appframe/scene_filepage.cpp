// The filepage scene of appgallery: the view leaves on one wizard page
// over a file browser on a real folder.
#include "scene_filepage.h"

#include "scene_hosted_page.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "appframe/quorvel_app.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_page.h"
#include "graphics/event.h"
#include "runtime/posix_dir.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "views/browser_item.h"
#include "views/dir_tree_list.h"
#include "views/document.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/file_name_field.h"
#include "views/follow_box.h"
#include "views/icon_item.h"
#include "views/wizard_view_items.h"
#include "widgets/events_replay.h"
#include "widgets/packer.h"
#include "widgets/tree_list.h"

namespace filepagescene {
namespace {

// Puts file browser views and two value leaves on one wizard page over a real folder, and prints
// the changes they report. The state lives in one static struct, because the leaves keep addresses
// of its variables and the page keeps its target. The build makes the folder, the browser, the
// leaves and then the page; the tear-down lets go of the page and its window first and of the
// folder last. While events are replayed, a busy probe runs the queued chores and tells whether a
// worker or a view still has work.
constexpr int32_t kFilePageId = 1;

std::string filepage_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct Scene;

// Prints the variables after every notice of the page.
class PageTarget : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override;
    Scene* scene = nullptr;
};

// Prints the browser's current item whenever a delivery changed it.
class CurrentWatcher : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override;
    Scene* scene = nullptr;
    std::string shown;
};

// The leaves point at sizer, follow and browserVariable, so the struct must stay in place while
// the chain exists. The leaf pointers are only for looking at the widgets; the chain is what gets
// deleted.
struct Scene {
    FXQuorvelApp* app = nullptr;
    FXShell* shell = nullptr;
    scenehost::HostedPage hosted;
    FXQWizardBaseItem* chain = nullptr;
    FXQWizardDirTreeList* treeLeaf = nullptr;
    FXQWizardFileNameField* fieldLeaf = nullptr;
    FXQWizardFileList* listLeaf = nullptr;
    FXQWizardSizer* sizerLeaf = nullptr;
    FXQWizardFollowBox* followLeaf = nullptr;
    FXQFileBrowser* browser = nullptr;
    std::unique_ptr<posix_dir> root;
    PageTarget target;
    CurrentWatcher watcher;
    int32_t sizer = 40;
    int32_t follow = 2000;
    int32_t browserVariable = 7;
};

Scene g_filepage;

// Update messages are the toolkit's routine widget refresh and not a change by the user; printing
// them would flood the output.
long PageTarget::onDefault(FXObject*, FXSelector selector, void*) {
    if (fxseltype(selector) == SEL_UPDATE) return 1;
    std::printf("var sizer %d\nvar follow %d\nvar browser %d\n", scene->sizer, scene->follow, scene->browserVariable);
    std::fflush(stdout);
    return 1;
}

// Only a change notice with the document's observer id counts, and only while the scene has a
// browser.
long CurrentWatcher::onDefault(FXObject*, FXSelector selector, void*) {
    if (fxseltype(selector) != SEL_CHANGED || fxselid(selector) != FXQDocument::kObserverId || !scene->browser)
        return 1;
    const FXQBrowserItem* current = scene->browser->getCurrentItem();
    const std::string path = current ? filepage_utf8(current->getPath()) : std::string();
    // Items are compared by path, so repeated notices for the same path print one line. shown
    // starts empty, so "none" appears only after some item has been current.
    if (path != shown) {
        shown = path;
        std::printf("current %s\n", path.empty() ? "none" : path.c_str());
        std::fflush(stdout);
    }
    return 1;
}

// Returns at the first match, so sizer=5 followed by sizer=9 gives 5, whereas Build's own loop
// lets the last dir win. A value that is not a number gives 0, not the fallback.
int32_t set_number(const gallerydriver::Options& options, const char* name, int32_t fallback) {
    for (const auto& set : options.sets)
        if (set.first == name) return std::atoi(set.second.c_str());
    return fallback;
}

// Needs s.browser, since the browser leaves take it in their constructors.
void make_chain() {
    Scene& s = g_filepage;
    // Ties a browser leaf to the shared variable and hands it back, so the call fits inside
    // appendItem. The sizer and the follow box bypass it because they receive their own variables
    // when constructed.
    auto bound = [&s](FXQWizardBrowserSubitem* leaf) {
        leaf->setVariable(&s.browserVariable);
        return leaf;
    };
    auto* views = new FXQWizardHorizontalItem(nullptr, nullptr, FXWString(u"Folders and files"));
    s.chain = views;
    s.treeLeaf = new FXQWizardDirTreeList(s.browser, TREELIST_SHOWS_LINES | TREELIST_SHOWS_BOXES | TREELIST_ROOT_BOXES);
    views->appendItem(bound(s.treeLeaf));
    s.listLeaf = new FXQWizardFileList(s.browser, 0);
    views->appendItem(bound(s.listLeaf));
    views->appendItem(bound(new FXQWizardFilePreviewPanel(s.browser, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT)));
    // The vertical container is handed views here and is stored nowhere else; s.chain alone is
    // what the page opens and the tear-down deletes.
    auto* fields = new FXQWizardVerticalItem(views, nullptr, FXWString(u"Name and share"));
    s.fieldLeaf = new FXQWizardFileNameField(s.browser, LAYOUT_FILL_X);
    fields->appendItem(bound(s.fieldLeaf));
    fields->appendItem(bound(new FXQWizardFileNameFilter(s.browser, LAYOUT_FILL_X)));
    s.sizerLeaf = new FXQWizardSizer(WIZARD_AUTO_VALUE, u"Share", u"", LAYOUT_FILL_X, &s.sizer);
    fields->appendItem(s.sizerLeaf);
    s.followLeaf = new FXQWizardFollowBox(WIZARD_AUTO_VALUE, u"Window", u"", FOLLOWBOX_MOVABLE | LAYOUT_FILL_X,
                                          &s.follow);
    fields->appendItem(s.followLeaf);
}

// created tells whether the shell already exists on the desktop: false for the first build, true
// when the page is opened again after s.shell->create().
void make_page(bool created) {
    Scene& s = g_filepage;
    scenehost::OpenPage(s.hosted, s.shell, s.chain, &s.target, kFilePageId, FXQWizardChoosePage::kVerticalBody,
                        created);
}

// "wait idle" holds while a worker runs, the folder tree has work left or
// the name field looks something up.
bool filepage_busy_now() {
    Scene& s = g_filepage;
    // Chores other parts of the application refused stay queued: the
    // views' own state tells whether their work is done.
    if (FXQuorvelApp::runningWorkers() > 0) return true;
    // Leaf and widget are both tested, as either pointer may be null.
    if (FXQDirTreeList* tree = s.treeLeaf ? s.treeLeaf->getTree() : nullptr) {
        if (tree->tasksInFlight() != 0 || tree->getPendingUpdates() != 0 || tree->rebuildPending() ||
            tree->refreshQueued() != 0)
            return true;
        // One busy item is enough to hold the wait, even when the tree's own counts are at rest.
        for (FXTreeItem* item = tree->getFirstItem(); item; item = FXTreeList::getBelow(item))
            if (item->isBusy()) return true;
    }
    if (FXQFileNameField* field = s.fieldLeaf ? s.fieldLeaf->getField() : nullptr)
        if (field->isFinding() || field->isCompleting()) return true;
    return false;
}

// The replay's steps run no chores of the application: the wait runs
// them, as the application's loop would. While busy the GUI lock is let go
// a moment, as a wait for events would, for the workers that take it.
bool filepage_busy() {
    Scene& s = g_filepage;
    // Stops when no chore is left or after 1000 of them, so a chore that keeps queueing itself
    // cannot trap the probe.
    for (int chore = 0; chore < 1000 && s.app && s.app->runExtraChore(); ++chore) {
    }
    // Asked after the chores have run, since they may finish work or start some.
    if (!filepage_busy_now()) return false;
    GrUnlock(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    GrLock();
    return true;
}

// The widget writes its answer through the pointer. Without a widget, or without an answer, the
// result stays -1.
int32_t widget_value(FXQWizardBaseSubitem* leaf) {
    int32_t value = -1;
    if (FXWindow* widget = leaf->getWidget())
        widget->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
    return value;
}

}  // namespace

bool Build(FXApp& app, const gallerydriver::Options& options) {
    Scene& s = g_filepage;
    std::string path;
    bool rebuild = false;
    for (const auto& set : options.sets) {
        if (set.first == "dir") path = set.second;
        if (set.first == "rebuild") rebuild = set.second == "1";
    }
    if (path.empty()) {
        std::fputs("appgallery: the filepage scene needs --set dir=PATH\n", stderr);
        return false;
    }
    if (path[0] != '/') {
        char here[4096];
        if (!::getcwd(here, sizeof here)) return false;
        path = std::string(here) + "/" + path;
    }
    auto* quorvel = dynamic_cast<FXQuorvelApp*>(&app);
    if (!quorvel) return false;
    // The fallbacks are the struct's own start values, 40 and 2000. Both are set before the leaves
    // are made, so the page opens with them.
    s.sizer = set_number(options, "sizer", s.sizer);
    s.follow = set_number(options, "follow", s.follow);
    s.target.scene = &s;
    s.watcher.scene = &s;
    // The browser gets only the raw pointer; the scene owns the folder and must keep it until the
    // browser has been released.
    s.root = std::make_unique<posix_dir>(path);
    s.browser = FXQFileBrowser::create(s.root.get(), quorvel, nullptr, 0);
    // openFolder is tried only when create left nothing opened. On failure the reference is given
    // back and the pointer cleared, so TearDown does not release it a second time.
    if (!s.browser->getOpenedItem() && !s.browser->openFolder(s.root.get(), false)) {
        std::fprintf(stderr, "appgallery: %s cannot be opened\n", path.c_str());
        s.browser->Release();
        s.browser = nullptr;
        return false;
    }
    s.app = quorvel;
    // Installed only once the browser has its folder, so a failed build sets no probe.
    eventsreplay::SetBusyProbe(&filepage_busy);
    s.browser->addFilters(FXWString(u"All files (*)\nText files (*.txt)"));
    s.browser->dispatchMessage(&s.watcher, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    s.shell = new FXShell(&app, 0, 0, 0, options.width, options.height);
    make_chain();
    make_page(false);
    s.shell->create();
    s.shell->show();
    s.shell->recalc();
    // The second page reuses the same leaves and variables, so this exercises leaving a page and
    // filling it again from the kept state.
    if (rebuild) {
        scenehost::LeavePage(s.hosted);
        make_page(true);
    }
    return true;
}

void Report() {
    Scene& s = g_filepage;
    if (FXQFileList* list = s.listLeaf ? s.listLeaf->getList() : nullptr)
        for (auto it = list->begin(); !it.isEnd(); list->next(it))
            if (auto* item = dynamic_cast<FXQIconItem*>(it.element()))
                std::printf("row %s\n", filepage_utf8(item->getColumnText(0)).c_str());
    std::printf("widget sizer %d\n", widget_value(s.sizerLeaf));
    std::printf("widget follow %d\n", widget_value(s.followLeaf));
    if (s.browser) std::printf("filter %d\n", s.browser->getCurrentFilterIndex());
}

void TearDown() {
    Scene& s = g_filepage;
    // The page is left while its shell and leaves still exist. The shell goes next, and the leaves
    // follow once their windows are gone.
    if (s.hosted.page) scenehost::LeavePage(s.hosted);
    delete s.shell;
    s.shell = nullptr;
    FXQWizardBaseItem::deleteChain(s.chain);
    s.chain = nullptr;
    if (s.browser) {
        // The watcher has to be taken off while the browser is still held, because Release may end
        // it.
        s.browser->dispatchMessage(&s.watcher, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
        s.browser->Release();
        s.browser = nullptr;
    }
    // Last, because the browser was built on this folder.
    s.root.reset();
}

}  // namespace filepagescene
