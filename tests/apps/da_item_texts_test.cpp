// The disk items' texts: the shared helpers as one table of cases.
#include <gtest/gtest.h>

#include <string>

#include "front/fs_info.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/da_item_texts.h"
#include "runtime/message_catalogue.h"

namespace da_item_texts_test {

// The toolkit hands UTF-8 out through an out parameter. Wrapping that as a return value lets each
// case be written as one expression, and a failed comparison prints as readable text.
std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Expected texts are looked up by catalogue number, so the cases hold whatever wording the
// catalogue carries.
std::string Message(int number) { return Utf8(FXWString(Processor::message_text(number))); }

TEST(DaItemTexts, TypeTextsLettersAndPercentages) {
    // Registration is process-wide and another test may already have done it, so it is guarded
    // here.
    if (!da_processors_registered()) da_register_processors();
    using namespace disktools;
    const std::string fat16 = Message(580), ntfs = Message(588), fat32 = Message(581);
    const std::string unknown = Message(1685);

    struct Case {
        // Printed on failure, as the table's rows share a single EXPECT.
        const char* what;
        std::string got;
        std::string want;
    };
    // comparedLetters answers through a bool and an out parameter, so it runs ahead of the table.
    // The bool then picks the value to compare: a refused pair reads "(none)", while for two
    // missing letters a true result reads "(text)" and cannot match the empty string wanted.
    FXWString letters;
    const bool e_none = comparedLetters(u'E', 0, letters);
    const std::string e_none_text = Utf8(letters);
    FXWString same;
    const bool d_d = comparedLetters(u'D', u'D', same);
    FXWString none;
    const bool no_letters = comparedLetters(0, 0, none);

    // The percentages cover the edges: 9 of 1000 is 0.9 and gives "<1", a size of 0 must not
    // divide, and 3 of 4 TiB gives 75 only if the sizes are not cut to 32 bits. Type bytes are
    // hexadecimal with a leading 0 only before a letter: 0xBC is "0BCh", 0x83 is "83h".
    const Case cases[] = {
        {"0x07 with NTFS", Utf8(partitionTypeText(0x07, 4)), ntfs},
        {"0x0C with FAT32", Utf8(partitionTypeText(0x0C, 7)), fat32 + " (LBA)"},
        {"0x07 with FAT16",
         Utf8(partitionTypeText(0x07, 6)),
         Utf8(FXWString(Processor::format_message_text(523, fileSystemName(6, 16), partitionTypeNumberText(0x07))))},
        {"0x07's number text", Utf8(partitionTypeNumberText(0x07)), "0x7 (" + Utf8(partitionTypeName(0x07)) + ")"},
        {"unknown 0x7F", Utf8(partitionTypeText(0x7F, 0)), "0x7f (" + unknown + "(7F))"},
        {"index 6 variant 12", Utf8(fileSystemName(6, 12)), Message(579)},
        {"index 9", Utf8(fileSystemName(9, 16)), unknown},
        {"letters E and none", e_none ? e_none_text : "(none)", "E -> -"},
        {"letters D and D", d_d ? Utf8(same) : "(none)", "D"},
        {"no letters", no_letters ? "(text)" : Utf8(none), ""},
        {"texts that differ", Utf8(comparedTexts(FXWString(u"hda1"), FXWString(u"hda2"))), "hda1 -> hda2"},
        {"texts alike", Utf8(comparedTexts(FXWString(u"hda1"), FXWString(u"hda1"))), "hda1"},
        {"no on-disk text", Utf8(comparedTexts(FXWString(), FXWString(u"hda2"))), "hda2"},
        {"free none", Utf8(percentText(0, 1000)), "<1"},
        {"free a little", Utf8(percentText(9, 1000)), "<1"},
        {"size 0", Utf8(percentText(0, 0)), "<1"},
        {"half", Utf8(percentText(500, 1000)), "50"},
        {"64-bit sizes", Utf8(percentText(3ull << 40, 4ull << 40)), "75"},
        {"type 0BCh", Utf8(typeByteText(0xBC)), "0BCh"},
        {"type 5h", Utf8(typeByteText(0x05)), "5h"},
        {"type 83h", Utf8(typeByteText(0x83)), "83h"},
        {"active hidden primary",
         Utf8(holderFlagsText(FXQDaBrowserItem::KIND_PRIMARY, FXQDaBrowserItem::FLAG_ACTIVE | FXQDaBrowserItem::FLAG_HIDDEN)),
         Message(1225) + "," + Message(1223) + "," + Message(1224)},
        {"hidden logical", Utf8(holderFlagsText(FXQDaBrowserItem::KIND_LOGICAL, FXQDaBrowserItem::FLAG_HIDDEN)),
         Message(1224)},
        {"plain logical", Utf8(holderFlagsText(FXQDaBrowserItem::KIND_LOGICAL, 0)), ""},
        {"IDE disk 0, 1, 1", Utf8(interfaceDetailText(0, 1, 1)), "(0) " + Message(1359) + " " + Message(1361)},
        {"IDE disk 2, 0, 0", Utf8(interfaceDetailText(2, 0, 0)), "(2) " + Message(1356) + " " + Message(1354)},
        {"interface 3", Utf8(interfaceName(3)), Message(1343)},
        {"interface 0", Utf8(interfaceName(0)), Message(1686)},
    };
    // EXPECT keeps going after a mismatch, so one run reports every failing case.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // With an empty text, the "index 9" case would also accept a blank result.
    EXPECT_FALSE(unknown.empty());
}

}  // namespace da_item_texts_test
