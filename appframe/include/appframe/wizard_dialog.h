/*
 * Declares a dialog that moves through page records, with two stores behind the navigation: pages
 * owns the records, and history holds copies of records already on the path, most recent last.
 * showPage picks a page by its id, and the hooks that choose, check and announce a page take ids
 * too, so a derived class can steer the path without touching widgets. The buttons keep the state
 * asked for apart from the wizard's lock. A wizard embedded in another is tied to it by raw
 * pointers in both directions, which have to be cleared before either end goes.
 */
#pragma once
// The dialog that runs a wizard: page records given by the application, one
// page shown at a time under a header on a gradient, and Back, Next, Cancel
// and Help that ask the application and the page at every step. Next
// remembers the path so that Back walks it again; a section of pages is
// left as a whole, and a page may be a second, embedded wizard.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/wstring.h"
#include "widgets/button.h"
#include "widgets/dialog_box.h"

// Only pointers to these types appear below, so their names are enough here; code that calls into
// one of them needs its header.
class FXIcon;
class FXPacker;
class FXSwitcher;
class FXLabel;
class FXHorizontalFrame;
class FXVerticalFrame;
class FXMetaClass;
class FXQGradientFrame;
class FXQTextView;
class FXQWizardBaseItem;
class FXQWizardPage;

// A navigation button: a page may ask for a state while the wizard holds the
// buttons locked and gets it when the navigation ends.
class FXQWizardButton : public FXButton {
    FX_OBJECT_CLASS(FXQWizardButton)

public:
    // Independent bits of enableState: 3 is a locked button that is wanted enabled, 2 a locked one
    // that is to stay disabled, and 1 an unlocked, enabled one. One plain on/off flag could not
    // hold a request made during the lock.
    enum : int32_t { WANTED = 1, LOCKED = 2 };

    FXQWizardButton(FXWindow* parent, const FXWString& text, FXObject* target, uint32_t selector, uint32_t options);
    // Overrides, not new names, so that a call through a base class pointer also goes through the
    // lock's bookkeeping.
    void enable() override;
    void disable() override;
    // LOCKED is a single bit and cannot count: nested locks are not told apart from one.
    void lock();
    void unlock();

    // A plain public field: assigning to it does not by itself change the widget, so go through
    // the methods above.
    int32_t enableState = WANTED;

protected:
    // For the class's metadata and derived classes; the button then starts as WANTED and not
    // locked through the field's initializer.
    FXQWizardButton() = default;
};

class FXQWizardDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXQWizardDialog)

