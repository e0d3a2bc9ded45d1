/*
 * Shows details of a browser's current item in a panel that follows the browser. Once created, the
 * panel registers as an observer, and the change flags it collects reach refresh(), which chooses
 * a factory, builds the preview child when needed and hands it a copy of the item, at once or
 * after a delay. The simple preview shows the item's name, icon and tip text and passes link
 * commands to its target. A pending timer is removed before each refresh and before the panel goes
 * away.
 */
#include "views/preview.h"

#include <iterator>

#include "appframe/text_view.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "views/browser.h"
#include "views/browser_item.h"
#include "views/document.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"

namespace {

// Window flags a preview takes over from a parent that has them.
constexpr uint32_t kPreviewInherited = 0x4000040;

const FXMapEntry kSimplePreviewMap[] = {
    fxMapRow(SEL_COMMAND, FXQSimplePreview::ID_TEXT_LINK, &FXQSimplePreview::onLinkCommand),
};

const FXMapEntry kPreviewPanelMap[] = {
    fxMapRow(SEL_TIMEOUT, FXQPreviewPanel::ID_PREVIEW_TIMER, &FXQPreviewPanel::onPreviewTimer),
    fxMapRow(SEL_COMMAND, FXQPreviewPanel::ID_PARENT_SHOWN, &FXQPreviewPanel::onParentShown),
};

}  // namespace

// ---- FXQPreview

FX_ABSTRACT_CLASS_RECORD(FXQPreview, FXPacker, nullptr, 0)

FXQPreview::FXQPreview() { flags_ &= ~FLAG_SHOWN; }

FXQPreview::FXQPreview(FXWindow* parent, FXQBrowser* browser, uint32_t options)
    : FXPacker(parent, options, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4), browser(browser) {
    // A preview starts hidden, and is shown by the panel or by setItem() once there is something
    // to show.
    flags_ &= ~FLAG_SHOWN;
    if (parent) {
        // FLAG_CHILDLOOKUP on the parent alone decides whether the whole kPreviewInherited set is
        // taken over.
        if (parent->getFlags() & FLAG_CHILDLOOKUP) flags_ |= kPreviewInherited;
        setBackColor(parent->getBackColor());
    }
}

// ---- FXQSimplePreview

FX_CLASS_RECORD(FXQSimplePreview, FXQPreview, kSimplePreviewMap, std::size(kSimplePreviewMap))

FXQSimplePreview::FXQSimplePreview(FXWindow* parent, FXQBrowser* browser, uint32_t options)
    : FXQPreview(parent, browser, options) {}

// Has the Factory signature, so the panel can keep its address and compare it later to see whether
// another kind of preview is wanted.
FXWindow* FXQSimplePreview::make(FXComposite* parent, FXQBrowser* browser) {
    auto* preview = new FXQSimplePreview(parent, browser, 0x400);
    preview->build();
    return preview;
}

