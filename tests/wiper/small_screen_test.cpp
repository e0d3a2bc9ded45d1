// The wiper on small screens: 640x480 at 16 bits a pixel, the smallest it
// asks for, and 640x400 at 8, a mode the kernel's VESA framebuffer offers.
// Every dialog it shows lies inside the screen with its frame, and every
// button of it can be reached. In the program, the keyboard road to the
// final dialog, whose Finish takes a click of the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appframe/finish_dialog.h"
#include "appframe/message_box.h"
#include "congratulation.h"
#include "da_viewer.h"
#include "disktools/da_lock_dialog.h"
#include "disktools/da_pending_dialog.h"
#include "disktools_fixture.h"
#include "graphics/screen.h"
#include "runtime/message_catalogue.h"
#include "widgets/label.h"
#include "widgets/window_dump.h"
#include "wiper_about.h"
#include "wiper_dialog_fixture.h"
#include "wiper_run.h"
#include "wiper_wizard.h"

namespace small_screen_test {

using windowdump::DumpedWindow;

struct Screen {
    int32_t width;
    int32_t height;
    int32_t bpp;
    bool picture;  // whether the final dialog keeps its picture there
    bool logo;     // and the logo under its banner

    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bpp);
    }
    std::string Memory() const { return "mem:" + Name(); }
};

const Screen kScreens[] = {
    {800, 600, 32, true, true},
    {640, 480, 16, false, true},
    {640, 400, 8, false, false},
};

std::string ScreenName(const ::testing::TestParamInfo<Screen>& info) { return "s" + info.param.Name(); }
// The window options the application gives its lock question.
constexpr uint32_t kLockWindowOptions = 0x320000;

bool Inside(const DumpedWindow& inner, int32_t x, int32_t y, int32_t w, int32_t h) {
    return inner.x >= x && inner.y >= y && inner.x + inner.w <= x + w && inner.y + inner.h <= y + h;
}

std::string Where(const DumpedWindow& window) {
    return window.name + " \"" + window.text + "\" at " + std::to_string(window.x) + "," + std::to_string(window.y) +
           " " + std::to_string(window.w) + "x" + std::to_string(window.h);
}

// The frame around the shown top window of the class: the one whose
// content window it draws into; -1 without one.
int FrameOf(const std::vector<DumpedWindow>& windows, const DumpedWindow& top) {
    for (const DumpedWindow& window : windows)
        if (window.name == "FXDummyContentWindow" && window.x == top.x && window.y == top.y && window.w == top.w &&
            window.h == top.h && window.parent >= 0)
            return window.parent;
    return -1;
}

// What keeps the shown top window of the class from being used on the
// screen: its frame or what shows of a window of it outside the screen, or
// a button not whole inside every window around it. Empty when nothing does.
std::vector<std::string> FitProblems(const std::string& dump, const std::string& class_name, const Screen& screen) {
    const std::vector<DumpedWindow> windows = windowdump::ReadWindowDump(dump);
    int dialog = -1;
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].depth == 1 && windows[i].name == class_name && windows[i].shown()) dialog = static_cast<int>(i);
    if (dialog < 0) return {"no shown " + class_name};
    const DumpedWindow& top = windows[dialog];
    std::vector<std::string> problems;
    const int frame = FrameOf(windows, top);
    if (frame < 0)
        problems.push_back("no frame around " + Where(top));
    else if (!Inside(windows[frame], 0, 0, screen.width, screen.height))
        problems.push_back("frame " + Where(windows[frame]));
    for (size_t i = dialog; i < windows.size(); ++i) {
        const DumpedWindow& window = windows[i];
        if (i > static_cast<size_t>(dialog) && window.depth <= top.depth) break;
        bool seen = window.shown();
        for (int up = window.parent; seen && up >= dialog; up = windows[up].parent) seen = windows[up].shown();
        if (!seen || window.w < 1 || window.h < 1) continue;
        // What shows of it: a list scrolled in its view is taller than the view.
        DumpedWindow visible = window;
        for (int up = window.parent; up >= dialog; up = windows[up].parent) {
            const DumpedWindow& around = windows[up];
            const int32_t right = std::min(visible.x + visible.w, around.x + around.w);
            const int32_t bottom = std::min(visible.y + visible.h, around.y + around.h);
            visible.x = std::max(visible.x, around.x);
            visible.y = std::max(visible.y, around.y);
            visible.w = right - visible.x;
            visible.h = bottom - visible.y;
        }
        if (visible.w > 0 && visible.h > 0 && !Inside(visible, 0, 0, screen.width, screen.height))
            problems.push_back("off the screen: " + Where(window));
        if (window.name.find("Button") == std::string::npos) continue;
        for (int up = window.parent; up >= dialog; up = windows[up].parent) {
            const DumpedWindow& around = windows[up];
            if (!Inside(window, around.x, around.y, around.w, around.h))
                problems.push_back("cut by " + around.name + ": " + Where(window));
        }
    }
    return problems;
}

