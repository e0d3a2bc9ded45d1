// The text's commands that run a dialog: going to a line, searching and
// replacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modal_dialog_fixture.h"
#include "widgets/input_dialog.h"
#include "widgets/replace_dialog.h"
#include "widgets/text.h"

namespace text_dialogs_test {

using toolkittest::Recorder;
using widgettest::ModalDialogFixture;

// Offsets the cases count on: the rows start at 0, 20 and 44, "the" stands at 0, 31 and 44, and
// the whole text is 52 characters long.
constexpr char16_t kFox[] = u"the quick brown fox\njumps over the lazy dog\nthe end\n";

// Holds the text under test and a target that notes where replacements begin. A test queues its
// steps with Inside first and sends the command afterwards, because the command does not return
// until the dialog it runs has closed.
class TextDialogsTest : public ModalDialogFixture {
protected:
    // Each call builds a new top window with a new text, so a test can call it once per case.
    // text_ then points at the newest text, which is the one Selection reads.
    FXText* Text(const char16_t* contents, uint32_t options = 0) {
        FXTopWindow* top = Top(20, 20, 400, 200);
        text_ = new FXText(top, &recorder_, 0, options | LAYOUT_FILL_X | LAYOUT_FILL_Y);
        text_->setText(FXWString(contents));
        ShowTop(top, PLACEMENT_DEFAULT);
        return text_;
    }
    static std::string Utf8(const FXWString& text) {
        std::string out;
        text.toUTF8String(out);
        return out;
    }
    // The next run of the search or replace dialog: the texts and mode
    // typed in, then the button.
    void Answer(const char16_t* search, const char16_t* with, uint32_t mode, uint32_t button) {
        // The step runs after Answer has returned, so it holds copies of the arguments; references
        // would point at locals that are gone.
        Inside([=, this] {
            auto* dialog = Running<FXReplaceDialog>();
            ASSERT_NE(dialog, nullptr);
            dialog->setSearchText(FXWString(search));
            dialog->setReplaceText(FXWString(with));
            dialog->setSearchMode(mode);
            Command(dialog, button);
        });
    }
    void Cancel() {
        // The modal window is looked up when the step runs, since the dialog does not exist yet
        // when the step is queued.
        Inside([this] { Command(app->getModalWindow(), FXDialogBox::ID_CANCEL); });
    }
    void SetUp() override {
        ModalDialogFixture::SetUp();
        // Keeping the start of each replacement lets a case check the single steps of Replace All
        // and not just the final text.
        recorder_.on_message = [this](const toolkittest::Received& got) {
            if (got.type == SEL_REPLACED) replaced_.push_back(static_cast<const FXTextChange*>(got.data)->pos);
        };
    }
    // Where the replacements the target heard of began.
    std::vector<int32_t> replaced_;
    std::pair<int32_t, int32_t> Selection() const { return {text_->getSelStartPos(), text_->getSelEndPos()}; }

