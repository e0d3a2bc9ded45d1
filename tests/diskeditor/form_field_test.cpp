// The number fields on real cached sectors of an image the test makes: what
// they show, what a typed text stores, and how many undo records it leaves.
#include "diskeditor/form_field.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "diskeditor/control.h"
#include "diskeditor/globals.h"
#include "diskeditor/sector.h"
#include "editor_disk.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

namespace form_field_test {

using editortest::EditorDisk;

// Answers a control's questions about disk, position and code page without a window. It owns
// neither pointer: the disk comes from the fixture, and the test that opens a converter closes it.
class FieldHost : public ControlHost {
public:
    stddisk* hostDisk() const override { return disk; }
    std::uint64_t hostFirstSector() const override { return 0; }
    // Matches the 16-sector image that the tests open; change both together.
    std::uint64_t hostSectorCount() const override { return 16; }
    de_position* hostPosition() override { return &position; }
    std::int32_t hostViewKind() const override { return 1; }
    void updateOffsetText() override {}
    void updateSectorText() override {}
    FXWindow* hostWindow() override { return nullptr; }
    UConverter* hostConverter() const override { return converter; }
    stddisk* disk = nullptr;
    UConverter* converter = nullptr;
    de_position position;
};

// The least a de_control needs to exist: nothing is drawn or grabbed, so what remains under test
// is the base class's handling of the current sector.
class FieldView : public de_control {
public:
    explicit FieldView(ControlHost* host) : de_control(host) {}
    void repaintView() override {}
    void repaintAt(const de_position&) override {}
    std::int32_t verticalBarWidth() override { return 0; }
    void releaseGrab() override {}
    FXWindow* window() override { return nullptr; }
    void repaintCursor(bool) override {}
    void repaintCursorEverywhere(bool) override {}
    void showCursor(de_form*) override {}
    void selectionRange(de_position&) override {}
};

class FormFields : public EditorDisk {
protected:
    // The order matters: open() creates the disk, the host must then know the disk and the
    // position, and only after that can the view fetch its sector.
    void start(std::uint64_t sector = 2) {
        open(16);
        host.disk = disk;
        host.position.init(disk, sector, 0);
        view = std::make_unique<FieldView>(&host);
        view->sector();
    }
    // Fields are locals of the test body and are gone by now. The view goes next, then the
    // application, and last the base class shuts the library down, so nothing outlives what it
    // points to.
    void TearDown() override {
        view.reset();
        app.reset();
        EditorDisk::TearDown();
    }
    de_sector* entry() { return view->sector(); }
    // Counts the records of the current sector only. Tests that prepare bytes first compare
    // differences, so records left by the preparation do not matter.
    std::size_t records() { return entry()->undo_list.size(); }
    std::string text(FXTextField& field) {
        std::string out;
        return field.getText().toUTF8String(out);
    }
    // Setting the text sends no change notice. The number fields store without one, but the date,
    // time and name fields need a SEL_CHANGED message first, so this helper does not suit them.
    void type(de_number& field, const char* typed) {
        field.setText(FXWString(icu::UnicodeString::fromUTF8(typed)));
        field.store_text();
    }
    // Reads through the cache, so an edit shows here although the image file is still untouched.
    std::uint8_t byte(std::uint32_t offset) { return entry()->data()[offset]; }

