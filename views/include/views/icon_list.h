#pragma once
// The browser view that shows a browser's items as icon items in icon
// groups, in one of six view styles the owner offers, with fonts and
// colours per style, a column header in DETAILS, an optional background
// picture in the lower right corner and hot tracking in CATEGORY. Its
// columns, sorting and saved view settings live in icon_list_columns.cpp.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "views/browser_view.h"
#include "views/column_header.h"
#include "views/icon_group.h"
#include "views/icon_item.h"

class FXImage;

// Icon list options (the browser view's are in browser_view.h).
enum : uint32_t {
    ICONLIST_CHECKS_FOLLOW_ITEMS = 0x800000,
    ICONLIST_NO_SORT = 0x1000000,
    ICONLIST_GROUP_CHECKS = 0x4000000,
    ICONLIST_GROUP_EXPANDERS = 0x10000000,
    ICONLIST_ACTIVATE_ON_FOCUS = 0x20000000,
    ICONLIST_DEFAULT_COLUMNS = 0x40000000,
};

class FXQIconList : public FXQBrowserView, public FXQIconItemOwner {
    FX_OBJECT_CLASS(FXQIconList)

public:
    using styleBlock = FXQIconStyle;
    using column = FXQColumn;

    enum : uint32_t {
        ID_HEADER = 69,
    };
    // Window flag: the column widths are shared out at the next layouts.
    static constexpr uint32_t kColumnFit = 0x8000;

    FXQIconList(FXWindow* parent, FXQBrowser* browser, uint32_t options = 0);
    ~FXQIconList() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void refresh(uint32_t flags) override;
    void setBackColor(FXColor colour) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;
    FXQTerminal* elementAt(int32_t x, int32_t y) override;
    bool hasBackgroundImage() override;
    void paintBackground(FXDC& dc, const FXRect& rect) override;
    void makeElementVisible(FXQTerminal* element) override;
    FXQBrowserViewGroup* createGroup(uint32_t number, const FXQBrowserItem* item) override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    void updateItem(FXQBrowserViewItem* element) override;
    void updateGroup(FXQBrowserViewGroup* group) override;
    int32_t compareItems(const FXQBrowserViewItem* a, const FXQBrowserViewItem* b, uint32_t key) override;
    int32_t compareGroups(const FXQBrowserViewGroup* a, const FXQBrowserViewGroup* b) override;
    bool isSorted() override;
    void setFocusItem(const FXQBrowserItem* item) override;

    // Saved view settings; only with a settings name.
    virtual void saveSettings();
    virtual bool loadSettings();
    // Fills a record whose id is set; false refuses the column.
    virtual bool getColumnInfo(column& record);
    virtual void sortBy(int32_t id, int32_t direction);
    virtual void addDefaultColumns();
    virtual void layoutGroups();
    virtual void sortByColumnId(int32_t id);
    virtual void sortByColumn(column* record);
    virtual bool setViewStyleByName(const FXWString& name);
    virtual FXWString viewStyleName(uint32_t style) const;

    // FXQIconItemOwner
    uint32_t getViewStyle() const override { return viewStyle; }
    FXFont* getItemFont() const override { return current.itemFont; }
    const FXQIconStyle& getCurrentStyle() const override { return current; }
    FXImage* getCheckPicture() const override { return checkImage; }
    FXImage* getExpanderPicture() const override { return expanderImage; }
    void getColumnGeometry(int32_t id, int32_t& offset, int32_t& width) const override;
    FXQTerminal* getHotElement() const override { return hotElement; }
    FXRect getBackgroundRect() const override { return backgroundRect; }
    int32_t getItemWidth() override;
    int32_t getItemHeight() override;

    void addViewStyle(uint32_t style);
    void removeViewStyle(uint32_t style);
    void setViewStyle(uint32_t style, bool notify = false);
    const std::vector<uint32_t>& getViewStyles() const { return styles; }
    styleBlock getStyleSettings(uint32_t style) const;
    void setStyleSettings(uint32_t style, const styleBlock& block);
    void applyStyleSettings(const styleBlock& block);
    // index 0 the back colour, 1 the text colour ... (words 2 and on).
    void setStyleColor(uint32_t index, FXColor colour);
    // Not owned.
    void setBackgroundImage(FXImage* image);
    FXImage* getBackgroundImage() const { return backgroundImage; }
    int32_t iconSizeIndex() const { return FXQIconItemOwner::iconSizeIndex(viewStyle); }

    void addColumn(int32_t id);
    int32_t columnOffset(int32_t id) const;
    int32_t columnWidth(int32_t id) const;
    void computeMinWidths();
    void fitColumns();
    void fillLastColumn();
    FXQHeader* getHeader() const { return header; }

    // The section the view settings go to; empty: none are kept.
    void setSettingsName(const FXWString& name) { settingsName = name; }
    const FXWString& getSettingsName() const { return settingsName; }

    long onHeaderChanged(FXObject*, FXSelector, void*);
    long onHeaderColumnShown(FXObject*, FXSelector, void*);
    long onHeaderColumnHidden(FXObject*, FXSelector, void*);
    long onHeaderCommand(FXObject*, FXSelector, void*);
    long onHeaderUpdate(FXObject*, FXSelector, void*);
    long onAnimationStarts(FXObject*, FXSelector, void*);
    long onAnimationEnds(FXObject*, FXSelector, void*);
    long onListMotion(FXObject*, FXSelector, void*);
    long onListLeave(FXObject*, FXSelector, void*);
    long onListRelayout(FXObject*, FXSelector, void*);

protected:
    FXQIconList();
    // The header's height while it is shown (DETAILS), else 0.
    int32_t headerSpace() const;
    // Makes the compiled-in pictures (again).
    void makePictures();
    // Grows the element to its whole label or shrinks it back to the cell.
    void resizeForLabel(FXQTerminal* element, bool grow);

    FXQHeader* header = nullptr;
    int32_t itemWidth = 0;
    int32_t itemHeight = 0;
    FXImage* backgroundImage = nullptr;  // not owned
    FXRect backgroundRect;
    uint32_t viewStyle = 0;
    std::vector<uint32_t> styles;
    int32_t lastFitWidth = 0;
    std::map<uint32_t, styleBlock> styleSettings;
    styleBlock defaultSettings;
    styleBlock current;
    FXQTerminal* hotElement = nullptr;
    FXImage* checkImage = nullptr;     // owned
    FXImage* expanderImage = nullptr;  // owned
    FXWString settingsName;
};
