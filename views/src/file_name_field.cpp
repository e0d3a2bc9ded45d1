/*
 * Turns text typed into a combo box into a selection in the file browser, and offers completions
 * while the user types. A change starts a timer or chore, a worker thread looks the text up, and a
 * chore brings the record back to the GUI thread, where the browser is told. If no answer comes in
 * time, a fallback timer selects the typed text unchecked. Completion runs on a second worker that
 * finds the folder, then steps through its entries in short GUI chores. The pending flag,
 * followedItem and listMode tie these paths together and belong to the GUI thread.
 */
#include "views/file_name_field.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "graphics/event.h"
#include "toolkit/event.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "views/browser_iterator.h"
#include "views/document.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "views/prompt_guard.h"
#include "widgets/list.h"
#include "widgets/menu_button.h"
#include "toolkit/popup.h"
#include "widgets/text_field.h"

namespace {

// GUI thread only, like the timers it sets.
int32_t name_field_fallback_delay = FXQFileNameField::kFallbackDelay;

using NameField = FXQFileNameField;

// ID_FIND and ID_FIND_QUIET share one handler, which reads two things from the selector: the type
// tells timer from chore, the id whether completion is to follow. ID_LIST_CLOSED also comes in two
// types, and onListClosed treats them differently.
const FXMapEntry kFileNameFieldMap[] = {
    fxMapRow(SEL_CHANGED, 0, &NameField::onTextChanged),
    fxMapRow(SEL_COMMAND, 0, &NameField::onCommand),
    fxMapRow(SEL_FOCUSOUT, 0, &NameField::onFocusOut),
    fxMapRow(SEL_TIMEOUT, NameField::ID_FIND_QUIET, &NameField::onStartFind),
    fxMapRow(SEL_TIMEOUT, NameField::ID_FIND, &NameField::onStartFind),
    fxMapRow(SEL_CHORE, NameField::ID_FIND_QUIET, &NameField::onStartFind),
    fxMapRow(SEL_CHORE, NameField::ID_FIND, &NameField::onStartFind),
    fxMapRow(SEL_TIMEOUT, NameField::ID_FIND_NOW, &NameField::onFindNow),
    fxMapRow(SEL_TIMEOUT, NameField::ID_COMPLETE, &NameField::onStartCompletion),
    fxMapRow(SEL_CHORE, NameField::ID_COMPLETE, &NameField::onStartCompletion),
    fxMapRow(SEL_CHORE, NameField::ID_COMPLETION_STEP, &NameField::onCompletionStep),
    fxMapRow(SEL_CHORE, NameField::ID_FIND_DONE, &NameField::onFindDone),
    fxMapRow(SEL_COMMAND, NameField::ID_LIST_CLOSED, &NameField::onListClosed),
    fxMapRow(SEL_CHORE, NameField::ID_LIST_CLOSED, &NameField::onListClosed),
    fxMapRow(SEL_LEFTBUTTONPRESS, FXComboBox::ID_BUTTON, &NameField::onButtonPress),
};

// How long one completion chore may step through entries before it hands
// the loop back.
constexpr auto kNameFieldStepBudget = std::chrono::milliseconds(4);

std::u16string name_field_u16(const FXWString& text) {
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

FXWString name_field_upper(const FXWString& text) {
    FXWString upper(text);
    upper.toUpper();
    return upper;
}

// The separator depends on the item, so callers pass the item the text is relative to; one that
// isn't a file item falls back to a slash.
bool name_field_is_separator(const FXQBrowserItem* item, char16_t c) {
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(item);
    return file ? file->isSeparatorChar(c) : c == u'/';
}

// Where the last component starts: after the last separator.
int32_t name_field_component_start(const FXQBrowserItem* item, const FXWString& text) {
    // For "docs/rep" the scan stops at i = 5, just past the slash, so the component is "rep". Text
    // ending in a separator gives its full length, hence an empty component, and text without one
    // gives 0.
    for (int32_t i = text.length(); i > 0; --i)
        if (name_field_is_separator(item, text.charAt(i - 1))) return i;
    return 0;
}

// The typed name as it is looked up: the extension is added unless the
// name is empty, already has one after its first character, or the filter
// gives none.
FXWString name_field_with_extension(const FXWString& rest, const FXWString& extension) {
    // With ".txt", "report" becomes "report.txt" and "a.b" stays as it is. The search starts at
    // index 1, so the dot that leads ".profile" doesn't count and the result is ".profile.txt".
    if (rest.isEmpty() || extension.isEmpty() || rest.indexOf(u'.', 1) >= 0) return rest;
    return rest + extension;
}

// The entry of the last component in the folder found, when there is one.
void name_field_lookup_entry(FXQFileBrowser* browser, NameField::choreFindData* record) {
    const auto* folder = dynamic_cast<const FXQFileBrowserItem*>(record->found.get());
    // Without a valid folder there is nothing to complete in either, so the completion that the
    // worker would post next is called off.
    if (!folder || !browser->isValid(folder)) {
        record->startCompletion = false;
        return;
    }
    i_dir* object = folder->getTargetFileObject();
    if (!object) return;
    const std::u16string name = name_field_u16(name_field_with_extension(record->rest, record->extension));
    FXQPromptGuard quiet;
    std::unique_ptr<i_dir::iterator> entry(object->find(name.c_str()));
    // A name that isn't there is a normal outcome, so its error must not stay on the folder
    // object. The record's entry is left null, and onFindDone then builds the item from the name.
    object->clear_error();
    if (entry && !entry->failed()) record->entry = std::move(entry);
}

// Folder and rest of the typed text from the start item.
void name_field_search(FXQFileBrowser* browser, NameField::choreFindData* record) {
    const std::u16string text = name_field_u16(record->text);
    if (record->folderPath) {
        // The folder's own name: "sub/" and "sub" are one folder.
        std::u16string name = text;
        while (name.size() > 1 && name_field_is_separator(record->start.get(), name.back())) name.pop_back();
        record->found = browser->findItemByName(record->start.get(), name.c_str());
    } else {
        // For "docs/rep" this leaves the item found for the text in found and "rep" in rest. A
        // folder path takes the branch above, where rest stays empty.
        record->found = browser->findItem(record->start.get(), text.c_str());
        record->rest = record->text.tempSubString(name_field_component_start(record->start.get(), record->text));
    }
}

// The lookup worker. It holds its own reference to the browser and never
// the task's lock while it calls the file layer.
int name_field_find_work(void* argument) {
    // The record belongs to this thread from here on: each way out either deletes it or posts it
    // to onFindDone.
    auto* record = static_cast<NameField::choreFindData*>(argument);
    FXQThreadManager* task = record->task;
    FXQFileBrowser* browser = record->browser;
    {
        FXQPromptGuard quiet;
        name_field_search(browser, record);
    }
    // A result that isn't a file item counts as not found. The record is then deleted without an
    // ID_FIND_DONE, pending stays set, and the fallback timer can still act on the text.
    const auto* found = dynamic_cast<const FXQFileBrowserItem*>(record->found.get());
    bool succeeded = false;
    if (task->isEnabled() && found) {
        if (record->folderPath) {
            // Listing a host or a share once makes it available; the
            // credentials prompt may appear here.
            const int32_t kind = found->getFileKind();
            if (kind == ft_host || kind == ft_share) delete found->createChildIterator();
        } else {
            name_field_lookup_entry(browser, record);
        }
        succeeded = true;
    }
    // Cleared because the record's destructor releases whatever browser it still holds; left in
    // place, the reference would be given back twice.
    record->browser = nullptr;
    browser->Release();
    record->task = nullptr;
    if (!succeeded) {
        delete record;
        return 0;
    }
    if (record->startCompletion && (record->options & FILENAMEFIELD_COMPLETION))
        task->postChore(NameField::ID_COMPLETE, nullptr, 0, false);
    // A refused post leaves the record with this thread. A posted one isn't deleted by onFindDone
    // either, because findNow hands that method a record it still owns itself.
    if (!task->postChore(NameField::ID_FIND_DONE, record, 0, false)) delete record;
    return 0;
}

// What the completion worker reads on the GUI thread.
struct NameFieldGuiRead {
    FXQThreadManager* task = nullptr;
    FXQFileBrowser* browser = nullptr;
    FXWString text;
    std::unique_ptr<FXQBrowserItem> opened;
    // Stays false unless the callback in name_field_read_gui has run, which tells a field that is
    // gone from one whose text is merely empty.
    bool attached = false;
};

int32_t name_field_read_gui(void* data) {
    auto* read = static_cast<NameFieldGuiRead*>(data);
    if (!read->task->isEnabled()) return 0;
    // The text and the opened item are copied while the caller holds the graphics lock, so the
    // worker can go on with its own copies after the lock is given up.
    read->task->WithTarget([read](FXWindow& owner) {
        auto* field = static_cast<NameField*>(&owner);
        read->text = field->getText();
        if (const FXQBrowserItem* opened = read->browser->getOpenedItem()) read->opened = opened->copy();
        read->attached = true;
    });
    return read->attached ? 1 : 0;
}

// The completion worker: the folder of the typed text and an iterator on
// its first entry; the stepping happens on the GUI thread.
int name_field_complete_work(void* argument) {
    auto* record = static_cast<NameField::choreAutoData*>(argument);
    FXQThreadManager* task = record->task;
    FXQFileBrowser* browser = record->browser;
    record->task = nullptr;
    NameFieldGuiRead read;
    read.task = task;
    read.browser = browser;
    // In GUI context without asking the application, which may be gone by
    // the time this thread runs: the graphics lock is what the GUI thread
    // holds while it takes the field down, and a field that went has
    // detached the task.
    GrLock();
    name_field_read_gui(&read);
    GrUnlock(true);
    bool listed = false;
    // The field may have gone or the text been cleared since the chore was posted, and the opened
    // item may no longer be valid. In each of these cases listed stays false and the list is
    // closed.
    if (read.attached && !read.text.isEmpty() && read.opened && browser->isValid(read.opened.get()) &&
        task->isEnabled()) {
        const std::u16string text = name_field_u16(read.text);
        std::unique_ptr<FXQBrowserItem> folder;
        {
            FXQPromptGuard quiet;
            folder = browser->findItem(read.opened.get(), text.c_str());
        }
        if (folder && browser->isValid(folder.get())) {
            std::unique_ptr<FXQBrowserIterator> children;
            {
                FXQPromptGuard quiet;
                children = browser->createIterator(folder.get(), 0);
                if (children) children->first();
            }
            if (children && children->isValid()) {
                // For "docs/Rep" the cut is 5: dirPart is "docs/" in the user's own spelling,
                // since candidates are built from it, while namePart "REP" and text "DOCS/REP" are
                // upper-cased for comparing.
                const int32_t cut = name_field_component_start(read.opened.get(), read.text);
                record->dirPart = read.text.tempSubString(0, cut);
                record->namePart = name_field_upper(read.text.tempSubString(cut));
                record->text = name_field_upper(read.text);
                if (const auto* file = dynamic_cast<const FXQFileBrowserItem*>(folder.get()))
                    if (i_dir* object = file->getTargetFileObject()) record->separator = object->separator();
                // The folder travels with the iterator and has to outlive it; the record's
                // destructor drops them in that order.
                record->iterator = std::move(children);
                record->folder = std::move(folder);
                listed = true;
            }
        }
    }
    // The widgets aren't touched from this thread. The chore makes onListClosed reset completing
    // and close the list on the GUI thread.
    if (!listed) {
        delete record;
        task->postChore(NameField::ID_LIST_CLOSED, nullptr, 0, false);
        return 0;
    }
    if (!task->postChore(NameField::ID_COMPLETION_STEP, record, 0, false)) delete record;
    return 0;
}

}  // namespace

FX_CLASS_RECORD(FXQFileNameField, FXComboBox, kFileNameFieldMap, std::size(kFileNameFieldMap))

FXQFileNameField::choreFindData::choreFindData() = default;

// The entry goes while the browser is still held. The browser is null here when the worker has
// already given its reference back, so the release happens once.
FXQFileNameField::choreFindData::~choreFindData() {
    entry.reset();
    if (browser) browser->Release();
}

FXQFileNameField::choreAutoData::choreAutoData() = default;

FXQFileNameField::choreAutoData::~choreAutoData() {
    // The iterator reads the browser's registry: it goes first.
    iterator.reset();
    folder.reset();
    if (browser) browser->Release();
}

FXQFileNameField::FXQFileNameField(FXWindow* parent, FXQFileBrowser* browser, uint32_t options, int32_t x,
                                   int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                                   int32_t padtop, int32_t padbottom)
    : FXComboBox(parent, 0, 0, nullptr, 0, options, x, y, w, h, padleft, padright, padtop, padbottom),
      browser(browser) {
    flags_ |= FLAG_DEFERRED;
}

FXQFileNameField::~FXQFileNameField() {
    // The workers are detached first, so that they post nothing more to a field going down; then
    // its timers and chores are removed, as they would call into a deleted object. The observer is
    // taken out here if destroy() hasn't done so already.
    stopCompletion();
    stopFind();
    if (FXApp* app = getApp()) {
        if (findTimer) app->removeTimeout(findTimer);
        if (fallbackTimer) app->removeTimeout(fallbackTimer);
        if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(app)) quorvel->removeChores(this, 0);
    }
    findTimer = fallbackTimer = nullptr;
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
}

