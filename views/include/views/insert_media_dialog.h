#pragma once
// Asks for a medium in a removable drive the file layer found not ready.
// Where the drive counts medium changes, the dialog watches the counter and
// closes by itself, accepted, as soon as a medium goes in.
#include <cstdint>

#include "widgets/dialog_box.h"

class FXTimer;
class FXQFileBrowser;
class FXQFileBrowserItem;

class FXQInsertMediaDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXQInsertMediaDialog)

public:
    enum : uint32_t { ID_POLL = FXDialogBox::ID_DIALOG_LAST, ID_INSERT_MEDIA_LAST };
    static constexpr int32_t kPollMilliseconds = 500;

    // The item (the drive's folder) outlives the dialog.
    FXQInsertMediaDialog(FXWindow* owner, FXQFileBrowser* browser, const FXQFileBrowserItem* item);
    ~FXQInsertMediaDialog() override;

    int32_t getMinWidth() override { return 350; }
    int32_t getMinHeight() override { return 100; }

    bool isPolling() const { return timer != nullptr; }
    uint32_t getChangeCount() const { return changeCount; }

    long onPoll(FXObject*, FXSelector, void*);

protected:
    FXQInsertMediaDialog() = default;

private:
    // The drive's counter; false when the drive keeps none.
    bool readCounter(uint32_t& value) const;

    FXQFileBrowser* browser = nullptr;
    const FXQFileBrowserItem* item = nullptr;
    FXTimer* timer = nullptr;
    uint32_t changeCount = 0;
};
