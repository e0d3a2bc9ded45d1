/*
 * Pins down exact results of the toolkit's small free functions for colours, hashing, number
 * classes, memory blocks, wide text, diagnostics and processes. The tests stand alone and mostly
 * compare against fixed values, so a change in rounding or in a return code shows up here. Outputs
 * are often filled with a marker first, such as -1 or '#', to tell a value that was written from
 * one left alone. The trace level is a global, and its test sets it back to 0.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "toolkit/colors.h"
#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"
#include "toolkit/numbers.h"
#include "toolkit/process.h"
#include "toolkit/wide_text.h"

namespace utility_test {

namespace {

TEST(ColorShades, HighlightAndShadow) {
    EXPECT_EQ(fxhighlightcolor(0xFF000000), 0xFF292929u);
    EXPECT_EQ(fxhighlightcolor(0xFFFFFFFF), 0xFFFFFFFFu);
    // Channels below 31 are raised to it before they are lightened, so 30 comes out as 41, just as
    // the black channels above do.
    EXPECT_EQ(fxhighlightcolor(0x00643C1E), 0xFF854F29u);  // 100, 60 and 30 (raised to 31)
    EXPECT_EQ(fxshadowcolor(0xFFC0C0C0), 0xFF7E7E7Eu);
    // The alpha given is ignored and the result is opaque. A channel of 0 stays 0, while 255 drops
    // to 168, about two thirds.
    EXPECT_EQ(fxshadowcolor(0x000000FF), 0xFF0000A8u);
}

TEST(ColorShades, HsvBothWays) {
    struct Case {
        float r, g, b, h, s, v;
    };
    // Each row is used in both directions. Hue is in degrees, and greys and black take hue 0 with
    // saturation 0. Red with half green lies midway between red at 0 and yellow at 60, hence 30.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1},       {0, 1, 0, 120, 1, 1},      {0, 0, 1, 240, 1, 1},
        {1, 0, 1, 300, 1, 1},     {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0},
        {1, 0.5f, 0, 30, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        float h = -1, s = -1, v = -1;
        fxrgb_to_hsv(&h, &s, &v, c.r, c.g, c.b);
        EXPECT_FLOAT_EQ(h, c.h);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
        float r = -1, g = -1, b = -1;
        fxhsv_to_rgb(&r, &g, &b, c.h, c.s, c.v);
        EXPECT_NEAR(r, c.r, 1e-6);
        EXPECT_NEAR(g, c.g, 1e-6);
        EXPECT_NEAR(b, c.b, 1e-6);
    }
    float r = -1, g = -1, b = -1;
    // 360 is still accepted and gives the same red as 0. Beyond it the call leaves its outputs
    // alone.
    fxhsv_to_rgb(&r, &g, &b, 360, 1, 1);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    r = g = b = -1;
    fxhsv_to_rgb(&r, &g, &b, 400, 1, 1);  // outside: nothing written
    EXPECT_EQ(r, -1.0f);
    fxhsv_to_rgb(&r, &g, &b, -10, 1, 1);
    EXPECT_EQ(r, -1.0f);
}

TEST(Numbers, TextHash) {
    EXPECT_EQ(fxhashtext(u""), 0u);
    EXPECT_EQ(fxhashtext(nullptr), 0u);
    EXPECT_EQ(fxhashtext(u"a"), 0x61u);
    // Each step shifts the hash four bits up and adds the next unit: 0x61 becomes 0x610, and 0x62
    // more makes 0x672.
    EXPECT_EQ(fxhashtext(u"ab"), 0x672u);
    // Long enough for the top bits to fold back, with the sign bit set at
    // one step (values worked out from the rule apart from this code).
    EXPECT_EQ(fxhashtext(u"abcdefgh"), 0x89ABAA8u);
    EXPECT_EQ(fxhashtext(u"\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF"), 0x010FFEFu);
}

TEST(Numbers, FloatClassesAndRandom) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Finite values give 0, zero and the smallest denormal included. Infinities give 1 and NaNs 2,
    // negated when the sign bit is set. A NaN compares with nothing, so its sign can come only
    // from that bit.
    EXPECT_EQ(fxclassifyfloat(1.5f), 0);
    EXPECT_EQ(fxclassifyfloat(0.0f), 0);
    EXPECT_EQ(fxclassifyfloat(std::numeric_limits<float>::denorm_min()), 0);
    EXPECT_EQ(fxclassifyfloat(inf), 1);
    EXPECT_EQ(fxclassifyfloat(-inf), -1);
    EXPECT_EQ(fxclassifyfloat(nan), 2);
    EXPECT_EQ(fxclassifyfloat(-nan), -2);
    const double dinf = std::numeric_limits<double>::infinity();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(fxclassifydouble(-1e300), 0);
    EXPECT_EQ(fxclassifydouble(dinf), 1);
    EXPECT_EQ(fxclassifydouble(-dinf), -1);
    EXPECT_EQ(fxclassifydouble(dnan), 2);
    EXPECT_EQ(fxclassifydouble(-dnan), -2);

    // The state is the last number returned, so the same starting state repeats the same sequence.
    uint32_t state = 0;
    EXPECT_EQ(fxnextrandom(&state), 1013904223u);
    EXPECT_EQ(fxnextrandom(&state), 1196435762u);
    EXPECT_EQ(state, 1196435762u);
}

TEST(Memory, AllocateResizeDuplicateFree) {
    char* block = nullptr;
    ASSERT_TRUE(fxcalloc(&block, 16));
    EXPECT_EQ(block[15], 0);
    ASSERT_TRUE(fxresize(&block, 64));
    block[63] = 'x';
    // A resize to 0 succeeds by freeing the block and clearing the pointer.
    EXPECT_TRUE(fxresize(&block, 0));
    EXPECT_EQ(block, nullptr);
    ASSERT_TRUE(fxmalloc(&block, 8));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer stops at such a request instead of failing it
    // A request no allocator grants leaves the block where it was.
    const uintptr_t before = reinterpret_cast<uintptr_t>(block);
    EXPECT_FALSE(fxresize(&block, std::numeric_limits<size_t>::max() / 2));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block), before);
#endif
    fxfree(&block);
    EXPECT_EQ(block, nullptr);
    fxfree(&block);  // twice is harmless

    // A made-up address, so that the null below proves the failed call wrote to it. It is never
    // read through.
    char* copy = reinterpret_cast<char*>(1);
    EXPECT_FALSE(fxdupblock(&copy, 4, nullptr));
    EXPECT_EQ(copy, nullptr);
    // The 4 covers the three letters and their NUL, which is why the copy can be read as a string.
    ASSERT_TRUE(fxdupblock(&copy, 4, "abc"));
    EXPECT_STREQ(copy, "abc");
    fxfree(&copy);

    char16_t* text = fxdupwtext(u"wipe");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"wipe");
    fxfree(&text);
}

TEST(WideText, WidenNarrowScanPrint) {
    wchar_t wide[8];
    std::wmemset(wide, L'#', 8);
    fxwidentext(wide, u"ab");
    EXPECT_EQ(std::wstring(wide), L"ab");
    std::wmemset(wide, L'#', 8);
    fxwidentextn(wide, u"abcdef", 3);
    // The counted form writes exactly three characters and no terminator, so the fourth is still
    // the marker.
    EXPECT_EQ(std::wstring(wide, 4), L"abc#");
    char16_t narrow[8];
    fxnarrowtext(narrow, L"x\U0001F600");
    // A character beyond 16 bits keeps its low half: 0x1F600 becomes 0xF600, not a surrogate pair.
    EXPECT_EQ(std::u16string(narrow), u"x\uF600");
    std::fill(narrow, narrow + 8, u'#');
    fxnarrowtextn(narrow, L"ab", 5);
    // With a count of 5 the copy still stops at the end of "ab" and does not write the terminator.
    EXPECT_EQ(std::u16string(narrow, 3), u"ab#");

    int a = 0, b = 0;
    EXPECT_EQ(fxwsscanf(u"12 34", L"%d %d", &a, &b), 2);
    EXPECT_EQ(a + b, 46);
    unsigned value = 0;
    EXPECT_EQ(fxwsscanf16(u"#ff8000", u"#%x", &value), 1);
    EXPECT_EQ(value, 0xFF8000u);
    // Input that ends before the first conversion gives -1, not 0.
    EXPECT_EQ(fxwsscanf16(u"", u"%d", &a), -1);

    char16_t out[8];
    EXPECT_EQ(fxswprintf16(out, 8, u"%d-%ls", 42, L"ab"), 5);
    EXPECT_EQ(std::u16string(out), u"42-ab");
    // Six digits and a terminator do not fit in 4 units. The result is -1, and the buffer holds an
    // empty string, not a cut-off number.
    EXPECT_EQ(fxswprintf16(out, 4, u"%d", 123456), -1);
    EXPECT_EQ(out[0], u'\0');

    std::tm time{};
    // Years count from 1900 and months from 0, so 126 and 11 mean December 2026.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 14;
    char16_t date[16];
    EXPECT_EQ(fxwcsftime16(date, 16, FXWString(u"%Y-%m-%d"), &time), 10);
    EXPECT_EQ(std::u16string(date, 10), u"2026-12-14");
    EXPECT_EQ(fxwcsftime16(date, 5, FXWString(u"%Y-%m-%d"), &time), 0);
}

TEST(Diagnostics, TraceLevelAndStandardError) {
    testing::internal::CaptureStderr();
    fxtracelevel = 0;
    // A message shows when its own level is below the trace level: 0 is hidden at level 0 and
    // shown at level 1, while 1 is hidden at level 1.
    fxtracemsg(0, "hidden %d\n", 1);
    fxtracelevel = 1;
    fxtracemsg(0, "shown %d\n", 2);
    fxtracemsg(1, "hidden %d\n", 3);
    fxtracelevel = 0;
    fxwarn("FXTest::warn: %s.\n", "kept going");
    // Reports the failure and returns, so the program goes on. Neither this nor the warning
    // depends on the trace level, which is 0 here.
    fxassertfail("x > 0", "file.cpp", 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "shown 2\nFXTest::warn: kept going.\nfile.cpp:12: FXASSERT(x > 0) failed.\n");
}

TEST(Process, SleepAndId) {
    auto start = std::chrono::steady_clock::now();
    // The argument is in microseconds, so this is 20 ms. Just the lower bound is checked, since a
    // sleep may run longer on a busy machine.
    fxsleep(20000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(fxprocessid(), static_cast<int32_t>(getpid()));
}

}  // namespace

}  // namespace utility_test
