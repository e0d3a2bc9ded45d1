#pragma once
// The keyboard model: scancodes to key events through the layouts of the
// layout file, with the modifier and lock state and dead-key composition.
// Shift and Ctrl pressed together switch to the next layout.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/event.h"
#include "runtime/file.h"

// Modifier state bits of key and mouse events.
enum : int32_t {
    kGrShiftMask = 0x1,
    kGrCapsLockMask = 0x2,
    kGrControlMask = 0x4,
    kGrAltMask = 0x8,
    kGrAltGrMask = 0x10,  // the right Alt key sets 0x18
    kGrNumLockMask = 0x20,
    kGrScrollLockMask = 0x40,
    kGrInsertMask = 0x400,
};

// Lock-light bits as the console reports and takes them.
enum : uint8_t {
    kGrLedScroll = 1,
    kGrLedNum = 2,
    kGrLedCaps = 4,
};

// Sizes of the layout file.
constexpr size_t kGrLayoutRecordSize = 1816;
constexpr size_t kGrKeyEntrySize = 14;
constexpr size_t kGrLayoutNameLength = 8;
constexpr int kGrMaxDeadKeyTables = 127;

class GrKeyLayout {
public:
    virtual ~GrKeyLayout() = default;
    // Always terminated.
    virtual const char16_t* GetName() const { return u""; }
    // The key's symbol; the character, when asked for, and the state are
    // changed as the layout decides.
    virtual int32_t Translate(int scancode, int32_t* state, uint16_t* character) const {
        (void)scancode;
        (void)state;
        (void)character;
        return 0;
    }
    virtual int32_t KeysymForChar(uint32_t character) const {
        (void)character;
        return 0;
    }
};

// One record of the layout file with its dead-key tables. It keeps its own
// copy, so it outlives the file's contents.
class GrSmartKeyLayout : public GrKeyLayout {
public:
    struct DeadKeyTable {
        uint16_t dead = 0;
        std::vector<std::pair<uint16_t, uint16_t>> pairs;  // base, composed
    };
    GrSmartKeyLayout(const uint8_t* record, std::vector<DeadKeyTable> tables);

    const char16_t* GetName() const override { return name_; }
    int32_t Translate(int scancode, int32_t* state, uint16_t* character) const override;
    int32_t KeysymForChar(uint32_t character) const override;
    // The index of the first dead-key table of that character, or -1.
    virtual int FindDeadKey(uint16_t character) const;
    // Replaces the character by its composition; false when it has none.
    virtual bool Compose(int index, uint16_t* character) const;

private:
    uint16_t Word(int scancode, int offset) const;
    uint8_t Byte(int scancode, int offset) const;

    std::array<uint8_t, kGrLayoutRecordSize> record_;
    char16_t name_[kGrLayoutNameLength + 1];
    std::vector<DeadKeyTable> tables_;
};

class GrKeyboard {
public:
    GrKeyboard() = default;
    virtual ~GrKeyboard() = default;
    GrKeyboard(const GrKeyboard&) = delete;
    GrKeyboard& operator=(const GrKeyboard&) = delete;

    virtual void Translate(GrEvent* event, uint8_t scancode) {
        (void)event;
        (void)scancode;
    }
    virtual int32_t GetModifierState() { return state_; }
    virtual uint8_t GetLeds() { return 0; }
    virtual void SetLeds(uint8_t flags) { (void)flags; }
    virtual bool HasInput() { return false; }
    virtual void ReadInput(GrEvent* event) { (void)event; }
    virtual int32_t KeysymForChar(uint32_t character) { return static_cast<int32_t>(character); }
    // Takes the lock state from the lights and writes it back.
    [[nodiscard]] virtual bool Open();
    virtual bool Close() { return true; }
    virtual void Reset() {}
    // Forgets every key held down and the Shift, Ctrl and Alt bits: while
    // the console is away their releases go to another console. The lock
    // bits stay; they follow the console's own state.
    virtual void ForgetKeys();
    virtual void ModifierKey(int32_t keysym, bool pressed) {
        (void)keysym;
        (void)pressed;
    }
    virtual void ToggleLock(int32_t bit, bool pressed) {
        (void)bit;
        (void)pressed;
    }

    int LayoutCount() const { return static_cast<int>(layouts_.size()); }
    GrKeyLayout* CurrentLayout() const { return current_; }

protected:
    // The lock bits of the state from the console's lights, written back.
    void LoadLockState();

    GrKeyLayout* current_ = nullptr;
    uint8_t down_[128] = {};
    int32_t state_ = 0;
    int32_t latched_ = 0;
    std::vector<std::unique_ptr<GrKeyLayout>> layouts_;
};

class GrSmartKeyboard : public GrKeyboard {
public:
    void Translate(GrEvent* event, uint8_t scancode) override;
    int32_t KeysymForChar(uint32_t character) override;
    // The lock state, then the layouts of "keyboard.kbd".
    [[nodiscard]] bool Open() override;
    bool Close() override;
    void ModifierKey(int32_t keysym, bool pressed) override;
    void ToggleLock(int32_t bit, bool pressed) override;
    // Also drops a Shift+Ctrl chord in progress and a pending dead key.
    void ForgetKeys() override;
    // Through the resource opener; false when it cannot be opened or read.
    [[nodiscard]] virtual bool LoadLayoutFile(const char* name);
    // A short or malformed file loads nothing and gives false.
    [[nodiscard]] virtual bool LoadLayouts(i_file* stream);
    virtual void NextLayout();

protected:
    int32_t chord_ = 0;  // 0x1 shift, 0x2 ctrl, both inside one Shift+Ctrl chord
    uint16_t dead_char_ = 0;
    int dead_index_ = -1;
};

// The keyboard in use, or none.
GrKeyboard* GrCurrentKeyboard();
// For tests: makes a keyboard the one in use without opening it.
void GrSetCurrentKeyboard(GrKeyboard* keyboard);

bool GrKeyboardHasInput();
void GrKeyboardReadInput(GrEvent* event);
int32_t GrKeyboardModifierState();
void GrKeyboardReset();
void GrKeyboardForgetKeys();
int GrKeyboardLayoutCount(GrKeyboard* keyboard);
