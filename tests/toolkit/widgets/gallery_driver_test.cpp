// The gallery's replay into the modal loops its own events open.
#include "gallery_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "widgets/events_file.h"
#include "toolkit/accel_table.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "temp_dir.h"
#include "top_window_fixture.h"
#include "widgets/dialog_box.h"
#include "widgets/text_field.h"
#include "widgets/window_dump.h"

namespace gallery_driver_test {

using widgettest::TopWindowFixture;

// Runs the dialog when its key comes, as an application's menu entry would.
class Opener : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_COMMAND) return 0;
        codes.push_back(dialog->execute(PLACEMENT_SCREEN));
        return 1;
    }
    FXDialogBox* dialog = nullptr;
    std::vector<int32_t> codes;
};

class GalleryDriverTest : public TopWindowFixture {
protected:
    void SetUp() override {
        TopWindowFixture::SetUp();
        FXTopWindow* top = Top(10, 10, 200, 100);
        ShowTop(top, PLACEMENT_DEFAULT);
        top->setFocus();
        top->getAccelTable()->addAccel(FX_KEY_CONTROL << 16 | u'g', &opener_, fxsel(SEL_COMMAND, 1));
        dialog_ = Make<FXDialogBox>(top, FXWString(u"Line"), DECOR_TITLE | DECOR_BORDER, 0, 0, 160, 60);
        field_ = Make<FXTextField>(dialog_, 10, dialog_, FXDialogBox::ID_ACCEPT, TEXTFIELD_ENTER_ONLY);
        field_->setInitialWindow(true);
        opener_.dialog = dialog_;
    }
    // Replays the events; what the end action saw of the dialog: whether
    // it was on the screen, and the field's text.
    std::string Replay(const std::string& text) {
        std::vector<eventsfile::Event> events;
        std::string error;
        EXPECT_TRUE(eventsfile::ParseEvents(text, &events, &error)) << error;
        std::string seen;
        gallerydriver::replay(*app, events, {}, [&] {
            ++ends_;
            seen = (dialog_->shown() ? "shown " : "hidden ") + Utf8(field_->getText());
        });
        return seen;
    }
    static std::string Utf8(const FXWString& text) {
        std::string out;
        text.toUTF8String(out);
        return out;
    }
    Opener opener_;
    FXDialogBox* dialog_ = nullptr;
    FXTextField* field_ = nullptr;
    int ends_ = 0;
};

TEST_F(GalleryDriverTest, KeysAfterTheOneThatOpensADialogGoToIt) {
    EXPECT_EQ(Replay("key-press g ctrl\nkey-release g ctrl\nkey-press 4\nkey-release 4\nkey-press 2\n"
                     "key-release 2\nkey-press Return\nkey-release Return\n"),
              "hidden 42");
    EXPECT_EQ(opener_.codes, std::vector<int32_t>{1});
    EXPECT_EQ(ends_, 1);
}

// The end comes inside the loop, with the dialog up; the loop then ends as
// cancelled.
TEST_F(GalleryDriverTest, EventsEndingInsideTheLoopEndWithTheDialogShown) {
    EXPECT_EQ(Replay("key-press g ctrl\nkey-release g ctrl\nkey-press 7\nkey-release 7\n"), "shown 7");
    EXPECT_EQ(opener_.codes, std::vector<int32_t>{0});
    EXPECT_EQ(ends_, 1);
    EXPECT_FALSE(dialog_->shown());
    // Accepted once, then opened again and left open.
    ends_ = 0;
    EXPECT_EQ(Replay("key-press g ctrl\nkey-release g ctrl\nkey-press Return\nkey-press g ctrl\nkey-press 5\n"),
              "shown 75");
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(opener_.codes, (std::vector<int32_t>{0, 1, 0}));
}

