// The open dialog, the windows it opens, and the reopening of the last range.
#include "diskeditor/open_dialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "appframe/quorvel_app.h"
#include "diskaccess/da_param.h"
#include "diskaccess/front.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/dialogs.h"
#include "diskeditor/host.h"
#include "diskeditor/window.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/da_graph_view.h"
#include "runtime/message_catalogue.h"
#include "runtime/number_text.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/png_image.h"
#include "toolkit/registry.h"
#include "widgets/button.h"
#include "widgets/frame.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/mdi_child.h"
#include "widgets/vertical_frame.h"

namespace {

constexpr std::uint32_t kOpenDecorations = DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER | DECOR_RESIZE;
constexpr std::uint32_t kOpenIconOptions = 8;
constexpr std::uint32_t kEditorWindowOptions =
    DECOR_TITLE | DECOR_MINIMIZE | DECOR_MAXIMIZE | DECOR_CLOSE | DECOR_BORDER | DECOR_RESIZE;
constexpr std::int32_t kEditorWindowHeight = 400;
constexpr std::uint32_t kSelectRecorded = 2;

// The Open button and a double click in the graph share onOpen, so the handler cannot rely on the
// button being enabled.
const FXMapEntry kOpenMap[] = {
    fxMapRow(SEL_CLOSE, 0, &de_open_dlg::onClose),
    fxMapRow(SEL_COMMAND, de_open_dlg::ID_CANCEL_OPEN, &de_open_dlg::onCancel),
    fxMapRow(SEL_COMMAND, de_open_dlg::ID_OPEN, &de_open_dlg::onOpen),
    fxMapRow(SEL_DOUBLECLICKED, de_open_dlg::ID_GRAPH, &de_open_dlg::onOpen),
    fxMapRow(SEL_CHANGED, de_open_dlg::ID_BROWSER, &de_open_dlg::onSelectionChanged),
    fxMapRow(SEL_COMMAND, de_open_dlg::ID_HELP, &de_open_dlg::onHelp),
};

// Every open dialog made: Open only hides one, Cancel only destroys its
// window, so the objects are deleted here later.
std::vector<de_open_dlg*>& OpenDialogsMade() {
    // Local to the function, so the list is built on first use, whoever calls first.
    static std::vector<de_open_dlg*> made;
    return made;
}

// Null until de_reopen_last has opened a window.
fx_de_window* reopened = nullptr;

FXWString OpenCaption() {
    icu::UnicodeString title;
    de_window_title(title, false);
    return FXWString(Processor::format_message_text(1118, title));
}

// Gives null without an app or image data. The dialog that asked for the icon deletes it.
FXIcon* OpenMiniIcon(FXApp* app) {
    std::size_t size = 0;
    const void* data = de_editor_image_data(kImageMain16, &size);
    return data && app ? new FXPNGIcon(app, data, size, 0, kOpenIconOptions, 1, 1) : nullptr;
}

// A settings entry as a whole number; the default when it is missing, and
// false when it is there but not a number.
bool ReopenEntry(FXRegistry* registry, const char16_t* key, std::uint64_t fallback, std::uint64_t* out) {
    const FXWString section(u"SWITCHER");
    // A null default lets a missing entry be told from one that holds unusable text.
    const char16_t* text = registry->readStringEntry(section, FXWString(key), nullptr);
    if (!text) {
        *out = fallback;
        return true;
    }
    return Processor::parse_number_w(*out, text, 10);
}

}  // namespace

FX_ABSTRACT_CLASS_RECORD(de_open_dlg, FXDialogBox, kOpenMap, sizeof(kOpenMap) / sizeof(kOpenMap[0]))

