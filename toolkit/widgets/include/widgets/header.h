#pragma once
// The row (or column) of captions above the columns of a list: each item
// has a text, an icon, a size, user data and a sort arrow. The user
// resizes an item by dragging near its end and clicks items that act as
// buttons; the target hears of insertions, deletions, replacements, size
// changes and clicks.
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/object.h"
#include "toolkit/wstring.h"
#include "widgets/frame.h"

class FXFont;
class FXHeader;
class FXIcon;
struct FXTimer;

// Header options.
inline constexpr uint32_t HEADER_BUTTON = 0x8000;     // items act as buttons
inline constexpr uint32_t HEADER_HORIZONTAL = 0;
inline constexpr uint32_t HEADER_VERTICAL = 0x10000;  // items stacked top to bottom
inline constexpr uint32_t HEADER_TRACKING = 0x20000;  // a drag resizes at once
inline constexpr uint32_t HEADER_MASK = 0x38000;

// Sort arrows.
inline constexpr uint8_t HEADER_ARROW_DOWN = 0;
inline constexpr uint8_t HEADER_ARROW_UP = 1;
inline constexpr uint8_t HEADER_ARROW_NONE = 2;

class FXHeaderItem : public FXObject {
    FX_OBJECT_CLASS(FXHeaderItem)

public:
    FXHeaderItem(const FXWString& text, FXIcon* icon = nullptr, int32_t size = 0, void* data = nullptr);
    ~FXHeaderItem() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    virtual void draw(const FXHeader* header, FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void setText(const FXWString& text);
    virtual void setIcon(FXIcon* icon);
    // Its extent in the header: across a horizontal one, its own size;
    // across a vertical one, what icon and text need.
    virtual int32_t getWidth(const FXHeader* header) const;
    virtual int32_t getHeight(const FXHeader* header) const;
    virtual void create();
    virtual void detach();
    virtual void destroy();

    const FXWString& getText() const { return label_; }
    FXIcon* getIcon() const { return icon_; }
    void setSize(int32_t size) { size_ = size < 0 ? 0 : size; }
    int32_t getSize() const { return size_; }
    void setData(void* data) { data_ = data; }
    void* getData() const { return data_; }
    void setArrowDir(uint8_t arrow) { arrow_ = arrow; }
    uint8_t getArrowDir() const { return arrow_; }

protected:
    FXHeaderItem() = default;

    FXWString label_;
    FXIcon* icon_ = nullptr;  // not owned
    int32_t size_ = 0;
    void* data_ = nullptr;  // not saved
    uint8_t arrow_ = HEADER_ARROW_NONE;
    uint8_t spare_ = 0;
};

class FXHeader : public FXFrame {
    FX_OBJECT_CLASS(FXHeader)

public:
    enum : uint32_t { ID_TIPTIMER = FXWindow::ID_LAST };

    FXHeader(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
             uint32_t options = HEADER_HORIZONTAL, int32_t x = 0, int32_t y = 0,
             int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2,
             int32_t padbottom = 2);
    ~FXHeader() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    // The factory of the text forms of the item operations.
    virtual FXHeaderItem* createItem(const FXWString& text, FXIcon* icon, int32_t size, void* data);
    // Whether the item takes part in positions, hits and presses.
    virtual bool isItemShown(int32_t index) const;

    long onMotion(FXObject*, FXSelector, void*);
    long onLeftButtonPress(FXObject*, FXSelector, void*);
    long onLeftButtonRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onTipTimer(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);

    int32_t getNumItems() const { return static_cast<int32_t>(items_.size()); }
    // Index errors end the program.
    FXHeaderItem* retrieveItem(int32_t index) const;
    // The header owns the item from here on.
    int32_t insertItem(int32_t index, FXHeaderItem* item, bool notify = false);
    int32_t insertItem(int32_t index, const FXWString& text, FXIcon* icon = nullptr, int32_t size = 0,
                       void* data = nullptr, bool notify = false);
    int32_t appendItem(FXHeaderItem* item, bool notify = false);
    int32_t appendItem(const FXWString& text, FXIcon* icon = nullptr, int32_t size = 0, void* data = nullptr,
                       bool notify = false);
    int32_t prependItem(FXHeaderItem* item, bool notify = false);
    int32_t prependItem(const FXWString& text, FXIcon* icon = nullptr, int32_t size = 0, void* data = nullptr,
                        bool notify = false);
    // The new item takes the old one's size.
    int32_t replaceItem(int32_t index, FXHeaderItem* item, bool notify = false);
    int32_t replaceItem(int32_t index, const FXWString& text, FXIcon* icon = nullptr, int32_t size = 0,
                        void* data = nullptr, bool notify = false);
    void removeItem(int32_t index, bool notify = false);
    void clearItems(bool notify = false);
    void exchangeItems(int32_t i, int32_t j, bool notify = false);
    // The shown item whose span holds the coordinate along the header, or -1.
    int32_t getItemAt(int32_t coordinate) const;
    void setItemText(int32_t index, const FXWString& text);
    FXWString getItemText(int32_t index) const;
    void setItemIcon(int32_t index, FXIcon* icon);
    FXIcon* getItemIcon(int32_t index) const;
    void setItemSize(int32_t index, int32_t size);
    int32_t getItemSize(int32_t index) const;
    // The start of the item, not counting the left padding.
    int32_t getItemOffset(int32_t index) const;
    void setItemData(int32_t index, void* data);
    void* getItemData(int32_t index) const;
    void setArrowDir(int32_t index, uint8_t arrow);
    uint8_t getArrowDir(int32_t index) const;

    // A null font is a programming error.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    void setHeaderStyle(uint32_t style);
    uint32_t getHeaderStyle() const { return options_ & HEADER_MASK; }
    void setHelpText(const FXWString& text) { help_ = text; }
    const FXWString& getHelpText() const { return help_; }

    bool isVertical() const { return (options_ & HEADER_VERTICAL) != 0; }
    // The item pressed or resized, -1 when none.
    int32_t getActiveItem() const { return active_; }
    bool isItemPressed() const { return state_; }

protected:
    FXHeader();
    // Index checks with the operation's own message.
    void checkIndex(int32_t index, const char* operation) const;
    // Where the item starts along the header and how long it is there.
    int32_t itemLength(int32_t index) const;
    int32_t itemStart() const;
    // The item's rectangle in the header.
    void repaintItem(int32_t index, int32_t start, int32_t length);
    // The resize line on the parent; drawn twice it is gone.
    void drawSplit(int32_t position);
    void notify(uint32_t type, int32_t index);

    std::vector<std::unique_ptr<FXHeaderItem>> items_;
    FXColor text_color_ = 0;
    FXFont* font_ = nullptr;  // not owned
    FXTimer* timer_ = nullptr;
    FXWString help_;
    bool state_ = false;
    int32_t active_ = -1;
    int32_t activepos_ = 0;
    int32_t activesize_ = 0;
    int32_t offset_ = 0;
};
