// The icon list's group headers: clicks on their check boxes and expand
// buttons, group check marks that follow their items, item clicks on the
// check-mark column, and CATEGORY's single click that opens.
#include <memory>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "views/icon_list.h"

namespace {

// The values that a group's getCheckState and setCheckState exchange with the code below.
constexpr uint32_t kGroupUnchecked = 0;
constexpr uint32_t kGroupChecked = 1;
constexpr uint32_t kGroupPartly = 2;

}  // namespace

// Counts the checked children afresh and does not look at the state stored in the group. Two
// checked out of three give kGroupPartly; a child without a browser item counts as not checked.
uint32_t FXQIconList::groupCheckState(FXQIconGroup* group) {
    if (!group || !browser) return kGroupUnchecked;
    size_t checked = 0;
    const size_t count = group->getChildren().size();
    for (FXQTerminal* child : group->getChildren())
        if (const FXQBrowserItem* item = getBrowserItem(child); item && browser->isChecked(item)) ++checked;
    if (checked == count) return kGroupChecked;
    return checked ? kGroupPartly : kGroupUnchecked;
}

// Sets the group's mark and, with ICONLIST_CHECKS_FOLLOW_ITEMS, first the checks of its items.
void FXQIconList::setGroupChecks(FXQIconGroup* group, uint32_t state) {
    if (!group) return;
    if ((options_ & ICONLIST_CHECKS_FOLLOW_ITEMS) && browser) {
        // Copies of all items are made before the first one is marked, so the marking loop depends
        // neither on the group's child list nor on the list's own items while the browser works.
        std::vector<std::unique_ptr<FXQBrowserItem>> items;
        for (FXQTerminal* child : group->getChildren())
            if (const FXQBrowserItem* item = getBrowserItem(child)) items.push_back(item->copy());
        for (const auto& item : items) browser->markItem(LIST_CHECKED, item.get(), state == kGroupChecked, true);
    }
    // Comes last so that it overrides any state the group was given while its items were being
    // marked.
    group->setCheckState(state);
}

// Brings the stored mark in line with the items. A check on the group's own item outranks its
// children, and an unchanged state sends no message.
void FXQIconList::updateGroupCheck(FXQIconGroup* group) {
    if (!group) return;
    const FXQBrowserItem* own = group->getGroupItem();
    const uint32_t wanted = (own && browser && browser->isChecked(own)) ? kGroupChecked : groupCheckState(group);
    if (wanted == group->getCheckState()) return;
    if (wanted == kGroupChecked) {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_GROUP_SELECTED), group);
        return;
    }
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_GROUP_DESELECTED), group);
    // There is no message of its own for the partly checked state. When a full group of three
    // loses one check, the deselected message goes out first, and as its handler sets
    // kGroupUnchecked, the partly state has to be written after it.
    if (wanted == kGroupPartly) group->setCheckState(kGroupPartly);
}

// ---- messages

long FXQIconList::onCmdToggleGroupCheck(FXObject* sender, FXSelector selector, void* data) {
    if (!(options_ & ICONLIST_CHECKS_FOLLOW_ITEMS)) return FXQBrowserView::onCmdCheckGroup(sender, selector, data);
    auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(data));
    if (!group) return 0;
    const uint32_t old = group->getCheckState();
    // A partly checked group is cleared by the first click and fully checked by the second.
    const uint32_t now = old == kGroupUnchecked ? kGroupChecked : kGroupUnchecked;
    // The marks change before the message goes out, so its handler already sees the new state.
    setGroupChecks(group, now);
    const uint32_t id = now == kGroupChecked ? ID_GROUP_SELECTED : ID_GROUP_DESELECTED;
    // A list class that declines the change gets the old marks back.
    if (!dispatchMessage(this, fxsel(SEL_COMMAND, id), group)) setGroupChecks(group, old);
    return 1;
}

// After a change to one item its parent group's mark is worked out again; the repaint of the
// element is left to the base class in either case.
long FXQIconList::onCmdItemCheckChanged(FXObject* sender, FXSelector selector, void* data) {
    if (options_ & ICONLIST_CHECKS_FOLLOW_ITEMS) {
        auto* element = static_cast<FXQTerminal*>(data);
        if (auto* group = element ? dynamic_cast<FXQIconGroup*>(element->getParent()) : nullptr)
            updateGroupCheck(group);
    }
    return FXQBrowserView::onCmdRepaintElement(sender, selector, data);
}

