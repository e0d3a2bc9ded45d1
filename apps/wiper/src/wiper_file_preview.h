#pragma once
// What the wizard's file browser shows beside an algorithm file: its icon
// and name, the description of its first algorithm, and that algorithm's
// passes. It marks the browser's item so the wizard knows whether the file
// can be loaded.
#include <cstdint>

#include "diskaccess/wipe_algorithm.h"
#include "views/file_preview.h"

class AlgorithmList;
class FXPacker;
class FXQTextView;

class FXQWiperFilePreview : public FXQFileDefaultPreview {
    FX_OBJECT_CLASS(FXQWiperFilePreview)

public:
    // Bits the preview sets in the item's flag word: the file has no folder
    // to be read from; the file holds a valid algorithm.
    enum : uint32_t { kFlagNoFolder = 0x10000, kFlagAlgorithms = 0x20000 };
    static constexpr uint32_t kPreviewFlags = kFlagNoFolder | kFlagAlgorithms;

    FXQWiperFilePreview(FXWindow* parent, FXQFileBrowser* browser);
    ~FXQWiperFilePreview() override;

    void layout() override;
    void setItem(const FXQBrowserItem* item) override;
    // The factory the wizard registers for its algorithm files.
    static FXWindow* make(FXComposite* parent, FXQFileBrowser* browser);

    FXQTextView* getTextView() const { return textView_; }
    FXPacker* getUpperPacker() const { return upper_; }
    FXPacker* getLowerPacker() const { return lower_; }
    // The passes of the file last shown, none when it showed none.
    AlgorithmList* getPassList() const { return passList_; }
    const WContainer& getAlgorithms() const { return algorithms_; }

protected:
    FXQWiperFilePreview() = default;

private:
    void dropPassList();
    // Marks the item and tells whoever waits on the browser.
    void notifyItem(const FXQBrowserItem* item, uint32_t flags);

    FXQTextView* textView_ = nullptr;
    FXWindow* spare_ = nullptr;
    FXPacker* upper_ = nullptr;
    FXPacker* lower_ = nullptr;
    WContainer algorithms_;
    uint32_t flagWord_ = 0;
    AlgorithmList* passList_ = nullptr;
};
