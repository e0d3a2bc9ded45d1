/*
 * Tests the text model behind FXText: its gap buffer, its marks, the line, row, word and brace
 * searches, reindenting, saving and finding. Positions count UTF-16 units from 0, and an end lies
 * one past the last unit. Edits are compared with a std::u16string changed in the same way, and
 * searches with ICU's own string search. Cases that concern notifications, marks or wrapping use a
 * shown widget, while the rest work on one that is never shown.
 */
#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "toolkit/stream.h"
#include "widgets/text.h"

namespace text_buffer_test {

constexpr uint32_t kId = 7;

FXWString W(const char16_t* text) { return FXWString(text); }

// Copies by length into a standard string, which gives the tests value comparison, insert, erase
// and substr to model edits with.
std::u16string U(const FXWString& text) { return std::u16string(text.getBuffer(), static_cast<size_t>(text.length())); }

// What the widget told its target, in order.
class Target : public FXObject {
public:
    // Only one of the last two fields means anything: change for SEL_REPLACED and value for
    // SEL_CHANGED. The other stays zeroed.
    struct Note {
        uint32_t type;
        FXTextChange change;
        intptr_t value;
    };
    // Records two kinds of message and returns 0 for the rest, leaving them unhandled.
    // SEL_REPLACED passes a pointer to the change, so the struct is copied at once; SEL_CHANGED
    // carries the cursor position in the pointer itself.
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        Note note{fxseltype(selector), {}, 0};
        if (note.type != SEL_REPLACED && note.type != SEL_CHANGED) return 0;
        if (note.type == SEL_REPLACED) note.change = *static_cast<const FXTextChange*>(data);
        if (note.type == SEL_CHANGED) note.value = reinterpret_cast<intptr_t>(data);
        notes.push_back(note);
        return 1;
    }
    std::vector<Note> notes;
};

class TextBufferTest : public widgettest::ControlFixture {
protected:
    FXText* Text(uint32_t options = 0, FXObject* target = nullptr) {
        auto* text = new FXText(shell, target, kId, options | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 280, 180);
        return text;
    }
    FXText* Shown(uint32_t options = 0, FXObject* target = nullptr) {
        FXText* text = Text(options, target);
        ShowShell();
        return text;
    }
};

TEST_F(TextBufferTest, GapBufferGrowsAndReadsBackWhole) {
    FXText* text = Text();
    EXPECT_EQ(text->getBufferSize(), 80);
    const FXWString hundred = FXWString(u"0123456789").append(u"0123456789").append(u"0123456789")
                                  .append(u"0123456789").append(u"0123456789").append(u"0123456789")
                                  .append(u"0123456789").append(u"0123456789").append(u"0123456789")
                                  .append(u"0123456789");
    text->insertText(0, hundred);
    // Growing leaves 80 free units again: 100 + 80 = 180, with the gap right after the inserted
    // text, from 100 to 180.
    EXPECT_EQ(text->getBufferSize(), 180);
    EXPECT_EQ(text->getGapStart(), 100);
    EXPECT_EQ(text->getGapEnd(), 180);

    std::u16string model = U(hundred);
    // The inserts go to the front, the middle, the end and near the front again, so the gap has to
    // move both ways between them. -1 stands for the length at that moment.
    const struct {
        int32_t pos;
        const char16_t* insert;
    } edits[] = {{0, u"<front>"}, {50, u"[middle]"}, {-1, u"(end)"}, {3, u"xy"}};
    for (const auto& edit : edits) {
        const int32_t pos = edit.pos < 0 ? text->getLength() : edit.pos;
        text->insertText(pos, W(edit.insert));
        model.insert(static_cast<size_t>(pos), edit.insert);
        EXPECT_EQ(U(text->getText()), model) << "insert at " << pos;
    }
    // The gap sits after the last insert: a range across it reads back whole.
    ASSERT_GT(text->getGapStart(), 2);
    FXWString piece;
    // The last insert ended at 3 + 2 = 5, so the range starts at 2 and its 10 units lie on both
    // sides of the gap. The check above keeps this start from going negative.
    const int32_t from = text->getGapStart() - 3;
    text->extractText(piece, from, 10);
    EXPECT_EQ(U(piece), model.substr(static_cast<size_t>(from), 10));
    // Extracting nothing must also clear what the string held before.
    text->extractText(piece, 5, 0);
    EXPECT_TRUE(piece.isEmpty());
    text->removeText(10, 60);
    model.erase(10, 60);
    EXPECT_EQ(U(text->getText()), model);
}

