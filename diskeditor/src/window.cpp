/*
 * Builds and runs the disk editor's top window and keeps the pictures that all such windows share.
 * The first create builds the bars, the switcher and the menus, whose commands go mostly to the
 * switcher; execute adds a modal run and a final destroy. A count of built windows is shared: the
 * first one makes the icons and the last one to leave frees them. Closing asks the switcher first,
 * and the last window to close also ends the application or the modal loop, unless a dialog is
 * still counted as open.
 */
#include "diskeditor/window.h"

#include <array>
#include <cstdlib>

#include "appframe/quorvel_app.h"
#include "diskaccess/disk_lookup.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/switcher.h"
#include "runtime/message_catalogue.h"
#include "runtime/resources.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/png_image.h"
#include "widgets/button.h"
#include "widgets/combo_box.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/menu_separator.h"
#include "widgets/menu_title.h"
#include "widgets/menubar.h"
#include "widgets/status_bar.h"
#include "widgets/status_line.h"
#include "widgets/toolbar.h"
#include "widgets/toolbar_grip.h"
#include "widgets/toolbar_shell.h"

namespace {

constexpr std::uint32_t kEditorIconOptions = 520;
constexpr std::uint32_t kWindowIconOptions = 8;
constexpr std::int32_t kEncodingRows = 8;
constexpr std::int32_t kEncodingColumns = 16;
constexpr std::int32_t kWidthChars = 72;

// Indexed by the image constants, so the order here must follow theirs.
const char* const kImageNames[kImageCount] = {
    "main16.png",           "save.png",           "24-save.png",          "icon_undo_16.png",
    "icon_undo_24.png",     "icon_undo_all_16.png", "icon_undo_all_24.png", "copy.png",
    "24-copy.png",          "paste.png",          "24-paste.png",         "write_to_file.png",
    "24-write_to_file.png", "read_from_file.png", "24-read_from_file.png", "search.png",
    "24-search.png",        "search_again.png",   "24-search_again.png",  "goto.png",
    "24-goto.png",          "back.png",           "24-back.png",          "quorvel_link.png",
};

struct LoadedImage {
    void* data = nullptr;
    std::size_t size = 0;
    // Kept apart from data, so that a picture that failed to load is not looked for again.
    bool tried = false;
};

// Read whole on first use and kept to the end, as the images are shared.
struct ImageStore {
    // One slot more than there are named images: the last, at kImageCount, holds the about box's
    // picture.
    std::array<LoadedImage, kImageCount + 1> images;
    std::array<FXIcon*, kImageCount> icons{};
    bool icons_made = false;
    // Frees the raw picture bytes only; the icons are deleted by de_editor_icons_free.
    ~ImageStore() {
        for (LoadedImage& image : images)
            std::free(image.data);
    }
};

ImageStore& SharedEditorImages() {
    // Made on the first call, so it does not depend on the order in which the globals of different
    // files are set up.
    static ImageStore store;
    return store;
}

// Loads a slot on its first request and hands out the same pointer afterwards; name counts only on
// that first call. The store owns the bytes, so callers must not free them, and a failed load
// gives null.
const void* ImageDataAt(std::size_t index, const char* name, std::size_t* size) {
    LoadedImage& image = SharedEditorImages().images[index];
    if (!image.tried) {
        image.tried = true;
        image.data = load_resource(name, &image.size);
    }
    if (size)
        *size = image.size;
    return image.data;
}

// Counts windows that have been built and have not yet left; reaching zero is the signal to free
// the shared icons.
std::int32_t open_windows = 0;
std::int32_t open_dialogs = 0;

FXWString catalogue(int number) { return FXWString(Processor::message_text(number)); }

// The disk number the front gives the handle's disk; the front's selection
// comes back as it was.
std::uint32_t disk_number_of(da_value handle) {
    // The mark goes in first, so that the single pop at the end undoes the change of disk made
    // after it. The number has to be read before that pop.
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_DISK);
    da_command(DA_DISK, handle);
    const auto number = static_cast<std::uint32_t>(da_get_value(DA_DISK_NUMBER));
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    return number;
}

