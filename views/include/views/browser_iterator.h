#pragma once
// The base of the concrete browsers' iterators. The children of a parent
// are, in order: the concrete iterator's own children, then the registry's
// entries under the same parent in number order: a mount item for an
// ordinary entry, or the mount item's children (listed by the entry's
// browser) for a splicing one.
//
// A concrete iterator implements first and isPositionValid and, while its
// own position is valid, makes its items in makeCurrentItem. Its first
// positions itself and calls FXQBrowserIterator::next when it has no child
// of its own; its next advances its own position and then calls
// FXQBrowserIterator::next, which goes on into the registry once the own
// children are done.
#include <memory>
#include <optional>

#include "views/browser.h"

class FXQBrowserIterator : public FXQBrowser::iterator {
public:
    // Keeps a copy of the parent whose children are listed.
    FXQBrowserIterator(const FXQBrowserItem* parent, const FXQBrowser::registry* entries);
    ~FXQBrowserIterator() override;

    void next() override;
    bool isValid() override;
    // Positions on the first child; false when the listing failed.
    virtual bool first() = 0;
    // The child at the position, owned by the iterator (made on demand).
    virtual FXQBrowserItem* current();
    virtual FXQBrowserItem* currentRef();
    FXQBrowserItem* currentItem() { return current(); }
    FXQBrowserItem* currentItemRef() { return currentRef(); }
    // A new item for the position: here the mount item of the registry
    // entry the iterator stands on, or none.
    virtual std::unique_ptr<FXQBrowserItem> makeCurrentItem();
    // Whether the concrete iterator's own position is on an item.
    virtual bool isPositionValid() = 0;
    // Why the parent's children could not be listed, in the concrete
    // browser's own codes; 0 when nothing failed.
    virtual int32_t listingError() const { return 0; }

    const FXQBrowserItem* getParent() const { return parent_.get(); }

private:
    bool onRegistryEntry() const;

    std::unique_ptr<FXQBrowserItem> parent_;
    const FXQBrowser::registry* entries_;
    std::optional<FXQBrowser::registry::const_iterator> position_;
    std::unique_ptr<FXQBrowserItem> current_;
    std::unique_ptr<FXQBrowserIterator> spliced_;
};
