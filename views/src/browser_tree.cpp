// Walking the tree: iterators, the sub-browser registry and the finders.
#include <set>
#include <string>
#include <vector>

#include "views/browser.h"
#include "views/browser_iterator.h"

// A null item stands for the root. If another browser is responsible for the start item, it makes
// the iterator; otherwise the own children are listed together with the registry. Bit 0 of flags
// places the iterator on its first child; an empty folder then gives an iterator that is not
// valid, whereas null means that the folder could not be listed.
std::unique_ptr<FXQBrowserIterator> FXQBrowser::createIterator(const FXQBrowserItem* item, uint32_t flags) {
    const FXQBrowserItem* start = item ? item : rootItem.get();
    if (!start || !isValid(start)) return nullptr;
    if (FXQBrowser* other = delegateFor(start)) return other->createIterator(start, flags);
    std::unique_ptr<FXQBrowserIterator> children = makeIterator(start, &subBrowsers, flags);
    if (!children) {
        // Invalid until the next rebuild delivery.
        lists_[LIST_INVALID]->add(start, false);
        return nullptr;
    }
    if (flags & 1) children->first();
    return children;
}

// Depth first, each child before its own children. False from the function ends the whole walk,
// passed up through every level, while a folder without an iterator counts as finished. The child
// belongs to the iterator, so a function that wants to keep it must copy it.
bool FXQBrowser::forEachItem(const ItemFunction& function, const FXQBrowserItem* start, bool recursive) {
    std::unique_ptr<FXQBrowserIterator> children = createIterator(start, 1);
    if (!children) return true;
    for (; children->isValid(); children->next()) {
        FXQBrowserItem* child = children->current();
        if (!child) continue;
        if (!function(child)) return false;
        if (recursive && child->isContainer() && !forEachItem(function, child, true)) return false;
    }
    return true;
}

bool FXQBrowser::forEachItem(FXObject* object, ItemVisitor visitor, void* data, const FXQBrowserItem* start,
                             bool recursive) {
    if (!object || !visitor) return true;
    return forEachItem([&](FXQBrowserItem* item) { return (object->*visitor)(item, data); }, start, recursive);
}

uint32_t FXQBrowser::registerSubBrowser(const FXQBrowserItem* parent, const FXQBrowserItem* mount,
                                        FXQBrowser* browser, uint32_t flags) {
    if (!parent || !mount) return 0;
    // Numbers start at 1, since 0 reports failure here and marks an item without a registration.
    // With two entries stored the next one gets 3.
    const uint32_t number = static_cast<uint32_t>(subBrowsers.size()) + 1;
    registration entry;
    entry.parent = parent->copy();
    entry.mount = mount->copy();
    // The stored mount carries its own number, by which findRegistration can reach the entry
    // directly.
    entry.mount->registration = number;
    entry.browser = browser ? browser : this;
    entry.flags = flags;
    subBrowsers[number] = std::move(entry);
    return number;
}

const FXQBrowser::registration* FXQBrowser::findRegistration(const FXQBrowserItem* item) const {
    if (!item) return nullptr;
    // A number on the item decides alone: if its entry is not in the registry, there is no second
    // try by relation.
    if (item->registration != 0) {
        auto found = subBrowsers.find(item->registration);
        return found == subBrowsers.end() ? nullptr : &found->second;
    }
    return findRegistrationOf(item);
}

const FXQBrowser::registration* FXQBrowser::findRegistrationOf(const FXQBrowserItem* item) const {
    if (!item) return nullptr;
    // Any relation other than RELATION_NONE counts, not just equality, and the first match wins.
    for (const auto& [number, entry] : subBrowsers)
        if (entry.mount->relation(item) != FXQBrowserItem::RELATION_NONE) return &entry;
    return nullptr;
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::askFinder(FXQBrowser* browser, const FXQBrowserItem* item,
                                                      const char16_t* key, bool by_path) {
    if (by_path) {
        // The finder may move this local pointer; where it stops is not passed back.
        const char16_t* cursor = key;
        return browser->openPathFolder(item, &cursor);
    }
    // The name is handed over as a copy of its own.
    const std::u16string name(key);
    return browser->openChildFolder(item, name.c_str());
}

// Asks the own tree first, then the sub-browsers. A search that began below an item and found
// nothing runs once more from the root; from_root is then true, so it cannot repeat again.
std::unique_ptr<FXQBrowserItem> FXQBrowser::searchItem(const FXQBrowserItem* item, const char16_t* key, bool by_path,
                                                       bool from_root) {
    std::unique_ptr<FXQBrowserItem> found;
    if (from_root) {
        if (rootItem) found = askFinder(this, rootItem.get(), key, by_path);
    } else if (item && rootItem && rootItem->relation(item) != FXQBrowserItem::RELATION_NONE) {
        found = askFinder(this, item, key, by_path);
    }
    if (!found) {
        // The registry can change under a finder: walk a list of numbers.
        std::vector<uint32_t> numbers;
        for (const auto& [number, entry] : subBrowsers) numbers.push_back(number);
        for (uint32_t number : numbers) {
            auto entry = subBrowsers.find(number);
            if (entry == subBrowsers.end() || !entry->second.browser) continue;
            const registration& record = entry->second;
            // Copied because the finder may change the registry while it still uses the mount.
            const std::unique_ptr<FXQBrowserItem> mount = record.mount->copy();
            if (from_root)
                found = askFinder(record.browser, mount.get(), key, by_path);
            else if (item && mount->relation(item) != FXQBrowserItem::RELATION_NONE)
                found = askFinder(record.browser, item, key, by_path);
            if (found) {
                // The result takes over the mount's number, which findRegistration looks at before
                // it compares relations.
                found->registration = mount->registration;
                break;
            }
        }
    }
    if (!found && !from_root) return searchItem(item, key, by_path, true);
    return found;
}

// A null or unrelated item does not make the search fail: searchItem then goes on to its pass from
// the root. The same holds for findItemByName.
std::unique_ptr<FXQBrowserItem> FXQBrowser::findItem(const FXQBrowserItem* item, const char16_t* path) {
    if (!path) return nullptr;
    return searchItem(item, path, true, false);
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::findItemByName(const FXQBrowserItem* item, const char16_t* name) {
    if (!name) return nullptr;
    return searchItem(item, name, false, false);
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::findChildItem(const FXQBrowserItem* item, const char16_t* name) {
    FXQBrowser* browser = this;
    // A chain of registrations that comes back to a browser ends there.
    std::set<FXQBrowser*> visited{browser};
    // Follows the delegates to the last browser and asks that one. If A delegates to B and B back
    // to A, the second insert of A fails and B is asked.
    while (FXQBrowser* next = browser->delegateFor(item)) {
        if (!visited.insert(next).second) break;
        browser = next;
    }
    return browser->getChildItem(item, name);
}
