// Icon groups: header heights, group heights per style, the header's
// graded line, repaints, and the expand and collapse animation on a test
// clock that moves only while the animation sleeps.
#include <gtest/gtest.h>

#include <map>

#include "toolkit/dc_window.h"
#include "toolkit/font.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "views/browser_view.h"
#include "views/icon_group.h"
#include "views/icon_item.h"
#include "views_fixture.h"

namespace icon_group_test {

using namespace viewstest;

// A browser view that answers what groups ask of their list.
class GroupOwner : public FXQBrowserView, public FXQIconItemOwner {
public:
    using FXQBrowserView::FXQBrowserView;
    // The answers come straight from public fields, so a test can switch style or item size
    // between two calls. Nothing tells the group of such a change; the test has to ask for the
    // height or lay out again itself.
    uint32_t getViewStyle() const override { return style; }
    FXFont* getItemFont() const override { return colours.itemFont; }
    const FXQIconStyle& getCurrentStyle() const override { return colours; }
    FXImage* getCheckPicture() const override { return check; }
    FXImage* getExpanderPicture() const override { return expander; }
    // No column has any room here: these tests measure groups, not the cells inside an item.
    void getColumnGeometry(int32_t, int32_t& offset, int32_t& width) const override { offset = width = 0; }
    int32_t getItemWidth() override { return itemWidth; }
    int32_t getItemHeight() override { return itemHeight; }
    void repaintRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
        // Counts requests, whether or not they lead to drawing. A test sets the counter to zero
        // right before the step it measures.
        ++repaints;
        FXQBrowserView::repaintRect(x, y, w, h);
    }
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        // Keeps the two animation messages in the order they arrive, then passes each message on
        // to the base class, so recording does not swallow anything.
        if (type == FXQIconGroup::kAnimationStarts || type == FXQIconGroup::kAnimationEnds) heard.push_back(type);
        return FXQBrowserView::onDefault(sender, selector, data);
    }

    uint32_t style = ICONSTYLE_DETAILS;
    FXQIconStyle colours;
    // Both pictures are borrowed: the test that sets one keeps it in a unique_ptr. While null, the
    // header has no picture to measure.
    FXImage* check = nullptr;
    FXImage* expander = nullptr;
    int32_t itemWidth = 100;
    int32_t itemHeight = 20;
    int repaints = 0;
    std::vector<uint32_t> heard;
};

// The clock the animation reads, moved only by its sleeps.
int64_t testNow = 0;
// Set to zero before a step; if it is still zero afterwards, no animation step waited.
int sleeps = 0;
int64_t TestClock() { return testNow; }
// Turns microseconds into the clock's milliseconds by whole division: 15000 moves it by 15, while
// a sleep below 1000 would not move it at all.
void TestSleep(uint32_t microseconds) {
    ++sleeps;
    testNow += microseconds / 1000;
}

