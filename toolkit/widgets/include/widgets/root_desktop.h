#pragma once
// The desktop: an MDI client over the whole screen, a child of the root
// window, on which every top-level window is framed. The theme may draw
// it; else it is filled with its back colour.
#include "toolkit/types.h"
#include "widgets/mdi_client.h"

class FXApp;

class FXRootMDIClient : public FXMDIClient {
    FX_OBJECT_CLASS(FXRootMDIClient)

public:
    static constexpr FXColor kDesktopColor = 0xFFA56E3A;

    // A child of the root window without scroll bars.
    explicit FXRootMDIClient(FXWindow* root);
    ~FXRootMDIClient() override;

    void drawFace(FXDC& dc, const FXRect& rect) override;

    // The application's desktop; made when there is none yet, and created
    // at once, under every other window, when the root window is.
    static FXRootMDIClient* of(FXApp* app);

protected:
    FXRootMDIClient() = default;
};
