// The sizer: labels that follow every change of the value, ranges that
// would divide by zero or overflow, and the picture at 32 bits per pixel.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "toolkit/dc_window.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/keys.h"
#include "toolkit/shell.h"
#include "views/sizer.h"
#include "views_fixture.h"

namespace sizer_test {

constexpr FXColor kBlue = 0xFF0000;   // the slot colour, as read back (0xBBGGRR)
constexpr FXColor kWhite = 0xFFFFFF;  // the text colour
constexpr int32_t kWidth = 300;

std::string sizer_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

class SizerTest : public viewstest::ShellFixture {
protected:
    // A sizer over 0..100 at (0, y), 300 wide at its default height.
    FXQSizer* Make(int32_t y = 0) {
        auto* sizer = new FXQSizer(shell);
        sizer->setRange(0, 100);
        sizer->position(0, y, kWidth, sizer->getDefaultHeight());
        return sizer;
    }
    static std::string Labels(const FXQSizer* sizer) {
        return sizer_utf8(sizer->getLeftText()) + "|" + sizer_utf8(sizer->getRightText());
    }
    static long Send(FXQSizer* sizer, uint32_t type, int32_t x, uint32_t code = 0) {
        FXEvent event;
        event.type = static_cast<int32_t>(type);
        event.win_x = static_cast<int16_t>(x);
        event.win_y = 10;
        event.code = code;
        return sizer->dispatchMessage(nullptr, fxsel(type, 0), &event);
    }
    // The leftmost and rightmost column in [from, to) showing colour inside
    // the bar of the sizer at y, or -1 for both when none does.
    std::pair<int32_t, int32_t> Columns(const FXQSizer* sizer, FXColor colour, int32_t from, int32_t to) {
        int32_t first = -1, last = -1;
        for (int32_t x = from; x < to; ++x)
            for (int32_t y = 2; y < sizer->getHeight() - 2; ++y) {
                if (Pixel(x, sizer->getY() + y) != colour) continue;
                if (first < 0) first = x;
                last = x;
                break;
            }
        return {first, last};
    }
};

TEST_F(SizerTest, LabelsAreMadeOnlyWhenThePercentageChanges) {
    FXQSizer* sizer = Make();
    Show();
    EXPECT_EQ(sizer->getDefaultHeight(), sizer->getFont()->getFontHeight() + 10);
    EXPECT_EQ(Labels(sizer), "|");  // nothing before the value first changes
    sizer->setValue(30);
    EXPECT_EQ(Labels(sizer), "30%|70%");
    // New patterns wait for the next percentage.
    sizer->setLeftPattern(FXWString(u"{1} of {0}"));
    sizer->setRightPattern(FXWString(u"{1} left"));
    sizer->setValue(30);
    EXPECT_EQ(Labels(sizer), "30%|70%");
    sizer->setValue(45);
    EXPECT_EQ(Labels(sizer), "45 of 45|55 left");
}

TEST_F(SizerTest, LabelsFollowEveryWayTheValueChanges) {
    struct Case {
        const char* what;
        std::function<void(FXQSizer*)> act;
        const char* labels;
    };
    const Case cases[] = {
        {"an arrow key", [](FXQSizer* s) { Send(s, SEL_KEYPRESS, 0, FX_KEYSYM_RIGHT); }, "51%|49%"},
        {"the integer command",
         [](FXQSizer* s) {
             int32_t value = 20;
             s->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
         },
         "20%|80%"},
        {"the set-value command",
         [](FXQSizer* s) {
             s->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(70));
         },
         "70%|30%"},
        {"the real command",
         [](FXQSizer* s) {
             double value = 12.7;
             s->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETREALVALUE), &value);
         },
         "12%|88%"},
        {"dragging the head to 60",
         [](FXQSizer* s) {
             // The head travels 276 pixels from x 2; grab it in its middle.
             const int32_t grab = s->getHeadPosition() + 10;
             Send(s, SEL_LEFTBUTTONPRESS, grab);
             Send(s, SEL_MOTION, grab + 28);  // 60 is 166 from the start
             Send(s, SEL_LEFTBUTTONRELEASE, grab + 28);
         },
         "60%|40%"},
        {"a click beside the head", [](FXQSizer* s) {
             Send(s, SEL_LEFTBUTTONPRESS, 5);
             Send(s, SEL_LEFTBUTTONRELEASE, 5);
         },
         "49%|51%"},
        {"a wider range once the labels show",
         [](FXQSizer* s) {
             s->setValue(50);
             int32_t range[2] = {0, 200};
             s->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTRANGE), range);
         },
         "25%|75%"},
        {"a command that keeps the value",
         [](FXQSizer* s) {
             int32_t value = 50;
             s->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
         },
         "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FXQSizer* sizer = Make();
        Show();
        ASSERT_EQ(sizer->getValue(), 50);
        c.act(sizer);
        EXPECT_EQ(Labels(sizer), c.labels);
        delete sizer;
    }
}