class SmallScreen : public wipertest::WiperDialogFixture, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        OpenOnImage(16 << 20, "label: dos\\n2048,8192,83\\n10240,8192,83\\n", GetParam().width, GetParam().height,
                    GetParam().bpp);
    }

    // The windows while a modal dialog of the class runs; its picture too
    // when WIPER_PICTURES names a folder to keep it in.
    std::string DumpWhileModal(const std::string& class_name, uint32_t command, const std::string& name,
                               const std::function<void()>& run) {
        const char* keep = std::getenv("WIPER_PICTURES");
        std::string png = keep ? std::string(keep) + "/" + name + "-" + GetParam().Name() + ".png" : "";
        std::replace(png.begin(), png.end(), ' ', '-');
        wipertest::ModalPhotographer watch(app.get(), class_name, command, png);
        run();
        return watch.dump;
    }

    static FXQMessageBox::request Box(FXWindow* owner, uint32_t type, const FXWString& text, uint32_t buttons) {
        FXQMessageBox::request box;
        box.owner = owner;
        box.flags = type;
        box.text = text;
        box.buttons = buttons;
        return box;
    }
};

// The text of a report naming many objects, longer than the screen.
FXWString LongReport() {
    FXWString text(Processor::message_text(1471));
    for (int line = 0; line < 40; ++line) text.append(FXWString(u"\nPartition on disk 1 that could not be wiped"));
    return text;
}

struct DialogCase {
    const char* name;
    const char* class_name;
    uint32_t command;  // what closes it
    std::function<void(SmallScreen&, FXWindow* root)> run;
};

TEST_P(SmallScreen, EveryDialogOfTheWiperFitsTheScreen) {
    const uint32_t answer_base = FXQMessageBox::ID_BUTTON_BASE;
    const DialogCase cases[] = {
        {"final dialog", "Congratulation", FXDialogBox::ID_ACCEPT,
         [](SmallScreen&, FXWindow* root) {
             Congratulation dialog(root);
             dialog.execute(PLACEMENT_SCREEN);
         }},
        {"disk viewer", "DAViewer", FXDialogBox::ID_ACCEPT,
         [](SmallScreen&, FXWindow* root) {
             DAViewer viewer(root);
             viewer.execute(PLACEMENT_SCREEN);
         }},
        {"lock question, every answer", "FXQDaLockDialog", FXQDaLockDialog::ID_ANSWER_CANCEL,
         [](SmallScreen&, FXWindow* root) {
             const uint32_t every = FXQDaLockDialog::LOCK_RETRY | FXQDaLockDialog::LOCK_DISMOUNT_RETRY |
                                    FXQDaLockDialog::LOCK_CONTINUE | FXQDaLockDialog::LOCK_SKIP |
                                    FXQDaLockDialog::LOCK_SKIP_VOLUME | FXQDaLockDialog::LOCK_CANCEL;
             FXQDaLockDialog dialog(root, every | kLockWindowOptions);
             dialog.execute(PLACEMENT_OWNER);
         }},
        {"close question", "FXQMessageBox", answer_base + MBOX_NO,
         [](SmallScreen&, FXWindow* root) {
             FXQMessageBox::request box =
                 Box(root, MBOX_CONFIRMATION, FXWString(Processor::message_text(1423)), 0);
             box.caption = FXWString(Processor::message_text(1425));
             FXQMessageBox::execute(box);
         }},
        {"about box", "FXQMessageBox", answer_base + MBOX_OK,
         [](SmallScreen&, FXWindow* root) { wiper_show_about(root); }},
        {"error report longer than the screen", "FXQMessageBox", answer_base + MBOX_OK,
         [](SmallScreen&, FXWindow* root) { FXQMessageBox::execute(Box(root, MBOX_ERROR, LongReport(), MBOX_OK)); }},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dump = DumpWhileModal(c.class_name, c.command, c.name, [&] { c.run(*this, Root()); });
        ASSERT_FALSE(dump.empty());
        EXPECT_EQ(FitProblems(dump, c.class_name, GetParam()), std::vector<std::string>{}) << dump;
    }
}

