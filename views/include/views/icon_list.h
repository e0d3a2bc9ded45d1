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
class FXMenuPane;
class FXQIconListEditFiled;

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
        // 69 + the view style.
        ID_VIEW_STYLE_FIRST = 70,
        ID_VIEW_STYLE_LAST = 75,
        // 76 + the column id.
        ID_SORT_FIRST = 76,
        ID_SORT_LAST = 1076,
        ID_SORT_POPUP = 1077,
        ID_CHOOSE_DETAILS = 1078,
        ID_MARK_ALL = 1079,
        ID_UNMARK_ALL = 1080,
        ID_REFRESH = 1081,
        ID_TOGGLE_EXPAND = 1082,
        ID_EDITOR = 1083,
        ID_RENAME = 1084,
    };
    // fillActionMenu's flag: the style commands go into a cascade.
    static constexpr uint32_t kStylesInCascade = 0x2;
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
    // The text an empty list shows in place of its elements.
    virtual FXWString emptyListText();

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
    // The expanded label follows the focus and the selection.
    long onListFocusIn(FXObject*, FXSelector, void*);
    long onListFocusOut(FXObject*, FXSelector, void*);
    long onListItemSelected(FXObject*, FXSelector, void*);
    long onListItemDeselected(FXObject*, FXSelector, void*);

    // ---- keyboard, commands, menus, group check boxes, label editing
    bool fillActionMenu(FXMenuPane* pane, const FXQBrowserItem* item, uint32_t kind) override;
    bool isEditingLabel(const FXQTerminal* element, int32_t column) const override;
    // The label editor's focus counts as the list's.
    bool isItemFocused(const FXQBrowserItem* item) override;
    // The sort menu: one command per sortable column offered.
    virtual bool fillColumnMenu(FXMenuPane* pane);
    virtual void updateGroupCheck(FXQIconGroup* group);
    // 1 every item checked (an empty group too), 2 some, 0 none.
    virtual uint32_t groupCheckState(FXQIconGroup* group);
    void setGroupChecks(FXQIconGroup* group, uint32_t state);
    void startEdit(FXQIconItem* item, int32_t column);
    void endEdit(bool accept);
    bool isEditing() const { return editing; }
    FXQIconListEditFiled* getEditField() const { return editField; }
    FXMenuPane* getSortMenu() const { return sortMenu; }

    long onListKeyPress(FXObject*, FXSelector, void*);
    long onListKeyRelease(FXObject*, FXSelector, void*);
    long onUpdViewStyle(FXObject*, FXSelector, void*);
    long onCmdViewStyle(FXObject*, FXSelector, void*);
    long onUpdSortColumn(FXObject*, FXSelector, void*);
    long onCmdSortColumn(FXObject*, FXSelector, void*);
    long onCmdSortPopup(FXObject*, FXSelector, void*);
    long onCmdChooseDetails(FXObject*, FXSelector, void*);
    long onCmdRefresh(FXObject*, FXSelector, void*);
    long onCmdMarkAll(FXObject*, FXSelector, void*);
    long onCmdUnmarkAll(FXObject*, FXSelector, void*);
    long onUpdMark(FXObject*, FXSelector, void*);
    long onListLeftBtnPress(FXObject*, FXSelector, void*);
    long onListFocusSelf(FXObject*, FXSelector, void*);
    long onListClicked(FXObject*, FXSelector, void*);
    long onCmdToggleExpand(FXObject*, FXSelector, void*);
    long onCmdToggleGroupCheck(FXObject*, FXSelector, void*);
    long onCmdItemCheckChanged(FXObject*, FXSelector, void*);
    long onCmdGroupChecked(FXObject*, FXSelector, void*);
    long onCmdGroupUnchecked(FXObject*, FXSelector, void*);
    long onCmdListItemClicked(FXObject*, FXSelector, void*);
    long onCmdListGroupClicked(FXObject*, FXSelector, void*);
    long onEditorChanged(FXObject*, FXSelector, void*);
    long onEditorConfigure(FXObject*, FXSelector, void*);
    long onCmdRename(FXObject*, FXSelector, void*);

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

    // Places the label editor while editing, hides it otherwise.
    void placeEditor();
    // The black frame one pixel outside the editor.
    void drawEditorFrame(FXDC& dc);
    // Scrolls by whole pages (or lines); directions as the keys go.
    void scrollByPage(int32_t dx, int32_t dy);
    void scrollToEnd(bool end);
    // The key's focus target, or none.
    FXQTerminal* keyTarget(uint32_t code, uint32_t state, bool& handled);
    FXMenuPane* sortMenu = nullptr;             // owned
    FXQIconListEditFiled* editField = nullptr;  // a child window
    FXQIconItem* editItem = nullptr;
    int32_t editColumn = 0;
    bool editing = false;
    // Where the last left press was, in window coordinates.
    FXPoint pressPoint{0, 0};
};
