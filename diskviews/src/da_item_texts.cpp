// The typed texts of the disk items, the browser's display and status
// texts, and the shared text helpers for types, file systems, interfaces
// and labels.
#include "diskviews/da_item_texts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <unicode/unistr.h>

#include "diskaccess/front.h"
#include "diskaccess/fs_types.h"
#include "diskaccess/object_texts.h"
#include "diskaccess/partition_types.h"
#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/da_volume_texts.h"
#include "runtime/message_catalogue.h"
#include "runtime/size_format.h"

namespace {

FXWString item_text_ascii(const std::string& text) { return FXWString(icu::UnicodeString::fromUTF8(text)); }

FXWString item_text_decimal(uint64_t value) { return item_text_ascii(std::to_string(value)); }

FXWString item_text_message(int number) { return FXWString(Processor::message_text(number)); }

FXWString item_text_size(uint64_t bytes, int unit, int digits) {
    // The conversion to double is exact up to 2^53 bytes; larger sizes may be rounded before they
    // are formatted.
    return FXWString(Processor::format_size(static_cast<double>(bytes), unit, digits));
}

// The product of a sector count and a sector size, or the largest value
// when it would not fit: a size text is never a wrapped-around number.
uint64_t item_text_bytes(uint64_t sectors, uint32_t sector_size) {
    // Dividing the limit avoids overflowing in the test itself. With 512-byte sectors the quotient
    // is 2^55 - 1, so 2^55 sectors already give the largest value. The zero test guards the
    // division, and a sector size of 0 then yields 0 bytes.
    if (sector_size != 0 && sectors > UINT64_MAX / sector_size) return UINT64_MAX;
    return sectors * sector_size;
}

// The text of a holder on a disk in an overlay state; 0 for none.
int item_text_state_message(uint32_t state) {
    switch (state) {
    case 66: return Processor::message_number(888);
    case 68: return Processor::message_number(598);
    case 84: return Processor::message_number(1115);
    case 85: return Processor::message_number(514);
    default: return 0;
    }
}

}  // namespace

// ---- shared helpers

namespace disktools {

FXWString partitionTypeName(uint8_t type) {
    Processor::String name;
    DaProcessor::PartitionTypeName(name, type);
    return FXWString(name);
}

// Gives the number in lower-case hex, followed by the type's name in brackets if it has one. The
// longest number, "0xff", fits the buffer with its terminator.
FXWString partitionTypeNumberText(uint8_t type) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(type));
    FXWString text = item_text_ascii(hex);
    const FXWString name = partitionTypeName(type);
    if (!name.isEmpty()) text.append(u" (").append(name).append(u')');
    return text;
}

FXWString partitionTypeText(uint8_t type, int32_t fsIndex) {
    const FXWString name = fileSystemName(fsIndex, 16);
    // When the file system found agrees with the type byte, its name says enough and the number is
    // left out. Only the LBA variants of a type are marked.
    if (da_type_matches_fs(fsIndex, type)) {
        FXWString text = name;
        if (is_lba_partition_type(type)) text.append(u" (LBA)");
        return text;
    }
    if (type == 0xBC) return partitionTypeName(type);
    // Here the two sides disagree. If either index is nonzero, the text shows both the file system
    // name and the type number; if both are 0, there is no file system to name and only the type
    // is shown.
    if (fsIndex != 0 || da_fs_index_for_type(type) != 0)
        return FXWString(Processor::format_message_text(523, name, partitionTypeNumberText(type)));
    return partitionTypeNumberText(type);
}

FXWString fileSystemName(int32_t index, int32_t variant) {
    return FXWString(DaProcessor::FileSystemName(index, variant));
}

FXWString interfaceName(uint32_t code) {
    switch (code) {
    case 1: return item_text_message(1358);
    case 2: return item_text_message(1344);
    case 3: return item_text_message(1343);
    case 4: return item_text_message(1341);
    case 5: return item_text_message(1362);
    case 6: return item_text_message(1350);
    case 7: return item_text_message(1365);
    case 8: return item_text_message(1357);
    // Codes outside 1 to 8, including 0, share one message, so the result does not depend on the
    // library returning a known code.
    default: return item_text_message(1686);
    }
}

FXWString interfaceDetailText(uint32_t controller, uint32_t channel, uint32_t position) {
    FXWString text;
    text.append(u'(').append(item_text_decimal(controller)).append(u") ");
    // Channel and position are treated as yes or no: 0 picks the second message of each pair, and
    // 1 or more picks the first.
    text.append(item_text_message(channel ? Processor::message_number(1359) : Processor::message_number(1356)));
    text.append(u' ');
    text.append(item_text_message(position ? Processor::message_number(1361) : Processor::message_number(1354)));
    return text;
}

