#pragma once
// The description of one object a browser shows. Items are values: whoever
// keeps one keeps its own Clone, and items are compared with Equals, never
// by address.
#include <memory>

#include "runtime/string.h"

namespace Processor {

class BrowserItem {
public:
    virtual ~BrowserItem() = default;

    // 1 when other denotes the same object.
    virtual int Compare(const BrowserItem& other) const = 0;
    virtual bool Equals(const BrowserItem& other) const { return Compare(other) == 1; }
    virtual std::unique_ptr<BrowserItem> Clone() const = 0;
    // The item's path, when it has one.
    virtual bool GetPath(String& path) const
    {
        (void)path;
        return false;
    }
};

}  // namespace Processor
