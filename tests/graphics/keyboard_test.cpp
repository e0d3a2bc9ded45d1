/*
 * Feeds Linux keycodes to a smart keyboard and checks the key events, text, modifier state, lights
 * and layout switches that come out. Layouts are mostly built in memory by layout_file.h and go
 * through the real loader, so the loader's checks are tested as well. A keyboard remembers held
 * keys, locks and a pending dead key between calls, so a test either makes a fresh one for each
 * case or relies on the order of its steps. Layout changes don't come back from Translate's event
 * but reach the global event handler, which the fixture points at a recorder.
 */
#include "graphics/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_file.h"
#include "runtime/memory_file.h"

namespace keyboard_test {

namespace {

// A keyboard whose lights are a variable, loaded from built layout files.
class TestKeyboard : public GrSmartKeyboard {
public:
    uint8_t GetLeds() override { return leds_in; }
    void SetLeds(uint8_t flags) override { leds_set.push_back(flags); }

    bool Load(const std::vector<uint8_t>& bytes) {
        memory_file file(bytes);
        return LoadLayouts(&file);
    }
    // Positive: press of that key; negative: its release.
    std::vector<GrEvent> Type(const std::vector<int>& keys) {
        // Gives one event for each key, even for keys that translate to nothing, so events[i]
        // belongs to keys[i]. Key state is kept between calls.
        std::vector<GrEvent> events;
        for (int k : keys) {
            // Zeroed first, so a key that makes no event reads as keysym 0.
            GrEvent event{};
            // Bit 7 marks a release: -30 becomes 30 | 0x80 = 158.
            Translate(&event, static_cast<uint8_t>(k > 0 ? k : (-k | 0x80)));
            events.push_back(event);
        }
        return events;
    }
    std::u16string Text(const std::vector<int>& keys) {
        std::u16string text;
        for (const GrEvent& e : Type(keys)) {
            if (e.type != kGrKeyPress) continue;
            // A dead key's press has a text count of 1 with a zero in it; such zeros are skipped,
            // so only real characters are collected.
            for (int i = 0; i < e.text_count; ++i)
                if (e.text[i]) text += static_cast<char16_t>(e.text[i]);
        }
        return text;
    }

