#pragma once
// Previews beside a browsing view: a panel observes a browser, picks a
// preview window that fits the current item (made anew only when the kind
// of preview changes) and feeds it the item, at once or after a delay so
// that fast keyboard movement does not load every item passed.
#include <cstdint>
#include <memory>

#include "toolkit/composite.h"
#include "widgets/packer.h"

class FXLabel;
class FXTimer;
class FXQBrowser;
class FXQBrowserItem;
class FXQTextView;

// A packer that shows one item of a browser; it starts hidden.
class FXQPreview : public FXPacker {
    FX_OBJECT_CLASS(FXQPreview)

public:
    FXQPreview(FXWindow* parent, FXQBrowser* browser, uint32_t options);
    // None hides the preview.
    virtual void setItem(const FXQBrowserItem* item) = 0;
    FXQBrowser* getBrowser() const { return browser; }

protected:
    FXQPreview();
    FXQBrowser* browser = nullptr;  // not owned
};

// The default preview: icon, the item's text in bold and its tip text as
// mark-up; the mark-up's links reach the preview's target as commands.
class FXQSimplePreview : public FXQPreview {
    FX_OBJECT_CLASS(FXQSimplePreview)

public:
    enum : uint32_t { ID_TEXT_LINK = 61 };

    FXQSimplePreview(FXWindow* parent, FXQBrowser* browser, uint32_t options);
    void setItem(const FXQBrowserItem* item) override;
    virtual void build();
    // The default factory: a built simple preview.
    static FXWindow* make(FXComposite* parent, FXQBrowser* browser);

    long onLinkCommand(FXObject*, FXSelector, void*);

    FXLabel* iconLabel = nullptr;
    FXLabel* nameLabel = nullptr;
    FXQTextView* textView = nullptr;

protected:
    FXQSimplePreview() = default;
};

inline constexpr uint32_t PREVIEWPANEL_HIDE_PARENT = 0x10000;  // the parent shows only with a preview

class FXQPreviewPanel : public FXComposite {
    FX_OBJECT_CLASS(FXQPreviewPanel)

public:
    using Factory = FXWindow* (*)(FXComposite* parent, FXQBrowser* browser);
    enum : uint32_t { ID_PREVIEW_TIMER = 61, ID_PARENT_SHOWN = 60 };

    FXQPreviewPanel(FXWindow* parent, FXQBrowser* browser, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                    int32_t w = 0, int32_t h = 0);
    ~FXQPreviewPanel() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void sendUpdate(uint32_t mask) override;
    virtual void refresh(uint32_t flags);
    // The item to show, a copy the caller owns, or none.
    virtual std::unique_ptr<FXQBrowserItem> getItem();
    virtual Factory factoryFor(const FXQBrowserItem* item);

    void setDelay(int32_t milliseconds) { delay = milliseconds; }
    int32_t getDelay() const { return delay; }
    FXQPreview* getPreview() const { return preview; }
    FXQBrowser* getBrowser() const { return browser; }
    bool timerPending() const { return timer != nullptr; }

    long onPreviewTimer(FXObject*, FXSelector, void*);
    long onParentShown(FXObject*, FXSelector, void*);

protected:
    FXQPreviewPanel();
    void removeTimer();
    void dropPreview();
    // Makes the preview with the factory and gives it the panel's target.
    void makePreview(Factory made_by);

    FXQPreview* preview = nullptr;
    FXTimer* timer = nullptr;
    Factory factory = nullptr;
    FXQBrowser* browser = nullptr;  // not owned
    int32_t delay = 0;
};
