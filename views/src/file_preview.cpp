/*
 * Shows a preview of the browser's current item, chosen by file type. The panel's refresh asks the
 * type for a factory, keeps the present preview while the factory is unchanged, and starts a timer
 * before the item is shown. The default preview fills name and type labels; the folder preview
 * adds a line on volume space, which a worker thread counts and sends back to the GUI as a chore.
 * Each new item first stops the count of the one before.
 */
#include "views/file_preview.h"

#include <iterator>

#include "runtime/message_catalogue.h"
#include "runtime/size_format.h"
#include "toolkit/app.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "views/prompt_guard.h"
#include "widgets/label.h"

namespace {

const FXMapEntry kFileDirPreviewMap[] = {
    fxMapRow(SEL_CHORE, FXQFileDirPreview::ID_SPACE_DONE, &FXQFileDirPreview::onSpaceDone),
};

// The worker: the volume's space of its own folder reference, handed to
// the GUI as a chore while the task still wants it.
int file_preview_count_space(void* argument) {
    // The record belongs to the worker from here until the chore is posted; setItem no longer
    // touches it after a successful start.
    auto* record = static_cast<FXQFileDirPreview::choreCalcData*>(argument);
    FXQThreadManager* task = record->task;
    {
        FXQPromptGuard quiet;
        // onSpaceDone judges the result by failed(), so an error left from earlier use of the
        // folder must not linger.
        record->folder->clear_error();
        record->folder->get_space(record->total, record->free, record->available);
    }
    record->task = nullptr;
    // A refused post leaves the record with the worker, which must free it here.
    if (!task->postChore(FXQFileDirPreview::ID_SPACE_DONE, record, 0, false)) delete record;
    return 0;
}

Processor::String file_preview_size(uint64_t bytes) {
    // The unit is picked for each value by itself, so available and total space may appear in
    // different units on one line.
    const double value = static_cast<double>(bytes);
    return Processor::format_size(value, Processor::size_unit_index(value, 0), -1);
}

}  // namespace

// ---- FXQFilePreview

FX_ABSTRACT_CLASS_RECORD(FXQFilePreview, FXQSimplePreview, nullptr, 0)

FXQFilePreview::FXQFilePreview(FXWindow* parent, FXQFileBrowser* browser)
    : FXQSimplePreview(parent, browser, 0xc00) {
    flags_ |= FLAG_DEFERRED;
    setBackColor(getApp()->getBaseColor());
}

// Null when the browser is of another kind; callers must test the result.
FXQFileBrowser* FXQFilePreview::getFileBrowser() const { return dynamic_cast<FXQFileBrowser*>(browser); }

// ---- FXQFilePreviewPanel

FX_CLASS_RECORD(FXQFilePreviewPanel, FXQPreviewPanel, nullptr, 0)

FXQFilePreviewPanel::FXQFilePreviewPanel(FXWindow* parent, FXQFileBrowser* browser, uint32_t options, int32_t x,
                                         int32_t y, int32_t w, int32_t h)
    : FXQPreviewPanel(parent, browser, options, x, y, w, h) {
    flags_ &= ~(FLAG_WINDOWLESS | FLAG_CHILDLOOKUP);
    setBackColor(getApp()->getBaseColor());
}

int32_t FXQFilePreviewPanel::getDefaultWidth() { return 300; }

int32_t FXQFilePreviewPanel::getDefaultHeight(int32_t) { return 400; }

// The caller owns the returned item, and null means the browser has no current one. An entry that
// does not exist but has a target holder is replaced by an item for that target; otherwise a clone
// is returned, independent of the browser's own item.
std::unique_ptr<FXQBrowserItem> FXQFilePreviewPanel::getItem() {
    const FXQBrowserItem* current = browser ? browser->getCurrentItem() : nullptr;
    if (!current) return nullptr;
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(current);
    if (file && !file->exists() && file->getTargetHolder())
        return std::make_unique<FXQFileBrowserItem>(file->getTargetHolder());
    return std::unique_ptr<FXQBrowserItem>(current->clone());
}

void FXQFilePreviewPanel::refresh(uint32_t flags) {
    // A timer still pending belongs to the previous item and must not fire for this one.
    removeTimer();
    std::unique_ptr<FXQBrowserItem> item = getItem();
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(item.get());
    const FXQFileBrowserItem* target = file ? file->resolveLink() : nullptr;
    auto* files = dynamic_cast<FXQFileBrowser*>(browser);
    if (!target || !files) {
        FXQPreviewPanel::refresh(flags);
        return;
    }
    std::unique_ptr<FXQFileBrowser::fileType> type = files->findFileType(target);
    Factory wanted = type ? reinterpret_cast<Factory>(type->previewFactory) : nullptr;
    // The preview is kept only if a type was found, its factory is the one last used and a preview
    // is there. Without a type, the old preview goes, nothing is made and the remembered factory
    // becomes null.
    if (!type || wanted != factory || !preview) {
        dropPreview();
        if (wanted) {
            preview = dynamic_cast<FXQPreview*>(wanted(this, browser));
            if (preview) {
                if (getTarget()) {
                    preview->setTarget(getTarget());
                    preview->setSelector(getSelector());
                }
                // In a panel not yet created, the preview must wait as well.
                if (created()) preview->create();
            }
            recalc();
        }
        factory = wanted;
    }
    // Since every refresh removes the earlier timer, moving through items faster than kShowDelay
    // leaves only the last one to be shown.
    if (preview) timer = getApp()->addTimeout(kShowDelay, this, ID_PREVIEW_TIMER);
}

// ---- FXQFileDefaultPreview

FX_CLASS_RECORD(FXQFileDefaultPreview, FXQFilePreview, nullptr, 0)

