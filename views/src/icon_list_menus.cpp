// The icon list's view menu, its sort menu and pop-up, the radio marks of
// the style and sort commands, mark all, unmark all and refresh.
#include <memory>
#include <vector>

#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"
#include "views/choose_details_dialog.h"
#include "views/icon_list.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"
#include "widgets/menu_separator.h"

namespace {

constexpr uint32_t kMenuCommandOptions = MENU_SINGLE_LINE;
constexpr uint32_t kMenuCascadeOptions = MENU_OWNS_PANE | MENU_SINGLE_LINE;
// Sortable and offered in the sort menu.
constexpr uint32_t kSortMenuMask = FXQColumn::kSortable | FXQColumn::kNoSortMenu;
constexpr uint32_t kAllChanges = 0xFFFFFFFF;

FXWString styleCommandText(uint32_t style) {
    switch (style) {
        case ICONSTYLE_LIST:
            return FXWString(Processor::message_text(1020));
        case ICONSTYLE_DETAILS:
            return FXWString(Processor::message_text(1018));
        case ICONSTYLE_ICONS:
            return FXWString(Processor::message_text(1019));
        default:
            return FXWString(Processor::message_text(1022));
    }
}

}  // namespace

// For an item the browser fills the menu, and its answer is passed on. Without one this builds the
// list's own menu; sections that have nothing to offer are left out, while refresh is there in any
// case.
bool FXQIconList::fillActionMenu(FXMenuPane* pane, const FXQBrowserItem* item, uint32_t kind) {
    if (item) return browser ? browser->fillActionMenu(pane, item) : false;
    if (!pane) return false;
    if (styles.size() > 1) {
        FXMenuPane* stylePane = pane;
        if (kind & kStylesInCascade) {
            // Owned by the menu it opens from: a pane raises its owner's
            // shell first, and the list's shell would cover the menu.
            stylePane = new FXMenuPane(pane);
            new FXMenuCascade(pane, FXWString(Processor::message_text(8)), nullptr, stylePane, kMenuCascadeOptions);
        }
        // The style travels in the message id: onCmdViewStyle() and onUpdViewStyle() subtract
        // ID_HEADER to get it back.
        for (uint32_t style : styles)
            new FXMenuCommand(stylePane, styleCommandText(style), nullptr, this, ID_HEADER + style,
                              kMenuCommandOptions);
        new FXMenuSeparator(pane);
    }
    // Whether any column can be offered is known only after filling, so the pane is made first. An
    // empty one is deleted; otherwise MENU_OWNS_PANE hands it to the cascade.
    auto* sortPane = new FXMenuPane(pane);
    if (fillColumnMenu(sortPane) && sortPane->getFirst())
        new FXMenuCascade(pane, FXWString(Processor::message_text(1016)), nullptr, sortPane, kMenuCascadeOptions);
    else
        delete sortPane;
    bool detailsOffered = false;
    for (uint32_t style : styles) detailsOffered |= style == ICONSTYLE_DETAILS;
    if (header && detailsOffered)
        new FXMenuCommand(pane, FXWString(Processor::message_text(1017)), nullptr, this, ID_CHOOSE_DETAILS,
                          kMenuCommandOptions);
    new FXMenuCommand(pane, FXWString(Processor::message_text(1021)), nullptr, this, ID_REFRESH,
                      kMenuCommandOptions);
    return true;
}

// True means the header was walked, not that a command was added, so callers also check
// getFirst().
bool FXQIconList::fillColumnMenu(FXMenuPane* pane) {
    if (!pane || !header) return false;
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        const column* record = header->getColumn(i);
        // Both bits are tested at once: a column with kSortable alone passes, one with kNoSortMenu
        // as well does not.
        if ((record->flags & kSortMenuMask) != FXQColumn::kSortable) continue;
        // Carries the column's id rather than its index; onCmdSortColumn() looks the index up
        // again with findColumn(), so the command doesn't depend on the column order.
        new FXMenuCommand(pane, record->caption, nullptr, this, static_cast<uint32_t>(record->id) + ID_SORT_FIRST,
                          kMenuCommandOptions);
    }
    return true;
}

// ---- commands

