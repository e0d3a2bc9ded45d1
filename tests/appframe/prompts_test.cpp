// The credentials dialog and prompt, the help popup, the about box, the
// one-button box and the "DontShow" settings, run in this process: what a
// user would do is done from inside each modal loop by a chore.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframe/about_box.h"
#include "appframe/help_popup.h"
#include "appframe/message_box.h"
#include "appframe/password_dialog.h"
#include "appframe/quorvel_registry.h"
#include "appframe/text_view.h"
#include "quorvel_fixture.h"
#include "runtime/password_hook.h"
#include "runtime/posix_dir.h"
#include "runtime/trace.h"
#include "temp_dir.h"
#include "toolkit/event.h"
#include "toolkit/help_request.h"
#include "toolkit/keys.h"
#include "toolkit/shell.h"
#include "widgets/button.h"
#include "widgets/text_field.h"

namespace prompts_test {

// Narrow UTF-8 copies let the tests compare toolkit strings with plain literals.
std::string U8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Runs the actions in turn, one per chore of the application's queue
// (which input suspension does not park).
class Steps : public FXObject {
public:
    // The index moves on before the action is called, so an action that opens a nested modal loop
    // does not get run again there: the chore waiting behind it runs the following action. Other
    // messages, and chores left over after the last action, are answered 1 and do nothing.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE || next >= actions.size()) return 1;
        actions[next++]();
        return 1;
    }
    std::vector<std::function<void()>> actions;
    // Index of the action to run next, and so also the number already started. The one-button test
    // reads it to prove that no second box consumed an action.
    size_t next = 0;
};

using appframetest::SettingsApp;

// Each test queues its user actions first and then makes the blocking call that opens the dialog.
// The actions run inside that call, so they can capture the test's locals by reference.
class PromptsTest : public appframetest::QuorvelFixture {
protected:
    // The fixture's application is dropped before the new one is built, because assigning the
    // result of make_unique alone would have both alive for a moment. The replacement gets
    // test.ini in the temporary folder, which the credentials test later searches for leaked
    // passwords.
    void SetUp() override {
        app.reset();
        app = std::make_unique<SettingsApp>(dir_.file("test.ini"));
        appframetest::StartOnScreen(*app, 800, 600);
    }
    void TearDown() override { app->destroy(); }
    // Queues one chore per action; each runs in whatever loop is running.
    void Queue(std::vector<std::function<void()>> actions) {
        // The list is replaced and the index rewound together, so this is called between modal
        // runs, not from inside an action, where it would destroy the function being executed.
        steps_.actions = std::move(actions);
        steps_.next = 0;
        for (size_t i = 0; i < steps_.actions.size(); ++i) app->addChoreLocked(&steps_, 1, nullptr, 0, false);
    }
    template <class T>
    T* Modal() {
        // Gives null both when no modal loop is running and when the current modal window is of
        // another type, so a test can tell the error box from the dialog beneath it.
        return dynamic_cast<T*>(app->getModalWindow());
    }
    int32_t Registry(const char16_t* key) {
        // An absent key and a stored 0 both read as 0, which is what the tests take as "still
        // shown".
        return app->getRegistry()->readIntEntry(FXQMessageBox::dontShowSection(), FXWString(key), 0);
    }

    wipertest::TempDir dir_;
    Steps steps_;
};

// A share: a folder of the test's own whose credentials control is
// recorded.
class ShareDir : public posix_dir {
public:
    using posix_dir::posix_dir;
    void query(file_query* request) override {
        // The request code is what tells that the record is a file_text_query, so it is checked
        // before the cast. A credentials request stops here and is not passed to the base class;
        // other codes keep their normal handling.
        if (request->code != file_query_code("SPWD")) return posix_dir::query(request);
        auto* texts = static_cast<file_text_query*>(request);
        handed.push_back({texts->first, texts->second});
    }
    // Name and password pairs in the order they were handed over. The strings are owned copies, so
    // they can be checked after the request is gone, and the size shows how often credentials were
    // handed.
    std::vector<std::pair<std::u16string, std::u16string>> handed;
};

