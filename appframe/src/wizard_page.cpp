/*
 * Turns wizard messages into calls on a page, and builds and runs a page made of containers and
 * leaves. The base page answers with permissive or empty defaults. The choose page needs its root
 * container set before the create message, since init walks the chain to make the widgets and
 * gives each leaf an id packed from its value and its container's position. Later widget messages
 * are traced through that id back to container and leaf, the target is notified, and after an
 * accepted change the whole chain writes its values again.
 */
#include "appframe/wizard_page.h"

#include <algorithm>
#include <iterator>

#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "toolkit/composite.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "widgets/matrix.h"
#include "widgets/vertical_frame.h"

namespace {

constexpr uint32_t kVerticalBodyOptions = 0xc00;
constexpr uint32_t kMatrixBodyOptions = 0x20c00;
// Limit for both halves of an item id: the container index fills the low 8 bits and the leaf value
// the 8 above them.
constexpr int32_t kMaxItemByte = 0xff;

const FXMapEntry kWizardPageMap[] = {
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_CREATE, &FXQWizardPage::onCmdCreate),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_DESTROYING, &FXQWizardPage::onCmdDestroying),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_CAN_HELP, &FXQWizardPage::onCmdCanHelp),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_CAN_GO_NEXT, &FXQWizardPage::onCmdCanGoNext),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_CAN_GO_BACK, &FXQWizardPage::onCmdCanGoBack),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_CAN_CANCEL, &FXQWizardPage::onCmdCanCancel),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_TITLE, &FXQWizardPage::onCmdTitle),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_DESCRIPTION, &FXQWizardPage::onCmdDescription),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_SHOWN, &FXQWizardPage::onCmdShown),
    fxMapRow(SEL_COMMAND, FXQWizardPage::ID_LEAVING, &FXQWizardPage::onCmdLeaving),
};

// Ranges are used because leaf ids are only worked out in init; each handler splits the id again.
// SEL_COMMAND and SEL_CHANGED from a leaf share one handler, while SEL_CHANGED with id 0 addresses
// the page itself and reloads it.
const FXMapEntry kWizardChoosePageMap[] = {
    fxMapRange(SEL_COMMAND, FXQWizardChoosePage::kItemIdFirst, FXQWizardChoosePage::kItemIdLast,
               &FXQWizardChoosePage::onItemMessage),
    fxMapRange(SEL_CHANGED, FXQWizardChoosePage::kItemIdFirst, FXQWizardChoosePage::kItemIdLast,
               &FXQWizardChoosePage::onItemMessage),
    fxMapRange(SEL_UPDATE, FXQWizardChoosePage::kItemIdFirst, FXQWizardChoosePage::kItemIdLast,
               &FXQWizardChoosePage::onItemUpdate),
    fxMapRange(SEL_SELECTED, FXQWizardChoosePage::kItemIdFirst, FXQWizardChoosePage::kItemIdLast,
               &FXQWizardChoosePage::onItemSelected),
    fxMapRange(SEL_DESELECTED, FXQWizardChoosePage::kItemIdFirst, FXQWizardChoosePage::kItemIdLast,
               &FXQWizardChoosePage::onItemDeselected),
    fxMapRow(SEL_CHANGED, 0, &FXQWizardChoosePage::onCmdLoad),
    fxMapRange(SEL_KEYPRESS, FXQWizardChoosePage::kItemIdFirst, FXQWizardChoosePage::kItemIdLast,
               &FXQWizardChoosePage::onItemKey),
    fxMapRange(SEL_KEYRELEASE, FXQWizardChoosePage::kItemIdFirst, FXQWizardChoosePage::kItemIdLast,
               &FXQWizardChoosePage::onItemKey),
};

// Accepts the main and the keypad Enter key. A missing event counts as some other key.
bool is_enter_key(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event && (event->code == FX_KEYSYM_RETURN || event->code == FX_KEYSYM_KP_ENTER);
}

}  // namespace

FX_ABSTRACT_CLASS_RECORD(FXQWizardPage, FXId, kWizardPageMap, std::size(kWizardPageMap))

FXQWizardPage::~FXQWizardPage() = default;

// A result of 0 means the page could not be created; onCmdCreate hands it on to the sender. An
// override should call this first, as host_ and target_ are needed for everything later.
int32_t FXQWizardPage::init(const CreationRecord& record) {
    dialog_ = record.dialog;
    page_id_ = record.pageId;
    host_ = record.host;
    target_ = record.target;
    message_id_ = record.messageId;
    return 1;
}