void FXQFileNameField::create() {
    // Read before the base class creates the window, because created() no longer tells the first
    // call from a repeated one afterwards. A second create() must not register the observer again.
    const bool first = !created();
    FXComboBox::create();
    if (!first) return;
    if (browser) browser->dispatchMessage(this, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    showHistory();
}

void FXQFileNameField::destroy() {
    // Remembered before the base class takes the window down, so that the observer is removed just
    // when create() had added it.
    const bool was = created();
    FXComboBox::destroy();
    if (was && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
}

void FXQFileNameField::sendUpdate(uint32_t mask) { refresh(mask); }

void FXQFileNameField::setFallbackDelay(int32_t milliseconds) { name_field_fallback_delay = milliseconds; }

// findTask's own reference makes a count of 1, and a running worker brings it to at least 2. A
// task that has finished but is still kept therefore doesn't count as finding.
bool FXQFileNameField::isFinding() const {
    // The worker holds a reference of its own while it runs.
    FXQThreadManager* task = findTask.getTask();
    return task && task->RefCount() > 1;
}

// Does two independent jobs: it brings the text in line with the browser's current item, and on
// BROWSER_IMMEDIATE it finishes a lookup that is still pending before it returns, so that the
// caller finds the typed text already acted upon.
void FXQFileNameField::refresh(uint32_t mask) {
    if (!browser) return;
    if (mask & BROWSER_CURRENT_CHANGED) {
        const FXQBrowserItem* current = browser->getCurrentItem();
        if (!current) {
            if (isEnabled() && shown()) setText(FXWString());
        } else if (!followedItem || !followedItem->equals(current)) {
            const auto* file = dynamic_cast<const FXQFileBrowserItem*>(current);
            // Reached when the current item differs from followedItem. An item this field selected
            // itself was stored there by followItem first, so a half-typed name isn't overwritten
            // by its full path.
            if (file) {
                const FXWString path = file->getPath();
                // Setting the same text again would move the cursor for nothing.
                if (path != getText()) {
                    setText(path);
                    getTextField()->setCursorPos(path.length());
                }
            }
            followedItem = current->copy();
        }
    }
    if ((mask & BROWSER_IMMEDIATE) && pending) {
        FXApp* app = getApp();
        auto* quorvel = dynamic_cast<FXQuorvelApp*>(app);
        app->beginWaitCursor();
        const int32_t level = quorvel ? quorvel->beginProgress() : 0;
        if (quorvel) {
            FXQuorvelApp::progressInfo info;
            info.flags = FXQuorvelApp::PROGRESS_TEXT;
            info.text = Processor::message_text(183);
            quorvel->showProgress(info);
        }
        // Runs on the GUI thread and blocks until the lookup is done, which is why the wait cursor
        // and the progress text are put up around it.
        findNow(true);
        if (quorvel) quorvel->endProgress(level);
        app->endWaitCursor();
    }
}

void FXQFileNameField::stopFind() {
    findTask.endTask();
    if (auto* app = dynamic_cast<FXQuorvelApp*>(getApp())) {
        // The worker may have posted its answer before the task was ended, and that record would
        // select the item of an older text.
        app->removeChores(this, ID_FIND_DONE);
        // A completion the old lookup asked for belongs to the old text.
        app->removeChores(this, ID_COMPLETE);
    }
}

// Also drops a step chore already queued, so that a stopped completion can't reopen the list with
// candidates for old text. Callers that start a new one set completing after this call, because it
// is cleared here.
void FXQFileNameField::stopCompletion() {
    completing = false;
    completionTask.endTask();
    if (auto* app = dynamic_cast<FXQuorvelApp*>(getApp())) {
        app->removeChores(this, ID_COMPLETION_STEP);
        app->removeChores(this, ID_LIST_CLOSED);
    }
}

long FXQFileNameField::onTextChanged(FXObject* sender, FXSelector selector, void* data) {
    FXApp* app = getApp();
    // Each change restarts this short timer, so a run of quick keystrokes ends in one lookup, for
    // the last text.
    if (findTimer) findTimer = app->removeTimeout(findTimer);
    const FXWString text = getText();
    if (!text.isEmpty()) {
        pending = true;
        // Unlike findTimer, this one isn't restarted while it runs, so steady typing can't put the
        // fallback off for ever.
        if (!fallbackTimer) fallbackTimer = app->addTimeout(name_field_fallback_delay, this, ID_FIND_NOW);
        // The data chooses how the lookup starts: 1 queues a chore at once, another non-null value
        // waits kFindDelay, and both ask for completion. Null waits too but asks for none, which
        // is what onCommand relies on. findChore keeps a second chore from being queued.
        if (data == reinterpret_cast<void*>(1)) {
            if (!findChore) {
                if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(app)) {
                    quorvel->addChoreLocked(this, ID_FIND, nullptr, 0, false);
                    findChore = true;
                }
            }
        } else {
            findTimer = app->addTimeout(kFindDelay, this, data ? ID_FIND : ID_FIND_QUIET);
        }
    } else if (browser) {
        // Emptied text means the folder itself: it is opened and becomes the typed item. With
        // pending cleared, a fallback timer still running finds nothing to do.
        pending = false;
        const FXQFileBrowserItem* current = browser->getCurrentFileItem();
        i_dir* folder = current ? current->getTargetHolder() : nullptr;
        if (folder) {
            FXQFileBrowserItem item(folder);
            item.registration = current->registration;
            browser->openFolder(folder, false);
            browser->setTypedItem(&item);
            followItem(&item);
        }
    }
    return FXComboBox::onChanged(sender, selector, data);
}

// Collects on the GUI thread what a lookup needs, so the find worker doesn't have to read the
// field. Gives null when the text is empty or no folder is open, and callers must check for that.
std::unique_ptr<FXQFileNameField::choreFindData> FXQFileNameField::makeFindRecord(bool selectAsTyped) {
    const FXWString text = getText();
    const FXQBrowserItem* opened = browser ? browser->getOpenedItem() : nullptr;
    if (text.isEmpty() || !opened) return nullptr;
    auto record = std::make_unique<choreFindData>();
    record->text = text;
    record->selectAsTyped = selectAsTyped;
    // The text isn't empty here, so there is a last character to look at. "sub/" asks for a folder
    // and gets no extension; "sub" is looked up as a name, with the filter's extension where there
    // is one.
    record->folderPath = name_field_is_separator(opened, text.charAt(text.length() - 1));
    if (!record->folderPath) {
        std::unique_ptr<FXQFileBrowser::filter> current = browser->getCurrentFilter();
        if (current && !current->defaultExtension.isEmpty())
            record->extension = FXWString(u".") + current->defaultExtension;
    }
    // A copy, because the browser may open another folder while the worker still searches from
    // this one.
    record->start = opened->copy();
    record->options = options_;
    return record;
}

long FXQFileNameField::onStartFind(FXObject*, FXSelector selector, void*) {
    const bool timer = fxseltype(selector) == SEL_TIMEOUT;
    // What has just fired is forgotten first: a timer handle kept here would be removed later
    // although it is spent, and findChore left set would block the next chore.
    if (timer) {
        findTimer = nullptr;
    } else {
        findChore = false;
    }
    std::unique_ptr<choreFindData> record = makeFindRecord(timer);
    if (!record) {
        closeList(0);
        return 1;
    }
    record->startCompletion = fxselid(selector) == ID_FIND;
    // Ends the lookup before this one and takes its posted answer out of the queue, so that an old
    // result can't arrive after the new task is set.
    stopFind();
    auto* task = new FXQThreadManager(this);
    findTask.setTask(task);
    record->task = task;
    record->browser = browser;
    // The reference is for the worker, which releases it when done. If the thread can't be
    // started, deleting the record gives it back.
    browser->AddRef();
    choreFindData* handed = record.release();
    if (!task->start(&name_field_find_work, handed)) delete handed;
    return 1;
}

long FXQFileNameField::onFindNow(FXObject*, FXSelector, void*) {
    fallbackTimer = nullptr;
    findNow(false);
    return 1;
}

// With direct the lookup is made here and now, and the caller waits for it. Without it the method
// answers from the typed text alone and leaves the worker running, since followItem can still
// replace that guess with the real result. It does nothing once the text has been answered.
void FXQFileNameField::findNow(bool direct) {
    if (!pending) return;
    if (direct) {
        pending = false;
        if (fallbackTimer) fallbackTimer = getApp()->removeTimeout(fallbackTimer);
        // The answer is being made here: a lookup still running is stale.
        stopFind();
    }
    std::unique_ptr<choreFindData> record = makeFindRecord(true);
    if (!record) return;
    if (direct) {
        getApp()->beginWaitCursor();
        name_field_search(browser, record.get());
        if (!record->folderPath && record->found) name_field_lookup_entry(browser, record.get());
        getApp()->endWaitCursor();
    } else {
        // Nothing answered in time: the typed text itself, from the
        // computer root (or the opened folder where there is none), with no
        // file-system access.
        const auto* root = dynamic_cast<const FXQFileBrowserItem*>(browser->getRootItem());
        i_dir* root_object = root ? root->getTargetFileObject() : nullptr;
        std::unique_ptr<i_dir> computer(root_object ? root_object->open_special(ft_drive_list) : nullptr);
        // A drive list that failed to open is treated like none at all, and the item starts from
        // the opened folder.
        if (computer && computer->failed()) computer.reset();
        if (computer) {
            record->found = std::make_unique<FXQFileBrowserItem>(computer.get());
        } else {
            record->found = record->start->copy();
        }
        // The whole text becomes the name, and with folderPath off a found file item takes
        // onFindDone's last branch, which needs no entry. "docs/rep" with the extension ".txt" is
        // thus passed on as "docs/rep.txt".
        record->rest = record->text;
        record->folderPath = false;
    }
    onFindDone(this, fxsel(SEL_CHORE, ID_FIND_DONE), record.get());
}

long FXQFileNameField::onFindDone(FXObject*, FXSelector, void* data) {
    // Shared by the worker's chore and findNow. The branches go from the surest result down: an
    // entry that was found, nothing found, a folder to open, and last a name without an entry,
    // such as a file yet to be saved. Clearing pending first makes the fallback timer harmless
    // even when nothing was found.
    pending = false;
    auto* record = static_cast<choreFindData*>(data);
    if (!record || !browser) return 1;
    const auto* found = dynamic_cast<const FXQFileBrowserItem*>(record->found.get());
    const uint32_t registration = record->start ? record->start->registration : 0;
    if (record->entry && found) {
        FXQFileBrowserItem item(found->getTargetFileObject(), record->entry.get());
        // An item built here doesn't come from the browser's list, so it takes over the
        // registration of the item the search started from.
        item.registration = registration;
        if (record->selectAsTyped) browser->setTypedItem(&item);
        followItem(&item);
    } else if (!record->found) {
        return 1;
    } else if (record->folderPath || !found) {
        FXQBrowserItem* item = record->found.get();
        browser->markItem(LIST_INVALID, item, false, false);
        // Set before followItem, which compares this flag to decide whether an equal item has to
        // replace the one it followed last.
        if (auto* file = dynamic_cast<FXQFileBrowserItem*>(item))
            file->setFlags(file->getFlags() | FXQFileBrowserItem::FLAG_OPENED_BY_NAME);
        browser->openItem(item, false);
        if (record->selectAsTyped) browser->setTypedItem(item);
        followItem(item);
    } else {
        const std::u16string name = name_field_u16(name_field_with_extension(record->rest, record->extension));
        FXQFileBrowserItem item(found->getTargetFileObject(), name.c_str(), true);
        item.registration = registration;
        if (record->selectAsTyped) browser->setTypedItem(&item);
        followItem(&item);
    }
    return 1;
}

void FXQFileNameField::followItem(const FXQBrowserItem* item) {
    if (!item || !browser) return;
    if (!followedItem || !followedItem->equals(item)) {
        // Stored before the browser is told: if the selection comes back to refresh as a change of
        // the current item, the two are equal and the typed text is left alone.
        followedItem = item->copy();
        browser->selectItem(item, 0, 0, true);
        return;
    }
    const auto* was = dynamic_cast<const FXQFileBrowserItem*>(followedItem.get());
    const auto* now = dynamic_cast<const FXQFileBrowserItem*>(item);
    constexpr uint32_t kByName = FXQFileBrowserItem::FLAG_OPENED_BY_NAME;
    // The lookup's late answer replaces the fallback's guess of the same
    // name: only the lookup knows whether the file is there.
    if (was && now && ((was->getFlags() & kByName) != (now->getFlags() & kByName) || was->exists() != now->exists())) {
        followedItem = item->copy();
        // The item is equal to the one already followed, so it is exchanged in place and not
        // selected anew. If neither the flag nor exists() differs, nothing is sent at all.
        browser->replaceCurrentItem(item, true);
    }
}

long FXQFileNameField::onStartCompletion(FXObject*, FXSelector, void*) {
    if (!browser) return 1;
    // Has to come before completing is set, since it clears that flag. The worker reads the
    // field's text itself later on, so it completes what stands there by then and not the text of
    // the lookup that asked for it.
    stopCompletion();
    listMode = LIST_COMPLETIONS;
    completing = true;
    auto* task = new FXQThreadManager(this);
    completionTask.setTask(task);
    auto* record = new choreAutoData;
    record->task = task;
    record->browser = browser;
    browser->AddRef();
    // A thread that didn't start leaves the record here, and its destructor gives back the
    // reference added above.
    if (!task->start(&name_field_complete_work, record)) delete record;
    return 1;
}

long FXQFileNameField::onCompletionStep(FXObject*, FXSelector, void* data) {
    auto* record = static_cast<choreAutoData*>(data);
    completing = false;
    if (!record || !record->iterator || !record->iterator->isValid() || !browser) return 1;
    // The clock is checked after an entry has been handled, so every chore gets through at least
    // one and the walk moves on even when a single entry uses up the budget.
    const auto until = std::chrono::steady_clock::now() + kNameFieldStepBudget;
    FXQBrowserIterator* children = record->iterator.get();
    bool more = true;
    while (more) {
        if (FXQBrowserItem* child = children->current()) {
            const FXWString name = child->getName();
            const bool matches = record->namePart.isEmpty() || name_field_upper(name).startsWith(record->namePart);
            if (matches && browser->isShown(children)) {
                // The candidate keeps the folder part as typed: "docs/" and a folder "Reports"
                // give "docs/Reports/", ready for typing on, while a file gets no separator.
                FXWString candidate = record->dirPart + name;
                if (child->isContainer()) candidate.append(record->separator);
                record->candidates.insert(candidate);
            }
        }
        children->next();
        // Stops at the count from which showCandidates closes the list anyway; reading further
        // entries couldn't change the outcome.
        more = children->isValid() && record->candidates.size() < kTooManyCandidates;
        if (more && std::chrono::steady_clock::now() >= until) {
            // The rest goes on in a later chore, so that events come first.
            auto* rest = new choreAutoData;
            rest->text = record->text;
            rest->dirPart = record->dirPart;
            rest->namePart = record->namePart;
            rest->folder = std::move(record->folder);
            rest->iterator = std::move(record->iterator);
            rest->candidates = std::move(record->candidates);
            rest->separator = record->separator;
            // The reference changes hands without an AddRef, so the old record has to forget it,
            // or its destructor would release the browser while the next step still needs it.
            rest->browser = record->browser;
            record->browser = nullptr;
            completing = true;
            if (auto* app = dynamic_cast<FXQuorvelApp*>(getApp()))
                app->addChoreLocked(this, ID_COMPLETION_STEP, rest, 0, false);
            else
                delete rest;
            return 1;
        }
    }
    // Fifteen or more are too many to be of help: showCandidates closes.
    if (record->candidates.empty()) {
        showCandidates(historyMatching(record->text), record->text);
    } else {
        showCandidates(record->candidates, record->text);
    }
    return 1;
}

void FXQFileNameField::fillList(const textSet& entries) {
    // The combo box keeps its text in step with the list: what the user
    // typed stays as it was, and the cursor where the typing left it (keys
    // pressed meanwhile would land elsewhere).
    const FXWString typed = getText();
    const int32_t cursor = getTextField()->getCursorPos();
    // Clearing and refilling may change the field's text, which is why text and cursor were read
    // before this and are put back after the last item is in.
    clearItems();
    for (const FXWString& entry : entries) appendItem(entry);
    setNumVisible(std::min<int32_t>(kVisibleRows, getNumItems()));
    if (getText() != typed) setText(typed);
    getTextField()->setCursorPos(cursor);
}

void FXQFileNameField::showCandidates(const textSet& candidates, const FXWString& typed) {
    // The typed text arrives upper-cased, so the candidate is raised to match. "README.TXT"
    // against the single candidate "readme.txt" leaves nothing to offer, and the list closes.
    const bool only_typed = candidates.size() == 1 && name_field_upper(*candidates.begin()) == typed;
    // The user may have left the field while the worker ran, and a list must not open over another
    // control then.
    const bool focused = hasFocus() || getTextField()->hasFocus();
    if (candidates.empty() || candidates.size() >= kTooManyCandidates || only_typed || !focused) {
        fillList(textSet());
        closeList(0);
        return;
    }
    listMode = LIST_COMPLETIONS;
    fillList(candidates);
    // Typing goes on in the field: the list keeps the text as typed.
    getList()->killSelection();
    // A list already on screen is fitted to its new number of rows; posting it through the button
    // is for one that is closed.
    if (isPaneShown()) {
        getPane()->resize(getPane()->getWidth(), getPane()->getDefaultHeight());
    } else {
        getButton()->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
    }
}

FXQFileNameField::textSet FXQFileNameField::historyMatching(const FXWString& upperPrefix) const {
    textSet entries;
    if (!browser) return entries;
    // The prefix has to be upper-cased by the caller, and an empty one matches every path. The
    // limit counts the paths taken, not those looked at, so an older match is still found behind
    // many that don't fit.
    for (const FXWString& path : browser->getHistory()) {
        if (entries.size() >= kHistoryEntries) break;
        if (upperPrefix.isEmpty() || name_field_upper(path).startsWith(upperPrefix)) entries.insert(path);
    }
    return entries;
}

void FXQFileNameField::showHistory() {
    // The list is refilled just when it held something else, so code that puts completions in must
    // set listMode, or the history wouldn't come back after them.
    if (listMode == LIST_HISTORY) return;
    listMode = LIST_HISTORY;
    fillList(historyMatching(FXWString()));
}

void FXQFileNameField::closeList(uintptr_t data) {
    // onFocusOut passes 1, the value for which onListClosed leaves the cursor where it is; the
    // other callers pass 0.
    getButton()->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_UNPOST), reinterpret_cast<void*>(data));
}

