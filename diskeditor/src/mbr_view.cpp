// The partition-table view's form: the record in front of the disk
// signature, the signature, the four entries and the boot signature.
#include "diskeditor/mbr_view.h"

#include "diskeditor/switcher.h"
#include "runtime/message_catalogue.h"
#include "widgets/horizontal_frame.h"
#include "widgets/matrix.h"

namespace {

// Byte offsets into the sector. The record runs from 426 to 439, directly in front of the
// four-byte signature at 440, the word at 444 and the table at 446.
constexpr std::int32_t kRecordSector = 426;
constexpr std::int32_t kRecordTypes = 430;
constexpr std::int32_t kRecordByte1 = 434;
constexpr std::int32_t kRecordFlags = 435;
constexpr std::int32_t kRecordByte2 = 436;
constexpr std::int32_t kRecordChecksum = 437;
constexpr std::int32_t kRecordLength = 438;
constexpr std::int32_t kDiskSignature = 440;
constexpr std::int32_t kAfterSignature = 444;
constexpr std::int32_t kFirstEntry = 446;
// Four entries of 16 bytes from 446 end at 510, exactly where the boot signature begins.
constexpr std::int32_t kMbrEntrySize = 16;
constexpr std::int32_t kMbrBootSignature = 510;
// Cells in one entry row: button, type, flag, two groups of three packed fields and two dwords
// make 11. The header row must supply as many, or the columns shift.
constexpr std::int32_t kEntryColumns = 11;
constexpr std::int32_t kCylinderColumns = 5;
constexpr std::int32_t kHeadSectorColumns = 4;
constexpr std::int32_t kDwordFieldColumns = 10;
constexpr std::int32_t kWordFieldColumns = 6;
constexpr std::int32_t kByteFieldColumns = 4;
constexpr std::uint8_t kActiveFlag = 0x80;

FXWString MbrText(int number) { return FXWString(Processor::message_text(number)); }

}  // namespace

fx_de_mbr::fx_de_mbr(FXWindow* parent, de_switcher* switcher) : fx_form_view(parent, switcher) {
    // The address of the member is handed out, not its value, because the check byte is only made
    // further down, after most of the fields that link to it.
    de_form** link = &checksum_field;
    FXMatrix* record = addMatrix(content_, 2);

    addCaption(record, MbrText(1199));
    FXHorizontalFrame* row = addRow(record);
    addField(new fx_dword_field(this, kRecordSector, row, 0, kDwordFieldColumns))->link = link;
    addField(new fx_button(this, row, MbrText(109), switcher, de_switcher::ID_JUMP_426));

    // The types are single bytes at 430 to 433. Only the first row has a caption; the empty ones
    // keep the two-column matrix in step.
    for (std::int32_t i = 0; i < 4; ++i) {
        addCaption(record, i == 0 ? MbrText(831) : FXWString());
        addField(new full_partition_type(this, record, kRecordTypes + i, 1))->set_link(link);
    }
    addHexByte(record, kRecordByte1, MbrText(56), link);

    addCaption(record, MbrText(57));
    row = addRow(record);
    // Separate bits of the one byte at 435, so each box is tied to its bit by mask.
    const struct {
        std::uint8_t mask;
        int text;
    } flags[] = {{0x01, 580}, {0x04, 1048}, {0x40, 581}, {0x80, 1197}};
    for (const auto& flag : flags)
        addFlag(row, kRecordFlags, flag.mask, MbrText(flag.text), link);

    addHexByte(record, kRecordByte2, MbrText(1198), link);

    addCaption(record, MbrText(184));
    row = addRow(record);
    // The stored byte stands next to the one worked out by mbr_check_byte, so both can be
    // compared.
    addField(new fx_hex_byte_field(this, kRecordChecksum, row, 0, kByteFieldColumns));
    addPlainLabel(row, MbrText(1694));
    checksum_field = addField(new fx_static_byte(this, mbr_check_byte, row));

    addCaption(record, MbrText(1546));
    row = addRow(record);
    addField(new fx_word_field(this, kRecordLength, row, 0, kWordFieldColumns))->link = link;
    addPlainLabel(row, MbrText(1694));
    addField(new fx_static_word(this, mbr_check_length, row));

    addHexDword(record, kDiskSignature, MbrText(1099));
    addHexWord(record, kAfterSignature, MbrText(1200));

    FXMatrix* entries = addMatrix(content_, kEntryColumns);
    addGridHeader(entries, FXWString());
    for (int header : {1248, 54, 48, 49, 50, 453, 454, 455, 1441, 1101})
        addGridHeader(entries, MbrText(header));
    for (std::int32_t i = 0; i < 4; ++i) {
        // Entry i starts at 446 + 16 * i, so the third (i = 2) starts at 478.
        const std::int32_t entry = kFirstEntry + kMbrEntrySize * i;
        addField(new fx_button(this, entries, MbrText(109), switcher,
                               de_switcher::ID_FOLLOW_ENTRY_1 + static_cast<std::uint32_t>(i)));
        addField(new full_partition_type(this, entries, entry + 4, 1));
        addFlag(entries, entry, kActiveFlag, FXWString());
        // The packed fields get the offset of a four-byte group: its first byte is the active flag
        // (entry) or the type (entry + 4), and head, sector and cylinder are packed into the three
        // after it.
        for (std::int32_t at : {entry, entry + 4}) {
            addField(new fx_pack_cylinder(this, at, entries, 0, kCylinderColumns));
            addField(new fx_pack_head(this, at, entries, 0, kHeadSectorColumns));
            addField(new fx_pack_sector(this, at, entries, 0, kHeadSectorColumns));
        }
        // The first sector of the partition, then its number of sectors.
        addField(new fx_dword_field(this, entry + 8, entries, 0, kDwordFieldColumns));
        addField(new fx_dword_field(this, entry + 12, entries, 0, kDwordFieldColumns));
    }

    FXMatrix* signature = addMatrix(content_, 2);
    addHexWord(signature, kMbrBootSignature, MbrText(1254));
}

// Picks the first field with a span that sits at kInitialOffset; without one the base class
// chooses.
void fx_de_mbr::focusInitialField() {
    de_form* initial = nullptr;
    for (de_form* field = firstField(); field; field = nextField())
        if (field->span() != 0 && field->offset() == kInitialOffset) {
            initial = field;
            break;
        }
    // Ends the walk on both ways out of the loop, before the focus moves.
    endFields();
    if (!initial) {
        fx_form_view::focusInitialField();
        return;
    }
    focusQuietly(initial);
}
