/*
 * Represents one stretch of a disk, a partition or a free area, as a browser item. The constructor
 * reads whatever object the library has selected and keeps mainly what is needed to find it again:
 * disk, identity, first sector and sector count. Later load() selects the object through
 * makeCurrent() and fills loaded_ with the type, size units, label, letters and names that the
 * text methods show. Selection, view and schemes are state held in the library, so each read
 * depends on the commands sent before it.
 */
#include <cstdint>
#include <string>

#include <unicode/unistr.h>

#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"
#include "diskaccess/table_entry.h"
#include "diskviews/da_browser_item.h"
#include "diskviews/da_item_texts.h"
#include "runtime/size_format.h"

FX_CLASS_RECORD(FXQDaHolder, FXQDaBrowserItem, nullptr, 0)

namespace {

char16_t HolderLetterValue() {
    const da_value letter = da_get_value(DA_LETTER);
    // Zero stands for no letter, and a value outside A to Z becomes zero, so callers can test the
    // result as a flag.
    return letter >= 'A' && letter <= 'Z' ? static_cast<char16_t>(letter) : 0;
}

uint32_t HolderPartitionKind() {
    // The volume test comes first, so BROWSER_PRIMARY is not consulted for a volume.
    if (disktools::BrowserVolumeDisk()) return FXQDaBrowserItem::KIND_VOLUME;
    return da_get_value(disktools::BROWSER_PRIMARY) ? FXQDaBrowserItem::KIND_PRIMARY : FXQDaBrowserItem::KIND_LOGICAL;
}

}  // namespace

FXQDaHolder::FXQDaHolder() = default;

// The object to describe must already be selected in the library, because only the parent is
// passed in. KIND_HOLDER_NEW is a placeholder that both branches below replace.
FXQDaHolder::FXQDaHolder(const FXQDaBrowserItem* parent)
    : FXQDaBrowserItem(KIND_HOLDER_NEW, parent), computer_(da_get_value(DA_COMPUTER)),
      disk_(da_get_value(disktools::BROWSER_HOLDER_DISK)) {
    if (disk_ == 0) disk_ = da_get_value(DA_DISK);
    if (da_get_value(DA_IS_PARTITION)) {
        // Only partitions get an identity here; free areas are found and compared by their first
        // sector instead.
        identity_ = da_get_value(DA_HOLDER);
        kind_ = HolderPartitionKind();
    } else {
        kind_ = da_get_value(disktools::BROWSER_SPACE_USABLE) && da_get_value(DA_DISK_STATE) == 0 ? KIND_FREE_USABLE
                                                                                                 : KIND_FREE;
        unread_ = !da_get_value(DA_IS_FREE_SPACE) && (da_get_value(DA_HOLDER_FLAGS) & DA_HOLDER_UNREAD) != 0;
        // An unread area falls back to KIND_FREE even when the test above found it usable, so code
        // looking for KIND_FREE_USABLE passes it by.
        if (unread_) kind_ = KIND_FREE;
    }
    first_ = da_get_value(DA_FIRST_SECTOR);
    count_ = da_get_value(DA_SECTOR_COUNT);
}

FXQDaHolder::FXQDaHolder(const FXQDaHolder& other)
    : FXQDaBrowserItem(other), computer_(other.computer_), disk_(other.disk_), identity_(other.identity_),
      first_(other.first_), count_(other.count_), unread_(other.unread_), loaded_(other.loaded_) {}

uint32_t FXQDaHolder::relationTo(const FXQDaBrowserItem* other) const {
    return other->getKind() > KIND_EXTENDED && isSameHolder(other) ? RELATION_SAME : RELATION_NONE;
}

bool FXQDaHolder::isSameHolder(const FXQDaBrowserItem* other) const {
    const auto* holder = dynamic_cast<const FXQDaHolder*>(other);
    if (!holder || holder->kind_ != kind_ || holder->disk_ != disk_ || holder->itemWord != itemWord) return false;
    // The kinds are already equal here, so both sides use the same key: the first sector below
    // KIND_PRIMARY, the identity from there up.
    return kind_ < KIND_PRIMARY ? holder->first_ == first_ : holder->identity_ == identity_;
}

FXQBrowserItem* FXQDaHolder::clone() const { return new FXQDaHolder(*this); }

void FXQDaHolder::makeCurrent() const {
    if (kind_ >= KIND_PRIMARY) {
        da_command(DA_HOLDER, identity_);
        return;
    }
    // The disk has to be selected before the sector, since selecting a disk drops the holder that
    // was current.
    da_command(DA_DISK, disk_);
    da_command(DA_HOLDER_AT, first_);
}

char16_t FXQDaHolder::schemeLetter(int scheme, int view) const {
    // Only schemes 2 and 3 are stored, in rows 0 and 1; another scheme gives 0, the same as no
    // letter. A nonzero view reads column 1.
    if (scheme != 2 && scheme != 3) return 0;
    return loaded_.letters[scheme - 2][view ? 1 : 0];
}

