// viewgallery: the views on a framebuffer in memory, inside an application
// base run through init, create, the loop and destroy. It builds one scene
// in a shell covering the screen, replays an events file into it, writes
// the screen as a PNG and, with --model, prints the scene's browser model.
//
//   viewgallery --bpp 8|16|32 --size WIDTHxHEIGHT --scene NAME --out FILE.png
//               [--events FILE] [--log FILE] [--plain] [--dump]
//               [--tree FILE] [--select-mode N] [--model] [--settings FILE]
//               [--root DIR|--computer [DEVICE OPTIONS]] [--current PATH]
//               [--open PATH]
//   viewgallery --list
//   viewgallery --entries --root DIR|--computer [DEVICE OPTIONS] [--open PATH]
//               [--current PATH] [--kinds MASK] [--filter TEXT]
//
// Scenes:
//   container    a container window of 300x200 with bare elements A at
//                (20, 20, 100, 60) and B at (60, 40, 100, 60), and a nested
//                container at (270, 120, 100, 60) holding a bare element at
//                (0, 0, 60, 30) that the window's right edge cuts
//   browserview  the grid view, 400x300, over the test browser's tree (the
//                built-in one, or --tree FILE), showing the root's children;
//                the browser's action handler offers action 1
//   header       a column header of five columns at (10, 10), one hidden,
//                one fixed and one not offered in its right-button menu
//   listview     a list view of 400x200 at (10, 10): four columns (a
//                stretchable sorted one, one centred, one right-aligned, one
//                with its icon above the text), a selected and current row,
//                a disabled row, a row in its own colours, a cut cell
//   followbox    three follow boxes 300 wide, 50 apart: a left grip over a
//                span of length 0, a right grip over a span at 0, a movable
//                body over a span ending at total
//   sizer        two sizers 300 wide, 40 apart, over 0..100: one at 30, one
//                at 10 with a left label too long for its part
//   icons-list, icons-details, icons-icons, icons-thumbnails, icons-tiles,
//   icons-category
//                an icon list of 400x300 in that style with the name and
//                details columns, group check boxes and buttons, over the
//                test browser (--tree, else two groups, the first with a
//                second line, a long name, a disabled and a checked item);
//                the second item current and selected
//   icons-empty  the same in DETAILS without items
//   icons-background
//                icons-details with a picture in the lower right corner
//   (the lists of icons-details and icons-empty keep their settings as "L")
//   dirtree      a folder tree of 300x440 over a file browser on --root DIR
//                or on the computer root (--computer and the device options
//                of --entries), expanded down to the browser's current item
//                (--current PATH); the scene waits for the tree's worker; --model adds
//                "tree TEXT<TAB>MARKS" per item, indented two spaces a level,
//                marks among expanded, box, busy, selected and current
//   filelist     over a file browser on --root DIR: a file list of 300x300
//                in DETAILS and one in ICONS beside it; --model adds
//                "row NAME<TAB>TYPE" per row of the DETAILS list
//   filename     over a file browser on --root DIR: the file-name field with
//                completion on and the focus, above a DETAILS list of
//                300x300; --model adds "typed PATH" (or "none") and
//                "choice TEXT" per entry of its list while it shows
//   filepreview  over a file browser on --root DIR or the computer root
//                (--computer and its device options): the file preview panel
//                (300x400) with --current PATH current, shown after its
//                delay, and a DETAILS list of 300x300 beside it; --model adds
//                "space AVAILABLE TOTAL" in bytes once a folder's space shows
//   icons-menu   a list offering LIST, DETAILS, TILES and CATEGORY with its
//                view menu (styles in a cascade) popped up at (20, 20) and
//                the menu's sort cascade open
//   icons-edit   the label editor open on the second item of a DETAILS list
//                at (10, 10) and of an ICONS list at (320, 10), 300x220 each
//   insertmedia  no window: over the computer root (--computer and its
//                device options), a worker asks the medium prompt with
//                status 11 for the drive --open names, the loop runs on the
//                real clock until it answers, then "medium ANSWER" is
//                printed; --log gets "dialog" once the prompt shows, and
//                the prompt is closed (11) after 10 s without an answer
//   simplelist   a simple list of 300x200: a check-mark column and a name
//                column, rows Name, Size and Type checked, Owner disabled,
//                the focus on Modified
//
// --model prints, after the events, "current PATH", "opened PATH" (PATH
// "none" when there is none) and one "list N PATH" line per member of lists
// 0 to 4 in list order; the followbox scene prints "span BEGIN END" per box
// and the sizer scene "labels LEFT|RIGHT" per sizer instead; the icon
// scenes print first "style NAME", "sort KEY DIRECTION", "column KEY WIDTH"
// per header column (0 while hidden), "item PATH" per item in view order,
// "focus PATH" (or "none") and, while a label is edited, "editing TEXT";
// the simplelist scene prints "row TEXT [checked] [disabled]" per row and
// "focus TEXT" instead. --log FILE writes "view TYPE ID PATH" for each
// click (34) and double click (35) that reaches the view's target, which
// answers 0 to everything. --settings names the settings file the
// application reads and writes; without it a temporary one is used and
// removed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appframe/quorvel_app.h"
#include "appframe/quorvel_registry.h"
#include "widgets/events_file.h"
#include "gallery_driver.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "grid_view.h"
#include "computer_root.h"
#include "dir_tree_scene.h"
#include "file_scenes.h"
#include "file_entries.h"
#include "icon_scenes.h"
#include "list_scenes.h"
#include "range_scenes.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "toolkit/theme.h"
#include "tree_browser.h"
#include "views/action_handler.h"
#include "views/container_window.h"
#include "views/dir_tree_list.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "views/file_name_field.h"
#include "views/file_preview.h"
#include "widgets/events_replay.h"
#include "views/insert_media_dialog.h"
#include "runtime/file_object.h"
#include "runtime/hooks.h"
#include "runtime/posix_dir.h"

