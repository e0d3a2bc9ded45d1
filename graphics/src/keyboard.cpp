/*
 * Turns scancode bytes into key events with a keysym, text and modifier state. Layouts loaded from
 * a resource say what a key means; the keyboard asks its current layout, joins a dead key with the
 * character after it, and then updates modifiers, locks and the layout choice. An event therefore
 * carries the modifier state from before its own key took effect. Held keys, lock latches, the
 * Shift and Control chord and a pending dead key persist between calls until ForgetKeys clears
 * them. The free functions at the end act on one shared keyboard pointer and tolerate null.
 */
#include "graphics/keyboard.h"

#include <cstring>

#include "runtime/le_bytes.h"
#include "runtime/resources.h"

namespace {

using Processor::Get16;
using Processor::Get32;

// Key entry fields.
constexpr int kKeysym = 0;
constexpr int kChar = 2;
constexpr int kShifted = 4;
constexpr int kFlags = 6;
constexpr int kAltGr = 8;  // keypad: the character with num lock
constexpr int kAltGrShifted = 10;  // keypad: the keysym with num lock
constexpr int kAltGrFlags = 12;

constexpr uint8_t kCapsSwaps = 0x1;
constexpr uint8_t kKeypad = 0x4;

constexpr size_t kHeaderSize = 4;
constexpr size_t kNameBytes = 16;
// The 1792 bytes between the name and this field come to 14 for each of 128 keys.
constexpr size_t kTableCountOffset = 1808;
constexpr size_t kTableOffsetOffset = 1812;
constexpr size_t kTableHeaderSize = 12;

// Keysyms of the modifier and lock keys.
constexpr int32_t kShiftL = 0xFFE1, kShiftR = 0xFFE2, kControlL = 0xFFE3, kControlR = 0xFFE4;
constexpr int32_t kAltL = 0xFFE9, kAltR = 0xFFEA, kCapsLock = 0xFFE5, kNumLock = 0xFF7F;
constexpr int32_t kScrollLock = 0xFF14, kInsert = 0xFF63;

GrKeyboard* g_keyboard = nullptr;

}  // namespace

// ---- layouts

GrSmartKeyLayout::GrSmartKeyLayout(const uint8_t* record, std::vector<DeadKeyTable> tables)
    : tables_(std::move(tables)) {
    // The record is kept raw; Word and Byte decode single fields from it on demand.
    std::memcpy(record_.data(), record, kGrLayoutRecordSize);
    for (size_t i = 0; i < kGrLayoutNameLength; ++i) name_[i] = Get16(record + 2 * i);
    name_[kGrLayoutNameLength] = 0;
}

// The scancode is not checked here and must lie between 0 and 127.
uint16_t GrSmartKeyLayout::Word(int scancode, int offset) const {
    return Get16(record_.data() + kNameBytes + scancode * kGrKeyEntrySize + offset);
}

uint8_t GrSmartKeyLayout::Byte(int scancode, int offset) const {
    return record_[kNameBytes + scancode * kGrKeyEntrySize + offset];
}

// Returns the keysym and, if asked, the character. Modifiers used up in choosing the character are
// removed from the state, so the caller passes a copy. A null character pointer asks for the plain
// keysym and leaves the state untouched.
int32_t GrSmartKeyLayout::Translate(int scancode, int32_t* state, uint16_t* character) const {
    if (scancode < 0 || scancode > 127) return 0;
    int32_t keysym = Word(scancode, kKeysym);
    if (!character) return keysym;
    int32_t s = *state;
    bool shift = s & kGrShiftMask, caps = s & kGrCapsLockMask;
    uint8_t flags = Byte(scancode, kFlags);
    if ((s & kGrNumLockMask) && (flags & kKeypad)) {
        // Shift undoes num lock on the keypad: the plain character and keysym apply, and Shift is
        // dropped from the state as used up.
        if (shift) {
            *state = s & ~kGrShiftMask;
            *character = Word(scancode, kChar);
            return keysym;
        }
        *character = Word(scancode, kAltGr);
        return Word(scancode, kAltGrShifted);
    }
    if (s & kGrAltGrMask) {
        // Caps lock reverses Shift on keys flagged for it, so both together give the unshifted
        // character again. AltGr characters have a flag field of their own.
        bool upper = shift != (caps && (Byte(scancode, kAltGrFlags) & kCapsSwaps));
        uint16_t c = Word(scancode, upper ? kAltGrShifted : kAltGr);
        // Without an AltGr character the caller's value stays as it was and the Alt bits remain,
        // so the key still reads as an Alt combination.
        if (c != 0) {
            *character = c;
            *state = s & ~(kGrAltMask | kGrAltGrMask);
        }
        return keysym;
    }
    bool upper = shift != (caps && (flags & kCapsSwaps));
    *character = Word(scancode, upper ? kShifted : kChar);
    return keysym;
}

