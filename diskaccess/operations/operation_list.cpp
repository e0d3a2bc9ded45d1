/*
 * Turns the pending operations of the disk model into a list of displayable records and keeps a
 * cursor with a running work total over it. BuildOperationList steps the model's iterator; for
 * each operation three views are read (before, after and a third one that a merge uses), a name is
 * chosen from their differences, and a catalogue message is filled with their texts. A second pass
 * then scales the work amounts and puts in the number of operations, which is not known earlier.
 * The build, the cursor functions and the text getters share one list, so a record pointer is
 * valid only until the list is cleared.
 */
#include "diskaccess/operation_list.h"

#include "disk/chs.h"
#include "diskaccess/da_param.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "operations/operation_texts.h"
#include "runtime/message_catalogue.h"
#include "runtime/number_format.h"
#include "runtime/size_format.h"

#include <unicode/fmtable.h>

#include <algorithm>
#include <vector>

namespace DaProcessor {

namespace {

// Clears itself at exit.
struct owned_list : OperationList {
    // This clears the_list by name, not the object being destroyed, so the type fits only that
    // single instance.
    ~owned_list() { ClearOperationList(); }
};

owned_list the_list;
// While true, BuildOperationList empties the list first. When false, new records go behind those
// already there, for example lines put in with AddOperation.
bool clear_on_build = true;
// May stay null; a user operation then gets a line with an empty description.
UserOperationDescriber describer = nullptr;

// Takes ownership of the record: ClearOperationList deletes it. Only the links and the count
// change here, while total_work is summed by BuildOperationList once the amounts are scaled.
void append(OperationRecord* r) {
    OperationList& l = the_list;
    r->prev = l.last;
    r->next = nullptr;
    if (l.last)
        l.last->next = r;
    else
        l.first = r;
    l.last = r;
    ++l.count;
}

}  // namespace

OperationList& GetOperationList() { return the_list; }

void SetOperationListClearOnBuild(bool on) { clear_on_build = on; }

void SetUserOperationDescriber(UserOperationDescriber d) { describer = d; }
UserOperationDescriber GetUserOperationDescriber() { return describer; }

// Deletes from the tail towards the head, which leaves l.last null by itself. The cursor has to be
// reset as well, since it would otherwise point at a deleted record.
void ClearOperationList() {
    OperationList& l = the_list;
    while (OperationRecord* r = l.last) {
        // The back link must be read before the record that holds it is deleted.
        l.last = r->prev;
        delete r;
    }
    l.first = l.cursor = nullptr;
    l.cursor_index = 0;
    l.count = 0;
    l.total_work = 0;
    l.done_before = 0;
    l.divisor = 1;
}

// A null cursor stands before the first record, and cursor_index counts from 1 once a record is
// current. done_before is the work of the records ahead of the current one, so the amount of the
// record being left is added. With amounts 5 and 7, the first call gives index 1 and done_before
// 0, the second index 2 and done_before 5. At the end nothing moves, and the result is count + 1.
std::uint32_t NextOperation() {
    OperationList& l = the_list;
    if (l.cursor_index < l.count) {
        if (l.cursor) {
            l.done_before += l.cursor->amount;
            l.cursor = l.cursor->next;
        } else {
            l.done_before = 0;
            l.cursor = l.first;
        }
        ++l.cursor_index;
    }
    return l.cursor_index + 1;
}

// Stops at the first record and does not return to the position before it; SetOperationCursor(0)
// does that.
void PreviousOperation() {
    OperationList& l = the_list;
    if (l.cursor_index > 1 && l.cursor) {
        // Step back first, then subtract: done_before leaves out the current record, so the amount
        // to take off is that of the record arrived at. With amounts 5, 7 and 9, going from the
        // third to the second turns 12 into 5.
        l.cursor = l.cursor->prev;
        l.done_before -= l.cursor->amount;
        --l.cursor_index;
    }
}

// Positions 0 and 1 are set directly, others are reached by stepping so that done_before stays
// right. An index beyond the end is cut to the last record, and on an empty list every index ends
// at 0 with a null cursor.
void SetOperationCursor(std::uint32_t index) {
    OperationList& l = the_list;
    if (index == 0 || index == 1) {
        l.cursor = index == 0 ? nullptr : l.first;
        l.cursor_index = index == 0 || !l.first ? 0 : 1;
        l.done_before = 0;
        return;
    }
    if (index > l.count)
        index = l.count;
    while (l.cursor_index < index)
        NextOperation();
    while (l.cursor_index > index)
        PreviousOperation();
}

std::int32_t CurrentOperationText(Processor::String& out) {
    return OperationText(the_list.cursor, out, 0);
}

std::int32_t CurrentOperationName(Processor::String& out) {
    return OperationText(the_list.cursor, out, 1);
}

std::int32_t CurrentOperationSizeUnit() { return the_list.cursor ? the_list.cursor->size_unit : 0; }

// Returns the length of the text, and 0 for a null record, in which case out keeps its old
// content. A which of 1 selects the name, any other value the full line.
std::int32_t OperationText(const OperationRecord* record, Processor::String& out, int which) {
    if (!record)
        return 0;
    out = which == 1 ? record->name : record->text;
    return out.length();
}

// The amount is stored as given and the record has no name. Scaling by the divisor takes place
// only in a later BuildOperationList that keeps existing records.
void AddOperation(const Processor::String& text, std::uint64_t amount) {
    auto* r = new OperationRecord;
    r->text = text;
    r->amount = amount;
    append(r);
}

// --- names of operations ---------------------------------------------------------------------

namespace {

// One less than the number of cylinders touched: 10 to 10 gives 0. merge_name relies on this when
// it compares the result with last - first.
std::uint32_t span(const OperationView& v) { return v.last_cylinder - v.first_cylinder; }

int pick(bool designated, int yes, int no) { return designated ? yes : no; }

// An edit of one partition: its holder before (view 0) and after (view 1).
int edit_name(const OperationView& a, const OperationView& b) {
    // With equal cylinder sizes the comparison is in whole cylinders, so a change of a few sectors
    // within the same cylinders is no resize. Between different geometries cylinder counts mean
    // nothing, and the byte sizes are compared.
    const bool resized = a.cylinder_size == b.cylinder_size ? span(a) != span(b) : a.size != b.size;
    // On the same disk both ends must change to count as a move. From 10-20 to 12-22 is a move,
    // while 10-20 to 10-30 keeps its start and is only a resize.
    const bool moved = a.disk != b.disk || (a.first_cylinder != b.first_cylinder && a.last_cylinder != b.last_cylinder);
    const bool designated = a.designated;
    if (moved) {
        // Index 0 is tested before the general comparison, which would otherwise catch it as just
        // another changed index.
        if (b.fs_index == 0)
            return Processor::message_number(1147);
        if (b.fs_index != a.fs_index)
            return Processor::message_number(1146);
        return resized ? Processor::message_number(1145) : Processor::message_number(1144);
    }
    // Without a move, index 0 in the after view does not count as a change of file system, and the
    // later tests decide the name.
    if (b.fs_index != 0 && b.fs_index != a.fs_index) {
        if (resized)
            return Processor::message_number(1137);
        return pick(designated, Processor::message_number(1138), Processor::message_number(1136));
    }
    // Here the after view has either index 0 or the old index, so this is a resize that keeps the
    // file system.
    if (b.fs_index != 0 && resized)
        return a.primary == b.primary ? Processor::message_number(1148) : Processor::message_number(1137);
    if (a.primary != b.primary)
        return pick(designated, Processor::message_number(1138), Processor::message_number(1136));
    if (a.block_size == b.block_size)
        return pick(designated, Processor::message_number(1133), Processor::message_number(1132));
    if (a.fs_index >= 4 && a.fs_index <= 7)
        return pick(designated, Processor::message_number(1135), Processor::message_number(1134));
    return pick(designated, Processor::message_number(1131), Processor::message_number(1130));
}

// Two partitions (views 0 and 2) that become one (view 1).
int merge_name(const OperationView& a, const OperationView& b, const OperationView& c) {
    // The range that the two sources cover together, whichever of them comes first on the disk.
    // The tests below are ordered, and the first one that applies gives the name.
    const std::uint32_t first = std::min(a.first_cylinder, c.first_cylinder);
    const std::uint32_t last = std::max(a.last_cylinder, c.last_cylinder);
    if (a.block_size != c.block_size)
        return Processor::message_number(1140);
    // The result must lie on the sources' disk and share at least one end with their joint range.
    // For sources 0-9 and 10-19, a result of 5-12 stops here, while 0-12 passes and is caught by
    // the span test below.
    if (!(a.disk == b.disk && b.disk == c.disk) || (b.first_cylinder != first && b.last_cylinder != last))
        return Processor::message_number(1142);
    if (!(a.fs_index == b.fs_index && b.fs_index == c.fs_index))
        return Processor::message_number(1141);
    // Distance from the end of one source to the start of the other: 0-9 and 10-19 give 1, a
    // shared border cylinder gives 0. The subtraction is unsigned, so for sources overlapping
    // further, such as 0-9 and 5-19, it wraps to a huge value and also fails the limit of 1.
    const std::uint32_t gap = std::max(a.first_cylinder, c.first_cylinder) - std::min(a.last_cylinder, c.last_cylinder);
    if (!(a.cylinder_size == b.cylinder_size && b.cylinder_size == c.cylinder_size) || span(b) != last - first ||
        gap > 1)
        return Processor::message_number(1143);
    // Compared only when both sources agree; if they differ from each other, the result has to
    // differ from one of them anyway.
    if (a.primary == c.primary && b.primary != a.primary)
        return Processor::message_number(1141);
    return Processor::message_number(1139);
}

// A new partition made from another one.
int copy_name(const OperationView& a, const OperationView& b) {
    static const int local[2][2][2] = {
        // [view 0 designated][view 1 designated][view 1 index 0]
        {{Processor::message_number(1149), Processor::message_number(1153)},
         {Processor::message_number(1157), Processor::message_number(1154)}},
        {{Processor::message_number(1159), Processor::message_number(1156)},
         {Processor::message_number(1158), Processor::message_number(1155)}},
    };
    static const int image[2][2][2] = {
        {{Processor::message_number(1177), Processor::message_number(1180)},
         {Processor::message_number(1184), Processor::message_number(1181)}},
        {{Processor::message_number(1186), Processor::message_number(1183)},
         {Processor::message_number(1185), Processor::message_number(1182)}},
    };
    // Both tables use the same index order. A local copy from a view that is not designated to one
    // that is, with file system index 0, reads local[0][1][1], which is 1154.
    const auto& table = a.image_computer ? image : local;
    return table[a.designated][b.designated][b.fs_index == 0];
}

}  // namespace

// Yields 0 for a code without a name, and make_record then leaves the name empty. The views must
// hold the file system indexes as read from the model, because index 0 selects names of its own.
int OperationNameNumber(std::uint32_t code, const OperationView views[3], da_value argument) {
    const OperationView& a = views[0];
    const OperationView& b = views[1];
    const OperationView& c = views[2];
    switch (code) {
    case DA_ACTIVE: return Processor::message_number(1120);
    case DA_RUN_IMAGE_JOB: return Processor::message_number(1124);
    case 12:
    case 13: return Processor::message_number(1160);
    case DA_DELETE_PARTITION: return Processor::message_number(1161);
    case DA_WIPE_DISK: return argument != 0 ? Processor::message_number(1193) : Processor::message_number(1129);
    case DA_COPY_DISK: return a.image_computer ? Processor::message_number(1178) : Processor::message_number(1150);
    case DA_COPY_BOOT_TRACK:
        return a.image_computer ? Processor::message_number(1179) : Processor::message_number(1151);
    case DA_HIDE:
        if (b.hidden == 2)
            return Processor::message_number(1165);
        return b.hidden == 0 ? Processor::message_number(1166) : Processor::message_number(1164);
    case DA_LABEL: return pick(a.designated, Processor::message_number(1169), Processor::message_number(1168));
    case DA_DISK_STATE2: return b.type != 0 ? Processor::message_number(1171) : Processor::message_number(1170);
    case DA_LETTER: return pick(a.designated, Processor::message_number(1173), Processor::message_number(1172));
    case DA_PARTITION_TYPE: return Processor::message_number(1189);
    case DA_WIPE_PARTITION: return a.type != 0 ? Processor::message_number(1194) : Processor::message_number(1195);
    case DA_ENTRY_INDEX: return Processor::message_number(1167);
    case DA_EDIT_FS: return pick(a.designated, Processor::message_number(1163), Processor::message_number(1162));
    case DA_EDIT_PLACEMENT: return Processor::message_number(1190);
    case 96: return Processor::message_number(1125);
    case 98: return Processor::message_number(1126);
    case DA_HOLDER_CLIENT_WORD:
        return pick(a.designated, Processor::message_number(1128), Processor::message_number(1127));
    // The third view is a partition only when two sources are involved, so it separates a merge
    // from an edit of a single partition.
    case DA_EDIT_PARTITION: return c.is_partition ? merge_name(a, b, c) : edit_name(a, b);
    case DA_NEW_PARTITION_KIND:
    case DA_EDIT_INHERIT: return c.is_partition ? Processor::message_number(1152) : copy_name(a, b);
    default: return 0;
    }
}

// --- building the list -------------------------------------------------------------------------

namespace {

// Everything a line shows of one view.
struct view_texts {
    // The part of the view that OperationNameNumber needs; the fields after it serve only the
    // displayed line.
    OperationView v;
    std::uint32_t user_operation = 0;
    std::uint64_t sector_count = 0;
    std::uint32_t fat_count = 0;
    std::uint64_t bytes_per_inode = 0;
    std::uint32_t root_entries = 0;
    Processor::String type_name;
    Processor::String disks;
    Processor::String letter;
    Processor::String fs_name;
    Processor::String label;
    // This and the next two texts are filled by make_record after all three views are read,
    // because the sizes share one unit.
    Processor::String size_text;
    Processor::String block_text;
    Processor::String inode_text;