long FXQIconList::onUpdViewStyle(FXObject* sender, FXSelector selector, void*) {
    const uint32_t style = fxselid(selector) - ID_HEADER;
    // The mark is set by sending a command back to the widget that asked, so the radio follows
    // viewStyle however it was changed.
    if (sender)
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, style == viewStyle ? ID_CHECK_RADIO : ID_UNCHECK_RADIO),
                                nullptr);
    return 1;
}

long FXQIconList::onCmdViewStyle(FXObject*, FXSelector selector, void*) {
    setViewStyle(fxselid(selector) - ID_HEADER, true);
    return 1;
}

long FXQIconList::onUpdSortColumn(FXObject* sender, FXSelector selector, void*) {
    const uint32_t id = fxselid(selector) - ID_SORT_FIRST;
    if (sender)
        sender->dispatchMessage(this, fxsel(SEL_COMMAND, id == sortKey ? ID_CHECK_RADIO : ID_UNCHECK_RADIO),
                                nullptr);
    return 1;
}

long FXQIconList::onCmdSortColumn(FXObject*, FXSelector selector, void*) {
    const int32_t id = static_cast<int32_t>(fxselid(selector) - ID_SORT_FIRST);
    const int32_t index = header ? header->findColumn(id) : -1;
    if (index >= 0 && (header->getColumn(index)->flags & FXQColumn::kSortable))
        sortByColumn(header->getColumn(index));
    return 1;
}

// The menu stays in sortMenu after this returns, since it is still up then; the old one is
// destroyed and deleted when the next is asked for. Where no column can be listed, 0 is returned
// and nothing pops up.
long FXQIconList::onCmdSortPopup(FXObject* sender, FXSelector, void*) {
    if (sortMenu) {
        sortMenu->destroy();
        delete sortMenu;
    }
    sortMenu = new FXMenuPane(this);
    if (!fillColumnMenu(sortMenu) || !sortMenu->getFirst()) return 0;
    sortMenu->create();
    FXPoint at{0, 0};
    if (auto* window = dynamic_cast<FXWindow*>(sender)) {
        // The point is the sender's lower left corner in its own coordinates; localToRoot() turns
        // it into root coordinates, so the menu drops down below a button.
        at = FXPoint{0, static_cast<int16_t>(window->getHeight())};
        window->localToRoot(at);
    }
    sortMenu->popup(nullptr, at.x, at.y);
    return 1;
}

long FXQIconList::onCmdChooseDetails(FXObject*, FXSelector, void*) {
    if (!header) return 0;
    FXWindow* shell = getShell();
    auto dialog = std::make_unique<FXQChooseDetailsDialog>(shell ? shell : this, header);
    dialog->execute(PLACEMENT_OWNER);
    return 0;
}

long FXQIconList::onCmdRefresh(FXObject*, FXSelector, void*) {
    if (browser) browser->invalidate(kAllChanges);
    return 1;
}

// The items are copied before the first is marked, so neither the iterator nor the elements have
// to survive whatever markItem() leads to in the list. Elements that are disabled or have no item
// are skipped. getClickChecks() decides whether checks or the selection are set.
long FXQIconList::onCmdMarkAll(FXObject*, FXSelector, void*) {
    if (!browser) return 1;
    const uint32_t list = browser->getClickChecks() ? LIST_CHECKED : LIST_SELECTED;
    std::vector<std::unique_ptr<FXQBrowserItem>> items;
    for (iterator it = begin(); !it.isEnd(); next(it))
        if (isElementEnabled(it.element()) && it.element()->getBrowserItem())
            items.push_back(it.element()->getBrowserItem()->copy());
    for (const auto& item : items) browser->markItem(list, item.get(), true, true);
    return 1;
}

// Disabled elements are not skipped here, so a mark on an element that was disabled afterwards can
// still be taken away.
long FXQIconList::onCmdUnmarkAll(FXObject*, FXSelector, void*) {
    if (!browser) return 1;
    const uint32_t list = browser->getClickChecks() ? LIST_CHECKED : LIST_SELECTED;
    std::vector<std::unique_ptr<FXQBrowserItem>> items;
    for (iterator it = begin(); !it.isEnd(); next(it))
        if (it.element()->getBrowserItem()) items.push_back(it.element()->getBrowserItem()->copy());
    for (const auto& item : items) browser->markItem(list, item.get(), false, true);
    return 1;
}

// Answering 1 reports the update as handled while the sender's state stays as it is.
long FXQIconList::onUpdMark(FXObject*, FXSelector, void*) { return 1; }
