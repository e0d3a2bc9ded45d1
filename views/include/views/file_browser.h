#pragma once
// The browser model over the file object model: folders, files, drive
// letters and network shares from a root directory its owner gives (the
// wiper gives the mount manager's computer root). It adds name filters,
// file types with icons and previews, a mask of visible kinds, a history
// of paths kept in the settings, the display and type texts of every kind
// of entry, a check of a file about to be written, and the prompt that
// asks for a removable medium when the file layer needs one.
//
// Filters, visible kinds and file types are read by workers: each is
// replaced as a whole under a lock, never changed under a reader.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/dir.h"
#include "views/browser.h"
#include "views/file_browser_item.h"
#include "views/prompt_guard.h"

class FXWindow;
class FXComposite;

class FXQFileBrowser : public FXQBrowser {
    FX_OBJECT_CLASS(FXQFileBrowser)

public:
    using promptGuard = FXQPromptGuard;

    // One line of filter text: a caption with patterns in parentheses.
    struct filter {
        FXWString caption;
        std::vector<FXWString> patterns;  // upper-cased
        FXWString defaultExtension;
    };
    using PreviewFactory = FXWindow* (*)(FXComposite* parent, FXQFileBrowser* browser);
    // appliesTo bits.
    enum : uint32_t { APPLIES_FILES = 1, APPLIES_FOLDERS = 2, APPLIES_DRIVES = 4 };
    struct fileType {
        FXWString pattern;  // matched against the lower-cased name
        FXIcon* smallIcon = nullptr;
        FXIcon* bigIcon = nullptr;
        FXWString description;
        PreviewFactory previewFactory = nullptr;
        uint32_t appliesTo = APPLIES_FILES;
    };
    // checkTarget flags.
    enum : uint32_t { TARGET_MAY_BE_MISSING = 0x1, TARGET_CONFIRM_REPLACE = 0x2 };
    static constexpr uint32_t kDefaultVisibleKinds = 0x1ff;
    static constexpr int32_t kHistoryLimit = 20;
    static constexpr int32_t kSharedIcons = 28;

    // A new browser on the root directory (none: no entries).
    static FXQFileBrowser* create(i_dir* root, FXQuorvelApp* app, FXObject* target, uint32_t id);
    FXQFileBrowser(i_dir* root, FXQuorvelApp* app, FXObject* target, uint32_t id);
    // The class registry's form: no root, no entries, not in the chain.
    FXQFileBrowser();
    ~FXQFileBrowser() override;

    // ---- the browser model's operations
    FXIcon* getIcon(const FXQBrowserItem* item, uint32_t size) override;
    FXIcon* getBigIcon(const FXQBrowserItem* item, uint32_t size) override;
    FXWString getText(const FXQBrowserItem* item) override;
    int32_t spareQuery() override { return 0; }
    bool loadDetails(const FXQBrowserItem* item) override;
    // Drives first, then folders and kinds above 16, then the rest; within
    // a group the file layer's order, else the base's. Exactly -1, 0 or 1.
    int32_t compareItems(const FXQBrowserItem* item1, const FXWString& text1, const FXQBrowserItem* item2,
                         const FXWString& text2) override;
    void setOpenedItem(const FXQBrowserItem* item, bool notify) override;
    std::unique_ptr<FXQBrowserIterator> makeIterator(const FXQBrowserItem* item, const registry* entries,
                                                     uint32_t flags) override;
    std::unique_ptr<FXQBrowserItem> openPathFolder(const FXQBrowserItem* item, const char16_t** path) override;
    std::unique_ptr<FXQBrowserItem> openChildFolder(const FXQBrowserItem* item, const char16_t* name) override;
    std::unique_ptr<FXQBrowserItem> getChildItem(const FXQBrowserItem* item, const char16_t* name) override;