    bool has_letter() const { return letter != Processor::String(u"-"); }
};

std::uint32_t u32(da_value v) { return static_cast<std::uint32_t>(v); }

// The disk numbers of a holder's name list (handles, ended by 0), or "*".
Processor::String disk_list(Processor::NumberFormat& decimal) {
    Processor::String out;
    // A null list and an empty one both end as "*"; disks numbered 1 and 2 give "1, 2". Each pass
    // selects another disk and the selection is not put back here.
    const auto* handles = reinterpret_cast<const da_value*>(da_get_value(DA_HOLDER_NAMES));
    for (; handles && *handles; ++handles) {
        da_command(DA_DISK, *handles);
        Processor::String number;
        decimal.Format(number, Processor::FormatValue::UInt64(da_get_value(DA_DISK_NUMBER)));
        if (!out.isEmpty())
            out.append(u", ");
        out.append(number);
    }
    return out.isEmpty() ? Processor::String(u"*") : out;
}

void read_view(view_texts& t, int index, std::uint32_t code, Processor::NumberFormat& decimal) {
    // The two flags together choose the view: index 0 sets neither, 1 sets the first, 2 sets both.
    // They must be set before the reads below and stay set on return, so BuildOperationList clears
    // them at the end.
    da_command(DA_VIEW_SECOND_COPY, index >= 1);
    da_command(DA_VIEW_THIRD_COPY, index == 2);
    t.user_operation = u32(da_get_value(DA_QUEUE_USER_OPERATION));
    // A user operation has no disk or partition values to show, so the remaining fields keep their
    // initial values.
    if (code == DA_QUEUE_USER_OPERATION)
        return;
    OperationView& v = t.v;
    v.disk = da_get_value(DA_EDIT_DISK);
    da_command(DA_DISK, v.disk);
    v.image_computer = u32(da_get_value(DA_IMAGE_COMPUTER));
    v.fs_index = static_cast<std::int32_t>(da_get_value(DA_FS_INDEX));
    v.primary = u32(da_get_value(DA_EDIT_PRIMARY));
    const auto heads = u32(da_get_value(DA_HIGHEST_HEAD));
    const auto sectors_per_track = u32(da_get_value(DA_SECTORS_PER_TRACK));
    const std::uint64_t sector_size = da_get_value(DA_SECTOR_SIZE);
    // Bytes in one cylinder. The head value is the highest number, counted from 0, hence the + 1:
    // highest head 254 with 63 sectors of 512 bytes gives 255 * 63 * 512 = 8225280. Widening the
    // first factor makes the whole product 64 bits wide.
    v.cylinder_size = std::uint64_t{heads + 1} * sectors_per_track * sector_size;
    const da_sector first = da_get_value(DA_FIRST_SECTOR);
    t.sector_count = da_get_value(DA_SECTOR_COUNT);
    // A track length of 0 means there is no geometry to convert with, and the cylinders keep their
    // initial values.
    if (sectors_per_track != 0) {
        chs_geometry g;
        g.sectors_per_track = static_cast<std::uint8_t>(sectors_per_track);
        g.highest_head = static_cast<std::uint8_t>(heads);
        // The last sector is inclusive: start 2048 with 100 sectors ends at 2147. An empty holder
        // would end before its start, so its start is used for both.
        const da_sector last = t.sector_count ? first + t.sector_count - 1 : first;
        v.first_cylinder = static_cast<std::uint32_t>(lba_to_chs(first, g).cylinder);
        v.last_cylinder = static_cast<std::uint32_t>(lba_to_chs(last, g).cylinder);
    }
    v.hidden = u32(da_get_value(DA_HIDE));
    v.type = static_cast<std::uint8_t>(da_get_value(DA_PARTITION_TYPE));
    PartitionTypeName(t.type_name, v.type);
    const da_value letter = da_get_value(DA_LETTER);
    t.letter = letter >= 'C' && letter <= 'Z' ? Processor::String(static_cast<char16_t>(letter)) + u":"
                                              : Processor::String(u"-");
    t.fs_name = FileSystemName(v.fs_index, 16);
    LabelText(t.label);
    v.size = static_cast<double>(t.sector_count) * static_cast<double>(sector_size);
    // The model gives the block size in sectors; 8 sectors of 512 bytes become 4096.
    v.block_size = da_get_value(DA_EDIT_BLOCK_SIZE) * sector_size;
    t.fat_count = u32(da_get_value(DA_EDIT_FAT_COUNT));
    t.bytes_per_inode = da_get_value(DA_EDIT_BYTES_PER_INODE);
    t.root_entries = u32(da_get_value(DA_EDIT_ROOT_ENTRIES));
    v.designated = da_get_value(DA_DESIGNATED_DISK) != 0;
    // Set for the third view alone. It later chooses the merge name and the three-view line.
    if (index == 2)
        v.is_partition = da_get_value(DA_IS_PARTITION) != 0;
    // Last: it selects other disks.
    t.disks = disk_list(decimal);
}

bool fs_4_to_7(std::int32_t index) { return index >= 4 && index <= 7; }
bool fs_fat(std::int32_t index) { return index == 6 || index == 7; }
bool fs_ext(std::int32_t index) { return index == 2 || index == 3; }

// View 1 differs from view 0 or from view 2.
template <class T>
bool differs(const T& a, const T& b, const T& c) {
    // False only when all three are equal, since a b that matches both others makes them match
    // each other.
    return !(b == a) || !(b == c);
}

icu::Formattable flag(bool value) { return icu::Formattable(static_cast<std::int32_t>(value ? 1 : 0)); }
icu::Formattable number(std::uint64_t value) { return icu::Formattable(static_cast<std::int32_t>(value)); }
// The lines are shown as mark-up: a text read from the disk (a label, a
// type name) must not open a tag or break the line, so a '<' that could
// start a tag is followed by a blank and line breaks become blanks. The
// pattern's own tags are untouched.
icu::Formattable text(const Processor::String& value) {
    Processor::String safe;
    const std::int32_t n = value.length();
    for (std::int32_t i = 0; i < n; ++i) {
        const char16_t c = value.charAt(i);
        if (c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029) {
            safe.append(u' ');
            continue;
        }
        safe.append(c);
        // "<b" becomes "< b" and "</" becomes "< /", while "<3" and a '<' at the very end stay as
        // they are.
        if (c == u'<' && i + 1 < n) {
            const char16_t next = value.charAt(i + 1);
            if ((next >= u'a' && next <= u'z') || next == u'/') safe.append(u' ');
        }
    }
    return icu::Formattable(safe);
}

Processor::String frame_572(std::uint32_t position, bool lock_ignored, const Processor::String& name) {
    const icu::Formattable args[] = {number(position), text(u"%??"), flag(lock_ignored), text(name)};
    return Processor::format_catalogue_message(Processor::message_number(572, 4), args, 4);
}

Processor::String frame_573(std::uint32_t position, bool lock_ignored, const Processor::String& name,
                            std::uint32_t code, da_value argument, const view_texts* t) {
    const icu::Formattable args[] = {
        number(position), text(u"%??"), flag(lock_ignored), text(name), text(t[0].disks),
        flag(t[0].disks != t[1].disks && t[0].v.image_computer == 0), number(argument),
        flag(code == DA_WIPE_DISK && argument != 0), text(t[1].disks),
    };
    return Processor::format_catalogue_message(Processor::message_number(573, 9), args, 9);
}

Processor::String frame_574(std::uint32_t position, bool lock_ignored, const Processor::String& name,
                            const view_texts* t) {
    const view_texts& a = t[0];
    const view_texts& b = t[1];
    const view_texts& c = t[2];
    const bool all_match = da_type_matches_fs(b.v.fs_index, b.v.type) &&
                           da_type_matches_fs(a.v.fs_index, a.v.type) &&
                           da_type_matches_fs(a.v.fs_index, c.v.type);
    const bool same_index = a.v.fs_index == b.v.fs_index && b.v.fs_index == c.v.fs_index;
    // Values such as the FAT count or the bytes per inode are compared only if all three views
    // have a fitting file system; otherwise a difference would say nothing.
    auto all = [&](bool (*test)(std::int32_t)) { return test(a.v.fs_index) && test(b.v.fs_index) && test(c.v.fs_index); };
    // Disks, letters, file systems, labels and sizes go in as first source, second source, result,
    // that is views 0, 2 and 1. The flags after them tell the message whether a change is to be
    // shown.
    const icu::Formattable args[] = {
        number(position), text(u"%??"), flag(lock_ignored), text(name),
        text(a.disks), text(c.disks), text(b.disks), flag(differs(a.disks, b.disks, c.disks)), number(0),
        text(a.letter), text(c.letter), text(b.letter),
        flag(fs_4_to_7(a.v.fs_index) || a.has_letter() || b.has_letter() || c.has_letter()),
        number(a.v.type), text(a.type_name), flag(!a.type_name.isEmpty()),
        number(a.v.type), text(a.type_name), flag(!a.type_name.isEmpty()),
        number(b.v.type), text(b.type_name), flag(!b.type_name.isEmpty()),
        flag(!all_match && differs(a.v.type, b.v.type, c.v.type)),
        text(a.fs_name), text(c.fs_name), text(b.fs_name), flag(differs(a.fs_name, b.fs_name, c.fs_name)),
        text(a.label), text(c.label), text(b.label), flag(differs(a.label, b.label, c.label)),
        flag(da_label_limit(b.v.fs_index) || da_label_limit(a.v.fs_index) || da_label_limit(c.v.fs_index)),
        text(a.size_text), text(c.size_text), text(b.size_text),
        text(a.block_text), text(c.block_text), text(b.block_text),
        flag(fs_4_to_7(b.v.fs_index)),
        flag(same_index && differs(a.v.block_size, b.v.block_size, c.v.block_size)),
        number(a.fat_count), number(c.fat_count), number(b.fat_count),
        flag(all(fs_fat) && differs(a.fat_count, b.fat_count, c.fat_count)),
        text(a.inode_text), text(c.inode_text), text(b.inode_text),
        flag(all(fs_ext) && differs(a.bytes_per_inode, b.bytes_per_inode, c.bytes_per_inode)),
        number(a.root_entries), number(c.root_entries), number(b.root_entries),
        flag(all([](std::int32_t i) { return i == 6; }) && differs(a.root_entries, b.root_entries, c.root_entries)),
    };
    // Ties the count given to the message call to the array, so an argument added or dropped on
    // one side does not compile.
    static_assert(sizeof args / sizeof args[0] == 52);
    return Processor::format_catalogue_message(Processor::message_number(574, 52), args, 52);
}

Processor::String frame_571(std::uint32_t position, bool lock_ignored, const Processor::String& name,
                            std::uint32_t code, da_value argument, const view_texts* t) {
    const view_texts& a = t[0];
    const view_texts& b = t[1];
    // Block sizes are reported as changed only within one file system index, and only for the
    // indexes listed in blocks_kind, which leaves out 5.
    const bool same_index = a.v.fs_index == b.v.fs_index;
    const std::int32_t i = a.v.fs_index;
    const bool blocks_kind = i == 2 || i == 3 || i == 4 || i == 6 || i == 7;
    // Here the before value comes ahead of the after value, and the third view is not used.
    const icu::Formattable args[] = {
        number(position), text(u"%??"), flag(lock_ignored), text(name),
        text(a.disks), flag(a.disks != b.disks && a.v.image_computer == 0), number(argument),
        flag(code == DA_WIPE_PARTITION), text(b.disks),
        number(a.v.type), text(a.type_name), flag(!a.type_name.isEmpty()),
        number(b.v.type), text(b.type_name), flag(!b.type_name.isEmpty()),
        flag(a.v.type != b.v.type),
        text(a.fs_name), text(b.fs_name), flag(b.v.fs_index != 0 && a.fs_name != b.fs_name),
        text(a.label), text(b.label), flag(a.label != b.label),
        flag(fs_4_to_7(a.v.fs_index) || b.has_letter() || a.has_letter()),
        flag(a.v.type != 0 && (!da_type_matches_fs(b.v.fs_index, b.v.type) ||
                               !da_type_matches_fs(a.v.fs_index, a.v.type))),
        flag(da_label_limit(b.v.fs_index) || da_label_limit(a.v.fs_index)),
        text(a.size_text), text(b.size_text), flag(a.size_text != b.size_text),
        text(a.block_text), text(b.block_text),
        flag(fs_4_to_7(b.v.fs_index)),
        flag(same_index && blocks_kind && a.v.block_size != b.v.block_size),
        number(a.fat_count), number(b.fat_count),
        flag(fs_fat(a.v.fs_index) && fs_fat(b.v.fs_index) && a.fat_count != b.fat_count),
        text(a.inode_text), text(b.inode_text),
        flag(fs_ext(a.v.fs_index) && fs_ext(b.v.fs_index) && a.bytes_per_inode != b.bytes_per_inode),
        number(a.root_entries), number(b.root_entries),
        flag(same_index && a.root_entries != b.root_entries),
        flag(a.v.type != 0),
        text(a.letter), text(b.letter), flag(a.letter != b.letter),
        // A format to index 0 makes no file system: the text says so, not
        // which file system the type would want.
        flag(code == DA_EDIT_FS && b.v.fs_index == 0),
    };
    static_assert(sizeof args / sizeof args[0] == 46);
    return Processor::format_catalogue_message(Processor::message_number(571, 46), args, 46);
}

// One record from the pending operation under the iterator.
OperationRecord* make_record(std::uint32_t position, double& raw_total, Processor::NumberFormat& decimal) {
    // The caller owns the record and hands it to append. The model's iterator must stand on an
    // operation, and the view flags and selected disk are changed on return.
    auto* r = new OperationRecord;
    const auto code = u32(da_get_value(DA_PENDING_CODE));
    const std::uint64_t work = da_get_value(DA_PENDING_WORK);
    const da_value argument = da_get_value(DA_PENDING_ARGUMENT);
    const bool lock_ignored = da_get_value(DA_LOCK_IGNORED) != 0;
    view_texts t[3];
    for (int i = 0; i < 3; ++i)
        read_view(t[i], i, code, decimal);
    r->amount = work;
    // Leaves before raw_total is raised, so user operations do not influence the divisor, although
    // their amounts are still divided by it and counted in total_work.
    if (code == DA_QUEUE_USER_OPERATION) {
        Processor::String description;
        // A describer that reports failure may already have written something, so its output is
        // dropped.
        if (describer && !describer(t[2].user_operation, description))
            description.remove();
        r->text = frame_572(position, false, description);
        return r;
    }
    raw_total += static_cast<double>(work);
    // The unit found so far is passed on from view to view, and only the final one is used for
    // formatting, so the three sizes of a line can be compared directly.
    int unit = 0;
    for (const view_texts& x : t)
        unit = Processor::size_unit_index(x.v.size, unit);
    for (view_texts& x : t) {
        x.size_text = Processor::format_size(x.v.size, unit);
        x.block_text = Processor::format_size(static_cast<double>(x.v.block_size), 1);
        x.inode_text = Processor::format_size(static_cast<double>(x.bytes_per_inode), 0);
    }
    // These copies are taken before index 0 is replaced below. The name depends on the raw index:
    // a moved partition with index 0 gets 1147, which would be lost if the old index had already
    // been filled in.
    const OperationView views[3] = {t[0].v, t[1].v, t[2].v};
    const int name_number = OperationNameNumber(code, views, argument);
    if (name_number)
        r->name = Processor::String(Processor::message_text(name_number));
    // DA_EDIT_FS is not among these codes: its index 0 must reach frame_571, whose last flag tests
    // for it.
    if (code == DA_EDIT_PARTITION || code == DA_NEW_PARTITION_KIND || code == DA_EDIT_INHERIT) {
        // A new file system of index 0 keeps the old one's name and label.
        if (t[1].v.fs_index == 0) {
            t[1].v.fs_index = t[0].v.fs_index;
            t[1].fs_name = t[0].fs_name;
            t[1].label = t[0].label;
        }
    }
    switch (code) {
    case DA_RUN_IMAGE_JOB:
    case 96: r->text = frame_572(position, lock_ignored, r->name); break;
    case DA_WIPE_DISK:
    case DA_COPY_DISK:
    case DA_COPY_BOOT_TRACK:
    case DA_DISK_STATE2:
    case 98: r->text = frame_573(position, lock_ignored, r->name, code, argument, t); break;
    default:
        r->text = t[2].v.is_partition ? frame_574(position, lock_ignored, r->name, t)
                                      : frame_571(position, lock_ignored, r->name, code, argument, t);
        break;
    }
    r->size_unit = unit;
    return r;
}

}  // namespace

// Mode 1 lists the image job view, other modes the pending view; mode 0 also turns
// DA_NO_LOCK_REFRESH off for the time of the build. The list ends with scaled amounts and the
// cursor at cursor_index, cut to the length of the list.
void BuildOperationList(std::uint32_t cursor_index, std::uint8_t mode) {
    if (clear_on_build)
        ClearOperationList();
    // The views select disks; the caller's selection is put back at the end.
    const auto saved_computer = da_get_value(DA_COMPUTER);
    const da_value saved_disk = da_get_value(DA_DISK);
    const da_value saved_holder = da_get_value(DA_PARTITION);
    // Identities survive the rebuild that the pending view may cause; addresses may not.
    const da_value saved_identity = saved_holder ? da_get_value(DA_HOLDER) : 0;
    if (mode == 0) {
        da_command(DA_PUSH_SETTING, DA_NO_LOCK_REFRESH);
        da_command(DA_NO_LOCK_REFRESH, 0);
    }
    const std::uint32_t view_flag = mode == 1 ? DA_IMAGE_JOB_VIEW : DA_VIEW_PENDING_OPERATION;
    da_command(view_flag, 1);
    // The value 0 puts the iterator at the start and 1 moves it on; it reads 0 once no operation
    // is left.
    da_command(DA_PENDING_ITERATOR, 0);
    std::uint32_t count = 0;
    double raw_total = 0;
    std::unique_ptr<Processor::NumberFormat> decimal = Processor::CreateNumberFormat(false);
    while (da_get_value(DA_PENDING_ITERATOR) != 0) {
        ++count;
        append(make_record(count, raw_total, *decimal));
        da_command(DA_PENDING_ITERATOR, 1);
    }
    OperationList& l = the_list;
    l.divisor = 1;
    // Brings the total down to at most about 1000 steps. A raw total of 5000000 gives a divisor of
    // 5001, and a single operation of that size becomes 999. Totals up to 1000 stay unscaled.
    if (raw_total > 1000.0)
        l.divisor = static_cast<std::uint64_t>(raw_total / 1000) + 1;
    l.total_work = 0;
    Processor::String count_text;
    decimal->Format(count_text, Processor::FormatValue::UInt64(count));
    for (OperationRecord* r = l.first; r; r = r->next) {
        r->text.findAndReplace(u"%??", count_text);
        // Division drops the remainder, so a small operation can end at 0. Summing the divided
        // amounts, not dividing the sum, keeps total_work equal to what the cursor adds up in
        // done_before.
        r->amount /= l.divisor;
        l.total_work += r->amount;
    }
    // Commands are not logged while the view flag is on: the selection goes
    // back before it is switched off.
    da_command(DA_VIEW_SECOND_COPY, 0);
    da_command(DA_VIEW_THIRD_COPY, 0);
    // From the widest selection to the narrowest: selecting a disk deselects the holder, so the
    // holder has to come last.
    da_command(DA_COMPUTER, saved_computer);
    da_command(DA_DISK, saved_disk);
    // Identities 0 and 1 do not name a lasting holder, as 0 deselects and 1 is the holder under
    // edit; for 1 the saved address is tried instead.
    if (saved_identity >= 2)
        da_command(DA_HOLDER, saved_identity);
    else if (saved_holder)
        da_command(DA_PARTITION, saved_holder);  // none when a rebuild replaced it
    // Must follow the scaling loop, because stepping the cursor adds the amounts into done_before.
    SetOperationCursor(cursor_index);
    da_command(view_flag, 0);
    if (mode == 0)
        da_command(DA_POP_SETTING, DA_NO_LOCK_REFRESH);
    // Errors left by reading the views or by a selection that no longer exists are dropped, so the
    // caller finds DA_OK.
    da_command(DA_ERROR, DA_OK);
}

}  // namespace DaProcessor