namespace {

constexpr int kUsageExit = 64;
const char kUsage[] =
    "usage: viewgallery --bpp 8|16|32 --size WIDTHxHEIGHT --scene NAME --out FILE.png\n"
    "                   [--events FILE] [--log FILE] [--plain] [--dump]\n"
    "                   [--tree FILE] [--select-mode N] [--model] [--settings FILE]\n"
    "       viewgallery --list\n";

// Where the scenes' windows stand in the covering shell.
constexpr int32_t kSceneX = 10;
constexpr int32_t kSceneY = 10;

const char kDefaultTree[] =
    "disk0 container\n"
    "  part1\n"
    "  part2\n"
    "disk1 container checked\n"
    "  part3\n"
    "disk2 container disabled\n"
    "  part4\n"
    "tape0\n";

std::string gallery_text(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The options only this program has; what is left goes to the shared parser.
struct ViewOptions {
    const char* tree = nullptr;
    const char* root = nullptr;     // the dirtree scene's folder
    const char* current = nullptr;  // and the browser's current item there
    const char* open = nullptr;     // the insertmedia scene's drive
    const char* settings = nullptr;
    // The mount manager's computer root for the dirtree and insertmedia
    // scenes.
    computerroot::Options computer;
    bool model = false;
    bool has_select_mode = false;
    uint32_t select_mode = 0;
};

bool take_view_options(int argc, char** argv, ViewOptions* options, std::vector<char*>* rest) {
    rest->push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (computerroot::TakeOption(argc, argv, &i, &options->computer)) continue;
        if (std::strcmp(arg, "--model") == 0) {
            options->model = true;
        } else if (std::strcmp(arg, "--tree") == 0 && has_value) {
            options->tree = argv[++i];
        } else if (std::strcmp(arg, "--root") == 0 && has_value) {
            options->root = argv[++i];
        } else if (std::strcmp(arg, "--current") == 0 && has_value) {
            options->current = argv[++i];
        } else if (std::strcmp(arg, "--open") == 0 && has_value) {
            options->open = argv[++i];
        } else if (std::strcmp(arg, "--settings") == 0 && has_value) {
            options->settings = argv[++i];
        } else if (std::strcmp(arg, "--select-mode") == 0 && has_value) {
            char* end = nullptr;
            const unsigned long mode = std::strtoul(argv[++i], &end, 0);
            if (!end || *end || mode > UINT32_MAX) return false;
            options->select_mode = static_cast<uint32_t>(mode);
            options->has_select_mode = true;
        } else {
            rest->push_back(argv[i]);
        }
    }
    rest->push_back(nullptr);
    return true;
}

class GalleryRegistry : public FXQRegistry {
public:
    GalleryRegistry(const FXWString& application, const FXWString& vendor, const FXWString& path)
        : FXQRegistry(application, vendor), path_(path) {}
    FXWString settingsPath() override { return path_; }

private:
    FXWString path_;
};

class ViewGalleryApp : public FXQuorvelApp {
public:
    ViewGalleryApp(bool plain, const std::string& settings)
        : FXQuorvelApp(FXWString(u"viewgallery"), FXWString(u"gallery")), plain_(plain), settings_(settings) {}
    void createTheme(int32_t width, int32_t height, int32_t depth) override {
        FXQuorvelApp::createTheme(width, height, depth);
        if (!plain_) return;
        setTheme(std::make_unique<FXTheme>());
        FXWindow::setPaintHook(FXWindow::PAINT_DRAW);
    }
    // The drivers settle without blocking, where the loop would not reach
    // the application's chores: they run here as the idle loop runs them.
    bool fetchEvent(GrEvent* raw, bool blocking) override {
        if (FXQuorvelApp::fetchEvent(raw, blocking)) return true;
        if (!blocking) runExtraChore();
        return false;
    }
    bool peekEvent() override { return FXQuorvelApp::peekEvent() || queuedChores() > 0; }
    FXRegistry* createRegistry() override {
        return new GalleryRegistry(getAppName(), getVendorName(), FXWString::fromUTF8(settings_));
    }

private:
    bool plain_;
    std::string settings_;
};

// Offers the properties action; running it does nothing.
class GalleryActions : public FXQActionHandler {
public:
    bool isActionAvailable(uint32_t action) override { return action == FXQBrowser::kPropertiesAction; }
    bool performAction(uint32_t, void*) override { return true; }
};

// The view's target: writes the clicks it hears and answers 0.
class ViewTarget : public FXObject {
public:
    explicit ViewTarget(std::FILE* log) : log_(log) {}
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (log_ && (type == SEL_CLICKED || type == SEL_DOUBLECLICKED)) {
            const auto* item = static_cast<const FXQBrowserItem*>(data);
            std::fprintf(log_, "view %u %u %s\n", type, fxselid(selector),
                         item ? gallery_text(item->getPath()).c_str() : "none");
            std::fflush(log_);
        }
        return 0;
    }

private:
    std::FILE* log_;
};