// The window's close box and the Close menu entry share one handler. The toggles are mapped as
// ranges, so their ids must stay consecutive, with the toolbar first and the status bar last.
const FXMapEntry kWindowMap[] = {
    fxMapRow(SEL_CLOSE, 0, &fx_de_window::onCmdClose),
    fxMapRow(SEL_COMMAND, fx_de_window::ID_CLOSE, &fx_de_window::onCmdClose),
    fxMapRow(SEL_CONFIGURE, 0, &fx_de_window::onConfigure),
    fxMapRange(SEL_UPDATE, fx_de_window::ID_TOGGLE_TOOLBAR, fx_de_window::ID_TOGGLE_STATUSBAR,
               &fx_de_window::onUpdToggle),
    fxMapRange(SEL_COMMAND, fx_de_window::ID_TOGGLE_TOOLBAR, fx_de_window::ID_TOGGLE_STATUSBAR,
               &fx_de_window::onCmdToggle),
};

}  // namespace

// ---- shared images and counts

const char* de_editor_image_name(std::int32_t image) {
    return image >= 0 && image < kImageCount ? kImageNames[image] : nullptr;
}

const void* de_editor_image_data(std::int32_t image, std::size_t* size) {
    if (image < 0 || image >= kImageCount) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return ImageDataAt(static_cast<std::size_t>(image), kImageNames[image], size);
}

const void* de_about_image_data(std::size_t* size) { return ImageDataAt(kImageCount, "about_de.png", size); }

// Does nothing when the icons exist already or there is no host application yet. It starts at
// kImageSave because the window picture is not shared: each window makes its own icon from it.
void de_editor_icons_create() {
    ImageStore& store = SharedEditorImages();
    if (store.icons_made || !de_host_app())
        return;
    store.icons_made = true;
    for (std::int32_t i = kImageSave; i < kImageCount; ++i) {
        std::size_t size = 0;
        const void* data = de_editor_image_data(i, &size);
        // A missing picture leaves its entries without an icon.
        store.icons[i] = data ? new FXPNGIcon(de_host_app(), data, size, 0, kEditorIconOptions, 1, 1) : nullptr;
    }
}

// Clears each slot as well, so de_editor_icon gives null afterwards. The picture bytes stay
// loaded, and a later window can make its icons again without reading the resources.
void de_editor_icons_free() {
    ImageStore& store = SharedEditorImages();
    for (FXIcon*& icon : store.icons) {
        delete icon;
        icon = nullptr;
    }
    store.icons_made = false;
}

// The icon is only lent, since the store deletes it. Null means a bad index, a missing picture or
// icons not made at present.
FXIcon* de_editor_icon(std::int32_t image) {
    return image >= 0 && image < kImageCount ? SharedEditorImages().icons[image] : nullptr;
}

std::int32_t de_open_window_count() { return open_windows; }

// A reference, so that other code can change the count; the Exit command sets it to 0 through
// this.
std::int32_t& de_open_dialog_count() { return open_dialogs; }

// When the editor is the program's main window, the whole application stops; otherwise only the
// modal loop run for this window ends, with code 1.
void de_close_window(FXWindow* window) {
    FXApp* app = window ? window->getApp() : de_host_app();
    if (!app)
        return;
    de_specimen* specimen = de_host_specimen();
    if (specimen && specimen->is_main_window())
        app->stop(0);
    else
        app->stopModal(window, 1);
}

// ---- the window

FX_CLASS_RECORD(fx_de_window, FXTopWindow, kWindowMap, sizeof(kWindowMap) / sizeof(kWindowMap[0]))

namespace {

// Makes a new icon for each window, as the window's destructor deletes its own.
FXIcon* WindowIconOn(FXApp* app) {
    std::size_t size = 0;
    const void* data = de_editor_image_data(kImageMain16, &size);
    return data && app ? new FXPNGIcon(app, data, size, 0, kWindowIconOptions, 1, 1) : nullptr;
}

}  // namespace