// The wait dialog of the run, shown as the run shows it.
TEST_P(SmallScreen, ThePendingOperationsDialogFitsTheScreen) {
    FXQDaPendingDialog* dialog = app->createPendingDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->create();
    dialog->setTextLocked(FXWString(Processor::message_text(1174)));
    dialog->showPlaced(PLACEMENT_OWNER);
    app->refresh();
    app->runPendingEvents(nullptr);
    const std::string dump = windowdump::DumpWindows(*app);
    EXPECT_EQ(FitProblems(dump, "FXQDaPendingDialog", GetParam()), std::vector<std::string>{}) << dump;
    dialog->destroy();
    delete dialog;
}

// Every page of the wizard, the side roads' too, as the wizard shows it
// centred on the screen: inside the screen, its buttons whole.
TEST_P(SmallScreen, EveryPageOfTheWizardFitsTheScreen) {
    FXWiperWizard wizard(app.get(), nullptr);
    wizard.create();
    wizard.showPlaced(PLACEMENT_SCREEN);
    for (int32_t page = FXWiperWizard::PAGE_WELCOME; page <= FXWiperWizard::PAGE_SCHEDULE; ++page) {
        SCOPED_TRACE(page);
        wizard.showPage(page);
        app->refresh();
        app->runPendingEvents(nullptr);
        const std::string dump = windowdump::DumpWindows(*app);
        EXPECT_EQ(FitProblems(dump, "FXWiperWizard", GetParam()), std::vector<std::string>{}) << dump;
        if (const char* keep = std::getenv("WIPER_PICTURES")) {
            wizard.forceRefresh();
            app->refresh();
            const std::string png = std::string(keep) + "/page" + std::to_string(page) + "-" + GetParam().Name() + ".png";
            EXPECT_TRUE(GrWriteScreenPng(png.c_str()));
        }
    }
    wizard.hide();
    wizard.destroy();
}

// On a larger screen the final dialog keeps its pictures; on a small one
// the picture is what goes first, then the logo, and nothing else.
TEST_P(SmallScreen, TheFinalDialogLeavesItsPictureOutOnlyWhenItMust) {
    Congratulation dialog(Root());
    dialog.create();
    EXPECT_EQ(dialog.getPicture()->shown(), GetParam().picture);
    EXPECT_EQ(dialog.getLogo()->shown(), GetParam().logo);
    EXPECT_TRUE(dialog.getTextView()->shown());
    EXPECT_TRUE(dialog.getBannerColumn()->shown());
    FXRect frame(0, 0, dialog.getWidth(), dialog.getHeight());
    dialog.addFrameSize(frame);
    EXPECT_LE(frame.h, GetParam().height);
    dialog.destroy();
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen, ::testing::ValuesIn(kScreens), ScreenName);

// The program on the small screen: the whole road by keyboard (partition 2
// checked, the partitions left in place, the algorithm of the file), every
// page of the wizard and the final dialog inside the screen, and Finish
// clicked with the pointer ends the run with status 0.
class SmallScreenRoad : public ::testing::TestWithParam<Screen> {};

