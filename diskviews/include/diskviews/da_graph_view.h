#pragma once
// The disk graph view: one line per disk, a disk box on the left and one
// box per partition or stretch of free space, each as wide as its share of
// the disk. Box pictures are rendered once and kept until their size or
// colour changes; selection, focus and check marks are drawn over them on
// every paint.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "toolkit/types.h"
#include "toolkit/wstring.h"
#include "views/browser_view.h"

class FXApp;
class FXFont;
class FXIcon;
class FXImage;
class FXQDaBrowser;
class FXQDaGraphView;
class FXQDaGraphViewLine;

// Check marks: a red cross with this option, else a green disc.
inline constexpr uint32_t DAGRAPH_CROSS_CHECK = 0x80000000u;

// The element factory the graph views share, and their shared pictures.
class FXQDaBaseGraphView {
public:
    // The nine pictures every graph view draws with.
    enum GraphImage : uint32_t {
        IMAGE_BOX,         // partition box face: enabled and disabled bands of 58 rows
        IMAGE_USED_BAR,    // used space: enabled and disabled bands of 15 rows
        IMAGE_BAND_MASK,   // the colour band's shape (alpha only, tinted)
        IMAGE_BAND_GLOSS,  // light over the band: enabled and disabled bands of 9 rows
        IMAGE_DISK_BOX,    // disk box face: three bands of 58 rows, the third disabled
        IMAGE_MARK,        // the partition's mark
        IMAGE_CROSS,       // check mark with the cross option
        IMAGE_DISC,        // check mark otherwise
        IMAGE_SELECT_BAR,  // selection bar
        IMAGE_COUNT,
    };

    virtual ~FXQDaBaseGraphView() = default;
    // A partition box for holders (kinds 7 to 12), a disk box otherwise.
    virtual FXQBrowserViewItem* createElement(FXQDaBrowser* browser, FXQBrowserViewGroup* line, FXQBrowserItem* item);

    // The shared picture (null while no view holds them), and how many
    // views hold them.
    static FXImage* sharedImage(uint32_t index);
    static uint32_t sharedImageUsers();
    FXImage* checkMark() const { return checkMark_; }

protected:
    // The first holder loads and creates the pictures, the last lets them go.
    void acquireImages(FXApp* app);
    void releaseImages(FXApp* app);

    bool crossCheck_ = false;
    FXImage* checkMark_ = nullptr;
    bool holdsImages_ = false;
};

// One box.
class FXQDaGraphViewItem : public FXQBrowserViewItem {
    FX_OBJECT_CLASS(FXQDaGraphViewItem)

public:
    FXQDaGraphViewItem(FXQBrowserViewGroup* line, FXQBrowserItem* item);
    FXQDaGraphViewItem();
    ~FXQDaGraphViewItem() override;

    void setGeometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
    virtual FXWString getTipText() { return FXWString(); }
    // The box's share of its line: holders their sector count.
    virtual int64_t getWeight() { return 0; }
    virtual void setIcon(FXIcon*) {}
    void setColor(FXColor color);
    FXColor getColor() const { return color_; }
    void releaseCache();
    bool hasCache() const { return cache_ != nullptr; }

    // How many box pictures every view has rendered (for tests and the
    // benchmark).
    static uint64_t renderCount();

protected:
    FXQDaGraphView* view() const;
    // The cached picture, rendered first when there is none.
    FXImage* picture();
    virtual void render(FXImage&) {}
    // The marks drawn over the picture on every paint.
    void paintMarks(FXDCWindow& dc, int32_t focusInset);

    FXColor color_ = 0;
    FXImage* cache_ = nullptr;
};

class FXQDaGraphHolderItem : public FXQDaGraphViewItem {
    FX_OBJECT_CLASS(FXQDaGraphHolderItem)

public:
    using FXQDaGraphViewItem::FXQDaGraphViewItem;
    FXQDaGraphHolderItem();
    int32_t getDefaultWidth() override;
    void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) override;
    FXWString getTipText() override;
    int64_t getWeight() override;

protected:
    void render(FXImage& image) override;
};

class FXQDaGraphDiskItem : public FXQDaGraphViewItem {
    FX_OBJECT_CLASS(FXQDaGraphDiskItem)

public:
    FXQDaGraphDiskItem(FXQBrowserViewGroup* line, FXQBrowserItem* item);
    FXQDaGraphDiskItem();
    int32_t getDefaultWidth() override;
    void layout() override;
    void paint(FXDCWindow& dc, const FXRect& rect, FXClipRegion& region) override;
    FXWString getTipText() override;
    void setIcon(FXIcon* icon) override;

protected:
    void render(FXImage& image) override;

private:
    FXIcon* icon_ = nullptr;
    FXWString text_[2];
    int32_t textX_ = 0;
    int32_t textY_ = 0;
    int32_t ownWidth_ = 80;
};

// The boxes of one disk.
class FXQDaGraphViewLine : public FXQBrowserViewGroup {
    FX_OBJECT_CLASS(FXQDaGraphViewLine)

public:
    FXQDaGraphViewLine(FXQBrowserView* view, uint32_t number);
    FXQDaGraphViewLine();
    void layout() override;
    int32_t getDefaultWidth() override;
    void setGeometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
};

class FXQDaGraphView : public FXQBrowserView, public FXQDaBaseGraphView {
    FX_OBJECT_CLASS(FXQDaGraphView)

public:
    enum : uint32_t { ID_TIP_TIMER = FXQBrowserView::ID_LAST };

    FXQDaGraphView(FXWindow* parent, FXQDaBrowser* browser, uint32_t options);
    FXQDaGraphView();
    ~FXQDaGraphView() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void refresh(uint32_t flags) override;
    bool isRecursive() override { return true; }
    uint32_t getGroupId(const FXQBrowserItem* item) override;
    FXQBrowserViewGroup* createGroup(uint32_t number, const FXQBrowserItem* item) override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* line, FXQBrowserItem* item) override;
    bool isItemListed(const FXQBrowserItem* item) override;
    long onFillEmpty(const FXQBrowserItem* folder) override;
    virtual void layoutLines();

    FXFont* getFont() const { return font_; }
    int32_t lineHeight() const;
    bool crossCheck() const { return crossCheck_; }
    FXQDaBrowser* daBrowser() const;

    // For the window dump: "box KIND DISK PARTITION FIRST COUNT X Y W H
    // FLAGS" per box of a graph view at (x, y) on the screen; FLAGS of c
    // checked, f focused, s selected, d disabled, or "-".
    static void dumpBoxes(const FXWindow* window, int32_t x, int32_t y, std::string* out);

    long onMotion(FXObject* sender, FXSelector selector, void* data);
    long onKeyPress(FXObject* sender, FXSelector selector, void* data);
    long onKeyRelease(FXObject* sender, FXSelector selector, void* data);
    long onQueryTip(FXObject* sender, FXSelector selector, void* data);
    long onTipTimer(FXObject* sender, FXSelector selector, void* data);
    long onRelayout(FXObject* sender, FXSelector selector, void* data);

private:
    void releaseCaches();

    FXFont* font_ = nullptr;
    // The line number of each disk handle, from 1 in the order met.
    std::map<uint64_t, uint32_t> groupNumbers_;
    // The box under the pointer at its last move; only compared, never
    // followed.
    const void* tipBox_ = nullptr;
    FXTimer* tipTimer_ = nullptr;
};