void FXQSimplePreview::build() {
    auto* row = new FXHorizontalFrame(this, 0x400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    iconLabel = new FXLabel(row, FXWString(), nullptr, 0x128000, 0, 0, 0, 0, 2, 2, 2, 2);
    nameLabel = new FXLabel(row, FXWString(), nullptr, 0x8420, 0, 0, 0, 0, 2, 2, 2, 2);
    if (getApp()->getBoldFont()) nameLabel->setFont(getApp()->getBoldFont());
    // The text view reports links to this preview, which passes them on in onLinkCommand().
    textView = new FXQTextView(this, this, ID_TEXT_LINK, 0x100400);
}

// A null item hides the preview. The panel frees its copy of the item soon after the call, so an
// implementation must not keep the pointer.
void FXQSimplePreview::setItem(const FXQBrowserItem* item) {
    if (!item) {
        hide();
        return;
    }
    show();
    if (!browser) return;
    if (nameLabel) nameLabel->setText(browser->getText(item));
    if (iconLabel) iconLabel->setIcon(browser->getIcon(item, 1));
    if (textView) textView->setText(browser->getTipText(item));
}

// The target sees this preview as the sender, with the selector that makePreview() took from the
// panel. The result is 0 whether or not a target was there.
long FXQSimplePreview::onLinkCommand(FXObject*, FXSelector, void* data) {
    if (getTarget()) getTarget()->dispatchMessage(this, fxsel(SEL_COMMAND, getSelector()), data);
    return 0;
}

// ---- FXQPreviewPanel

FX_CLASS_RECORD(FXQPreviewPanel, FXComposite, kPreviewPanelMap, std::size(kPreviewPanelMap))

FXQPreviewPanel::FXQPreviewPanel() { flags_ |= FLAG_SHOWN | FLAG_DEFERRED; }

FXQPreviewPanel::FXQPreviewPanel(FXWindow* parent, FXQBrowser* browser, uint32_t options, int32_t x, int32_t y,
                                 int32_t w, int32_t h)
    : FXComposite(parent, options, x, y, w, h), browser(browser) {
    // Collected change flags reach sendUpdate in the update pass.
    flags_ |= FLAG_SHOWN | FLAG_DEFERRED;
    if (parent) {
        setBackColor(parent->getBackColor());
        if (options & PREVIEWPANEL_HIDE_PARENT) parent->hide();
    }
}

FXQPreviewPanel::~FXQPreviewPanel() {
    removeTimer();
    // Only a created panel has registered with the browser, so created() keeps adding and removing
    // the observer in pairs.
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
    preview = nullptr;  // deleted with the other children
}

void FXQPreviewPanel::create() {
    const bool first = !created();
    if (first && browser) browser->dispatchMessage(this, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    FXComposite::create();
    // All flags set includes BROWSER_REBUILD, so the first item appears without the delay.
    if (first) refresh(~0u);
}

void FXQPreviewPanel::destroy() {
    removeTimer();
    // Has to come before FXComposite::destroy(), after which created() no longer tells that the
    // panel was registered.
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
    FXComposite::destroy();
}

void FXQPreviewPanel::layout() {
    if (preview) preview->position(0, 0, width_, height_);
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXQPreviewPanel::getDefaultWidth() { return preview ? preview->getDefaultWidth() : 0; }

int32_t FXQPreviewPanel::getDefaultHeight(int32_t width) {
    return preview ? preview->getDefaultHeight(width) : 0;
}

void FXQPreviewPanel::sendUpdate(uint32_t mask) { refresh(mask); }

void FXQPreviewPanel::removeTimer() {
    if (timer) getApp()->removeTimeout(timer);
    timer = nullptr;
}

// The member is cleared before the old preview is destroyed and deleted, so code that reaches the
// panel meanwhile finds no preview instead of one on its way out.
void FXQPreviewPanel::dropPreview() {
    if (!preview) return;
    FXQPreview* old = preview;
    preview = nullptr;
    old->destroy();
    delete old;
}

void FXQPreviewPanel::makePreview(Factory made_by) {
    factory = made_by;
    dropPreview();
    // A window that is not an FXQPreview leaves preview null, and the panel then has no preview to
    // show.
    preview = dynamic_cast<FXQPreview*>(made_by(this, browser));
    if (!preview) return;
    if (getTarget()) {
        preview->setTarget(getTarget());
        preview->setSelector(getSelector());
    }
    // Before the panel itself is created this is left to FXComposite::create(), which creates the
    // children.
    if (created()) preview->create();
    preview->show();
    recalc();
}

// Hands out a copy, so the preview does not depend on how long the browser keeps its own item. The
// result is null without a browser or a current item.
std::unique_ptr<FXQBrowserItem> FXQPreviewPanel::getItem() {
    const FXQBrowserItem* current = browser ? browser->getCurrentItem() : nullptr;
    return current ? std::unique_ptr<FXQBrowserItem>(current->clone()) : nullptr;
}

// Besides choosing, this shows or hides the parent when PREVIEWPANEL_HIDE_PARENT is set, so it is
// not a mere query.
FXQPreviewPanel::Factory FXQPreviewPanel::factoryFor(const FXQBrowserItem* item) {
    if (getOptions() & PREVIEWPANEL_HIDE_PARENT) {
        if (FXWindow* parent = getParent()) {
            if (item) {
                parent->show();
            } else {
                parent->hide();
            }
        }
    }
    return item ? &FXQSimplePreview::make : nullptr;
}

void FXQPreviewPanel::refresh(uint32_t flags) {
    // Each change cancels a display still waiting. With a delay of 300 and three quick moves
    // through the browser, only the third item is shown.
    removeTimer();
    std::unique_ptr<FXQBrowserItem> item = getItem();
    if (!item) {
        dropPreview();
        factory = nullptr;
    } else {
        Factory wanted = factoryFor(item.get());
        if (wanted && (!preview || wanted != factory)) makePreview(wanted);
        if (preview && (flags & (BROWSER_REBUILD | BROWSER_CURRENT_CHANGED | BROWSER_CURRENT_RELOAD))) {
            if (delay == 0 || (flags & BROWSER_REBUILD)) {
                // On a reload the old contents are dismissed first, so the preview does not take
                // the same item for one it already shows.
                if (flags & BROWSER_CURRENT_RELOAD) preview->setItem(nullptr);
                preview->setItem(item.get());
            } else {
                // The copy made above is not kept for the timer; onPreviewTimer() fetches whatever
                // item is current by then.
                timer = getApp()->addTimeout(delay, this, ID_PREVIEW_TIMER);
            }
        }
    }
    if (preview) {
        show();
        if (created()) preview->create();
    } else if ((getOptions() & PREVIEWPANEL_HIDE_PARENT) && getParent()) {
        getParent()->hide();
    }
}

long FXQPreviewPanel::onPreviewTimer(FXObject*, FXSelector, void*) {
    // The timeout has fired and its handle is spent, so removeTimer() must not find it. The
    // current item may have gone during the wait, hence the checks that follow.
    timer = nullptr;
    if (!preview || !browser || !browser->getCurrentItem()) return 0;
    getApp()->beginWaitCursor();
    std::unique_ptr<FXQBrowserItem> item = getItem();
    preview->setItem(item.get());
    if (created()) preview->create();
    preview->show();
    getApp()->endWaitCursor();
    return 0;
}

long FXQPreviewPanel::onParentShown(FXObject* sender, FXSelector selector, void* data) {
    // A panel that itself shows and hides its parent does not react to the parent being shown.
    if (getOptions() & PREVIEWPANEL_HIDE_PARENT) return 0;
    return FXComposite::onDefault(sender, selector, data);
}