TEST_F(PromptsTest, ThreeFieldsMustAgreeBeforeOkCloses) {
    FXQPasswordDialog dialog(app->FXApp::getRootWindow(), FXWString(u"Change"), FXWString(u"Type them."),
                             PASSWORD_THREE_FIELDS | 0x320000);
    // The three-field form has a second password field but no user field, so the user getter must
    // give null here.
    ASSERT_NE(dialog.getSecondField(), nullptr);
    EXPECT_EQ(dialog.getUserField(), nullptr);
    bool error_shown = false;
    bool kept_open = false;
    Queue({[&] {
               dialog.getPasswordField()->setText(FXWString(u"old"));
               dialog.getSecondField()->setText(FXWString(u"new1"));
               dialog.getThirdField()->setText(FXWString(u"new2"));
               // new1 and new2 differ, so this call opens the error box and returns after the
               // second action has closed it. Only then can the next line check that the dialog is
               // modal and visible again.
               dialog.dispatchMessage(&dialog, fxsel(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
               kept_open = Modal<FXQPasswordDialog>() == &dialog && dialog.shown();
               dialog.getThirdField()->setText(FXWString(u"new1"));
               // With both new entries equal to new1, the same command now ends the loop, and
               // execute returns 1.
               dialog.dispatchMessage(&dialog, fxsel(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
           },
           [&] {
               auto* box = Modal<FXQMessageBox>();
               error_shown = box && U8(box->getTitle()) == "Error";
               if (box) box->dispatchMessage(box, fxsel(SEL_CLOSE, 0), nullptr);
           }});
    EXPECT_EQ(dialog.execute(PLACEMENT_SCREEN), 1);
    EXPECT_TRUE(error_shown);
    EXPECT_TRUE(kept_open);
    EXPECT_EQ(U8(dialog.getPassword()), "old");
    EXPECT_EQ(U8(dialog.getSecondPassword()), "new1");
}

TEST_F(PromptsTest, PromptHandsTheCredentialsOnceOnOkAndNothingElse) {
    // The folder has to exist: for a missing one the prompt answers false without a dialog, as the
    // next test shows.
    ASSERT_EQ(::mkdir(dir_.file("documents").c_str(), 0755), 0);
    ShareDir share(dir_.file("documents"));
    const std::string server = dir_.path().substr(dir_.path().rfind('/') + 1);
    password_hook hook = get_password_hook();
    ASSERT_NE(hook, nullptr);

    std::vector<std::u16string> traced;
    // A lambda without captures can still reach a static, so these pointers lead the trace
    // handlers to the test's local vectors. The handlers are removed below while the vectors are
    // still alive.
    static std::vector<std::u16string>* g_traced = nullptr;
    g_traced = &traced;
    auto catch_trace = [](int32_t, uint32_t, uint32_t, const char16_t* text, uint32_t, uint32_t) {
        g_traced->emplace_back(text);
    };
    static std::vector<std::string>* g_traced_8 = nullptr;
    std::vector<std::string> traced_8;
    g_traced_8 = &traced_8;
    auto catch_trace_8 = [](int32_t, uint32_t, uint32_t, const char* text, uint32_t, uint32_t) {
        g_traced_8->emplace_back(text);
    };
    // The most talkative level: every message reaches every handler.
    const int32_t level = Processor::get_trace_level();
    Processor::set_trace_level(0);
    Processor::add_trace_handler_w(catch_trace);
    Processor::add_trace_handler(catch_trace_8);

    bool suspended = false;
    bool password_focused = false;
    std::string prompt_text;
    std::string title;
    Queue({[&] {
        auto* dialog = Modal<FXQPasswordDialog>();
        ASSERT_NE(dialog, nullptr);
        suspended = app->isInputSuspended();
        password_focused = dialog->getPasswordField()->hasFocus();
        title = U8(dialog->getTitle());
        EXPECT_EQ(U8(dialog->getUserName()), "bob");
        dialog->getPasswordField()->setText(FXWString(u"s3cret"));
        dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
    }});
    // Blocks until the queued action presses OK. Suspension and focus are sampled inside the
    // dialog, since input is resumed by the time the call returns.
    EXPECT_TRUE(hook(&share, u"bob"));
    EXPECT_TRUE(suspended);
    EXPECT_TRUE(password_focused);
    EXPECT_EQ(title, "Connect to Network Share");
    EXPECT_FALSE(app->isInputSuspended());
    ASSERT_EQ(share.handed.size(), 1u);
    EXPECT_EQ(share.handed[0].first, u"bob");
    EXPECT_EQ(share.handed[0].second, u"s3cret");

    // Cancel, Escape and close hand nothing; an empty name leaves the
    // cursor in the user field.
    bool user_focused = false;
    const std::vector<std::function<void(FXQPasswordDialog*)>> refusals = {
        [](FXQPasswordDialog* d) { d->dispatchMessage(d, fxsel(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr); },
        [](FXQPasswordDialog* d) {
            FXEvent event;
            event.code = FX_KEYSYM_ESCAPE;
            d->dispatchMessage(d, fxsel(SEL_KEYPRESS, 0), &event);
        },
        [](FXQPasswordDialog* d) { d->dispatchMessage(d, fxsel(SEL_CLOSE, 0), nullptr); },
    };
    for (const auto& refuse : refusals) {
        Queue({[&] {
            auto* dialog = Modal<FXQPasswordDialog>();
            user_focused = dialog->getUserField()->hasFocus();
            // Text is entered before each refusal so that a wrong hand-over would raise the count
            // from 1, and a wrongly saved password would show up in the settings file.
            dialog->getPasswordField()->setText(FXWString(u"typed"));
            refuse(dialog);
        }});
        EXPECT_FALSE(hook(&share, u""));
        EXPECT_TRUE(user_focused);
    }
    EXPECT_EQ(share.handed.size(), 1u);

    Processor::remove_trace_handler_w(catch_trace);
    Processor::remove_trace_handler(catch_trace_8);
    // Level and handlers belong to the process and not to this test, so the saved level is put
    // back.
    Processor::set_trace_level(level);
    for (const std::u16string& line : traced) EXPECT_EQ(line.find(u"s3cret"), std::u16string::npos);
    for (const std::string& line : traced_8) EXPECT_EQ(line.find("s3cret"), std::string::npos);
    // Writes the settings out first, so that the search below covers what would stay on disk.
    app->getRegistry()->writeUser();
    std::string settings;
    if (FILE* file = std::fopen(dir_.file("test.ini").c_str(), "rb")) {
        char buffer[4096];
        settings.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    EXPECT_EQ(settings.find("s3cret"), std::string::npos);
    EXPECT_EQ(settings.find("typed"), std::string::npos);
    (void)server;
}

TEST_F(PromptsTest, NestedPromptsPresetTheNameAndNoDialogMeansNoSuspension) {
    ASSERT_EQ(::mkdir(dir_.file("music").c_str(), 0755), 0);
    ShareDir share(dir_.file("music"));
    bool nested = true;
    std::string preset;
    Queue({[&] {
        auto* dialog = Modal<FXQPasswordDialog>();
        // A prompt made while the dialog is open returns false at once and hands nothing, but it
        // replaces the name in the open dialog: bob becomes alice. The later OK therefore hands
        // over one pair, under alice.
        nested = app->promptPassword(&share, u"alice");
        preset = U8(dialog->getUserName());
        dialog->getPasswordField()->setText(FXWString(u"pw"));
        dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
    }});
    EXPECT_TRUE(app->promptPassword(&share, u"bob"));
    EXPECT_FALSE(nested);
    EXPECT_EQ(preset, "alice");
    ASSERT_EQ(share.handed.size(), 1u);
    EXPECT_EQ(share.handed[0].first, u"alice");

    // A folder that is not there has no entry: false at once, and input,
    // timers and chores work again afterwards.
    struct Counter : FXObject {
        long onDefault(FXObject*, FXSelector selector, void*) override {
            if (fxseltype(selector) == SEL_TIMEOUT) ++timeouts;
            if (fxseltype(selector) == SEL_CHORE) ++chores;
            return 1;
        }
        int timeouts = 0;
        int chores = 0;
    } counter;
    app->addTimeout(10, &counter);
    app->FXApp::addChore(&counter);
    ShareDir missing(dir_.file("missing"));
    EXPECT_FALSE(app->promptPassword(&missing, u"bob"));
    EXPECT_FALSE(app->isInputSuspended());
    EXPECT_TRUE(missing.handed.empty());
    // The test clock is moved by hand: 20 units pass the timer's 10, so it is due on the next
    // fetch.
    appframetest::FixedClock::now += 20;
    // The limit of 100 rounds makes a timer or chore that stays parked fail the checks below
    // instead of hanging the test.
    for (int step = 0; step < 100 && (!counter.timeouts || !counter.chores); ++step) {
        GrEvent raw;
        if (app->fetchEvent(&raw, false)) app->routeEvent(&raw);
    }
    EXPECT_EQ(counter.timeouts, 1);
    EXPECT_EQ(counter.chores, 1);
    // With no dialog up, the default answer passed in, 7, comes back.
    EXPECT_EQ(app->askForMedium(nullptr, 7), 7u);
}

TEST_F(PromptsTest, DontShowStoresOnlyTickedOkAndSuppressesUnshown) {
    FXQMessageBox::request request;
    request.owner = app->FXApp::getRootWindow();
    request.flags = MBOX_WARNING | MBOX_OFFER_DONTSHOW;
    request.buttons = MBOX_OK | MBOX_CANCEL;
    request.text = FXWString(u"Once is enough.");
    request.key = FXWString(u"Once");
    auto tick_and = [&](uint32_t flag) {
        // The flag is captured by value because this action runs later, inside execute, when
        // tick_and has already returned.
        Queue({[=, this] {
            auto* box = Modal<FXQMessageBox>();
            // The pointer value carries the new state of the check box, 1 for ticked.
            box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQMessageBox::ID_DONTSHOW), reinterpret_cast<void*>(1));
            box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQMessageBox::ID_BUTTON_BASE + flag), nullptr);
        }});
    };
    tick_and(MBOX_CANCEL);
    // The answer combines the button and the tick, but a tick with Cancel is not stored, so the
    // key stays 0 and the next call shows the box again.
    EXPECT_EQ(FXQMessageBox::execute(request), MBOX_CANCEL | MBOX_DONTSHOW_TICKED);
    EXPECT_EQ(Registry(u"Once"), 0);
    tick_and(MBOX_OK);
    EXPECT_EQ(FXQMessageBox::execute(request), MBOX_OK | MBOX_DONTSHOW_TICKED);
    EXPECT_EQ(Registry(u"Once"), 1);
    // Suppressed: answered 1 without a box (no chore is waiting for one).
    EXPECT_EQ(FXQMessageBox::execute(request), MBOX_OK);
    // Without the offer the box shows all the same.
    request.flags = MBOX_WARNING;
    bool shown = false;
    Queue({[&] {
        auto* box = Modal<FXQMessageBox>();
        shown = box != nullptr;
        box->dispatchMessage(box, fxsel(SEL_CLOSE, 0), nullptr);
    }});
    // Closing the window counts as Cancel. The key still holds 1 here, but it is not consulted
    // without the offer flag.
    EXPECT_EQ(FXQMessageBox::execute(request), MBOX_CANCEL);
    EXPECT_TRUE(shown);
}

TEST_F(PromptsTest, OneButtonBoxAnswersTwoAndATickSuppressesWhateverTheAnswer) {
    FXQUpdateMessageBox::request request;
    request.owner = app->FXApp::getRootWindow();
    request.text = FXWString(u"A newer edition is out.");
    request.key = FXWString(u"Update");
    request.offer = 1;
    Queue({[&] {
        auto* box = Modal<FXQUpdateMessageBox>();
        ASSERT_NE(box, nullptr);
        box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQUpdateMessageBox::ID_DONTSHOW), reinterpret_cast<void*>(1));
        // Closing gives no answer of its own: the loop ends by its button.
        box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQUpdateMessageBox::ID_CLOSE_BUTTON), nullptr);
    }});
    EXPECT_EQ(FXQUpdateMessageBox::run(request), 2);
    EXPECT_EQ(Registry(u"Update"), 1);
    // The stored tick answers for the box with the same 2, and the action count below stays at 1.
    EXPECT_EQ(FXQUpdateMessageBox::run(request), 2);
    EXPECT_EQ(steps_.next, 1u);

    FXWString path(u"/tmp/kept.bin");
    // No action is queued to answer a dialog; the call returns 0 and leaves the path as it was.
    EXPECT_EQ(chooseFileName(request.owner, path, FXWString(u"Save"), true), 0);
    EXPECT_EQ(U8(path), "/tmp/kept.bin");
}