struct SceneState {
    FXQuorvelApp* app = nullptr;
    viewstest::TreeBrowserRef browser;
    std::unique_ptr<ViewTarget> target;
    // What --model prints for scenes without a browser.
    std::function<void()> model_lines;
    // Run once the shell is shown and settled, before the events, each
    // after the last has settled.
    iconscenes::AfterShow after_show;
    // Scenes whose workers fill them: steps until they are done.
    std::function<void()> wait_idle;
    // Runs once the scene's windows are gone.
    std::function<void()> release;
};

using SceneBuild = bool (*)(FXComposite* shell, SceneState& state, const ViewOptions& options, std::FILE* log);

bool build_container(FXComposite* shell, SceneState&, const ViewOptions&, std::FILE*) {
    auto* window = new FXQContainerWindow(shell);
    window->position(kSceneX, kSceneY, 300, 200);
    auto* a = new FXQTerminal(window);
    a->setGeometry(20, 20, 100, 60);
    auto* b = new FXQTerminal(window);
    b->setGeometry(60, 40, 100, 60);
    auto* nested = new FXQContainer(window->getRootContainer());
    nested->setGeometry(270, 120, 100, 60);
    auto* cut = new FXQTerminal(nested);
    cut->setGeometry(0, 0, 60, 30);
    return true;
}

