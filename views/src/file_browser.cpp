/*
 * Shows directories (i_dir) as browser items: it opens folders and paths, lists and filters
 * entries, and supplies icons, texts and previews. setOpenedItem keeps an own i_dir of the opened
 * folder, which nextChild lists and getCurrentFolder hands out. Browsers made with the full
 * constructor are linked newest first under a lock, and the medium hook asks the newest one, in
 * GUI context, to prompt for a missing medium. The icons are shared by the process, made on first
 * use and dropped with the last linked browser. After a call on an i_dir its error state is
 * cleared, so that a failed lookup does not affect later ones.
 */
#include "views/file_browser.h"

#include <array>
#include <utility>

#include "appframe/quorvel_app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/icon.h"
#include "views/file_preview.h"
#include "views/insert_media_dialog.h"

FX_CLASS_RECORD(FXQFileBrowser, FXQBrowser, nullptr, 0)

namespace {

// The 13 pictures behind the 28 shared icon slots.
const char* const kFileIconPictures[] = {
    "file_computer.png",  "file_network.png", "file_workgroup.png", "file_host.png",     "file_document.png",
    "file_program.png",   "file_folder.png",  "file_folder_big.png", "file_share.png",   "file_removable.png",
    "file_harddisk.png",  "file_netdrive.png", "file_cdrom.png",
};
// Slot to picture.
constexpr int8_t kSlotPicture[FXQFileBrowser::kSharedIcons] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  4,  4,  4,  4,  4,
                                                               9, 9, 10, 10, 11, 11, 12, 12, 12, 12, 10, 10, 10, 10};
constexpr uint32_t kSharedIconOptions = 528;
constexpr FXColor kSharedIconTransparent = 0xff000000;

// Shared by every browser of the process; GUI thread only, except the
// chain head, which the medium prompt reads under the chain lock.
struct SharedState {
    std::array<FXIcon*, FXQFileBrowser::kSharedIcons> icons{};
    int32_t live = 0;
    FXQFileBrowser* head = nullptr;
    std::mutex chain_lock;
};

// Built on the first call, so it does not depend on the order in which static objects are set up.
SharedState& shared_state() {
    static SharedState state;
    return state;
}

// The application's medium function: the newest browser answers, in GUI
// context.
struct MediumRequest {
    // Carries the two arguments through the single pointer that callGuiLocked passes on. It lives
    // on the stack of the asking thread, which waits there for the result.
    i_dir* folder;
    uint32_t status;
};

uint32_t file_browser_medium_prompt(void* request, uint32_t status) {
    FXQuorvelApp* app = FXQuorvelApp::current();
    // Without an application, or below without a browser, nobody can be asked. The status goes
    // back unchanged and the operation fails as it would have without the hook.
    if (!app) return status;
    MediumRequest call{static_cast<i_dir*>(request), status};
    return static_cast<uint32_t>(app->callGuiLocked(
        [](void* data) -> int32_t {
            auto* call = static_cast<MediumRequest*>(data);
            // Looked up inside the GUI call and not before it. The asking thread may have waited,
            // and a browser that was newest at the time of the request may be gone.
            FXQFileBrowser* browser = FXQFileBrowser::newest();
            if (!browser) return static_cast<int32_t>(call->status);
            return static_cast<int32_t>(browser->askForMedium(call->folder, call->status));
        },
        &call));
}

}  // namespace

FXQFileBrowser* FXQFileBrowser::create(i_dir* root, FXQuorvelApp* app, FXObject* target, uint32_t id) {
    return new FXQFileBrowser(root, app, target, id);
}

// Filters and types start as empty sets, not as null, because isShownItem uses the filter set
// without a null check. A browser made this way does not enter the chain.
FXQFileBrowser::FXQFileBrowser()
    : filters(std::make_shared<FilterSet>()), fileTypes(std::make_shared<TypeList>()) {}

