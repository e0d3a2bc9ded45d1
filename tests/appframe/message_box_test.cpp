// Message boxes and the GUI's messenger, run in this process: each box is
// acted on from inside its modal loop by a chore.
#include "appframe/message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "appframe/messenger.h"
#include "appframe/text_view.h"
#include "quorvel_fixture.h"
#include "runtime/trace.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/root_window.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"

namespace message_box_test {

std::string U8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// What a box looked like while it ran.
struct Seen {
    bool shown = false;
    std::vector<uint32_t> row;  // button flags, left to right
    // Stays -1 when no button in the row is the default one.
    int32_t default_index = -1;
    int32_t width = 0;
    bool picture = false;
    bool check_box = false;
    uint32_t decorations = 0;
    std::string title;
    std::string text;
};

// Runs its action once, from the modal loop, on the box in it.
class BoxAction : public FXObject {
public:
    // Copies what the box shows before it runs the action, because the action usually ends the
    // loop. With no message box in the modal loop it records nothing, and shown stays false.
    long onDefault(FXObject*, FXSelector, void*) override {
        auto* box = dynamic_cast<FXQMessageBox*>(app->getModalWindow());
        if (!box) return 1;
        seen.shown = true;
        int32_t index = 0;
        for (FXWindow* button = box->getButtonRow()->getFirst(); button; button = button->getNext(), ++index) {
            // Selectors are the base plus the button's flag, so taking the base away gives back
            // the MBOX flag.
            seen.row.push_back(button->getSelector() - FXQMessageBox::ID_BUTTON_BASE);
            if (button->isDefaultWindow()) seen.default_index = index;
        }
        seen.width = box->getWidth();
        seen.decorations = box->getDecorations();
        seen.title = U8(box->getTitle());
        // The lines below follow the box's nesting: the first child's first child is the row with
        // the picture label at its start and the text view at its end. The sibling after that row
        // begins with the check box if there is one. A change in that layout has to be followed
        // here, as the label and text casts are used without a null test.
        FXWindow* top = box->getFirst()->getFirst();
        seen.picture = dynamic_cast<FXLabel*>(top->getFirst())->getIcon() != nullptr;
        seen.text = U8(dynamic_cast<FXQTextView*>(top->getLast())->getText());
        seen.check_box = dynamic_cast<FXCheckButton*>(box->getFirst()->getFirst()->getNext()->getFirst()) != nullptr;
        if (action) action(box);
        return 1;
    }
    FXApp* app = nullptr;
    std::function<void(FXQMessageBox*)> action;
    Seen seen;
};

// Acts as a user would.
void Press(FXQMessageBox* box, uint32_t flag) {
    // Sends the box the same command its button would send, with the button as sender. A flag that
    // is not in the row sends nothing, so the box stays open.
    for (FXWindow* button = box->getButtonRow()->getFirst(); button; button = button->getNext())
        if (button->getSelector() == FXQMessageBox::ID_BUTTON_BASE + flag)
            box->dispatchMessage(button, fxsel(SEL_COMMAND, button->getSelector()), nullptr);
}
// A complete key event is needed, as the box gets it through the message's data pointer.
void Escape(FXQMessageBox* box) {
    FXEvent event;
    event.type = SEL_KEYPRESS;
    event.code = FX_KEYSYM_ESCAPE;
    box->dispatchMessage(box, fxsel(SEL_KEYPRESS, 0), &event);
}
void Close(FXQMessageBox* box) { box->dispatchMessage(box, fxsel(SEL_CLOSE, 0), nullptr); }
// The data pointer carries the number 1, the ticked state, and is not an address.
void Tick(FXQMessageBox* box) {
    box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQMessageBox::ID_DONTSHOW), reinterpret_cast<void*>(1));
}

class MessageBoxTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(800, 600, 32);
        app->create();
        // The action finds its box through this pointer, so it has to be set before the first
        // chore runs.
        action_.app = app.get();
    }
    // Takes the hooks away again.
    void TearDown() override { app->destroy(); }
    // The box of the request, acted on from inside its loop; its answer.
    uint32_t Run(FXQMessageBox::request request, std::function<void(FXQMessageBox*)> act) {
        // A request without an owner gets the root window; one that names its owner keeps it.
        if (!request.owner) request.owner = app->FXApp::getRootWindow();
        action_.seen = Seen();
        action_.action = std::move(act);
        // Queued before the box opens, because execute does not return until its modal loop ends;
        // the chore waits and is delivered inside that loop.
        app->FXApp::addChore(&action_, 0);
        const uint32_t answer = FXQMessageBox::execute(request);
        return answer;
    }
    static FXQMessageBox::request Request(uint32_t flags, uint32_t buttons, const char16_t* text = u"Go on?") {
        FXQMessageBox::request request;
        request.flags = flags;
        request.buttons = buttons;
        request.text = FXWString(text);
        return request;
    }
    const Seen& seen() const { return action_.seen; }

    // A member rather than a local, so that the target of the queued chore outlives each call that
    // queues it.
    BoxAction action_;
};

