/*
 * Turns accelerator texts, menu labels and key symbols into codes and characters, and compares
 * them with tables of expected values. Label hot keys depend on the current keyboard, a global
 * setting, so that case installs its own and takes it out again. The other conversions are run
 * without installing one.
 */
#include <gtest/gtest.h>

#include "graphics/keyboard.h"
#include "toolkit/keys.h"

namespace keys_test {

namespace {

FXWString W(const char16_t* text) { return FXWString(text); }

TEST(Keys, Accelerators) {
    struct Case {
        const char16_t* text;
        FXHotKey code;
    };
    // Modifiers add up in the upper half: shift 0x1, control 0x4 and alt 0x8, so "ctl-alt" gives
    // 0xC. Letters end up in lower case. A tab ends the text, so one at the start leaves nothing.
    const Case cases[] = {
        {u"Ctrl+S", 0x40073},    {u"Shift+a", 0x10041},     {u"F12", 0xFFC9},
        {u"F1", 0xFFBE},         {u"Alt+F4", 0x8FFC1},      {u"BkSp", 0xFF08},
        {u"Backspace", 0},       {u"Ctrl", 0},              {u"Ctrl+", 0},
        {u"", 0},                {u"\tCtrl+S", 0},          {u"\nx", 0},
        {u"ctl-alt x", 0xC0078}, {u"Ctrl+Shift+F5", 0x5FFC2}, {u"alt-x\tExit", 0x80078},
        {u"Ctrl+Q+", 0x40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(fxparseaccel(W(c.text)), c.code);
    }
}

// Symbols are the character plus 0x1000, so the test sees the keyboard was asked.
class OffsetKeyboard : public GrKeyboard {
public:
    int32_t KeysymForChar(uint32_t character) override { return static_cast<int32_t>(character + 0x1000); }
};

TEST(Keys, HotKeysOfLabels) {
    OffsetKeyboard keyboard;
    GrSetCurrentKeyboard(&keyboard);
    struct Case {
        const char16_t* label;
        FXHotKey code;
        int32_t position;
    };
    // The position is that of the ampersand in the raw label: 2 in "&&&Q", where the first two
    // form a literal one. "&%Percent" has a position but no code, so finding does not imply that a
    // key exists.
    const Case cases[] = {
        {u"&File", 0x80000 | 0x1066, 0},
        {u"Save && Exit", 0, -1},
        {u"&%Percent", 0, 0},
        {u"E&xit", 0x80000 | 0x1078, 1},
        {u"A&&B", 0, -1},
        {u"Trail&", 0, -1},
        {u"Open\t&Ctrl+O", 0, -1},
        {u"&&&Q", 0x80000 | 0x1071, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << FXWString(c.label).length());
        EXPECT_EQ(fxparsehotkey(W(c.label)), c.code);
        EXPECT_EQ(fxfindhotkey(W(c.label)), c.position);
    }
    // The keyboard is a local object, so the global pointer must be cleared before it goes away.
    GrSetCurrentKeyboard(nullptr);
    EXPECT_EQ(fxparsehotkey(W(u"&File")), 0u);  // no keyboard
}

TEST(Keys, CharacterOfAKeySymbol) {
    struct Case {
        uint32_t keysym;
        uint32_t state;
        uint32_t character;
    };
    // Control keeps the low five bits, 'c' 0x63 becoming 3, and it wins over state 0x2000: 'q'
    // with both gives 17. Symbols without a character give 0.
    const Case cases[] = {
        {'c', 0x4, 3},       {'c', 0, 'c'},        {0x7FB5, 0, '5'},      {0xFF51, 0, 0},
        {0xE9, 0, 0xE9},     {0xFF08, 0, 8},       {0xFF0D, 0, 13},       {0xFF1B, 0, 27},
        {0x7F8D, 0, 13},     {0x7FAB, 0, '+'},     {0x7FAE, 0, '.'},      {0x1F, 0, 0},
        {'7', 0x2000, '{'},  {0xDF, 0x2000, '\\'}, {'q', 0x2004, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keysym);
        EXPECT_EQ(fxkeysymtochar(c.keysym, c.state), c.character);
    }
}

}  // namespace

}  // namespace keys_test