FXQFileBrowser::FXQFileBrowser(i_dir* root, FXQuorvelApp* app, FXObject* target, uint32_t id)
    : FXQBrowser(app), filters(std::make_shared<FilterSet>()), fileTypes(std::make_shared<TypeList>()) {
    setTarget(target, id);
    SharedState& state = shared_state();
    {
        // The head and the count change under one lock, so unlinkFromChain can tell reliably
        // whether it removes the last browser.
        std::lock_guard<std::mutex> lock(state.chain_lock);
        next = state.head;
        state.head = this;
        in_chain_ = true;
        ++state.live;
    }
    // Each new browser sets the same function again. Which browser answers is decided by the
    // chain, not by the hook.
    FXQuorvelApp::setMediaHookFunction(&file_browser_medium_prompt);
    if (root) {
        // The drive list is opened first, and the given root replaces it only if compare_dir
        // returns 2 for the two. If there is no drive list, no folder is opened here. The root
        // item is made from the given root in each of these cases.
        std::unique_ptr<i_dir> computer(root->open_special(ft_drive_list));
        root->clear_error();
        if (computer) {
            openFolder(computer.get(), false);
            if (root->compare_dir(openedFolder.get()) == 2) openFolder(root, false);
        }
        rootItem = std::make_unique<FXQFileBrowserItem>(root);
    }
    // Icons are made on first use (getSharedIcon): a browser without a
    // screen needs none.
    auto types = std::make_shared<TypeList>();
    fileType any_file;
    any_file.pattern = FXWString(u"*");
    any_file.smallIcon = any_file.bigIcon = getSharedIcon(4);
    any_file.previewFactory = &FXQFileDefaultPreview::make;
    types->push_back(any_file);
    fileType program;
    program.pattern = FXWString(u"*.exe");
    program.smallIcon = program.bigIcon = getSharedIcon(5);
    program.previewFactory = &FXQFileDefaultPreview::make;
    types->push_back(program);
    fileType folders;
    folders.pattern = FXWString(u"*");
    // The pattern is the same as that of the first type, but this one is limited to folders and
    // drives and brings the folder preview. No icons are set, which leaves them to be chosen by
    // kind in getIcon and getBigIcon.
    folders.appliesTo = APPLIES_FOLDERS | APPLIES_DRIVES;
    folders.previewFactory = &FXQFileDirPreview::make;
    types->push_back(folders);
    fileTypes = std::move(types);
}

FXQFileBrowser::~FXQFileBrowser() {
    // Leaves the chain before anything is torn down, so that a medium prompt cannot pick a browser
    // that is half gone.
    unlinkFromChain();
    openedFolder.reset();
    enumeration.reset();
    typedItem.reset();
}

// Takes the browser out of the chain, once; a second call or a browser that was never linked
// returns at once. The last one to leave also deletes the shared icons.
void FXQFileBrowser::unlinkFromChain() {
    if (!in_chain_) return;
    in_chain_ = false;
    SharedState& state = shared_state();
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(state.chain_lock);
        // The walk goes over the links and not the browsers, so the head needs no special case.
        // With C, B, A in the chain, removing B finds C's next and sets it to A.
        for (FXQFileBrowser** link = &state.head; *link; link = &(*link)->next)
            if (*link == this) {
                *link = next;
                break;
            }
        // Decided under the lock, while the icons are deleted after it is released, so the lock is
        // not held during calls into the application.
        last = --state.live == 0;
    }
    if (last) {
        // The application keeps its cached icons until it goes.
        for (FXIcon*& icon : state.icons) {
            if (icon && owner) owner->deleteImage(icon);
            // Emptied so that a browser made later creates its icons anew instead of using deleted
            // ones.
            icon = nullptr;
        }
    }
}

// The lock covers reading the head, not the use of the browser afterwards. The caller has to be in
// GUI context for the result to stay valid.
FXQFileBrowser* FXQFileBrowser::newest() {
    SharedState& state = shared_state();
    std::lock_guard<std::mutex> lock(state.chain_lock);
    return state.head;
}

// Makes the icon of a slot on first use and gives null for a slot out of range, a browser without
// an owner or a missing picture. Slots with the same picture still hold separate icons: slots 4
// and 9 both show file_document.png. Callers do not own the result.
FXIcon* FXQFileBrowser::getSharedIcon(int32_t slot) {
    if (slot < 0 || slot >= kSharedIcons || !owner) return nullptr;
    // A reference into the shared array, so the assignment below fills the slot for all browsers.
    // If the picture is missing, the slot stays null and the next call tries again.
    FXIcon*& icon = shared_state().icons[static_cast<size_t>(slot)];
    if (!icon) {
        const FXBuiltinPicture* picture = fxbuiltinpicture(kFileIconPictures[kSlotPicture[slot]]);
        if (!picture) return nullptr;
        icon = owner->createPNGIcon(picture->data, picture->size, kSharedIconOptions, kSharedIconTransparent);
    }
    return icon;
}

// Maps a kind to the slot of its small icon. The slots of folders and drives leave a gap of at
// least one, because getBigIcon takes the slot after the small one. Kinds not listed, such as 6,
// get slot 0.
int32_t FXQFileBrowser::iconSlotForKind(int32_t kind) {
    switch (kind) {
    case 0: return 4;
    case 1: return 9;
    case 2: return 10;
    case 3: return 11;
    case 4: return 12;
    case 5: return 13;
    case 7: return 6;
    case 8:
    case 9: return 14;
    case 10: return 16;
    case 11: return 18;
    case 12:
    case 13: return 20;
    case 14: return 22;
    case 15:
    case 16: return 24;
    case 17: return 0;
    case 18: return 1;
    case 19: return 2;
    case 20: return 3;
    case 21: return 8;
    default: return 0;
    }
}

