// The disk viewer.
#include "da_viewer.h"

#include <iterator>

#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "diskaccess/da_param.h"
#include "diskaccess/front.h"
#include "diskeditor/range_viewer.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/da_graph_view.h"
#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"
#include "views/browser_view.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/vertical_frame.h"

namespace {

// Shows disks and partitions in a graph and opens the disk editor on whichever one is clicked. The
// constructor builds a banner column beside a content column, and the graph view there draws from
// a browser object that the dialog holds a reference to. A click comes back to the dialog as a
// message carrying the clicked object, which is translated into a disk and a sector range. The
// dialog then hides, runs the editor on that range and shows itself again.
constexpr uint32_t kViewerOptions = 0x320300;
constexpr uint32_t kViewerRowOptions = 0x800;
constexpr uint32_t kViewerBannerOptions = 0x3c00;
constexpr uint32_t kViewerContentOptions = 0x900;
constexpr int32_t kViewerContentWidth = 400;
constexpr uint32_t kViewerTextOptions = 0x100400;
constexpr uint32_t kViewerGraphFrameOptions = 0x8c00;
constexpr uint32_t kViewerGraphOptions = 0xc00;
constexpr uint32_t kViewerButtonOptions = 0x4106004;
constexpr uint32_t kViewerSelectOne = 1;
constexpr int32_t kViewerEditorHeight = 450;

const FXMapEntry kViewerMap[] = {
    fxMapRow(SEL_CLICKED, DAViewer::ID_OPEN_EDITOR, &DAViewer::onOpenEditor),
};

// Gives null when the application is not an FXQuorvelApp, in which case the label is made without
// a picture.
FXIcon* viewer_picture(FXApp* app, const char* name) {
    auto* quorvel = dynamic_cast<FXQuorvelApp*>(app);
    return quorvel ? quorvel->createPNGIcon(name, 0, 0) : nullptr;
}

}  // namespace

FX_CLASS_RECORD(DAViewer, FXDialogBox, kViewerMap, std::size(kViewerMap))

DAViewer::DAViewer(FXWindow* owner)
    : FXDialogBox(owner, FXWString(Processor::message_text(368)), kViewerOptions, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4) {
    auto* row = new FXHorizontalFrame(this, kViewerRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    banner_frame_ = new FXVerticalFrame(row, kViewerBannerOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    new FXLabel(banner_frame_, FXWString(), viewer_picture(getApp(), "banner.png"), 0, 0, 0, 0, 0, 2, 2, 2, 2);
    logo_ = new FXLabel(banner_frame_, FXWString(), viewer_picture(getApp(), "quorvel.png"), 0, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* content = new FXVerticalFrame(row, kViewerContentOptions, 0, 0, kViewerContentWidth, 0, 0, 0, 0, 0, 4, 4);
    text_view_ = new FXQTextView(content, nullptr, 0, kViewerTextOptions);
    text_view_->setText(FXWString(Processor::message_text(367)));
    // Made before the graph view, which takes the browser in its constructor.
    browser_ = new FXQDaBrowser(dynamic_cast<FXQuorvelApp*>(getApp()), this, ID_BROWSER);
    browser_->setSelectMode(kViewerSelectOne);
    auto* graph_frame = new FXVerticalFrame(content, kViewerGraphFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    graph_view_ = new FXQDaGraphView(graph_frame, browser_, kViewerGraphOptions);
    // Target and selector together must match the row in kViewerMap, or a click never reaches
    // onOpenEditor.
    graph_view_->setTarget(this);
    graph_view_->setSelector(ID_OPEN_EDITOR);
    close_button_ = new FXButton(content, FXWString(Processor::message_text(110)), nullptr, this, ID_ACCEPT,
                                 kViewerButtonOptions, 0, 0, 0, 0, 25, 25, 2, 2);
}

DAViewer::~DAViewer() {
    // The view reads the browser until it goes: it goes first.
    delete graph_view_;
    // Cleared after the delete, so the rest of the teardown finds no pointer to a view that is
    // gone.
    graph_view_ = nullptr;
    if (browser_) browser_->Release();
    browser_ = nullptr;
}

void DAViewer::create() {
    FXDialogBox::create();
    // Runs after the base class create, once the dialog's windows have been created.
    leaveOutUntilItFits({logo_});
}

void DAViewer::setBannerColor(FXColor colour) {
    banner_frame_->setBackColor(colour);
    // Only direct children are coloured; a widget nested deeper in the column would keep its own
    // background.
    for (FXWindow* child = banner_frame_->getFirst(); child; child = child->getNext()) child->setBackColor(colour);
}

bool DAViewer::editorRequestFor(FXObject* clicked, EditorRequest& request) {
    if (!clicked) return false;
    FXObject* object = clicked;
    // A click in the graph delivers the box that was drawn, so it is unwrapped to the browser item
    // behind it; a browser item passed directly skips this step.
    if (auto* box = dynamic_cast<FXQBrowserViewItem*>(object)) object = box->getBrowserItem();
    const auto* item = dynamic_cast<const FXQDaBrowserItem*>(object);
    if (!item) return false;
    // Starts from a fresh request, so nothing of an earlier range survives in a reused one.
    request = EditorRequest();
    const uint32_t kind = item->getKind();
    // Both tests compare kinds as ranges and so depend on the order of the KIND_ values; a kind
    // added between the bounds would be handled like its neighbours.
    if (kind >= FXQDaBrowserItem::KIND_DISK && kind <= FXQDaBrowserItem::KIND_DISK_VOLUMES) {
        request.disk = item->diskHandle();
        // Selects the disk that the next query is about, so it must come first.
        da_command(DA_DISK, request.disk);
        // Sectors count from 0, so the count is one more than the last sector: a last sector of
        // 999 gives 1000. The cast to 64 bits comes before the addition. first_sector stays 0,
        // which makes the range the whole disk.
        request.sector_count = static_cast<uint64_t>(da_get_value(DA_LAST_SECTOR)) + 1;
    } else if (kind >= FXQDaBrowserItem::KIND_HOLDER_NEW && kind <= FXQDaBrowserItem::KIND_VOLUME) {
        if (const auto* holder = dynamic_cast<const FXQDaHolder*>(item)) {
            request.disk = holder->diskHandle();
            // A holder covers only part of a disk: a first sector of 2048 with a count of 4096
            // spans sectors 2048 to 6143.
            request.first_sector = holder->firstSector();
            request.sector_count = holder->sectorCount();
        }
    }
    return true;
}

long DAViewer::onOpenEditor(FXObject*, FXSelector, void* data) {
    EditorRequest request;
    // A click on anything that is not a disk browser item ends here, leaving the last request and
    // the click count unchanged.
    if (!editorRequestFor(static_cast<FXObject*>(data), request)) return 0;
    last_request_ = request;
    ++clicks_;
    // While the editor runs, disk questions are not brought to the GUI:
    // a read error inside it gets the library's own answer.
    auto* app = dynamic_cast<FXQuorvelApp*>(getApp());
    if (app) app->removeHooks();
    hide();
    // The editor is modal, so the lines below wait until it closes; only then is the viewer shown
    // again and the hooks put back.
    de_view_range(this, request.disk, request.first_sector, request.sector_count, kViewerEditorHeight);
    show();
    if (app) app->installHooks();
    return 0;
}
