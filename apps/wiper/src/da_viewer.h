#pragma once
// The disk viewer: the disks and partitions in a graph view beside the
// wiper's banner column. A click on a disk or a partition opens the disk
// editor on that range, read-only and modally, in place of the viewer.
#include <cstdint>

#include "diskaccess/da_types.h"
#include "toolkit/colors.h"
#include "widgets/dialog_box.h"

class FXQDaBrowser;
class FXQDaGraphView;
class FXQTextView;
class FXVerticalFrame;
class FXButton;
class FXLabel;

class DAViewer : public FXDialogBox {
    FX_OBJECT_CLASS(DAViewer)

public:
    enum : uint32_t { ID_BROWSER = 67, ID_OPEN_EDITOR = 68 };

    // What a click asks the editor to show: a disk (0 for none) and a range.
    struct EditorRequest {
        da_value disk = 0;
        uint64_t first_sector = 0;
        uint64_t sector_count = 0;
    };

    explicit DAViewer(FXWindow* owner);
    ~DAViewer() override;

    // On a screen too low for it the logo under the banner stays out.
    void create() override;

    // The banner column and each of its children take the colour.
    void setBannerColor(FXColor colour);

    long onOpenEditor(FXObject*, FXSelector, void*);

    // The range for the clicked object: a graph view box or a disk browser
    // item. False for anything else.
    static bool editorRequestFor(FXObject* clicked, EditorRequest& request);

    FXVerticalFrame* getBannerFrame() const { return banner_frame_; }
    FXLabel* getLogo() const { return logo_; }
    FXQDaBrowser* getBrowser() const { return browser_; }
    FXQDaGraphView* getGraphView() const { return graph_view_; }
    FXQTextView* getTextView() const { return text_view_; }
    FXButton* getCloseButton() const { return close_button_; }
    // The last click's request.
    const EditorRequest& lastRequest() const { return last_request_; }
    uint32_t clickCount() const { return clicks_; }

protected:
    DAViewer() = default;

private:
    FXVerticalFrame* banner_frame_ = nullptr;
    FXLabel* logo_ = nullptr;
    FXQDaBrowser* browser_ = nullptr;  // one reference, released in the destructor
    FXQDaGraphView* graph_view_ = nullptr;
    FXQTextView* text_view_ = nullptr;
    FXButton* close_button_ = nullptr;
    EditorRequest last_request_;
    uint32_t clicks_ = 0;
};
