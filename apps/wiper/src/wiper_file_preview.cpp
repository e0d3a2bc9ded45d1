/*
 * Shows an algorithm file beside the file browser, with the description of its first algorithm
 * above and that algorithm's passes below. setItem loads the file into algorithms_, fills the text
 * view and builds the pass list. When the file proves valid or has no folder, notifyItem records
 * that in the flags of the browser's current item and sends SEL_CHANGED to the waiting targets.
 * The pass list points into algorithms_, so it has to go before the container is cleared or
 * destroyed.
 */
#include "wiper_file_preview.h"

#include <memory>

#include "algorithm_list.h"
#include "appframe/text_view.h"
#include "runtime/dir.h"
#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "widgets/label.h"
#include "widgets/packer.h"
#include "wiper_algorithm_box.h"

namespace {

constexpr uint32_t kUpperPackerOptions = 0xC00;
constexpr uint32_t kLowerPackerOptions = 0x400;
constexpr uint32_t kDescriptionViewOptions = 0x118C00;
constexpr uint32_t kPassListOptions = 0x100C00;

}  // namespace

FX_CLASS_RECORD(FXQWiperFilePreview, FXQFileDefaultPreview, nullptr, 0)

FXQWiperFilePreview::FXQWiperFilePreview(FXWindow* parent, FXQFileBrowser* browser)
    : FXQFileDefaultPreview(parent, browser) {
    upper_ = new FXPacker(this, kUpperPackerOptions);
    lower_ = new FXPacker(this, kLowerPackerOptions);
    textView_ = new FXQTextView(upper_, nullptr, 0, kDescriptionViewOptions);
    textView_->setBackColor(getBackColor());
}

FXQWiperFilePreview::~FXQWiperFilePreview() {
    // The rows point into the container: they go first.
    dropPassList();
}

FXWindow* FXQWiperFilePreview::make(FXComposite* parent, FXQFileBrowser* browser) {
    return new FXQWiperFilePreview(parent, browser);
}

// Resetting the pointer lets setItem and the destructor call this whether or not a list exists.
void FXQWiperFilePreview::dropPassList() {
    if (!passList_) return;
    passList_->destroy();
    delete passList_;
    passList_ = nullptr;
}

void FXQWiperFilePreview::layout() {
    const int32_t width = getWidth() - getPadLeft() - getPadRight();
    const int32_t name_height = nameLabel ? nameLabel->getDefaultHeight(width) : 0;
    if (nameLabel) nameLabel->position(getPadLeft(), getPadTop() / 2, width, name_height);
    const int32_t top = name_height + getPadTop();
    const int32_t rest = getHeight() - top;
    // The upper half takes the odd pixel: a rest of 101 gives 51 above and 50 below, without a
    // gap.
    upper_->position(0, top, getWidth(), rest - rest / 2);
    lower_->position(0, top + rest - rest / 2, getWidth(), rest / 2);
    flags_ &= ~FLAG_DIRTY;
}

void FXQWiperFilePreview::setItem(const FXQBrowserItem* item) {
    // Hidden first, so that no early return below leaves the passes of the previous file on show.
    lower_->hide();
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(item);
    if (!file || !file->exists()) {
        // Nothing to read: the preview goes with its item.
        if (!item) FXQFileDefaultPreview::setItem(nullptr);
        return;
    }
    FXQFileDefaultPreview::setItem(file);
    const FXWString name = file->getName();
    i_dir* folder = file->getTargetHolder();
    if (!folder) {
        flagWord_ = 0;
        textView_->setText(FXWString(Processor::message_text(1756)));
        notifyItem(file, kFlagNoFolder);
        recalc();
        return;
    }
    const std::u16string units(name.getBuffer(), static_cast<size_t>(name.length()));
    std::unique_ptr<si_file> stream(folder->open_file(units.c_str()));
    folder->clear_error();
    if (!stream) return;
    // The old rows refer to the algorithms that Clear is about to remove.
    dropPassList();
    algorithms_.Clear();
    const bool loaded = algorithms_.Load(*stream, nullptr);
    const auto& list = algorithms_.Algorithms();
    // The order matters: front() may be called only once the list is known not to be empty.
    if (!loaded || list.empty() || !list.front()->IsValid()) return;
    const WAlgorithm& first = *list.front();
    textView_->setText(wiper_description_markup(wiper_algorithm_text(first.Description(), first, algorithms_)));
    passList_ = new AlgorithmList(lower_, nullptr, 0, kPassListOptions);
    // A child added after the panel was created needs its own create(); before that, the panel's
    // creation covers it.
    if (created()) passList_->create();
    passList_->setAlgorithm(&first);
    lower_->show();
    passList_->show();
    recalc();
    notifyItem(file, kFlagAlgorithms);
}

void FXQWiperFilePreview::notifyItem(const FXQBrowserItem* item, uint32_t flags) {
    // The item handed in is the panel's copy: the mark reaches the browser's
    // own current item, and the browser's target looks at it again.
    FXQFileBrowser* files = getFileBrowser();
    const auto* file = dynamic_cast<const FXQFileBrowserItem*>(item);
    const FXQBrowserItem* current = files ? files->getCurrentItem() : nullptr;
    // The mark is set only while the browser's current item is still this file, so another item
    // never receives it.
    if (file && current && current->equals(file)) {
        FXQFileBrowserItem marked(*file);
        // Both preview bits are cleared before the new one is set, so 0x10000 and 0x20000 do not
        // pile up; the other flags stay as they were.
        marked.setFlags((file->getFlags() & ~kPreviewFlags) | flags);
        files->setCurrentFileItem(&marked, false);
        if (FXObject* watcher = files->getTarget())
            watcher->dispatchMessage(files, fxsel(SEL_CHANGED, files->getMessageId()),
                                     const_cast<FXQBrowserItem*>(files->getCurrentItem()));
    }
    FXWindow* panel = getParent();
    // The panel's own target is told even when the browser's item did not match.
    if (panel && panel->getTarget()) panel->getTarget()->dispatchMessage(panel, fxsel(SEL_CHANGED, panel->getSelector()), nullptr);
}