TEST_F(TextBufferTest, SetTextResetsMarksAndNotifiesNothing) {
    Target target;
    FXText* text = Shown(0, &target);
    text->setText(W(u"alpha\nbeta\ngamma"));
    text->setCursorPos(9);
    text->setSelection(6, 5);
    // The result is the new length. The old cursor and selection could lie beyond the end of a
    // shorter text, which is why every mark returns to 0.
    EXPECT_EQ(text->setText(W(u"one\ntwo")), 7);
    EXPECT_EQ(text->getCursorPos(), 0);
    EXPECT_EQ(text->getSelStartPos(), 0);
    EXPECT_EQ(text->getSelEndPos(), 0);
    EXPECT_EQ(text->getAnchorPos(), 0);
    EXPECT_EQ(text->getTopPos(), 0);
    EXPECT_EQ(text->getTopRow(), 0);
    EXPECT_TRUE(target.notes.empty());
    // 7 units of text plus the same 80 free ones an empty buffer has.
    EXPECT_EQ(text->getBufferSize(), 87);
}

TEST_F(TextBufferTest, ReplaceChecksItsRangeWithoutOverflow) {
    FXText* text = Text();
    text->setText(W(u"abcdef"));
    EXPECT_EQ(text->replaceText(2, 4, W(u"XY")), 2);
    EXPECT_EQ(U(text->getText()), u"abXY");
    const char* kBadRange = "FXText::replaceText: bad argument range\\.";
    // The text is 4 units long now, so 2 + 3 passes the end by one.
    EXPECT_DEATH(text->replaceText(2, 3, W(u"")), kBadRange);
    EXPECT_DEATH(text->replaceText(-1, 1, W(u"")), kBadRange);
    EXPECT_DEATH(text->replaceText(1, -1, W(u"")), kBadRange);
    // A count that would wrap pos + n into range.
    EXPECT_DEATH(text->replaceText(2, INT32_MAX, W(u"")), kBadRange);
    // The position itself must lie within the text, even when nothing is to be removed.
    EXPECT_DEATH(text->replaceText(5, 0, W(u"")), kBadRange);
}

TEST_F(TextBufferTest, ReplaceNotifiesReplacedThenChanged) {
    Target target;
    FXText* text = Shown(0, &target);
    text->setText(W(u"hello world"));
    // The last argument asks for the notes; the append further down leaves it out and adds none.
    text->replaceText(6, 5, W(u"there!"), true);
    ASSERT_EQ(target.notes.size(), 2u);
    EXPECT_EQ(target.notes[0].type, static_cast<uint32_t>(SEL_REPLACED));
    EXPECT_EQ(target.notes[0].change.pos, 6);
    EXPECT_EQ(target.notes[0].change.ndel, 5);
    EXPECT_EQ(target.notes[0].change.nins, 6);
    EXPECT_EQ(target.notes[1].type, static_cast<uint32_t>(SEL_CHANGED));
    EXPECT_EQ(target.notes[1].value, text->getCursorPos());
    text->appendText(W(u"?"));
    EXPECT_EQ(target.notes.size(), 2u);
}

TEST_F(TextBufferTest, MarksMoveWithTheEdit) {
    FXText* text = Shown();
    text->setText(W(u"0123456789abcdef"));
    text->setSelection(2, 10);  // [2, 12)
    // The anchor is put inside the part to be replaced, the cursor after it and the selection
    // start before it, so a single edit meets all three rules.
    text->setAnchorPos(5);
    text->setCursorPos(14);
    text->replaceText(4, 3, W(u"ZZZZZ"));  // [4, 7) -> 5 units
    EXPECT_EQ(text->getAnchorPos(), 4 + 5);      // inside: pos + inserted
    EXPECT_EQ(text->getSelStartPos(), 2);        // before: stays
    EXPECT_EQ(text->getSelEndPos(), 12 + 2);     // after: by the difference
    EXPECT_EQ(text->getCursorPos(), 14 + 2);
    EXPECT_EQ(U(text->getText()), u"0123ZZZZZ789abcdef");
}