long FXQFileNameField::onCommand(FXObject* sender, FXSelector selector, void* data) {
    FXComboBox::onCommand(sender, selector, data);
    stopCompletion();
    showHistory();
    getTextField()->setCursorPos(getText().length());
    // Null data leads onTextChanged to the quiet timer: the chosen entry is looked up like typed
    // text, but no completion list opens over the choice just made.
    dispatchMessage(this, fxsel(SEL_CHANGED, 0), nullptr);
    return 1;
}

long FXQFileNameField::onListClosed(FXObject* sender, FXSelector selector, void* data) {
    // The chore comes from a completion that found nothing to list and just asks for the list to
    // be closed. The command type is handled below: it ends the completion and puts the history
    // back for the next opening.
    if (fxseltype(selector) == SEL_CHORE) {
        completing = false;
        closeList(0);
        return 1;
    }
    FXComboBox::onCmdUnpost(sender, selector, data);
    stopCompletion();
    showHistory();
    if (data != reinterpret_cast<void*>(1)) getTextField()->setCursorPos(getText().length());
    return 1;
}

// The completions open by themselves while the user types: a click beside
// them closes them and still acts where it lands, as it would have without
// them (on Next, say). The list's button offers its presses here first.
long FXQFileNameField::onButtonPress(FXObject*, FXSelector, void* data) {
    auto* event = static_cast<FXEvent*>(data);
    FXMenuButton* button = getButton();
    // Returning 0 leaves the press to the usual handling. That is right for the history, which the
    // user opened himself, and for a closed list.
    if (!event || listMode != LIST_COMPLETIONS || !isPaneShown()) return 0;
    // Window coordinates count from the button's corner and the far edges lie outside: with a
    // width of 16, x from 0 to 15 is on the button.
    const bool on_button =
        event->win_x >= 0 && event->win_x < button->getWidth() && event->win_y >= 0 && event->win_y < button->getHeight();
    if (on_button || getPane()->contains(event->root_x, event->root_y)) return 0;
    // The list is closed before the press is passed on, so that it is out of the way when the
    // press reaches what lies beneath.
    closeList(0);
    return getApp()->passPressOn(this, event, button);
}

long FXQFileNameField::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    // Closed before the base class handles the loss of focus; the 1 keeps the cursor from being
    // moved in a field the user is leaving.
    closeList(1);
    return FXComboBox::onFocusOut(sender, selector, data);
}
