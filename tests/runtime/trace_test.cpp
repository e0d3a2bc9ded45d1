/*
 * Checks what tracing writes, to which stream, and which handlers hear of it. Most tests run a
 * trace call inside capture(), which collects both standard streams, and compare the result byte
 * for byte. Handlers append to two global lists that the fixture empties before each of its tests,
 * and the fixture also sets the threshold to 2 and puts the old one back. The remaining tests need
 * no fixture: they check the packing of message codes and the writing of a line to a file object.
 */
#include "runtime/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/file.h"
#include "runtime/message_code.h"

namespace trace_test {

namespace {

using namespace Processor;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

struct Captured {
    std::string out, err;
};

// Both captures start before fn runs and end when their text is fetched. GoogleTest allows one
// capture per stream at a time, so calls must not be nested.
template <class Fn>
Captured capture(Fn fn) {
    CaptureStdout();
    CaptureStderr();
    fn();
    Captured c;
    c.err = GetCapturedStderr();
    c.out = GetCapturedStdout();
    return c;
}

struct Seen {
    int32_t level;
    uint32_t facility, number;
    std::u16string text;
};
// Global because the handlers are plain functions without a context argument.
std::vector<Seen> seen8, seen16;

// Widens the text byte by byte, which is right for ASCII only; a test with other characters would
// need real decoding here.
void record8(int32_t level, uint32_t facility, uint32_t number, const char* text, uint32_t, uint32_t) {
    std::string s(text);
    seen8.push_back({level, facility, number, std::u16string(s.begin(), s.end())});
}
void record16(int32_t level, uint32_t facility, uint32_t number, const char16_t* text, uint32_t, uint32_t) {
    seen16.push_back({level, facility, number, text});
}

class Trace : public testing::Test {
protected:
    void SetUp() override {
        seen8.clear();
        seen16.clear();
        saved_ = get_trace_level();
        set_trace_level(2);
    }
    // Runs even if a test stopped at a failed ASSERT, so no handler stays registered for the next
    // one. It also runs for tests that added none.
    void TearDown() override {
        remove_trace_handler(record8);
        remove_trace_handler_w(record16);
        set_trace_level(saved_);
    }
    int32_t saved_ = 2;
};

TEST_F(Trace, LinesGoByteForByteToTheStreamOfTheirLevel) {
    struct Case {
        int32_t level;
        uint32_t facility, number;
        const char* text;
        const char* out;
        const char* err;
    } cases[] = {
        {4, 1, 500, "x", "", "E000101F4:x\n"},
        {2, 0x12, 0x3456, "abc", "I00123456:abc\n", ""},
        {3, 0, 1, "warn", "", "W00000001:warn\n"},
        {5, 0xFFFF, 0xFFFF, "", "", "EFFFFFFFF:\n"},
        {7, 0xAB, 0xCD, "seven", "", "I00AB00CD:seven\n"},
    };
    for (const Case& c : cases) {
        Captured got = capture([&] { trace(c.level, c.facility, c.number, c.text); });
        EXPECT_EQ(got.out, c.out) << "level " << c.level;
        EXPECT_EQ(got.err, c.err) << "level " << c.level;
    }
    // Level 0 is informational too, and goes to standard output.
    set_trace_level(0);
    EXPECT_EQ(capture([] { trace(0, 0, 2, "zero"); }).out, "I00000002:zero\n");
}

TEST_F(Trace, BelowTheThresholdNothingIsWrittenAndNoHandlerCalled) {
    add_trace_handler(record8);
    Captured got = capture([] { trace(1, 3, 4, "quiet"); });
    EXPECT_EQ(got.out + got.err, "");
    EXPECT_TRUE(seen8.empty());

    // With the threshold at 4, level 3 is dropped and level 4 passes, so the threshold itself is
    // included. The single record in seen8 then comes from the loud call alone.
    set_trace_level(4);
    got = capture([] { trace(3, 3, 4, "quiet"); });
    EXPECT_EQ(got.out + got.err, "");
    got = capture([] { trace(4, 3, 4, "loud"); });
    EXPECT_EQ(got.err, "E00030004:loud\n");
    ASSERT_EQ(seen8.size(), 1u);
    EXPECT_EQ(seen8[0].level, 4);
    EXPECT_EQ(seen8[0].facility, 3u);
    EXPECT_EQ(seen8[0].number, 4u);
    EXPECT_EQ(seen8[0].text, u"loud");
}

TEST_F(Trace, WideHandlersHearEveryLevelButTheWriterKeepsTheThreshold) {
    add_trace_handler_w(record16);
    add_trace_handler_w(record16);  // kept once
    Captured got = capture([] { trace_w(1, 9, 8, u"hidden"); });
    EXPECT_EQ(got.out + got.err, "");
    // One record shows two things: the handler hears level 1 although the threshold is 2, and
    // adding it twice did not make it run twice.
    ASSERT_EQ(seen16.size(), 1u);
    EXPECT_EQ(seen16[0].text, u"hidden");

    // The output is UTF-8: U+00E9 becomes C3 A9, and the surrogate pair of U+1F600 becomes one
    // four-byte sequence.
    got = capture([] { trace_w(2, 9, 8, u"caf\u00e9 \U0001F600"); });
    EXPECT_EQ(got.out, "I00090008:caf\xC3\xA9 \xF0\x9F\x98\x80\n");
    EXPECT_EQ(seen16.size(), 2u);

    // One removal is enough after two additions, so the count stays at 2.
    remove_trace_handler_w(record16);
    capture([] { trace_w(2, 9, 8, u"gone"); });
    EXPECT_EQ(seen16.size(), 2u);
}

// Differs from the narrow trace, which for an empty text still writes the code and colon, as the
// fourth case of the first test shows.
TEST_F(Trace, WideTraceWithEmptyTextWritesNoLine) {
    Captured got = capture([] { trace_w(4, 1, 1, u""); });
    EXPECT_EQ(got.out + got.err, "");
}

TEST(MessageCode, FacilityHighNumberLowAndTheNumberIsNotMasked) {
    static_assert(make_message_code(1, 500) == 0x000101F4);
    static_assert(message_code_facility(0x000101F4) == 1);
    static_assert(message_code_number(0x000101F4) == 500);
    // Bit 16 of the oversized number lands in the facility half and turns 2 into 3, so callers
    // must keep numbers within 16 bits.
    static_assert(make_message_code(2, 0x10001) == 0x30001);
    static_assert(message_code_facility(make_message_code(2, 0x10001)) == 3);
}

// Accepts at most limit bytes in all.
class ShortFile : public o_file {
public:
    explicit ShortFile(size_t limit) : limit_(limit) {}
    // done never exceeds the room left, so limit_ - bytes.size() cannot wrap below zero. A short
    // write sets no error here; reporting it is left to the caller.
    void write(const void* buffer, size_t count, size_t& done) override {
        done = std::min(count, limit_ - bytes.size());
        bytes.append(static_cast<const char*>(buffer), done);
    }
    std::string bytes;

private:
    size_t limit_;
};

TEST(TraceFile, WritesTheLineAsUtf16AndReportsAShortWriteAsDiskFull) {
    ShortFile roomy(1000);
    trace_write_file(roomy, 3, 0x12, 0x3456, u"\u00e9");
    // Reads the stored bytes back as 16-bit units in the machine's own byte order: 12 units, 24
    // bytes, well within the limit of 1000.
    std::u16string line(reinterpret_cast<const char16_t*>(roomy.bytes.data()), roomy.bytes.size() / 2);
    EXPECT_EQ(line, u"W00123456:\u00e9\n");
    EXPECT_EQ(roomy.error(), fe_none);

    // The line W00000000:abc with its newline is 14 units, or 28 bytes, so a limit of 6 cuts it
    // short.
    ShortFile tight(6);
    trace_write_file(tight, 3, 0, 0, u"abc");
    EXPECT_EQ(tight.error(), fe_disk_full);

    ShortFile failed(0);
    // Set beforehand on a file that accepts nothing, so that fe_disk_full would replace it if the
    // earlier error were not respected.
    failed.set_error(fe_write);
    trace_write_file(failed, 3, 0, 0, u"abc");
    EXPECT_EQ(failed.error(), fe_write) << "an earlier error is kept";
}

}  // namespace

}  // namespace trace_test