FXWString typeByteText(uint8_t type) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%Xh", static_cast<unsigned>(type));
    FXWString text;
    // A number that would start with a letter gets a leading zero, as in assembler notation: 0x07
    // becomes "7h", 0x1F becomes "1Fh" and 0xBC becomes "0BCh".
    if (hex[0] >= 'A' && hex[0] <= 'F') text.append(u'0');
    return text.append(item_text_ascii(hex));
}

FXWString holderFlagsText(uint32_t kind, uint32_t flags) {
    FXWString text;
    // Only primary partitions start with a word for their kind. The later parts add a comma only
    // if something stands before them, so a hidden logical partition has no leading comma.
    if (kind == FXQDaBrowserItem::KIND_PRIMARY) text = item_text_message(1225);
    if (flags & FXQDaBrowserItem::FLAG_ACTIVE) {
        if (!text.isEmpty()) text.append(u',');
        text.append(item_text_message(1223));
    }
    if (flags & FXQDaBrowserItem::FLAG_HIDDEN) {
        if (!text.isEmpty()) text.append(u',');
        text.append(item_text_message(1224));
    }
    return text;
}

FXWString volumeLabelText() {
    char16_t buffer[64];
    const int32_t length = DaProcessor::GetLabelText(buffer, 64);
    // The returned length is clamped before use: a negative one gives an empty label, and one
    // above 64 cannot make the string read past the buffer.
    return FXWString(icu::UnicodeString(buffer, std::clamp<int32_t>(length, 0, 64)));
}

// Percentages are cut off, not rounded: 2 of 3 gives 66. Whatever falls below one percent reads
// "<1", so 1 of 200 does, and so do a part of 0 and a whole of 0, which is caught before the
// division.
FXWString percentText(uint64_t part, uint64_t whole) {
    if (whole == 0) return FXWString(u"<1");
    // Dividing before multiplying, in floating point, means that large byte counts cannot overflow
    // on the way to a percentage.
    const long double share = static_cast<long double>(part) / static_cast<long double>(whole) * 100.0L;
    const uint64_t value = static_cast<uint64_t>(share);
    return value == 0 ? FXWString(u"<1") : item_text_decimal(value);
}

// Returns false only when neither side has a letter. Equal letters appear once; otherwise a dash
// stands for the missing one, so D on disk with nothing pending reads "D -> -".
bool comparedLetters(char16_t onDisk, char16_t pending, FXWString& text) {
    text.remove();
    if (onDisk == 0 && pending == 0) return false;
    if (onDisk == pending) {
        text.append(onDisk);
        return true;
    }
    text.append(onDisk ? onDisk : u'-').append(u" -> ").append(pending ? pending : u'-');
    return true;
}

FXWString comparedTexts(const FXWString& onDisk, const FXWString& pending) {
    // The arrow appears only when there is an old text that differs; a new item with nothing on
    // disk shows its pending text alone.
    if (!onDisk.isEmpty() && onDisk != pending) {
        FXWString text = onDisk;
        return text.append(u" -> ").append(pending);
    }
    return pending;
}

}  // namespace disktools

// ---- the items' typed texts

bool FXQDaComputer::getText(uint32_t type, FXWString& text) const {
    // Clearing first, here and in the other getText methods of the items, keeps a caller's old
    // text from surviving a false return.
    text.remove();
    if (type == 0) text = item_text_message(536);
    else if (type == 1 || type == 2) text = item_text_message(1049);
    else return false;
    return true;
}

bool FXQDaDisk::getText(uint32_t type, FXWString& text) const {
    text.remove();
    switch (type) {
    case 1:
        // The size depends on values that load() supplies, so an unloaded disk reports no text
        // instead of a wrong size.
        if (!isLoaded()) return false;
        text = item_text_size(item_text_bytes(sectorCount(), sectorSize()), sizeUnit(), fractionDigits());
        return true;
    case 2: text = item_text_decimal(number()); return true;
    case 4: text = identText(); return true;
    case 5: text = disktools::interfaceName(interfaceCode()); return true;
    case 6:
        // Controller, channel and position are described only for interfaces 2 and 3, the same two
        // that get "hd" names in linuxNameText().
        if (interfaceCode() != 2 && interfaceCode() != 3) return false;
        text = disktools::interfaceDetailText(controller(), channel(), position());
        return true;
    case 7:
        switch (state()) {
        case 66: text = item_text_message(378); return true;
        case 68: text = item_text_message(599); return true;
        case 84: text = item_text_message(1116); return true;
        case 85: text = item_text_message(515); return true;
        default: return false;
        }
    default: return false;
    }
}