    uint8_t leds_in = 0;
    std::vector<uint8_t> leds_set;
};

std::vector<GrEvent> g_window_events;
// Copies the event, because the pointer is only known to be good during the call.
void Record(GrEvent* event) { g_window_events.push_back(*event); }

class Keyboard : public testing::Test {
protected:
    void SetUp() override {
        g_window_events.clear();
        GrSetEventHandler(Record);
    }
    // Takes the recorder out again so that later tests don't write to it.
    void TearDown() override { GrSetEventHandler(nullptr); }
};

TEST_F(Keyboard, TypingThroughTheLayout) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::u16string text;
    };
    // The results follow from the flags and tables of MakeTestLayout. Caps Lock and Shift cancel
    // out on a letter. Under Caps Lock, AltGr with Q still gives @ because its AltGr flags are 0.
    // The acute table pairs 'e' but neither 'x' nor 'E', so those two come out after the accent
    // itself.
    const Case cases[] = {
        {"plain letter", {kKeyA, -kKeyA}, u"a"},
        {"shift", {kKeyShift, kKeyA, -kKeyA, -kKeyShift}, u"A"},
        {"right shift", {kKeyRightShift, kKeyA}, u"A"},
        {"caps lock", {kKeyCaps, -kKeyCaps, kKeyA}, u"A"},
        {"caps lock and shift", {kKeyCaps, -kKeyCaps, kKeyShift, kKeyA}, u"a"},
        {"AltGr", {kKeyRightAlt, kKeyA, -kKeyA, -kKeyRightAlt}, u"\u00e6"},
        {"AltGr and shift", {kKeyRightAlt, kKeyShift, kKeyA}, u"\u00c6"},
        {"AltGr under caps lock", {kKeyCaps, -kKeyCaps, kKeyRightAlt, kKeyA}, u"\u00c6"},
        {"AltGr without caps flag", {kKeyCaps, -kKeyCaps, kKeyRightAlt, kKeyQ}, u"@"},
        {"AltGr on a key without AltGr characters", {kKeyRightAlt, kKeyE}, u""},
        {"left Alt is no AltGr", {kKeyAlt, kKeyA}, u"a"},
        {"dead key then letter", {kKeyAcute, -kKeyAcute, kKeyE, -kKeyE}, u"\u00e9"},
        {"dead key then space", {kKeyAcute, -kKeyAcute, kKeySpace}, u"\u00b4"},
        {"dead key then other letter", {kKeyAcute, -kKeyAcute, kKeyX}, u"\u00b4x"},
        {"dead key twice", {kKeyAcute, -kKeyAcute, kKeyAcute}, u"\u00b4\u00b4"},
        {"shifted dead key", {kKeyShift, kKeyAcute, -kKeyAcute, -kKeyShift, kKeyE}, u"\u00e8"},
        {"dead key stays pending over a modifier", {kKeyAcute, -kKeyAcute, kKeyShift, kKeyE}, u"\u00b4E"},
        {"keypad with num lock", {kKeyNumLock, -kKeyNumLock, kKeyKp1}, u"1"},
        {"keypad with num lock and shift", {kKeyNumLock, -kKeyNumLock, kKeyShift, kKeyKp1}, u""},
        {"keypad without num lock", {kKeyKp1}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keyboard for each case, since many cases end with a key held or a lock on.
        TestKeyboard keyboard;
        ASSERT_TRUE(keyboard.Load(BuildLayoutFile({MakeTestLayout(u"t1")})));
        EXPECT_EQ(keyboard.Text(c.keys), c.text);
    }
}

TEST_F(Keyboard, EventWords) {
    TestKeyboard keyboard;
    ASSERT_TRUE(keyboard.Load(BuildLayoutFile({MakeTestLayout(u"t1")})));

    // The second press of Shift has no release before it, which is what makes it an autorepeat.
    // The keyboard lives through the whole test, so later blocks start with the keys and locks
    // this one leaves.
    auto events = keyboard.Type({kKeyShift, kKeyShift, kKeyA, -kKeyA});
    // A modifier's own event carries the state from before its change.
    EXPECT_EQ(events[0].type, kGrKeyPress);
    EXPECT_EQ(events[0].keysym, 0xFFE1);
    EXPECT_EQ(events[0].state, 0);
    EXPECT_EQ(events[0].autorepeat, 0);
    EXPECT_EQ(events[1].autorepeat, 1);
    // The keysym stays that of the unshifted key; Shift shows in the state and in the text.
    EXPECT_EQ(events[2].keysym, 'a');
    EXPECT_EQ(events[2].state, kGrShiftMask);
    EXPECT_EQ(events[2].text_count, 1);
    EXPECT_EQ(events[2].text[0], 'A');
    EXPECT_EQ(events[3].type, kGrKeyRelease);
    EXPECT_EQ(events[3].autorepeat, 0);
    EXPECT_EQ(events[3].window, nullptr);

    // AltGr that gives a character is used up; one that gives none stays
    // for Alt shortcuts.
    events = keyboard.Type({-kKeyShift, kKeyRightAlt, kKeyA, kKeyE});
    EXPECT_EQ(events[2].state, 0);
    EXPECT_EQ(events[3].state, kGrAltMask | kGrAltGrMask);
    // Only the event's state loses the AltGr bits when they are used up; the keyboard still counts
    // the key as held.
    EXPECT_EQ(keyboard.GetModifierState(), kGrAltMask | kGrAltGrMask);

    // The dead key's press says there is text but gives none.
    events = keyboard.Type({-kKeyRightAlt, kKeyAcute, kKeyX});
    EXPECT_EQ(events[1].text_count, 1);
    EXPECT_EQ(events[1].text[0], 0);
    EXPECT_EQ(events[2].text_count, 2);
    EXPECT_EQ(events[2].text[0], 0xB4);
    EXPECT_EQ(events[2].text[1], 'x');

    // Keypad keys under num lock give the num-lock symbol.
    events = keyboard.Type({kKeyNumLock, -kKeyNumLock, kKeyKp1, kKeyShift, kKeyKp1});
    EXPECT_EQ(events[2].keysym, 0x7FB1);
    // Shift undoes num lock here: the key gives its plain symbol again, and Shift, being used up
    // by that, is left out of the event's state.
    EXPECT_EQ(events[4].keysym, 0x7F9C);
    EXPECT_EQ(events[4].state & kGrShiftMask, 0);

    // Keys the layout does not know make no key event.
    events = keyboard.Type({90});
    EXPECT_EQ(events[0].keysym, 0);


    // Nor does the release of a key whose press was not seen, and it
    // changes no state: a Shift let go that was never down here leaves
    // the other Shift held.
    TestKeyboard fresh;
    ASSERT_TRUE(fresh.Load(BuildLayoutFile({MakeTestLayout(u"t1")})));
    events = fresh.Type({-kKeyA, kKeyShift, -kKeyRightShift, kKeyA});
    EXPECT_EQ(events[0].keysym, 0);
    EXPECT_EQ(events[2].keysym, 0);
    // The capital shows that the left Shift still counts as held.
    EXPECT_EQ(events[3].text[0], 'A');
}

// The switch comes at a release, not when the second of the two keys goes down: in "a release
// between" both are held, yet letting A go cancels it. Pressing Ctrl again while Shift stays down
// makes a second switch possible.
TEST_F(Keyboard, ShiftCtrlSwitchesLayout) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int switches;
    };
    const Case cases[] = {
        {"shift, ctrl, ctrl up", {kKeyShift, kKeyCtrl, -kKeyCtrl, -kKeyShift}, 1},
        {"ctrl, shift, shift up", {kKeyCtrl, kKeyShift, -kKeyShift, -kKeyCtrl}, 1},
        {"right keys", {kKeyRightCtrl, kKeyRightShift, -kKeyRightShift, -kKeyRightCtrl}, 1},
        {"held with autorepeat", {kKeyShift, kKeyShift, kKeyCtrl, kKeyCtrl, -kKeyCtrl, -kKeyShift}, 1},
        {"another key between", {kKeyShift, kKeyA, kKeyCtrl, -kKeyCtrl, -kKeyShift}, 0},
        {"a release between", {kKeyA, kKeyShift, kKeyCtrl, -kKeyA, -kKeyCtrl, -kKeyShift}, 0},
        // Its press went elsewhere: nothing happened here.
        {"a release without its press", {kKeyShift, kKeyCtrl, -kKeyA, -kKeyCtrl, -kKeyShift}, 1},
        {"twice", {kKeyShift, kKeyCtrl, -kKeyCtrl, kKeyCtrl, -kKeyCtrl, -kKeyShift}, 2},
        {"shift alone", {kKeyShift, -kKeyShift}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_window_events.clear();
        TestKeyboard keyboard;
        ASSERT_TRUE(keyboard.Load(BuildLayoutFile({MakeTestLayout(u"first"), MakeTestLayout(u"second")})));
        keyboard.Type(c.keys);
        // Must stop on a wrong count, because the first recorded event is read below.
        ASSERT_EQ(static_cast<int>(g_window_events.size()), c.switches);
        // With two layouts an odd number of switches ends on the second, an even number on the
        // first.
        std::u16string expected = c.switches % 2 ? u"second" : u"first";
        EXPECT_EQ(std::u16string(keyboard.CurrentLayout()->GetName()), expected);
        if (c.switches > 0) {
            EXPECT_EQ(g_window_events[0].type, kGrLayoutChanged);
            EXPECT_EQ(std::u16string(g_window_events[0].data), u"second");
        }
    }

    // With one layout nothing changes and nobody is told.
    g_window_events.clear();
    TestKeyboard single;
    ASSERT_TRUE(single.Load(BuildLayoutFile({MakeTestLayout(u"only")})));
    single.Type({kKeyShift, kKeyCtrl, -kKeyCtrl, -kKeyShift});
    EXPECT_TRUE(g_window_events.empty());
    EXPECT_EQ(GrKeyboardLayoutCount(&single), 1);
}