FXQFileDefaultPreview::FXQFileDefaultPreview(FXWindow* parent, FXQFileBrowser* browser)
    : FXQFilePreview(parent, browser) {
    nameLabel = new FXLabel(this, FXWString(), nullptr, 0x108400, 0, 0, 0, 0, 2, 2, 2, 2);
    if (getApp()->getBoldFont()) nameLabel->setFont(getApp()->getBoldFont());
    nameLabel->setBackColor(getBackColor());
}

FXWindow* FXQFileDefaultPreview::make(FXComposite* parent, FXQFileBrowser* browser) {
    auto* preview = new FXQFileDefaultPreview(parent, browser);
    // These two labels are added here and not in the constructor, so the folder preview, which
    // derives from this class, can build its own set. That is why setItem tests typeLabel.
    preview->typeLabel = new FXLabel(preview, FXWString(), nullptr, 0x8400, 0, 0, 0, 0, 0, 0, 0, 10);
    new FXLabel(preview, Processor::message_text(1096), nullptr, 0x8400, 0, 0, 0, 0, 2, 2, 2, 2);
    return preview;
}

void FXQFileDefaultPreview::setItem(const FXQBrowserItem* item) {
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(item);
    FXQFileBrowser* files = getFileBrowser();
    if (file && files && file->exists()) {
        FXIcon* icon = files->getIcon(file, 0);
        // An icon without an id has not been created yet; that is done only once the preview
        // itself exists on screen.
        if (icon && !icon->id() && created()) icon->create();
        nameLabel->setIcon(icon);
        nameLabel->setText(files->getText(file));
        if (typeLabel) typeLabel->setText(files->getTypeText(file));
    }
    // Any item shows the preview, even one that left the labels untouched; only null hides it.
    if (item) {
        show();
    } else {
        hide();
    }
}

// ---- FXQFileDirPreview

FX_CLASS_RECORD(FXQFileDirPreview, FXQFileDefaultPreview, kFileDirPreviewMap, std::size(kFileDirPreviewMap))

FXQFileDirPreview::FXQFileDirPreview(FXWindow* parent, FXQFileBrowser* browser)
    : FXQFileDefaultPreview(parent, browser) {
    typeLabel = new FXLabel(this, FXWString(), nullptr, 0x8400, 0, 0, 0, 0, 2, 2, 2, 10);
    spaceLabel = new FXLabel(this, FXWString(), nullptr, 0x28400, 0, 0, 0, 0, 2, 2, 2, 2);
}

// Neither the worker nor a queued chore may reach the window after it is gone.
FXQFileDirPreview::~FXQFileDirPreview() { stopTask(); }

FXWindow* FXQFileDirPreview::make(FXComposite* parent, FXQFileBrowser* browser) {
    return new FXQFileDirPreview(parent, browser);
}

void FXQFileDirPreview::stopTask() {
    // The task ends first: a worker still wanted could otherwise queue another chore after the
    // removal below.
    endTask();
    // A result already queued belongs to an item no longer shown.
    if (auto* app = dynamic_cast<FXQuorvelApp*>(getApp())) app->removeChores(this, ID_SPACE_DONE);
}

void FXQFileDirPreview::setItem(const FXQBrowserItem* item) {
    stopTask();
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(item);
    std::unique_ptr<FXQFileBrowserItem> holder;
    const FXQFileBrowserItem* folder = file;
    // A missing entry or a regular file is counted through its target holder. Without a holder,
    // folder becomes null and no count starts.
    if (file && (!file->exists() || file->isRegularFile())) {
        if (i_dir* held = file->getTargetHolder()) holder = std::make_unique<FXQFileBrowserItem>(held);
        folder = holder.get();
    }
    if (holder) FXQFileDefaultPreview::setItem(holder.get());
    i_dir* object = folder ? folder->getTargetFileObject() : nullptr;
    auto* app = dynamic_cast<FXQuorvelApp*>(getApp());
    if (object && app && browser && browser->isValid(folder)) {
        auto* record = new choreCalcData;
        record->folder.reset(object->open_dir(u"."));
        if (record->folder) {
            auto* task = new FXQThreadManager(this);
            setTask(task);
            // Set before start, because the worker reads it as soon as it runs.
            record->task = task;
            if (!task->start(&file_preview_count_space, record)) delete record;
        } else {
            delete record;
        }
    }
    // For an item that does not exist this call changes only the visibility, so the texts just
    // taken from the holder stay.
    FXQFileDefaultPreview::setItem(item);
    // Showing the preview shows its children: the line waits for the worker.
    spaceLabel->hide();
}

bool FXQFileDirPreview::isCounting() const {
    // The worker holds a reference of its own while it runs.
    FXQThreadManager* task = getTask();
    // The order of the tests matters: the worker queues its chore before it lets go of the task,
    // so once no second reference is left, any result is already in the queue.
    if (task && task->RefCount() > 1) return true;
    auto* app = dynamic_cast<FXQuorvelApp*>(getApp());
    return app && app->queuedChores(const_cast<FXQFileDirPreview*>(this), ID_SPACE_DONE) > 0;
}

long FXQFileDirPreview::onSpaceDone(FXObject*, FXSelector, void* data) {
    auto* record = static_cast<choreCalcData*>(data);
    if (!record || !record->folder || record->folder->failed()) {
        spaceLabel->hide();
    } else {
        shownAvailable = record->available;
        shownTotal = record->total;
        spaceLabel->setText(Processor::format_message_text(568, file_preview_size(record->available),
                                                           file_preview_size(record->total)));
        spaceLabel->show();
    }
    recalc();
    return 1;
}
