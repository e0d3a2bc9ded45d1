// The window tree: geometry events, visible regions, exposure one window
// at a time, drop shadows and window contexts.
#include "graphics/window.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/context.h"
#include "graphics/event.h"
#include "memory_screen.h"

namespace window_test {

namespace {

// A copy of an event that can be compared and printed. It keeps the window's name, not its
// pointer, so it stays valid after the window is destroyed.
struct Seen {
    int32_t type;
    std::string window;
    GrRect rect;
    bool into_image;  // the window had a current context (painted offscreen)
    bool operator==(const Seen& o) const {
        return type == o.type && window == o.window && rect == o.rect && into_image == o.into_image;
    }
};

// Found by gtest through the argument's namespace, so a failed comparison prints readable events
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{" << s.type << " " << s.window << " (" << s.rect.x1 << "," << s.rect.y1 << ","
               << s.rect.x2 << "," << s.rect.y2 << ")" << (s.into_image ? " image" : "") << "}";
}

// What the handler received, in order. It is global because Record is a free function without
// access to the fixture; tests clear it just before the step they check.
std::vector<Seen> g_seen;
bool g_paint = false;  // paint exposed windows in their colour

// The root is recognised by its pointer, the other windows by the string that Make stored in
// user_data.
std::string Name(GrWindow* w) {
    if (w == GrRootWindow()) return "root";
    return w && w->user_data ? static_cast<const char*>(w->user_data) : "?";
}

// Windows other than the root, A, B and C share white. The root's black is what the tests expect
// as pixel value 0.
uint32_t ColourOf(GrWindow* w) {
    std::string n = Name(w);
    if (n == "root") return GrRgb(0, 0, 0);
    if (n == "A") return GrRgb(200, 100, 40);
    if (n == "B") return GrRgb(0, 0, 255);
    if (n == "C") return GrRgb(0, 255, 0);
    return GrRgb(255, 255, 255);
}

// As the toolkit paints: its own rectangle (the context also reaches over
// the window's shadow).
void Paint(GrWindow* w) {
    // Coordinates in the context start at the window's own corner, hence the rectangle from 0,0 to
    // the window's size. The context has to be released after drawing.
    GrContext* c = GrGetWindowContext(w);
    c->SetForeground(ColourOf(w));
    c->FillRegion(GrRegion(GrRect{0, 0, w->x2 - w->x1, w->y2 - w->y1}));
    GrReleaseWindowContext(w, c);
}

void Record(GrEvent* e) {
    // The context is looked at while the callback runs, which is the moment that tells offscreen
    // painting from an ordinary expose.
    g_seen.push_back({e->type, Name(e->window), GrRect{e->x1, e->y1, e->x2, e->y2}, e->window && e->window->context});
    // Painting has to happen inside the callback, since a shadow is made from what the windows
    // below draw at that point.
    if (g_paint && e->type == kGrExpose) Paint(e->window);
}

class WindowTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.Open());
        GrSetEventHandler(Record);
        g_seen.clear();
        g_paint = false;
    }
    // The windows are destroyed while the screen is still open.
    void TearDown() override {
        while (!windows.empty()) windows.pop_back();  // children were made after their parents
        GrCloseScreen();
    }