// A wait inside the dialog's loop holds until the dialog is shown; the
// dump then names it with its screen place, and the field's text.
TEST_F(GalleryDriverTest, WaitsAndDumpsInsideTheDialogsLoop) {
    wipertest::TempDir dir;
    const std::string dump = dir.path() + "/dump";
    Replay("key-press g ctrl\nwait shown FXDialogBox 5\nkey-press \"\nkey-press 1\ndump " + dump +
           "\nkey-press Return\nwait hidden FXDialogBox 5\n");
    std::ifstream file(dump);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("window 0 ", 0), 0u) << text;
    EXPECT_NE(text.find("window 1 FXDialogBox 240 210 160 60 sef \"Line\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("window 2 FXTextField 250 220 116 19 sef \"\\\"1\""), std::string::npos) << text;
    // Read back: the field's text unescaped, its parent the dialog.
    const std::vector<windowdump::DumpedWindow> windows = windowdump::ReadWindowDump(text);
    const auto field = std::find_if(windows.begin(), windows.end(),
                                    [](const windowdump::DumpedWindow& window) { return window.name == "FXTextField"; });
    ASSERT_NE(field, windows.end()) << text;
    EXPECT_EQ(field->text, "\"1");
    EXPECT_TRUE(field->shown() && field->enabled() && field->focused());
    ASSERT_GE(field->parent, 0);
    EXPECT_EQ(windows[static_cast<size_t>(field->parent)].name, "FXDialogBox");
    EXPECT_EQ(opener_.codes, std::vector<int32_t>{1});
}

// Window lines read back, and what is not one passed over.
TEST(WindowDump, LinesReadBack) {
    windowdump::DumpedWindow window;
    ASSERT_TRUE(windowdump::ReadWindowLine("window 2 FXButton -3 4 50 20 se \"Say \\\"hi\\\"\\n\\\\\" target=FXDialogBox sel=73",
                                           &window));
    EXPECT_EQ(window.name, "FXButton");
    EXPECT_EQ(std::vector<int32_t>({window.depth, window.x, window.y, window.w, window.h}),
              std::vector<int32_t>({2, -3, 4, 50, 20}));
    EXPECT_EQ(window.text, "Say \"hi\"\n\\");
    EXPECT_EQ(window.target, "FXDialogBox");
    EXPECT_EQ(window.selector, 73);
    EXPECT_FALSE(window.focused());
    ASSERT_TRUE(windowdump::ReadWindowLine("window 0 FXRootWindow 0 0 8 8 - \"\"", &window));
    EXPECT_EQ(window.target, "");
    EXPECT_EQ(window.selector, -1);
    EXPECT_FALSE(window.shown());
    for (const char* bad : {"window 1 FXButton 1 2 3 4 s \"open", "window 1 FXButton 1 2 3 \"x\"",
                            "window 1 FXButton 1 2 3 4 s \"x\" target=A", "result 0", "window -1 A 0 0 1 1 s \"\""})
        EXPECT_FALSE(windowdump::ReadWindowLine(bad, &window)) << bad;
    // A program's own lines between the windows; a line too deep for its
    // place has no parent and is left out.
    const auto windows = windowdump::ReadWindowDump(
        "window 0 R 0 0 9 9 s \"\"\nresult 0\nwindow 1 A 1 1 2 2 - \"\"\nwindow 2 B 1 1 1 1 s \"\"\n"
        "window 4 C 0 0 1 1 s \"\"\nwindow 1 D 5 5 1 1 s \"\"\n");
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[2].name, "B");
    EXPECT_EQ(windows[2].parent, 1);
    EXPECT_EQ(windows[3].parent, 0);
    EXPECT_FALSE(windowdump::OnScreen(windows, 2));  // inside the hidden A
    EXPECT_TRUE(windowdump::OnScreen(windows, 3));
}

TEST(WindowDump, TextsLoseTheirTagsAndAreEscaped) {
    EXPECT_EQ(windowdump::EscapeText("a \"b\" \\ c\nd"), "a \\\"b\\\" \\\\ c\\nd");
    std::string plain;
    windowdump::StripMarkup(FXWString(u"<b>Wipe</b> disk <a href=\"x\">1</a>")).toUTF8String(plain);
    EXPECT_EQ(plain, "Wipe disk 1");
    plain.clear();
    windowdump::StripMarkup(FXWString(u"a < b <2 x< y")).toUTF8String(plain);
    EXPECT_EQ(plain, "a < b <2 x< y");
}

// A wait that never holds ends the program with status 2, naming the line
// after the windows shown then.
TEST_F(GalleryDriverTest, AWaitThatRunsOutEndsTheProgram) {
    // The fixture's screen has threads of its own: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Replay("advance 5\nwait shown FXNoSuchWindow 0\n"), ::testing::ExitedWithCode(2),
                "window 0 FXRootWindow .*events line 2 \\(wait shown FXNoSuchWindow 0\\): the wait ran out");
}

}  // namespace gallery_driver_test
