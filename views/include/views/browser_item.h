#pragma once
// One item of a browser's tree. Items are values: whoever stores one
// stores its own copy made with clone and deletes it, and items are
// compared with equals or relation, never by address.
#include <cstdint>
#include <memory>

#include "toolkit/object.h"
#include "toolkit/wstring.h"

class FXQBrowserItem : public FXObject {
    FX_OBJECT_CLASS(FXQBrowserItem)

public:
    // Answers of relation.
    enum : uint32_t { RELATION_NONE = 0, RELATION_SAME = 1, RELATION_CONTAINS = 2 };

    FXQBrowserItem() = default;
    FXQBrowserItem(const FXQBrowserItem& other) = default;
    ~FXQBrowserItem() override;

    virtual FXWString getName() const;
    virtual FXWString getPath() const;
    virtual uint32_t getKind() const;
    // 0 unrelated, 1 the same object, 2 this item contains the other.
    virtual uint32_t relation(const FXQBrowserItem* other) const;
    virtual bool equals(const FXQBrowserItem* other) const;
    // A new copy of the same class, registration and word included.
    virtual FXQBrowserItem* clone() const;
    virtual bool isContainer() const;
    virtual bool isSeparator() const;
    virtual bool isVolumeRoot() const;
    // Reads the item's properties (views call it before showing the item).
    using FXObject::load;
    virtual void load();
    // Drops cached properties so that they are read again.
    virtual void refresh();
    // The item standing for this item's group in a view; owned by the item.
    virtual const FXQBrowserItem* getGroupItem() const;

    // clone as an owning pointer.
    std::unique_ptr<FXQBrowserItem> copy() const { return std::unique_ptr<FXQBrowserItem>(clone()); }

    // The sub-browser registration the item came from; 0 for the browser's
    // own items.
    uint32_t registration = 0;
    // Kept for the concrete browser and the views (a sort key, a row's data).
    uint32_t itemWord = 0;
};
