// The wiper's last dialogs over a disk image of the test's own: the final
// dialog's texts and its road through the disk viewer, the viewer's boxes
// and the read-only editor a click opens, the about box and its refusal of
// a second request; a picture of each at 32 bits per pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "appframe/text_view.h"
#include "congratulation.h"
#include "da_viewer.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/da_graph_view.h"
#include "diskaccess/disk.h"
#include "diskeditor/host.h"
#include "diskeditor/switcher.h"
#include "diskeditor/window.h"
#include "diskeditor/control.h"
#include "disktools_fixture.h"
#include "graphics/screen.h"
#include "runtime/message_catalogue.h"
#include "sha256.h"
#include "views/browser_view.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/menu_pane.h"
#include "widgets/vertical_frame.h"
#include "widgets/gallery_run.h"
#include "widgets/window_dump.h"
#include "wiper_about.h"
#include "wiper_de_specimen.h"
#include "wiper_dialog_fixture.h"

namespace final_dialogs_test {

constexpr uint64_t kImageSectors = 32768;  // 16 MiB
constexpr const char* kLayout = "label: dos\\nstart=2048, size=4096, type=c\\nstart=6144, size=8192, type=83\\n";
constexpr uint32_t kBannerRgb = 0x3366cc;  // the colour word 0xffcc6633

std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A catalogue text as the dump shows it: mark-up and mnemonics taken out.
std::string Shown(int number) {
    std::string text = Utf8(windowdump::StripMarkup(FXWString(Processor::message_text(number))));
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

class FinalDialogsTest : public wipertest::WiperDialogFixture {
protected:
    void SetUp() override {
        OpenOnImage(kImageSectors * 512, kLayout);
        if (IsSkipped() || HasFatalFailure()) return;
        static bool writer_added = false;
        if (!writer_added) windowdump::AddLinesWriter(&FXQDaGraphView::dumpBoxes);
        writer_added = true;
    }

    std::string ImageDigest() const {
        std::ifstream in(image_, std::ios::binary);
        wipertest::Sha256 digest;
        std::vector<char> chunk(1 << 16);
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
            digest.update(chunk.data(), static_cast<std::size_t>(in.gcount()));
        return digest.hex();
    }

    // The dumped window of the class at depth 1 (the dialog itself).
    static windowdump::DumpedWindow DialogIn(const std::string& dump, const std::string& name) {
        for (const windowdump::DumpedWindow& window : windowdump::ReadWindowDump(dump))
            if (window.name == name && window.shown()) return window;
        return {};
    }

    // The dialog stands drawn in the picture: many colours inside it, and
    // the wiper's banner blue where `banner` asks for it.
    static void ExpectDrawn(const std::string& png, const windowdump::DumpedWindow& dialog, bool banner) {
        const widgettest::PngPixels picture = widgettest::ReadPngPixels(png);
        ASSERT_EQ(picture.width, 800);
        ASSERT_EQ(picture.height, 600);
        ASSERT_GT(dialog.w, 0);
        std::set<uint32_t> colours;
        int blue = 0;
        for (int32_t y = dialog.y; y < dialog.y + dialog.h; ++y)
            for (int32_t x = dialog.x; x < dialog.x + dialog.w; ++x) {
                colours.insert(picture.at(x, y));
                blue += picture.at(x, y) == kBannerRgb;
            }
        EXPECT_GE(colours.size(), 16u);
        if (banner) {
            EXPECT_GE(blue, 400);
        }
    }
};

// The final dialog: its caption and text, Finish and "View disks"; the
// second shows the viewer, and closing the viewer closes the final dialog
// as accepted.
TEST_F(FinalDialogsTest, FinalDialogTextsAndItsRoadThroughTheViewer) {
    const std::string final_png = dir.file("final.png");
    const std::string viewer_png = dir.file("viewer.png");
    Congratulation dialog(Root());
    EXPECT_EQ(Utf8(dialog.getTitle()), Shown(217));
    EXPECT_EQ(Utf8(dialog.getTextView()->getText()), Shown(215));
    std::vector<std::string> buttons;
    for (FXWindow* child = dialog.getButtonRow()->getFirst(); child; child = child->getNext())
        if (auto* button = dynamic_cast<FXButton*>(child)) buttons.push_back(windowdump::WindowText(button));
    EXPECT_EQ(buttons, (std::vector<std::string>{Shown(110), Shown(105)}));

    wipertest::ModalPhotographer final_shot(app.get(), "Congratulation", Congratulation::ID_VIEW_DISKS, final_png);
    wipertest::ModalPhotographer viewer_shot(app.get(), "DAViewer", FXDialogBox::ID_ACCEPT, viewer_png);
    EXPECT_EQ(dialog.execute(PLACEMENT_SCREEN), 1);
    // The screen holds the whole dialog: its picture stays.
    EXPECT_TRUE(dialog.getPicture()->shown());
    EXPECT_EQ(final_shot.answered, 1);
    EXPECT_EQ(viewer_shot.answered, 1);
    EXPECT_FALSE(dialog.shown());
    ASSERT_TRUE(final_shot.shot);
    ASSERT_TRUE(viewer_shot.shot);
    // The viewer stood alone: the final dialog hid while it ran.
    const windowdump::DumpedWindow viewer = DialogIn(viewer_shot.dump, "DAViewer");
    EXPECT_EQ(viewer.text, Shown(368));
    EXPECT_EQ(DialogIn(viewer_shot.dump, "Congratulation").w, 0);
    ExpectDrawn(final_png, DialogIn(final_shot.dump, "Congratulation"), true);
    ExpectDrawn(viewer_png, viewer, true);
}

// While an editor window runs modally: what it shows and how, then an
// attempt at every way of changing the disk (typed bytes, paste, save),
// then the window's own close command.
class EditorVisit : public FXObject {
public:
    EditorVisit(FXQuorvelApp* app, DAViewer* viewer) : app_(app), viewer_(viewer) {
        app_->addChoreLocked(this, 1, nullptr, 0, false);
    }
    ~EditorVisit() override { app_->removeChores(this, 0); }
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        auto* window = dynamic_cast<fx_de_window*>(app_->getModalWindow());
        if (!window || !window->switcher() || ++rounds_ < kSettleRounds) {
            app_->addChoreLocked(this, 1, nullptr, 0, false);
            return 1;
        }
        ++opened;
        de_switcher* switcher = window->switcher();
        disk = window->diskHandle();
        first = window->firstSector();
        count = window->sectorCount();
        position = switcher->position().sector;
        offset = switcher->position().offset;
        kind = switcher->viewKind();
        editable = window->editable();
        disk_writable = switcher->disk() && switcher->disk()->is_writable();
        title = Utf8(window->getTitle());
        viewer_shown = viewer_->shown();
        hooks_away = FXQuorvelApp::current() != app_;
        for (FXWindow* entry = window->menuPane(1)->getFirst(); entry; entry = entry->getNext()) ++edit_entries;
        if (de_control* view = switcher->view()) {
            for (const char16_t* typed : {u"5", u"A", u"x"}) {
                FXEvent key;
                key.code = typed[0];
                key.text = FXWString(typed);
                view->window()->dispatchMessage(view->window(), fxsel(SEL_KEYPRESS, 0), &key);
            }
        }
        for (uint32_t command : {de_switcher::ID_PASTE, de_switcher::ID_SAVE, de_switcher::ID_UNDO_ALL})
            switcher->dispatchMessage(window, fxsel(SEL_COMMAND, command), nullptr);
        window->dispatchMessage(window, fxsel(SEL_COMMAND, fx_de_window::ID_CLOSE), nullptr);
        return 1;
    }

    int opened = 0;
    da_value disk = 0;
    uint64_t first = 0, count = 0, position = 0;
    uint32_t offset = 1;
    int32_t kind = -1;
    bool editable = true, disk_writable = false, viewer_shown = true, hooks_away = false;
    int edit_entries = 0;
    std::string title;

private:
    static constexpr int kSettleRounds = 10;
    FXQuorvelApp* app_;
    DAViewer* viewer_;
    int rounds_ = 0;
};

// The viewer shows the disk as it stands, one box per partition. A click
// on a box opens the editor on that range alone, at its first sector, in
// the hex view and read-only, with the viewer hidden and the application's
// hooks away while it runs; a click on the disk opens the whole disk. Not
// one byte of the image changes, whatever the editor is asked to do.
TEST_F(FinalDialogsTest, AClickOpensTheEditorOnThatRangeReadOnly) {
    const std::string before = ImageDigest();
    DAViewer viewer(Root());
    viewer.create();
    viewer.showPlaced(PLACEMENT_SCREEN);
    app->refresh();
    app->runPendingEvents(nullptr);
    FXQDaGraphView* view = viewer.getGraphView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTarget(), &viewer);
    ASSERT_EQ(FXQuorvelApp::current(), app.get());