bool FXQDaExtended::getText(uint32_t type, FXWString& text) const {
    text.remove();
    // Types 0, 1 and 2 share one text, the name of the partition type.
    if (type > 2) return false;
    text = disktools::partitionTypeName(static_cast<uint8_t>(partitionType()));
    return true;
}

// The return value and the text are separate answers. False means the holder has no such text,
// while true with an empty text is a valid result, as for the type byte of a free area. The list
// view relies on this: it rewrites a column on true and leaves it alone on false.
bool FXQDaHolder::getText(uint32_t type, FXWString& text) const {
    text.remove();
    const bool partition = kind_ >= KIND_PRIMARY;
    const bool free_known = (flags_ & FLAG_FREE_KNOWN) != 0;
    const uint64_t capacity = item_text_bytes(count_, sectorSize());
    // Free space is capped at the capacity, so the subtractions for used space in cases 11 and 12
    // cannot wrap below zero.
    const uint64_t free_bytes = std::min(item_text_bytes(freeSectors(), sectorSize()), capacity);
    switch (type) {
    case 0:
    case 1:
    case 2: {
        // Without a partition handle the file system text stands in for the type. The nested call
        // ends in case 6, which does not call back.
        if (flags_ & FLAG_NO_HANDLE) return getText(6, text);
        if (flags_ & FLAG_TYPE_WITHHELD) {
            text = item_text_message(1003);
            return true;
        }
        // A disk in one of the four listed states overrides the type text, for partitions and free
        // areas alike.
        if (const int state = item_text_state_message(diskState())) {
            text = item_text_message(state);
            return true;
        }
        const auto byte = static_cast<uint8_t>(partitionType());
        if (partition) text = disktools::partitionTypeText(byte, fsIndex());
        else if (unread_) text = item_text_message(1376);
        else if (kind_ == KIND_FREE_USABLE) text = item_text_message(1659);
        else text = disktools::partitionTypeName(byte);
        return true;
    }
    case 3: text = volumeLabel(); return true;
    case 4:
        if (letter() == 0) return false;
        text.append(letter());
        return true;
    case 5:
        if (partition) text = disktools::typeByteText(static_cast<uint8_t>(partitionType()));
        return true;
    case 6:
        if (!partition) return true;
        // Indexes outside 0 to 8 get a fixed message and are not passed on for a name.
        text = fsIndex() > 8 || fsIndex() < 0 ? item_text_message(1685) : disktools::fileSystemName(fsIndex(), 0);
        return true;
    case 7: text = disktools::holderFlagsText(kind_, flags_); return true;
    case 8: text = item_text_size(capacity, sizeUnit(), fractionDigits()); return true;
    case 9:
        // Cases 9 to 12 depend on the free sector count, so they give no text unless the library
        // reported it as known.
        if (!free_known) return false;
        text = item_text_size(free_bytes, sizeUnit(), fractionDigits());
        return true;
    case 10:
        if (!free_known) return false;
        text = disktools::percentText(free_bytes, capacity);
        return true;
    case 11:
        if (!free_known) return false;
        text = item_text_size(capacity - free_bytes, sizeUnit(), fractionDigits());
        return true;
    case 12:
        if (!free_known) return false;
        text = disktools::percentText(capacity - free_bytes, capacity);
        return true;
    case 13:
        if (partitionNumber() == 0) return false;
        text = item_text_decimal(partitionNumber());
        return true;
    case 14: text = item_text_decimal(first_); return true;
    // The last sector is inclusive: first 2048 with count 1000 gives 3047. A count of 0 shows the
    // first sector itself, not the one before it.
    case 15: text = item_text_decimal(count_ ? first_ + count_ - 1 : first_); return true;
    // View 1, the state on disk, is passed first, so a change reads from old to new. Cases 17, 18
    // and 20 keep the same order.
    case 16: return disktools::comparedLetters(schemeLetter(2, 1), schemeLetter(2, 0), text);
    case 17: return disktools::comparedLetters(schemeLetter(3, 1), schemeLetter(3, 0), text);
    case 18:
        if (!partition) return false;
        text = disktools::comparedTexts(schemeNumber(1), schemeNumber(0));
        return true;
    case 20:
        if (!partition) return false;
        text = disktools::comparedTexts(linuxName(1), linuxName(0));
        return true;
    default: return false;
    }
}