TEST_F(TextBufferTest, Lines) {
    FXText* text = Text();
    text->setText(W(u"ab\ncd\n\nef"));  // lines at 0, 3, 6, 7; length 9
    // A line's end leaves out its newline. The next start stops at the length, 9, while the
    // position after the end goes on to 10 for the last line, as if a newline followed. Without
    // wrapping, rows and lines start at the same places.
    const struct {
        int32_t pos, start, end, next, prev, after;
    } rows[] = {
        {0, 0, 2, 3, 0, 3},
        {4, 3, 5, 6, 0, 6},
        {6, 6, 6, 7, 3, 7},
        {8, 7, 9, 9, 6, 10},  // the last line: after its end is length + 1
        {9, 7, 9, 9, 6, 10},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text->lineStartOf(row.pos), row.start) << row.pos;
        EXPECT_EQ(text->lineEndOf(row.pos), row.end) << row.pos;
        EXPECT_EQ(text->nextLineStart(row.pos), row.next) << row.pos;
        EXPECT_EQ(text->prevLineStart(row.pos), row.prev) << row.pos;
        EXPECT_EQ(text->afterLineEnd(row.pos), row.after) << row.pos;
        EXPECT_EQ(text->rowStartOf(row.pos), row.start) << row.pos;
    }
    // Three lines on from 0 are 3, 6 and 7. Counts that run past the text stop at its length, and
    // a count of 0 returns the position as given, even in mid-line.
    EXPECT_EQ(text->nextLineStart(0, 3), 7);
    EXPECT_EQ(text->nextLineStart(0, 9), 9);
    EXPECT_EQ(text->nextLineStart(4, 0), 4);
    EXPECT_EQ(text->prevLineStart(8, 2), 3);
    EXPECT_EQ(text->prevLineStart(8, 0), 8);
    EXPECT_EQ(text->countLineBreaks(0, 9), 3);
    // A range that reaches one past the length counts the end of the text as a fourth break, in
    // step with afterLineEnd.
    EXPECT_EQ(text->countLineBreaks(0, 10), 4);
}

TEST_F(TextBufferTest, WrappedRows) {
    FXText* text = Shown(TEXT_WORDWRAP);
    const int32_t space = app->getNormalFont()->getTextWidth(u" ", 1);
    const int32_t word = app->getNormalFont()->getTextWidth(u"aaaa", 4);
    text->setText(W(u"aaaa bbbb cccc\ndd"));
    // Room for a word and its space but not for two words.
    const int32_t width = word + space + word / 2;
    // A row keeps the space or newline that ends it, so the rows start at 0, 5, 10 and 15, and the
    // last one ends at the length, 17.
    EXPECT_EQ(text->wrapEnd(0, width), 5);
    EXPECT_EQ(text->wrapEnd(5, width), 10);
    EXPECT_EQ(text->wrapEnd(10, width), 15);
    EXPECT_EQ(text->wrapEnd(15, width), 17);
    // The layout's own width, then the row operations on it.
    text->setWrapColumns(1);
    text->setTextStyle(TEXT_WORDWRAP | TEXT_FIXEDWRAP);
    // Turns the pixel width into columns of one space each, rounded up so that the first word and
    // its space still fit.
    text->setWrapColumns((width + space - 1) / space);
    RunPending();
    // Every expectation below rests on rows starting at 0, 5, 10 and 15, so the case stops here if
    // the wrap differs.
    ASSERT_EQ(text->wrapEnd(0), 5);
    EXPECT_EQ(text->rowStartOf(7), 5);
    EXPECT_EQ(text->rowStartOf(5), 5);
    EXPECT_EQ(text->rowStartOf(16), 15);
    // Before the row's last character the trailing space is not the end.
    EXPECT_EQ(text->rowEndOf(6), 9);
    EXPECT_EQ(text->rowEndOf(11), 14);
    // Position 1 is in the row at 0, and two rows on is 10. Going back from 16 passes 10 and
    // reaches 5. Larger counts stop at the ends of the text.
    EXPECT_EQ(text->nextRowStart(1, 2), 10);
    EXPECT_EQ(text->nextRowStart(1, 9), 17);
    EXPECT_EQ(text->prevRowStart(16, 2), 5);
    EXPECT_EQ(text->prevRowStart(16, 9), 0);
    EXPECT_EQ(text->priorRowStart(12), 5);
    EXPECT_EQ(text->priorRowStart(2), 0);
    EXPECT_EQ(text->countRows(0, 17), 4);
    EXPECT_EQ(text->countRows(5, 15), 2);
}