TEST_F(PromptsTest, AboutTexts) {
    struct Case {
        uint32_t flags;
        int32_t major, minor;
        const char16_t* extra;
        const char* title;
        const char* text;
    };
    // Bit 0x2 brings the version line: the third case lacks it, so its 1 and 2 are dropped and
    // just the build remains. Extra text follows after a blank line, and an empty one adds
    // nothing. The registered mark appears in the text but not in the title.
    const Case cases[] = {
        {0x1 | 0x2 | 0x8, 2, 1, u"", "About Quorvel Wiper Professional",
         "<b>Quorvel Wiper\u00AE Professional</b>\nVersion 2.1 build 1234"},
        {0x2 | 0x4, 3, 0, u"Licensed to Ada", "About Quorvel Wiper",
         "<b>Quorvel Wiper</b>\nVersion 3.0 3 build 1234\n\nLicensed to Ada"},
        {0x200 | 0x10 | 0x100, 1, 2, u"", "About Quorvel Wiper Enterprise Home Workstation",
         "<b>Quorvel Wiper Enterprise Home Workstation</b>\nbuild 1234"},
    };
    for (const Case& c : cases) {
        const FXQAboutTexts texts =
            composeAboutTexts(FXWString(u"Quorvel Wiper"), c.flags, c.major, c.minor, 1234, FXWString(c.extra));
        EXPECT_EQ(U8(texts.title), c.title);
        EXPECT_EQ(U8(texts.text), c.text);
    }
    bool shown = false;
    Queue({[&] {
        auto* box = Modal<FXQMessageBox>();
        shown = box && U8(box->getTitle()) == "About Quorvel Wiper";
        if (box) box->dispatchMessage(box, fxsel(SEL_COMMAND, FXQMessageBox::ID_BUTTON_BASE + MBOX_OK), nullptr);
    }});
    // Blocks until the queued action presses OK.
    buildMessageBox(app->FXApp::getRootWindow(), FXWString(u"Quorvel Wiper"), 0x2, 1, 0, 5, nullptr, FXWString());
    EXPECT_TRUE(shown);
}

