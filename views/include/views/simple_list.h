#pragma once
// An icon list that needs no browser tree of its own making: it keeps a
// plain browser for itself, always shows DETAILS, and its owner describes
// the columns and appends numbered rows one by one. The owner hears the
// browser's changes (selected, checked, enabled) under its own selector.
#include <cstdint>
#include <memory>

#include "views/icon_list.h"

// A row of a simple list: rows are equal only when their numbers are.
class FXQSimpleBrowserItem : public FXQBrowserItem {
public:
    explicit FXQSimpleBrowserItem(uint32_t number = 0) : number(number) {}
    ~FXQSimpleBrowserItem() override;

    uint32_t relation(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;

    // The row's running number, 1 for the first row appended.
    uint32_t number = 0;
};

// The simple list's own browser, made before the list and released after
// the list has left it.
class FXQSimpleListBrowser {
protected:
    explicit FXQSimpleListBrowser(FXWindow* parent);
    FXQSimpleListBrowser() = default;
    ~FXQSimpleListBrowser();
    FXQBrowser* ownBrowser = nullptr;
};

class FXQSimpleList : private FXQSimpleListBrowser, public FXQIconList {
    FX_OBJECT_CLASS(FXQSimpleList)

public:
    FXQSimpleList(FXWindow* parent, uint32_t options = 0, FXObject* target = nullptr, uint32_t selector = 0);
    ~FXQSimpleList() override;

    // Never rebuilds from the (empty) tree, never adds the check column.
    void refresh(uint32_t flags) override;

    using FXQIconList::addColumn;
    // id 0: the next automatic id. Answers the last automatic id taken
    // (-1 before any).
    int32_t addColumn(const FXWString& caption, uint32_t flags, int32_t id);
    FXQIconItem* appendItem(const FXWString& text);
    void setItemSelected(FXQIconItem* item, bool on, bool notify);
    void setItemChecked(FXQIconItem* item, bool on, bool notify);
    void setItemEnabled(FXQIconItem* item, bool on, bool notify);
    void setCurrentItem(FXQIconItem* item, bool notify);
    void setSelectMode(uint32_t mode);
    uint32_t getSelectMode() const;
    void selectItem(FXQIconItem* item, bool notify);
    FXQIconItem* getFocusItem() const;
    FXQIconItem* firstItem();
    FXQIconItem* nextItem();
    // Letter case does not count.
    FXQIconItem* findItem(const FXWString& text);
    void removeItem(const FXWString& text);
    int32_t getRowCount() const { return rowCount; }

protected:
    FXQSimpleList();
    int32_t nextColumnId = 0;
    int32_t rowCount = 0;
    std::unique_ptr<iterator> enumerator;
};
