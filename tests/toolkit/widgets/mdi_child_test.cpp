#include "widgets/mdi_child.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "control_fixture.h"
#include "toolkit/font.h"
#include "widgets/mdi_buttons.h"
#include "widgets/label.h"
#include "widgets/mdi_client.h"

namespace mdi_child_test {

using toolkittest::Recorder;
// Image text recorded as text.
class RecordingDC : public widgettest::RecordingDC {
public:
    using widgettest::RecordingDC::RecordingDC;
    void drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t count) override {
        drawText(x, y, text, count);
    }
};

class MDIChildTest : public widgettest::ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        client = new FXMDIClient(shell, 0, 0, 0, 300, 200);
    }
    FXMDIChild* Child(int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* title = u"Disk 1") {
        return new FXMDIChild(client, FXWString(title), nullptr, nullptr, 0, x, y, w, h);
    }
    // The bar's height without a theme.
    int32_t Bar(FXMDIChild* child) {
        return std::max({app->getNormalFont()->getFontHeight(), child->windowButton()->getDefaultHeight(),
                         child->deleteButton()->getDefaultHeight()}) +
               4;
    }
    // A point of the child, on the screen.
    static FXPoint At(const FXWindow* window, int32_t x, int32_t y) {
        FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        window->localToRoot(point);
        return point;
    }
    void Drag(const FXWindow* window, int32_t x, int32_t y, std::initializer_list<FXPoint> moves) {
        const FXPoint from = At(window, x, y);
        Press(from.x, from.y);
        FXPoint last = from;
        for (const FXPoint& to : moves) {
            Move(from.x + to.x, from.y + to.y);
            last = {static_cast<int16_t>(from.x + to.x), static_cast<int16_t>(from.y + to.y)};
        }
        Release(last.x, last.y);
    }
    static FXRect Rect(const FXWindow* window) {
        return FXRect(window->getX(), window->getY(), window->getWidth(), window->getHeight());
    }

    FXMDIClient* client = nullptr;
};

