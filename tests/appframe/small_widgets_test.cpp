// The gradient frame's face and the frame animation's strip, timer and
// pauses on the toolkit's clock.
#include <gtest/gtest.h>

#include <vector>

#include "appframe/gradient_frame.h"
#include "appframe/icon_animation.h"
#include "quorvel_fixture.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"
#include "toolkit/shell.h"
#include "widgets/packer.h"

namespace small_widgets_test {

// Red sits in the low byte and blue in the third: Rgb(70, 84, 160) is 0xFFA05446, the very value
// the gradient test passes to setColor.
FXColor Rgb(int r, int g, int b) { return 0xFF000000u | (b << 16) | (g << 8) | r; }

// Each test gets a shell with one packer in it, not yet created, so that widgets can be added
// before or after Realise. Time moves only through Advance.
class SmallWidgetsTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        shell_ = new FXShell(app.get(), 0, 0, 0, 640, 480);
        parent_ = new FXPacker(shell_, 0, 0, 0, 200, 50);
    }
    void TearDown() override {
        // Takes the packer and the widgets left in it along, before the application is destroyed.
        delete shell_;
        app->destroy();
    }
    void Realise() {
        shell_->create();
        shell_->show();
    }
    // Timers that fell due by now, each delivered.
    void Run() {
        // The cap keeps a timer that is always due from hanging the test. An empty fetch alone
        // does not end the loop; peekEvent must find nothing waiting as well.
        for (int i = 0; i < 100; ++i) {
            GrEvent raw;
            const bool fetched = app->fetchEvent(&raw, false);
            if (fetched) app->routeEvent(&raw);
            if (!fetched && !app->peekEvent()) break;
        }
    }
    void Advance(int64_t ms) {
        // The clock jumps in one go and only then are events handled, so a timer sees the full
        // step at once.
        appframetest::FixedClock::now += ms;
        Run();
    }
    // A strip of that size that owns its (zeroed) pixels.
    FXImage* Strip(int w, int h) { return new FXImage(app.get(), nullptr, IMAGE_OWNED | IMAGE_ALPHA, w, h); }

    FXShell* shell_ = nullptr;
    FXPacker* parent_ = nullptr;
};

TEST_F(SmallWidgetsTest, GradientRunsFromTheColourToTheBackColour) {
    // Both widths must show the same colours at their two ends, so the gradient has to spread over
    // whatever width it gets.
    for (int width : {100, 400}) {
        auto* frame = new FXQGradientFrame(parent_, FXQGradientFrame::GRADIENT_CHILD_LOOKUP, 0, 0, width, 20);
        EXPECT_TRUE(frame->getFlags() & FLAG_CHILDLOOKUP);
        frame->setColor(0xFFA05446);
        frame->setBackColor(0xFFD78778);
        Realise();
        frame->create();
        parent_->position(0, 0, 640, 50);
        frame->position(0, 0, width, 20);
        frame->show();
        // The frame paints while Run handles the events, so both calls must come before the pixels
        // are read.
        app->refresh();
        Run();
        {
            FXDCWindow screen(app->getRootWindow());
            // The frame is a child window of what is read here, so its area must not be clipped
            // away.
            screen.clipChildren(false);
            EXPECT_EQ(screen.readPixel(0, 0) | 0xFF000000u, Rgb(70, 84, 160)) << width;
            // The last column lies one step short of the back colour: 0xFFD78778 is (120, 135,
            // 215) and each channel reads one less.
            EXPECT_EQ(screen.readPixel(width - 1, 19) | 0xFF000000u, Rgb(119, 134, 214)) << width;
        }
        delete frame;
    }
}

TEST_F(SmallWidgetsTest, StripsAreCutIntoFramesOrRefused) {
    struct Case {
        int w, h, frames, count, frame_w;
        bool runs;
    };
    // With 0 frames the strip is cut into squares of its height: 96 / 16 gives 6 frames of 16.
    // With 3 frames each is 96 / 3 = 32 wide. 8 / 16 and 4 / 5 both come to 0, and such a strip is
    // refused.
    const Case cases[] = {
        {96, 16, 0, 6, 16, true},  {96, 16, 3, 3, 32, true},  {16, 16, 0, 1, 16, true},
        {8, 16, 0, 0, 0, false},   // narrower than tall: no square frame
        {4, 16, 5, 0, 0, false},   // more frames than pixels
    };
    Realise();
    for (const Case& c : cases) {
        auto* animation = new FXQIconAnimation(parent_, FXQIconAnimation::ANIMATION_OWNS_IMAGE);
        animation->create();
        animation->setImage(Strip(c.w, c.h), c.frames);
        EXPECT_EQ(animation->getFrameCount(), c.count) << c.w << "x" << c.h << "/" << c.frames;
        EXPECT_EQ(animation->getDefaultWidth(), c.frame_w);
        EXPECT_EQ(animation->isRunning(), c.runs);
        EXPECT_EQ(animation->getImage() != nullptr, c.runs);
        // Only strips of more than one frame tick.
        EXPECT_EQ(animation->timerPending(), c.count > 1);
        {
            FXDCWindow dc(animation);
            animation->draw(dc, FXRect(0, 0, 32, 16));  // must not divide by zero
        }
        delete animation;
    }
}

TEST_F(SmallWidgetsTest, FramesAdvanceOnTheClockAndPauseWithTheParent) {
    Realise();
    auto* animation = new FXQIconAnimation(parent_, FXQIconAnimation::ANIMATION_OWNS_IMAGE);
    animation->create();
    animation->show();
    animation->setImage(Strip(96, 16), 0);
    // The delay starts out at 200 ms, so 199 leaves the first frame and one more brings the
    // second.
    Advance(199);
    EXPECT_EQ(animation->getFrameIndex(), 0);
    Advance(1);
    EXPECT_EQ(animation->getFrameIndex(), 1);
    animation->setDelay(0);  // 200 already: the pending frame keeps its time
    Advance(200);
    EXPECT_EQ(animation->getFrameIndex(), 2);
    // A shorter delay does reach the pending frame: 100 ms later the index is 3.
    animation->setDelay(100);
    Advance(100);
    EXPECT_EQ(animation->getFrameIndex(), 3);
    EXPECT_TRUE(animation->isRunning());

    // At 100 ms a frame, 500 ms would be five frames. A hidden parent only holds the index, and
    // the animation still counts as running and goes on by itself when the parent shows again.
    parent_->hide();
    Advance(500);
    EXPECT_EQ(animation->getFrameIndex(), 3);
    EXPECT_TRUE(animation->isRunning());
    parent_->show();
    Advance(100);
    EXPECT_EQ(animation->getFrameIndex(), 4);
    // From index 4 the two steps lead to 5 and back to 0.
    Advance(100);
    Advance(100);
    EXPECT_EQ(animation->getFrameIndex(), 0);  // wrapped after six

    // Hiding the animation itself stops it, unlike hiding the parent. Showing it does not start it
    // again, which takes a call of start.
    animation->hide();
    EXPECT_FALSE(animation->isRunning());
    animation->show();
    Advance(500);
    EXPECT_EQ(animation->getFrameIndex(), 0);
    animation->start();
    Advance(100);
    EXPECT_EQ(animation->getFrameIndex(), 1);

    // An owned strip goes when replaced (ASan reports a leak otherwise).
    animation->setImage(Strip(32, 16), 0);
    EXPECT_EQ(animation->getFrameCount(), 2);
    animation->setImage(nullptr, 0);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_FALSE(animation->timerPending());
    delete animation;
}

}  // namespace small_widgets_test