TEST_P(SmallScreenRoad, KeysToTheFinalDialogAndFinishByThePointer) {
    const Screen& screen = GetParam();
    const std::string memory = screen.Memory();
    if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
    wipertest::TempDir dir;
    const std::string disk = dir.file("disk.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 16M " + disk), 0);
    ASSERT_EQ(wipertest::run_command("printf 'label: dos\\n2048,8192,83\\n10240,8192,83\\n18432,8192,83\\n' | "
                                     "sfdisk -q " + disk + " >/dev/null 2>&1"),
              0);
    std::ofstream(dir.file("algoritm.ini"), std::ios::binary)
        << "[COMMON]\r\nCP = UTF-8\r\n\r\n[Test pattern]\r\nwrite = 0x5A\r\n";
    struct Stop {
        std::vector<const char*> keys;  // that lead to the page
        int page;
    };
    const Stop stops[] = {
        {{}, 0},
        {{"Return"}, 2},
        {{"Tab", "Tab", "Tab", "Right", "Right", "Right", "space", "Return"}, 13},
        {{"Up", "Up", "space", "Return"}, 3},
        {{"Return"}, 14},
    };
    wipertest::Events road;
    for (const Stop& stop : stops) {
        for (const char* key : stop.keys) road.key(key);
        road.page(stop.page).line("dump " + dir.file("page" + std::to_string(stop.page)));
    }
    road.key("Return").line(std::string("wait shown ") + wipertest::kFinalDialog + " 60").line("wait idle 30");
    road.line("dump " + dir.file("final")).line("shot " + dir.file("final.png"));
    ASSERT_EQ(wipertest::RunWiper(dir, disk, road, memory).status, 0);
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.page);
        const std::string dump = wipertest::ReadText(dir.file("page" + std::to_string(stop.page)));
        EXPECT_EQ(wipertest::DumpedPage(dump), stop.page);
        EXPECT_EQ(FitProblems(dump, "FXWiperWizard", screen), std::vector<std::string>{}) << dump;
    }
    const std::string final_dump = wipertest::ReadText(dir.file("final"));
    EXPECT_EQ(FitProblems(final_dump, wipertest::kFinalDialog, screen), std::vector<std::string>{}) << final_dump;
    const widgettest::Placed finish =
        widgettest::FirstShown(final_dump, "FXButton", wipertest::kFinalDialog, FXDialogBox::ID_ACCEPT);
    ASSERT_GT(finish.w, 0) << final_dump;
    const widgettest::PngPixels picture = widgettest::ReadPngPixels(dir.file("final.png"));
    EXPECT_EQ(picture.width, screen.width);
    EXPECT_EQ(picture.height, screen.height);
    if (const char* keep = std::getenv("WIPER_PICTURES"))
        wipertest::Shell("cp " + dir.file("final.png") + " " + keep + "/final-" + screen.Name() + ".png");

    // The same road once more, ended by a click on Finish.
    wipertest::Events finished = road;
    finished.click(finish).line(std::string("wait hidden ") + wipertest::kFinalDialog + " 10");
    const auto run = wipertest::RunWiper(dir, disk, finished, memory);
    EXPECT_EQ(run.status, 0) << run.out;

    // View disks instead: the viewer, then the editor that a click on the
    // disk opens; each inside the screen, the editor closed by its frame's
    // close button and the viewer by its own button.
    const widgettest::Placed view =
        widgettest::FirstShown(final_dump, "FXButton", wipertest::kFinalDialog, Congratulation::ID_VIEW_DISKS);
    ASSERT_GT(view.w, 0) << final_dump;
    road.click(view).line("wait shown DAViewer 10").line("wait idle 30").line("dump " + dir.file("viewer"));
    ASSERT_EQ(wipertest::RunWiper(dir, disk, road, memory).status, 0);
    const std::string viewer_dump = wipertest::ReadText(dir.file("viewer"));
    EXPECT_EQ(FitProblems(viewer_dump, "DAViewer", screen), std::vector<std::string>{}) << viewer_dump;
    const std::vector<wipertest::Box> boxes = wipertest::Boxes(viewer_dump);
    ASSERT_FALSE(boxes.empty()) << viewer_dump;
    const widgettest::Placed close_viewer =
        widgettest::FirstShown(viewer_dump, "FXButton", "DAViewer", FXDialogBox::ID_ACCEPT);
    ASSERT_GT(close_viewer.w, 0) << viewer_dump;

    road.click(boxes[0]).line("wait shown fx_de_window 10").line("wait idle 30").line("dump " + dir.file("editor"));
    ASSERT_EQ(wipertest::RunWiper(dir, disk, road, memory).status, 0);
    const std::string editor_dump = wipertest::ReadText(dir.file("editor"));
    EXPECT_EQ(FitProblems(editor_dump, "fx_de_window", screen), std::vector<std::string>{}) << editor_dump;
    const std::vector<DumpedWindow> windows = windowdump::ReadWindowDump(editor_dump);
    widgettest::Placed close_editor;
    for (const DumpedWindow& window : windows)
        if (window.depth == 1 && window.name == "fx_de_window" && window.shown())
            if (const int frame = FrameOf(windows, window); frame >= 0)
                for (const DumpedWindow& button : windows)
                    if (button.name == "FXMDIDeleteButton" && button.parent == frame && button.shown())
                        close_editor = button;
    ASSERT_GT(close_editor.w, 0) << editor_dump;

    road.click(close_editor).line("wait hidden fx_de_window 10").line("wait shown DAViewer 10");
    road.click(close_viewer).line("wait hidden DAViewer 10");
    const auto closed = wipertest::RunWiper(dir, disk, road, memory);
    EXPECT_EQ(closed.status, 0) << closed.out;
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenRoad, ::testing::ValuesIn(kScreens), ScreenName);

}  // namespace small_screen_test