int32_t GrSmartKeyLayout::KeysymForChar(uint32_t character) const {
    // Zero marks an empty field, so a search for it would hit some key that has no character
    // there.
    if (character == 0) return 0;
    for (int s = 0; s < 128; ++s) {
        for (int offset : {kChar, kShifted, kAltGr, kAltGrShifted})
            if (Word(s, offset) == character) return Word(s, kKeysym);
    }
    return 0;
}

int GrSmartKeyLayout::FindDeadKey(uint16_t character) const {
    for (size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i].dead == character) return static_cast<int>(i);
    return -1;
}

// Replaces the character only when the table has a pair for it; otherwise it is left for the
// caller to use.
bool GrSmartKeyLayout::Compose(int index, uint16_t* character) const {
    if (index < 0 || static_cast<size_t>(index) >= tables_.size()) return false;
    for (const auto& [base, composed] : tables_[index].pairs) {
        if (base == *character) {
            *character = composed;
            return true;
        }
    }
    return false;
}

// ---- keyboards

void GrKeyboard::LoadLockState() {
    uint8_t leds = GetLeds();
    // Insert has no light, so its bit is not taken from the keyboard and keeps its value.
    state_ &= ~(kGrCapsLockMask | kGrNumLockMask | kGrScrollLockMask);
    if (leds & kGrLedCaps) state_ |= kGrCapsLockMask;
    if (leds & kGrLedNum) state_ |= kGrNumLockMask;
    if (leds & kGrLedScroll) state_ |= kGrScrollLockMask;
    SetLeds(leds & (kGrLedCaps | kGrLedNum | kGrLedScroll));
}

// For when releases may have been missed. Lock bits survive, but their latches are cleared, so the
// next press of a lock key toggles again.
void GrKeyboard::ForgetKeys() {
    std::memset(down_, 0, sizeof down_);
    latched_ = 0;
    state_ &= ~(kGrShiftMask | kGrControlMask | kGrAltMask | kGrAltGrMask);
}

bool GrKeyboard::Open() {
    LoadLockState();
    return true;
}

bool GrSmartKeyboard::Open() { return GrKeyboard::Open() && LoadLayoutFile("keyboard.kbd"); }

bool GrSmartKeyboard::Close() { return true; }

void GrSmartKeyboard::ForgetKeys() {
    GrKeyboard::ForgetKeys();
    chord_ = 0;
    dead_index_ = -1;
    dead_char_ = 0;
}

bool GrSmartKeyboard::LoadLayoutFile(const char* name) {
    i_file* stream = resource_open_hook ? resource_open_hook(name) : nullptr;
    if (!stream) return false;
    // The stream belongs to this function, which deletes it whether loading succeeds or not;
    // LoadLayouts leaves it open.
    bool loaded = LoadLayouts(stream);
    delete stream;
    return loaded;
}