    std::unique_ptr<FXApp> app = std::make_unique<FXApp>();
    FieldHost host;
    std::unique_ptr<FieldView> view;
};

TEST_F(FormFields, TypedNumbersStoreWithinTheirRangeAndRefusalsShowTheSectorAgain) {
    start();
    FXWindow* root = app->getRootWindow();
    struct Case {
        const char* kind;
        std::int32_t offset;
        const char* typed;
        const char* shown;  // the text after the store
        std::size_t new_records;
    };
    // The rows share one sector and run in order: the refusals at offset 10 expect the 31 that the
    // first row stored. A row expecting a record also needs the seeded bytes to differ from the
    // typed value, since storing an equal value leaves none. The hex fields show a 0, the digits
    // without padding and an h, so 0 gives 00h and 255 gives 0FFh.
    const Case cases[] = {
        {"byte", 10, "0x1F", "31", 1},
        {"byte", 11, "1Fh", "31", 1},
        {"byte", 12, " 31 ", "31", 1},
        {"byte", 10, "31", "31", 0},  // unchanged: no record
        {"byte", 10, "256", "31", 0},
        {"byte", 10, "100h", "31", 0},
        {"byte", 10, "twelve", "31", 0},
        {"hexbyte", 20, "0", "00h", 1},
        {"hexbyte", 20, "255", "0FFh", 1},
        {"hexword", 30, "4096", "01000h", 1},
        {"word", 40, "65535", "65535", 1},
        {"word", 40, "65536", "65535", 0},
        {"dword", 50, "4294967295", "4294967295", 1},
        {"dword", 50, "4294967296", "4294967295", 0},
        {"hexdword", 60, "12345678h", "012345678h", 1},
        {"qword", 100, "18446744073709551615", "18446744073709551615", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.typed);
        std::unique_ptr<de_number> field;
        // The last branch takes any kind not named before it, so a misspelt kind in the table
        // would run as a qword.
        const std::string kind = c.kind;
        if (kind == "byte")
            field = std::make_unique<fx_byte_field>(view.get(), c.offset, root);
        else if (kind == "hexbyte")
            field = std::make_unique<fx_hex_byte_field>(view.get(), c.offset, root);
        else if (kind == "word")
            field = std::make_unique<fx_word_field>(view.get(), c.offset, root);
        else if (kind == "hexword")
            field = std::make_unique<fx_hex_word_field>(view.get(), c.offset, root);
        else if (kind == "dword")
            field = std::make_unique<fx_dword_field>(view.get(), c.offset, root);
        else if (kind == "hexdword")
            field = std::make_unique<fx_hex_dword_field>(view.get(), c.offset, root);
        else
            field = std::make_unique<fx_qword_field>(view.get(), c.offset, root);
        const std::size_t before = records();
        type(*field, c.typed);
        EXPECT_EQ(text(*field), c.shown);
        EXPECT_EQ(records() - before, c.new_records);
        // Reading the value afresh replaces the text in the box, so a text that was merely left
        // standing there would be noticed.
        field->show_value();
        EXPECT_EQ(text(*field), c.shown);  // the sector holds what is shown
    }
    EXPECT_EQ(byte(10), 31);
    // The word 4096 is 0x1000 and is stored low byte first: 0x00 at 30, 0x10 at 31.
    EXPECT_EQ(byte(31), 0x10);
    EXPECT_EQ(byte(30), 0x00);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(byte(100 + i), 0xFF);
    EXPECT_TRUE(changed_sectors().empty());  // only the cache holds edits
}

TEST_F(FormFields, RefusedStoresShowTheSectorsValueAgainAtOnce) {
    start();
    FXWindow* root = app->getRootWindow();
    fx_byte_field field(view.get(), 10, root);
    field.show_value();
    const std::string old = text(field);

    specimen.edit = false;  // a view-only host
    type(field, "7");
    EXPECT_EQ(text(field), old);
    EXPECT_EQ(records(), 0u);

    // The host allows editing again, so this second refusal can come only from the disk.
    specimen.edit = true;
    disk->read_only = true;
    type(field, "7");
    EXPECT_EQ(text(field), old);
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(disk->sectors_written, 0u);
}

TEST_F(FormFields, AnUnreadableSectorShowsAQuestionMarkAndRefusesStores) {
    // start() would fetch the sector before a bad one could be named, so its steps are repeated
    // here with bad_reads set in between. Any read that touches sector 3 then fails.
    open(16);
    disk->bad_reads = {3};
    host.disk = disk;
    host.position.init(disk, 3, 0);
    view = std::make_unique<FieldView>(&host);
    fx_dword_field field(view.get(), 8, app->getRootWindow());
    field.show_value();
    EXPECT_EQ(text(field), "?");
    EXPECT_EQ(field.getTextColor(), 0xFF0000FFu);
    // The refusal puts the question mark back instead of leaving the 5. An unreadable sector still
    // has a cache entry, which records() goes through.
    type(field, "5");
    EXPECT_EQ(text(field), "?");
    EXPECT_EQ(records(), 0u);
}

TEST_F(FormFields, ClusterNumbersAreTwoWordsAndTwoRecords) {
    start();
    fx_clu_number field(view.get(), 64, app->getRootWindow());
    // The field is made with the start of the entry, 64, but its first byte is the high word at 64
    // + 20 = 84. The low word lies at 64 + 26 = 90, so the span of 8 reaches from 84 to 91 and
    // includes four bytes in between that are not part of the number.
    EXPECT_EQ(field.offset(), 84);
    EXPECT_EQ(field.span(), 8u);
    EXPECT_EQ(field.cursor_offset(), 84);
    const std::uint64_t old = field.read_value();
    type(field, "0x12345678");
    EXPECT_EQ(records(), 2u);
    // 0x12345678 is 305419896. The low word 0x5678 puts 0x78 at 90, and the high word 0x1234 puts
    // 0x12 at 85.
    EXPECT_EQ(text(field), "305419896");
    EXPECT_EQ(byte(64 + 26), 0x78);
    EXPECT_EQ(byte(64 + 21), 0x12);
    // A copy, so that whatever undo does to its argument leaves the host's position alone.
    de_position p = host.position;
    entry()->undo(p);  // the high word comes back first
    // The low word was stored first, so one undo brings back the old high word and leaves 0x5678
    // below it. Swapping the order of the two stores would break this check.
    EXPECT_EQ(field.read_value(), (old & 0xFFFF0000u) | 0x5678u);
    entry()->undo(p);
    EXPECT_EQ(field.read_value(), old);
}

TEST_F(FormFields, PackedAddressPartsKeepTheByteBeforeAndAreOneRecordEach) {
    start();
    // An entry's start address after its boot flag: C 1032, H 9, S 63 on a
    // small geometry packs the cylinder's bits 10-11 into the head byte.
    entry()->set_byte(host.position, 446, 0x80, false);
    entry()->set_byte(host.position, 447, 0x49, false);  // head 9, cylinder bits 10-11 = 1
    entry()->set_byte(host.position, 448, 0x3F, false);  // sector 63, cylinder bits 8-9 = 0
    entry()->set_byte(host.position, 449, 0x08, false);  // cylinder low bits
    // These edits come before the count is taken, so only the typed changes are measured.
    const std::size_t before = records();
    FXWindow* root = app->getRootWindow();
    // All three fields are given 446, the byte before the packed address, which itself begins at
    // 447.
    fx_pack_cylinder cylinder(view.get(), 446, root);
    fx_pack_head head(view.get(), 446, root);
    fx_pack_sector sector(view.get(), 446, root);
    cylinder.show_value();
    head.show_value();
    sector.show_value();
    // The cylinder is put together from three bytes: 8 from 449, nothing from the top bits of 448,
    // and 1 << 10 = 1024 from the top bits of 447, which makes 1032.
    EXPECT_EQ(text(cylinder), "1032");
    EXPECT_EQ(text(head), "9");
    EXPECT_EQ(text(sector), "63");
    // Only the low six bits of byte 447 may change, from 0x49 to 0x45. Losing the top two would
    // turn cylinder 1032 into 8, which is why the cylinder is read again below.
    type(head, "5");
    EXPECT_EQ(records() - before, 1u);
    EXPECT_EQ(byte(446), 0x80);
    cylinder.show_value();
    EXPECT_EQ(text(cylinder), "1032");
    EXPECT_EQ(text(head), "5");
    type(sector, "256");  // refused
    EXPECT_EQ(text(sector), "63");
    EXPECT_EQ(records() - before, 1u);
}

TEST_F(FormFields, ComputedFieldsAreReadOnly) {
    start();
    de_sector* s = entry();
    de_position& p = host.position;
    for (int i = 0x1AA; i <= 0x1B7; ++i)
        s->set_byte(p, i, 0, false);
    // The value comes from a function over the sector instead of from an offset, so the field
    // covers no bytes and has a span of 0.
    fx_static_byte check(view.get(), mbr_check_byte, app->getRootWindow());
    fx_static_word length(view.get(), mbr_check_length, app->getRootWindow());
    check.show_value();
    length.show_value();
    EXPECT_EQ(text(check), "00h");
    // The cleared range from 0x1AA to 0x1B7 is 14 bytes long.
    EXPECT_EQ(text(length), "14");
    EXPECT_EQ(check.span(), 0u);
    EXPECT_FALSE(check.isEnabled());
    s->set_byte(p, 0x1AA, 3, false);
    s->set_byte(p, 0x1B4, 2, false);
    check.show_value();
    // 0xFB is 251, the byte that brings 3 + 2 to zero modulo 256.
    EXPECT_EQ(text(check), "0FBh");
    const std::size_t before = records();
    // type() calls the store directly, past the disabled box, so the store itself has to refuse.
    type(check, "1");
    EXPECT_EQ(records(), before);
    EXPECT_EQ(text(check), "0FBh");
}

TEST_F(FormFields, ShortNameChecksumSkipsLongNamePartsToTheShortEntry) {
    start();
    de_sector* s = entry();
    de_position& p = host.position;
    // Two long-name parts at 0 and 32, the short entry "README  TXT" at 64.
    for (int e = 0; e < 2; ++e)
        s->set_byte(p, e * 32 + 11, 0x0F, false);
    const char* name = "README  TXT";
    // The name fills 11 bytes, eight and three, padded with spaces and without a dot. The
    // attribute 0x20 set afterwards marks the entry as a short one, where 0x0F marks the two parts
    // before it.
    for (int i = 0; i < 11; ++i)
        s->set_byte(p, 64 + i, static_cast<std::uint8_t>(name[i]), false);
    s->set_byte(p, 64 + 11, 0x20, false);
    std::uint8_t sum = 0;
    // The sum is rotated right by one bit before the next character is added, and the cast drops
    // the carry. After R the sum is 0x52; rotated it is 0x29, and adding E, 0x45, gives 0x6E.
    for (int i = 0; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(name[i]));
    fx_short_name_crc first(view.get(), 0, app->getRootWindow());
    fx_short_name_crc second(view.get(), 32, app->getRootWindow());
    // This is the last entry of the sector, 480 + 32 = 512, so no later one in it could supply a
    // name.
    fx_short_name_crc last(view.get(), 480, app->getRootWindow());
    EXPECT_EQ(first.read_value(), sum);
    EXPECT_EQ(second.read_value(), sum);
    last.show_value();
    EXPECT_EQ(text(last), "00h");
}

}  // namespace form_field_test

