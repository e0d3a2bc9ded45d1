/*
 * Offers a file browser's filters in a combo box and passes the user's choice back to the browser.
 * The box registers with the browser as an observer on its first create and withdraws on destroy
 * or destruction. sendUpdate hands a change mask to refresh, which rebuilds the items and selects
 * the browser's current filter.
 */
#include "views/file_name_filter.h"

#include <iterator>

#include "toolkit/message_types.h"
#include "views/browser.h"
#include "views/document.h"
#include "views/file_browser.h"

namespace {

const FXMapEntry kFileNameFilterMap[] = {
    fxMapRow(SEL_COMMAND, 0, &FXQFileNameFilter::onChoice),
};

}  // namespace

FX_CLASS_RECORD(FXQFileNameFilter, FXComboBox, kFileNameFilterMap, std::size(kFileNameFilterMap))

FXQFileNameFilter::FXQFileNameFilter(FXWindow* parent, FXQFileBrowser* browser, uint32_t options, int32_t x,
                                     int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                                     int32_t padtop, int32_t padbottom)
    : FXComboBox(parent, 0, 0, nullptr, 0, options, x, y, w, h, padleft, padright, padtop, padbottom),
      browser(browser) {
    flags_ |= FLAG_DEFERRED;
}

FXQFileNameFilter::~FXQFileNameFilter() {
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
}

void FXQFileNameFilter::create() {
    // Read before the base create changes the state, so a repeated create neither registers twice
    // nor refills the list.
    const bool first = !created();
    if (first && browser) browser->dispatchMessage(this, fxsel(SEL_ADD_OBSERVER, 0), nullptr);
    FXComboBox::create();
    if (first) refresh(BROWSER_ENABLED_CHANGED);
}

void FXQFileNameFilter::destroy() {
    if (created() && browser) browser->dispatchMessage(this, fxsel(SEL_REMOVE_OBSERVER, 0), nullptr);
    FXComboBox::destroy();
}

void FXQFileNameFilter::sendUpdate(uint32_t mask) { refresh(mask); }

void FXQFileNameFilter::refresh(uint32_t mask) {
    if (!(mask & BROWSER_ENABLED_CHANGED) || !browser) return;
    clearItems();
    const std::vector<FXQFileBrowser::filter> filters = browser->getFilters();
    for (const FXQFileBrowser::filter& record : filters) appendItem(record.caption);
    const int32_t current = browser->getCurrentFilterIndex();
    // With three filters, indices 0 to 2 are selected; -1 or 3 is skipped.
    if (current >= 0 && current < getNumItems()) setCurrentItem(current);
    setNumVisible(getNumItems());
}

long FXQFileNameFilter::onChoice(FXObject* sender, FXSelector selector, void* data) {
    // refresh appends the filters in order, so an item's position is its filter index.
    if (browser) browser->setCurrentFilter(getCurrentItem());
    return FXComboBox::onCommand(sender, selector, data);
}
