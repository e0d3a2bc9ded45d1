#pragma once
// One entry of the partition colour legend: a caption and a colour well
// showing a kind's colour of the disk browsers. Picking a colour changes
// it for every browser and view for the rest of the run (never saved).
#include <cstdint>

#include "widgets/horizontal_frame.h"

class FXColorWell;
class FXQDaBrowser;

class FXQDaColorControl : public FXHorizontalFrame {
    FX_OBJECT_CLASS(FXQDaColorControl)

public:
    // The well's selector.
    static constexpr uint32_t ID_COLOR = 61;

    FXQDaColorControl(FXWindow* parent, FXQDaBrowser* browser, uint32_t index, uint32_t options);
    FXQDaColorControl();
    ~FXQDaColorControl() override;

    void create() override;
    void destroy() override;
    // 0x100: the kind colours changed.
    void sendUpdate(uint32_t flags) override;

    FXColorWell* getWell() const { return well_; }
    uint32_t getIndex() const { return index_; }

    long onCmdColor(FXObject* sender, FXSelector selector, void* data);

private:
    FXQDaBrowser* browser_ = nullptr;
    uint32_t index_ = 0;
    FXColorWell* well_ = nullptr;
    bool observing_ = false;
};
