#pragma once
// The combo box in which the user types a file or folder name for a file
// browser. It follows the browser's current item, turns the typed text
// into the browser's typed item (a trailing separator opens the folder),
// offers the browser's path history in its list and, with completion on,
// the entries of the typed folder that begin with the last component.
// Lookups and the start of a listing run on workers of their own; their
// results come back as chores, and the listing is stepped on the GUI
// thread so that the loop keeps running between entries.
#include <cstdint>
#include <memory>
#include <set>

#include "appframe/quorvel_app.h"
#include "appframe/thread_manager.h"
#include "runtime/dir.h"
#include "toolkit/wstring.h"
#include "widgets/combo_box.h"

class FXQBrowserItem;
class FXQBrowserIterator;
class FXQFileBrowser;
class FXTimer;

// Completion from the folder's entries.
inline constexpr uint32_t FILENAMEFIELD_COMPLETION = 0x80000000;

class FXQFileNameField : public FXComboBox {
    FX_OBJECT_CLASS(FXQFileNameField)

public:
    enum : uint32_t {
        ID_FIND_QUIET = 64,    // a lookup without completion
        ID_FIND = 65,          // a lookup, then a completion
        ID_FIND_NOW = 66,      // the fallback
        ID_COMPLETE = 67,
        ID_COMPLETION_STEP = 68,
        ID_FIND_DONE = 69,
        ID_LIST_CLOSED = FXWindow::ID_UNPOST,  // 39
    };
    // What the drop-down list holds.
    enum : uint32_t { LIST_NOTHING = 0, LIST_COMPLETIONS = 1, LIST_HISTORY = 2 };
    static constexpr int32_t kFindDelay = 100;
    static constexpr int32_t kFallbackDelay = 1000;
    // Scripted runs wait for the lookup itself: on a loaded machine the
    // fallback's guess would race it.
    static void setFallbackDelay(int32_t milliseconds);
    // A listing stops collecting at this many; so many show no list.
    static constexpr size_t kTooManyCandidates = 15;
    static constexpr size_t kHistoryEntries = 16;
    static constexpr int32_t kVisibleRows = 10;

    // Candidates in UTF-16 code-unit order, without duplicates.
    struct textOrder {
        bool operator()(const FXWString& a, const FXWString& b) const { return FXWString::compare(a, b) < 0; }
    };
    using textSet = std::set<FXWString, textOrder>;

    // The lookup record a worker fills.
    struct choreFindData : FXQuorvelApp::choreParam {
        choreFindData();
        ~choreFindData() override;
        FXWString text;
        FXWString extension;  // "." and the filter's default extension, or empty
        bool selectAsTyped = false;
        bool startCompletion = false;
        bool folderPath = false;
        std::unique_ptr<FXQBrowserItem> start;
        std::unique_ptr<FXQBrowserItem> found;
        FXWString rest;
        std::unique_ptr<i_dir::iterator> entry;
        // The worker's own references while it runs.
        FXQFileBrowser* browser = nullptr;
        FXQThreadManager* task = nullptr;
        uint32_t options = 0;
    };

    // The completion record: stepped through on the GUI thread.
    struct choreAutoData : FXQuorvelApp::choreParam {
        choreAutoData();
        ~choreAutoData() override;
        FXWString text;     // upper-cased
        FXWString dirPart;  // up to and including the last separator
        FXWString namePart; // upper-cased
        std::unique_ptr<FXQBrowserItem> folder;
        std::unique_ptr<FXQBrowserIterator> iterator;
        textSet candidates;
        char16_t separator = u'/';
        FXQFileBrowser* browser = nullptr;
        FXQThreadManager* task = nullptr;
    };

    FXQFileNameField(FXWindow* parent, FXQFileBrowser* browser, uint32_t options = 0, int32_t x = 0,
                     int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 3, int32_t padright = 3,
                     int32_t padtop = 2, int32_t padbottom = 2);
    ~FXQFileNameField() override;

    void create() override;
    void destroy() override;
    void sendUpdate(uint32_t mask) override;
    // 0x20 follows the current item; 0x800 finishes a pending lookup.
    virtual void refresh(uint32_t mask);

    FXQFileBrowser* getBrowser() const { return browser; }
    uint32_t getListMode() const { return listMode; }
    bool isPending() const { return pending; }
    const FXQBrowserItem* getFollowedItem() const { return followedItem.get(); }
    // Whether a lookup worker still runs; whether a completion has not
    // answered yet.
    bool isFinding() const;
    bool isCompleting() const { return completing; }

    // Finishes a pending lookup: on the GUI thread when direct, from the
    // computer root without touching the file system from the timer.
    void findNow(bool direct);
    // The history in the list, unless it is there already.
    void showHistory();
    void stopCompletion();
    void stopFind();

    long onTextChanged(FXObject*, FXSelector, void*);
    long onCommand(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onStartFind(FXObject*, FXSelector, void*);
    long onFindNow(FXObject*, FXSelector, void*);
    long onStartCompletion(FXObject*, FXSelector, void*);
    long onCompletionStep(FXObject*, FXSelector, void*);
    long onFindDone(FXObject*, FXSelector, void*);
    long onListClosed(FXObject*, FXSelector, void*);
    long onButtonPress(FXObject*, FXSelector, void*);

protected:
    FXQFileNameField() = default;

    // None without text or without an opened item.
    std::unique_ptr<choreFindData> makeFindRecord(bool selectAsTyped);
    void followItem(const FXQBrowserItem* item);
    void fillList(const textSet& entries);
    // Fills the list from a set and opens or closes it.
    void showCandidates(const textSet& candidates, const FXWString& typed);
    // History entries beginning with the upper-cased prefix (all for none).
    textSet historyMatching(const FXWString& upperPrefix) const;
    void closeList(uintptr_t data);

    FXQFileBrowser* browser = nullptr;  // not owned
    FXTimer* findTimer = nullptr;
    FXTimer* fallbackTimer = nullptr;
    bool findChore = false;
    uint32_t listMode = LIST_NOTHING;
    std::unique_ptr<FXQBrowserItem> followedItem;
    FXQThreadControl completionTask;
    FXQThreadControl findTask;
    bool pending = false;
    bool completing = false;
};