TEST_F(PromptsTest, HelpPopupWrapsStandsAgainstThePointAndClosesOnAClick) {
    std::u16string long_text;
    // Forty times five characters make 200, too long for one line, so the popup has to wrap.
    for (int i = 0; i < 40; ++i) long_text += u"help ";
    struct Seen {
        int32_t x = 0, y = 0, w = 0, h = 0;
    } seen;
    auto measure_and = [&](std::function<void(FXQHelpPopup*)> then) {
        Queue({[&, then] {
            auto* popup = Modal<FXQHelpPopup>();
            ASSERT_NE(popup, nullptr);
            // Position and size are read before the follow-up runs, because that may close the
            // popup.
            seen = {popup->getX(), popup->getY(), popup->getWidth(), popup->getHeight()};
            then(popup);
        }});
    };
    FXHelpRequest request;
    request.flags = HELP_MARKUP;
    request.x = 400;
    request.y = 300;
    request.text = long_text.c_str();
    // Inside: closed when the button comes up.
    bool open_after_press = false;
    measure_and([&](FXQHelpPopup* popup) {
        FXEvent event;
        event.root_x = static_cast<int16_t>(popup->getX() + 5);
        event.root_y = static_cast<int16_t>(popup->getY() + 5);
        popup->dispatchMessage(popup, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
        open_after_press = popup->shown();
        popup->dispatchMessage(popup, fxsel(SEL_LEFTBUTTONRELEASE, 0), &event);
    });
    EXPECT_TRUE(app->showHelp(request));
    EXPECT_TRUE(open_after_press);
    EXPECT_LE(seen.w, FXQHelpPopup::kMaxWidth + 2);
    // Wrapping happens between words, so the width may fall somewhat short of the maximum, while
    // the upper bound leaves 2 pixels beyond it.
    EXPECT_GT(seen.w, FXQHelpPopup::kMaxWidth - 40);
    // The popup stands above the point: left edge at 390, bottom edge at 290.
    EXPECT_EQ(seen.x, 400 - 10);
    EXPECT_EQ(seen.y + seen.h, 300 - 10);

    // Outside: closed at once, and the press reaches the button beneath.
    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    auto* button = new FXButton(shell, FXWString(u"Beneath"), nullptr, nullptr, 0, FRAME_THICK_RAISED, 0, 500, 200, 60);
    shell->create();
    shell->show();
    // Fixes the button at x 0 to 199 and y 500 to 559, so the press at 20, 520 lands on it and
    // well clear of the popup near 400, 300.
    button->position(0, 500, 200, 60);
    request.text = u"Short.";
    measure_and([&](FXQHelpPopup* popup) {
        FXEvent event;
        event.root_x = 20;
        event.root_y = 520;
        event.state = FX_STATE_LEFTBUTTON;
        popup->dispatchMessage(popup, fxsel(SEL_LEFTBUTTONPRESS, 0), &event);
    });
    EXPECT_TRUE(app->showHelp(request));
    EXPECT_LT(seen.w, 100);
    // The button is down although the press was sent to the popup, which shows that it was passed
    // on and not swallowed.
    EXPECT_EQ(button->getState(), STATE_DOWN);
    delete shell;
    // Without the mark-up flag the toolkit answers.
    request.flags = 0;
    EXPECT_FALSE(app->showHelp(request));
}

}  // namespace prompts_test
