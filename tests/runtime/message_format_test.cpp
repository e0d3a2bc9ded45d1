/*
 * Checks message formatting with numbered arguments, first through the function format_message and
 * then through the object that takes value records. The patterns use argument numbers above ten
 * and choices that contain further arguments. Results are appended to what the string already
 * holds, and a bad pattern leaves it unchanged. The tests compare the text as UTF-8.
 */
#include "runtime/message_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace message_format_test {

using namespace Processor;

namespace {

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

std::string format(const char* pattern, const std::vector<icu::Formattable>& args)
{
    icu::UnicodeString result;
    UErrorCode error = U_ZERO_ERROR;
    format_message(icu::UnicodeString::fromUTF8(pattern), args.data(), static_cast<std::int32_t>(args.size()), result,
                   error);
    EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error) << " for " << pattern;
    return utf8(result);
}

TEST(MessageFormat, TwelveArguments)
{
    std::vector<icu::Formattable> args;
    for (int i = 0; i < 12; ++i)
        args.emplace_back(static_cast<std::int32_t>(i * 10));
    EXPECT_EQ(format("{0} {1} {2} {3} {4} {5} {6} {7} {8} {9} {10} {11}", args), "0 10 20 30 40 50 60 70 80 90 100 110");
    // Out of order and repeated.
    EXPECT_EQ(format("{11}-{0}-{11}-{10}", args), "110-0-110-100");
}

TEST(MessageFormat, ChoiceNestedInAWidePattern)
{
    // Shaped like an operation text: flags choose sub-texts that show
    // further arguments, numbered above ten.
    std::vector<icu::Formattable> args;
    // The highest number in the pattern is 51, so 52 arguments are needed; those not set below
    // stay 0.
    for (int i = 0; i < 52; ++i)
        args.emplace_back(static_cast<std::int32_t>(0));
    args[3] = icu::Formattable(icu::UnicodeString(u"Disk 1"));
    args[9] = icu::Formattable(icu::UnicodeString(u"C:"));
    args[11] = icu::Formattable(icu::UnicodeString(u"D:"));
    args[30] = icu::Formattable(static_cast<std::int32_t>(1));
    args[27] = icu::Formattable(icu::UnicodeString(u"DATA"));
    args[29] = icu::Formattable(icu::UnicodeString(u"BACKUP"));
    args[51] = icu::Formattable(static_cast<std::int32_t>(512));
    // In a choice, 1# applies from 1 on and 1< above 1, so 512 picks the last text and 1 the
    // middle one.
    const char* pattern =
        "{3}: letter {9} to {11}{30,choice,0#|1#, label {27} to {29}}{51,choice,0#|1#, one entry|1<, {51} entries}";
    EXPECT_EQ(format(pattern, args), "Disk 1: letter C: to D:, label DATA to BACKUP, 512 entries");
    args[30] = icu::Formattable(static_cast<std::int32_t>(0));
    args[51] = icu::Formattable(static_cast<std::int32_t>(1));
    EXPECT_EQ(format(pattern, args), "Disk 1: letter C: to D:, one entry");
}

TEST(MessageFormat, ChoiceInsideChoice)
{
    std::vector<icu::Formattable> args;
    for (int i = 0; i < 12; ++i)
        args.emplace_back(static_cast<std::int32_t>(i));
    // Argument 10 is 10, which picks the part from 1#; in it argument 11 is 11, which picks the
    // part from 2#. That part shows both numbers.
    EXPECT_EQ(format("{10,choice,0#none|1#{11,choice,0#zero|1#one|2#{11} of {10}}}", args), "11 of 10");
}

TEST(MessageFormat, ArgumentTextsAreNotPatterns)
{
    std::vector<icu::Formattable> args;
    for (int i = 0; i < 11; ++i)
        args.emplace_back(icu::UnicodeString(u"x"));
    // An apostrophe and braces are special in a pattern, but an argument must come out unchanged.
    args[10] = icu::Formattable(icu::UnicodeString(u"it's {0} {x"));
    EXPECT_EQ(format("[{10}] [{0}]", args), "[it's {0} {x] [x]");
}

TEST(MessageFormat, AppendsMissingArgumentsStayAndBadPatternsFail)
{
    icu::UnicodeString result(u"> ");
    UErrorCode error = U_ZERO_ERROR;
    icu::Formattable one(static_cast<std::int32_t>(7));
    // Only argument 0 is given, so {12} stays in the text and is no error.
    format_message(u"{0} and {12}", &one, 1, result, error);
    EXPECT_TRUE(U_SUCCESS(error));
    EXPECT_EQ(utf8(result), "> 7 and {12}");

    format_message(u"{0", &one, 1, result, error);
    EXPECT_TRUE(U_FAILURE(error));
    EXPECT_EQ(utf8(result), "> 7 and {12}");
}

TEST(MessageFormat, ObjectTakesValueRecords)
{
    auto messages = CreateMessageFormat();
    String name(u"sda");
    FormatValue values[] = {FormatValue::Text(&name), FormatValue::Int32(1234), FormatValue::UInt64(18446744073709551615ull),
                            FormatValue::Double(0.5)};
    String out(u"> ");
    std::int32_t length = messages->Format(out, u"{0}: {1} sectors, serial {2}, {3}", values, 4);
    // The returned length includes the two characters that were there before.
    EXPECT_EQ(length, out.length());
    // The 32-bit number gets a thousands separator, the unsigned 64-bit one does not.
    EXPECT_EQ(utf8(out), "> sda: 1,234 sectors, serial 18446744073709551615, 0.5");

    const char16_t pattern[] = u"{0}={1}";
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    // The capacity is 3 and the pattern has 7 units. The full text sda=1,234 has 9, which is
    // returned although only three are written. The last # shows that no terminator follows them.
    EXPECT_EQ(messages->FormatToBuffer(buffer, 3, pattern, 7, values, 2), 9);
    EXPECT_EQ(std::u16string(buffer, 4), u"sda#");
}

}  // namespace

}  // namespace message_format_test