class IconGroupTest : public ViewsFixture {
protected:
    void SetUp() override {
        OpenScreen(640, 480, 32);
        app->create();
        browser = MakeBrowser("a\n");
        // TearDown deletes just the shell; the view, as its child, goes with it.
        shell = new FXShell(app.get(), 0, 0, 0, 640, 480);
        owner = new GroupOwner(shell, browser.get());
        owner->position(0, 0, 400, 300);
        // The fonts are the ones CaptionHeight and ItemFontHeight measure, so expected heights
        // follow whatever font is installed. White behind and black text give the pixel checks
        // known colours.
        owner->colours.itemFont = app->getNormalFont();
        owner->colours.captionFont = app->getBoldFont();
        owner->colours.backColor = 0xffffffff;
        owner->colours.captionColor = 0xff000000;
        shell->create();
        shell->show();
        app->refresh();
        // Work left over from showing the window is run off before the group exists, so it does
        // not mix with what a test does to the group.
        DeliverChores();
        app->runPendingEvents(nullptr);
        // The height tests count on exactly five items: 5 * 20 in rows, three rows when two stand
        // side by side.
        group = new FXQIconGroup(owner, 7, nullptr);
        for (int i = 0; i < 5; ++i) new FXQIconItem(group, nullptr);
    }
    // The view was built on the raw browser pointer, so the shell goes first and the browser after
    // it. Clock and sleeper are set through global and static functions and would outlast the
    // fixture, so they are cleared for the next test.
    void TearDown() override {
        delete shell;
        browser.reset();
        fxsetclock(nullptr);
        FXQIconGroup::setSleeper(nullptr);
    }
    // A picture of the given frames of 16 pixels.
    std::unique_ptr<FXImage> Picture(int32_t width, int32_t height) {
        auto picture = std::make_unique<FXImage>(app.get(), nullptr, IMAGE_OWNED, width, height);
        picture->create();
        return picture;
    }
    int32_t CaptionHeight() const { return app->getBoldFont()->getFontHeight(); }
    int32_t ItemFontHeight() const { return app->getNormalFont()->getFontHeight(); }
    // Reads from the root window, so the coordinates are the screen's. They equal the view's
    // because shell and view both sit at (0, 0). The mask drops the alpha byte.
    FXColor Pixel(int32_t x, int32_t y) {
        FXDCWindow dc(app->FXApp::getRootWindow());
        dc.clipChildren(false);
        return dc.readPixel(x, y) & 0xffffffu;
    }

    TreeBrowserRef browser;
    FXShell* shell = nullptr;
    GroupOwner* owner = nullptr;
    FXQIconGroup* group = nullptr;
};

TEST_F(IconGroupTest, HeaderHeightFromCaptionSecondLineAndCheckBox) {
    // A strip of frames 16 pixels high: the header must count one frame of 16, not the picture's
    // 192.
    auto check = Picture(16, 192);
    struct Case {
        const char* what;
        const char16_t* caption;
        const char16_t* second;
        bool box;
        int32_t height;
    };
    // Anything in the header adds 10 pixels once. The box alone gives 16 + 8 + 10 = 34; beside a
    // caption the taller of the two counts, so a caption 15 high still gives 34 and not 49.
    const Case cases[] = {
        {"nothing", u"", u"", false, 0},
        {"caption", u"Disks", u"", false, CaptionHeight() + 10},
        {"caption and second line", u"Disks", u"two", false, CaptionHeight() + ItemFontHeight() + 2 + 10},
        {"check box alone", u"", u"", true, 16 + 8 + 10},
        {"check box beside a caption", u"Disks", u"", true, std::max(CaptionHeight(), 16 + 8) + 10},
    };
    owner->check = check.get();
    for (const Case& c : cases) {
        auto* fresh = new FXQIconGroup(owner, 8, nullptr);
        fresh->setCaption(FXWString(c.caption));
        fresh->setText(FXWString(c.second));
        // Setting even state 0 gives the header a box; a group whose state was never set has none
        // and gets no height for it.
        if (c.box) fresh->setCheckState(0);
        EXPECT_EQ(fresh->headerHeight(400), c.height) << c.what;
        delete fresh;
    }
}