void FXQDaHolder::load() {
    if (isLoaded()) return;
    {
        // The frame is given the three settings that this block changes with commands further
        // down.
        disktools::BrowserFrame frame({disktools::BROWSER_VIEW_ON_DISK, DA_NUMBER_SCHEME, DA_LETTER_SCHEME});
        const bool editing = disktools::BrowserEditing();
        // While editing, the selection is left alone, because the values then come from the edit
        // in progress.
        if (!editing) makeCurrent();
        Loaded& l = loaded_;
        const da_value handle = da_get_value(DA_PARTITION);
        l.number = static_cast<uint32_t>(da_get_value(DA_PARTITION_NUMBER));
        l.type = static_cast<uint32_t>(da_get_value(DA_PARTITION_TYPE) & 0xFF);
        l.fsIndex = static_cast<int32_t>(da_get_value(DA_FS_INDEX));
        l.sectorSize = static_cast<uint32_t>(da_get_value(DA_SECTOR_SIZE));
        const double capacity = static_cast<double>(count_ * static_cast<uint64_t>(l.sectorSize));
        l.sizeUnit = Processor::size_unit_index(capacity, 0);
        l.fractionDigits = Processor::size_fraction_digits(capacity, l.sizeUnit, 1000);
        l.letter = HolderLetterValue();
        l.freeSectors = da_get_value(DA_FREE_SECTORS);

        // Only the FLAG_CARRIED bits survive a load; the others are built afresh from the library,
        // so a stale active or hidden bit cannot linger.
        uint32_t flags = flags_ & FLAG_CARRIED;
        if (da_get_value(DA_ACTIVE)) flags |= FLAG_ACTIVE;
        if (da_get_value(disktools::BROWSER_HIDDEN)) flags |= FLAG_HIDDEN;
        if (da_get_value(disktools::BROWSER_FREE_KNOWN)) flags |= FLAG_FREE_KNOWN;
        // The library withholds no listed holder's type: bit 11 stays clear.
        if (handle == 0) flags |= FLAG_NO_HANDLE;
        flags_ = flags;

        if (kind_ >= KIND_PRIMARY || editing) {
            if (editing) {
                first_ = da_get_value(disktools::BROWSER_EDIT_FIRST);
                count_ = da_get_value(disktools::BROWSER_EDIT_COUNT);
            }
            // During an edit even a former free area takes a partition kind here, along with a
            // label and mark.
            kind_ = HolderPartitionKind();
            l.label = disktools::volumeLabelText();
            l.mark = da_get_value(disktools::BROWSER_MARK) ? 1 : 0;
        }
        l.diskState = static_cast<uint32_t>(da_get_value(DA_DISK_STATE));

        if (!editing) {
            // The holder as it stands on disk (view 1) against the state the
            // pending operations leave (view 0).
            da_command(DA_NUMBER_SCHEME, 2);
            da_command(disktools::BROWSER_VIEW_ON_DISK, 1);
            // Selecting the holder's disk drops the holder here: select it again.
            makeCurrent();
            l.schemeNumber[1] = schemeNumberText();
            da_command(disktools::BROWSER_VIEW_ON_DISK, 0);
            makeCurrent();
            l.schemeNumber[0] = schemeNumberText();
            // Both text helpers read BROWSER_SCHEME_NUMBER, so the scheme in force decides which
            // number they get: 2 for the scheme numbers above, 0 for the Linux names below.
            da_command(DA_NUMBER_SCHEME, 0);
            da_command(disktools::BROWSER_VIEW_ON_DISK, 1);
            makeCurrent();
            l.linuxName[1] = linuxNameText();
            da_command(disktools::BROWSER_VIEW_ON_DISK, 0);
            makeCurrent();
            l.linuxName[0] = linuxNameText();
            for (int scheme = 2; scheme <= 3; ++scheme) {
                da_command(DA_LETTER_SCHEME, static_cast<da_value>(scheme));
                da_command(disktools::BROWSER_VIEW_ON_DISK, 1);
                l.letters[scheme - 2][1] = HolderLetterValue();
                da_command(disktools::BROWSER_VIEW_ON_DISK, 0);
                l.letters[scheme - 2][0] = HolderLetterValue();
            }
        }
    }
    // Set last, because flags_ was overwritten during the load.
    flags_ |= FLAG_LOADED;
}

FXWString FXQDaHolder::schemeNumberText() {
    const da_value n = da_get_value(disktools::BROWSER_SCHEME_NUMBER);
    // Both 0 and 0xFFFF count as no number and give an empty text.
    if (n == 0 || n == 0xFFFF) return FXWString();
    std::string text = "d(";
    // Drive numbers are shown relative to 128: drive 129 with partition number 2 gives "d(1)p(2)".
    // The signed cast keeps a drive below 128 from wrapping to a huge value.
    if (da_get_value(disktools::BROWSER_BIOS_KNOWN))
        text += std::to_string(static_cast<int64_t>(da_get_value(disktools::BROWSER_BIOS_DRIVE)) - 128);
    else
        text += "?";
    text += ")p(" + std::to_string(n) + ")";
    return FXWString(icu::UnicodeString::fromUTF8(text));
}

FXWString FXQDaHolder::linuxNameText() {
    const da_value n = da_get_value(disktools::BROWSER_SCHEME_NUMBER);
    if (n == 0 || n == 0xFFFF) return FXWString();
    const da_value iface = da_get_value(disktools::BROWSER_INTERFACE);
    const da_value controller = da_get_value(disktools::BROWSER_CONTROLLER);
    const da_value channel = da_get_value(disktools::BROWSER_CHANNEL);
    const da_value position = da_get_value(disktools::BROWSER_POSITION);
    std::string text;
    // Interfaces 2 and 3 give "hd" names, others "sd?". A drive letter is worked out only for
    // controller 0 with channel and position at most 1, giving a to d: channel 1, position 0 and
    // number 5 make 'a' + 0 + 2, so "hdc5".
    if (iface != 2 && iface != 3)
        text = "sd?";
    else if (controller != 0 || channel > 1 || position > 1)
        text = "hd?";
    else
        text = std::string("hd") + static_cast<char>('a' + position + 2 * channel);
    text += std::to_string(n);
    return FXWString(icu::UnicodeString::fromUTF8(text));
}