de_open_dlg::de_open_dlg(FXApp* app)
    : FXDialogBox(app, FXWString(), kOpenDecorations | LAYOUT_FIX_WIDTH, 0, 0, kWidth, 0, 0, 0, 0, 0, 0, 0) {
    // The flag goes with the count: whichever of hide() and the destructor comes first gives the
    // count back, and the other then leaves it alone.
    ++de_open_dialog_count();
    counted_ = true;
    mini_icon_ = OpenMiniIcon(app);
    if (mini_icon_)
        setMiniIcon(mini_icon_);
    setTitle(OpenCaption());
    auto* body = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    new FXLabel(body, FXWString(Processor::message_text(190)), nullptr, JUSTIFY_LEFT | LAYOUT_FILL_X);
    auto* box = new FXVerticalFrame(body, FRAME_LINE | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    // The model comes before the view, which takes it as an argument. The dialog holds it until
    // the destructor has destroyed the windows.
    browser_ = new FXQDaBrowser(de_host_app(), this, ID_BROWSER);
    browser_->setSelectMode(kSelectRecorded);
    graph_ = new FXQDaGraphView(box, browser_, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    graph_->setTarget(this);
    graph_->setSelector(ID_GRAPH);
    auto* buttons = new FXHorizontalFrame(body, std::uint32_t{LAYOUT_RIGHT} | PACK_UNIFORM_WIDTH, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    open_ = de_button(buttons, FXWString(Processor::message_text(127)), this, ID_OPEN,
                      FRAME_THICK_RAISED | BUTTON_DEFAULT | BUTTON_INITIAL);
    de_button(buttons, FXWString(Processor::message_text(94)), this, ID_CANCEL_OPEN, FRAME_THICK_RAISED);
    de_button(buttons, FXWString(Processor::message_text(116)), this, ID_HELP, FRAME_THICK_RAISED);
    // Runs the handler with no item: the chosen range stays untouched and only the state of Open
    // is set from the selection list.
    dispatchMessage(this, fxsel(SEL_CHANGED, ID_BROWSER), nullptr);
    OpenDialogsMade().push_back(this);
}

de_open_dlg::~de_open_dlg() {
    auto& made = OpenDialogsMade();
    // Taking itself off the list keeps de_open_dialogs_free from meeting a deleted dialog.
    made.erase(std::remove(made.begin(), made.end(), this), made.end());
    if (counted_ && de_open_dialog_count() > 0)
        --de_open_dialog_count();
    counted_ = false;
    // The graph view leaves the model while it still exists.
    if (created())
        destroy();
    if (browser_)
        browser_->Release();
    browser_ = nullptr;
    delete mini_icon_;
}

void de_open_dlg::create() {
    FXDialogBox::create();
}

void de_open_dlg::layout() {
    FXDialogBox::layout();
    // The graph view gets its lines once it watches the model, after the
    // dialog was first sized: the dialog grows to them once, centred again.
    if (sized_ || !graph_ || graph_->getContentHeight() == 0 || !shown())
        return;
    // Set before position(), so that a layout brought on by the move returns at the test above.
    sized_ = true;
    const std::int32_t h = getDefaultHeight(kWidth);
    if (h <= getHeight())
        return;
    FXWindow* root = getApp() ? getApp()->getRootWindow() : nullptr;
    // Centres the grown dialog: on a root 1080 high, a height of 600 gives y = 240. A root smaller
    // than the dialog would give a negative place, which becomes 0; without a root the dialog
    // stays where it is.
    const std::int32_t x = root ? std::max(0, (root->getWidth() - kWidth) / 2) : getX();
    const std::int32_t y = root ? std::max(0, (root->getHeight() - h) / 2) : getY();
    position(x, y, kWidth, h);
}

// The cap applies both to the first size set by de_open_dialog_run and to the later growth in
// layout().
std::int32_t de_open_dlg::getDefaultHeight(std::int32_t width) {
    return std::min(FXDialogBox::getDefaultHeight(width), kMaxHeight);
}

// A hidden dialog no longer counts as open, though its object lives on.
void de_open_dlg::hide() {
    if (counted_ && de_open_dialog_count() > 0)
        --de_open_dialog_count();
    counted_ = false;
    FXDialogBox::hide();
}

long de_open_dlg::onClose(FXObject* sender, FXSelector, void* data) {
    // The close box takes the same path as the Cancel button, under the selector that button would
    // send.
    return onCancel(sender, fxsel(SEL_COMMAND, ID_CANCEL_OPEN), data);
}

long de_open_dlg::onCancel(FXObject*, FXSelector, void*) {
    // Hiding first lowers the dialog count, so the test below finds zero when this was the last
    // dialog. de_close_window is called only if no editor window is left either.
    hide();
    destroy();
    if (de_open_dialog_count() == 0 && de_open_window_count() == 0)
        de_close_window(this);
    return 1;
}

long de_open_dlg::onOpen(FXObject*, FXSelector, void*) {
    // A double click with nothing chosen opens nothing.
    if (disk_ == 0 || count_ == 0)
        return 1;
    hide();
    // first_ is passed twice, as the start of the range and as the position, so the editor starts
    // at byte 0 of the first sector chosen.
    opened_ = de_open_editor_window(disk_, first_, count_, first_, 0);
    opened_->create();
    return 1;
}

long de_open_dlg::onSelectionChanged(FXObject*, FXSelector, void* data) {
    // data may be null, as it is from the constructor; the cast then gives null and the block is
    // passed over.
    const auto* item = dynamic_cast<const FXQDaBrowserItem*>(static_cast<const FXQBrowserItem*>(data));
    // A change is also reported for an item that is not selected, and such an item must not set
    // the range.
    if (item && browser_ && browser_->isSelected(item)) {
        if (item->isDiskKind()) {
            // Choosing a disk marks its children as selected too. first() guards the loop, since
            // its body runs before isValid() is asked.
            std::unique_ptr<FXQBrowserIterator> children = browser_->newChildIterator(item);
            if (children && children->first()) {
                do {
                    if (FXQBrowserItem* child = children->current())
                        browser_->markItem(LIST_SELECTED, child, true, true);
                    children->next();
                } while (children->isValid());
            }
            disk_ = item->diskHandle();
            // Makes the disk current; the last sector read below is answered for the current disk.
            da_command(DA_DISK, disk_);
            first_ = 0;
            // Sectors count from 0, so a last sector of 999 means 1000 sectors.
            count_ = da_get_value(DA_LAST_SECTOR) + 1;
        } else if (const auto* holder = dynamic_cast<const FXQDaHolder*>(item)) {
            // A holder carries its own bounds, so the disk layer need not be asked.
            disk_ = holder->diskHandle();
            first_ = holder->firstSector();
            count_ = holder->sectorCount();
        }
    }
    // The button follows the selection list alone; onOpen checks the disk and the count itself.
    if (open_) {
        if (browser_ && !browser_->isListEmpty(LIST_SELECTED))
            open_->enable();
        else
            open_->disable();
    }
    return 0;
}

long de_open_dlg::onHelp(FXObject*, FXSelector, void*) {
    de_show_help(this, 1);
    return 1;
}

// Returns at once with the dialog on screen, or null without a host app. The dialog stays in the
// list of those made, which is how it gets deleted later, so the caller must not keep the pointer
// beyond that.
de_open_dlg* de_open_dialog_run() {
    FXQuorvelApp* app = de_host_app();
    if (!app)
        return nullptr;
    // Clears away dialogs that were hidden earlier and leaves those still shown.
    de_open_dialogs_free(false);
    auto* dialog = new de_open_dlg(app);
    dialog->create();
    // The graph view has its lines once it watches the model: the height
    // follows them.
    dialog->resize(de_open_dlg::kWidth, dialog->getDefaultHeight(de_open_dlg::kWidth));
    dialog->showPlaced(PLACEMENT_SCREEN);
    return dialog;
}

void de_open_dialogs_free(bool all) {
    // A copy, because each deleted dialog erases itself from the real list during the loop.
    const std::vector<de_open_dlg*> made = OpenDialogsMade();
    for (de_open_dlg* dialog : made)
        if (all || !dialog->shown())
            delete dialog;
}

// The window is returned before create(), which the caller must call; de_reopen_last uses the gap
// to mark it as restored.
fx_de_window* de_open_editor_window(da_value disk_handle, std::uint64_t first_sector, std::uint64_t sector_count,
                                    std::uint64_t position_sector, std::uint32_t position_offset) {
    auto* window = new fx_de_window(de_host_app(), disk_handle, first_sector, sector_count, position_sector,
                                    position_offset, kEditorWindowOptions, 0, 0, 0, kEditorWindowHeight);
    const FXWString section(u"MAIN");
    window->setRegistrySection(&section);
    return window;
}

// Opens the range recorded in the settings, but only if it still fits the disk now found under
// that number. A false return means no window was opened, though another disk may have become
// current.
bool de_reopen_last() {
    FXQuorvelApp* app = de_host_app();
    FXRegistry* registry = app ? app->getRegistry() : nullptr;
    if (!registry)
        return false;
    std::uint64_t number = 0, first = 0, count = 0, sector = 0, pos = 0;
    // With nothing stored, the disk number becomes 0xFFFFFFFF and the count 0, and a count of 0 is
    // turned down below.
    if (!ReopenEntry(registry, u"DiskNum", 0xFFFFFFFFu, &number) ||
        !ReopenEntry(registry, u"FirstSector", 0xFFFFFFFFu, &first) ||
        !ReopenEntry(registry, u"SectorsCnt", 0, &count) || !ReopenEntry(registry, u"Sector", 0xFFFFFFFFu, &sector) ||
        !ReopenEntry(registry, u"Pos", 0xFFFFFFFFu, &pos))
        return false;
    // The order matters: the computer is selected before its disks are counted, and the disk
    // number before its handle, last sector and sector size are read.
    da_command(DA_LOCAL_COMPUTER, 0);
    // Disks are numbered from 1: 0 names none.
    if (number == 0 || number > da_get_value(DA_DISK_COUNT))
        return false;
    da_command(DA_DISK_NUMBER, number);
    const da_value disk = da_get_value(DA_DISK);
    if (disk == 0)
        return false;
    const std::uint64_t last = da_get_value(DA_LAST_SECTOR);
    const std::uint64_t sector_size = da_get_value(DA_SECTOR_SIZE);
    // Written with differences so that no sum can wrap. With first 100 and last 999, a count of
    // 900 passes (899 against 899) and 901 fails; sector 999 passes (899 below 900) and sector
    // 1000 fails.
    if (first > last || count == 0 || count - 1 > last - first || sector < first || sector - first >= count ||
        pos >= sector_size)
        return false;
    fx_de_window* window = de_open_editor_window(disk, first, count, sector, static_cast<std::uint32_t>(pos));
    window->setRestored(true);
    window->create();
    reopened = window;
    return true;
}

fx_de_window* de_reopened_window() { return reopened; }