public:
    // Single bits to be combined in pageInfo::flags: a section head with the finish caption is 0x4
    // | 0x10 = 0x14. A new flag needs a bit of its own.
    enum : uint32_t {
        PAGE_FULL_LAYOUT = 0x1,
        PAGE_KEEP = 0x2,
        PAGE_SECTION_HEAD = 0x4,
        PAGE_SECTION_MEMBER = 0x8,
        PAGE_FINISH_CAPTION = 0x10,
        PAGE_START_CAPTION = 0x20,
        PAGE_VERTICAL_BODY = 0x20000,
        PAGE_BORROWED_ITEMS = 0x40000,
    };
    // WIZARD_BUTTONS is the four button bits together, so masking with it drops the other options:
    // 0x68000000 & 0xF0000000 gives 0x60000000, Back and Next without the embedded bit. The
    // unsigned base type is needed because WIZARD_CANCEL uses the top bit.
    enum : uint32_t {
        WIZARD_HELP = 0x10000000,
        WIZARD_BACK = 0x20000000,
        WIZARD_NEXT = 0x40000000,
        WIZARD_CANCEL = 0x80000000,
        WIZARD_BUTTONS = 0xF0000000,
        WIZARD_GRIP = 0x400000,
        WIZARD_EMBEDDED = 0x8000000,
    };
    // Fixed numbers that do not count on from the base class, so check a new one against the
    // inherited ids as well as against these.
    enum : uint32_t {
        ID_QUERY_HELP_TOPIC = 32,
        ID_WINDOW_DATA = 33,
        ID_HELP_BUTTON = 61,
        ID_CANCEL_BUTTON = 65,
        ID_BACK_BUTTON = 67,
        ID_NEXT_BUTTON = 68,
        ID_PAGE_TITLE = 71,
        ID_PAGE_DESCRIPTION = 72,
        ID_MENU_COMMAND = 75,
        // The item range spans 10000 from first to last and starts far above the fixed ids, which
        // end at 75, so the two groups cannot meet.
        ID_ITEM_FIRST = 10074,
        ID_ITEM_LAST = 20074,
    };
    // Also the default of pageInfo::id, so a record whose id was left unset cannot be told from no
    // page.
    static constexpr int32_t kNoPage = -1;
    // The largest int32_t, so neither this nor -1 can serve as a page's id. Do no arithmetic on
    // it: adding one overflows.
    static constexpr int32_t kFinished = 0x7fffffff;

    // Copied as a whole into history. It has no destructor of its own, so dropping a copy frees
    // its strings and map but nothing its pointers lead to; those objects are shared by all copies
    // and must be deleted elsewhere, once.
    struct pageInfo {
        int32_t id = -1;
        int32_t kind = 0;  // 0 item page, 1 page of its own class, 2 sub-wizard
        FXWString title;
        FXWString description;
        FXColor backColor = 0xFFFFFFFF;
        FXColor textColor = 0xff000000;
        uint32_t flags = 0;
        int32_t extra = 0;
        const FXMetaClass* pageClass = nullptr;
        FXQWizardBaseItem* rootItem = nullptr;
        FXQWizardDialog* subWizard = nullptr;
        int32_t helpTopic = 0;  // the shell's help topics are numbers; 0 none
        std::map<int32_t, int32_t> itemData;
        FXObject* context = nullptr;
        int32_t requestedId = -1;
        int32_t sectionHead = -1;
        FXPacker* host = nullptr;
        FXQWizardPage* page = nullptr;
    };

    // The two constructors differ only in the first argument, so a bare nullptr there is ambiguous
    // and does not compile.
    FXQWizardDialog(FXApp* app, const FXWString& caption, FXIcon* sideImage, FXIcon* headerImage,
                    FXIcon* sideImage2, const FXWString& title, const FXWString& description,
                    uint32_t buttonOptions, uint32_t dialogOptions, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    FXQWizardDialog(FXWindow* owner, const FXWString& caption, FXIcon* sideImage, FXIcon* headerImage,
                    FXIcon* sideImage2, const FXWString& title, const FXWString& description,
                    uint32_t buttonOptions, uint32_t dialogOptions, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    // By the time this body runs a derived class is already gone: hooks called from here reach
    // this class's versions, not the application's overrides.
    ~FXQWizardDialog() override;

    void create() override;
    void destroy() override;
    void show() override;
    void hide() override;
    FXPopup* getWindowMenu() override;
    // Reads the field at each call, so a derived class changes the limit by assigning minWidth or
    // minHeight.
    int32_t getMinWidth() override { return minWidth; }
    int32_t getMinHeight() override { return minHeight; }

    void addPage(const pageInfo& record);
    void setSideImage(FXIcon* image);
    void setHeaderImage(FXIcon* image);
    void setSideImage2(FXIcon* image);
    void setHeaderColors(FXColor gradient, FXColor back);
    void setHeaderTextColor(FXColor colour);
    void refreshCurrentPage();
    void beginBusy();
    void endBusy();

    virtual int32_t nextPageId(int32_t id);
    virtual int32_t prevPageId(int32_t id);
    virtual int32_t mapPageId(int32_t id);
    virtual void onFinish();
    virtual void onMenuCommand();
    virtual FXApp* getWizardApp();
    virtual void updateHeader(pageInfo* record);
    virtual FXWString getAuxString();
    virtual FXQWizardPage* createPage(pageInfo* record);
    virtual long onItemUpdate(FXObject* sender, int32_t pageId, void* data);
    virtual long onItemCommand(FXObject* sender, int32_t pageId, void* data);
    virtual long onItemChanged(FXObject* sender, int32_t pageId, void* data);
    virtual int32_t validatePage(int32_t targetId);
    virtual int32_t canGoBack(int32_t targetId);
    virtual void beforeShowPage(int32_t id);
    virtual void beforeLeavePage(int32_t id);
    virtual void afterShowPage(int32_t id);
    virtual int32_t canClose();
    // Asked before Next finishes: 0 keeps the wizard open (on the page the
    // application may have moved it to), and onFinish is not called.
    virtual int32_t canFinish();

    long onClose(FXObject*, FXSelector, void*);
    long onCancel(FXObject*, FXSelector, void*);
    long onBack(FXObject*, FXSelector, void*);
    long onNext(FXObject*, FXSelector, void*);
    long onHelp(FXObject*, FXSelector, void*);
    long onQueryHelpTopic(FXObject*, FXSelector, void*);
    long onQueryWindowData(FXObject*, FXSelector, void*);
    long onPageTitle(FXObject*, FXSelector, void*);
    long onPageDescription(FXObject*, FXSelector, void*);
    long onCmdMenu(FXObject*, FXSelector, void*);
    long onItemUpdateMsg(FXObject*, FXSelector, void*);
    long onItemCommandMsg(FXObject*, FXSelector, void*);
    long onItemChangedMsg(FXObject*, FXSelector, void*);

    // Gives a record that can be changed in place; copies already in history do not follow such a
    // change.
    pageInfo* findPage(int32_t id);
    void showPage(int32_t id);
    int32_t getCurrentId() const { return currentId; }
    int32_t getSectionHeadId() const { return sectionHeadId; }
    size_t historySize() const { return history.size(); }
    FXQWizardPage* currentPage();
    // These accessors return the fields unchecked, and the widget pointers start null.
    FXQWizardButton* getNextButton() const { return nextButton; }
    FXQWizardButton* getBackButton() const { return backButton; }
    FXQWizardButton* getCancelButton() const { return cancelButton; }
    FXQWizardButton* getHelpButton() const { return helpButton; }
    FXQGradientFrame* getHeaderFrame() const { return headerFrame; }
    FXQTextView* getTitleView() const { return titleView; }
    FXQTextView* getDescriptionView() const { return descriptionView; }
    FXLabel* getSideImageLabel() const { return sideImageLabel; }
    FXSwitcher* getLayoutSwitcher() const { return layoutSwitcher; }
    const FXWString& getTitle() const { return title; }
    const FXWString& getDescription() const { return description; }
    // Goes by the link to the parent, not by the WIZARD_EMBEDDED option.
    bool isEmbedded() const { return parentWizard != nullptr; }

protected:
    FXQWizardDialog() = default;

    // Each record is allocated by itself, so a pointer to one stays valid while the vector grows.
    std::vector<std::unique_ptr<pageInfo>> pages;  // in the order added
    // Held by value, so a pointer to an element may dangle after the next push.
    std::vector<pageInfo> history;                 // most recent last
    FXIcon* sideImage = nullptr;
    FXIcon* headerImage = nullptr;
    FXIcon* sideImage2 = nullptr;
    FXQWizardButton* cancelButton = nullptr;
    FXQWizardButton* nextButton = nullptr;
    FXQWizardButton* backButton = nullptr;
    FXQWizardButton* helpButton = nullptr;
    FXQGradientFrame* headerFrame = nullptr;
    FXSwitcher* layoutSwitcher = nullptr;
    FXLabel* sideImageLabel = nullptr;
    FXHorizontalFrame* fullLayout = nullptr;
    FXVerticalFrame* normalLayout = nullptr;
    FXVerticalFrame* headerTextColumn = nullptr;
    FXVerticalFrame* sideColumn = nullptr;
    FXHorizontalFrame* headerRow = nullptr;
    FXQTextView* titleView = nullptr;
    FXQTextView* descriptionView = nullptr;
    FXLabel* headerImageLabel = nullptr;
    FXLabel* sideImage2Label = nullptr;
    int32_t pageCount = 0;
    int32_t currentId = kNoPage;
    int32_t sectionHeadId = -1;
    bool savedNextEnabled = false;
    FXWString title;
    FXWString description;
    // Neither this nor parentWizard owns the dialog it points to.
    FXQWizardDialog* activeDialog = nullptr;
    FXQWizardDialog* parentWizard = nullptr;
    int32_t minWidth = 450;
    int32_t minHeight = 350;
    int32_t highestId = 0;

private:
    void buildLayout(uint32_t navigation, uint32_t dialogOptions);
    void lockButtons();
    void unlockButtons();
    int32_t nextValidPage(int32_t start);
    void leavePage(pageInfo* record, bool destroying);
    void destroyPages();
    // The page objects and their frames go now (each told 74).
    void deletePages();
    // The parent is being deleted, with the widgets this wizard borrowed.
    void releaseFromParent();
    // A sub-wizard may be named in activeDialog, in a record of pages and in that record's copies
    // in history; a pointer left in any of them would dangle once the sub-wizard is deleted.
    void forgetSubWizard(FXQWizardDialog* sub);
    bool buttonsMeasured = false;
};
