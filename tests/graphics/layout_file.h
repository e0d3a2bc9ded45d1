/*
 * Builds keyboard layout files in memory, so that tests can load good ones and spoil single bytes.
 * MakeTestLayout fills a TestLayout, which a test may still change, and BuildLayoutFile turns a
 * list of them into bytes. The file is a 4-byte header that starts with the layout count, then one
 * record of 1816 bytes for each layout, then the dead-key tables of all layouts. The loader under
 * test expects these offsets, so the sizes here must change together with it.
 */
#pragma once
// Builds small layout files for the keyboard tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Linux keycodes used by the tests.
enum TestKey : uint8_t {
    // Codes end at 127 because bit 7 marks a release.
    kKeyEsc = 1, kKeyAcute = 13, kKeyQ = 16, kKeyE = 18, kKeyY = 21, kKeyCtrl = 29, kKeyA = 30,
    kKeyShift = 42, kKeyX = 45, kKeyAlt = 56, kKeySpace = 57, kKeyCaps = 58, kKeyF1 = 59,
    kKeyF2 = 60, kKeyNumLock = 69, kKeyScroll = 70, kKeyKp1 = 79, kKeyRightShift = 54,
    kKeyRightCtrl = 97, kKeyRightAlt = 100, kKeyInsert = 110, kKeyLast = 127,
};

// The fields are in file order, but an entry takes 14 bytes there: a padding byte follows each
// flags byte.
struct TestKeyEntry {
    uint16_t keysym = 0, character = 0, shifted = 0;
    uint8_t flags = 0;
    uint16_t altgr = 0, altgr_shifted = 0;
    uint8_t altgr_flags = 0;
};

struct TestLayout {
    std::u16string name;
    TestKeyEntry keys[128];
    // Each table is a dead character and its pairs of following letter and combined character.
    std::vector<std::pair<uint16_t, std::vector<std::pair<uint16_t, uint16_t>>>> tables;
};

// A layout with letters, a dead acute (grave when shifted), modifiers,
// locks, function keys, one keypad key and a character only key 127 types.
inline TestLayout MakeTestLayout(const std::u16string& name) {
    TestLayout l;
    l.name = name;
    auto letter = [&](int key, char c, uint16_t altgr = 0, uint16_t altgr_shifted = 0) {
        // Lower-case ASCII is 32 above upper case: 'a' is 97, 'A' 65. Flag 1 lets Caps Lock act as
        // Shift; the AltGr side gets it only if it has a shifted character.
        l.keys[key] = {static_cast<uint16_t>(c), static_cast<uint16_t>(c), static_cast<uint16_t>(c - 32), 1,
                       altgr, altgr_shifted, static_cast<uint8_t>(altgr_shifted ? 1 : 0)};
    };
    letter(kKeyA, 'a', 0xE6, 0xC6);
    letter(kKeyQ, 'q', '@', 0);
    letter(kKeyE, 'e');
    letter(kKeyX, 'x');
    letter(kKeyY, 'y');
    l.keys[kKeyEsc] = {0xFF1B, 27, 27, 0, 0, 0, 0};
    // The flags don't mark this key as dead; its two characters are the ones the tables below are
    // listed under.
    l.keys[kKeyAcute] = {0xFE51, 0xB4, 0x60, 0, 0, 0, 0};
    l.keys[kKeySpace] = {0x20, ' ', ' ', 0, 0, 0, 0};
    const std::pair<int, uint16_t> modifiers[] = {
        {kKeyShift, 0xFFE1}, {kKeyRightShift, 0xFFE2}, {kKeyCtrl, 0xFFE3}, {kKeyRightCtrl, 0xFFE4},
        {kKeyAlt, 0xFFE9},   {kKeyRightAlt, 0xFFEA},   {kKeyCaps, 0xFFE5}, {kKeyNumLock, 0xFF7F},
        {kKeyScroll, 0xFF14}, {kKeyInsert, 0xFF63}};
    for (auto [key, sym] : modifiers) l.keys[key].keysym = sym;
    for (int f = 0; f < 10; ++f) l.keys[kKeyF1 + f].keysym = static_cast<uint16_t>(0xFFBE + f);
    // With flag 4 the AltGr fields serve num lock instead: '1' is the character and 0x7FB1 the
    // keysym.
    l.keys[kKeyKp1] = {0x7F9C, 0, '1', 4, '1', 0x7FB1, 0};
    l.keys[kKeyLast] = {0x1234, 0x2603, 0, 0, 0, 0, 0};
    l.tables = {{0xB4, {{'e', 0xE9}, {'a', 0xE1}}}, {0x60, {{'e', 0xE8}}}};
    return l;
}

// Low byte first, whatever the host's order: 0x1234 is stored as 0x34, 0x12. The bytes must
// already exist in the vector.
inline void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

inline std::vector<uint8_t> BuildLayoutFile(const std::vector<TestLayout>& layouts) {
    // The total is worked out first because Put16 and Put32 don't grow the vector. One test layout
    // gives 4 + 1816 + 20 + 16 = 1856 bytes.
    size_t end = 4 + layouts.size() * 1816;
    size_t total = end;
    for (const auto& l : layouts)
        for (const auto& t : l.tables) total += 12 + 4 * t.second.size();
    std::vector<uint8_t> out(total, 0);
    Put16(out, 0, static_cast<uint32_t>(layouts.size()));
    size_t table_at = end;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const TestLayout& l = layouts[i];
        size_t at = 4 + i * 1816;
        // Longer names are cut at eight characters; shorter ones are followed by the zeros already
        // there.
        for (size_t c = 0; c < l.name.size() && c < 8; ++c) Put16(out, at + 2 * c, l.name[c]);
        for (int k = 0; k < 128; ++k) {
            const TestKeyEntry& e = l.keys[k];
            // The 128 entries end at 16 + 128 * 14 = 1808, where the table count follows.
            size_t p = at + 16 + k * 14;
            Put16(out, p, e.keysym);
            Put16(out, p + 2, e.character);
            Put16(out, p + 4, e.shifted);
            out[p + 6] = e.flags;
            Put16(out, p + 8, e.altgr);
            Put16(out, p + 10, e.altgr_shifted);
            out[p + 12] = e.altgr_flags;
        }
        Put32(out, at + 1808, static_cast<uint32_t>(l.tables.size()));
        // Counted from the start of the file. table_at runs on across layouts, so each record
        // points at its own tables.
        Put32(out, at + 1812, static_cast<uint32_t>(table_at));
        for (const auto& [dead, pairs] : l.tables) {
            uint32_t size = static_cast<uint32_t>(12 + 4 * pairs.size());
            Put32(out, table_at, size);
            Put16(out, table_at + 4, dead);
            Put32(out, table_at + 8, static_cast<uint32_t>(pairs.size()));
            for (size_t p = 0; p < pairs.size(); ++p) {
                Put16(out, table_at + 12 + 4 * p, pairs[p].first);
                Put16(out, table_at + 14 + 4 * p, pairs[p].second);
            }
            table_at += size;
        }
    }
    return out;
}