    Recorder recorder_{nullptr, 0};
    FXText* text_ = nullptr;
};

TEST_F(TextDialogsTest, ReplaceAllGoesOnAfterEachReplacement) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        const char16_t* with;
        uint32_t mode;
        const char* after;
        std::vector<int32_t> replaced;
        int32_t cursor;
    };
    // The starts are positions in the text as changed so far. Turning "the" into "a" takes off two
    // characters each time, so the matches at 31 and 44 are reported at 29 and 40, and the cursor
    // ends behind the last replacement, at 41.
    const Case cases[] = {
        {kFox, u"the", u"a", 0, "a quick brown fox\njumps over a lazy dog\na end\n", {0, 29, 40}, 41},
        {kFox, u"THE", u"a", SEARCH_IGNORECASE, "a quick brown fox\njumps over a lazy dog\na end\n", {0, 29, 40}, 41},
        // A replacement holding the pattern is not searched again.
        {u"a-a", u"a", u"aa", 0, "aa-aa", {0, 3}, 5},
        // The backward bit does not turn Replace All around.
        {u"x x", u"x", u"", SEARCH_BACKWARD, " ", {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        // The cases share one recorder, so starts left from the case before would be counted
        // again.
        replaced_.clear();
        Text(c.text);
        Answer(c.search, c.with, c.mode, FXReplaceDialog::ID_ALL);
        // Beeps is a running count, so the checks compare it with its value just before the
        // command.
        const int before = Beeps();
        Command(text_, FXText::ID_REPLACE);
        EXPECT_EQ(Utf8(text_->getText()), c.after);
        EXPECT_EQ(replaced_, c.replaced);
        EXPECT_EQ(text_->getCursorPos(), c.cursor);
        EXPECT_TRUE(text_->isModified());
        EXPECT_EQ(Beeps(), before);
    }
    // Nothing found: a beep, and the text as it was.
    Text(kFox);
    Answer(u"cat", u"dog", 0, FXReplaceDialog::ID_ALL);
    const int before = Beeps();
    Command(text_, FXText::ID_REPLACE);
    EXPECT_EQ(Beeps(), before + 1);
    EXPECT_EQ(Utf8(text_->getText()), Utf8(FXWString(kFox)));
    EXPECT_FALSE(text_->isModified());
}

// "Previous" finds the nearest match before the selection, not the
// selection again; the dialog comes back after each step.
TEST_F(TextDialogsTest, PreviousMovesBackThroughTheMatches) {
    Text(u"ab ab ab");
    // This selects the last "ab", 6 to 8, with the cursor at its end. A backward search from the
    // cursor alone would find that same match, while the first step has to land on 3 to 5.
    text_->setSelection(6, 2);
    ASSERT_EQ(text_->getCursorPos(), 8);
    std::vector<std::pair<int32_t, int32_t>> seen;
    Answer(u"ab", u"", 0, FXReplaceDialog::ID_PREV);
    // Each round notes where the step before it landed and then presses Previous. The rounds see 3
    // to 5 and 0 to 2; the second press finds nothing, so the next step sees 0 to 2 once more.
    for (int i = 0; i < 2; ++i) {
        Inside([&] {
            seen.push_back(Selection());
            Command(app->getModalWindow(), FXReplaceDialog::ID_PREV);
        });
    }
    Inside([&] {
        seen.push_back(Selection());
        // And forward again from there.
        Command(app->getModalWindow(), FXReplaceDialog::ID_NEXT);
    });
    Inside([&] {
        seen.push_back(Selection());
        Command(app->getModalWindow(), FXDialogBox::ID_CANCEL);
    });
    const int before = Beeps();
    Command(text_, FXText::ID_SEARCH);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 5}, {0, 2}, {0, 2}, {3, 5}}));
    EXPECT_EQ(Beeps(), before + 1);  // nothing before the first
}

TEST_F(TextDialogsTest, SearchAndReplaceActOnceAndClose) {
    Text(kFox);
    Answer(u"lazy", u"", 0, FXDialogBox::ID_ACCEPT);
    Command(text_, FXText::ID_SEARCH);
    EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{35, 39}));
    EXPECT_EQ(text_->getCursorPos(), 39);
    EXPECT_EQ(app->getModalWindow(), nullptr);

    // Replace starts after the selection the cursor is in.
    Answer(u"the", u"THE", 0, FXDialogBox::ID_ACCEPT);
    // The cursor is at 39, so the matches at 0 and 31 are passed over and the one at 44 is
    // replaced. The cursor then stands behind it, at 47.
    Command(text_, FXText::ID_REPLACE);
    EXPECT_EQ(Utf8(text_->getText()), "the quick brown fox\njumps over the lazy dog\nTHE end\n");
    EXPECT_EQ(text_->getCursorPos(), 47);
    EXPECT_TRUE(text_->isModified());
}

TEST_F(TextDialogsTest, ReadOnlyTextOpensNoReplaceDialog) {
    Text(kFox, TEXT_READONLY);
    // Starting from a pointer that is not null makes the final null check prove that the queued
    // step really ran.
    FXObject* modal = text_;
    Inside([&] {
        modal = app->getModalWindow();
        if (modal) Command(modal, FXDialogBox::ID_CANCEL);
    });
    Command(text_, FXText::ID_REPLACE);
    // Without a dialog there is no modal loop to run the queued step, so it is run here.
    RunPending();
    EXPECT_EQ(modal, nullptr);
    EXPECT_EQ(Utf8(text_->getText()), Utf8(FXWString(kFox)));
}

TEST_F(TextDialogsTest, GotoLineAsksFromTheCursorsLine) {
    Text(kFox);
    // Position 25 is column 5 of the second row, which starts at 20. The third row starts at 44,
    // so going there with the column kept gives 44 + 5 = 49.
    text_->setCursorPos(25);
    std::string shown;
    Inside([&] {
        auto* dialog = Running<FXInputDialog>();
        ASSERT_NE(dialog, nullptr);
        shown = Utf8(dialog->getText());
        dialog->setText(FXWString(u"3"));
        Command(dialog, FXDialogBox::ID_ACCEPT);
    });
    Command(text_, FXText::ID_GOTO_LINE);
    EXPECT_EQ(shown, "2");
    EXPECT_EQ(text_->getCursorPos(), 49);  // the column kept
    Cancel();
    Command(text_, FXText::ID_GOTO_LINE);
    EXPECT_EQ(text_->getCursorPos(), 49);
}

}  // namespace text_dialogs_test