TEST_F(MessageBoxTest, RowsFollowTheTableAndDefaultsByIndex) {
    struct Case {
        uint32_t flags, buttons;
        std::vector<uint32_t> row;
        int32_t default_index;
    };
    // In the fourth case all nine flags come out in the row's own order, with 0x8 and 0x2 last.
    // The top bits 0x30000000 stand for index 3, the button 0x20. In the fifth, 0x20000000 asks
    // for index 2 in a row of two, so no button is the default. Zero buttons give the row that
    // belongs to the kind of box, and with zero flags too an empty one.
    const Case cases[] = {
        {MBOX_CONFIRMATION, 0, {MBOX_YES, MBOX_NO}, 0},
        {MBOX_ERROR, 0, {MBOX_OK}, 0},
        {MBOX_INFORMATION, MBOX_CANCEL | MBOX_OK, {MBOX_OK, MBOX_CANCEL}, 0},
        {MBOX_WARNING, 0x1FF | 0x30000000, {0x1, 0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x8, 0x2}, 3},
        {MBOX_WARNING, MBOX_OK | MBOX_CANCEL | 0x20000000, {MBOX_OK, MBOX_CANCEL}, -1},
        {0, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        // Closing works for every row, even the empty one, where no button could end the loop.
        Run(Request(c.flags, c.buttons), [](FXQMessageBox* box) { Close(box); });
        EXPECT_EQ(seen().row, c.row);
        EXPECT_EQ(seen().default_index, c.default_index);
        EXPECT_EQ(seen().picture, c.flags != 0);
        EXPECT_FALSE(seen().check_box);
    }
    // The default titles, and a caption of the request over them.
    Run(Request(MBOX_ERROR, 0), Close);
    EXPECT_EQ(seen().title, "Error");
    auto captioned = Request(MBOX_CONFIRMATION, 0);
    captioned.caption = FXWString(u"Wipe now");
    Run(captioned, Close);
    EXPECT_EQ(seen().title, "Wipe now");
    // Without a kind there is no default title to fall back on.
    Run(Request(0, MBOX_OK), Close);
    EXPECT_EQ(seen().title, "");
}

TEST_F(MessageBoxTest, AnswersArePressedFlagsAndTwoForEscapeAndClose) {
    EXPECT_EQ(Run(Request(MBOX_CONFIRMATION, 0), [](FXQMessageBox* box) { Press(box, MBOX_YES); }), MBOX_YES);
    EXPECT_EQ(Run(Request(MBOX_CONFIRMATION, 0), [](FXQMessageBox* box) { Press(box, MBOX_NO); }), MBOX_NO);
    // No cancel button: Escape and closing answer cancel all the same.
    EXPECT_EQ(Run(Request(MBOX_CONFIRMATION, 0), Escape), MBOX_CANCEL);
    EXPECT_EQ(Run(Request(MBOX_ERROR, 0), Close), MBOX_CANCEL);
    EXPECT_EQ(Run(Request(0, 0), Escape), MBOX_CANCEL);
    // Free buttons, captioned by the fields of the extra text.
    auto free = Request(MBOX_INFORMATION, MBOX_FREE_1 | MBOX_FREE_3);
    // The fields are split at tabs and belong to the button's number, not to its place in the row:
    // with the first and third buttons shown, "Second" is skipped.
    free.extra = FXWString(u"First\tSecond\tThird");
    std::string captions;
    EXPECT_EQ(Run(free,
                  [&](FXQMessageBox* box) {
                      for (FXWindow* b = box->getButtonRow()->getFirst(); b; b = b->getNext())
                          captions += U8(static_cast<FXButton*>(b)->getText()) + "|";
                      Press(box, MBOX_FREE_3);
                  }),
              MBOX_FREE_3);
    EXPECT_EQ(captions, "First|Third|");
    // A ticked box without a key stores nothing but still says so.
    auto offered = Request(MBOX_WARNING | MBOX_OFFER_DONTSHOW, 0);
    // The tick is added as a bit to the pressed button's flag, so a caller has to mask it out
    // before comparing the answer with a single button.
    EXPECT_EQ(Run(offered,
                  [](FXQMessageBox* box) {
                      Tick(box);
                      Press(box, MBOX_OK);
                  }),
              MBOX_OK | MBOX_DONTSHOW_TICKED);
    EXPECT_TRUE(seen().check_box);
    // Here the check box is asked for by the bit among the buttons instead of by the offering
    // flag. The tick is reported with a cancel answer as well.
    EXPECT_EQ(Run(Request(MBOX_WARNING, MBOX_OK | MBOX_CANCEL | MBOX_DONTSHOW_TICKED),
                  [](FXQMessageBox* box) {
                      Tick(box);
                      Press(box, MBOX_CANCEL);
                  }),
              MBOX_CANCEL | MBOX_DONTSHOW_TICKED);
    EXPECT_TRUE(seen().check_box);
}

TEST_F(MessageBoxTest, LongTextsWrapAtTheWidthUnlessTheButtonsNeedMore) {
    std::u16string long_text;
    // 60 repeats of ten characters, far more than one line holds, so the text has to wrap and the
    // box takes exactly the wrap width.
    for (int i = 0; i < 60; ++i) long_text += u"overwrite ";
    Run(Request(MBOX_WARNING, 0, long_text.c_str()), Close);
    EXPECT_EQ(seen().width, FXQMessageBox::kWrapWidth);
    Run(Request(MBOX_WARNING, 0, u"Short."), Close);
    EXPECT_LT(seen().width, FXQMessageBox::kWrapWidth);
    // Every button: the row with its pads is wider than the wrap width.
    auto wide = Request(MBOX_WARNING, MBOX_BUTTONS_MASK, long_text.c_str());
    wide.extra = FXWString(u"One more\tAnd another\tA third\tThe fourth");
    int32_t row_width = 0, box_width = 0;
    Run(wide, [&](FXQMessageBox* box) {
        // Measured inside the action, as the box is gone once Run returns. These are the widths
        // the box would like; seen().width is the one it was given.
        row_width = box->getButtonRow()->getDefaultWidth();
        box_width = box->getDefaultWidth();
        // The first button sets the width that all the others must match.
        int32_t button_width = -1;
        for (FXWindow* b = box->getButtonRow()->getFirst(); b; b = b->getNext()) {
            if (button_width < 0) button_width = b->getWidth();
            EXPECT_EQ(b->getWidth(), button_width);
            EXPECT_GE(b->getWidth(), FXQMessageBox::kMinButtonWidth);
        }
        Close(box);
    });
    EXPECT_GT(row_width + 20, FXQMessageBox::kWrapWidth);
    // The padding beside the row adds 20 in total, so here the row alone decides the box's width.
    EXPECT_EQ(box_width, row_width + 20);
    // Wider than the screen: placed as wide as the screen holds with its frame.
    EXPECT_LT(seen().width, box_width);
}

TEST_F(MessageBoxTest, OwnersPlaceTheBox) {
    // On the root window the box gets a window menu.
    Run(Request(MBOX_ERROR, 0), Close);
    EXPECT_TRUE(seen().decorations & DECOR_MENU);
    // A hidden owner hands the box on up its chain: here to the window for
    // dialogs, which is the root while nothing else is shown.
    auto* shell = new FXShell(app.get(), 0, 0, 0, 100, 100);
    // Created but not shown, so it exists as an owner yet cannot carry the box itself.
    shell->create();
    auto owned = Request(MBOX_ERROR, 0);
    owned.owner = shell;
    Run(owned, Close);
    EXPECT_TRUE(seen().decorations & DECOR_MENU);
    // Now the shell can own the box, which then comes without the window menu.
    shell->show();
    Run(owned, Close);
    EXPECT_FALSE(seen().decorations & DECOR_MENU);
    delete shell;
}

TEST_F(MessageBoxTest, FrameworkTexts) {
    struct Case {
        uint32_t type, facility, number;
        const char16_t* heading;
        const char16_t* text;
        const char* expected;
    };
    // The heading is bold only when a text follows it. The code line appears when facility or
    // number is not zero: 0x12 and 0x3456 become 0012 and 3456, after E for type 1, while type 4
    // gives W. With both zero, the line is left out altogether.
    const Case cases[] = {
        {4, 0, 0x1F, u"H", u"", "H\n\nMessage code: W0000001F"},
        {1, 0x12, 0x3456, u"Head", u"More", "<bold>Head</bold>\n\nMore\n\nMessage code: E00123456"},
        {0, 0, 0, u"Only", u"", "Only"},
        {3, 0, 0, u"Sure?", u"Really", "<bold>Sure?</bold>\n\nReally"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(FXQMessageBox::formatText(c.type, c.facility, c.number, FXWString(c.heading), FXWString(c.text))),
                  c.expected);
    EXPECT_EQ(FXWString(FXQMessageBox::dontShowSection()), FXWString(u"DontShow"));
}

// The messenger, asked on the GUI thread.
std::vector<std::u16string> g_traced;
// A plain function because the trace interface takes a function pointer; it can therefore store
// its text only in a global. The text is copied, so it stays valid after the call.
void CatchTrace(int32_t, uint32_t, uint32_t, const char16_t* text, uint32_t, uint32_t) { g_traced.emplace_back(text); }

class MessengerTest : public MessageBoxTest {
protected:
    // Works like Run, but the box is opened by the messenger from a record, and the answer is in
    // the messenger's bits instead of the box's.
    uint32_t Ask(Processor::MessageRecord record, std::function<void(FXQMessageBox*)> act) {
        action_.seen = Seen();
        action_.action = std::move(act);
        app->FXApp::addChore(&action_, 0);
        return messenger_.Ask(record);
    }
    static Processor::MessageRecord Record(uint32_t flags, uint32_t code = 0) {
        Processor::MessageRecord record;
        // The same key for every record; the withdrawal test relies on it when it cancels 7 and
        // leaves 8 alone.
        record.key = 7;
        record.code = code;
        record.heading = u"The disk cannot be read.";
        record.flags = flags;
        return record;
    }
    // Takes the app pointer while the fixture is being constructed, before SetUp runs, so the app
    // has to exist by then.
    FXQMessenger messenger_{app.get()};
};

TEST_F(MessengerTest, FlagsBecomeBoxesAndAnswersComeBackShifted) {
    // Record bits 0x20 and 0x40 are the box's OK and Cancel, 0x1 and 0x2, moved up by five. The
    // pressed Cancel therefore comes back as 0x2 << 5 = 0x40.
    EXPECT_EQ(Ask(Record(0x1 | 0x20 | 0x40), [](FXQMessageBox* box) { Press(box, MBOX_CANCEL); }), 0x40u);
    EXPECT_EQ(seen().row, (std::vector<uint32_t>{MBOX_OK, MBOX_CANCEL}));
    EXPECT_TRUE(seen().picture);
    EXPECT_EQ(seen().title, "Error");
    EXPECT_EQ(Ask(Record(0x1 | 0x20 | 0x40), [](FXQMessageBox* box) { Press(box, MBOX_OK); }), 0x20u);
    EXPECT_EQ(Ask(Record(0x1 | 0x20 | 0x40), Escape), 0x40u);
    // Escape maps to the cancel bit also when it was not offered.
    EXPECT_EQ(Ask(Record(0x4 | 0x80 | 0x100), Escape), 0x40u);
    // Bit 21: the third button of the row is the default.
    Ask(Record(0x3 | 0x20 | 0x80 | 0x100 | 0x800 | (1u << 21)), Close);
    // 0x800 moves down to 0x40, Retry, which the row places before No although No has the lower
    // bit. The third button is therefore Retry, at index 2.
    EXPECT_EQ(seen().row, (std::vector<uint32_t>{MBOX_OK, MBOX_YES, MBOX_RETRY, MBOX_NO}));
    EXPECT_EQ(seen().default_index, 2);
    // A tick in an offered check box is not recorded.
    EXPECT_EQ(Ask(Record(0x4 | 0x8 | 0x20),
                  [](FXQMessageBox* box) {
                      Tick(box);
                      Press(box, MBOX_OK);
                  }),
              0x20u);
    EXPECT_TRUE(seen().check_box);
    // The code shows only when there is one.
    Ask(Record(0x1 | 0x20), Close);
    EXPECT_EQ(seen().text, "The disk cannot be read.");
    Ask(Record(0x1 | 0x20, 0x00050011), Close);
    EXPECT_EQ(seen().text, "The disk cannot be read.\n\nMessage code: E00050011");
}

TEST_F(MessengerTest, MappingTables) {
    // 0x10, the bit that asks for a trace, has no meaning for a box and is dropped. The kinds used
    // here go up to 4, and 5 becomes no kind at all.
    EXPECT_EQ(FXQMessenger::boxFlags(0x8 | 0x10 | 0x3), 0x8u | 0x3u);
    EXPECT_EQ(FXQMessenger::boxFlags(0x5), 0u);
    // 0x20000 and 0x20 move down by five to 0x1000 and 0x1; bit 20 becomes 0x10000000, the default
    // at index 1.
    EXPECT_EQ(FXQMessenger::boxButtons(0x20000 | 0x20 | (1u << 20)), 0x1001u | 0x10000000u);
    EXPECT_EQ(FXQMessenger::boxButtons((1u << 20) | (1u << 22)), 0x30000000u);
    for (uint32_t answer = 1; answer <= 0x1000; answer <<= 1) EXPECT_EQ(FXQMessenger::frameworkAnswer(answer), answer << 5);
    // Only a single known button bit counts as an answer: 3 has two bits, and 0x2000 lies just
    // above the last one, 0x1000.
    for (uint32_t other : {0u, 3u, 0x2000u, 0x2001u}) EXPECT_EQ(FXQMessenger::frameworkAnswer(other), 0u);
}

TEST_F(MessengerTest, WithdrawnQuestionsAnswerNothing) {
    // From another thread, once the box shows.
    EXPECT_EQ(Ask(Record(0x3 | 0x80 | 0x100),
                  [&](FXQMessageBox*) { std::thread([&] { messenger_.CancelQuestion(7); }).join(); }),
              0u);
    // The action joins its thread while the GUI thread is still inside the box's loop, so
    // CancelQuestion has to return without waiting for the box to close.
    EXPECT_TRUE(seen().shown);
    // Another id withdraws nothing; all withdraws every question.
    EXPECT_EQ(Ask(Record(0x3 | 0x80 | 0x100),
                  [&](FXQMessageBox* box) {
                      messenger_.CancelQuestion(8);
                      // Delivers the withdrawal of question 8 now, before the press. The 0x100 for
                      // No then shows that the box outlived it.
                      app->runExtraChore();
                      Press(box, MBOX_NO);
                  }),
              0x100u);
    EXPECT_EQ(Ask(Record(0x3 | 0x80 | 0x100), [&](FXQMessageBox*) { messenger_.CancelAllQuestions(); }), 0u);
    // A withdrawal for a question already answered does nothing.
    messenger_.CancelQuestion(7);
    // The late withdrawal still waits in the queue and is delivered here, when no box is open that
    // it could close.
    EXPECT_EQ(DeliverChores(), 1);
}

TEST_F(MessengerTest, TracedQuestionsAreLoggedBeforeTheyShow) {
    g_traced.clear();
    const int32_t level = Processor::get_trace_level();
    Processor::set_trace_level(1);
    Processor::add_trace_handler_w(&CatchTrace);
    size_t traced_when_shown = 0;
    // The count is taken inside the action, so a 1 proves that the question was logged before the
    // box could be answered.
    Ask(Record(0x2 | 0x10 | 0x20), [&](FXQMessageBox* box) {
        traced_when_shown = g_traced.size();
        Close(box);
    });
    // The same question without 0x10 must add nothing, so the total stays at one.
    Ask(Record(0x2 | 0x20), Close);
    // Handler and level are put back before the checks, since a failing ASSERT leaves the function
    // and would pass both on to later tests.
    Processor::remove_trace_handler_w(&CatchTrace);
    Processor::set_trace_level(level);
    EXPECT_EQ(traced_when_shown, 1u);
    ASSERT_EQ(g_traced.size(), 1u);
    EXPECT_NE(g_traced[0].find(u"The disk cannot be read."), std::u16string::npos);
}

}  // namespace message_box_test
