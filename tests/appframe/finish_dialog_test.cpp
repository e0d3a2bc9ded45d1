// The finish dialog: its button by the choice, the banner column's pictures
// and the banner colour.
#include "appframe/finish_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "appframe/text_view.h"
#include "quorvel_fixture.h"
#include "runtime/resources.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/vertical_frame.h"

namespace finish_dialog_test {

// Fails for this one picture only; every other name, and a null one, goes on to the normal opener,
// so the rest of the dialog loads as usual.
i_file* open_without_banner(const char* name) {
    if (name && std::strcmp(name, "banner.png") == 0) return nullptr;
    return open_resource(name);
}

// Presses the dialog's button once its loop runs.
class Presser : public FXObject {
public:
    // The chore may be delivered before the dialog's loop has begun. The cast then gives null and
    // the presser queues itself again until the dialog is the modal window.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        auto* dialog = dynamic_cast<FXQFinishDialog*>(app->getModalWindow());
        if (!dialog) {
            app->addChoreLocked(this, 1, nullptr, 0, false);
            return 1;
        }
        auto* button = dynamic_cast<FXButton*>(dialog->getButtonRow()->getFirst());
        // Sends the button's own command to its target, as a click would, so the dialog's real
        // handler ends the loop.
        button->getTarget()->dispatchMessage(button, fxsel(SEL_COMMAND, button->getSelector()), nullptr);
        return 1;
    }
    FXQuorvelApp* app = nullptr;
};

class FinishDialogTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(800, 600, 32);
        app->create();
    }
    void TearDown() override { app->destroy(); }
};

TEST_F(FinishDialogTest, TheButtonReadsByTheChoiceAndEndsTheLoopWithOne) {
    // The choice changes only the caption; execute answers 1 in both cases.
    for (bool ok : {true, false}) {
        FXQFinishDialog dialog(app->FXApp::getRootWindow(), FXWString(u"Done"), FXWString(u"All erased."),
                               nullptr, ok);
        auto* button = dynamic_cast<FXButton*>(dialog.getButtonRow()->getFirst());
        ASSERT_NE(button, nullptr);
        // The mnemonic's ampersand is taken out of the caption.
        EXPECT_EQ(button->getText(), FXWString(ok ? u"OK" : u"Finish"));
        Presser presser;
        presser.app = app.get();
        app->addChoreLocked(&presser, 1, nullptr, 0, false);
        EXPECT_EQ(dialog.execute(), 1);
        // The queue refers to the presser by plain pointer, so no chore may be left when it goes
        // out of scope at the end of this round.
        app->removeChores(&presser, 0);
    }
}

TEST_F(FinishDialogTest, BannerColumnPicturesAndColour) {
    FXQFinishDialog dialog(app->FXApp::getRootWindow(), FXWString(u"Done"), FXWString(u"All erased."), nullptr,
                           true);
    auto* banner = dynamic_cast<FXLabel*>(dialog.getBannerColumn()->getFirst());
    ASSERT_NE(banner, nullptr);
    // Compares pointers, so it holds only if the app hands out the same icon object for the same
    // name.
    EXPECT_EQ(banner->getIcon(), app->createPNGIcon("banner.png", 0, 0));
    // Without this line, two missing pictures would compare equal above and pass.
    EXPECT_NE(banner->getIcon(), nullptr);
    dialog.setBannerColor(0xFF336699);
    EXPECT_EQ(dialog.getBannerColumn()->getBackColor(), 0xFF336699u);
    // The colour has to reach each child as well, or its own background would show as a patch in
    // the column.
    for (FXWindow* child = dialog.getBannerColumn()->getFirst(); child; child = child->getNext())
        EXPECT_EQ(child->getBackColor(), 0xFF336699u);
}

class MissingBannerTest : public FinishDialogTest {
protected:
    // The opener is replaced before the app is created, so the picture cannot have been loaded
    // earlier through the normal one.
    void SetUp() override {
        saved_ = resource_open_hook;
        resource_open_hook = open_without_banner;
        FinishDialogTest::SetUp();
    }
    // The reverse order of SetUp: the app is destroyed first, with the replaced opener still in
    // place.
    void TearDown() override {
        FinishDialogTest::TearDown();
        resource_open_hook = saved_;
    }

private:
    resource_opener saved_ = nullptr;
};

TEST_F(MissingBannerTest, AMissingPictureLeavesTheLabelEmpty) {
    FXQFinishDialog dialog(app->FXApp::getRootWindow(), FXWString(u"Done"), FXWString(u"Erased."), nullptr, false);
    auto* banner = dynamic_cast<FXLabel*>(dialog.getBannerColumn()->getFirst());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getIcon(), nullptr);
}

}  // namespace finish_dialog_test