    // ---- its own operations
    // The next accepted entry of the opened folder (restart: from the
    // first); none at the end.
    virtual std::unique_ptr<FXQFileBrowserItem> nextChild(bool restart);
    virtual bool acceptEntry(i_dir* folder, i_dir::iterator* entry);
    // Whether the iterator's current item passes kinds and name filter.
    virtual bool isShown(FXQBrowserIterator* iterator);
    virtual bool isItemShown(const FXQBrowserItem* item);
    // isShown for an item in hand.
    bool isShownItem(const FXQBrowserItem* item);
    virtual FXWString getTypeText(const FXQBrowserItem* item);
    // The computer root, new, or none.
    virtual i_dir* getComputerDir();
    // One filter per non-empty line.
    virtual void addFilters(const FXWString& text);
    virtual void setHistorySection(const FXWString& name);
    virtual void addToHistory(const FXWString& path);
    virtual void addCurrentToHistory();
    virtual void saveHistory();
    virtual void loadHistory();
    // Tried before every record registered earlier.
    virtual void addFileType(const fileType& record);
    virtual void removeFileType(const FXWString& pattern);
    // Whether the current item may be written; asks and tells the user.
    virtual bool checkTarget(FXWindow* owner, uint32_t flags);
    // The medium prompt's body: 0 try again, else the status.
    virtual uint32_t askForMedium(i_dir* folder, uint32_t status);
    // A handle that reports changes in the folder, 0 when there is none
    // (this browser watches nothing); the handle goes back to unwatchFolder.
    virtual uint32_t watchFolder(const FXQBrowserItem*) { return 0; }
    virtual void unwatchFolder(uint32_t) {}

    // ---- non-virtual operations
    const FXQBrowserItem* setCurrentFileItem(const FXQBrowserItem* item, bool notify);
    const FXQBrowserItem* setCurrentPath(const FXWString& path, bool notify);
    bool openPath(const FXWString& path, bool notify);
    bool openFolder(i_dir* folder, bool notify);
    void setCurrentFilter(int32_t index);
    void clearFilters();
    // A copy of the filter in use, or none.
    std::unique_ptr<filter> getCurrentFilter() const;
    int32_t getCurrentFilterIndex() const;
    std::vector<filter> getFilters() const;
    // A copy of the first applying record, or none.
    std::unique_ptr<fileType> findFileType(const FXQBrowserItem* item) const;
    std::unique_ptr<fileType> findFileTypeByPattern(const FXWString& pattern) const;
    void setVisibleKinds(uint32_t mask);
    uint32_t getVisibleKinds() const { return visibleKinds.load(); }
    bool kindVisible(int32_t kind) const;
    // Not owned.
    i_dir* getCurrentFolder(bool useCurrent) const;
    FXWString getCurrentPath() const;
    bool typedItemEquals(const FXQBrowserItem* item) const;
    // The item the user typed last, or none; owned by the browser.
    const FXQFileBrowserItem* getTypedItem() const { return typedItem.get(); }
    void setTypedItem(const FXQBrowserItem* item);
    const FXQFileBrowserItem* getCurrentFileItem() const;
    const std::list<FXWString>& getHistory() const { return history; }
    // The shared icon of a slot, made on first use.
    FXIcon* getSharedIcon(int32_t slot);
    static int32_t iconSlotForKind(int32_t kind);
    // The head of the chain: the newest live browser, or none.
    static FXQFileBrowser* newest();

    // Filter text parsing, one line.
    static filter parseFilter(const FXWString& line);
    // Whether the name passes the filter's patterns (upper-cased first).
    static bool filterPasses(const filter& record, const FXWString& name);

private:
    using FilterSet = std::vector<filter>;
    using TypeList = std::vector<fileType>;
    std::shared_ptr<const FilterSet> filterSnapshot() const;
    std::shared_ptr<const TypeList> typeSnapshot() const;
    const FXQFileBrowserItem* fileItem(const FXQBrowserItem* item) const;
    FXWString labelOf(i_dir* folder) const;
    void unlinkFromChain();

    // Guarded by config_lock_: replaced whole, read as snapshots.
    mutable std::mutex config_lock_;
    std::shared_ptr<const FilterSet> filters;
    int32_t currentFilter = 0;
    std::shared_ptr<const TypeList> fileTypes;
    std::atomic<uint32_t> visibleKinds{kDefaultVisibleKinds};

    std::unique_ptr<i_dir> openedFolder;
    std::list<FXWString> history;
    FXWString historySection;
    std::unique_ptr<i_dir::iterator> enumeration;
    FXQFileBrowser* next = nullptr;
    std::unique_ptr<FXQFileBrowserItem> typedItem;
    bool in_chain_ = false;
};