// Answers 1 even for data that is no group; in onCmdToggleGroupCheck a nonzero answer means that
// the new marks stay.
long FXQIconList::onCmdGroupChecked(FXObject*, FXSelector, void* data) {
    if (auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(data)))
        group->setCheckState(kGroupChecked);
    return 1;
}

long FXQIconList::onCmdGroupUnchecked(FXObject*, FXSelector, void* data) {
    if (auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(data)))
        group->setCheckState(kGroupUnchecked);
    return 1;
}

// In DETAILS a click within the check-mark column toggles the item's check and goes no further;
// other clicks take the base class's path.
long FXQIconList::onCmdListItemClicked(FXObject* sender, FXSelector selector, void* data) {
    const auto* item = static_cast<const FXQBrowserItem*>(data);
    if (item && browser && viewStyle == ICONSTYLE_DETAILS && (flags_ & FLAG_ENABLED) && isItemEnabled(item)) {
        const int32_t index = header->findColumn(column::kCheckColumn);
        if (index >= 0 && !header->isColumnHidden(index)) {
            // The scroll position is zero or negative, so subtracting it turns the press into a
            // place in the content: a press at 30 with pos_x_ at -100 is content x 130.
            const int32_t x = pressPoint.x - pos_x_;
            const int32_t offset = columnOffset(column::kCheckColumn);
            // The right edge belongs to the next column: with offset 0 and width 20, x 19 hits and
            // x 20 does not.
            if (x >= offset && x < offset + columnWidth(column::kCheckColumn)) {
                // The browser works on a copy, so the toggle does not rely on the item behind data
                // staying alive.
                std::unique_ptr<FXQBrowserItem> copy = item->copy();
                browser->toggleCheck(copy.get(), getApp()->getEvent().state, true);
                return 1;
            }
        }
    }
    return FXQBrowserView::onCmdItemClicked(sender, selector, data);
}

// Sorts a click on a group header by the part that was hit. A check box or expander whose option
// is off counts as plain header and goes to the base class.
long FXQIconList::onCmdListGroupClicked(FXObject* sender, FXSelector selector, void* data) {
    auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(data));
    if (!group) return FXQBrowserView::onCmdGroupClicked(sender, selector, data);
    // fromViewPoint rewrites its argument, so it gets a copy and pressPoint keeps the list's
    // coordinates.
    FXPoint point = pressPoint;
    group->fromViewPoint(point);
    switch (group->hitPart(point)) {
        case FXQIconGroup::kPartCheck:
            if (options_ & ICONLIST_GROUP_CHECKS)
                return dispatchMessage(this, fxsel(SEL_COMMAND, ID_CHECK_GROUP), group);
            break;
        case FXQIconGroup::kPartExpander:
            if (options_ & ICONLIST_GROUP_EXPANDERS) {
                // The focus is taken off during the toggle and put back after it. The item is
                // copied because the list's own focus item may not outlast setFocusItem(nullptr);
                // with no focus before, none is set afterwards.
                std::unique_ptr<FXQBrowserItem> focused =
                    getFocusBrowserItem() ? getFocusBrowserItem()->copy() : nullptr;
                setFocusItem(nullptr);
                dispatchMessage(this, fxsel(SEL_COMMAND, ID_TOGGLE_EXPAND), group);
                setFocusItem(focused.get());
                return 1;
            }
            break;
        default:
            break;
    }
    return FXQBrowserView::onCmdGroupClicked(sender, selector, data);
}

long FXQIconList::onCmdToggleExpand(FXObject*, FXSelector, void* data) {
    auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(data));
    if (!group) return 0;
    // State 1 is the collapsed one, in which listLineStops passes over the group's items.
    group->setExpandState(group->getExpandState() == 0 ? 1 : 0, true);
    return 1;
}

// In CATEGORY the answer to the double-click message is the answer to the click, and the base
// class does not see it.
long FXQIconList::onListClicked(FXObject* sender, FXSelector selector, void* data) {
    // In CATEGORY a single click opens.
    if (viewStyle == ICONSTYLE_CATEGORY) return dispatchMessage(this, fxsel(SEL_DOUBLECLICKED, 0), data);
    return FXQBrowserView::onClicked(sender, selector, data);
}
