/*
 * Runs dialogs the way a program does and checks what the modal loop returns, who may take the
 * close request that Escape sends, and when a bare letter fires a button's mnemonic. Since execute
 * blocks until its loop ends, the step that ends it is queued beforehand as a chore and runs
 * inside that loop. The fixture holds a single Action for this, so each Execute replaces the step
 * left by the one before.
 */
#include "widgets/dialog_box.h"

#include <gtest/gtest.h>

#include <functional>

#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "top_window_fixture.h"
#include "widgets/button.h"

namespace dialog_box_test {

using toolkittest::Recorder;
using widgettest::TopWindowFixture;

// Runs its action when the modal loop runs its chore.
class Action : public FXObject {
public:
    long onDefault(FXObject*, FXSelector, void*) override {
        if (action) action();
        return 1;
    }
    std::function<void()> action;
};

class DialogBoxTest : public TopWindowFixture {
protected:
    FXDialogBox* Dialog() {
        return Make<FXDialogBox>(app.get(), FXWString(u"Question"), DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER, 0, 0,
                                 200, 100);
    }
    // execute, with the action run from inside its modal loop.
    int32_t Execute(FXDialogBox* dialog, std::function<void()> inside) {
        // The step has to be stored and queued before execute, which returns after the loop has
        // ended. A step that leaves the dialog open would keep the test waiting here.
        action_.action = std::move(inside);
        app->addChore(&action_, 0);
        return dialog->execute(PLACEMENT_SCREEN);
    }
    // A key that types a character, as the keyboard layout reports it.
    void TypeCharacter(uint32_t keysym, char16_t character, uint32_t state) {
        for (int32_t type : {kGrKeyPress, kGrKeyRelease}) {
            GrEvent raw;
            raw.type = type;
            raw.keysym = static_cast<int32_t>(keysym);
            raw.state = static_cast<int32_t>(state);
            raw.text_count = 1;
            raw.text[0] = character;
            app->routeEvent(&raw);
            RunPending();
        }
    }
    Action action_;
};

// Takes SEL_CLOSE and nothing else.
class CloseTaker : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CLOSE) return 0;
        ++closes;
        return 1;
    }
    int32_t closes = 0;
};

TEST_F(DialogBoxTest, ExecuteAnswersHowTheLoopEnded) {
    FXDialogBox* dialog = Dialog();
    // The inner lambda copies id because it runs after this call has returned.
    auto command = [&](uint32_t id) {
        return [=] { dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, id), nullptr); };
    };
    EXPECT_EQ(Execute(dialog, command(FXDialogBox::ID_ACCEPT)), 1);
    // Nothing of the dialog's window is left after a run, yet the same object is executed again
    // below, so execute has to create it anew.
    EXPECT_FALSE(dialog->created());
    EXPECT_EQ(Execute(dialog, command(FXDialogBox::ID_CANCEL)), 0);
    EXPECT_EQ(Execute(dialog, [&] { Type(FX_KEYSYM_ESCAPE); }), 0);
    // The frame's close button.
    EXPECT_EQ(Execute(dialog,
                      [&] {
                          FXTopMDIChild* host = dialog->getHost();
                          host->dispatchMessage(host, fxsel(SEL_COMMAND, FXWindow::ID_MDI_CLOSE), nullptr);
                      }),
              0);
    EXPECT_EQ(Execute(dialog, command(FXDialogBox::ID_ACCEPT)), 1);
    EXPECT_EQ(Desktop()->getMDIChildFirst(), nullptr);
}

TEST_F(DialogBoxTest, TargetTakingCloseKeepsEscapeFromCancelling) {
    FXDialogBox* dialog = Dialog();
    CloseTaker taker;
    dialog->setTarget(&taker);
    int32_t escapes = 0;
    const int32_t code = Execute(dialog, [&] {
        Type(FX_KEYSYM_ESCAPE);
        // Copied before the accept below, so that the count covers what Escape alone sent.
        escapes = taker.closes;
        EXPECT_TRUE(dialog->shown());
        dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(escapes, 1);
}

TEST_F(DialogBoxTest, PlainLetterFiresTheButtonsMnemonic) {
    FXDialogBox* dialog = Dialog();
    Recorder pressed(app.get(), 1);
    auto* button = new FXButton(dialog, FXWString(u"&Go"), nullptr, &pressed, 7);
    // The key symbol is the low 16 bits of the hot key; the assertion stops the test if the label
    // gave none.
    const uint32_t keysym = button->getHotKey() & 0xFFFF;
    ASSERT_NE(keysym, 0u);
    dialog->create();
    dialog->showPlaced(PLACEMENT_SCREEN);
    RunPending();
    // With Control held the letter must not fire. The plain letter then gives exactly one command
    // for its press and release together.
    TypeCharacter(keysym, u'g', FX_STATE_CONTROL);
    EXPECT_EQ(pressed.count(SEL_COMMAND), 0u);
    TypeCharacter(keysym, u'g', 0);
    EXPECT_EQ(pressed.count(SEL_COMMAND), 1u);
    dialog->destroy();
}

}  // namespace dialog_box_test
