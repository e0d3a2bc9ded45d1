/*
 * Runs text, integer and real number dialogs modally and checks their starting text, the check on
 * accepting and the value handed back. Opening a dialog blocks until it closes, so a test first
 * gives Inside() the steps to perform and then makes the call that opens it. Those steps find the
 * dialog with Running(), type into it and send it the accept or cancel command. They must end by
 * closing it, since a refused entry leaves it open and the opening call would not return.
 */
#include "widgets/input_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "modal_dialog_fixture.h"
#include "widgets/text_field.h"

namespace input_dialog_test {

using widgettest::ModalDialogFixture;

class InputDialogTest : public ModalDialogFixture {
protected:
    // Turns toolkit text into a std::string, so that it can be compared with plain literals and
    // shown in failure messages.
    static std::string Utf8(const FXWString& text) {
        std::string out;
        text.toUTF8String(out);
        return out;
    }
};

TEST_F(InputDialogTest, GoingToALineStartsAtTheLowestLine) {
    int32_t line = 0;
    // The text is copied out while the dialog runs and compared after it has closed.
    std::string shown;
    Inside([&] {
        auto* dialog = Running<FXInputDialog>();
        // A failed ASSERT leaves just this function, not the whole test.
        ASSERT_NE(dialog, nullptr);
        shown = Utf8(dialog->getText());
        EXPECT_EQ(Utf8(dialog->getTitle()), "Goto Line");
        Command(dialog, FXDialogBox::ID_CANCEL);
    });
    // The starting value 0 lies below the lower limit 1, so the entry shows 1, while the variable
    // itself is not touched by this.
    EXPECT_FALSE(FXInputDialog::getInteger(line, Root(), FXWString(u"Goto Line"), FXWString(u"&Goto line number:"),
                                           nullptr, 1, 2147483647));
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(line, 0);  // cancel leaves the result
}

// The check of an integer entry with the limits 1 and 2147483647.
TEST_F(InputDialogTest, IntegerEntriesAreCheckedBeforeTheDialogCloses) {
    struct Case {
        const char16_t* text;
        bool accepted;
        int32_t value;
    };
    // What the accept command did, noted before any cancel that follows it.
    struct Attempt {
        bool closed;
        int beeps;
    };
    const Case cases[] = {
        {u"12abc", true, 12},            // the leading number is read
        {u"  7", true, 7},               // after blanks
        {u"2147483647", true, 2147483647},
        {u"", false, 0},
        {u"abc", false, 0},
        {u"0", false, 0},                // below the limits
        {u"2147483648", false, 0},       // past 32 bits: no number, not a wrapped one
        {u"4294967298", false, 0},       // would wrap to 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(FXWString(c.text)));
        // The value -1 lies outside the limits, so an untouched result can be told apart from one
        // that was written.
        int32_t result = -1;
        Attempt attempt{};
        Inside([&] {
            auto* dialog = Running<FXInputDialog>();
            ASSERT_NE(dialog, nullptr);
            // Beeps() is a running count, so the sound of this attempt is the difference.
            const int before = Beeps();
            dialog->setText(FXWString(c.text));
            Command(dialog, FXDialogBox::ID_ACCEPT);
            attempt = {!dialog->shown(), Beeps() - before};
            // An accepted entry has already closed the dialog, and a cancel is needed only for the
            // others.
            if (attempt.closed) return;
            // Kept open with the entry selected for typing over.
            FXTextField* entry = dialog->getEntry();
            EXPECT_TRUE(entry->hasFocus());
            // Anchor at 0 and cursor at the end mean that the whole entry is selected. For the
            // empty entry both are 0.
            EXPECT_EQ(entry->getAnchorPos(), 0);
            EXPECT_EQ(entry->getCursorPos(), entry->getText().length());
            Command(dialog, FXDialogBox::ID_CANCEL);
        });
        const bool ok = FXInputDialog::getInteger(result, Root(), FXWString(u"Line"), FXWString(u"Line:"), nullptr,
                                                  1, 2147483647);
        // Refused entries end in the cancel above, so the function answers false and the result
        // keeps its -1.
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(attempt.closed, c.accepted);
        EXPECT_EQ(attempt.beeps, c.accepted ? 0 : 1);
        EXPECT_EQ(result, c.accepted ? c.value : -1);
    }
}

TEST_F(InputDialogTest, LimitsApplyOnlyWhileLowIsNotAboveHigh) {
    // One dialog serves all the cases, so limits and text are set anew before it is executed
    // again.
    auto* dialog = Make<FXInputDialog>(Root(), FXWString(u"Real"), FXWString(u"Value:"), nullptr, INPUTDIALOG_REAL);
    struct Case {
        double low, high;
        const char16_t* text;
        bool accepted;
    };
    // The limits 1.0 and 0.0 are the wrong way round, which switches the range check off: -1e300
    // passes, but x is still refused because it is no number. With 0.0 and 1.0 the range counts,
    // and 1.5 is refused.
    const Case cases[] = {
        {1.0, 0.0, u"-1e300", true},  // no limits
        {1.0, 0.0, u"x", false},      // but still a number
        {0.0, 1.0, u"0.5", true},
        {0.0, 1.0, u"1.5", false},
    };
    for (const Case& c : cases) {
        dialog->setLimits(c.low, c.high);
        Inside([&, c] {
            dialog->setText(FXWString(c.text));
            Command(dialog, FXDialogBox::ID_ACCEPT);
            EXPECT_EQ(!dialog->shown(), c.accepted) << Utf8(FXWString(c.text));
            // A refused entry keeps the dialog open, and without this cancel execute() would not
            // return. It then answers 0 instead of 1.
            if (dialog->shown()) Command(dialog, FXDialogBox::ID_CANCEL);
        });
        EXPECT_EQ(dialog->execute(PLACEMENT_SCREEN), c.accepted ? 1 : 0);
    }
}

TEST_F(InputDialogTest, ClassFunctionsAnswerTheEntry) {
    // A string dialog takes anything, and starts with the result.
    FXWString name(u"disk");
    Inside([&] {
        auto* dialog = Running<FXInputDialog>();
        EXPECT_EQ(Utf8(dialog->getText()), "disk");
        dialog->setText(FXWString(u"partition 2"));
        // Selecting the text does not alter it, so accepting hands back the whole entry.
        Command(dialog->getEntry(), FXTextField::ID_SELECT_ALL);
        Command(dialog, FXDialogBox::ID_ACCEPT);
    });
    EXPECT_TRUE(FXInputDialog::getString(name, Root(), FXWString(u"Name"), FXWString(u"Name:")));
    EXPECT_EQ(Utf8(name), "partition 2");

    // A real one starts with the value clamped, in exponent form.
    double value = 7.0;
    // The value 7.0 exceeds the upper limit 5.0, so the entry starts at 5.0, written with ten
    // decimals. The 2.25 typed instead lies inside the limits and is stored.
    Inside([&] {
        auto* dialog = Running<FXInputDialog>();
        EXPECT_EQ(Utf8(dialog->getText()), "5.0000000000E+00");
        dialog->setText(FXWString(u"2.25"));
        Command(dialog, FXDialogBox::ID_ACCEPT);
    });
    EXPECT_TRUE(FXInputDialog::getReal(value, Root(), FXWString(u"Size"), FXWString(u"Size:"), nullptr, 0.0, 5.0));
    EXPECT_EQ(value, 2.25);

    // An integer one starts with a value above the limits at the highest.
    int32_t count = 90;
    Inside([&] {
        auto* dialog = Running<FXInputDialog>();
        EXPECT_EQ(Utf8(dialog->getText()), "10");
        Command(dialog, FXDialogBox::ID_CANCEL);
    });
    EXPECT_FALSE(FXInputDialog::getInteger(count, Root(), FXWString(u"Count"), FXWString(u"Count:"), nullptr, 1, 10));
    // The 10 was only shown: after the cancel the variable still holds 90, not the clamped value.
    EXPECT_EQ(count, 90);
}

}  // namespace input_dialog_test