// Null for a null item and for one that is not a file. The methods below use this to leave foreign
// items to the base class or to give an empty result.
const FXQFileBrowserItem* FXQFileBrowser::fileItem(const FXQBrowserItem* item) const {
    return dynamic_cast<const FXQFileBrowserItem*>(item);
}

FXIcon* FXQFileBrowser::getIcon(const FXQBrowserItem* item, uint32_t size) {
    const FXQFileBrowserItem* file = fileItem(item);
    if (!file) return FXQBrowser::getIcon(item, size);
    // A registered file type with an icon takes precedence over the icon by kind.
    if (std::unique_ptr<fileType> type = findFileType(file); type && type->smallIcon) return type->smallIcon;
    return getSharedIcon(iconSlotForKind(file->getFileKind()));
}

FXIcon* FXQFileBrowser::getBigIcon(const FXQBrowserItem* item, uint32_t size) {
    const FXQFileBrowserItem* file = fileItem(item);
    if (!file) return FXQBrowser::getBigIcon(item, size);
    if (std::unique_ptr<fileType> type = findFileType(file); type && type->smallIcon) return type->bigIcon;
    const int32_t kind = file->getFileKind();
    const int32_t slot = iconSlotForKind(kind);
    // From ft_directory to ft_drive the big icon is in the slot after the small one, as with
    // file_folder.png in slot 6 and file_folder_big.png in slot 7. Other kinds use one slot for
    // both sizes.
    return getSharedIcon(kind >= ft_directory && kind <= ft_drive ? slot + 1 : slot);
}

FXWString FXQFileBrowser::getText(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fileItem(item);
    if (!file) return FXQBrowser::getText(item);
    // Details are loaded on the first request and then kept with the item. If loading gives none,
    // the text is empty and the next call tries again.
    if (!file->getDetails()) loadDetails(file);
    return file->getDetails() ? file->getDetails()->displayText : FXWString();
}

FXWString FXQFileBrowser::getTypeText(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fileItem(item);
    if (!file) return FXWString();
    if (!file->getDetails()) loadDetails(file);
    return file->getDetails() ? file->getDetails()->typeText : FXWString();
}

// Replaces the opened folder. An item that is no file, or a folder that cannot be opened, leaves
// openedFolder null, and nextChild then lists nothing.
void FXQFileBrowser::setOpenedItem(const FXQBrowserItem* item, bool notify) {
    openedFolder.reset();
    if (const FXQFileBrowserItem* file = fileItem(item))
        if (i_dir* folder = file->getFileObject()) {
            // Opening "." gives the browser an i_dir of its own, which does not depend on how long
            // the item lives. It is in place before the base class is called, so whoever is
            // notified already sees the new folder.
            openedFolder.reset(folder->open_dir(u"."));
            folder->clear_error();
        }
    FXQBrowser::setOpenedItem(item, notify);
}

std::unique_ptr<FXQBrowserIterator> FXQFileBrowser::makeIterator(const FXQBrowserItem* item, const registry* entries,
                                                                 uint32_t flags) {
    return std::make_unique<FXQFileBrowserIterator>(item, entries, flags);
}

// The path is passed by address because open_path_dir may move it: setCurrentPath takes what is
// left there as the name of the item. Null is returned if the item has no folder, the path is
// empty of a pointer or nothing could be opened.
std::unique_ptr<FXQBrowserItem> FXQFileBrowser::openPathFolder(const FXQBrowserItem* item, const char16_t** path) {
    const FXQFileBrowserItem* file = fileItem(item);
    i_dir* folder = file ? file->getTargetFileObject() : nullptr;
    if (!folder || !path || !*path) return nullptr;
    std::unique_ptr<i_dir> opened(folder->open_path_dir(path));
    folder->clear_error();
    if (!opened) return nullptr;
    return std::make_unique<FXQFileBrowserItem>(opened.get());
}

std::unique_ptr<FXQBrowserItem> FXQFileBrowser::openChildFolder(const FXQBrowserItem* item, const char16_t* name) {
    const FXQFileBrowserItem* file = fileItem(item);
    i_dir* folder = file ? file->getTargetFileObject() : nullptr;
    if (!folder || !name) return nullptr;
    std::unique_ptr<i_dir> opened(folder->open_dir(name));
    folder->clear_error();
    if (!opened) return nullptr;
    return std::make_unique<FXQFileBrowserItem>(opened.get());
}

