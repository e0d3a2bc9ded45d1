#pragma once
// A row of the list view: one cell per header column, laid out by the
// column's flags, with its own colours when it wants them.
#include <cstdint>

#include "toolkit/types.h"
#include "views/column.h"
#include "widgets/list.h"

class FXQHeader;

class FXQListViewItem : public FXListItem {
    FX_OBJECT_CLASS(FXQListViewItem)

public:
    // Where the parts of one cell go.
    struct cellLayoutRecord {
        int32_t naturalWidth = 0;
        FXWString text;  // cut to the cell, with "..." when it had to be
        int32_t textX = 0;
        int32_t textY = 0;
        int32_t textWidth = 0;
        int32_t textHeight = 0;
        int32_t iconX = 0;
        int32_t iconY = 0;
        FXIcon* icon = nullptr;
        bool cut = false;
    };

    static constexpr FXColor kListColour = 0xffffffffu;  // use the list's colour

    FXQListViewItem();
    FXQListViewItem(const FXWString& text, FXIcon* icon, uint32_t data, FXQHeader* header);
    ~FXQListViewItem() override;

    void draw(const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h) const override;
    int32_t getHeight(const FXList* list) const override;
    virtual void drawCell(const FXQColumn& column, const FXList* list, FXDC& dc, int32_t x, int32_t y, int32_t w,
                          int32_t h) const;
    virtual void cellLayout(cellLayoutRecord& layout, const FXQColumn& column, const FXList* list, int32_t x,
                            int32_t y, int32_t w, int32_t h) const;
    // The base answers the row's text, whatever the column.
    virtual bool getCellText(int32_t column, FXWString& text, int32_t width) const;
    virtual bool getCellHelp(int32_t column, FXWString& text) const;
    virtual bool getCellIcon(int32_t column, FXIcon*& icon) const;
    // -1, 0 or 1; the base compares the row texts by code units.
    virtual int32_t compare(const FXQListViewItem* other, int32_t column) const;

    FXQHeader* getHeader() const { return header_; }
    void setHeader(FXQHeader* header) { header_ = header; }
    FXColor getBackColor() const { return back_color_; }
    void setBackColor(FXColor colour) { back_color_ = colour; }
    FXColor getTextColor() const { return text_color_; }
    void setTextColor(FXColor colour) { text_color_ = colour; }

protected:
    FXQHeader* header_ = nullptr;  // the view's, not owned
    FXColor back_color_ = kListColour;
    FXColor text_color_ = kListColour;
};