TEST_F(IconGroupTest, HeightsPerStyleCollapsedAndNarrowGrid) {
    group->setCaption(FXWString(u"Disks"));
    const int32_t header = group->headerHeight(400);
    ASSERT_GT(header, 0);
    const uint32_t styles[] = {ICONSTYLE_LIST,  ICONSTYLE_DETAILS, ICONSTYLE_ICONS,
                               ICONSTYLE_THUMBNAILS, ICONSTYLE_TILES, ICONSTYLE_CATEGORY};
    // State 1 is collapsed and 0 expanded; false changes it at once, without the animation.
    // Collapsed, the items count for nothing, so each style gives the same height.
    group->setExpandState(1, false);
    for (uint32_t style : styles) {
        owner->style = style;
        EXPECT_EQ(group->getDefaultHeight(400), header + 4) << "collapsed, style " << style;
    }
    group->setExpandState(0, false);
    // Five rows of 20 and twice 4 pixels: 108 below the header.
    owner->style = ICONSTYLE_DETAILS;
    EXPECT_EQ(group->getDefaultHeight(400), header + 5 * 20 + 4 + 4);
    // In this style the items add no height, which leaves the two margins of 4.
    owner->style = ICONSTYLE_THUMBNAILS;
    EXPECT_EQ(group->getDefaultHeight(400), header + 4 + 4);
    owner->style = ICONSTYLE_ICONS;
    owner->itemWidth = 72;
    owner->itemHeight = 72;
    // The width is 92, and (92 - 4) / 88 gives one item a row, hence five rows of 88. At 93 the
    // division still gives one; at 180 it gives two, and five items then need three rows, the last
    // half full.
    const int32_t narrow = 4 + 72 + 16;
    EXPECT_EQ(group->getDefaultHeight(narrow), header + 5 * (72 + 16) + 4 + 4) << "one item a row";
    EXPECT_EQ(group->getDefaultHeight(narrow + 1), header + 5 * (72 + 16) + 4 + 4) << "still one: (w - 4) / 88";
    EXPECT_EQ(group->getDefaultHeight(4 + 2 * 88), header + 3 * (72 + 16) + 4 + 4) << "two a row";

    // Without caption the items start at the group's top.
    auto* bare = new FXQIconGroup(owner, 9, nullptr);
    new FXQIconItem(bare, nullptr);
    owner->style = ICONSTYLE_DETAILS;
    owner->itemWidth = 100;
    owner->itemHeight = 20;
    // Height first, then geometry, then layout: the positions read below are those layout sets.
    bare->setGeometry(0, 0, 400, bare->getDefaultHeight(400));
    bare->layout();
    EXPECT_EQ(bare->headerHeight(400), 0);
    EXPECT_EQ(bare->getChildren()[0]->getY(), 0);
    EXPECT_EQ(bare->getItemsRect().y, 0);
}

TEST_F(IconGroupTest, HeaderPartsAndHits) {
    auto check = Picture(16, 192);
    auto expander = Picture(9, 27);
    owner->check = check.get();
    owner->expander = expander.get();
    group->setCaption(FXWString(u"Disks"));
    group->setCheckState(1);
    group->setExpandState(0, false);
    // The rectangles of the header's parts are read after layout has placed them for this
    // geometry.
    group->setGeometry(0, 0, 400, group->getDefaultHeight(400));
    group->layout();
    const FXRect box = group->getCheckRect();
    const FXRect button = group->getExpanderRect();
    EXPECT_EQ(box.w, 16);
    EXPECT_EQ(button.w, 9);
    EXPECT_GE(box.x, button.x + button.w) << "the check box stands right of the button";
    EXPECT_GE(group->getCaptionRect().x, box.x + box.w);
    struct Case {
        FXPoint point;
        uint32_t part;
    };
    // Points 2 pixels inside the box and the button name those parts, not the header around them.
    // The header ends before the group does: x 250 hits it and 350 does not, though the group is
    // 400 wide. A point over the items belongs to no part.
    const Case cases[] = {
        {{static_cast<int16_t>(box.x + 2), static_cast<int16_t>(box.y + 2)}, FXQIconGroup::kPartCheck},
        {{static_cast<int16_t>(button.x + 2), static_cast<int16_t>(button.y + 2)}, FXQIconGroup::kPartExpander},
        {{250, static_cast<int16_t>(group->getHeaderRect().y + 2)}, FXQIconGroup::kPartHeader},
        {{350, static_cast<int16_t>(group->getHeaderRect().y + 2)}, FXQIconGroup::kPartNone},
        {{10, static_cast<int16_t>(group->getItemsRect().y + 2)}, FXQIconGroup::kPartNone},
    };
    for (const Case& c : cases) EXPECT_EQ(group->hitPart(c.point), c.part) << c.point.x << "," << c.point.y;
}

