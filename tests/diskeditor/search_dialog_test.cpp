// The search dialog and its pattern field on a record, driven through the
// handlers the widgets reach: the keys of the pattern field, the text and
// bytes kept in step through a code page, and OK's rule.
#include "diskeditor/search_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diskeditor/globals.h"
#include "diskeditor/search_request.h"
#include "editor_disk.h"
#include "toolkit/app.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/check_button.h"
#include "widgets/text_field.h"

namespace search_dialog_test {

using editortest::EditorDisk;

// Drives the search dialog without an event loop by calling the handlers its widgets would reach.
// The dialog works directly on the fixture's record, so a test changes something through
// type_text, keys or choose_page and then reads the result from the record as hexadecimal. Typed
// text is encoded into the pattern and edited bytes are decoded back into the text field;
// text_is_master tells which side was edited last and so which one a change of code page keeps.
std::string hex_of(const de_search_request& r) {
    std::string out;
    // Room for a space, two digits and the terminating zero.
    char cell[4];
    for (std::uint32_t i = 0; i < r.length; ++i) {
        std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", r.pattern[i]);
        out += cell;
    }
    return out;
}

std::vector<std::uint8_t> bytes_of_hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    // Each byte takes three characters, two digits and a space, and the last has no space. The
    // bound i + 1 lets that last pair in and makes an empty text give no bytes.
    for (std::size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::string utf8_of(const FXWString& text) {
    std::string out;
    return icu::UnicodeString(text.getBuffer(), text.length()).toUTF8String(out);
}

class SearchDialog : public EditorDisk {
protected:
    void SetUp() override {
        EditorDisk::SetUp();
        // A new record has code page -1, which stands for the default; naming one makes the
        // expected bytes independent of that default.
        record.code_page = de_codepage_by_name("windows-1252");
    }
    // The dialog goes before the application whose root window it was made on, and the disk goes
    // last.
    void TearDown() override {
        dialog.reset();
        app.reset();
        EditorDisk::TearDown();
    }
    // The dialog keeps working on the fixture's record, so calling this again reopens on whatever
    // the record holds by then. The sector size is the bound for a fixed offset.
    de_search_dlg& make(std::uint32_t sector_size = 512) {
        dialog = std::make_unique<de_search_dlg>(app->getRootWindow(), nullptr, 8, &record, sector_size);
        return *dialog;
    }
    // The text as typed: the field changes and tells the dialog.
    void type_text(const char* utf8) {
        FXTextField* field = dialog->textField();
        field->setText(FXWString(icu::UnicodeString::fromUTF8(utf8)));
        dialog->onTextChanged(field, fxsel(SEL_CHANGED, de_search_dlg::ID_TEXT), nullptr);
    }
    void keys(const std::vector<std::uint32_t>& codes) {
        for (std::uint32_t code : codes)
            dialog->patternField()->pressKey(code);
    }
    // The handler receives the page's title as its message data, not its index, so the name is
    // first turned into a title. A failed assertion here leaves only this helper, not the test.
    void choose_page(const char* name) {
        const char16_t* title = de_codepage_titles().item(de_codepage_by_name(name));
        ASSERT_NE(title, nullptr) << name;
        dialog->onCodePage(nullptr, fxsel(SEL_COMMAND, de_search_dlg::ID_CODEPAGE), const_cast<char16_t*>(title));
    }
    // A non-zero answer to the verify message rejects the text before the field takes it.
    bool refused(const std::u16string& text) {
        return dialog->onTextVerify(dialog->textField(), fxsel(SEL_VERIFY, de_search_dlg::ID_TEXT),
                                    const_cast<char16_t*>(text.c_str())) != 0;
    }

    std::unique_ptr<FXApp> app = std::make_unique<FXApp>();
    de_search_request record;
    std::unique_ptr<de_search_dlg> dialog;
};

TEST_F(SearchDialog, TextAndBytesStayInStep) {
    make();
    type_text("AB");
    EXPECT_EQ(hex_of(record), "41 42");
    EXPECT_EQ(record.text_is_master, 1);
    // End puts the cursor behind the last byte, where the 4 inserts a new byte and the 3 fills its
    // low nibble.
    keys({FX_KEYSYM_END, '4', '3'});
    EXPECT_EQ(hex_of(record), "41 42 43");
    EXPECT_EQ(utf8_of(dialog->textField()->getText()), "ABC");
    EXPECT_EQ(record.text_is_master, 0);
    // The dialog reopens on what the record holds.
    dialog.reset();
    make();
    EXPECT_EQ(utf8_of(dialog->textField()->getText()), "ABC");
    EXPECT_EQ(record.text_is_master, 0);  // building it changed no flag
}

TEST_F(SearchDialog, TextBeyondFortyEightEncodedBytesIsRefused) {
    make();
    // The limit is on encoded bytes, not characters: 48 fit in a single-byte page, but only 24
    // where each takes two bytes, as below.
    EXPECT_FALSE(refused(std::u16string(48, u'x')));
    EXPECT_TRUE(refused(std::u16string(49, u'x')));
    choose_page("UTF-8");
    EXPECT_FALSE(refused(std::u16string(24, u'\u00E9')));  // two bytes each: 48
    EXPECT_TRUE(refused(std::u16string(24, u'\u00E9') + u"x"));
    choose_page("UTF-16LE");
    EXPECT_FALSE(refused(std::u16string(24, u'x')));
    EXPECT_TRUE(refused(std::u16string(25, u'x')));
}

TEST_F(SearchDialog, APageChangeConvertsWhatWasEditedLast) {
    make();
    type_text("\u00E9");
    EXPECT_EQ(hex_of(record), "E9");
    choose_page("UTF-8");  // the text was edited last: encoded again
    EXPECT_EQ(hex_of(record), "C3 A9");
    EXPECT_EQ(utf8_of(dialog->textField()->getText()), "\u00E9");
    keys({FX_KEYSYM_END, '4', '1'});  // now the bytes were edited last
    EXPECT_EQ(hex_of(record), "C3 A9 41");
    choose_page("windows-1252");
    // The bytes were edited last, so they stay and the text is decoded anew: C3, A9 and 41 are
    // three separate characters in windows-1252.
    EXPECT_EQ(hex_of(record), "C3 A9 41");
    EXPECT_EQ(utf8_of(dialog->textField()->getText()), "\u00C3\u00A9A");
    EXPECT_EQ(record.text_is_master, 0);
    // A text that the new page would take past 48 bytes: its longest start that fits.
    type_text(std::string(30, 'x').c_str());
    choose_page("UTF-16LE");
    EXPECT_EQ(record.length, 48u);
    EXPECT_EQ(record.pattern[46], 'x');
    EXPECT_EQ(record.pattern[47], 0);
}

TEST_F(SearchDialog, PatternFieldKeys) {
    struct KeyCase {
        const char* name;
        std::string before;  // the pattern
        // The cursor may stand one past the last byte, on its high nibble, which is where new
        // bytes are appended. A full pattern has no such place, and there the cursor stops at byte
        // 47, low nibble.
        std::uint32_t byte;  // the cursor
        std::uint8_t nibble;
        std::vector<std::uint32_t> keys;
        std::string after;
        std::uint32_t byte_after;
        std::uint8_t nibble_after;
    };
    // A row shows 16 bytes, so these twenty fill one row and four bytes of the next. Down from
    // byte 3 reaches 19, but from byte 5 it would reach 21 and stops at 20, behind the last byte.
    const std::string twenty = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13";
    std::string full;  // 48 bytes
    for (int i = 0; i < 48; ++i)
        full += (i ? " " : "") + std::string("5A");
    // Takes off the last three characters, a space and two digits, which leaves 47 bytes.
    const std::string forty_seven = full.substr(0, full.size() - 3);
    // A digit on a high nibble inserts a byte with a zero low half, which the next digit fills. In
    // a full pattern it replaces the high half instead, so 5A becomes 1A.
    const KeyCase cases[] = {
        {"Delete on the last byte", "41 42 43", 2, 1, {FX_KEYSYM_DELETE}, "41 42", 2, 0},
        {"Delete inside", "41 42 43", 0, 1, {FX_KEYSYM_DELETE}, "42 43", 0, 1},
        {"Delete after the last byte", "41 42", 2, 0, {FX_KEYSYM_DELETE}, "41 42", 2, 0},
        {"Delete on an empty pattern", "", 0, 0, {FX_KEYSYM_DELETE}, "", 0, 0},
        {"BackSpace on a high nibble clears the digit before", "41 42 43", 1, 0, {FX_KEYSYM_BACKSPACE}, "40 42 43",
         0, 1},
        {"BackSpace on a low nibble deletes the byte", "41 42 43", 1, 1, {FX_KEYSYM_BACKSPACE}, "41 43", 1, 0},
        {"BackSpace at the start", "41", 0, 0, {FX_KEYSYM_BACKSPACE}, "41", 0, 0},
        {"BackSpace after the last byte", "41 42", 2, 0, {FX_KEYSYM_BACKSPACE}, "41 40", 1, 1},
        {"Right stops after the last byte", "41", 0, 0, {FX_KEYSYM_RIGHT, FX_KEYSYM_RIGHT, FX_KEYSYM_RIGHT}, "41", 1,
         0},
        {"Left stops at the start", "41 42", 1, 0, {FX_KEYSYM_LEFT, FX_KEYSYM_LEFT, FX_KEYSYM_LEFT}, "41 42", 0, 0},
        {"Down one row", twenty, 3, 1, {FX_KEYSYM_DOWN}, twenty, 19, 1},
        {"Down past the end stops there", twenty, 5, 1, {FX_KEYSYM_DOWN}, twenty, 20, 0},
        {"Down past the capacity", full, 40, 0, {FX_KEYSYM_DOWN}, full, 47, 1},
        {"Up on the first row", twenty, 5, 1, {FX_KEYSYM_UP}, twenty, 0, 0},
        {"Up one row", twenty, 18, 1, {FX_KEYSYM_UP}, twenty, 2, 1},
        {"Home", twenty, 18, 1, {FX_KEYSYM_HOME}, twenty, 0, 0},
        {"End", twenty, 3, 1, {FX_KEYSYM_END}, twenty, 20, 0},
        {"End on a full pattern", full, 3, 1, {FX_KEYSYM_END}, full, 47, 1},
        {"digits insert on a high nibble", "41 43", 1, 0, {'4', '2'}, "41 42 43", 2, 0},
        {"a digit on a low nibble replaces it", "41 43", 1, 1, {'f'}, "41 4F", 2, 0},
        {"the 48th byte fits", forty_seven, 47, 0, {'1', '2'}, forty_seven + " 12", 47, 1},
        {"a 49th does not", full, 47, 1, {'3', '4'}, forty_seven + " 54", 47, 1},
        {"no insertion in a full pattern", full, 0, 0, {'1'}, "1A" + full.substr(2), 0, 1},
        {"other keys are not taken", "41", 0, 0, {'g', FX_KEYSYM_PAGE_UP}, "41", 0, 0},
    };
    make();
    for (const KeyCase& c : cases) {
        const std::vector<std::uint8_t> bytes = bytes_of_hex(c.before);
        record.setPattern(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // The pattern was replaced behind the field's back, so the cursor is set afterwards to a
        // place that fits the new length.
        dialog->patternField()->setCursor(c.byte, c.nibble);
        keys(c.keys);
        EXPECT_EQ(hex_of(record), c.after) << c.name;
        EXPECT_EQ(record.pattern.size() >= record.length, true) << c.name;
        EXPECT_EQ(dialog->patternField()->cursorByte(), c.byte_after) << c.name;
        EXPECT_EQ(dialog->patternField()->cursorNibble(), c.nibble_after) << c.name;
    }
}

TEST_F(SearchDialog, ClicksLandOnNibblesAndTheGapBelongsHalfToTheNextByte) {
    make();
    de_hex_field* field = dialog->patternField();
    struct Hit {
        std::int32_t x, y;
        std::uint32_t byte;
        std::uint8_t nibble;
    };
    // A byte takes three character cells, two digits and a gap. The gap runs from x = 16 to 23: at
    // 17 it still counts as byte 0, and from 20 on as byte 1.
    const std::int32_t cw = 8;
    const std::int32_t lh = 16;  // no font: 16 pixels a line
    const Hit hits[] = {
        {0, 0, 0, 0},          {cw + 1, 0, 0, 1},           {2 * cw + 1, 0, 0, 0},     {2 * cw + cw / 2, 0, 1, 0},
        {3 * cw, lh, 17, 0},   {46 * cw + 1, 2 * lh + 1, 47, 1},
    };
    for (const Hit& h : hits) {
        // Neither start value is a valid answer, so an output that hitTest leaves untouched fails
        // the check.
        std::uint32_t byte = 99;
        std::uint8_t nibble = 9;
        field->hitTest(h.x, h.y, &byte, &nibble);
        EXPECT_EQ(byte, h.byte) << h.x << "," << h.y;
        EXPECT_EQ(nibble, h.nibble) << h.x << "," << h.y;
    }
}

TEST_F(SearchDialog, OkFollowsPatternCaseAndOffset) {
    struct OkCase {
        const char* name;
        const char* page;
        std::string pattern;
        bool match_case;
        const char* offset;  // typed into the offset field; none: no fixed offset
        bool ok;
    };
    // With case ignored, a 16-bit page needs at least one whole two-byte unit, so 41 alone is
    // refused and 41 00 is accepted. A fixed offset must parse and lie below the sector size: 511
    // passes, 512 does not.
    const OkCase cases[] = {
        {"empty", "windows-1252", "", false, nullptr, false},
        {"one byte", "windows-1252", "41", false, nullptr, true},
        {"one byte, 16-bit page, case ignored", "UTF-16LE", "41", false, nullptr, false},
        {"one byte, 16-bit page, case matched", "UTF-16LE", "41", true, nullptr, true},
        {"two bytes, 16-bit page, case ignored", "UTF-16LE", "41 00", false, nullptr, true},
        {"offset = sector size", "windows-1252", "55 AA", false, "512", false},
        {"offset = sector size - 1", "windows-1252", "55 AA", false, "511", true},
        {"offset in hexadecimal", "windows-1252", "55 AA", false, "0x1FE", true},
        {"offset that does not parse", "windows-1252", "55 AA", false, "x1", false},
        {"empty offset", "windows-1252", "55 AA", false, "", false},
    };
    for (const OkCase& c : cases) {
        // Assigned in place, so the address given to the previous dialog stays valid until make
        // replaces that dialog.
        record = de_search_request();
        record.code_page = de_codepage_by_name(c.page);
        const std::vector<std::uint8_t> bytes = bytes_of_hex(c.pattern);
        record.setPattern(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // The pattern was given as bytes, so they are what the dialog has to show.
        record.text_is_master = 0;
        make();
        if (c.match_case) {
            dialog->matchCaseButton()->setCheck(1);
            // setCheck changes only the button; the dialog learns of it through the handler, as it
            // would after a click.
            dialog->onMatchCase(dialog->matchCaseButton(), fxsel(SEL_COMMAND, de_search_dlg::ID_MATCH_CASE), nullptr);
        }
        // A null offset leaves the box unticked, while an empty string ticks it and gives no
        // number, which is refused.
        if (c.offset) {
            dialog->fixedOffsetButton()->setCheck(1);
            dialog->onFixedOffset(dialog->fixedOffsetButton(), fxsel(SEL_COMMAND, de_search_dlg::ID_FIXED_OFFSET),
                                  nullptr);
            EXPECT_TRUE(dialog->offsetField()->isEnabled()) << c.name;
            dialog->offsetField()->setText(FXWString(icu::UnicodeString::fromUTF8(c.offset)));
            dialog->onOffsetChanged(dialog->offsetField(), fxsel(SEL_CHANGED, de_search_dlg::ID_OFFSET), nullptr);
        }
        EXPECT_EQ(dialog->acceptable(), c.ok) << c.name;
    }
    // Unchecked again: the field is emptied and disabled, and the offset no longer counts.
    dialog->fixedOffsetButton()->setCheck(0);
    dialog->onFixedOffset(dialog->fixedOffsetButton(), fxsel(SEL_COMMAND, de_search_dlg::ID_FIXED_OFFSET), nullptr);
    EXPECT_FALSE(dialog->offsetField()->isEnabled());
    EXPECT_EQ(utf8_of(dialog->offsetField()->getText()), "");
    EXPECT_TRUE(dialog->acceptable());
}

TEST_F(SearchDialog, ARecordWithoutACodePageUsesTheDefaultOne) {
    record = de_search_request();
    ASSERT_EQ(record.code_page, -1);
    const std::uint8_t pattern[] = {'x', 'a'};
    record.setPattern(pattern, 2);
    EXPECT_EQ(record.converterName(), de_default_codepage_name());
    // clone returns a new collator that the caller has to delete, hence the unique_ptr; the shared
    // one is not handed to buildTable.
    std::unique_ptr<icu::Collator> collator(de_folding_collator()->clone());
    record.buildTable(false, collator.get());
    // One entry for each value a byte can have.
    ASSERT_EQ(record.table.size(), 256u);
    EXPECT_EQ(record.table['a'], 0);
    EXPECT_EQ(record.table['A'], 0);
    record.dropTable();
    EXPECT_TRUE(record.table.empty());
    make();
    // The bytes are decoded through the default page, and opening the dialog leaves the record's
    // converter name as it was.
    EXPECT_EQ(utf8_of(dialog->textField()->getText()), "xa");
    EXPECT_EQ(record.converterName(), de_default_codepage_name());
}

}  // namespace search_dialog_test