    // Takes a position in screen coordinates, also for a child, and a size. The fixture owns the
    // window and the returned pointer lasts until its entry leaves the vector. The name is kept by
    // pointer, so it must outlive the window, as string literals do. The new window is not mapped.
    GrWindow* Make(GrWindow* parent, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
        windows.push_back(std::make_unique<GrWindow>(parent, x, y, w, h, const_cast<char*>(name)));
        return windows.back().get();
    }
    // Every pending expose as the event wait would hand it out.
    std::vector<Seen> Drain() {
        // Collects what GrNextExpose returns; events that go through the handler land in g_seen
        // instead. The image flag is therefore set to false here without looking at the window.
        std::vector<Seen> out;
        GrEvent e;
        while (GrNextExpose(&e)) {
            out.push_back({e.type, Name(e.window), GrRect{e.x1, e.y1, e.x2, e.y2}, false});
            if (g_paint) Paint(e.window);
        }
        return out;
    }
    // Reads one 32-bit pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and
    // rebuilds it with GrRgb so that it compares directly with ColourOf. The copy avoids reading
    // bytes through a wrongly typed pointer.
    uint32_t At(int x, int y) {
        uint32_t word;
        std::memcpy(&word, screen.Pixel(x, y), 4);
        return GrRgb((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
    }
    // A, with child B, and C above A, all mapped and painted.
    void Build() {
        // On the screen A covers 10,10 to 50,40, B 30,30 to 40,40 and C 40,20 to 80,60. C hides
        // A's part from 40,20 to 50,40, which is 30,10 to 40,30 in A's own coordinates, the
        // rectangle many expectations below name.
        a = Make(nullptr, "A", 10, 10, 40, 30);
        b = Make(a, "B", 30, 30, 10, 10);
        c = Make(nullptr, "C", 40, 20, 40, 40);
        for (GrWindow* w : {a, b, c}) GrMapWindow(w);
        // Uses up the exposes and events of the setup, so a test starts with nothing pending.
        Drain();
        g_seen.clear();
    }

    MemoryScreen screen{100, 80, 32};
    std::vector<std::unique_ptr<GrWindow>> windows;
    GrWindow *a = nullptr, *b = nullptr, *c = nullptr;
};

// Expected values for the comparisons: an expose with a rectangle relative to its window, and
// below it another event, whose rectangle stays zero when the event carries no geometry.
Seen Ex(const char* w, GrRect r) { return Seen{kGrExpose, w, r, false}; }
Seen Ev(int32_t type, const char* w, GrRect r = GrRect{}) { return Seen{type, w, r, false}; }

TEST_F(WindowTree, CreationClampsNegativeSizes) {
    struct Case {
        int32_t x, y, w, h;
        GrRect rect;
        bool empty;
    };
    const Case cases[] = {
        {10, 20, -3, 5, {10, 20, 10, 25}, true},
        {5, 5, 0, -1, {5, 5, 5, 5}, true},
        {-4, 70, 30, 20, {-4, 70, 26, 90}, false},
    };
    // A negative size counts as zero: x 10 with width -3 gives x1 = x2 = 10. The shape is empty as
    // soon as one side is zero, while a window partly off the screen keeps its full rectangle.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        g_seen.clear();
        GrWindow* w = Make(nullptr, "N", k.x, k.y, k.w, k.h);
        EXPECT_EQ((GrRect{w->x1, w->y1, w->x2, w->y2}), k.rect);
        EXPECT_EQ(!GrRegionNotEmpty(&w->shape), k.empty);
        EXPECT_EQ(g_seen, (std::vector<Seen>{Ev(kGrWindowCreated, "N", k.rect), Ev(kGrWindowConfigured, "N", k.rect)}));
        EXPECT_EQ(GrRootWindow()->first_child, w);  // topmost
        EXPECT_FALSE(w->flags & kGrWindowFlagMapped);
    }
}

// Each step runs on the state the steps before it left.
TEST_F(WindowTree, ChangesSendEventsAndExposeWhatTheyUncover) {
    Build();
    // The events are those sent to the handler during the action, the exposes those fetched
    // afterwards.
    struct Step {
        const char* what;
        std::function<void()> action;
        std::vector<Seen> events;
        std::vector<Seen> exposes;
    };
    // Actions that need preparation do it first and throw away its results by clearing g_seen and
    // draining. Expose rectangles are bounding boxes: with C unmapped, the root regains an L
    // around A's corner but reports 40,20 to 80,60.
    const std::vector<Step> steps = {
        {"map a mapped window", [&] { GrMapWindow(a); }, {}, {}},
        {"move to where it is", [&] { GrMoveWindow(a, 10, 10); }, {}, {}},
        {"raise the first child", [&] { GrRaiseWindow(c); }, {}, {}},
        {"lower the last child", [&] { GrLowerWindow(a); }, {}, {}},
        {"raise a lone child", [&] { GrRaiseWindow(b); }, {}, {}},
        {"unmap an unmapped window", [&] { GrUnmapWindow(b), g_seen.clear(), Drain(), GrUnmapWindow(b); }, {}, {}},
        {"map", [&] { GrMapWindow(b); }, {Ev(kGrWindowMapped, "B")}, {Ex("B", {0, 0, 10, 10})}},
        {"lower: A shows where C was above it", [&] { GrLowerWindow(c); }, {}, {Ex("A", {30, 10, 40, 30})}},
        {"raise: C shows again", [&] { GrRaiseWindow(c); }, {}, {Ex("C", {0, 0, 10, 20})}},
        {"unmap: the windows below", [&] { GrUnmapWindow(c); }, {Ev(kGrWindowUnmapped, "C")},
         {Ex("A", {30, 10, 40, 30}), Ex("root", {40, 20, 80, 60})}},
        {"map the parent of a mapped child", [&] { GrUnmapWindow(a), Drain(), g_seen.clear(), GrMapWindow(a); },
         {Ev(kGrWindowMapped, "A")}, {Ex("A", {0, 0, 40, 30}), Ex("B", {0, 0, 10, 10})}},
        {"move: old and new area", [&] { GrMoveWindow(a, 50, 40); }, {Ev(kGrWindowConfigured, "A", {50, 40, 90, 70})},
         {Ex("root", {10, 10, 50, 40}), Ex("A", {0, 0, 40, 30}), Ex("B", {0, 0, 10, 10})}},
        {"reshape to an L", [&] {
             // A bar 40 wide and 10 high plus a column 10 wide and 30 high, relative to the
             // window. The bounds stay 40 by 30, so the configured event repeats the old
             // rectangle, and the root gets back 60,50 to 90,70. B moved along with A to 70,60 and
             // lies in that uncovered part.
             GrRegion l(GrRect{0, 0, 40, 10});
             GrRegionAddRect(&l, GrRect{0, 0, 10, 30});
             GrReshapeWindow(a, l);
         },
         {Ev(kGrWindowConfigured, "A", {50, 40, 90, 70})},
         {Ex("A", {0, 0, 40, 30}), Ex("root", {60, 50, 90, 70})}},  // B lies outside the new shape
        {"invalidate a rectangle of a window", [&] { GrInvalidateRect(a, GrRect{5, 5, 20, 20}); }, {},
         {Ex("A", {5, 5, 20, 20})}},
        {"reparent: nothing invalidated, no event", [&] { GrReparentWindow(b, GrRootWindow()); }, {}, {}},
        {"reparent under itself is refused", [&] { GrReparentWindow(b, b), GrReparentWindow(GrRootWindow(), a); }, {}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        g_seen.clear();
        s.action();
        // Compared before draining, so that only what the action itself sent is judged.
        EXPECT_EQ(g_seen, s.events);
        EXPECT_EQ(Drain(), s.exposes);
    }
    // The refused calls left the tree as it was: B stays under the root, where the step before put
    // it, and A did not become the root's parent.
    EXPECT_EQ(b->parent, GrRootWindow());
    EXPECT_EQ(a->parent, GrRootWindow());
}

TEST_F(WindowTree, WindowAtCountsShadowsWhenAsked) {
    Build();
    GrSetWindowShadow(c, true);
    // Covers the point 2,2 and is topmost, so the lookup must skip it for being unmapped.
    GrWindow* hidden = Make(nullptr, "H", 0, 0, 5, 5);  // topmost, never mapped
    (void)hidden;
    struct Case {
        int32_t x, y;
        const char* plain;        // GrWindowAt without shadows
        const char* with_shadow;  // and with them
    };
    const Case cases[] = {
        {100, 5, nullptr, nullptr},  // (width, y): outside
        {-1, 5, nullptr, nullptr},
        {5, 80, nullptr, nullptr},
        {99, 79, "root", "root"},
        {2, 2, "root", "root"},      // only an unmapped window there
        {12, 12, "A", "A"},
        {32, 32, "B", "B"},          // the deepest
        {45, 25, "C", "C"},          // C above A
        {82, 30, "root", "C"},       // C's right shadow strip
        {45, 62, "root", "C"},       // C's bottom shadow strip
        {82, 22, "root", "root"},    // the shadow starts 5 rows down
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        // Points outside the screen give null, turned into "none" below so that a mismatch prints
        // as text.
        GrWindow* plain = GrWindowAt(k.x, k.y, false);
        GrWindow* shadowed = GrWindowAt(k.x, k.y, true);
        EXPECT_EQ(plain ? Name(plain) : "none", k.plain ? k.plain : "none");
        EXPECT_EQ(shadowed ? Name(shadowed) : "none", k.with_shadow ? k.with_shadow : "none");
    }
}

TEST_F(WindowTree, ShadowIsPaintedFromTheWindowsBelowAndDarkened) {
    // Switched on before the first drain, so that the root's pending area is painted too.
    g_paint = true;
    Drain();
    a = Make(nullptr, "A", 10, 10, 60, 50);
    c = Make(nullptr, "C", 20, 20, 30, 20);  // above A, its shadow on A
    GrMapWindow(a);
    GrMapWindow(c);
    GrSetWindowShadow(c, true);
    Drain();
    // Integer division cuts the fractions: 200, 100 and 40 become 167, 83 and 33.
    const uint32_t dark = GrRgb(200 * 215 / 256, 100 * 215 / 256, 40 * 215 / 256);
    // C ends at column 50 and row 40. Its shadow is C's area moved 5 right and 5 down, so the
    // right strip takes columns 50 to 54 from row 25 on, and the bottom strip rows 40 to 44 from
    // column 25 on.
    EXPECT_EQ(At(52, 30), dark);        // right strip
    EXPECT_EQ(At(30, 42), dark);        // bottom strip
    EXPECT_EQ(At(52, 22), ColourOf(a)); // above the strip
    EXPECT_EQ(At(55, 30), ColourOf(a)); // beside it
    EXPECT_EQ(At(30, 30), ColourOf(c));

    // Only the shadow exposed: A is painted into an image through the
    // callback, and C's own event has an empty rectangle.
    GrInvalidateRect(a, GrRect{40, 15, 45, 35});
    g_seen.clear();
    std::vector<Seen> exposes = Drain();
    EXPECT_EQ(exposes, (std::vector<Seen>{Ex("C", {0, 0, 0, 0})}));
    // One piece per strip.
    EXPECT_EQ(g_seen, (std::vector<Seen>{Seen{kGrExpose, "A", {40, 15, 45, 30}, true},
                                         Seen{kGrExpose, "A", {40, 30, 45, 35}, true}}));
    // Darkening the stored pixel again would turn its red from 167 into 140. The result stays
    // right because A is painted afresh before it is darkened.
    EXPECT_EQ(At(52, 30), dark);  // darkened once, not twice
    EXPECT_EQ(At(30, 30), ColourOf(c));

    // Turning the shadow off exposes A where the shadow was.
    GrSetWindowShadow(c, false);
    // A's rectangle is the bounding box of both strips, 25,25 to 55,45 on the screen.
    EXPECT_EQ(Drain(), (std::vector<Seen>{Ex("C", {0, 0, 30, 20}), Ex("A", {15, 15, 45, 35})}));
    EXPECT_EQ(At(52, 30), ColourOf(a));
    EXPECT_EQ(At(30, 42), ColourOf(a));
}

TEST_F(WindowTree, NoExposesWhileTheConsoleIsAwayAndAllAfterItsReturn) {
    Build();
    GrEvent event;
    GrTimeout wait{5, 0};
    // The signal switches the console away and, raised again further down, back. Each time a wait
    // that delivers no event comes before console_active is checked.
    raise(SIGUSR2);
    EXPECT_FALSE(GrWaitEvent(&event, &wait));
    ASSERT_FALSE(GrScreen.console_active);

    GrMoveWindow(c, 50, 30);  // changes while away expose nothing yet
    EXPECT_FALSE(GrNextExpose(nullptr));
    g_seen.clear();
    GrFlushExposes(a, GrRegion());
    EXPECT_TRUE(g_seen.empty());

    raise(SIGUSR2);
    EXPECT_FALSE(GrWaitEvent(&event, &wait));
    ASSERT_TRUE(GrScreen.console_active);
    g_seen.clear();
    // Though called for A with an empty region, the flush after the return hands out the whole
    // tree, parents before children and lower windows before higher ones, and leaves nothing
    // pending.
    GrFlushExposes(a, GrRegion());
    const std::vector<Seen> all = {Ex("root", {0, 0, 100, 80}), Ex("A", {0, 0, 40, 30}),
                                   Ex("B", {0, 0, 10, 10}), Ex("C", {0, 0, 40, 40})};
    EXPECT_EQ(g_seen, all);
    EXPECT_FALSE(GrNextExpose(nullptr));
}

TEST_F(WindowTree, WindowContextsClipToTheVisibleArea) {
    g_paint = true;
    Build();
    // A's context: origin at its corner, C and B cut out.
    GrContext* context = GrGetWindowContext(a);
    context->SetForeground(GrRgb(255, 255, 0));
    // Larger than A on purpose, so that the clip alone decides what changes. The checks take A's
    // corner, its last column, C, B and the pixel just left of A.
    context->FillRegion(GrRegion(GrRect{0, 0, 100, 100}));
    GrReleaseWindowContext(a, context);
    EXPECT_EQ(At(10, 10), GrRgb(255, 255, 0));
    EXPECT_EQ(At(49, 15), GrRgb(255, 255, 0));
    EXPECT_EQ(At(45, 25), ColourOf(c));
    EXPECT_EQ(At(32, 32), ColourOf(b));
    EXPECT_EQ(At(9, 10), 0u);

    // This context no longer cuts out B, A's child, but still leaves out C, which is a sibling
    // above A.
    context = GrGetWindowContextOverChildren(a);
    context->SetForeground(GrRgb(255, 255, 255));
    context->DrawPoint(22, 22);  // B's pixel (32, 32)
    context->DrawPoint(35, 15);  // under C: nothing
    GrReleaseWindowContext(a, context);
    EXPECT_EQ(At(32, 32), GrRgb(255, 255, 255));
    EXPECT_EQ(At(45, 25), ColourOf(c));

    // A window wholly covered by another draws nothing.
    GrWindow* covered = Make(c, "D", 50, 30, 10, 10);
    GrWindow* cover = Make(c, "E", 45, 25, 20, 20);
    GrMapWindow(covered);
    GrMapWindow(cover);
    Drain();
    // Taken after the drain, when D and E have been painted, so a difference can only come from
    // the drawing below.
    std::vector<uint8_t> before(screen.fb->memory(), screen.fb->memory() + 100 * 80 * 4);
    context = GrGetWindowContext(covered);
    context->SetForeground(GrRgb(1, 2, 3));
    context->FillRegion(GrRegion(GrRect{-50, -50, 50, 50}));
    context->DrawPoint(0, 0);
    GrReleaseWindowContext(covered, context);
    EXPECT_EQ(std::vector<uint8_t>(screen.fb->memory(), screen.fb->memory() + 100 * 80 * 4), before);
}

TEST_F(WindowTree, MarksSkipAreasAlreadyInvalidAndExposeClearsThem) {
    Build();
    // Marks A and its child B but not the sibling C. A then reports its full 40 by 30 although C
    // hides a corner, because the visible L has those bounds.
    GrInvalidateSubtree(a, false);
    EXPECT_TRUE(a->flags & kGrWindowFlagInvalid);
    EXPECT_TRUE(GrWindowInvalidPending(b));
    EXPECT_FALSE(GrWindowInvalidPending(c));
    std::vector<Seen> exposes = Drain();
    EXPECT_EQ(exposes, (std::vector<Seen>{Ex("A", {0, 0, 40, 30}), Ex("B", {0, 0, 10, 10})}));
    EXPECT_FALSE(GrWindowInvalidPending(b));
    // Destroying a mapped window exposes what was under it.
    windows.erase(windows.begin() + 2);  // C
    EXPECT_EQ(Drain(), (std::vector<Seen>{Ex("A", {30, 10, 40, 30}), Ex("root", {40, 20, 80, 60})}));
}

}  // namespace

}  // namespace window_test