// The frame's areas: the edges and corners 20 pixels deep, the title bar
// over them; no edges without the resize decoration or when minimised.
TEST_F(MDIChildTest, HitAreasByDecorationAndState) {
    FXMDIChild* child = Child(10, 10, 200, 150);
    ShowShell();
    const int32_t title_y = child->getBorder() + 3;
    struct Case {
        int32_t x, y;
        uint8_t all, no_resize, minimised;
    };
    const Case cases[] = {
        {2, 100, MDI_AREA_LEFT, MDI_AREA_NONE, MDI_AREA_NONE},
        {198, 100, MDI_AREA_RIGHT, MDI_AREA_NONE, MDI_AREA_NONE},
        {100, 148, MDI_AREA_BOTTOM, MDI_AREA_NONE, MDI_AREA_NONE},
        {2, 2, MDI_AREA_TOP | MDI_AREA_LEFT, MDI_AREA_NONE, MDI_AREA_NONE},
        {198, 148, MDI_AREA_BOTTOM | MDI_AREA_RIGHT, MDI_AREA_NONE, MDI_AREA_NONE},
        {100, title_y, MDI_AREA_TITLE, MDI_AREA_TITLE, MDI_AREA_TITLE},
        {100, 80, MDI_AREA_NONE, MDI_AREA_NONE, MDI_AREA_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(child->hitTest(c.x, c.y), c.all) << c.x << "," << c.y;
    child->setOptions(child->getOptions() & ~DECOR_RESIZE);
    for (const Case& c : cases) EXPECT_EQ(child->hitTest(c.x, c.y), c.no_resize) << c.x << "," << c.y;
    // The title bar still moves it.
    Drag(child, 100, title_y, {{5, 5}, {30, 20}});
    EXPECT_EQ(Rect(child), FXRect(40, 30, 200, 150));
    child->setOptions(child->getOptions() | DECOR_RESIZE);
    ASSERT_TRUE(child->minimize());
    RunPending();
    for (const Case& c : cases) {
        if (c.y < child->getHeight() && c.x < child->getWidth()) {
            EXPECT_EQ(child->hitTest(c.x, c.y), c.minimised) << c.x << "," << c.y;
        }
    }
}

TEST_F(MDIChildTest, MinimisedChildIsOneTitleBarWithCloseMaximiseAndRestore) {
    FXMDIChild* child = Child(10, 10, 200, 150);
    ShowShell();
    ASSERT_TRUE(child->minimize());
    RunPending();
    EXPECT_EQ(child->getHeight(), Bar(child) + child->getBorder() + 4);
    EXPECT_EQ(child->getWidth(), child->getDefaultWidth());
    EXPECT_TRUE(child->deleteButton()->shown());
    EXPECT_TRUE(child->maximizeButton()->shown());
    EXPECT_TRUE(child->restoreButton()->shown());
    EXPECT_FALSE(child->minimizeButton()->shown());
    EXPECT_FALSE(child->minimize());
    // Restoring brings the normal rectangle back; the icon keeps its place.
    ASSERT_TRUE(child->restore());
    EXPECT_EQ(Rect(child), FXRect(10, 10, 200, 150));
    EXPECT_FALSE(child->restoreButton()->shown());
    EXPECT_TRUE(child->minimizeButton()->shown());
}

// Dragging edges past the minimum: the top edge stops with the height; the
// left edge and a corner keep the minimum while the edge follows the pointer.
TEST_F(MDIChildTest, DraggingEdgesStopsAtTheMinimum) {
    FXMDIChild* child = Child(10, 10, 200, 150);
    ShowShell();
    const int32_t min_w = child->getMinWidth(), min_h = child->getMinHeight();
    // The top edge, at its middle: down by 40, then far past the minimum.
    Drag(child, 100, 2, {{0, 40}, {0, 140}});
    EXPECT_EQ(Rect(child), FXRect(10, 50, 200, 110));
    // The left edge: right, past the minimum width.
    Drag(child, 2, 60, {{150, 0}});
    EXPECT_EQ(child->getWidth(), min_w);
    EXPECT_EQ(child->getX(), 160);
    // The bottom-right corner: up and left past both minima.
    child->position(10, 10, 200, 150);
    Drag(child, 198, 148, {{-190, -140}});
    EXPECT_EQ(Rect(child), FXRect(10, 10, min_w, min_h));
}

TEST_F(MDIChildTest, DoubleClicksOnTheTitleMaximiseAndRestore) {
    FXMDIChild* child = Child(20, 15, 200, 120);
    ShowShell();
    const FXPoint title = At(child, 100, child->getBorder() + 3);
    Click(title.x, title.y);
    Click(title.x, title.y);
    EXPECT_TRUE(child->getOptions() & MDI_MAXIMIZED);
    EXPECT_EQ(Rect(child), FXRect(0, 0, 300, 200));
    Advance(2000);
    const FXPoint again = At(child, 100, child->getBorder() + 3);
    Click(again.x, again.y);
    Click(again.x, again.y);
    EXPECT_FALSE(child->isMaximized());
    EXPECT_EQ(Rect(child), FXRect(20, 15, 200, 120));
}

TEST_F(MDIChildTest, PositioningKeepsTheMinimumSize) {
    FXMDIChild* child = Child(10, 10, 200, 150);
    child->position(5, 6, 10, 10);
    EXPECT_EQ(Rect(child), FXRect(5, 6, child->getMinWidth(), child->getMinHeight()));
    EXPECT_EQ(child->getNormalRect(), Rect(child));
}

// The title as drawn: the longest prefix that fits with "..." after it, or
// the first character alone when not even that fits.
TEST_F(MDIChildTest, LongTitleIsShortened) {
    const char16_t* title = u"Western Digital WD5000AAKS at the secondary master";
    FXMDIChild* child = Child(10, 10, 200, 100, title);
    ShowShell();
    FXFont* font = app->getNormalFont();
    auto drawn = [&] {
        RecordingDC dc(app.get());
        child->draw(dc, FXRect(0, 0, child->getWidth(), child->getHeight()));
        std::vector<std::string> texts;
        for (const std::string& call : dc.calls)
            if (call.rfind("text ", 0) == 0) texts.push_back(call.substr(call.find(' ', call.find(' ', 5) + 1) + 1));
        return texts;
    };
    std::vector<std::string> texts = drawn();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "...");
    // The title runs from after the window button to before the minimise
    // button, "..." included.
    const int32_t text_x = child->getBorder() + 6 + child->windowButton()->getDefaultWidth();
    const int32_t available = std::min(200 - 5 * child->getBorder() - 18 - child->windowButton()->getDefaultWidth(),
                                       child->minimizeButton()->getX() - 2 - text_x) -
                              font->getTextWidth(u"...", 3);
    const int32_t n = static_cast<int32_t>(texts[0].size());
    EXPECT_LE(font->getTextWidth(title, n), available);
    EXPECT_GT(font->getTextWidth(title, n + 1), available);
    child->resize(60, 100);
    RunPending();
    texts = drawn();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "W");
}

// A close the target refuses leaves the child, and the command answers 0;
// one it accepts deletes the child.
TEST_F(MDIChildTest, TargetCanRefuseTheClose) {
    Recorder refuses{nullptr, 0};
    FXMDIChild* child = Child(10, 10, 200, 100);
    child->setTarget(&refuses);
    ShowShell();
    EXPECT_EQ(child->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_MDI_CLOSE), nullptr), 0);
    EXPECT_EQ(client->getMDIChildFirst(), child);
    EXPECT_EQ(refuses.count(SEL_CLOSE), 1u);
    Recorder accepts{nullptr, 1};
    child->setTarget(&accepts);
    EXPECT_EQ(child->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_MDI_CLOSE), nullptr), 1);
    EXPECT_EQ(client->getMDIChildFirst(), nullptr);
    EXPECT_EQ(accepts.count(SEL_DELETE), 1u);
}