TEST_F(TextBufferTest, Words) {
    FXText* text = Text();
    text->setText(W(u"abc def"));
    EXPECT_EQ(text->wordRight(0), 4);
    // The two directions are not mirror images. Going right passes the word and the space after
    // it, to 4; going left passes the word and the space before it, and so stops at 3, the end of
    // "abc".
    EXPECT_EQ(text->wordLeft(7), 3);
    EXPECT_EQ(text->wordLeft(0), 0);
    EXPECT_EQ(text->wordRight(7), 7);
    EXPECT_EQ(text->wordStartAt(5), 4);
    EXPECT_EQ(text->wordEndAt(4), 7);
    // A position beyond the text gives its length.
    EXPECT_EQ(text->wordEndAt(9), 7);
    // The iterator follows the text across edits.
    text->insertText(0, W(u"xy, "));
    EXPECT_EQ(text->wordRight(0), 4);
    EXPECT_EQ(text->wordLeft(11), 7);
}

TEST_F(TextBufferTest, BracesFindTheirPartners) {
    FXText* text = Text();
    text->setText(W(u"f(a(b)c)[x]{"));
    const int32_t end = text->getLength();
    // The pair at 3 and 5 lies inside this one and must be skipped, so the search has to count
    // depth and not take the first closing brace. The next check makes the same search backwards.
    EXPECT_EQ(text->matchBrace(1, 0, end, u'('), 7);
    EXPECT_EQ(text->matchBrace(7, 0, end, u')'), 1);
    EXPECT_EQ(text->matchBrace(3, 0, end, u'('), 5);
    EXPECT_EQ(text->matchBrace(8, 0, end, u'['), 10);
    EXPECT_EQ(text->matchBrace(11, 0, end, u'{'), -1);
    EXPECT_EQ(text->matchBrace(1, 0, 6, u'('), -1);  // the range ends first
    // A character that is no brace has no partner.
    EXPECT_EQ(text->matchBrace(2, 0, end, u'a'), -1);
}

TEST_F(TextBufferTest, ShiftReindents) {
    FXText* text = Text();
    text->setTabColumns(4);
    // Indents are counted in columns and rebuilt, with a tab for every 4. Two spaces moved by 4
    // make 6 columns, a tab and two spaces; a tab moved by 1 makes 5, a tab and one space. Moving
    // 2 columns by -5 stops at 0. A line of blanks alone loses them, and TEXT_NO_TABS writes the 6
    // columns as spaces.
    const struct {
        const char16_t* before;
        int32_t columns;
        uint32_t options;
        const char16_t* after;
    } rows[] = {
        {u"a\n  b\n", 2, 0, u"  a\n\tb\n"},
        {u"  a\n", 4, 0, u"\t  a\n"},
        {u"\ta\n", 1, 0, u"\t a\n"},
        {u"  a\n", -5, 0, u"a\n"},
        {u"   \nb\n", 4, 0, u"\n\tb\n"},
        {u"\ta\n", 2, TEXT_NO_TABS, u"      a\n"},
    };
    for (const auto& row : rows) {
        text->setTextStyle(row.options);
        text->setText(W(row.before));
        const int32_t n = text->shiftText(0, text->getLength(), row.columns);
        EXPECT_EQ(U(text->getText()), row.after);
        // shiftText returns the length of the shifted text, which is the whole text here.
        EXPECT_EQ(n, static_cast<int32_t>(std::u16string(row.after).size()));
    }
}

TEST_F(TextBufferTest, StreamHoldsTheTextAfterTheWindowsPart) {
    FXText* text = Text();
    text->setText(W(u"ab"));
    text->insertText(1, W(u"XY"));  // the gap now lies inside the text
    FXMemoryStream area_part, whole;
    ASSERT_TRUE(area_part.open(STREAM_SAVE));
    ASSERT_TRUE(whole.open(STREAM_SAVE));
    // Saving the base class part alone measures how many bytes come before the text in the full
    // stream.
    text->FXScrollArea::save(area_part);
    text->save(whole);
    const uint64_t start = area_part.getPosition();
    int32_t length = 0;
    char16_t units[4] = {};
    int32_t rows = 0;
    // The text part is a 4-byte length, then 2 bytes for each unit, then the visible rows: 4 + 4 *
    // 2 = 12 is where those begin. The bytes are copied out, as the offset need not be aligned for
    // the types.
    std::memcpy(&length, whole.data() + start, sizeof length);
    std::memcpy(units, whole.data() + start + 4, sizeof units);
    std::memcpy(&rows, whole.data() + start + 12, sizeof rows);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::u16string(units, 4), u"aXYb");
    EXPECT_EQ(rows, text->getVisibleRows());
}