// Records only the disk and the place to show. The widgets wait for create, so a window that is
// never created does not enter the window count.
fx_de_window::fx_de_window(FXApp* app, da_value disk_handle, std::uint64_t first_sector, std::uint64_t sector_count,
                           std::uint64_t current_sector, std::uint32_t byte_offset, std::uint32_t options,
                           std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : FXTopWindow(app, FXWString(), WindowIconOn(app), nullptr, options, x, y, width, height),
      disk_handle_(disk_handle),
      first_sector_(first_sector),
      sector_count_(sector_count),
      current_sector_(current_sector),
      byte_offset_(byte_offset) {
    // The icon was made inside the base class call, so it is fetched back here for the destructor
    // to delete.
    window_icon_ = getIcon();
}

fx_de_window::fx_de_window(FXWindow* owner, da_value disk_handle, std::uint64_t first_sector,
                           std::uint64_t sector_count, std::uint64_t current_sector, std::uint32_t byte_offset,
                           std::uint32_t options, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height)
    : FXTopWindow(owner, FXWString(), WindowIconOn(owner ? owner->getApp() : nullptr), nullptr, options, x, y, width,
                  height),
      disk_handle_(disk_handle),
      first_sector_(first_sector),
      sector_count_(sector_count),
      current_sector_(current_sector),
      byte_offset_(byte_offset) {
    window_icon_ = getIcon();
}

fx_de_window::~fx_de_window() {
    // A window that ends without its close still leaves the count.
    leaveCount();
    if (panes_[0])
        panes_[0]->destroy();
    for (FXMenuPane*& pane : panes_) {
        delete pane;
        pane = nullptr;
    }
    delete menu_shell_;
    delete tool_shell_;
    delete encoding_shell_;
    // Taken off the window before it is deleted, so the base class is not left with a dangling
    // pointer.
    setIcon(nullptr);
    delete window_icon_;
}

// counted_ lets each window leave the count once, whether it goes by its close or by its
// destructor alone.
void fx_de_window::leaveCount() {
    if (!counted_)
        return;
    counted_ = false;
    if (--open_windows == 0)
        de_editor_icons_free();
}

// Needs both the host's permission and a disk that is found and writable; if either is lacking,
// the window is built without its editing commands.
bool fx_de_window::editable() const {
    de_specimen* specimen = de_host_specimen();
    stddisk* disk = da_find_disk(disk_handle_);
    return specimen && specimen->may_edit() && disk && disk->is_writable();
}

// Runs once, from the first create. The order matters: the menus and toolbars take the icon
// pointers as they stand and use the switcher as their target, so both must exist before them.
void fx_de_window::build() {
    if (open_windows == 0)
        de_editor_icons_create();
    ++open_windows;
    counted_ = true;
    de_specimen* specimen = de_host_specimen();
    const bool may_edit = editable();
    const bool main_window = specimen && specimen->is_main_window();

    // Each bar is paired with a shell, the separate window that holds it while it is not docked.
    menu_shell_ = new FXToolbarShell(this, catalogue(1007));
    menubar_ = new FXMenubar(this, menu_shell_, LAYOUT_SIDE_TOP | LAYOUT_FILL_X);
    new FXToolbarGrip(menubar_, menubar_, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    tool_shell_ = new FXToolbarShell(this, catalogue(1626));
    toolbar_ = new FXToolbar(this, tool_shell_, LAYOUT_SIDE_TOP | LAYOUT_FILL_X);
    new FXToolbarGrip(toolbar_, toolbar_, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    encoding_shell_ = new FXToolbarShell(this, catalogue(452));
    encoding_bar_ = new FXToolbar(this, encoding_shell_, LAYOUT_SIDE_TOP | LAYOUT_FILL_X);
    new FXToolbarGrip(encoding_bar_, encoding_bar_, FXToolbar::ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    statusbar_ = new FXStatusbar(this, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X);

    switcher_ = new de_switcher(de_switcher::kAutoView, this, disk_handle_, first_sector_, sector_count_,
                                current_sector_, byte_offset_, this);
    // Static, so that the address handed over stays valid after this function ends.
    static const FXWString kSection(u"SWITCHER");
    switcher_->setRegistrySection(&kSection);

    buildMenus(may_edit, main_window);
    buildToolbar(may_edit);
    buildEncodingBar();

    switcher_->setStatusLine(statusbar_->getStatusLine());
    switcher_->updateSectorLabel();
    // Both labels start empty and get their text after the first layout.
    auto* offset = new FXLabel(statusbar_, FXWString(), nullptr, FRAME_SUNKEN | LAYOUT_FIX_WIDTH);
    auto* view = new FXLabel(statusbar_, FXWString(), nullptr, FRAME_SUNKEN | LAYOUT_FIX_WIDTH);
    switcher_->setOffsetLabel(offset);
    switcher_->setViewLabel(view);
    updateCaption();
}

// Fills the five panes and hangs them on the menu bar. A read-only window lacks the editing
// entries altogether instead of showing them disabled, and Open and Exit appear only in a main
// window.
void fx_de_window::buildMenus(bool may_edit, bool main_window) {
    for (FXMenuPane*& pane : panes_)
        pane = new FXMenuPane(this);
    FXMenuPane* file = panes_[0];
    FXMenuPane* edit = panes_[1];
    FXMenuPane* view = panes_[2];
    FXMenuPane* search = panes_[3];
    FXMenuPane* help = panes_[4];
    de_switcher* s = switcher_;
    // A negative image number means an entry without an icon.
    const auto entry = [](FXMenuPane* pane, int text, std::int32_t image, FXObject* target, std::uint32_t id) {
        de_menu_command(pane, catalogue(text), image >= 0 ? de_editor_icon(image) : nullptr, target, id);
    };
    const auto separator = [](FXMenuPane* pane) { new FXMenuSeparator(pane); };

    entry(file, 131, -1, s, de_switcher::ID_DISK_PROPERTIES);
    separator(file);
    if (main_window)
        entry(file, 128, -1, s, de_switcher::ID_OPEN);
    // Goes to the window itself and not to the switcher, since onCmdClose has to handle the count
    // and the modal loop too.
    entry(file, 98, -1, this, ID_CLOSE);
    if (main_window) {
        separator(file);
        entry(file, 1, -1, s, de_switcher::ID_EXIT);
    }

    if (may_edit) {
        entry(edit, 1014, kImageUndo, s, de_switcher::ID_UNDO);
        entry(edit, 1015, kImageUndoAll, s, de_switcher::ID_UNDO_ALL);
        separator(edit);
    }
    entry(edit, 121, -1, s, de_switcher::ID_MARK_BLOCK);
    entry(edit, 99, kImageCopy, s, de_switcher::ID_COPY);
    if (may_edit) {
        entry(edit, 129, kImagePaste, s, de_switcher::ID_PASTE);
        entry(edit, 113, -1, s, de_switcher::ID_FILL);
        separator(edit);
        entry(edit, 137, kImageSave, s, de_switcher::ID_SAVE);
        separator(edit);
        entry(edit, 1769, kImageWriteToFile, s, de_switcher::ID_WRITE_TO_FILE);
        entry(edit, 1429, kImageReadFromFile, s, de_switcher::ID_READ_FROM_FILE);
        separator(edit);
        entry(edit, 134, -1, s, de_switcher::ID_FIX_CHS);
    }

    // The place in this array is the kind of view: text 111, at index 2, sends ID_VIEW_HEX + 2.
    // The texts and the ids must therefore keep the same order.
    const int view_texts[de_switcher::kViewKinds] = {117, 122, 111, 112, 114, 126, 103};
    for (std::int32_t kind = 0; kind < de_switcher::kViewKinds; ++kind)
        entry(view, view_texts[kind], -1, s, de_switcher::ID_VIEW_HEX + static_cast<std::uint32_t>(kind));
    separator(view);
    entry(view, 146, -1, this, ID_TOGGLE_TOOLBAR);
    entry(view, 108, -1, this, ID_TOGGLE_ENCODING_BAR);
    entry(view, 143, -1, this, ID_TOGGLE_STATUSBAR);

    entry(search, 139, kImageSearch, s, de_switcher::ID_SEARCH);
    entry(search, 140, kImageSearchAgain, s, de_switcher::ID_SEARCH_AGAIN);
    separator(search);
    entry(search, 115, kImageGoto, s, de_switcher::ID_GOTO);
    separator(search);
    entry(search, 92, kImageBack, s, de_switcher::ID_BACK);

    entry(help, 1008, -1, s, de_switcher::ID_HELP);
    separator(help);
    entry(help, 1009, -1, s, de_switcher::ID_ABOUT);

    // In the order of panes_: file, edit, view, search, help.
    const int titles[kPanes] = {104, 107, 8, 138, 2};
    for (std::int32_t i = 0; i < kPanes; ++i)
        de_menu_title(menubar_, catalogue(titles[i]), panes_[i]);
}

void fx_de_window::buildToolbar(bool may_edit) {
    de_switcher* s = switcher_;
    // The picture before its caption.
    const auto button = [this, s](int text, std::int32_t image, std::uint32_t id) {
        // No pointer is kept, because the toolbar owns the button as its child.
        new FXButton(toolbar_, catalogue(text), de_editor_icon(image), s, id,
                     BUTTON_TOOLBAR | FRAME_RAISED | ICON_BEFORE_TEXT, 0, 0, 0, 0, 2, 2, 2, 2);
    };
    if (may_edit) {
        button(1627, kImageUndo24, de_switcher::ID_UNDO);
        button(1628, kImageUndoAll24, de_switcher::ID_UNDO_ALL);
    }
    button(1615, kImageCopy24, de_switcher::ID_COPY);
    if (may_edit) {
        button(1621, kImagePaste24, de_switcher::ID_PASTE);
        button(1623, kImageSave24, de_switcher::ID_SAVE);
        button(1629, kImageWriteToFile24, de_switcher::ID_WRITE_TO_FILE);
        button(1622, kImageReadFromFile24, de_switcher::ID_READ_FROM_FILE);
    }
    button(1624, kImageSearch24, de_switcher::ID_SEARCH);
    button(1625, kImageSearchAgain24, de_switcher::ID_SEARCH_AGAIN);
    button(1616, kImageGoto24, de_switcher::ID_GOTO);
    button(1614, kImageBack24, de_switcher::ID_BACK);
    de_tool_button(toolbar_, FXWString(), de_editor_icon(kImageLink), s, de_switcher::ID_LINK);
}

// Fills the box with the code page titles, then selects the default one and makes the switcher use
// it.
void fx_de_window::buildEncodingBar() {
    auto* box = new FXComboBox(encoding_bar_, kEncodingColumns, kEncodingRows, switcher_, de_switcher::ID_ENCODING,
                               COMBOBOX_STATIC | FRAME_SUNKEN);
    switcher_->setEncodingBox(box);
    const de_string_list& names = de_codepage_names();
    const WideStringList& titles = de_codepage_titles();
    // Stops at the end of the shorter list, so each title shown has a name at the same index.
    for (std::int32_t i = 0; names.item(i) && titles.item(i); ++i)
        box->appendItem(FXWString(titles.item(i)));
    const std::int32_t index = de_codepage_by_name(de_default_codepage_name().c_str());
    const char16_t* title = titles.item(index);
    const FXWString text(title ? title : u"");
    box->setText(text);
    FXWString data = text;
    // Setting the text does not send the box's command, so it is sent by hand. onCmdEncoding then
    // sets the converter and the search to match what the box shows.
    switcher_->dispatchMessage(box, fxsel(SEL_COMMAND, de_switcher::ID_ENCODING),
                               const_cast<char16_t*>(data.getTerminatedBuffer()));
    if (index >= 0) {
        // The item's number in the box is worked out separately from the code page's index, and it
        // is checked against the box before use.
        const std::int32_t item = de_open_codepage_count(index);
        if (item >= 0 && item < box->getNumItems())
            box->setCurrentItem(item);
    }
}

// Leaves the title as it is when the handle names no disk.
void fx_de_window::updateCaption() {
    stddisk* disk = da_find_disk(disk_handle_);
    if (!disk)
        return;
    const icu::UnicodeString caption =
        de_window_caption(editable(), disk_number_of(disk_handle_), first_sector_, sector_count_);
    setTitle(FXWString(caption));
}

void fx_de_window::create() {
    // Built only the first time; a window that was destroyed and is created again keeps its
    // widgets.
    if (!switcher_)
        build();
    FXTopWindow::create();
    // The shells are windows of their own, so they are created here and destroyed in destroy
    // explicitly.
    menu_shell_->create();
    tool_shell_->create();
    encoding_shell_->create();
    setFocus();
    // A restored window keeps the size it has; the width below is only for one that is placed
    // afresh.
    if (restored_) {
        show();
        return;
    }
    const de_control* view = switcher_->view();
    const std::int32_t bar = view ? const_cast<de_control*>(view)->verticalBarWidth() : 0;
    // Room for 72 characters, the scroll bar and 2 pixels more: with characters 8 wide and a bar
    // of 17, that is 576 + 17 + 2 = 595.
    setWidth(kWidthChars * de_char_width + bar + 2);
    showPlaced(PLACEMENT_SCREEN);
}

// Can run twice for one window, in onCmdClose and again when execute leaves its modal loop. The
// null checks cover a window that was never built.
void fx_de_window::destroy() {
    for (FXMenuPane* pane : panes_)
        if (pane)
            pane->destroy();
    for (FXToolbarShell* shell : {menu_shell_, tool_shell_, encoding_shell_})
        if (shell)
            shell->destroy();
    FXTopWindow::destroy();
}

void fx_de_window::layout() {
    FXTopWindow::layout();
    if (!laid_out_ && switcher_) {
        // Set before the labels are filled, so that a layout they bring about does not fill them
        // again.
        laid_out_ = true;
        switcher_->updateOffsetLabel();
        switcher_->updateViewLabel();
    }
}

// Shows the window and blocks until its modal loop ends, then returns that loop's code. The result
// is also 0 when there was nothing to show or no application.
std::int32_t fx_de_window::execute(std::uint32_t placement) {
    // A handle that names no disk (the computer, an extended partition)
    // has nothing to show.
    if (!da_find_disk(disk_handle_) || sector_count_ == 0)
        return 0;
    create();
    showPlaced(placement);
    const std::int32_t code = getApp() ? getApp()->runModalForWindow(this) : 0;
    destroy();
    return code;
}

// A refusal by mayClose ends the matter before anything has changed, and the window stays open.
long fx_de_window::onCmdClose(FXObject* sender, FXSelector selector, void* data) {
    if (switcher_ && !switcher_->mayClose())
        return 1;
    const long answer = FXTopWindow::onClose(sender, selector, data);
    // Counts down here instead of through leaveCount, because the application or modal loop has to
    // be told to stop before the icons are freed. Clearing counted_ keeps the destructor from
    // counting this window again.
    if (counted_) {
        counted_ = false;
        if (--open_windows == 0) {
            if (open_dialogs == 0)
                de_close_window(this);
            de_editor_icons_free();
        }
    }
    destroy();
    return answer;
}

long fx_de_window::onConfigure(FXObject* sender, FXSelector selector, void* data) {
    // The base class goes first, so that showCursor works with the new size. The showing_cursor
    // mark is raised for that call only.
    const long answer = FXTopWindow::onConfigure(sender, selector, data);
    if (de_control* view = switcher_ ? switcher_->view() : nullptr) {
        view->showing_cursor = 1;
        view->showCursor(nullptr);
        view->showing_cursor = 0;
    }
    return answer;
}

// Finds the window to show or hide for a toggle. A bar that is not docked sits in its shell, so
// the shell stands in for it; hiding just the bar would leave an empty frame. The result is null
// before build.
FXWindow* fx_de_window::barOf(std::uint32_t id) const {
    switch (id) {
        case ID_TOGGLE_TOOLBAR:
            return toolbar_ && !toolbar_->isDocked() ? static_cast<FXWindow*>(tool_shell_) : toolbar_;
        case ID_TOGGLE_ENCODING_BAR:
            return encoding_bar_ && !encoding_bar_->isDocked() ? static_cast<FXWindow*>(encoding_shell_)
                                                               : encoding_bar_;
        default:
            return statusbar_;
    }
}

long fx_de_window::onUpdToggle(FXObject* sender, FXSelector selector, void*) {
    const FXWindow* bar = barOf(fxselid(selector));
    de_update_check(sender, bar && bar->shown());
    return 1;
}

long fx_de_window::onCmdToggle(FXObject*, FXSelector selector, void*) {
    FXWindow* bar = barOf(fxselid(selector));
    if (!bar)
        return 1;
    if (bar->shown())
        bar->hide();
    else
        bar->show();
    // Has the window laid out again, so that the other widgets take up the space of a hidden bar
    // or make room for one shown.
    recalc();
    return 1;
}