// Deleting the active child activates the next shown child, else the
// previous one, else leaves the client without an active child.
TEST_F(MDIChildTest, DeletingTheActiveChildActivatesTheNextElseThePrevious) {
    FXMDIChild* first = Child(10, 10, 150, 100, u"First");
    FXMDIChild* second = Child(20, 20, 150, 100, u"Second");
    FXMDIChild* third = Child(30, 30, 150, 100, u"Third");
    ShowShell();
    client->setActiveChild(second);
    second->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_DELETE), nullptr);
    EXPECT_EQ(client->getActiveChild(), third);
    EXPECT_TRUE(third->isActive());
    third->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_DELETE), nullptr);
    EXPECT_EQ(client->getActiveChild(), first);
    first->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_DELETE), nullptr);
    EXPECT_EQ(client->getActiveChild(), nullptr);
    EXPECT_EQ(client->getMDIChildFirst(), nullptr);
}

// The controls' GUI updates by state: enable, disable, show and hide.
TEST_F(MDIChildTest, UpdatesOfTheControlsFollowTheState) {
    FXMDIChild* child = Child(10, 10, 200, 100);
    Recorder control{nullptr, 1};
    auto update = [&](uint32_t id) {
        control.received.clear();
        child->dispatchMessage(&control, fxsel(SEL_UPDATE, id), nullptr);
        std::vector<uint32_t> ids;
        for (const auto& got : control.received) ids.push_back(got.id);
        return ids;
    };
    using W = FXWindow;
    EXPECT_EQ(update(W::ID_MDI_MAXIMIZE), std::vector<uint32_t>{W::ID_ENABLE});
    EXPECT_EQ(update(W::ID_MDI_RESTORE), std::vector<uint32_t>{W::ID_DISABLE});
    EXPECT_EQ(update(W::ID_MDI_MENUCLOSE), std::vector<uint32_t>{W::ID_HIDE});
    child->maximize();
    EXPECT_EQ(update(W::ID_MDI_MAXIMIZE), std::vector<uint32_t>{W::ID_DISABLE});
    EXPECT_EQ(update(W::ID_MDI_RESTORE), std::vector<uint32_t>{W::ID_ENABLE});
    EXPECT_EQ(update(W::ID_MDI_MENUCLOSE), (std::vector<uint32_t>{W::ID_ENABLE, W::ID_SHOW}));
    child->minimize();
    EXPECT_EQ(update(W::ID_MDI_MINIMIZE), std::vector<uint32_t>{W::ID_DISABLE});
}

// A client that counts the drawing contexts made on it: the outline
// animation draws on the client and erases at once, so only the contexts
// it takes show whether it ran.
class ContextCountingClient : public FXMDIClient {
public:
    using FXMDIClient::FXMDIClient;
    GrContext* getContext() override {
        ++contexts;
        return FXMDIClient::getContext();
    }
    int contexts = 0;
};

TEST_F(MDIChildTest, AnimationSpeedZeroDrawsNoOutline) {
    auto* counting = new ContextCountingClient(shell, 0, 0, 0, 300, 200);
    auto* child = new FXMDIChild(counting, FXWString(u"Disk 1"), nullptr, nullptr, 0, 10, 10, 120, 80);
    ShowShell();
    auto command = [&](uint32_t id) { child->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), nullptr); };
    app->setAnimSpeed(10);
    counting->contexts = 0;
    command(FXWindow::ID_MDI_MAXIMIZE);
    EXPECT_GT(counting->contexts, 0);
    command(FXWindow::ID_MDI_RESTORE);
    RunPending();
    app->setAnimSpeed(0);
    counting->contexts = 0;
    for (uint32_t id : {FXWindow::ID_MDI_MAXIMIZE, FXWindow::ID_MDI_RESTORE, FXWindow::ID_MDI_MINIMIZE})
        command(id);
    EXPECT_EQ(counting->contexts, 0);
    EXPECT_TRUE(child->isMinimized());
}

// Messages the child does not handle reach its content.
TEST_F(MDIChildTest, UnhandledMessagesGoToTheContent) {
    FXMDIChild* child = Child(10, 10, 200, 100);
    EXPECT_EQ(child->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), nullptr), 0);
    auto* content = new FXLabel(child, FXWString(u"Partition table"));
    EXPECT_EQ(child->contentWindow(), content);
    FXWString text;
    EXPECT_EQ(child->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE), &text), 1);
    EXPECT_EQ(text, FXWString(u"Partition table"));
}

}  // namespace mdi_child_test