bool GrSmartKeyboard::LoadLayouts(i_file* stream) {
    if (!stream) return false;
    // Read to the end: a short or failed read is a file we cannot trust.
    constexpr size_t kLimit = 16u << 20;
    std::vector<uint8_t> file;
    for (;;) {
        size_t at = file.size(), done = 0;
        file.resize(at + 65536);
        stream->read(file.data() + at, 65536, done);
        // Cuts the buffer back to what was really read. A read of zero bytes ends the loop, and
        // the limit is tested per block, so at most 64 KiB beyond it is ever held.
        file.resize(at + done);
        if (stream->error() != fe_none || file.size() > kLimit) return false;
        if (done == 0) break;
    }
    // Sizes and offsets are 64 bits wide so that sums of 32-bit fields from the file cannot wrap
    // past the checks.
    uint64_t size = file.size();
    if (size <= kHeaderSize + kGrLayoutRecordSize - 1) return false;

    // Everything is checked before anything is kept: a bad file loads no
    // layout at all.
    size_t count = Get16(file.data());
    if (kHeaderSize + count * kGrLayoutRecordSize > size) return false;
    std::vector<std::unique_ptr<GrKeyLayout>> loaded;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = file.data() + kHeaderSize + i * kGrLayoutRecordSize;
        uint32_t tables = Get32(record + kTableCountOffset);
        uint64_t offset = Get32(record + kTableOffsetOffset);
        if (tables > kGrMaxDeadKeyTables) return false;
        std::vector<GrSmartKeyLayout::DeadKeyTable> dead;
        for (uint32_t t = 0; t < tables; ++t) {
            if (offset + kTableHeaderSize > size) return false;
            const uint8_t* table = file.data() + offset;
            uint64_t table_size = Get32(table);
            uint64_t pairs = Get32(table + 8);
            // A pair takes 4 bytes after the 12-byte header, so 10 pairs need a table size of at
            // least 52. A larger size is allowed and the rest is skipped.
            if (table_size < kTableHeaderSize || offset + table_size > size ||
                kTableHeaderSize + 4 * pairs > table_size)
                return false;
            GrSmartKeyLayout::DeadKeyTable entry;
            entry.dead = Get16(table + 4);
            for (uint64_t p = 0; p < pairs; ++p) {
                const uint8_t* pair = table + kTableHeaderSize + 4 * p;
                entry.pairs.emplace_back(Get16(pair), Get16(pair + 2));
            }
            dead.push_back(std::move(entry));
            // A record gives the position of its first table; the others follow it back to back.
            offset += table_size;
        }
        loaded.push_back(std::make_unique<GrSmartKeyLayout>(record, std::move(dead)));
    }
    for (auto& layout : loaded) {
        // The first layout becomes current unless an earlier load chose one. The pointer stays
        // valid when the list grows, because the layouts are held by unique_ptr.
        if (!current_) current_ = layout.get();
        layouts_.push_back(std::move(layout));
    }
    return true;
}

// Searches the layouts in load order, not just the current one, and returns 0 if none has the
// character.
int32_t GrSmartKeyboard::KeysymForChar(uint32_t character) {
    for (const auto& layout : layouts_)
        if (int32_t keysym = layout->KeysymForChar(character)) return keysym;
    return 0;
}

void GrSmartKeyboard::Translate(GrEvent* event, uint8_t byte) {
    if (!current_) return;
    // Bit 7 marks a release: 0x1E presses key 0x1E and 0x9E releases it.
    bool pressed = !(byte & 0x80);
    int scancode = byte & 0x7F;
    // The press went elsewhere (another console, or before we started): a
    // release of it would only undo state that was never set here.
    if (!pressed && !down_[scancode]) {
        event->keysym = 0;
        return;
    }
    // Must come before the key is marked as down, or a first press would look like a repeat.
    event->autorepeat = pressed && down_[scancode];
    down_[scancode] = pressed;

    // The layout strips used modifiers from this copy, so the event sees them removed while the
    // keyboard still knows the keys are held.
    int32_t state = state_;
    uint16_t character = 0;
    int32_t keysym = current_->Translate(scancode, &state, &character);
    event->keysym = keysym;
    event->text_count = 0;
    // Keys without a character, such as Shift, skip this block and leave a dead key pending, so it
    // can still combine with a shifted letter.
    if (character != 0) {
        event->text_count = 1;
        event->text[0] = character;
        auto* layout = dynamic_cast<GrSmartKeyLayout*>(current_);
        // Releases carry text too but neither start nor finish a dead key sequence.
        if (pressed && layout) {
            if (dead_index_ < 0) {
                int index = layout->FindDeadKey(character);
                if (index >= 0) {
                    dead_index_ = index;
                    dead_char_ = character;
                    // The count stays 1 with a zero character until the next key decides the
                    // outcome.
                    event->text[0] = 0;
                }
            } else {
                uint16_t composed = character;
                // With a pending acute accent, a space gives the accent itself, e gives the
                // composed letter if the table has that pair, and a letter without a pair gives
                // the accent followed by the letter.
                if (character == ' ') {
                    event->text[0] = dead_char_;
                } else if (layout->Compose(dead_index_, &composed)) {
                    event->text[0] = composed;
                } else {
                    event->text_count = 2;
                    event->text[0] = dead_char_;
                    event->text[1] = character;
                }
                dead_index_ = -1;
                dead_char_ = 0;
            }
        }
    }
    ModifierKey(keysym, pressed);
    event->zero = 0;
    event->state = state;
    event->window = nullptr;
    event->type = pressed ? kGrKeyPress : kGrKeyRelease;
}