bool build_browserview(FXComposite* shell, SceneState& state, const ViewOptions& options, std::FILE* log) {
    state.browser.reset(new viewstest::TreeBrowser(state.app));
    std::string error;
    const bool loaded = options.tree ? state.browser->loadFile(options.tree, &error)
                                     : state.browser->load(kDefaultTree, &error);
    if (!loaded) {
        std::fprintf(stderr, "viewgallery: %s\n", error.c_str());
        return false;
    }
    state.browser->setActionHandler(new GalleryActions);
    if (options.has_select_mode) state.browser->setSelectMode(options.select_mode);
    auto* view = new viewstest::GridView(shell, state.browser.get());
    view->position(kSceneX, kSceneY, 400, 300);
    state.target = std::make_unique<ViewTarget>(log);
    view->setTarget(state.target.get());
    return true;
}

bool build_header(FXComposite* shell, SceneState&, const ViewOptions&, std::FILE*) {
    return listscenes::BuildHeaderScene(shell, kSceneX, kSceneY);
}

bool build_listview(FXComposite* shell, SceneState& state, const ViewOptions&, std::FILE*) {
    return listscenes::BuildListViewScene(shell, state.app, kSceneX, kSceneY);
}

bool build_followbox(FXComposite* shell, SceneState& state, const ViewOptions&, std::FILE*) {
    state.model_lines = rangescenes::BuildFollowBoxScene(shell, kSceneX, kSceneY);
    return true;
}

bool build_sizer(FXComposite* shell, SceneState& state, const ViewOptions&, std::FILE*) {
    state.model_lines = rangescenes::BuildSizerScene(shell, kSceneX, kSceneY);
    return true;
}

// The icon list over the test browser (--tree, else a tree of two groups).
template <iconscenes::Kind kind>
bool build_icons(FXComposite* shell, SceneState& state, const ViewOptions& options, std::FILE*) {
    state.browser.reset(new viewstest::TreeBrowser(state.app));
    std::string error;
    const bool empty = kind == iconscenes::Kind::Empty;
    const bool loaded = options.tree ? state.browser->loadFile(options.tree, &error)
                                     : state.browser->load(empty ? "" : iconscenes::kIconTree, &error);
    if (!loaded) {
        std::fprintf(stderr, "viewgallery: %s\n", error.c_str());
        return false;
    }
    if (options.has_select_mode) state.browser->setSelectMode(options.select_mode);
    return iconscenes::BuildIconScene(shell, state.browser.get(), kind, kSceneX, kSceneY, &state.model_lines,
                                      &state.after_show);
}

bool build_simplelist(FXComposite* shell, SceneState& state, const ViewOptions&, std::FILE*) {
    return iconscenes::BuildSimpleListScene(shell, kSceneX, kSceneY, &state.model_lines, &state.after_show);
}

// The root a browsing scene walks: --root (an absolute folder) or, with
// --computer, the computer root over the drives it prepares; none, said on
// the error stream, when the options name neither or the drives refuse.
std::shared_ptr<i_dir> open_browse_root(const char* scene, const ViewOptions& options) {
    const computerroot::Options& computer = options.computer;
    if (computer.computer == (options.root != nullptr) || (options.root && options.root[0] != '/')) {
        std::fprintf(stderr, "viewgallery: the %s scene needs --root with an absolute folder, or --computer\n", scene);
        return nullptr;
    }
    if (!computer.computer) return std::make_shared<posix_dir>(options.root);
    const std::string refused = computerroot::PrepareDisks(computer);
    if (!refused.empty()) {
        std::fprintf(stderr, "viewgallery: %s\n", refused.c_str());
        return nullptr;
    }
    return std::shared_ptr<i_dir>(computerroot::Open(computer));
}

// The drives go once the browser has let the root go.
void close_browse_root(const computerroot::Options& computer, std::shared_ptr<i_dir>& root) {
    root.reset();
    if (computer.computer) computerroot::Close(computer);
}