namespace form_field_test {

TEST_F(FormFields, DatesAndTimesShowStoreAndRoundTrip) {
    start();
    FXWindow* root = app->getRootWindow();
    fx_date date(view.get(), 16, root);
    fx_time time(view.get(), 14, root);
    de_sector* s = entry();
    de_position& p = host.position;
    s->set_word(p, 16, 0, false);
    date.show_value();
    const std::string zero_shown = text(date);
    // A date word holds the years since 1980 from bit 9, the month from bit 5 and the day below,
    // so this one is 33.
    s->set_word(p, 16, (0 << 9) | (1 << 5) | 1, false);  // 1 January 1980
    date.show_value();
    EXPECT_EQ(text(date), zero_shown);  // day 0 of month 0 shows 1 January 1980

    // Stores act only after the field's own change notice.
    const std::size_t before = records();
    date.setText(FXWString(u"junk"));
    date.store_text();
    EXPECT_EQ(records(), before);
    // Plays the notice the toolkit sends when a user types. One is enough for the whole loop
    // below, because a store leaves the mark in place.
    date.dispatchMessage(&date, fxsel(SEL_CHANGED, de_number::ID_FIELD), nullptr);
    EXPECT_EQ(date.changed, 1);

    std::uint16_t word = 0;
    struct DateCase {
        std::int32_t year, month, day;  // month from 0
        bool stored;
        std::uint16_t expected;
    };
    // 2024 is stored as 44 years and month 1 as 2. A year before 1980 becomes 1980 but keeps its
    // month and day. 2099 is the last year accepted, although the seven year bits would reach
    // 2107.
    const DateCase dates[] = {
        {2024, 1, 29, true, static_cast<std::uint16_t>((44 << 9) | (2 << 5) | 29)},
        {1975, 5, 3, true, static_cast<std::uint16_t>((0 << 9) | (6 << 5) | 3)},
        {2099, 11, 31, true, static_cast<std::uint16_t>((119 << 9) | (12 << 5) | 31)},
        {2100, 0, 1, false, 0},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.year);
        UErrorCode status = U_ZERO_ERROR;
        // set() with three arguments leaves the time of day as it was, and this calendar is
        // shared, so it is cleared first.
        de_calendar->clear();
        de_calendar->set(c.year, c.month, c.day);
        // Typed with the whole year, as a user would for 1975 or 2100.
        icu::UnicodeString pattern;
        // toPattern exists only on SimpleDateFormat, so the cast relies on the shared format being
        // one.
        static_cast<icu::SimpleDateFormat*>(de_date_format)->toPattern(pattern);
        // The longer run has to go first: replacing yy first would turn yyyy into yy, which prints
        // only two digits of the year.
        pattern.findAndReplace(u"yyyy", u"y").findAndReplace(u"yy", u"y");
        icu::SimpleDateFormat whole(pattern, status);
        icu::UnicodeString typed;
        whole.format(de_calendar->getTime(status), typed);
        const std::uint16_t old = static_cast<std::uint16_t>(date.read_value());
        const std::size_t n = records();
        date.setText(FXWString(typed));
        date.store_text();
        EXPECT_EQ(date.read_value(), c.stored ? c.expected : old);
        // A date equal to the one already in the sector would leave no record even though it is
        // accepted.
        EXPECT_EQ(records() - n, c.stored && c.expected != old ? 1u : 0u);
        EXPECT_EQ(date.parse_word(FXWString(typed), word), c.stored);
    }

