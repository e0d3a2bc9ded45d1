/*
 * Keeps disk sectors in memory for viewing and editing, in a cache shared by the views. A sector
 * is read at the first call of data(), and the first edit makes a second copy, so the bytes as
 * read stay available for comparing and reverting. Edits go through may_edit and begin_modify, and
 * each adds an undo record before it changes the bytes. write_back puts the edited copy on the
 * disk and then drops the buffers, so the next access reads afresh.
 */
#include "diskeditor/sector.h"

#include <cstdio>
#include <cstring>

#include <unicode/uchar.h>

#include "diskaccess/disk.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/undo.h"
#include "runtime/le_bytes.h"

namespace {

constexpr int kSectorDiskOpRead = 2;
constexpr std::uint32_t kDirEntrySize = 32;
constexpr std::uint32_t kDirAttributeOffset = 11;
constexpr std::uint8_t kLongNameAttributes = 0x0F;
constexpr std::uint8_t kVolumeLabelBit = 0x08;

// Puts the value together byte by byte, lowest first, so neither alignment nor the machine's byte
// order matters: 34 12 loads as 0x1234.
template <class Value>
Value LoadLeValue(const std::uint8_t* at) {
    Value v = 0;
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        v = static_cast<Value>(v | (Value(at[i]) << (8 * i)));
    return v;
}

template <class Value>
void StoreLeValue(std::uint8_t* at, Value v) {
    for (std::size_t i = 0; i < sizeof(Value); ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

de_sector::de_sector(stddisk* d, std::uint64_t s) : disk(d), sector(s), size_(d ? d->sector_size : 512) {}

de_sector::~de_sector() { undo_list.clear(); }

// Returns the edited copy if there is one, else the bytes as read. A failed read still leaves a
// zeroed buffer, so the pointer can be used, but readable is then false; the read is not tried
// again until release_buffers.
const std::uint8_t* de_sector::data() {
    if (modified_)
        return modified_.get();
    if (!read_) {
        read_.reset(new std::uint8_t[size_]());
        da_sector done = 0;
        readable = disk && disk->op(kSectorDiskOpRead, sector, read_.get(), 1, &done) && done == 1;
    }
    return read_.get();
}

// The buffer at out needs three characters, two digits and the terminator.
void de_sector::hex_text(char* out, std::uint32_t offset) {
    const std::uint8_t* bytes = data();
    if (!readable || offset >= size_) {
        std::strcpy(out, "??");
        return;
    }
    std::snprintf(out, 3, "%02X", bytes[offset]);
}

bool de_sector::may_edit() {
    // readable means something only after a read was tried, so that comes first.
    data();
    return readable && de_may_write(disk);
}

// Call this only after may_edit has agreed. The character map is dropped because a changed byte
// can move the character boundaries after it.
void de_sector::begin_modify() {
    if (!modified_) {
        const std::uint8_t* bytes = data();
        modified_.reset(new std::uint8_t[size_]);
        std::memcpy(modified_.get(), bytes, size_);
    }
    map_valid_ = false;
}

template <class Value>
void de_sector::set_value(de_position& position, std::uint32_t offset, Value value, bool force) {
    // The sum is made in 64 bits so that a large offset cannot wrap round. In a 512-byte sector a
    // dword fits at 508 but not at 509.
    if (!may_edit() || std::uint64_t(offset) + sizeof(Value) > size_)
        return;
    begin_modify();
    std::uint8_t* at = modified_.get() + offset;
    const Value old = LoadLeValue<Value>(at);
    // Writing the same value again adds no undo step unless force is set.
    if (!force && old == value)
        return;
    undo_list.append(new UndoValue<Value>(position, static_cast<std::int32_t>(offset), old));
    StoreLeValue<Value>(at, value);
}

void de_sector::set_byte(de_position& p, std::uint32_t o, std::uint8_t v, bool f) { set_value(p, o, v, f); }
void de_sector::set_word(de_position& p, std::uint32_t o, std::uint16_t v, bool f) { set_value(p, o, v, f); }
void de_sector::set_dword(de_position& p, std::uint32_t o, std::uint32_t v, bool f) { set_value(p, o, v, f); }
void de_sector::set_qword(de_position& p, std::uint32_t o, std::uint64_t v, bool f) { set_value(p, o, v, f); }

void de_sector::paste(const std::uint8_t* source, std::uint32_t length, de_position& position, std::uint32_t offset,
                      bool force) {
    if (!may_edit() || std::uint64_t(offset) + length > size_)
        return;
    begin_modify();
    std::uint8_t* at = modified_.get() + offset;
    if (!force && (length == 0 || std::memcmp(at, source, length) == 0))
        return;
    // The undo record has to be made while the old bytes are still in place, before the memcpy.
    undo_list.append(new de_undo_paste(position, at, length, static_cast<std::int32_t>(offset)));
    std::memcpy(at, source, length);
}

// Takes back the newest step: first the bytes, then the position. The edited copy remains even
// when no steps are left.
void de_sector::undo(de_position& position) {
    de_list_node* newest = undo_list.last();
    if (!newest)
        return;
    auto* record = static_cast<de_undo*>(newest->element);
    record->restore(*this);
    map_valid_ = false;
    record->restore_position(position);
    if (undo_list.removeNode(newest, 0))
        delete record;
}

void de_sector::discard() {
    modified_.reset();
    undo_list.clear();
    map_valid_ = false;
}

// Puts back the byte as read, without adding an undo step.
void de_sector::revert_byte(std::uint32_t offset) {
    if (modified_ && read_ && offset < size_) {
        modified_[offset] = read_[offset];
        map_valid_ = false;
    }
}

bool de_sector::is_modified(std::uint32_t offset) {
    return readable && read_ && modified_ && offset < size_ && read_[offset] != modified_[offset];
}

bool de_sector::write_back() {
    if (modified_) {
        if (!de_may_write(disk))
            return false;
        // The action object stays in scope until the write is over.
        const de_write_action action(disk, sector, 1);
        if (!action.ok())
            return false;  // the edits stay
        if (!de_write_sectors(disk, sector, modified_.get(), 1)) {
            // The edits stay, so the user can try again or discard them.
            de_write_error_box(de_dialog_owner(), sector);
            return false;
        }
    }
    // Reached after a successful write, or straight away when nothing was edited.
    release_buffers();
    return true;
}

void de_sector::release_buffers() {
    read_.reset();
    modified_.reset();
    char_map_.reset();
    map_valid_ = false;
    undo_list.clear();
    readable = 1;
}

// Marks each byte as 0 where a character starts and 1 where one continues. In UTF-8, the bytes 41
// C3 A9 give 0, 0, 1.
void de_sector::build_char_map(UConverter* converter) {
    const std::uint8_t* bytes = data();
    if (!readable || !converter)
        return;
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &status);
    if (U_FAILURE(status))
        name = nullptr;
    // The map is reused as long as no edit has dropped it and the converter has the same name.
    if (char_map_ && map_valid_ && (!name || map_codepage_ == name))
        return;
    map_codepage_ = name ? name : "";
    map_valid_ = true;
    if (!char_map_)
        char_map_.reset(new std::uint8_t[size_]);
    std::memset(char_map_.get(), 1, size_);
    const char* source = reinterpret_cast<const char*>(bytes);
    const char* end = source + size_;
    while (source < end) {
        char_map_[static_cast<std::size_t>(source - reinterpret_cast<const char*>(bytes))] = 0;
        const char* before = source;
        UErrorCode step = U_ZERO_ERROR;
        ucnv_getNextUChar(converter, &source, end, &step);
        if (source == before)
            ++source;  // never stall on a byte the converter keeps
    }
}

// Gives the character that covers offset, with its first byte and its length in bytes. The result
// is '?' outside the sector or when it is unreadable, and '.' for what cannot be shown in one
// printable 16-bit unit.
char16_t de_sector::char_at(std::uint32_t offset, UConverter* converter, std::uint32_t* start, std::uint32_t* count,
                            bool* first_byte) {
    *start = offset;
    *count = 1;
    *first_byte = true;
    const std::uint8_t* bytes = data();
    if (!readable || offset >= size_)
        return u'?';
    if (!converter)
        return u'.';
    build_char_map(converter);
    std::uint32_t at = offset;
    while (at > 0 && char_map_[at]) {
        *first_byte = false;
        --at;
    }
    *start = at;
    std::uint32_t n = 1;
    while (at + n < size_ && char_map_[at + n])
        ++n;
    *count = n;
    const char* source = reinterpret_cast<const char*>(bytes) + at;
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 c = ucnv_getNextUChar(converter, &source, reinterpret_cast<const char*>(bytes) + size_, &status);
    if (U_FAILURE(status) || !u_isprint(c) || c > 0xFFFF)
        return u'.';
    return static_cast<char16_t>(c);
}

// Reads 16 entries of 32 bytes, so data must cover 512 bytes. The exact test for 0x0F comes first
// because that value also contains the volume label bit: 0x0F gives 1, 0x28 gives 2 and 0x20 gives
// 0.
void de_classify_dir_entries(const std::uint8_t* data, std::array<std::int32_t, 16>& kinds) {
    for (std::uint32_t i = 0; i < kinds.size(); ++i) {
        const std::uint8_t attributes = data[i * kDirEntrySize + kDirAttributeOffset];
        kinds[i] = attributes == kLongNameAttributes ? 1 : (attributes & kVolumeLabelBit) ? 2 : 0;
    }
}

void de_sector::classify_entries() {
    const std::uint8_t* bytes = data();
    if (readable && size_ >= 16 * kDirEntrySize)
        de_classify_dir_entries(bytes, entry_kinds);
}

// ---- the cache

de_sector* de_cache_find(const stddisk* disk, std::uint64_t sector) {
    for (de_list_node* node = de_sector_cache().first(); node; node = node->next) {
        auto* entry = static_cast<de_sector*>(node->element);
        if (entry->disk == disk && entry->sector == sector)
            return entry;
    }
    return nullptr;
}

de_sector* de_cache_find(const de_position& position) { return de_cache_find(position.disk, position.sector); }

// Does not look for an existing entry, so callers search first. The cache holds the new entry
// until de_cache_release deletes it.
de_sector* de_cache_create(const de_position& position, bool counted) {
    auto* entry = new de_sector(position.disk, position.sector);
    if (counted)
        entry->references = 1;
    de_sector_cache().append(entry);
    return entry;
}

void de_cache_release(const de_position& position, bool counted) {
    de_sector* entry = de_cache_find(position);
    if (!entry)
        return;
    // A counted release keeps the entry while other users remain. An uncounted one removes it
    // whatever the count, and edits not yet written go with it.
    if (counted && --entry->references > 0)
        return;
    if (de_sector_cache().removeElement(entry))
        delete entry;
}

// Views look their sector up on every draw and edit: only the lookup that
// creates the entry counts, and the view's move off the sector releases it.
de_sector* de_sector_of(const de_position& position) {
    if (de_sector* entry = de_cache_find(position))
        return entry;
    return de_cache_create(position, true);
}