// Updates the state for later keys and watches for Shift and Control pressed together. Shift down
// sets chord 1, Control down makes it 3, and releasing Shift switches the layout and leaves 2.
// Releasing Control then finds bit 1 gone, so one chord switches once.
void GrSmartKeyboard::ModifierKey(int32_t keysym, bool pressed) {
    switch (keysym) {
    case kShiftL:
    case kShiftR:
        if (pressed) {
            state_ |= kGrShiftMask;
            chord_ |= 0x1;
        } else {
            state_ &= ~kGrShiftMask;
            if (chord_ & 0x2) NextLayout();
            chord_ &= ~0x1;
        }
        return;
    case kControlL:
    case kControlR:
        if (pressed) {
            state_ |= kGrControlMask;
            chord_ |= 0x2;
        } else {
            state_ &= ~kGrControlMask;
            if (chord_ & 0x1) NextLayout();
            chord_ &= ~0x2;
        }
        return;
    case kAltL:
        state_ = pressed ? state_ | kGrAltMask : state_ & ~kGrAltMask;
        break;
    case kAltR:
        // Right Alt sets both bits, which is why Translate in the layout removes both when an
        // AltGr character is found.
        state_ = pressed ? state_ | (kGrAltMask | kGrAltGrMask) : state_ & ~(kGrAltMask | kGrAltGrMask);
        break;
    case kCapsLock:
        ToggleLock(kGrCapsLockMask, pressed);
        break;
    case kNumLock:
        ToggleLock(kGrNumLockMask, pressed);
        break;
    case kScrollLock:
        ToggleLock(kGrScrollLockMask, pressed);
        break;
    case kInsert:
        ToggleLock(kGrInsertMask, pressed);
        break;
    default:
        break;
    }
    // Another key, pressed or released, breaks the chord, so Control+Shift with a letter does not
    // switch layouts. The Shift and Control cases return before this line.
    chord_ = 0;
}

void GrSmartKeyboard::ToggleLock(int32_t bit, bool pressed) {
    if (pressed) {
        // The latch makes autorepeat harmless: the first press flips the lock, repeats find the
        // latch set, and the release clears it.
        if (!(latched_ & bit)) {
            state_ ^= bit;
            latched_ |= bit;
        }
    } else {
        latched_ &= ~bit;
    }
    // The lights are rebuilt from the whole state, so changing one lock keeps the others lit.
    uint8_t leds = 0;
    if (state_ & kGrScrollLockMask) leds |= kGrLedScroll;
    if (state_ & kGrNumLockMask) leds |= kGrLedNum;
    if (state_ & kGrCapsLockMask) leds |= kGrLedCaps;
    SetLeds(leds);
}

void GrSmartKeyboard::NextLayout() {
    if (!chord_ || layouts_.empty()) return;
    GrKeyLayout* previous = current_;
    size_t i = 0;
    while (i < layouts_.size() && layouts_[i].get() != current_) ++i;
    // Wraps around: with three layouts, index 2 leads to 0. A single layout leads back to itself,
    // and then no event is sent.
    current_ = layouts_[i + 1 < layouts_.size() ? i + 1 : 0].get();
    if (current_ != previous) {
        GrEvent event{};
        event.type = kGrLayoutChanged;
        event.data = current_->GetName();
        GrSendEvent(&event);
    }
}

// ---- the keyboard in use

GrKeyboard* GrCurrentKeyboard() { return g_keyboard; }
// Stores the pointer without taking ownership; null means that no keyboard is in use.
void GrSetCurrentKeyboard(GrKeyboard* keyboard) { g_keyboard = keyboard; }

bool GrKeyboardHasInput() { return g_keyboard && g_keyboard->HasInput(); }

void GrKeyboardReadInput(GrEvent* event) {
    if (g_keyboard) g_keyboard->ReadInput(event);
}

int32_t GrKeyboardModifierState() { return g_keyboard ? g_keyboard->GetModifierState() : 0; }

void GrKeyboardReset() {
    if (g_keyboard) g_keyboard->Reset();
}

void GrKeyboardForgetKeys() {
    if (g_keyboard) g_keyboard->ForgetKeys();
}

int GrKeyboardLayoutCount(GrKeyboard* keyboard) { return keyboard ? keyboard->LayoutCount() : 0; }