    // Times: every 2-second step shown parses back to its word.
    time.dispatchMessage(&time, fxsel(SEL_CHANGED, de_number::ID_FIELD), nullptr);
    // Seconds are kept in steps of two, so the 29 in the second word is 58 seconds: 13:59:58. The
    // others are midnight, 23:01:02 and 09:30:00.
    for (std::uint16_t w : {std::uint16_t{0}, std::uint16_t((13 << 11) | (59 << 5) | 29),
                            std::uint16_t((23 << 11) | (1 << 5) | 1), std::uint16_t((9 << 11) | (30 << 5))}) {
        SCOPED_TRACE(w);
        const FXWString shown = time.format_value(w);
        ASSERT_TRUE(time.parse_word(shown, word));
        EXPECT_EQ(word, w);
        // A typed ordinary space in place of a narrow no-break one.
        FXWString plain(shown);
        // ICU may put U+202F before AM or PM, which a keyboard does not offer. Where the format
        // has none, this text equals the one shown.
        plain.findAndReplace(icu::UnicodeString(u'\u202F'), icu::UnicodeString(u' '));
        ASSERT_TRUE(time.parse_word(plain, word));
        EXPECT_EQ(word, w);
        time.setText(shown);
        time.store_text();
        EXPECT_EQ(time.read_value(), w);
    }
    EXPECT_FALSE(time.parse_word(FXWString(u"noon-ish"), word));
}

}  // namespace form_field_test