// ---- the browser's display and status texts

FXWString FXQDaBrowser::getText(const FXQBrowserItem* browserItem) {
    FXWString text;
    const auto* item = dynamic_cast<const FXQDaBrowserItem*>(browserItem);
    if (!item) return text;
    const uint32_t kind = item->getKind();
    const auto* holder = dynamic_cast<const FXQDaHolder*>(item);
    // Holders are loaded on first display. The cast is needed because the browser passes const
    // items while load() fills in their cached values.
    if (holder && !holder->isLoaded()) const_cast<FXQDaHolder*>(holder)->load();
    switch (kind) {
    case FXQDaBrowserItem::KIND_COMPUTER: return item_text_message(1049);
    case FXQDaBrowserItem::KIND_DISK:
        if (const auto* disk = dynamic_cast<const FXQDaDisk*>(item)) {
            if (!disk->isLoaded()) const_cast<FXQDaDisk*>(disk)->load();
            return FXWString(Processor::format_message_text(361, disk->number()));
        }
        return text;
    case FXQDaBrowserItem::KIND_DISK_STATE:
    case FXQDaBrowserItem::KIND_DISK_STATE_66:
        if (const auto* disk = dynamic_cast<const FXQDaDisk*>(item)) {
            if (!disk->isLoaded()) const_cast<FXQDaDisk*>(disk)->load();
            FXWString state;
            // The result is not checked: a disk state without a message leaves the state empty,
            // and the text is still formatted with the disk number.
            disk->getText(7, state);
            return FXWString(Processor::format_message_text(1687, disk->number(), state));
        }
        return text;
    case FXQDaBrowserItem::KIND_DISK_VOLUMES: return item_text_message(379);
    case FXQDaBrowserItem::KIND_EXTENDED: item->getText(0, text); return text;
    default: break;
    }
    if (!holder) return text;
    // This check precedes the split by kind, so type 0xBC shows its fixed message and neither
    // label nor volume text.
    if (holder->partitionType() == 0xBC) return item_text_message(16);
    if (kind >= FXQDaBrowserItem::KIND_PRIMARY) {
        text = holder->volumeLabel();
        // A partition without a label is shown by its file system name instead.
        if (text.isEmpty()) holder->getText(6, text);
        // The volume text is added only if the owner can supply one; with another owner, or an
        // empty answer, the label stands alone.
        if (auto* app = dynamic_cast<FXQDaVolumeTexts*>(owner)) {
            const FXWString volume = app->volumeText(holder->identity(), true);
            if (!volume.isEmpty()) text.append(u" (").append(volume).append(u')');
        }
        return text;
    }
    if (!holder->getText(0, text)) text.remove();
    return text;
}

FXWString FXQDaBrowser::getStatusText(const FXQBrowserItem* browserItem) {
    const auto* item = dynamic_cast<const FXQDaBrowserItem*>(browserItem);
    if (!item) return FXWString();
    const uint32_t kind = item->getKind();
    FXWString text, part;
    // This range test relies on the numeric order of the disk kinds, so a kind inserted between
    // its ends would be treated as a disk here.
    if (kind >= FXQDaBrowserItem::KIND_DISK && kind <= FXQDaBrowserItem::KIND_DISK_STATE_66) {
        item->getText(4, text);
        item->getText(1, part);
        return text.append(u' ').append(item_text_message(337)).append(u' ').append(part);
    }
    if (kind == FXQDaBrowserItem::KIND_DISK_VOLUMES) return item_text_message(379);
    auto* holder = dynamic_cast<FXQDaHolder*>(const_cast<FXQDaBrowserItem*>(item));
    // Only partitions and usable free areas get the long status text; the remaining kinds reuse
    // their display text.
    if (!holder || (kind != FXQDaBrowserItem::KIND_FREE_USABLE && kind < FXQDaBrowserItem::KIND_PRIMARY))
        return getText(item);
    // No check is needed first, since load() returns at once for a holder already loaded.
    holder->load();
    holder->getText(0, text);
    // The free space goes in ahead of the capacity and is left out, together with its joining
    // word, when it is not known.
    if (kind >= FXQDaBrowserItem::KIND_PRIMARY && holder->getText(9, part))
        text.append(u' ').append(item_text_message(338)).append(u' ').append(part);
    holder->getText(8, part);
    return text.append(u' ').append(item_text_message(337)).append(u' ').append(part);
}
