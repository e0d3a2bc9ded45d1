#pragma once
// The file browser's previews: the panel chooses the preview window by the
// current item's file type; the default preview shows icon, name and type;
// the folder preview adds the free and total space of the volume, counted
// on a worker of its own and delivered as a chore.
#include <cstdint>
#include <memory>

#include "appframe/quorvel_app.h"
#include "appframe/thread_manager.h"
#include "runtime/dir.h"
#include "views/preview.h"

class FXQFileBrowser;

class FXQFilePreview : public FXQSimplePreview {
    FX_OBJECT_CLASS(FXQFilePreview)

public:
    FXQFilePreview(FXWindow* parent, FXQFileBrowser* browser);
    FXQFileBrowser* getFileBrowser() const;

protected:
    FXQFilePreview() = default;
};

class FXQFilePreviewPanel : public FXQPreviewPanel {
    FX_OBJECT_CLASS(FXQFilePreviewPanel)

public:
    static constexpr int32_t kShowDelay = 500;

    FXQFilePreviewPanel(FXWindow* parent, FXQFileBrowser* browser, uint32_t options = 0, int32_t x = 0,
                        int32_t y = 0, int32_t w = 0, int32_t h = 0);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void refresh(uint32_t flags) override;
    // A missing file that has a folder gives the folder.
    std::unique_ptr<FXQBrowserItem> getItem() override;

protected:
    FXQFilePreviewPanel() = default;
};

class FXQFileDefaultPreview : public FXQFilePreview {
    FX_OBJECT_CLASS(FXQFileDefaultPreview)

public:
    FXQFileDefaultPreview(FXWindow* parent, FXQFileBrowser* browser);
    void setItem(const FXQBrowserItem* item) override;
    // The default factory of every file type: name, type and a caption.
    static FXWindow* make(FXComposite* parent, FXQFileBrowser* browser);

    FXLabel* typeLabel = nullptr;  // may be absent

protected:
    FXQFileDefaultPreview() = default;
};

class FXQFileDirPreview : public FXQFileDefaultPreview, public FXQThreadControl {
    FX_OBJECT_CLASS(FXQFileDirPreview)

public:
    enum : uint32_t { ID_SPACE_DONE = 62 };

    // What the worker fills; the folder is released with the record.
    struct choreCalcData : FXQuorvelApp::choreParam {
        uint64_t total = 0;
        uint64_t free = 0;
        uint64_t available = 0;
        std::unique_ptr<i_dir> folder;
        FXQThreadManager* task = nullptr;  // the worker's reference
    };

    FXQFileDirPreview(FXWindow* parent, FXQFileBrowser* browser);
    ~FXQFileDirPreview() override;
    void setItem(const FXQBrowserItem* item) override;
    static FXWindow* make(FXComposite* parent, FXQFileBrowser* browser);
    // Ends the running task; its queued results go with it.
    void stopTask();

    long onSpaceDone(FXObject*, FXSelector, void*);

    FXLabel* spaceLabel = nullptr;
    // The numbers of the line shown, in bytes; valid while it shows.
    uint64_t shownAvailable = 0;
    uint64_t shownTotal = 0;
    // Whether a count is still on its way.
    bool isCounting() const;

protected:
    FXQFileDirPreview() = default;
};