#include "diskeditor/form_choice.h"
#include "tables/partition_types.h"

namespace form_field_test {

TEST_F(FormFields, FlagBoxesSetAndClearTheirBitsAndRefusalsShowTheByteAgain) {
    start();
    // 0x21 has bit 0x02 clear, so the box starts without a tick. Setting the bit gives 0x23 and
    // clearing it gives 0x21 again, with the neighbouring bits kept.
    entry()->set_byte(host.position, 435, 0x21, false);
    const std::size_t before = records();
    fx_logic flag(view.get(), 435, 0x02, app->getRootWindow(), FXWString(u"Flag"));
    flag.show_form();
    EXPECT_EQ(flag.getCheck(), 0);
    flag.setCheck(1);
    // setCheck changes only the tick; the byte changes when this command, or store() directly, is
    // handled.
    flag.dispatchMessage(&flag, fxsel(SEL_COMMAND, fx_logic::ID_TOGGLED), nullptr);
    EXPECT_EQ(byte(435), 0x23);
    EXPECT_EQ(records() - before, 1u);
    flag.setCheck(0);
    flag.store();
    EXPECT_EQ(byte(435), 0x21);
    EXPECT_EQ(records() - before, 2u);

    specimen.edit = false;  // view-only: the tick goes away again
    flag.setCheck(1);
    flag.store();
    EXPECT_EQ(flag.getCheck(), 0);
    EXPECT_EQ(byte(435), 0x21);
    EXPECT_EQ(records() - before, 2u);
}

TEST_F(FormFields, TypeChoosersStoreByNameAndKeepUnnamedTypes) {
    start();
    de_position& p = host.position;
    std::uint8_t unnamed = 0;
    // Finds the lowest type without a name. The table must leave at least one such gap, or the
    // eight-bit counter would wrap from 255 to 0 and the loop would not end.
    while (da_partition_type_name(unnamed))
        ++unnamed;
    entry()->set_byte(p, 450, 0x07, false);
    entry()->set_byte(p, 466, unnamed, false);
    fx_partition_type first(view.get(), 450, app->getRootWindow(), 10, 0);
    fx_partition_type second(view.get(), 466, app->getRootWindow(), 10, 0);
    first.show_form();
    second.show_form();
    const std::string seven = da_partition_type_name(0x07);
    std::string shown;
    EXPECT_EQ(first.getText().toUTF8String(shown), seven);
    // toUTF8String appends, so the string is emptied before it is used again.
    shown.clear();
    EXPECT_EQ(second.getText().toUTF8String(shown), "Unknown");

    const std::size_t before = records();
    second.store();  // "Unknown" names no type: kept
    EXPECT_EQ(byte(466), unnamed);
    EXPECT_EQ(records(), before);

    // Typing the name in lower case shows that the look-up ignores case.
    std::string lowered = da_partition_type_name(0x0C);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    first.setText(FXWString(icu::UnicodeString::fromUTF8(lowered)));
    first.store();
    EXPECT_EQ(byte(450), 0x0C);
    EXPECT_EQ(records() - before, 1u);

    specimen.edit = false;
    first.setText(FXWString(icu::UnicodeString::fromUTF8(seven)));
    first.store();
    EXPECT_EQ(byte(450), 0x0C);
    shown.clear();
    EXPECT_EQ(first.getText().toUTF8String(shown), da_partition_type_name(0x0C));
}

// The chooser stores by name, so two types must never share one.
TEST(PartitionTypeNames, AreUniqueIgnoringCase) {
    // The counter is an int because an eight-bit one could not reach 256.
    for (int a = 0; a < 256; ++a) {
        const char* name = da_partition_type_name(static_cast<std::uint8_t>(a));
        if (!name)
            continue;
        std::uint8_t found = 0;
        ASSERT_TRUE(de_partition_type_of(FXWString(icu::UnicodeString::fromUTF8(name)), found));
        // If two types shared a name, the look-up could return only one number for it, and the
        // other type would fail here.
        EXPECT_EQ(found, a) << name;
    }
}

}  // namespace form_field_test

