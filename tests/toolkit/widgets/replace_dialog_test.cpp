/*
 * Checks the replace dialog's answers, search modes and history, and the search dialog built on
 * the same commands. A test queues an action with Inside() and then calls execute(); the action
 * runs within the modal loop, plays the user and ends the loop with a command. RunWith() packs
 * this into one call, and several runs on one dialog build up a history. That history is kept in
 * the registry under keys of a letter S, R or M and an entry letter, A being the newest, and is
 * read back from there with History() and Entry().
 */
#include "widgets/replace_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "modal_dialog_fixture.h"
#include "toolkit/keys.h"
#include "widgets/button.h"
#include "widgets/text_field.h"

namespace replace_dialog_test {

using widgettest::ModalDialogFixture;

constexpr char16_t kSection[] = u"SearchReplace";

class ReplaceDialogTest : public ModalDialogFixture {
protected:
    FXReplaceDialog* Dialog() { return Make<FXReplaceDialog>(Root(), FXWString(u"Replace")); }
    static std::string Utf8(const FXWString& text) {
        std::string out;
        text.toUTF8String(out);
        return out;
    }
    // One run of the dialog ended by `id` with the texts typed in; the
    // answer, and whether the dialog was still up after the command.
    struct Run {
        int32_t answer;
        bool stayed;
    };
    // Both texts are set on each run, so nothing typed in an earlier run carries over; leaving out
    // `with` means an empty replacement.
    Run RunWith(FXReplaceDialog* dialog, uint32_t id, const char16_t* search = u"", const char16_t* with = u"") {
        bool stayed = false;
        // Queued before execute(), which returns only when its loop has ended. Capturing by
        // reference is fine because the action runs while this call is still waiting.
        Inside([&] {
            dialog->setSearchText(FXWString(search));
            dialog->setReplaceText(FXWString(with));
            Command(dialog, id);
            // Read straight after the command and before execute() returns, so it shows what the
            // command itself did to the window.
            stayed = dialog->shown();
        });
        const int32_t answer = dialog->execute(PLACEMENT_SCREEN);
        return {answer, stayed};
    }
    // The history's first entries as "SEARCH/REPLACEMENT/MODE" from A on.
    std::string History(int entries) {
        std::string out;
        for (int i = 0; i < entries; ++i) {
            const char16_t letter = static_cast<char16_t>(u'A' + i);
            const char16_t s[] = {u'S', letter, 0}, r[] = {u'R', letter, 0}, m[] = {u'M', letter, 0};
            // A key that is missing reads as "(none)" and one stored empty as nothing, so the two
            // can be told apart in the result.
            out += (i ? " " : "") + Entry(kSection, s) + "/" + Entry(kSection, r) + "/" + Entry(kSection, m);
        }
        return out;
    }
};

TEST_F(ReplaceDialogTest, EachButtonAnswersAndNextAndPreviousStayUp) {
    FXReplaceDialog* dialog = Dialog();
    struct Case {
        uint32_t id;
        int32_t answer;
        bool stays;
        uint32_t backward;  // the direction bit afterwards
    };
    const Case cases[] = {
        {FXDialogBox::ID_ACCEPT, FXReplaceDialog::ANSWER_ACCEPT, false, 0},
        {FXReplaceDialog::ID_SEARCH_TEXT, FXReplaceDialog::ANSWER_ACCEPT, false, 0},  // Enter in an entry
        {FXReplaceDialog::ID_REPLACE_TEXT, FXReplaceDialog::ANSWER_ACCEPT, false, 0},
        {FXReplaceDialog::ID_ALL, FXReplaceDialog::ANSWER_ALL, false, 0},
        {FXReplaceDialog::ID_PREV, FXReplaceDialog::ANSWER_NEXT, true, SEARCH_BACKWARD},
        {FXReplaceDialog::ID_NEXT, FXReplaceDialog::ANSWER_NEXT, true, 0},
        {FXDialogBox::ID_CANCEL, FXReplaceDialog::ANSWER_CANCEL, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // One dialog serves all the cases, so their order matters: the case for ID_PREV leaves the
        // direction backward and the dialog up, and the one for ID_NEXT must clear that bit again.
        const Run run = RunWith(dialog, c.id, u"disk");
        EXPECT_EQ(run.answer, c.answer);
        EXPECT_EQ(run.stayed, c.stays);
        EXPECT_EQ(dialog->getSearchMode() & SEARCH_BACKWARD, c.backward);
    }
}

// Enter in the search entry reaches the dialog as its command.
TEST_F(ReplaceDialogTest, EnterInTheSearchEntryAccepts) {
    FXReplaceDialog* dialog = Dialog();
    Inside([&] {
        dialog->setSearchText(FXWString(u"boot"));
        Type(FX_KEYSYM_RETURN);
        // If Enter did not close the dialog, this ends the loop, so the test fails on the answer
        // instead of hanging.
        if (dialog->shown()) Command(dialog, FXDialogBox::ID_CANCEL);
    });
    EXPECT_EQ(dialog->execute(PLACEMENT_SCREEN), FXReplaceDialog::ANSWER_ACCEPT);
    EXPECT_EQ(Entry(kSection, u"SA"), "boot");
}

TEST_F(ReplaceDialogTest, ModesSetTheCompareBitsAndKeepTheDirection) {
    FXReplaceDialog* dialog = Dialog();
    const std::pair<uint32_t, uint32_t> modes[] = {
        {FXReplaceDialog::ID_MODE + SEARCH_IGNORECASE, 4},
        {FXReplaceDialog::ID_MODE + SEARCH_REGEX, 8},
        {FXReplaceDialog::ID_MODE + SEARCH_EXACT, 0},
    };
    for (uint32_t backward : {0u, SEARCH_BACKWARD}) {
        for (const auto& [id, bits] : modes) {
            // Starts with each compare bit the opposite of what is expected, so a command that
            // sets only some of them, or none, is noticed. No modal loop is needed for these
            // commands.
            dialog->setSearchMode(backward | (bits ^ SEARCH_COMPARE_MASK));
            Command(dialog, id);
            EXPECT_EQ(dialog->getSearchMode(), backward | bits) << id;
        }
    }
    // The backward check box toggles the direction only.
    dialog->setSearchMode(SEARCH_IGNORECASE);
    Command(dialog, FXReplaceDialog::ID_DIR);
    EXPECT_EQ(dialog->getSearchMode(), SEARCH_IGNORECASE | SEARCH_BACKWARD);
}

TEST_F(ReplaceDialogTest, HistoryPushesDownOnANewSearchTextOnly) {
    FXReplaceDialog* dialog = Dialog();
    RunWith(dialog, FXDialogBox::ID_ACCEPT, u"first", u"one");
    Command(dialog, FXReplaceDialog::ID_MODE + SEARCH_IGNORECASE);
    RunWith(dialog, FXReplaceDialog::ID_NEXT, u"second");
    Command(dialog, FXReplaceDialog::ID_MODE + SEARCH_EXACT);
    // The new text is compared with the newest entry only. A holds "second" here, so "first" is
    // pushed on top even though it already stands in B, and the older pair moves to C.
    RunWith(dialog, FXReplaceDialog::ID_ALL, u"first", u"two");
    EXPECT_EQ(History(4), "first/two/0 second/(none)/4 first/one/0 (none)/(none)/(none)");
    // The same text again stores the new replacement without pushing.
    RunWith(dialog, FXDialogBox::ID_ACCEPT, u"first", u"three");
    EXPECT_EQ(History(4), "first/three/0 second/(none)/4 first/one/0 (none)/(none)/(none)");
    // An empty search text stores nothing, even on cancel's way.
    RunWith(dialog, FXDialogBox::ID_ACCEPT, u"", u"lost");
    EXPECT_EQ(History(1), "first/three/0");
    // The empty replacement of B went down as empty: C has none, not
    // the replacement that stood there before.
    RunWith(dialog, FXDialogBox::ID_ACCEPT, u"third");
    // An empty replacement is stored as an empty string in A, as for "third", but has no key once
    // pushed down, as for "second".
    EXPECT_EQ(History(4), "third//0 first/three/0 second/(none)/4 first/one/0");
}

TEST_F(ReplaceDialogTest, TwentyEntriesAreKept) {
    FXReplaceDialog* dialog = Dialog();
    // The texts run from "sa" to "sv", 22 of them for the 20 letters A to T.
    for (int i = 0; i < 22; ++i) {
        const std::u16string text = u"s" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        RunWith(dialog, FXDialogBox::ID_ACCEPT, text.c_str());
    }
    EXPECT_EQ(Entry(kSection, u"SA"), "sv");
    // T is 19 entries below the newest: "sv" less 19 letters is "sc". "sa" and "sb" have dropped
    // off the end and no key U was written.
    EXPECT_EQ(Entry(kSection, u"ST"), "sc");
    EXPECT_EQ(Entry(kSection, u"SU"), "(none)");
}

TEST_F(ReplaceDialogTest, UpAndDownBrowseTheHistory) {
    FXReplaceDialog* dialog = Dialog();
    // Nothing stored: Up leaves the index at 0.
    Inside([&] {
        Command(dialog, FXReplaceDialog::ID_SEARCH_UP);
        EXPECT_EQ(dialog->getHistoryIndex(), 0);
        Command(dialog, FXDialogBox::ID_CANCEL);
    });
    dialog->execute(PLACEMENT_SCREEN);

    RunWith(dialog, FXDialogBox::ID_ACCEPT, u"older", u"was");
    Command(dialog, FXReplaceDialog::ID_MODE + SEARCH_IGNORECASE);
    RunWith(dialog, FXDialogBox::ID_ACCEPT, u"newer", u"is");
    Inside([&] {
        FXWindow* focus = dialog->getFocus();
        ASSERT_NE(focus, nullptr);
        // The keys of the search entry: Up twice to the oldest, and no
        // further.
        for (int i = 0; i < 3; ++i) Type(FX_KEYSYM_UP);
        // Index 0 is the user's own input, 1 is entry A and 2 is entry B. The third Up finds no
        // entry C and leaves the index alone.
        EXPECT_EQ(dialog->getHistoryIndex(), 2);
        EXPECT_EQ(Utf8(dialog->getSearchText()), "older");
        EXPECT_EQ(Utf8(dialog->getReplaceText()), "was");
        EXPECT_EQ(dialog->getSearchMode(), 0u);
        Type(FX_KEYSYM_KP_DOWN);
        EXPECT_EQ(Utf8(dialog->getSearchText()), "newer");
        // The mode comes back with the text: "newer" was stored while ignoring case, "older" with
        // an exact match.
        EXPECT_EQ(dialog->getSearchMode(), SEARCH_IGNORECASE);
        // The replacement's arrows change the replacement only.
        Command(dialog, FXReplaceDialog::ID_REPLACE_UP);
        EXPECT_EQ(Utf8(dialog->getSearchText()), "newer");
        EXPECT_EQ(Utf8(dialog->getReplaceText()), "was");
        // Back at 0 the entries are the user's again: empty.
        Command(dialog, FXReplaceDialog::ID_SEARCH_DN);
        // Two steps are enough to come back from entry 2, the oldest one here.
        Command(dialog, FXReplaceDialog::ID_SEARCH_DN);
        EXPECT_EQ(dialog->getHistoryIndex(), 0);
        EXPECT_TRUE(dialog->getSearchText().isEmpty());
        EXPECT_TRUE(dialog->getReplaceText().isEmpty());
        Command(dialog, FXDialogBox::ID_CANCEL);
    });
    dialog->execute(PLACEMENT_SCREEN);
}

// The window under `window` (itself included) sending `selector`.
FXWindow* Sending(FXWindow* window, uint32_t selector) {
    // Searches depth first, a window before its children, and gives the first match; with several
    // senders of one selector the later ones are not seen.
    if (window->getSelector() == selector) return window;
    for (FXWindow* child = window->getFirst(); child; child = child->getNext())
        if (FXWindow* found = Sending(child, selector)) return found;
    // Null tells the caller's loop to go on with the next sibling.
    return nullptr;
}

TEST_F(ReplaceDialogTest, SearchDialogHidesTheReplacement) {
    auto* dialog = Make<FXSearchDialog>(Root(), FXWString(u"Search"));
    // The cast gives null both when no window sends the command and when the sender is not a
    // button; the assertion stops the test in either case.
    auto* accept = dynamic_cast<FXButton*>(Sending(dialog, FXDialogBox::ID_ACCEPT));
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(Utf8(accept->getText()), "Search");
    EXPECT_FALSE(Sending(dialog, FXReplaceDialog::ID_ALL)->shown());
    // The parent is asked here because the entry sits in a box of its own, and it is the box that
    // is hidden. The search entry's box below must stay visible.
    EXPECT_FALSE(Sending(dialog, FXReplaceDialog::ID_REPLACE_TEXT)->getParent()->shown());  // its box
    EXPECT_TRUE(Sending(dialog, FXReplaceDialog::ID_SEARCH_TEXT)->getParent()->shown());
}

}  // namespace replace_dialog_test