// The folder tree over a file browser on --root or the computer root,
// expanded down to --current; the worker fills it while the loop steps.
bool build_dirtree(FXComposite* shell, SceneState& state, const ViewOptions& options, std::FILE*) {
    const computerroot::Options& computer = options.computer;
    std::shared_ptr<i_dir> folder = open_browse_root("dirtree", options);
    if (!folder) return false;
    std::function<void()> release;
    FXQDirTreeList* tree =
        dirtreescene::BuildDirTreeScene(shell, folder.get(), options.current, kSceneX, kSceneY, &release);
    if (!tree) {
        close_browse_root(computer, folder);
        return false;
    }
    FXQuorvelApp* app = state.app;
    state.release = [release, folder, computer]() mutable {
        release();
        close_browse_root(computer, folder);
    };
    state.model_lines = [tree] {
        for (const std::string& line : dirtreescene::ModelLines(tree)) std::printf("tree %s\n", line.c_str());
    };
    state.wait_idle = [app, tree] {
        if (!dirtreescene::WaitIdle(*app, tree, [app] {
                gallerydriver::settle(*app);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }))
            std::fputs("viewgallery: the folder tree did not settle\n", stderr);
    };
    return true;
}

bool build_filelist(FXComposite* shell, SceneState& state, const ViewOptions& options, std::FILE*) {
    if (!options.root || options.root[0] != '/') {
        std::fputs("viewgallery: the filelist scene needs --root with an absolute folder\n", stderr);
        return false;
    }
    auto folder = std::make_shared<posix_dir>(options.root);
    std::function<void()> release;
    FXQFileList* list = filescenes::BuildFileListScene(shell, folder.get(), kSceneX, kSceneY, &release);
    if (!list) return false;
    state.release = [release, folder] { release(); };
    state.model_lines = [list] {
        for (const std::string& line : filescenes::FileListRows(list)) std::printf("row %s\n", line.c_str());
    };
    return true;
}

// The scene's own workers, for "wait idle" and the end: none by default.
std::function<bool()> g_scene_busy;

bool gallery_busy(FXQuorvelApp* app) {
    return FXQuorvelApp::runningWorkers() > 0 || app->queuedChores() > 0 || (g_scene_busy && g_scene_busy());
}

// Steps the loop until the scene's workers are done and nothing is queued.
std::function<void()> settle_while_busy(FXQuorvelApp* app, const char* what) {
    return [app, what] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        gallerydriver::settle(*app);
        while (gallery_busy(app)) {
            if (std::chrono::steady_clock::now() > end) {
                std::fprintf(stderr, "viewgallery: the %s did not settle\n", what);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gallerydriver::settle(*app);
        }
    };
}

bool build_filename(FXComposite* shell, SceneState& state, const ViewOptions& options, std::FILE*) {
    if (!options.root || options.root[0] != '/') {
        std::fputs("viewgallery: the filename scene needs --root with an absolute folder\n", stderr);
        return false;
    }
    auto folder = std::make_shared<posix_dir>(options.root);
    std::function<void()> release;
    std::function<void()> focus;
    FXQFileNameField* field = filescenes::BuildFileNameScene(shell, folder.get(), kSceneX, kSceneY, &release, &focus);
    state.release = [release, folder] { release(); };
    state.after_show.push_back(focus);
    state.model_lines = [field] {
        for (const std::string& line : filescenes::FileNameLines(field)) std::printf("%s\n", line.c_str());
    };
    g_scene_busy = [field] { return filescenes::FileNameBusy(field); };
    state.wait_idle = settle_while_busy(state.app, "file-name field");
    return true;
}