namespace form_field_test {

TEST_F(FormFields, TypeFramesShowTypedBytesByNameAndWriteChoicesAsHex) {
    start();
    entry()->set_byte(host.position, 450, 0x83, false);
    // Allocated on its own because the frame deletes its members with itself. It must go before
    // TearDown drops the view and the application it was made with.
    auto* frame = new full_partition_type(view.get(), app->getRootWindow(), 450, 1);
    frame->show_form();
    std::string shown;
    EXPECT_EQ(text(*frame->byte_field), "083h");
    const std::size_t before = records();

    frame->byte_field->setText(FXWString(u"7"));
    // The message goes to the frame with the byte field as sender, as the toolkit would deliver
    // it. The frame answers by updating the chooser only.
    frame->dispatchMessage(frame->byte_field, fxsel(SEL_CHANGED, de_number::ID_FIELD), nullptr);
    EXPECT_EQ(frame->chooser->getText().toUTF8String(shown), da_partition_type_name(0x07));
    EXPECT_EQ(byte(450), 0x83);  // nothing stored yet
    EXPECT_EQ(records(), before);

    frame->chooser->setText(FXWString(icu::UnicodeString::fromUTF8(da_partition_type_name(0x0C))));
    frame->dispatchMessage(frame->chooser, fxsel(SEL_COMMAND, fx_partition_type::ID_CHOSEN), nullptr);
    // The frame writes a choice as a 0, two lower-case hex digits and an h. Once stored, the
    // field's own format shows the same byte as 0Ch.
    EXPECT_EQ(text(*frame->byte_field), "00ch");
    frame->store();  // both members name the byte: one record
    EXPECT_EQ(byte(450), 0x0C);
    EXPECT_EQ(records() - before, 1u);
    EXPECT_EQ(text(*frame->byte_field), "0Ch");  // shown again from the sector
    delete frame;  // the members go with their frame
}

}  // namespace form_field_test

