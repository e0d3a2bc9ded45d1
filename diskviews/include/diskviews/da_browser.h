#pragma once
// The disk browser: the document every disk view shows. Its tree is the
// library's current computer, its disks and their holders; it keeps no copy
// of the disk model, builds child items on demand through its iterators
// and answers icons and kind colours for them. The icons and the colour
// table are shared by every disk browser of the process.
#include <cstdint>
#include <memory>

#include "diskaccess/da_types.h"
#include "diskviews/da_browser_item.h"
#include "toolkit/types.h"
#include "views/browser.h"
#include "views/browser_iterator.h"

class FXIcon;

class FXQDaBrowser : public FXQBrowser {
    FX_OBJECT_CLASS(FXQDaBrowser)

public:
    static constexpr uint32_t kIconCount = 33;
    // Icon groups: the first of three sizes.
    enum : uint32_t {
        ICON_COMPUTER = 0,
        ICON_DISK = 3,
        ICON_PRIMARY = 6,
        ICON_PRIMARY_ACTIVE = 9,
        ICON_PRIMARY_HIDDEN = 12,
        ICON_OTHER = 15,
        ICON_OTHER_HIDDEN = 18,
        ICON_FREE_USABLE = 21,
        ICON_EXTENDED = 24,
        ICON_TYPE_BC = 27,
        ICON_MARK = 30,
    };
    // The kind colour table's indices.
    enum : uint32_t {
        COLOR_PRIMARY = 0,
        COLOR_LOGICAL = 1,
        COLOR_UNALLOCATED = 2,
        COLOR_UNSUPPORTED = 3,
        COLOR_VOLUME = 4,
        COLOR_COUNT = 5,
    };
    static constexpr uint32_t kIconOptions = 528;
    static constexpr uint32_t kOverlayOptions = 512;

    // Shared by every disk browser; read from the settings by the first.
    static FXColor kindColors[COLOR_COUNT];

    FXQDaBrowser(FXQuorvelApp* owner, FXObject* target, uint32_t id);
    // The class factory's form: no root item, no colours read.
    FXQDaBrowser();
    ~FXQDaBrowser() override;

    // The item for a triple of handles, the deepest one; none for computer 0.
    std::unique_ptr<FXQDaBrowserItem> makeItem(da_value computer, da_value disk, da_value holder);
    // makeItem for the library's current computer, disk and holder.
    std::unique_ptr<FXQDaBrowserItem> makeCurrentItem();

    bool isEnabled(const FXQBrowserItem* item) override;
    bool isListed(const FXQBrowserItem* item) override;
    // 0x400 unloads the current item first, so that it reads again.
    void invalidate(uint32_t flags) override;
    FXIcon* getIcon(const FXQBrowserItem* item, uint32_t size) override;
    FXIcon* getBigIcon(const FXQBrowserItem* item, uint32_t size) override;
    uint32_t hasOverlayIcon(const FXQBrowserItem* item) override;
    FXIcon* getOverlayIcon(const FXQBrowserItem* item, uint32_t row, uint32_t size) override;
    // The item's own texts (type 0 display, 1 status); empty without one.
    FXWString getText(const FXQBrowserItem* item) override;
    FXWString getStatusText(const FXQBrowserItem* item) override;
    std::unique_ptr<FXQBrowserIterator> makeIterator(const FXQBrowserItem* item, const registry* entries,
                                                     uint32_t flags) override;
    // A new iterator over the item's children (the root's without one), not
    // yet positioned; the caller owns it.
    std::unique_ptr<FXQBrowserIterator> newChildIterator(const FXQBrowserItem* item);
    virtual FXColor getKindColor(const FXQBrowserItem* item);

    // A new colour is stored and every live browser invalidated with 0x100.
    static void setKindColor(uint32_t index, FXColor color);
    // The icon group (base index) of an item, loaded for it as needed.
    static uint32_t iconGroup(const FXQBrowserItem* item);
    // The cached icon, made on first use; none above 32 or when the
    // application makes none.
    FXIcon* getTypeIcon(uint32_t index, uint32_t options);
    // How many disk browsers with an owner are alive.
    static uint32_t instances();

    // While the disk library works on a worker thread (a scan, a rescan, a
    // commit) the disk model is not read on the GUI thread: every disk
    // browser is busy, and what it held back goes once the last work ends.
    // Nested; GUI thread.
    static void beginModelWork();
    static void endModelWork();
    static bool modelBusy();
    bool isBusy() override;

    long onItemChanged(FXObject* sender, FXSelector selector, void* data);

private:
    bool counted_ = false;
};

// One level of a disk browser's tree: the disks of the computer, or the
// holders of a disk or extended partition with the extended containers
// left out. Each step builds one child, inside a settings frame, and offers
// it to the browser's target as a verify message.
class FXQDaBrowserIterator : public FXQBrowserIterator {
public:
    FXQDaBrowserIterator(FXQDaBrowser* browser, const FXQBrowserItem* parent, const FXQBrowser::registry* entries);
    ~FXQDaBrowserIterator() override;

    void next() override;
    bool first() override;
    bool isPositionValid() override { return position_ != 0; }
    FXQBrowserItem* current() override;
    FXQBrowserItem* currentRef() override { return current(); }
    std::unique_ptr<FXQBrowserItem> makeCurrentItem() override;
    // next, then isValid.
    bool advance() {
        next();
        return isValid();
    }

private:
    void step();

    FXQDaBrowser* browser_;
    std::unique_ptr<FXQDaBrowserItem> parent_;
    da_value position_ = 0;
    bool done_ = false;
    std::unique_ptr<FXQDaBrowserItem> child_;
};