TEST_F(IconGroupTest, GradedLineUnderTheCaptionExceptInCategory) {
    group->setCaption(FXWString(u"Disks"));
    for (uint32_t style : {ICONSTYLE_DETAILS, ICONSTYLE_CATEGORY}) {
        owner->style = style;
        group->setGeometry(0, 0, 400, group->getDefaultHeight(400));
        group->layout();
        {
            // The block ends this drawing context before Pixel opens its own on the root window.
            FXDCWindow dc(owner);
            dc.setClipRectangle(0, 0, 400, 300);
            group->paintBackground(dc, FXRect(0, 0, 400, group->getHeaderRect().y + group->getHeaderRect().h));
        }
        // The line is the header's last pixel row.
        const int32_t y = group->getHeaderRect().h - 1;
        if (style == ICONSTYLE_CATEGORY) {
            for (int32_t x : {0, 150, 299}) EXPECT_EQ(Pixel(x, y), 0xffffffu) << "no line in CATEGORY";
            continue;
        }
        // Blue is the high byte. Over 300 pixels blue runs from 200 and the other two from 0
        // towards 255: at x 150 that is 200 + 55 / 2 = 227 (0xe3) and 127 (0x7f), at 299 each is
        // 254 (0xfe).
        EXPECT_EQ(Pixel(0, y), 0xc80000u) << "pure blue 200";
        EXPECT_EQ(Pixel(150, y), 0xe37f7fu);
        EXPECT_EQ(Pixel(299, y), 0xfefefeu);
        EXPECT_EQ(Pixel(300, y), 0xffffffu) << "300 pixels long";
    }
}

TEST_F(IconGroupTest, SameCaptionRepaintsOnce) {
    owner->repaints = 0;
    group->setCaption(FXWString(u"Disks"));
    // An equal caption is no change, so the count stays at one.
    group->setCaption(FXWString(u"Disks"));
    EXPECT_EQ(owner->repaints, 1);
    group->setCheckState(1);
    // Zeroed after the first call, which may repaint; the repeated state is what must not.
    owner->repaints = 0;
    group->setCheckState(1);
    EXPECT_EQ(owner->repaints, 0);
}

TEST_F(IconGroupTest, AnimationEndsAcrossAClockWrapAndSkipsNothingToMove) {
    fxsetclock(TestClock);
    FXQIconGroup::setSleeper(TestSleep);
    group->setCaption(FXWString(u"Disks"));
    // Collapsed without animation, so the height kept below is the header plus 4 and the animated
    // step starts from there.
    group->setExpandState(1, false);
    group->create();
    group->setGeometry(0, 0, 400, group->getDefaultHeight(400));
    const int32_t collapsed = group->getHeight();

    // Starts 100 ms below the largest signed 32-bit value, so most of the roughly 700 ms run lies
    // beyond it. testNow itself has 64 bits and goes on counting, which keeps the difference below
    // plain.
    testNow = 0x7fffffffLL - 100;  // wraps 100 ms in
    sleeps = 0;
    owner->heard.clear();
    group->setExpandState(0, true);
    const int64_t took = testNow - (0x7fffffffLL - 100);
    // Time passes through sleeps alone, so the range allows for the size of a sleep step and not
    // for a slow machine.
    EXPECT_GE(took, 690);
    EXPECT_LE(took, 720);
    // One start and one end are already here when setExpandState returns: the call runs the whole
    // animation before it comes back.
    EXPECT_EQ(owner->heard, (std::vector<uint32_t>{FXQIconGroup::kAnimationStarts, FXQIconGroup::kAnimationEnds}));
    EXPECT_FALSE(group->getFlags() & ELEMENT_ANIMATING);
    EXPECT_EQ(group->getHeight(), collapsed + 5 * 20 + 4) << "ends at its full height";

    // A group without items has nothing to collapse: no animation at all.
    auto* empty = new FXQIconGroup(owner, 8, nullptr);
    empty->setCaption(FXWString(u"Empty"));
    // Expanded first, so that the collapse below is a real change of state.
    empty->setExpandState(0, false);
    empty->create();
    empty->setGeometry(0, 300, 400, empty->headerHeight(400));
    sleeps = 0;
    owner->heard.clear();
    empty->setExpandState(1, true);
    EXPECT_EQ(sleeps, 0);
    EXPECT_TRUE(owner->heard.empty());
    // The state changes even though nothing moved.
    EXPECT_EQ(empty->getExpandState(), 1u);
}

}  // namespace icon_group_test