#include <unicode/ucnv.h>

#include "diskeditor/form_text.h"

namespace form_field_test {

TEST_F(FormFields, NamesAreWrittenThroughTheCodePageAndLongNamesInThreePieces) {
    start();
    UErrorCode status = U_ZERO_ERROR;
    // The names are turned into bytes by the host's converter, so it has to be open before the
    // first store.
    host.converter = ucnv_open("ISO-8859-1", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    FXWindow* root = app->getRootWindow();
    fx_sfn name(view.get(), 64, 0, root);
    name.dispatchMessage(&name, fxsel(SEL_CHANGED, de_number::ID_FIELD), nullptr);
    name.setText(FXWString(u"AB"));
    name.store();
    // A short name is padded with spaces to eight bytes, and the padding is dropped again when it
    // is shown.
    const std::uint8_t expected[8] = {0x41, 0x42, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    EXPECT_EQ(0, std::memcmp(entry()->data() + 64, expected, 8));
    EXPECT_EQ(text(name), "AB");

    struct LfnCase {
        const char16_t* typed;
        std::size_t records;
        int units;  // written before the terminator
    };
    // Thirteen units fill the entry, so no terminator is written. Five units are followed by one
    // zero at index 5 and by 0xFFFF from 6 to 12, so all three pieces change here as well.
    const LfnCase cases[] = {{u"ABCDEFGHIJKLM", 3, 13}, {u"hello", 3, 5}};
    for (const LfnCase& c : cases) {
        // Both cases use the same entry, so the shorter name also has to overwrite what the longer
        // one left.
        fx_lfn part(view.get(), 128, root);
        part.dispatchMessage(&part, fxsel(SEL_CHANGED, de_number::ID_FIELD), nullptr);
        const std::size_t before = records();
        part.setText(FXWString(c.typed));
        part.store();
        EXPECT_EQ(records() - before, c.records);
        std::string typed;
        EXPECT_EQ(text(part), icu::UnicodeString(c.typed).toUTF8String(typed));
        // The 13 units in their three places.
        const std::uint8_t* e = entry()->data() + 128;
        // The units lie in groups of five, six and two. The gaps at 11 to 13 and 26 to 27 hold
        // other parts of the entry and must not be written as text.
        const int places[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (int i = 0; i < 13; ++i) {
            const int unit = e[places[i]] | (e[places[i] + 1] << 8);
            if (i < c.units)
                EXPECT_EQ(unit, c.typed[i]);
            else if (i == c.units)
                EXPECT_EQ(unit, 0);
            else
                EXPECT_EQ(unit, 0xFFFF);
        }
    }
    // A text field that was never changed stores nothing.
    fx_text plain(view.get(), 200, root, 4, 0);
    const std::size_t before = records();
    plain.setText(FXWString(u"zzzz"));
    plain.store();
    EXPECT_EQ(records(), before);
    ucnv_close(host.converter);
    // The fields and the view are still alive at this point, so the pointer is cleared to keep
    // them from reaching a closed converter.
    host.converter = nullptr;
}

}  // namespace form_field_test