void FXQWizardPage::closePage() {}
// A 1 permits the action; the matching handlers return it unchanged as the result of the message.
int32_t FXQWizardPage::canHelp() { return 1; }
int32_t FXQWizardPage::canGoNext() { return 1; }
int32_t FXQWizardPage::canGoBackFrom() { return 1; }
int32_t FXQWizardPage::canCancel() { return 1; }
// A 0 says that no text was supplied, and the caller's string is left as it was.
int32_t FXQWizardPage::getTitle(FXWString&) { return 0; }
int32_t FXQWizardPage::getDescription(FXWString&) { return 0; }
void FXQWizardPage::loadValues() {}
void FXQWizardPage::leavePage() {}
void FXQWizardPage::setRootItem(FXQWizardBaseItem*) {}
void FXQWizardPage::setContext(FXObject*) {}
void FXQWizardPage::setHost(FXObject* host) { host_object_ = host; }

FXWindow* FXQWizardPage::getInitialFocus() { return host_ ? host_->findDefaultWindow() : nullptr; }

// Files value for the window with the host's shell. Without a host, or when its shell is not an
// FXShell, nothing is stored and the caller is not told. changeItemData uses the same key, so both
// must be given the same id.
void FXQWizardPage::setItemData(int32_t id, FXWindow* window, int32_t value) {
    if (auto* shell = host_ ? dynamic_cast<FXShell*>(host_->getShell()) : nullptr)
        shell->setWindowData(itemDataKey(id), window, value);
}

void FXQWizardPage::changeItemData(int32_t id, int32_t value) {
    if (auto* shell = host_ ? dynamic_cast<FXShell*>(host_->getShell()) : nullptr)
        shell->changeWindowData(itemDataKey(id), value);
}

// Without a target the answer is 1, which onItemMessage and onItemUpdate take as consent, so a
// page nobody listens to still works. Otherwise the target's own answer comes back.
long FXQWizardPage::notify(uint32_t type, void* data) {
    if (!target_) return 1;
    return target_->dispatchMessage(this, fxsel(type, static_cast<uint32_t>(message_id_)), data);
}

// data must point to a CreationRecord; null is refused with 0. Whatever nonzero value init returns
// is reduced to 1.
long FXQWizardPage::onCmdCreate(FXObject*, FXSelector, void* data) {
    if (!data) return 0;
    return init(*static_cast<const CreationRecord*>(data)) ? 1 : 0;
}

long FXQWizardPage::onCmdDestroying(FXObject*, FXSelector, void*) {
    closePage();
    return 1;
}

long FXQWizardPage::onCmdCanHelp(FXObject*, FXSelector, void*) { return canHelp(); }
long FXQWizardPage::onCmdCanGoNext(FXObject*, FXSelector, void*) { return canGoNext(); }
long FXQWizardPage::onCmdCanGoBack(FXObject*, FXSelector, void*) { return canGoBackFrom(); }
long FXQWizardPage::onCmdCanCancel(FXObject*, FXSelector, void*) { return canCancel(); }

// data is the string to be filled in, not an input.
long FXQWizardPage::onCmdTitle(FXObject*, FXSelector, void* data) {
    if (!data) return 0;
    return getTitle(*static_cast<FXWString*>(data));
}

long FXQWizardPage::onCmdDescription(FXObject*, FXSelector, void* data) {
    if (!data) return 0;
    return getDescription(*static_cast<FXWString*>(data));
}

long FXQWizardPage::onCmdShown(FXObject*, FXSelector, void*) {
    loadValues();
    return 0;
}

long FXQWizardPage::onCmdLeaving(FXObject*, FXSelector, void*) {
    leavePage();
    return 0;
}

FX_CLASS_RECORD(FXQWizardChoosePage, FXQWizardPage, kWizardChoosePageMap, std::size(kWizardChoosePageMap))

FXQWizardChoosePage::~FXQWizardChoosePage() = default;

// Only a plain pointer is kept, and the page's destructor does not delete the chain. The chain has
// to stay alive as long as the page may walk it.
void FXQWizardChoosePage::setRootItem(FXQWizardBaseItem* item) { root_item_ = item; }

// Counts every container, packers and end markers included, just as init does when it numbers
// them. Inserting or removing a container after init would make existing ids lead to the wrong
// one.
FXQWizardBaseItem* FXQWizardChoosePage::findContainer(int32_t index) const {
    int32_t at = 0;
    for (FXQWizardBaseItem* container = root_item_; container; container = container->getNext(), ++at)
        if (at == index) return container;
    return nullptr;
}

