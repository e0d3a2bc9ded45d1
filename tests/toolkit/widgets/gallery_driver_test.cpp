// The gallery's replay into the modal loops its own events open.
#include "gallery_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events_file.h"
#include "toolkit/accel_table.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "top_window_fixture.h"
#include "widgets/dialog_box.h"
#include "widgets/text_field.h"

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

}  // namespace gallery_driver_test