TEST_F(SizerTest, RangesWithoutWidthOrWiderThan32Bits) {
    struct Case {
        int32_t low, high, value;
        const char* labels;
    };
    const Case cases[] = {
        {5, 5, 5, "0 5|100 0"},
        {0, INT32_MAX, INT32_MAX, "100 2,147,483,647|0 0"},
        {INT32_MIN, INT32_MAX, INT32_MIN, "-50 -2,147,483,648|150 4,294,967,295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels);
        FXQSizer sizer(shell);
        sizer.setLeftPattern(FXWString(u"{0} {1}"));
        sizer.setRightPattern(FXWString(u"{0} {1}"));
        sizer.setRange(c.low, c.high);
        sizer.setValue(c.value);
        EXPECT_EQ(Labels(&sizer), c.labels);
    }
}

TEST_F(SizerTest, PartsAndLabelsAreClippedWhereTheyEnd) {
    FXQSizer* plain = Make(0);
    plain->setLeftPattern(FXWString());
    plain->setRightPattern(FXWString());
    FXQSizer* wide = Make(40);
    wide->setLeftPattern(FXWString(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW {0}"));
    wide->setRightPattern(FXWString(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW {0}"));
    Show();
    plain->setValue(20);
    wide->setValue(20);
    Settle();
    const int32_t head = wide->getHeadPosition();
    const int32_t head_end = head + wide->getHeadSize();
    ASSERT_EQ(plain->getHeadPosition(), head);
    const int32_t mid = wide->getHeight() / 2;
    // The parts: blue left of the head, white right of it, up to the sunken
    // border, whose right edge stays.
    EXPECT_EQ(Pixel(head - 1, mid), kBlue);
    EXPECT_EQ(Pixel(head_end + 1, mid), kWhite);
    EXPECT_EQ(Pixel(kWidth - 3, mid), kWhite);
    const int32_t bottom = wide->getHeight() - 1;
    EXPECT_EQ(Pixel(kWidth - 2, mid), Pixel(head_end + 5, bottom - 1)) << std::hex << Pixel(kWidth - 2, mid);
    EXPECT_EQ(Pixel(kWidth - 1, mid), Pixel(head_end + 5, bottom));

    // The left label starts at x 2 and stops at the head, which is drawn
    // as on a sizer without labels.
    const auto [left_first, left_last] = Columns(wide, kWhite, 0, head);
    EXPECT_GE(left_first, 2);
    EXPECT_LE(left_first, 3);
    EXPECT_GE(left_last, head - 3);
    for (int32_t x = head; x < head_end; ++x)
        for (int32_t y = 2; y < wide->getHeight() - 2; ++y)
            ASSERT_EQ(Pixel(x, 40 + y), Pixel(x, y)) << x << "," << y;
    // The right label starts right of the head and stops 4 pixels before
    // the inner edge.
    const auto [right_first, right_last] = Columns(wide, kBlue, head_end, kWidth);
    EXPECT_GE(right_first, head_end);
    EXPECT_LE(right_first, head_end + 1);
    EXPECT_LE(right_last, kWidth - 5);
    EXPECT_GE(right_last, kWidth - 8);
    EXPECT_EQ(Columns(plain, kBlue, head_end, kWidth).first, -1);
    EXPECT_EQ(Columns(plain, kWhite, 0, head).first, -1);
}

}  // namespace sizer_test