int32_t FXQWizardChoosePage::itemId(int32_t value, int32_t index) const {
    // Value 3 in container 2 gives (3 << 8) | 2 = 770, added to kItemIdFirst. The sum is made in
    // 64 bits so that a large value cannot overflow before it is checked.
    const int64_t id = kItemIdFirst + ((static_cast<int64_t>(value) << 8) | index);
    // Both parts must fit a byte, or different leaves would share an id: index 256 with value 0
    // has the same bits as index 0 with value 1.
    if (value < 0 || value > kMaxItemByte || index < 0 || index > kMaxItemByte || id > kItemIdLast)
        fxfatal("%s::init: item value %d of container %d gives no item id within %d to %d.\n", getClassName(), value,
                index, kItemIdFirst, kItemIdLast);
    return static_cast<int32_t>(id);
}

// Creates the body and then, in one walk along the chain, the captions, frames and leaves. For
// each ordinary container the leaf values are settled first, because the ids given to the widgets
// are built from them.
int32_t FXQWizardChoosePage::init(const CreationRecord& record) {
    if (!FXQWizardPage::init(record)) return 0;
    flags_ = record.flags;
    if (!host_) return 0;
    if (flags_ & kVerticalBody)
        body_ = new FXVerticalFrame(host_, kVerticalBodyOptions, 0, 0, 0, 0, 5, 5, 0, 0, 4, 4);
    else
        body_ = new FXMatrix(host_, 0, kMatrixBodyOptions, 0, 0, 0, 0, 10, 10, 4, 4, 4, 4);
    FXWindow* parent = body_;
    FXWindow* candidate = nullptr;
    int32_t index = 0;
    // The index advances in the loop header, so it also counts the containers skipped by continue
    // and stays in step with findContainer.
    for (FXQWizardBaseItem* container = root_item_; container; container = container->getNext(), ++index) {
        if (container->getKind() == FXQWizardBaseItem::KIND_END_NEST) {
            // An end marker leads straight back to the body, however many packers were opened
            // before it.
            parent = body_;
            continue;
        }
        // A packer only supplies a new parent for what follows; its caption and leaves, if it has
        // them, are not created.
        if (container->getKind() != FXQWizardBaseItem::KIND_ORDINARY) {
            container->setIndex(index);
            parent = container->createFrame(parent);
            continue;
        }
        // The caption is created before the frame under the same parent, so it precedes the frame
        // in the layout.
        container->createCaption(parent);
        container->setIndex(index);
        FXWindow* frame = container->createFrame(parent);
        // The container's own help is filed under the id for value 0.
        if (container->getHelpText()) setItemData(itemId(0, index), frame, container->getHelpText());
        const auto& items = container->getItems();
        int32_t largest = 0;
        // Finds the largest value before automatic ones are handed out, and lets a leaf without a
        // variable share its container's.
        for (const auto& item : items) {
            largest = std::max(largest, item->getValue());
            if (!item->getVariable()) item->setVariable(container->getVariable());
        }
        // Automatic values count down from the top: if the largest value is 3, the first such leaf
        // gets kAutoValueTop - 3 and the next kAutoValueTop - 4.
        for (const auto& item : items) {
            if (item->getValue() != WIZARD_AUTO_VALUE) continue;
            item->setValue(kAutoValueTop - largest);
            ++largest;
        }
        for (const auto& item : items) {
            FXWindow* caption_frame = item->createCaption(frame);
            const int32_t id = itemId(item->getValue(), index);
            item->createWidget(caption_frame, this, static_cast<uint32_t>(id));
            if (item->getHelpText()) setItemData(id, item->getWidget(), item->getHelpText());
            // Later leaves overwrite earlier ones, so with several active leaves the last one on
            // the page gets the focus.
            if (item->getWidget() && item->isActive(container->getVariable())) candidate = item->getWidget();
        }
        container->finishFrame(frame);
    }
    // The chosen leaf takes the focus, not the shell's default: Return
    // stays with the dialog's Next button.
    initial_focus_ = candidate;
    return 1;
}

FXWindow* FXQWizardChoosePage::getInitialFocus() {
    return initial_focus_ ? initial_focus_ : FXQWizardPage::getInitialFocus();
}

// The focus pointer refers to one of the leaf widgets, so it is dropped before they are closed.
void FXQWizardChoosePage::closePage() {
    initial_focus_ = nullptr;
    for (FXQWizardBaseItem* container = root_item_; container; container = container->getNext())
        for (const auto& item : container->getItems()) item->closeWidget();
}