    std::string boxes;
    FXQDaGraphView::dumpBoxes(view, 0, 0, &boxes);
    std::vector<std::string> partitions;
    std::istringstream lines(boxes);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        uint32_t kind = 0, disk = 0, partition = 0;
        uint64_t first = 0, count = 0;
        words >> word >> kind >> disk >> partition >> first >> count;
        if (kind == FXQDaBrowserItem::KIND_PRIMARY) partitions.push_back(std::to_string(first) + "+" + std::to_string(count));
    }
    EXPECT_EQ(partitions, (std::vector<std::string>{"2048+4096", "6144+8192"})) << boxes;

    struct Click {
        uint64_t first;
        uint64_t count;
    };
    std::vector<FXQDaGraphViewItem*> disk_boxes;
    std::vector<FXQDaGraphViewItem*> holder_boxes;
    for (auto it = view->begin(); !it.isEnd(); view->next(it)) {
        if (auto* box = dynamic_cast<FXQDaGraphHolderItem*>(it.element())) {
            if (box->getBrowserItem() && box->getBrowserItem()->getKind() == FXQDaBrowserItem::KIND_PRIMARY)
                holder_boxes.push_back(box);
        } else if (auto* box = dynamic_cast<FXQDaGraphDiskItem*>(it.element())) {
            disk_boxes.push_back(box);
        }
    }
    ASSERT_EQ(disk_boxes.size(), 1u);
    ASSERT_EQ(holder_boxes.size(), 2u);
    const std::pair<FXQDaGraphViewItem*, Click> clicks[] = {
        {disk_boxes[0], {0, kImageSectors}},
        {holder_boxes[0], {2048, 4096}},
        {holder_boxes[1], {6144, 8192}},
    };
    const std::string read_only = Utf8(FXWString(Processor::message_text(1427)));
    uint32_t clicked = 0;
    for (const auto& [box, expected] : clicks) {
        SCOPED_TRACE(expected.first);
        EditorVisit visit(app.get(), &viewer);
        // The view's own road for a click on a box.
        view->dispatchMessage(view, fxsel(SEL_COMMAND, FXQBrowserView::ID_ITEM_CLICKED), box->getBrowserItem());
        EXPECT_EQ(viewer.clickCount(), ++clicked);
        ASSERT_EQ(visit.opened, 1);
        EXPECT_NE(visit.disk, 0u);
        EXPECT_EQ(visit.disk, viewer.lastRequest().disk);
        EXPECT_EQ(visit.first, expected.first);
        EXPECT_EQ(visit.count, expected.count);
        EXPECT_EQ(visit.position, expected.first);
        EXPECT_EQ(visit.offset, 0u);
        EXPECT_EQ(visit.kind, 0);  // hex
        // The disk could be written: only the wiper's answer keeps it read-only.
        EXPECT_TRUE(visit.disk_writable);
        EXPECT_FALSE(visit.editable);
        EXPECT_EQ(visit.edit_entries, 2);  // mark block and copy
        EXPECT_NE(visit.title.find(read_only), std::string::npos) << visit.title;
        EXPECT_FALSE(visit.viewer_shown);
        EXPECT_TRUE(visit.hooks_away);
        // Back in the viewer: shown, hooks in place, no editor left.
        EXPECT_TRUE(viewer.shown());
        EXPECT_EQ(FXQuorvelApp::current(), app.get());
        EXPECT_EQ(de_open_window_count(), 0);
        EXPECT_EQ(app->getModalWindow(), nullptr);
        // One box at a time is the browser's current item.
        const FXQBrowserItem* current = viewer.getBrowser()->getCurrentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->equals(box->getBrowserItem()));
    }
    // No item, or an object of no disk: nothing opens.
    EXPECT_EQ(viewer.dispatchMessage(view, fxsel(SEL_CLICKED, DAViewer::ID_OPEN_EDITOR), nullptr), 0);
    FXObject stranger;
    EXPECT_EQ(viewer.dispatchMessage(view, fxsel(SEL_CLICKED, DAViewer::ID_OPEN_EDITOR), &stranger), 0);
    DAViewer::EditorRequest request;
    EXPECT_FALSE(DAViewer::editorRequestFor(&stranger, request));
    EXPECT_EQ(viewer.clickCount(), clicked);

    viewer.setBannerColor(0xff112233);
    EXPECT_EQ(viewer.getBannerFrame()->getBackColor(), 0xff112233u);
    for (FXWindow* child = viewer.getBannerFrame()->getFirst(); child; child = child->getNext())
        EXPECT_EQ(child->getBackColor(), 0xff112233u);
    viewer.hide();
    EXPECT_EQ(ImageDigest(), before);
}

