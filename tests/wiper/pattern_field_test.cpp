// The step editor's hexadecimal field: what typing leaves in it, and the
// bytes its text stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algorithm_pattern_field.h"
#include "quorvel_fixture.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"

namespace pattern_field_test {

using Bytes = std::vector<uint8_t>;

// Gives each test a created application on a 640x480 screen of 32 bits and a shell to parent its
// fields; text goes in through Insert and is read back through Text.
class PatternFieldTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        shell_ = new FXShell(app.get(), 0, 0, 0, 600, 120);
    }
    // The shell was built on the application, so it goes first, while the application is still
    // there.
    void TearDown() override {
        shell_->destroy();
        delete shell_;
        app->destroy();
    }
    // Inserts the text at the cursor as typing or pasting would.
    static void Insert(FXTextField* field, const char16_t* text) {
        // Sent as a message, so the text meets the field's own input check; the message data is
        // not const, hence the cast.
        field->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXTextField::ID_INSERT_STRING),
                               const_cast<char16_t*>(text));
    }
    static std::u16string Text(FXTextField* field) {
        return std::u16string(field->getText().getBuffer(), field->getText().length());
    }
    FXShell* shell_ = nullptr;
};

// An insert is taken or refused whole: "12 " leaves nothing, although it begins with two digits.
TEST_F(PatternFieldTest, TypingKeepsOnlyAsciiHexDigitsUpperCased) {
    const struct {
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {u"abc", u"ABC"},
        {u"09aF", u"09AF"},
        {u"g", u""},
        {u"12 ", u""},
        {u"\u0663", u""},   // a digit of another script
        {u"\uFF21", u""},   // a full-width letter A
        {u"\u00E9", u""},
    };
    // A new field per case, so no text carries over from the one before.
    for (const auto& c : cases) {
        auto* field = new AlgorithmPatternField(shell_, 10);
        Insert(field, c.typed);
        EXPECT_EQ(Text(field), c.shown);
        delete field;
    }
}

TEST_F(PatternFieldTest, ARefusedCharacterLeavesTheTextAsItWas) {
    auto* field = new AlgorithmPatternField(shell_, 10);
    Insert(field, u"a1");
    Insert(field, u"x");
    EXPECT_EQ(Text(field), u"A1");
    // The refusal must not block later input: "f" still lands behind "A1".
    Insert(field, u"f");
    EXPECT_EQ(Text(field), u"A1F");
    delete field;
}

TEST_F(PatternFieldTest, TheLeafMakesThePatternFieldAndReadsItsVariable) {
    FXWString hex;
    WizardPatternField leaf(&hex, FXWString(), 0);
    leaf.createWidget(shell_, nullptr, 0);
    // The cast proves which class the leaf made; unlike the other tests, this one does not delete
    // the field.
    auto* field = dynamic_cast<AlgorithmPatternField*>(leaf.getWidget());
    ASSERT_NE(field, nullptr);
    Insert(field, u"0c");
    EXPECT_TRUE(leaf.readValue(nullptr));
    EXPECT_EQ(hex, FXWString(u"0C"));
}

// Pairs are taken from the left, so "ABC" gives 0xAB, 0x0C and not 0x0A, 0xBC; leading zeros keep
// their byte.
TEST(PatternBytes, PairsOfDigitsAnOddLastOneAloneAndEmptyIsZero) {
    const struct {
        const char16_t* hex;
        Bytes bytes;
    } cases[] = {
        {u"", Bytes{0x00}},
        {u"ABC", Bytes{0xAB, 0x0C}},
        {u"FF", Bytes{0xFF}},
        {u"00AB1234", Bytes{0x00, 0xAB, 0x12, 0x34}},
    };
    for (const auto& c : cases) EXPECT_EQ(wiper_pattern_bytes(FXWString(c.hex)), c.bytes);
}

}  // namespace pattern_field_test
