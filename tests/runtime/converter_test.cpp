/*
 * Checks the conversion of text between UTF-16 and byte codings, first through converter objects
 * and then through the file-name and local-text functions. The converter tests pass their input
 * through decode and encode, which size the buffers and watch for writes past the end. Much of the
 * rest fixes what happens at the edges: malformed input, outputs that are too small and unknown
 * code pages. The file-name functions share a converter for the whole process, so one test runs in
 * a process of its own to see it unopened.
 */
#include "runtime/converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file_name_codec.h"

namespace converter_test {

namespace {

using Processor::Converter;

std::u16string decode(Converter& c, const std::string& bytes)
{
    // One unit per byte is enough for the inputs used here; the extra four keep the buffer from
    // being empty for empty input.
    std::vector<char16_t> out(bytes.size() + 4);
    std::int32_t n = c.ToUnicode(out.data(), static_cast<std::int32_t>(out.size()), bytes.data(),
                                 static_cast<std::int32_t>(bytes.size()));
    return std::u16string(out.data(), static_cast<std::size_t>(n));
}

// A negative capacity stands for the converter's own upper bound from BytesForUnits; tests of
// short outputs pass their own.
std::string encode(Converter& c, const std::u16string& text, std::int32_t capacity = -1)
{
    if (capacity < 0)
        capacity = c.BytesForUnits(static_cast<std::int32_t>(text.size()));
    // The four bytes after the capacity are guards. The converter is told only the capacity, so a
    // changed first guard shows an overrun.
    std::string out(static_cast<std::size_t>(capacity) + 4, '\x55');
    std::int32_t n = c.FromUnicode(out.data(), capacity, text.data(), static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(out[static_cast<std::size_t>(capacity)], '\x55') << "wrote past the capacity";
    return out.substr(0, static_cast<std::size_t>(n));
}

// One type serves both directions: bytes is the input when decoding and the expected output when
// encoding.
struct Case {
    int kind;  // 1 UTF-8, -1 byte copy
    std::string bytes;
    std::u16string text;
};

TEST(Converter, DecodesAndEncodesTheProgramsOwnCodings)
{
    // The four-byte sequence stands for U+1F600; keeping 16 bits leaves U+F600, not a surrogate
    // pair.
    const Case decoding[] = {
        {1, "\xC3\xA9", u"\u00E9"},
        {1, "\xE2\x82\xAC", u"\u20AC"},
        {1, "\x80", u"\u0080"},            // stray continuation byte passes through
        {1, "\xF5\xFF", u"\u00F5\u00FF"},  // bytes that never lead a sequence
        {1, "\xF0\x9F\x98\x80", u"\uF600"},  // four bytes cut to 16 bits
        {1, "a\xE2\x82", u"a\u00E2\u0082"},  // cut off by the end: byte by byte
        {-1, "\xE9z", u"\u00E9z"},
    };
    for (const Case& c : decoding) {
        SCOPED_TRACE(c.bytes);
        auto conv = c.kind == 1 ? Processor::CreateConverter(1) : Processor::CreateFastConverter();
        EXPECT_EQ(decode(*conv, c.bytes), c.text);
        // The old content shows that ToString replaces the string and does not append to it.
        icu::UnicodeString s(u"old");
        conv->ToString(s, c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length())), c.text);
    }

