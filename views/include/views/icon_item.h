#pragma once
// One browser item in the icon list: a cell per column with its text, its
// icons in three sizes (overlays drawn over the main icon) and the
// rectangles and wrapped lines laid out for the list's view style.
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/rect.h"
#include "toolkit/types.h"
#include "toolkit/wstring.h"
#include "views/browser_view.h"
#include "views/column.h"

class FXApp;
class FXDCWindow;
class FXFont;
class FXIcon;
class FXImage;

// View styles of the icon list.
enum : uint32_t {
    ICONSTYLE_LIST = 1,
    ICONSTYLE_DETAILS = 2,
    ICONSTYLE_ICONS = 3,
    ICONSTYLE_THUMBNAILS = 4,
    ICONSTYLE_TILES = 5,
    ICONSTYLE_CATEGORY = 6,
};

// The fonts and colours of one view style.
struct FXQIconStyle {
    FXFont* itemFont = nullptr;     // items and second header lines
    FXFont* captionFont = nullptr;  // group captions
    FXColor backColor = 0;
    FXColor textColor = 0;
    FXColor captionColor = 0;
    FXColor selBackColor = 0;  // while the list has the focus
    FXColor selBackColorUnfocused = 0;
    FXColor selTextColor = 0;
    FXColor selTextColorUnfocused = 0;
    FXColor editSelBackColor = 0;  // the label editor's selection
    FXColor editSelTextColor = 0;
    FXColor disabledTextColor = 0;
};

// What an icon item asks of the list that holds it; the list's window
// implements it.
class FXQIconItemOwner {
public:
    virtual ~FXQIconItemOwner() = default;
    virtual uint32_t getViewStyle() const = 0;
    // The current style's font.
    virtual FXFont* getItemFont() const = 0;
    virtual const FXQIconStyle& getCurrentStyle() const = 0;
    // The check-box picture: 12 frames stacked vertically; none allowed.
    virtual FXImage* getCheckPicture() const = 0;
    // The expand-button picture: 3 frames stacked vertically; none allowed.
    virtual FXImage* getExpanderPicture() const { return nullptr; }
    // Offset and width of a column; a hidden column is 0 wide.
    virtual void getColumnGeometry(int32_t column, int32_t& offset, int32_t& width) const = 0;
    // CATEGORY style: the enabled element under the pointer.
    virtual FXQTerminal* getHotElement() const { return nullptr; }
    // True while the element's label in that column is edited in place.
    virtual bool isEditingLabel(const FXQTerminal*, int32_t) const { return false; }
    // Where the background picture lies, in window coordinates.
    virtual FXRect getBackgroundRect() const { return FXRect(); }
    // The item cell of the current style.
    virtual int32_t getItemWidth() { return 0; }
    virtual int32_t getItemHeight() { return 0; }

    // 0 small, 1 medium, 2 large.
    static int32_t iconSizeIndex(uint32_t style);
};

class FXQIconItem : public FXQBrowserViewItem {
    FX_OBJECT_CLASS(FXQIconItem)

public:
    using column = FXQColumn;

    struct line {
        int32_t start = 0;
        int32_t end = 0;  // exclusive
        int32_t width = 0;  // without any "..."
    };
    struct iconRow {
        FXIcon* icons[3] = {nullptr, nullptr, nullptr};  // not owned
    };
    struct cell {
        static constexpr uint32_t kCut = 0x1;  // the last shown line carries "..."
        // The text read as a number, kept for sorting; a new text clears it.
        // First, beside the column id, so that sorting reads one line.
        mutable double number = 0;
        mutable bool numberRead = false;
        FXRect iconRect;
        FXWString text;
        FXRect textRect;
        uint32_t cellFlags = 0;
        std::vector<line> lines;
        std::vector<iconRow> iconRows;  // row 0 the cell's own icon, the rest overlays
    };

    FXQIconItem();
    // Owns the item copy.
    FXQIconItem(FXQContainer* group, FXQBrowserItem* item);
    ~FXQIconItem() override;

    void create() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void layout() override;
    void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) override;

    // rect: the cell, in item coordinates; fills what it does not draw of
    // the dc's clip unless drawing without background.
    virtual void drawCell(FXDCWindow& dc, int32_t column, const FXRect& rect, bool withoutBackground);
    virtual void addColumn(int32_t column);
    virtual void updateColumn(int32_t column);
    virtual void setColumnText(int32_t column, const FXWString& text);
    // A null icon clears the entry when the row exists.
    virtual void setColumnIcon(int32_t column, int32_t row, FXIcon* icon, int32_t size);
    virtual int32_t getCellWidth(int32_t column);
    // Where the in-place editor goes; all zero without the cell.
    virtual FXRect getTextRect(int32_t column);
    virtual void layoutCell(int32_t column, const FXRect& rect);
    // With no owner given, the item's own is asked.
    virtual bool expandsWhenSelected(const FXQIconItemOwner* owner = nullptr) const;

    // Empty, and no cell made, for a column the item never had.
    FXWString getColumnText(int32_t column) const;
    void setMainIcon(int32_t column, FXIcon* icon, int32_t size) { setColumnIcon(column, 0, icon, size); }
    // None when the item has no such cell.
    const cell* findCell(int32_t column) const;
    // The cell's text read as a number (0 without the cell or a number).
    double getColumnNumber(int32_t column) const;

    // How many of the count units fit below the maximum; width in: the
    // units' width, out: the width of the answer.
    static int32_t fitText(const char16_t* text, int32_t count, int32_t& width, const FXFont* font,
                           int32_t maximum, bool ellipsis);
    // The length of the first line of the text for the width.
    static int32_t findLineBreak(FXApp* app, const FXFont* font, const char16_t* text, int32_t length,
                                 int32_t maximum);
    // Answers the widest line.
    int32_t layoutText(cell& c, int32_t maximum, int32_t maxLines, bool stop);

    FXQIconItemOwner* getOwner() const;

protected:
    cell& cellFor(int32_t column);
    bool isFocusedSelected() const;
    // The item's rows and the parts drawn on the dc.
    // overPicture: the dc already holds the background picture, which the
    // cells leave showing unless they mark a selected row.
    void paintCells(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region, FXColor back, bool overPicture);

    // By column id; a flat table: a list of 100,000 items made a tree
    // node per cell and sorting chased them.
    std::vector<std::pair<int32_t, cell>> cells;
};
