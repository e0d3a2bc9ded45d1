// The dialog kit's look-ups and texts, and write-back refused for a view-only
// host on a loop device opened writable.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/sector.h"
#include "editor_disk.h"
#include "loop_device.h"
#include "runtime/message_catalogue.h"

namespace dialog_kit_test {

using editortest::EditorDisk;

// toUTF8String appends to the string it is given, so a fresh one per call keeps the result to this
// text alone.
std::string kit_utf8(const icu::UnicodeString& text) {
    std::string out;
    return text.toUTF8String(out);
}

TEST_F(EditorDisk, CodePagesAllOpenAndAreFoundByEitherName) {
    const de_string_list& names = de_codepage_names();
    const WideStringList& titles = de_codepage_titles();
    ASSERT_GT(names.count(), 10);
    EXPECT_EQ(names.count(), titles.count());  // matched by index
    EXPECT_EQ(de_open_codepage_count(names.count()), names.count());
    EXPECT_EQ(de_open_codepage_count(0), 0);
    for (const char* name : {"ibm-437", "windows-1252", "ISO-8859-1", "UTF-8", "UTF-16LE"})
        EXPECT_GE(de_codepage_by_name(name), 0) << name;
    // The name comes out of the message catalogue and must be one the list knows. Its index then
    // goes through the titles and back by display name, which holds only while both lists keep the
    // same order.
    const std::int32_t utf16 = de_codepage_by_name(de_catalogue_bytes(1693).c_str());
    ASSERT_GE(utf16, 0);
    EXPECT_EQ(de_codepage_by_display_name(icu::UnicodeString(titles.item(utf16))), utf16);
    EXPECT_EQ(de_codepage_by_display_name(u"no such page"), -1);
    EXPECT_GE(de_codepage_by_name(de_default_codepage_name().c_str()), 0);
    char16_t c = 0;
    // Byte 0x81 is u-umlaut in ibm-437 but a control code in ISO-8859-1, so the character shows
    // that the converter really belongs to the page looked up.
    EXPECT_TRUE(de_byte_to_char(de_converter(de_codepage_by_name("ibm-437")), &c, 0x81));
    EXPECT_EQ(c, u'\u00FC');
}

TEST_F(EditorDisk, TheTitleCarriesTheReadOnlyMarkUnlessEditingIsAllowed) {
    specimen.edit = true;
    // With may_edit() true and a writable disk the mark must be absent; the range runs from 100 to
    // 100 + 50 - 1 = 149.
    const std::string editable = kit_utf8(de_window_caption(true, 2, 100, 50));
    const std::string read_only_disk = kit_utf8(de_window_caption(false, 2, 100, 1));
    specimen.edit = false;
    const std::string view_only = kit_utf8(de_window_caption(true, 2, 100, 50));
    const std::string mark = kit_utf8(icu::UnicodeString(Processor::message_text(1427)));
    EXPECT_EQ(editable.find(mark), std::string::npos) << editable;
    EXPECT_NE(read_only_disk.find(mark), std::string::npos) << read_only_disk;
    EXPECT_NE(view_only.find(mark), std::string::npos) << view_only;
    EXPECT_NE(editable.find("149"), std::string::npos) << editable;   // the last sector of 50
    EXPECT_EQ(read_only_disk.find(" to "), std::string::npos) << read_only_disk;  // one sector
}

TEST_F(EditorDisk, SectorAddressesWithoutGeometryShowQuestionMarks) {
    open(4);
    de_position p;
    p.init(disk, 3, 0);
    icu::UnicodeString text;
    de_format_sector_chs(text, p);
    EXPECT_EQ(kit_utf8(text).find('?'), std::string::npos) << kit_utf8(text);
    // The position stays the same and only the geometry changes, so the question mark can come
    // from nothing else.
    disk->sectors_per_track = 0;
    de_format_sector_chs(text, p);
    EXPECT_NE(kit_utf8(text).find('?'), std::string::npos) << kit_utf8(text);
}

TEST_F(EditorDisk, WriteBackOfAViewOnlyHostLeavesALoopDeviceAlone) {
    const std::string why = wipertest::LoopDevice::unavailable_reason();
    if (!why.empty())
        GTEST_SKIP() << why;
    wipertest::LoopDevice loop(dir.file("wb.img"), 4 << 20);
    ASSERT_TRUE(loop.ok());
    open_path(loop.device());
    // The device itself must accept writes, or the refusals below would prove nothing about the
    // host's answer.
    ASSERT_TRUE(disk->is_writable());
    // Reads the kernel's own counters for the device; index 6 is the number of sectors written,
    // hence the check for at least seven fields.
    const auto stat_of = [&] {
        std::ifstream in("/sys/block/" + loop.device().substr(loop.device().rfind('/') + 1) + "/stat");
        std::vector<std::uint64_t> fields;
        std::uint64_t v = 0;
        while (in >> v)
            fields.push_back(v);
        return fields;
    };
    const std::vector<std::uint64_t> before = stat_of();
    ASSERT_GE(before.size(), 7u);
    specimen.edit = false;
    de_position p;
    p.init(disk, 5, 0);
    de_sector* entry = de_sector_of(p);
    entry->set_byte(p, 0, 0x99, true);
    EXPECT_FALSE(entry->has_changes());
    // Even a modified copy made behind the gate is not written.
    entry->begin_modify();
    entry->modified_bytes()[0] = 0x99;
    EXPECT_FALSE(entry->write_back());
    // TestDisk counts a write before passing it on, so even an attempt the device then failed
    // would show here; the kernel's counter covers writes that go round raw_op.
    EXPECT_EQ(disk->sectors_written, 0u);
    EXPECT_EQ(stat_of()[6], before[6]);
}

}  // namespace dialog_kit_test