    // These have a table of their own since not all can be reversed: the byte copy keeps the low
    // byte of U+20AC, and 0xAC would decode to U+00AC.
    const Case encoding[] = {
        {1, "\xE2\x82\xAC", u"\u20AC"},
        {1, "\xC3\xA9", u"\u00E9"},
        {1, "A\xED\xA0\xBD", u"A\xD83D"},  // a surrogate on its own
        {-1, "\xAC", u"\u20AC"},
    };
    for (const Case& c : encoding) {
        SCOPED_TRACE(c.bytes);
        auto conv = c.kind == 1 ? Processor::CreateConverter(1) : Processor::CreateFastConverter();
        EXPECT_EQ(encode(*conv, c.text), c.bytes);
    }
}

TEST(Converter, Utf8NeverWritesPastItsCapacity)
{
    auto conv = Processor::CreateConverter(1);
    // After the a two bytes are left; the sign is left out whole, not cut into an invalid
    // sequence.
    EXPECT_EQ(encode(*conv, u"a\u20AC", 3), "a");  // the euro sign needs three more
    char16_t one[1];
    EXPECT_EQ(conv->ToUnicode(one, 1, "ab", 2), 1);
    EXPECT_EQ(one[0], u'a');
}

TEST(Converter, FactoryKinds)
{
    // Kinds 0 and 4 are the ends of the accepted range; a kind outside it gives null.
    EXPECT_NE(Processor::CreateConverter(0), nullptr);
    EXPECT_NE(Processor::CreateConverter(4), nullptr);
    EXPECT_EQ(Processor::CreateConverter(5), nullptr);
    EXPECT_EQ(Processor::CreateConverter(-1), nullptr);
}

TEST(Converter, ScramblerRoundTripsAndChecksItsHeader)
{
    auto conv = Processor::CreateConverter(4);
    const std::u16string text = u"Secret \u00E9\u20AC\uFFFF";
    // The bound is three bytes per unit and three more: 5 * 3 + 3 = 18. The text of ten units
    // fills it exactly, with 33 bytes.
    EXPECT_EQ(conv->BytesForUnits(5), 18);
    std::string bytes = encode(*conv, text);
    ASSERT_EQ(bytes.size(), 3 * text.size() + 3);
    EXPECT_EQ(bytes.find("Secret"), std::string::npos);
    EXPECT_EQ(decode(*conv, bytes), text);

    Processor::ConverterEncode other_header(2);
    // The same coding with another header number refuses the text and gives an empty result.
    EXPECT_EQ(decode(other_header, bytes), u"");
    std::string damaged = bytes;
    // One wrong byte empties the whole result, not just the unit it belongs to.
    damaged[4] = '!';  // not of the alphabet
    EXPECT_EQ(decode(*conv, damaged), u"");
}

TEST(Converter, NamedCodePagesThroughIcu)
{
    auto cp1252 = Processor::CreateConverterICU("windows-1252");
    EXPECT_EQ(decode(*cp1252, "\x80"), u"\u20AC");
    EXPECT_EQ(encode(*cp1252, u"\u00E9\u20AC"), "\xE9\x80");
    char small[2];
    // Unlike the UTF-8 converter, this one returns 0 and no partial count when the output is too
    // small.
    EXPECT_EQ(cp1252->FromUnicode(small, 2, u"abc", 3), 0) << "an output that is too small fails";
    icu::UnicodeString text(u"abcdef");
    EXPECT_EQ(cp1252->FromString(small, 2, text), 6) << "the full length, even when cut";

    // An unknown name still gives an object; the failure shows in the conversions.
    auto missing = Processor::CreateConverterICU("no-such-code-page");
    char16_t out[4];
    EXPECT_EQ(missing->ToUnicode(out, 4, "ab", 2), 0);
    icu::UnicodeString s;
    EXPECT_EQ(missing->ToString(s, "ab", 2), 2) << "falls back to the default code page";
}

// Kinds 2 and 3 take their code-page names from the catalogue (testdata/vorlex.msg).
TEST(Converter, SharedCodePagesComeFromTheCatalogue)
{
    auto oem = Processor::CreateConverter(2);
    auto ansi = Processor::CreateConverter(3);
    EXPECT_STREQ(Processor::shared_code_page_name(2), "ibm-437");
    EXPECT_STREQ(Processor::shared_code_page_name(3), "windows-1252");
    // The same letter is 0x82 in this code page and 0xE9 in windows-1252, so the two kinds cannot
    // be mixed up unnoticed.
    EXPECT_EQ(decode(*oem, "\x82"), u"\u00E9");
    EXPECT_EQ(decode(*ansi, "\x80"), u"\u20AC");
    EXPECT_EQ(oem->BytesForUnits(3), 6);
    Processor::close_shared_converters();
    EXPECT_NE(Processor::shared_converter(2), nullptr) << "reopens on the next use";
}

TEST(Converter, CodePageNamesAreNarrowedToTerminatedAscii)
{
    struct {
        const char16_t* name;
        std::size_t capacity;
        bool ok;
        const char* out;
    } cases[] = {
        {u"ibm-437", 16, true, "ibm-437"},
        {u"ibm-437", 8, true, "ibm-437"},  // exactly fits with its terminator
        {u"ibm-437", 7, false, ""},
        {u"ibm-\u00E4", 16, false, ""},
        {u"utf8\u0001", 16, false, ""},
        {u"", 4, true, ""},
    };
    for (const auto& c : cases) {
        char out[16];
        // The filling shows that a refused name still leaves an empty, terminated string behind.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(Processor::narrow_code_page_name(c.name, out, c.capacity), c.ok);
        EXPECT_STREQ(out, c.out);
    }
}

// ---- file-name codec

std::string native(const char16_t* name)
{
    // The wrapper owns the returned name. Null becomes a visible text so that a failure differs
    // from an empty name.
    native_name n(to_native_name(name));
    return n ? std::string(n.get()) : std::string("<null>");
}

std::u16string wide(const char* name)
{
    wide_name w(from_native_name(name));
    return w ? std::u16string(w.get()) : std::u16string(u"<null>");
}

TEST(FileNameCodec, SimpleNamesNeedNoConverter)
{
    // In this style the child process starts the program afresh and runs only this test, so no
    // earlier test can have opened the converter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = !file_name_converter_open() && native(u"a\uF8E9") == "a\xE9" && native(u"") == "" &&
                      !file_name_converter_open();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FileNameCodec, UndecodableBytesRoundTripUnderUtf8)
{
    // The setting is global, so it outlasts this test.
    file_name_code_page = "utf8";
    const struct {
        const char16_t* text;
        const char* bytes;
    } cases[] = {
        {u"caf\uF8E9", "caf\xE9"},          // 0xE9 alone is not UTF-8
        {u"caf\u00E9", "caf\xC3\xA9"},      // valid UTF-8 decodes
        {u"\uF880\uF8FF", "\x80\xFF"},      // the ends of the range
        {u"x\uF8E2\uF882", "x\xE2\x82"},    // a sequence cut short
        {u"\u20AC.txt", "\xE2\x82\xAC.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(wide(c.bytes), c.text);
        EXPECT_EQ(native(c.text), c.bytes);
    }
    EXPECT_TRUE(file_name_converter_open());
    EXPECT_EQ(native(u""), "") << "an empty name stays empty once the converter is open";
    EXPECT_EQ(native(u"a\xD800"), "<null>") << "a lone surrogate has no bytes";
    EXPECT_EQ(native(nullptr), "<null>");
}

TEST(LocalText, ConvertsThroughTheDefaultCodePage)
{
    std::u16string text = u"unchanged";
    // 0xFF never occurs in UTF-8, and a failed conversion leaves the old text in place.
    EXPECT_FALSE(from_local_text(text, "\xFF", 1));
    EXPECT_EQ(text, u"unchanged");
    EXPECT_TRUE(from_local_text(text, "caf\xC3\xA9", 5));
    EXPECT_EQ(text, u"caf\u00E9");

    char out[8];
    EXPECT_EQ(to_local_text(out, sizeof out, u"caf\u00E9"), 5u);
    // The length is given because the test does not rely on a terminator.
    EXPECT_EQ(std::string(out, 5), "caf\xC3\xA9");
    EXPECT_EQ(to_local_text(out, 4, u"caf\u00E9"), 0u) << "too long for the capacity";
}

TEST(LocalText, CaseMappingMayChangeTheLength)
{
    std::u16string text = u"stra\u00DFe";
    upper_case_ustring(text);
    // The sharp s becomes two letters, so six units grow to seven; lower case does not bring it
    // back.
    EXPECT_EQ(text, u"STRASSE");
    lower_case_ustring(text);
    EXPECT_EQ(text, u"strasse");
}

}  // namespace

}  // namespace converter_test