bool build_filepreview(FXComposite* shell, SceneState& state, const ViewOptions& options, std::FILE*) {
    const computerroot::Options& computer = options.computer;
    std::shared_ptr<i_dir> folder = open_browse_root("filepreview", options);
    if (!folder) return false;
    std::function<void()> release;
    FXQFilePreviewPanel* panel =
        filescenes::BuildFilePreviewScene(shell, folder.get(), options.current, kSceneX, kSceneY, &release);
    if (!panel) {
        std::fprintf(stderr, "viewgallery: %s is not in the folder\n", options.current ? options.current : "");
        close_browse_root(computer, folder);
        return false;
    }
    state.release = [release, folder, computer]() mutable {
        release();
        close_browse_root(computer, folder);
    };
    state.model_lines = [panel] {
        for (const std::string& line : filescenes::FilePreviewLines(panel)) std::printf("%s\n", line.c_str());
    };
    g_scene_busy = [panel] { return filescenes::FilePreviewBusy(panel); };
    std::function<void()> settle = settle_while_busy(state.app, "file preview");
    FXQuorvelApp* app = state.app;
    state.wait_idle = [panel, settle, app] {
        gallerydriver::settle(*app);
        filescenes::FilePreviewDue(panel);
        settle();
    };
    return true;
}

// Watches the medium prompt's modal loop: writes "dialog" to the log once
// the dialog runs, and closes it when no answer has come by the deadline.
class MediumWatcher : public FXObject {
public:
    enum : uint32_t { ID_LOOK = 1, ID_DEADLINE = 2 };
    MediumWatcher(FXQuorvelApp* app, std::FILE* log) : app_(app), log_(log) {}
    ~MediumWatcher() override {
        app_->removeChores(this, 0);
        if (deadline_) app_->removeTimeout(deadline_);
    }
    long onDefault(FXObject*, FXSelector selector, void*) override {
        auto* dialog = dynamic_cast<FXQInsertMediaDialog*>(app_->getModalWindow());
        if (fxseltype(selector) == SEL_TIMEOUT) {
            deadline_ = nullptr;
            if (dialog) dialog->dispatchMessage(dialog, fxsel(SEL_CLOSE, 0), nullptr);
            return 1;
        }
        if (fxseltype(selector) != SEL_CHORE) return 0;
        if (!dialog) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            app_->addChoreLocked(this, ID_LOOK, nullptr, 0, false);
            return 1;
        }
        deadline_ = app_->addTimeout(kMediumDeadlineMs, this, ID_DEADLINE);
        if (log_) {
            std::fputs("dialog\n", log_);
            std::fflush(log_);
        }
        return 1;
    }

private:
    static constexpr uint32_t kMediumDeadlineMs = 60000;
    FXQuorvelApp* app_;
    std::FILE* log_;
    FXTimer* deadline_ = nullptr;
};

// The medium prompt as the file layer asks it from a worker (status 11)
// for the drive --open names, the loop on the real clock until it answers;
// prints "medium ANSWER".
bool build_insertmedia(FXComposite*, SceneState& state, const ViewOptions& options, std::FILE* log) {
    const computerroot::Options& computer = options.computer;
    if (!computer.computer || !options.open) {
        std::fputs("viewgallery: the insertmedia scene needs --computer and --open DRIVE\n", stderr);
        return false;
    }
    const std::string refused = computerroot::PrepareDisks(computer);
    if (!refused.empty()) {
        std::fprintf(stderr, "viewgallery: %s\n", refused.c_str());
        return false;
    }
    auto root = std::shared_ptr<i_dir>(computerroot::Open(computer));
    FXQFileBrowser* browser = FXQFileBrowser::create(root.get(), state.app, nullptr, 0);
    std::shared_ptr<i_dir> drive;
    if (browser->openPath(FXWString::fromUTF8(options.open), false)) {
        // Read once, as a shown list would: a CD drive counts changes only
        // from its first mount on.
        browser->nextChild(true);
        if (auto* opened = dynamic_cast<const FXQFileBrowserItem*>(browser->getOpenedItem()))
            if (i_dir* folder = opened->getFileObject()) drive.reset(folder->duplicate());
    }
    state.release = [browser, root, drive, computer]() mutable {
        browser->Release();
        drive.reset();
        root.reset();
        computerroot::Close(computer);
    };
    if (!drive) {
        std::fprintf(stderr, "viewgallery: %s cannot be opened\n", options.open);
        return false;
    }
    FXQuorvelApp* app = state.app;
    // Only the release owns the drive: it goes before the drives do.
    i_dir* drive_dir = drive.get();
    state.after_show.push_back([app, drive_dir, log] {
        // The dialog polls on a timer: the real clock, a blocking wait.
        fxsetclock(nullptr);
        fxseteventwait(nullptr);
        MediumWatcher watcher(app, log);
        app->addChoreLocked(&watcher, MediumWatcher::ID_LOOK, nullptr, 0, false);
        std::atomic<bool> done{false};
        uint32_t answer = 0;
        std::thread worker([&] {
            Processor::QuestionHook hook = Processor::get_question_hook();
            answer = hook ? hook(drive_dir, fe_not_ready) : static_cast<uint32_t>(fe_not_ready);
            done.store(true);
            // A chore, not a bare wake-up, so that the loop sees it.
            app->addChoreLocked(app, FXQuorvelApp::ID_WORKER_DONE, nullptr, 0, false);
        });
        while (!done.load()) app->stepEvent();
        worker.join();
        std::printf("medium %u\n", answer);
        std::fflush(stdout);
        fxsetclock(&gallerydriver::read_clock);
        fxseteventwait(&gallerydriver::poll_only);
    });
    return true;
}