TEST_F(Keyboard, LocksAndLights) {
    TestKeyboard keyboard;
    keyboard.leds_in = kGrLedNum | 0x08;  // a bit that is no light is dropped
    // Naming the base class calls its own Open even if the derived class overrides it. It takes
    // the lock state from the lights and writes back the ones it knows.
    ASSERT_TRUE(keyboard.GrKeyboard::Open());
    EXPECT_EQ(keyboard.GetModifierState(), kGrNumLockMask);
    EXPECT_EQ(keyboard.leds_set, std::vector<uint8_t>{kGrLedNum});
    ASSERT_TRUE(keyboard.Load(BuildLayoutFile({MakeTestLayout(u"t1")})));

    // Each step starts from the state the one before it left. Holding Caps Lock toggles it once
    // however often the press repeats, and its release changes nothing; the next new press turns
    // it off.
    struct Step {
        std::vector<int> keys;
        int32_t locks;  // lock bits of the state afterwards
        uint8_t lights;  // lights last set
    };
    const Step steps[] = {
        {{kKeyCaps, kKeyCaps, kKeyCaps}, kGrNumLockMask | kGrCapsLockMask, kGrLedNum | kGrLedCaps},  // autorepeat
        {{-kKeyCaps}, kGrNumLockMask | kGrCapsLockMask, kGrLedNum | kGrLedCaps},
        {{kKeyCaps, -kKeyCaps}, kGrNumLockMask, kGrLedNum},
        {{kKeyNumLock, -kKeyNumLock}, 0, 0},
        {{kKeyScroll, -kKeyScroll}, kGrScrollLockMask, kGrLedScroll},
        {{kKeyInsert, -kKeyInsert}, kGrScrollLockMask | kGrInsertMask, kGrLedScroll},  // insert has no light
    };
    int32_t lock_bits = kGrCapsLockMask | kGrNumLockMask | kGrScrollLockMask | kGrInsertMask;
    for (const Step& s : steps) {
        keyboard.Type(s.keys);
        EXPECT_EQ(keyboard.GetModifierState() & lock_bits, s.locks);
        // Looks at the last value set, whichever step set it, so a step that sets no lights passes
        // if they are still right.
        EXPECT_EQ(keyboard.leds_set.back(), s.lights);
    }
}