// The search, first by example, then against ICU's own string search.

TEST_F(TextBufferTest, FindByCollation) {
    FXText* text = Text();
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        int32_t start;
        // Mode 4 compares base letters only, so HELLO finds hello and resume finds the accented
        // word; mode 0 also tells case and accents apart.
        uint32_t mode;
        int32_t found;
    } rows[] = {
        {u"xyhello", u"HELLO", 0, 4, 2},
        {u"xyhello", u"HELLO", 0, 0, -1},
        {u"xyhello", u"hello", 0, 0, 2},
        {u"r\u00e9sum\u00e9", u"resume", 0, 4, 0},
        {u"r\u00e9sum\u00e9", u"resume", 0, 0, -1},
        {u"abab", u"ab", 1, 0, 2},  // a start inside a match finds the next
        {u"abab", u"ab", 3, 0, -1},
        {u"abc", u"", 0, 0, -1},
        // An element held back by an ignorable one is still compared.
        {u"x\u00adb", u"ab", 0, 0, -1},
        {u"e\u0301b", u"ab", 0, 4, -1},
        {u"a\u00adb", u"ab", 0, 0, 0},
        {u"a\u00adb", u"ab", 0, 4, 0},
    };
    for (const auto& row : rows) {
        text->setText(W(row.text));
        EXPECT_EQ(text->findText(W(row.pattern), row.start, row.mode), row.found)
            << "pattern of " << std::u16string(row.pattern).size() << " at " << row.start << " mode " << row.mode;
    }
}

TEST_F(TextBufferTest, FindAgreesWithIcuStringSearch) {
    FXText* text = Text();
    const char16_t alphabet[] = u"abeAEB\u00e9\u00c9\u00ad ";
    // The seed is fixed, so each run searches the same strings and a failing round can be
    // repeated.
    std::mt19937 random(68);
    // Builds a string of count units from the alphabet; the - 1 leaves out the terminating null.
    // With shy false the soft hyphen is drawn again, so a needle never contains one, while a
    // haystack may.
    auto pick = [&](int count, bool shy) {
        std::u16string s;
        while (static_cast<int>(s.size()) < count) {
            const char16_t c = alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
            if (!shy && c == u'\u00ad') continue;
            s += c;
        }
        return s;
    };
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RuleBasedCollator> collator(
        dynamic_cast<icu::RuleBasedCollator*>(icu::Collator::createInstance(icu::Locale("en_US"), status)));
    ASSERT_TRUE(U_SUCCESS(status) && collator);
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        const std::u16string haystack = pick(4 + static_cast<int>(random() % 20), true);
        const std::u16string needle = pick(1 + static_cast<int>(random() % 3), false);
        const uint32_t mode = (round % 2) ? 4 : 0;
        // The remainder keeps the start inside the haystack, which has at least 4 units.
        const int32_t start = static_cast<int32_t>(random() % haystack.size());
        text->setText(FXWString(haystack.data(), static_cast<int32_t>(haystack.size())));
        const int32_t ours = text->findText(FXWString(needle.data(), static_cast<int32_t>(needle.size())), start, mode);

        // The same collator serves every round, so its strength is set anew before the search is
        // built on it.
        collator->setStrength(mode ? icu::Collator::PRIMARY : icu::Collator::TERTIARY);
        status = U_ZERO_ERROR;
        const icu::UnicodeString pattern(needle.data(), static_cast<int32_t>(needle.size()));
        const icu::UnicodeString target(haystack.data(), static_cast<int32_t>(haystack.size()));
        icu::StringSearch search(pattern, target, collator.get(), nullptr, status);
        ASSERT_TRUE(U_SUCCESS(status));
        // Gives the first match at or after start, the same question findText is asked.
        const int32_t theirs = search.following(start, status);
        ASSERT_TRUE(U_SUCCESS(status));
        // ICU reports no match as USEARCH_DONE, which is mapped to the -1 that findText returns.
        EXPECT_EQ(ours, theirs == USEARCH_DONE ? -1 : theirs)
            << "round " << round << " mode " << mode << " start " << start;
        ++compared;
    }
    EXPECT_EQ(compared, 400);
}

}  // namespace text_buffer_test