struct ViewScene {
    const char* name;
    SceneBuild build;
};

constexpr ViewScene kViewScenes[] = {
    {"container", &build_container},
    {"browserview", &build_browserview},
    {"header", &build_header},
    {"listview", &build_listview},
    {"followbox", &build_followbox},
    {"sizer", &build_sizer},
    {"icons-list", &build_icons<iconscenes::Kind::List>},
    {"icons-details", &build_icons<iconscenes::Kind::Details>},
    {"icons-icons", &build_icons<iconscenes::Kind::Icons>},
    {"icons-thumbnails", &build_icons<iconscenes::Kind::Thumbnails>},
    {"icons-tiles", &build_icons<iconscenes::Kind::Tiles>},
    {"icons-category", &build_icons<iconscenes::Kind::Category>},
    {"icons-empty", &build_icons<iconscenes::Kind::Empty>},
    {"icons-background", &build_icons<iconscenes::Kind::Background>},
    {"icons-menu", &build_icons<iconscenes::Kind::Menu>},
    {"icons-edit", &build_icons<iconscenes::Kind::Edit>},
    {"simplelist", &build_simplelist},
    {"dirtree", &build_dirtree},
    {"filelist", &build_filelist},
    {"filename", &build_filename},
    {"filepreview", &build_filepreview},
    {"insertmedia", &build_insertmedia},
};

const ViewScene* find_view_scene(const char* name) {
    for (const ViewScene& scene : kViewScenes)
        if (std::strcmp(scene.name, name) == 0) return &scene;
    return nullptr;
}

void print_model(const SceneState& state) {
    if (state.model_lines) state.model_lines();
    FXQBrowser* browser = state.browser.get();
    if (!browser) return;
    const FXQBrowserItem* current = browser->getCurrentItem();
    const FXQBrowserItem* opened = browser->getOpenedItem();
    std::printf("current %s\n", current ? gallery_text(current->getPath()).c_str() : "none");
    std::printf("opened %s\n", opened ? gallery_text(opened->getPath()).c_str() : "none");
    for (uint32_t n = 0; n < LIST_COUNT; ++n) {
        FXQItemList items;
        browser->getItems(n, items);
        for (const auto& item : items) std::printf("list %u %s\n", n, gallery_text(item->getPath()).c_str());
    }
}

// A settings file of our own when none is named: made empty, removed after.
std::string temporary_settings() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/viewgallery-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::string();
    ::close(fd);
    return std::string(name.data());
}

}  // namespace