// Returns an item even if no such child exists, so a name for a new file can be handled like any
// other. An existing entry gives an item with the data of the entry; otherwise the item has just
// the folder and the name. For an invalid parent the folder is null.
std::unique_ptr<FXQBrowserItem> FXQFileBrowser::getChildItem(const FXQBrowserItem* item, const char16_t* name) {
    const FXQFileBrowserItem* file = fileItem(item);
    if (!file || !name) return nullptr;
    i_dir* folder = isValid(item) ? file->getTargetFileObject() : nullptr;
    if (folder) {
        std::unique_ptr<i_dir::iterator> found;
        {
            // The inner block ends the guard right after the lookup, before the item is made.
            promptGuard quiet;
            found.reset(folder->find(name));
            folder->clear_error();
        }
        if (found) return std::make_unique<FXQFileBrowserItem>(folder, found.get());
    }
    return std::make_unique<FXQFileBrowserItem>(folder, name, false);
}

// Steps through the opened folder and returns the next accepted entry, or null at the end.
// Reaching the end drops the enumeration, so the call after a null begins again from the first
// entry even without restart.
std::unique_ptr<FXQFileBrowserItem> FXQFileBrowser::nextChild(bool restart) {
    if (restart || !enumeration) {
        enumeration.reset();
        if (!openedFolder) return nullptr;
        promptGuard quiet;
        enumeration.reset(openedFolder->iterate());
        openedFolder->clear_error();
        if (!enumeration) return nullptr;
    }
    while (!enumeration->failed()) {
        std::unique_ptr<FXQFileBrowserItem> item;
        {
            promptGuard quiet;
            // The item has to be made before the enumeration moves on, since it is built from the
            // current entry. The step is made for refused entries too, or the loop would stay on
            // them.
            if (acceptEntry(openedFolder.get(), enumeration.get()))
                item = std::make_unique<FXQFileBrowserItem>(openedFolder.get(), enumeration.get());
            enumeration->next();
        }
        if (item) return item;
    }
    enumeration.reset();
    return nullptr;
}

// Tests an entry by its kind; names are filtered later, in isShownItem. A link is judged by the
// kind of its target, so a link to a folder is treated as a folder, and a link whose target cannot
// be found is left out.
bool FXQFileBrowser::acceptEntry(i_dir*, i_dir::iterator* entry) {
    if (!entry) return false;
    const char16_t* name = entry->name();
    if (!name || !*name) return false;
    const int32_t kind = entry->type();
    if (kind != ft_symlink && kind != ft_symlink + 1) return kindVisible(kind);
    const i_dir::iterator::target target = entry->link_target();
    // Both parts of the target belong to this method and are wrapped at once, so each early return
    // below frees them.
    std::unique_ptr<i_dir> folder(target.dir);
    std::unique_ptr<i_dir::identifier> id(target.id);
    if (!folder || !id) return false;
    std::unique_ptr<i_dir::iterator> found(folder->find(id.get()));
    if (!found || !found->name() || !*found->name()) return false;
    return kindVisible(found->type());
}

bool FXQFileBrowser::isShown(FXQBrowserIterator* iterator) {
    return iterator && isShownItem(iterator->current());
}

bool FXQFileBrowser::isShownItem(const FXQBrowserItem* shown) {
    const FXQFileBrowserItem* item = fileItem(shown);
    if (!item) return false;
    const int32_t kind = item->getFileKind();
    if (!kindVisible(kind)) return false;
    // The name filter applies to regular files only. With a filter for *.txt the folders remain
    // visible, and the user can still move through them.
    if (kind != ft_regular) return true;
    std::shared_ptr<const FilterSet> set;
    int32_t index = 0;
    {
        // Set and index are taken together under the lock, and the matching is done without it.
        // The shared pointer keeps this set alive if another one is put in its place meanwhile.
        std::lock_guard<std::mutex> lock(config_lock_);
        set = filters;
        index = currentFilter;
    }
    // No filters, or an index outside the set, means that every name passes. The test for a
    // negative index must come before the cast, which would turn -1 into a huge number.
    if (set->empty() || index < 0 || static_cast<size_t>(index) >= set->size()) return true;
    return filterPasses((*set)[static_cast<size_t>(index)], item->getName());
}

// Looks at the stored kind and does not apply the name filter, unlike isShownItem. Items that are
// not files count as shown.
bool FXQFileBrowser::isItemShown(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fileItem(item);
    return !file || kindVisible(file->getStoredKind());
}