// resetValues already writes each leaf, but before its later siblings are reset; the second pass
// writes them once the whole container is reset.
void FXQWizardChoosePage::loadValues() {
    for (FXQWizardBaseItem* container = root_item_; container; container = container->getNext()) {
        container->resetValues();
        container->writeValues();
    }
}

// The container descriptions stay, and only their links to the widgets and the body pointer are
// dropped.
void FXQWizardChoosePage::leavePage() {
    for (FXQWizardBaseItem* container = root_item_; container; container = container->getNext())
        container->forgetWidgets();
    body_ = nullptr;
}

// Covers the whole chain rather than the container that changed, so leaves elsewhere on the page
// are written as well.
void FXQWizardChoosePage::writeAll() {
    for (FXQWizardBaseItem* container = root_item_; container; container = container->getNext())
        container->writeValues();
}

// The target hears SEL_CHANGED before the value is read and its answer is ignored; SEL_COMMAND
// follows only after a successful read. If the target answers that with 0, the chain is not
// written again and the message counts as unhandled. The value already read is not taken back.
long FXQWizardChoosePage::onItemMessage(FXObject*, FXSelector selector, void* data) {
    const int32_t id = static_cast<int32_t>(fxselid(selector));
    FXQWizardBaseItem* container = findContainer(containerIndexOf(id));
    if (!container) return 0;
    notify(SEL_CHANGED, container);
    if (!container->readValue(itemValueOf(id), data)) return 0;
    if (!notify(SEL_COMMAND, container)) return 0;
    writeAll();
    return 1;
}

// Return on a radio would choose it: on a page Return means Next, which
// the shell gives the key to once the radio has taken it without a change.
long FXQWizardChoosePage::onItemKey(FXObject*, FXSelector selector, void* data) {
    // Any other key, and Enter on a leaf that is not a radio, returns 0 and is left to the widget.
    // The key release is handled like the press, so the radio sees neither half of an Enter
    // stroke.
    if (!is_enter_key(data)) return 0;
    const int32_t id = static_cast<int32_t>(fxselid(selector));
    FXQWizardBaseItem* container = findContainer(containerIndexOf(id));
    FXQWizardBaseSubitem* item = container ? container->findItem(itemValueOf(id)) : nullptr;
    return dynamic_cast<FXQWizardRadio*>(item) ? 1 : 0;
}

// Unlike the other notices this one passes the leaf, not the container, to the target. The result
// is 0 only if the leaf exists and the target answers 0; an unknown id gives 1.
long FXQWizardChoosePage::onItemUpdate(FXObject*, FXSelector selector, void*) {
    const int32_t id = static_cast<int32_t>(fxselid(selector));
    FXQWizardBaseItem* container = findContainer(containerIndexOf(id));
    if (!container) return 1;
    FXQWizardBaseSubitem* item = container->findItem(itemValueOf(id));
    if (item && !notify(SEL_UPDATE, item)) return 0;
    return 1;
}

// Here the target cannot veto: its answers are ignored, and the chain is written after every
// successful read. The result is 1 even when no container or leaf matches.
long FXQWizardChoosePage::onItemSelected(FXObject*, FXSelector selector, void* data) {
    const int32_t id = static_cast<int32_t>(fxselid(selector));
    FXQWizardBaseItem* container = findContainer(containerIndexOf(id));
    if (!container) return 1;
    notify(SEL_CHANGED, container);
    if (container->onItemSelected(itemValueOf(id), data)) {
        notify(SEL_SELECTED, container);
        writeAll();
    }
    return 1;
}

// Same sequence as onItemSelected, ending in SEL_DESELECTED.
long FXQWizardChoosePage::onItemDeselected(FXObject*, FXSelector selector, void* data) {
    const int32_t id = static_cast<int32_t>(fxselid(selector));
    FXQWizardBaseItem* container = findContainer(containerIndexOf(id));
    if (!container) return 1;
    notify(SEL_CHANGED, container);
    if (container->onItemDeselected(itemValueOf(id), data)) {
        notify(SEL_DESELECTED, container);
        writeAll();
    }
    return 1;
}

// Lets a sender reload a page already on show, with the same work as onCmdShown but an answer of
// 1.
long FXQWizardChoosePage::onCmdLoad(FXObject*, FXSelector, void*) {
    loadValues();
    return 1;
}