// The about box shows the wiper's name with its icon; a second request
// while it is up is refused, and once it is closed the next one shows it.
TEST_F(FinalDialogsTest, TheAboutBoxRefusesASecondRequest) {
    EXPECT_EQ(Utf8(wiper_title_text()), Utf8(FXWString(Processor::message_text(1297))) +
                                             Utf8(FXWString(Processor::message_text(1692))) +
                                             Utf8(FXWString(Processor::message_text(441))));
    const std::string png = dir.file("about.png");
    wipertest::ModalPhotographer about(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK, png);
    bool second = true;
    bool showing = false;
    about.during = [&](FXWindow*) {
        showing = wiper_about_showing();
        second = wiper_show_about(Root());
    };
    EXPECT_TRUE(wiper_show_about(Root()));
    EXPECT_EQ(about.answered, 1);
    EXPECT_TRUE(showing);
    EXPECT_FALSE(second);
    EXPECT_FALSE(wiper_about_showing());
    const windowdump::DumpedWindow box = DialogIn(about.dump, "FXQMessageBox");
    EXPECT_NE(box.text.find(Utf8(FXWString(Processor::message_text(1297)))), std::string::npos) << box.text;
    // Exactly one box was up.
    int boxes = 0;
    for (const windowdump::DumpedWindow& window : windowdump::ReadWindowDump(about.dump))
        boxes += window.name == "FXQMessageBox" && window.shown();
    EXPECT_EQ(boxes, 1);
    ASSERT_TRUE(about.shot);
    ExpectDrawn(png, box, false);

    wipertest::ModalPhotographer again(app.get(), "FXQMessageBox", FXQMessageBox::ID_BUTTON_BASE + MBOX_OK, "");
    EXPECT_TRUE(wiper_show_about(Root()));
    EXPECT_EQ(again.answered, 1);
}

}  // namespace final_dialogs_test