// The caller owns the returned directory. Null means that there is no root item with a directory
// or that the drive list could not be opened.
i_dir* FXQFileBrowser::getComputerDir() {
    const FXQFileBrowserItem* root = fileItem(rootItem.get());
    i_dir* folder = root ? root->getFileObject() : nullptr;
    if (!folder) return nullptr;
    i_dir* computer = folder->open_special(ft_drive_list);
    folder->clear_error();
    return computer;
}

// If the item equals the current one, only its flags are taken over and nobody is notified.
// Otherwise it becomes the current item in the normal way.
const FXQBrowserItem* FXQFileBrowser::setCurrentFileItem(const FXQBrowserItem* item, bool notify) {
    if (item && currentItem && currentItem->equals(item)) {
        auto* current = dynamic_cast<FXQFileBrowserItem*>(currentItem.get());
        if (const FXQFileBrowserItem* given = fileItem(item); current && given) current->setFlags(given->getFlags());
        return currentItem.get();
    }
    return setCurrentItem(item, notify);
}

const FXQBrowserItem* FXQFileBrowser::setCurrentPath(const FXWString& path, bool notify) {
    std::u16string text(path.getBuffer(), static_cast<size_t>(path.length()));
    // A path is resolved from the opened folder, or from the root item if none is open.
    const FXQBrowserItem* start = openedItem ? openedItem.get() : rootItem.get();
    const FXQFileBrowserItem* start_file = fileItem(start);
    i_dir* from = start_file ? start_file->getTargetFileObject() : nullptr;
    if (!from) return nullptr;
    // The cursor points into text, so text has to live until the item has been made from what is
    // left of the path.
    const char16_t* cursor = text.c_str();
    std::unique_ptr<i_dir> folder(from->open_path_dir(&cursor));
    from->clear_error();
    if (!folder) return nullptr;
    // If the cursor is left at "new.txt", the item is "new.txt" in the folder that was opened. The
    // file need not exist.
    FXQFileBrowserItem item(folder.get(), cursor, false);
    // Set before the current item, so that whoever is notified of the change can already compare
    // with the typed item.
    setTypedItem(&item);
    setCurrentItem(&item, notify);
    return currentItem.get();
}

bool FXQFileBrowser::openPath(const FXWString& path, bool notify) {
    std::u16string text(path.getBuffer(), static_cast<size_t>(path.length()));
    // The text is first tried as a name in the opened folder and only then as a search by
    // findItem.
    std::unique_ptr<FXQBrowserItem> found = findItemByName(openedItem.get(), text.c_str());
    if (!found) found = findItem(openedItem.get(), text.c_str());
    return found && openItem(found.get(), notify);
}

bool FXQFileBrowser::openFolder(i_dir* folder, bool notify) {
    if (!folder) return false;
    FXQFileBrowserItem item(folder);
    return openItem(&item, notify);
}

// The result is borrowed, not owned. With useCurrent and a current file a.txt in folder docs it is
// docs; with docs itself current it is also docs. Without a current file item it is the opened
// folder, which may be null.
i_dir* FXQFileBrowser::getCurrentFolder(bool useCurrent) const {
    if (useCurrent)
        if (const FXQFileBrowserItem* current = getCurrentFileItem())
            return current->targetIsContainer() ? current->getTargetFileObject() : current->getHolder();
    return openedFolder.get();
}

FXWString FXQFileBrowser::getCurrentPath() const {
    return currentItem ? currentItem->getPath() : FXWString();
}

bool FXQFileBrowser::typedItemEquals(const FXQBrowserItem* item) const {
    return typedItem && item && typedItem->equals(item);
}

// Keeps a copy, so the caller's item may be a local one, as in setCurrentPath. Null or an item
// that is not a file clears the typed item.
void FXQFileBrowser::setTypedItem(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fileItem(item);
    typedItem.reset(file ? new FXQFileBrowserItem(*file) : nullptr);
}

const FXQFileBrowserItem* FXQFileBrowser::getCurrentFileItem() const { return fileItem(currentItem.get()); }

// Only fe_not_ready leads to a prompt; any other status is returned as it came. If the dialog ends
// with 1 the result is 0, otherwise the status stays fe_not_ready. A browser without an owner
// cannot show a dialog and returns the status too.
uint32_t FXQFileBrowser::askForMedium(i_dir* folder, uint32_t status) {
    if (status != fe_not_ready || !owner) return status;
    FXQFileBrowserItem drive(folder);
    FXQInsertMediaDialog dialog(owner->getRootWindow(), this, &drive);
    return dialog.execute(PLACEMENT_CURSOR) == 1 ? 0 : fe_not_ready;
}