int main(int argc, char** argv) {
    if (const int listed = fileentries::Run(argc, argv); listed >= 0) return listed;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const ViewScene& scene : kViewScenes) std::printf("%s\n", scene.name);
        return 0;
    }
    ViewOptions view_options;
    std::vector<char*> rest;
    gallerydriver::Options options;
    if (!take_view_options(argc, argv, &view_options, &rest) ||
        !gallerydriver::parse_options(static_cast<int>(rest.size()) - 1, rest.data(), &options)) {
        std::fputs(kUsage, stderr);
        return kUsageExit;
    }
    const ViewScene* scene = find_view_scene(options.scene);
    if (!scene) {
        std::fprintf(stderr, "viewgallery: no scene \"%s\" (--list names them)\n", options.scene);
        return kUsageExit;
    }
    std::vector<eventsfile::Event> events;
    std::string error;
    if (options.events && !eventsfile::ReadEventsFile(options.events, &events, &error)) {
        std::fprintf(stderr, "viewgallery: %s\n", error.c_str());
        return 1;
    }
    std::FILE* log = nullptr;
    if (options.log && !(log = std::fopen(options.log, "w"))) {
        std::fprintf(stderr, "viewgallery: %s cannot be written\n", options.log);
        return 1;
    }
    const bool own_settings = view_options.settings == nullptr;
    const std::string settings = own_settings ? temporary_settings() : std::string(view_options.settings);
    if (settings.empty()) {
        std::fputs("viewgallery: no temporary settings file can be made\n", stderr);
        if (log) std::fclose(log);
        return 1;
    }
    if (!GrSetPlatform(GrMemoryFramebuffer::Preset(options.width, options.height, options.bpp),
                       std::make_unique<GrTestConsole>())) {
        std::fputs("viewgallery: the screen cannot be set up\n", stderr);
        if (own_settings) ::unlink(settings.c_str());
        if (log) std::fclose(log);
        return 1;
    }
    fxsetclock(&gallerydriver::read_clock);
    fxseteventwait(&gallerydriver::poll_only);

    int status = 0;
    {
        ViewGalleryApp app(options.plain, settings);
        int rest_count = static_cast<int>(rest.size()) - 1;
        app.init(rest_count, rest.data());
        app.create();
        app.setRunning();
        SceneState state;
        state.app = &app;
        auto* shell = new FXShell(&app, 0, 0, 0, options.width, options.height);
        if (!scene->build(shell, state, view_options, log)) {
            status = 1;
        } else {
            // Scenes with workers of their own are idle only once those are.
            static FXQuorvelApp* busy_app = nullptr;
            busy_app = &app;
            if (g_scene_busy) eventsreplay::SetBusyProbe([] { return gallery_busy(busy_app); });
            auto at_end = [&] {
                gallerydriver::settle(app);
                if (state.wait_idle) state.wait_idle();
                if (view_options.model) print_model(state);
                std::fflush(stdout);
                if (options.dump) gallerydriver::print_dump(app);
                if (!GrWriteScreenPng(options.out)) {
                    std::fprintf(stderr, "viewgallery: %s cannot be written\n", options.out);
                    status = 1;
                }
            };
            gallerydriver::Replay replayer(app, events, {}, at_end);
            shell->create();
            shell->show();
            app.refresh();
            gallerydriver::settle(app);
            // The shell takes the focus as a top window does when shown.
            shell->setFocus();
            shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
            if (state.wait_idle) state.wait_idle();
            gallerydriver::repaint_all(shell);
            gallerydriver::settle(app);
            for (const auto& step : state.after_show) {
                step();
                gallerydriver::settle(app);
            }
            replayer.run();
        }
        // The views leave the browser before it goes.
        eventsreplay::SetBusyProbe(nullptr);
        g_scene_busy = nullptr;
        delete shell;
        state.browser.reset();
        if (state.release) state.release();
        app.destroy();
    }
    fxsetclock(nullptr);
    fxseteventwait(nullptr);
    if (own_settings) ::unlink(settings.c_str());
    if (log && std::fclose(log) != 0) {
        std::fprintf(stderr, "viewgallery: %s cannot be written\n", options.log);
        status = 1;
    }
    return status;
}
