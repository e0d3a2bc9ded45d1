#pragma once
// The page objects a wizard dialog makes while a page is shown. A page
// answers the dialog's questions (may the user go on, back, cancel, get
// help; title and description) and registers help texts with the shell.
// The choose page builds its widgets from a chain of item containers,
// routes every widget message to the item that owns the widget, and
// refreshes all widgets from their variables after a change.
#include <cstdint>

#include "toolkit/id.h"
#include "toolkit/wstring.h"

class FXComposite;
class FXWindow;
class FXQWizardBaseItem;

class FXQWizardPage : public FXId {
    FX_OBJECT_CLASS(FXQWizardPage)

public:
    // The commands a wizard dialog sends its page.
    enum : uint32_t {
        ID_CAN_HELP = 61,
        ID_CAN_CANCEL = 65,
        ID_CAN_GO_BACK = 67,
        ID_CAN_GO_NEXT = 68,
        ID_SHOWN = 69,
        ID_LEAVING = 70,
        ID_TITLE = 71,        // data: the FXWString to fill
        ID_DESCRIPTION = 72,  // data: the FXWString to fill
        ID_CREATE = 73,       // data: the creation record
        ID_DESTROYING = 74,
    };
    // The notices of a page reach its target with this id plus the page id.
    static constexpr int32_t kMessageIdBase = 10074;

    // What the dialog hands a new page.
    struct CreationRecord {
        FXObject* dialog = nullptr;
        int32_t pageId = -1;
        FXComposite* host = nullptr;  // the frame the page's widgets go into
        FXObject* target = nullptr;   // receives the page's notices
        int32_t messageId = -1;
        uint32_t flags = 0;
        int32_t extra = 0;
    };

    ~FXQWizardPage() override;

    virtual int32_t init(const CreationRecord& record);
    virtual void closePage();
    virtual int32_t canHelp();
    virtual int32_t canGoNext();
    virtual int32_t canGoBackFrom();
    virtual int32_t canCancel();
    // 0: no text.
    virtual int32_t getTitle(FXWString& title);
    virtual int32_t getDescription(FXWString& description);
    virtual void loadValues();
    virtual void leavePage();
    virtual void setRootItem(FXQWizardBaseItem* item);
    virtual void setContext(FXObject* context);
    virtual void setHost(FXObject* host);
    // Enters (window, value) in the host shell's window data under the
    // page's key for the id.
    virtual void setItemData(int32_t id, FXWindow* window, int32_t value);
    virtual void changeItemData(int32_t id, int32_t value);
    // The widget that gets the focus when the page is shown: the host
    // frame's default window in the base, none without a host.
    virtual FXWindow* getInitialFocus();

    long onCmdCreate(FXObject*, FXSelector, void*);
    long onCmdDestroying(FXObject*, FXSelector, void*);
    long onCmdCanHelp(FXObject*, FXSelector, void*);
    long onCmdCanGoNext(FXObject*, FXSelector, void*);
    long onCmdCanGoBack(FXObject*, FXSelector, void*);
    long onCmdCanCancel(FXObject*, FXSelector, void*);
    long onCmdTitle(FXObject*, FXSelector, void*);
    long onCmdDescription(FXObject*, FXSelector, void*);
    long onCmdShown(FXObject*, FXSelector, void*);
    long onCmdLeaving(FXObject*, FXSelector, void*);

    int32_t getPageId() const { return page_id_; }
    FXObject* getTarget() const { return target_; }
    FXComposite* getHost() const { return host_; }
    int32_t getMessageId() const { return message_id_; }
    FXObject* getDialog() const { return dialog_; }
    FXObject* getHostObject() const { return host_object_; }
    // The window-data key of an item id.
    int32_t itemDataKey(int32_t id) const {
        return static_cast<int32_t>((static_cast<uint32_t>(page_id_) << 16) | (id & 0xffff));
    }

protected:
    FXQWizardPage() = default;
    // Sends the target a notice of that type with the page's message id.
    long notify(uint32_t type, void* data);

    int32_t page_id_ = -1;
    FXObject* target_ = nullptr;
    FXComposite* host_ = nullptr;
    int32_t message_id_ = -1;
    FXObject* dialog_ = nullptr;
    FXObject* host_object_ = nullptr;
};

class FXQWizardChoosePage : public FXQWizardPage {
    FX_OBJECT_CLASS(FXQWizardChoosePage)

public:
    // Item ids: 10000 + (item value << 8 | container index).
    static constexpr int32_t kItemIdFirst = 10000;
    static constexpr int32_t kItemIdLast = 40000;
    // A page flag: the body is a vertical frame, not a matrix.
    static constexpr uint32_t kVerticalBody = 0x20000;
    // Automatic item values count down from here.
    static constexpr int32_t kAutoValueTop = 49;

    FXQWizardChoosePage() = default;
    ~FXQWizardChoosePage() override;

    static int32_t containerIndexOf(int32_t id) { return (id - kItemIdFirst) & 0xff; }
    static int32_t itemValueOf(int32_t id) { return ((id - kItemIdFirst) >> 8) & 0xff; }

    int32_t init(const CreationRecord& record) override;
    void closePage() override;
    void loadValues() override;
    void leavePage() override;
    void setRootItem(FXQWizardBaseItem* item) override;
    // The widget of the last active leaf (the chosen radio, a forced
    // leaf); the base's answer when no leaf is active.
    FXWindow* getInitialFocus() override;

    long onItemMessage(FXObject*, FXSelector, void*);
    long onItemKey(FXObject*, FXSelector, void*);
    long onItemUpdate(FXObject*, FXSelector, void*);
    long onItemSelected(FXObject*, FXSelector, void*);
    long onItemDeselected(FXObject*, FXSelector, void*);
    long onCmdLoad(FXObject*, FXSelector, void*);

    FXQWizardBaseItem* getRootItem() const { return root_item_; }
    // The frame or matrix the containers went into.
    FXWindow* getBody() const { return body_; }
    // The container of that chain index, none when there is none.
    FXQWizardBaseItem* findContainer(int32_t index) const;

private:
    // 10000 + (value << 8 | index); ends the program for an id that would
    // leave the page's range or alias another.
    int32_t itemId(int32_t value, int32_t index) const;
    void writeAll();

    FXQWizardBaseItem* root_item_ = nullptr;
    FXWindow* body_ = nullptr;
    FXWindow* initial_focus_ = nullptr;
    uint32_t flags_ = 0;
};