TEST_F(Keyboard, ReverseLookup) {
    TestKeyboard keyboard;
    TestLayout second = MakeTestLayout(u"second");
    // The first layout is current, so finding this character shows that the search goes on to the
    // other layouts.
    second.keys[kKeyY].character = 0x44F;  // a character only the second layout has
    second.keys[kKeyY].keysym = 'y';
    ASSERT_TRUE(keyboard.Load(BuildLayoutFile({MakeTestLayout(u"first"), second})));
    EXPECT_EQ(keyboard.KeysymForChar('a'), 'a');
    EXPECT_EQ(keyboard.KeysymForChar('@'), 'q');        // an AltGr character
    EXPECT_EQ(keyboard.KeysymForChar(0x2603), 0x1234);  // only key 127 has it
    EXPECT_EQ(keyboard.KeysymForChar(0x44F), 'y');
    // A character that no layout has gives 0.
    EXPECT_EQ(keyboard.KeysymForChar(0x5D0), 0);
    // The base class has no layouts to search and gives the character itself.
    GrKeyboard plain;
    EXPECT_EQ(plain.KeysymForChar('k'), 'k');
}

TEST_F(Keyboard, BadLayoutFilesLoadNothing) {
    const std::vector<uint8_t> good = BuildLayoutFile({MakeTestLayout(u"t1")});
    // With one layout the file is a 4-byte count, a record of 1816 bytes and then the dead-key
    // tables, from byte 1820.
    const size_t record = 4, tables = 4 + 1816;
    struct Case {
        const char* name;
        // The cases are lambdas without captures, so they fit a plain function pointer. They can
        // still use record and tables because those are constants.
        void (*change)(std::vector<uint8_t>& file);
    };
    // Each case spoils one thing in a good file of 1856 bytes. The first table is 20 bytes with 2
    // pairs; claiming 9 would need 12 + 4 * 9 = 48. A count of 0x40000000 times 4 wraps to 0 in 32
    // bits, so a size worked out that way would seem to fit.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"shorter than a layout", [](std::vector<uint8_t>& f) { f.resize(1819); }},
        {"more layouts than fit", [](std::vector<uint8_t>& f) { Put16(f, 0, 2); }},
        {"more than 127 dead-key tables", [](std::vector<uint8_t>& f) { Put32(f, record + 1808, 128); }},
        {"table beyond the end", [](std::vector<uint8_t>& f) { Put32(f, record + 1812, 0x7FFFFFF0); }},
        {"table size past the end", [](std::vector<uint8_t>& f) { Put32(f, tables, 0x10000); }},
        {"table size below its header", [](std::vector<uint8_t>& f) { Put32(f, tables, 4); }},
        {"pairs past the table", [](std::vector<uint8_t>& f) { Put32(f, tables + 8, 9); }},
        {"pair count that wraps", [](std::vector<uint8_t>& f) { Put32(f, tables + 8, 0x40000000); }},
        {"cut inside the tables", [](std::vector<uint8_t>& f) { f.resize(f.size() - 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy, so that the changes don't add up.
        std::vector<uint8_t> bad = good;
        c.change(bad);
        TestKeyboard keyboard;
        EXPECT_FALSE(keyboard.Load(bad));
        // A refused file must leave no layout behind, not even one that was read before the bad
        // part.
        EXPECT_EQ(keyboard.LayoutCount(), 0);
        EXPECT_EQ(keyboard.CurrentLayout(), nullptr);
        // Without a layout no key makes an event.
        EXPECT_EQ(keyboard.Type({kKeyA})[0].keysym, 0);
    }
    TestKeyboard keyboard;
    EXPECT_FALSE(keyboard.LoadLayouts(nullptr));
    EXPECT_FALSE(keyboard.LoadLayoutFile("no-such-layout-file.kbd"));

    // No layouts at all is a valid file.
    std::vector<uint8_t> none(1820, 0);
    // The layout count is 0, but the file still has the length of a count and one record.
    EXPECT_TRUE(keyboard.Load(none));
    EXPECT_EQ(keyboard.LayoutCount(), 0);
}

TEST_F(Keyboard, FullLengthNameIsTerminated) {
    TestKeyboard keyboard;
    // Eight characters fill the name field, so the file has no room in it for a terminating zero.
    ASSERT_TRUE(keyboard.Load(BuildLayoutFile({MakeTestLayout(u"eightchr"), MakeTestLayout(u"t2")})));
    EXPECT_EQ(std::u16string(keyboard.CurrentLayout()->GetName()), u"eightchr");
}

// The layout file the build makes from the system's keyboard data.
TEST_F(Keyboard, BuiltLayoutFile) {
    TestKeyboard keyboard;
    ASSERT_TRUE(keyboard.LoadLayoutFile("keyboard.kbd"));
    ASSERT_GE(keyboard.LayoutCount(), 8);
    EXPECT_EQ(std::u16string(keyboard.CurrentLayout()->GetName()), u"us");
    EXPECT_EQ(keyboard.Text({kKeyY, -kKeyY, kKeyShift, kKeyA, -kKeyA, -kKeyShift}), u"yA");
    // Only reaching the layout ends this loop, so the file must hold one with this name; the same
    // goes for "ru" below.
    while (std::u16string(keyboard.CurrentLayout()->GetName()) != u"de")
        keyboard.Type({kKeyShift, kKeyCtrl, -kKeyCtrl, -kKeyShift});
    // Keycodes stand for places on the keyboard, so the key that gives y in the us layout gives z
    // here.
    EXPECT_EQ(keyboard.Text({kKeyY, -kKeyY}), u"z");
    EXPECT_EQ(keyboard.Text({kKeyRightAlt, kKeyQ, -kKeyQ, -kKeyRightAlt}), u"@");
    // German dead acute, then e.
    EXPECT_EQ(keyboard.Text({kKeyAcute, -kKeyAcute, kKeyE, -kKeyE}), u"\u00e9");
    while (std::u16string(keyboard.CurrentLayout()->GetName()) != u"ru")
        keyboard.Type({kKeyShift, kKeyCtrl, -kKeyCtrl, -kKeyShift});
    auto events = keyboard.Type({kKeyQ});
    EXPECT_EQ(events[0].keysym, 'q');  // Ctrl shortcuts keep working
    EXPECT_EQ(events[0].text[0], 0x439);
}

}  // namespace

}  // namespace keyboard_test
