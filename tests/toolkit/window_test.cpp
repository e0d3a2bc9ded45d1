/*
 * Checks windows and composites on a live tree: the tests build small trees under the fixture's
 * root, drive them by direct calls or dispatched messages, and compare geometry, surfaces, links
 * and recorded messages. Much of the work is deferred, so a change shows on the screen or at a
 * target only once RunPending has run, often after an app refresh. The stream tests save one
 * object to memory and load it back, or feed the loader hand-written or shortened bytes. Who frees
 * the loaded windows depends on the outcome: after a good load the test deletes them itself, after
 * a failed one closing the stream does.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "toolkit/composite.h"
#include "toolkit/cursor.h"
#include "toolkit/stream.h"
#include "window_fixture.h"

namespace window_test {

namespace {

using namespace toolkittest;

class Windows : public WindowFixture {};

// A composite that counts the ones in memory; a stream names its class.
class CountedComposite : public FXComposite {
    FX_OBJECT_CLASS(CountedComposite)
public:
    CountedComposite(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXComposite(parent, options, x, y, w, h) {
        ++live;
    }
    ~CountedComposite() override { --live; }
    // Shared by all tests in the process, so a test compares it with a value read beforehand and
    // not with zero.
    static inline int live = 0;

protected:
    // Counts too, because the destructor takes one off however the object was built. Without this
    // a window made by the default constructor would push live below its starting value when
    // freed.
    CountedComposite() { ++live; }
};

FX_CLASS_RECORD(CountedComposite, FXComposite, nullptr, 0)

bool Mapped(const FXWindow* window) { return window->surface() && (window->surface()->flags & kGrWindowFlagMapped); }

// The object saved alone to a memory stream; no bytes when the save failed.
std::vector<uint8_t> Saved(FXApp* app, FXObject* object) {
    FXMemoryStream out(app);
    // No buffer is passed in, so the stream has to provide its own. The name header of a plain
    // window already takes 4 + 4 + 9 = 17 bytes, so a save outgrows the 16 given here.
    out.open(STREAM_SAVE, nullptr, 16);
    out.saveObject(object);
    if (out.status() != STREAM_OK) return {};
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // Ownership of the buffer passes to this function, which is why it is released with std::free
    // below and not by close.
    out.takeBuffer(bytes, size);
    // The stream position gives the number of bytes written, and it has to be read before the
    // stream is closed.
    std::vector<uint8_t> saved(bytes, bytes + out.getPosition());
    out.close();
    std::free(bytes);
    return saved;
}

TEST_F(Windows, KeysAreNeverRenumbered) {
    FXWindow* parent = Child(root, 0, 0, 100, 100, false);
    auto first = std::make_unique<FXWindow>(parent);
    auto second = std::make_unique<FXWindow>(parent);
    auto third = std::make_unique<FXWindow>(parent);
    EXPECT_EQ(first->getKey(), 1);
    EXPECT_EQ(second->getKey(), 2);
    EXPECT_EQ(third->getKey(), 3);
    // Removing the middle child leaves a gap in the keys (1, 3) but not in the indices, so the
    // third window is now at index 1.
    second.reset();
    EXPECT_EQ(third->getKey(), 3);
    EXPECT_EQ(parent->numChildren(), 2);
    auto fourth = std::make_unique<FXWindow>(parent);
    // The new key follows the highest one in use. Counting children instead would give 2 + 1 = 3,
    // which the third window already has.
    EXPECT_EQ(fourth->getKey(), 4);
    EXPECT_EQ(parent->indexOfChild(fourth.get()), 2);
    EXPECT_EQ(parent->childAtIndex(1), third.get());
    EXPECT_EQ(parent->childAtIndex(3), nullptr);
    // A null sibling means the end of the list: linkAfter(nullptr) moves the window to the front
    // and linkBefore(nullptr) moves it to the back.
    fourth->linkAfter(nullptr);
    EXPECT_EQ(parent->getFirst(), fourth.get());
    fourth->linkBefore(nullptr);
    EXPECT_EQ(parent->getLast(), fourth.get());
    EXPECT_EQ(FXWindow::commonAncestor(first.get(), third.get()), parent);
    // With one window missing there is nothing to climb from, and the answer falls back to the
    // root.
    EXPECT_EQ(FXWindow::commonAncestor(first.get(), nullptr), root);
}

TEST_F(Windows, CreateMakesAGraphicsLayerWindowAtTheParentsOrigin) {
    FXWindow* parent = Child(root, 20, 30, 100, 80);
    FXWindow* child = Child(parent, 5, 6, 10, 12);
    RunPending();
    ASSERT_NE(child->surface(), nullptr);
    EXPECT_EQ(child->surface()->user_data, child);
    // Surface coordinates are absolute: 20 + 5 = 25 across and 30 + 6 = 36 down. The right edge is
    // exclusive, 25 + 10 = 35.
    EXPECT_EQ(child->surface()->x1, 25);
    EXPECT_EQ(child->surface()->y1, 36);
    EXPECT_EQ(child->surface()->x2, 35);
    // Local (1, 2) plus the child's origin (25, 36) gives (26, 38). Going back restores (1, 2),
    // from which translateToAncestor with the root must reach the same place as localToRoot.
    FXPoint point{1, 2};
    child->localToRoot(point);
    EXPECT_EQ(point.x, 26);
    EXPECT_EQ(point.y, 38);
    child->rootToLocal(point);
    EXPECT_EQ(point.x, 1);
    child->translateToAncestor(root, point);
    EXPECT_EQ(point.x, 26);
    EXPECT_EQ(app->findWindowAt(26, 38), child);
    // (22, 32) lies inside the parent but left of and above the child's origin at (25, 36), so the
    // search stops at the parent.
    EXPECT_EQ(app->findWindowAt(22, 32), parent);

    // Being hidden is a state of the window and not of its surface: it outlives destroy, so the
    // surface made by the second create stays unmapped until show.
    child->hide();
    EXPECT_FALSE(Mapped(child));
    child->destroy();
    EXPECT_EQ(child->surface(), nullptr);
    EXPECT_FALSE(child->created());
    child->create();
    EXPECT_FALSE(Mapped(child));
    child->show();
    EXPECT_TRUE(Mapped(child));
}

TEST_F(Windows, ResizeLaysOutOnlyFromTwoByOne) {
    struct Case {
        int32_t w, h;
        int layouts;
    };
    // All three windows start dirty, so only the new size decides. A width of 1 gets no layout
    // however tall the window is, while 2 by 1 is just enough.
    const Case cases[] = {{1, 50, 0}, {2, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        auto* window = Child<CountingWindow>(root, 0, 0, 10, 10, false);
        ASSERT_TRUE(window->isDirty());
        window->resize(c.w, c.h);
        EXPECT_EQ(window->layouts, c.layouts) << c.w << "x" << c.h;
    }
    auto* clean = Child<CountingWindow>(root, 0, 0, 10, 10, false);
    // A first layout clears the dirty mark, and the counter is then reset so that only a layout
    // caused by resize would show.
    clean->layout();
    clean->layouts = 0;
    clean->resize(10, 10);
    EXPECT_EQ(clean->layouts, 0);  // not dirty, same size: nothing
}

TEST_F(Windows, ADirtyWindowShownIsMappedByTheWalkAfterItsLayout) {
    auto* window = Child<CountingWindow>(root, 10, 10, 40, 20, false);
    window->create();
    // Show on a dirty window records the wish but does not map it yet, so shown() and the surface
    // flag disagree until the walk has run.
    window->show();
    EXPECT_TRUE(window->shown());
    EXPECT_FALSE(Mapped(window));
    // The refresh asks for a walk and RunPending carries it out: it lays the window out, clears
    // the dirty mark and maps the surface. Mapping any earlier would show children in places they
    // are about to leave.
    app->refresh();
    RunPending();
    EXPECT_EQ(window->layouts, 1);
    EXPECT_FALSE(window->isDirty());
    EXPECT_TRUE(Mapped(window));
    // The expose painted it in its back colour.
    EXPECT_EQ(Pixel(20, 15), window->getBackColor() & 0xFFFFFF);
}

TEST_F(Windows, InvalidatingOutsideTheWindowDoesNothing) {
    FXWindow* window = Child(root, 10, 10, 40, 20);
    RunPending();
    // A copy taken before the calls, to compare with the region afterwards.
    const GrRegion valid = GrValidScreenRegion();
    // The window spans columns 0 to 39, so x = 40 is the first column outside. The second
    // rectangle ends at (0, 0), which is exclusive, and so touches the window only at its corner.
    window->invalidate(40, 0, 10, 10);
    window->invalidate(-20, -20, 20, 20);
    EXPECT_EQ(valid.bands.size(), GrValidScreenRegion().bands.size());
    EXPECT_FALSE(GrNextExpose(nullptr));
    // Column 39 is the last one inside, so a strip one pixel wide remains after clipping and an
    // expose becomes due.
    window->invalidate(39, 0, 10, 10);
    EXPECT_TRUE(GrNextExpose(nullptr));
}

TEST_F(Windows, ReparentingToTheSameParentDoesNothing) {
    FXWindow* parent = Child(root, 0, 0, 100, 100);
    FXWindow* a = Child(parent, 0, 0, 10, 10);
    FXWindow* b = Child(parent, 20, 0, 10, 10);
    FXWindow* other = Child(root, 100, 100, 50, 50);
    RunPending();
    // Had the window been unlinked and appended again, it would now stand behind its sibling and
    // the parent would be dirty.
    a->reparent(parent);
    EXPECT_EQ(parent->getFirst(), a);
    EXPECT_FALSE(parent->isDirty());
    // A real move changes the sibling lists, the owner and the surface's parent together. If the
    // surface stayed behind, the window would be drawn and clipped under its old parent.
    a->reparent(other);
    EXPECT_EQ(parent->getFirst(), b);
    EXPECT_EQ(other->getLast(), a);
    EXPECT_EQ(a->getOwner(), other);
    EXPECT_EQ(a->getKey(), 1);
    EXPECT_EQ(a->surface()->parent, other->surface());
}

TEST_F(Windows, MisuseEndsTheProgram) {
    FXWindow* top = Child(root, 0, 0, 100, 100);
    FXWindow* parent = Child(top, 0, 0, 50, 50);
    FXWindow* child = Child(parent, 0, 0, 10, 10);
    // EXPECT_DEATH runs its statement in a separate process, so the tree here is unchanged and the
    // next line can use it again.
    EXPECT_DEATH(parent->reparent(child), "FXWindow::reparent: new parent is child of window.");
    // A window counts as its own descendant for this check, otherwise it could become its own
    // parent.
    EXPECT_DEATH(parent->reparent(parent), "FXWindow::reparent: new parent is child of window.");
    // The root as new parent would turn an inner window into a toplevel one, which is refused as
    // well.
    EXPECT_DEATH(child->reparent(root), "FXWindow::reparent: cannot reparent toplevel window.");
    FXWindow* unmade = Child(root, 0, 0, 10, 10, false);
    // Its parent has no surface yet, so there is nothing the child's surface could be placed in.
    FXWindow* orphan = Child(unmade, 0, 0, 10, 10, false);
    EXPECT_DEATH(orphan->create(), "FXWindow::create: trying to create window before creating parent window.");
    EXPECT_DEATH(child->setDefaultCursor(nullptr), "FXWindow::setDefaultCursor: NULL cursor argument.");
    // The child is already created, and its visual can be chosen only before that.
    EXPECT_DEATH(child->setVisual(visual), "FXWindow::setVisual: visual should be set before calling create");
}

TEST_F(Windows, DeferredUpdatesRunTheWindowsOwnUpdateOnly) {
    auto* window = Child<CountingWindow>(root, 0, 0, 40, 20);
    Recorder target(app.get(), 1);
    window->setTarget(&target);
    window->setSelector(70);
    window->setDeferredUpdate();
    RunPending();  // the first walk takes the initial all-ones mask
    window->masks.clear();
    EXPECT_EQ(target.count(SEL_UPDATE), 0u);

    // The change bits travel in the data pointer itself, so 0x5 is a mask and not an address. The
    // message only stores them; the window's own update sees them at the next walk.
    EXPECT_EQ(window->dispatchMessage(nullptr, fxsel(SEL_CHANGED, FXWindow::ID_CHANGES), reinterpret_cast<void*>(0x5)),
              0);
    app->refresh();
    RunPending();
    // One entry means the bits came in a single update. The target stays unasked although it is
    // set, because deferred updates bypass it.
    EXPECT_EQ(window->masks, (std::vector<uint32_t>{0x5}));
    EXPECT_EQ(target.count(SEL_UPDATE), 0u);

    // Held: the bits wait.
    window->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_HOLDUPDATE), nullptr);
    window->dispatchMessage(nullptr, fxsel(SEL_CHANGED, FXWindow::ID_CHANGES), reinterpret_cast<void*>(0x2));
    app->refresh();
    RunPending();
    EXPECT_EQ(window->masks.size(), 1u);
    // Null data started the hold and nonzero data ends it. The waiting 0x2 then arrives alone,
    // since the earlier 0x5 was used up by its own walk.
    window->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_HOLDUPDATE), reinterpret_cast<void*>(1));
    app->refresh();
    RunPending();
    EXPECT_EQ(window->masks, (std::vector<uint32_t>{0x5, 0x2}));

    // Without deferred updates the walk asks the target.
    FXWindow* plain = Child(root, 50, 0, 10, 10);
    plain->setTarget(&target);
    plain->setSelector(71);
    app->refresh();
    RunPending();
    // The number of walks is not fixed, so at least one update is required. The selector then
    // tells the senders apart: 71 belongs to the plain window, and a 70 would come from the
    // deferred one.
    ASSERT_GE(target.count(SEL_UPDATE), 1u);
    for (const Received& got : target.received) EXPECT_TRUE(got.type != SEL_UPDATE || got.id == 71u);
}

TEST_F(Windows, AStaleTargetEndsTheWalk) {
    FXWindow* window = Child(root, 0, 0, 10, 10);
    auto target = std::make_unique<Recorder>(app.get(), 1);
    window->setTarget(target.get());
    // The window keeps a plain pointer, which deleting the target does not clear. The next update
    // has to notice this and stop with both addresses in its message.
    target.reset();
    EXPECT_DEATH(window->dispatchMessage(nullptr, fxsel(SEL_UPDATE, 0), nullptr),
                 "FXWindow::onUpdate: 0x[0-9a-f]+ references a deleted target object at 0x[0-9a-f]+.");
}

TEST_F(Windows, PlacementKeysSkipTheDefaultSize) {
    auto* window = Child<CountingWindow>(root, 7, 8, 40, 30, false);
    // Width now equals its default and is left out of the written keys, while the height of 30
    // differs from its default and is written.
    window->default_width = 40;
    std::map<std::u16string, int32_t> written;
    window->writePlacement([&](const char16_t* key, int32_t value) { written[key] = value; });
    EXPECT_EQ(written, (std::map<std::u16string, int32_t>{{u"X", 7}, {u"Y", 8}, {u"Height", 30}, {u"Shown", 0}}));

    // Y and Height are absent on purpose. The reader is handed a fallback for each key, and
    // returning it leaves the window at 8 and 30.
    std::map<std::u16string, int32_t> stored{{u"X", 1}, {u"Width", 90}, {u"Shown", 1}};
    window->readPlacement([&](const char16_t* key, int32_t value) {
        auto found = stored.find(key);
        return found == stored.end() ? value : found->second;
    });
    EXPECT_EQ(window->getX(), 1);
    EXPECT_EQ(window->getY(), 8);
    EXPECT_EQ(window->getWidth(), 90);
    EXPECT_EQ(window->getHeight(), 30);
    EXPECT_TRUE(window->shown());
    // Reading a placement sets the fields without a layout, even though the width changed from 40
    // to 90.
    EXPECT_EQ(window->layouts, 0);
}

TEST_F(Windows, CommandsShowHideAndDelete) {
    FXWindow* window = Child(root, 0, 0, 20, 20);
    RunPending();
    window->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_HIDE), nullptr);
    EXPECT_FALSE(window->shown());
    EXPECT_FALSE(Mapped(window));
    window->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_TOGGLESHOWN), nullptr);
    EXPECT_TRUE(window->shown());
    Recorder asker(app.get(), 1);
    // An update message is answered to its sender: first an enable, then the current state as a
    // value, here 1 because the window is shown. The order matters to the index checks below.
    window->dispatchMessage(&asker, fxsel(SEL_UPDATE, FXWindow::ID_TOGGLESHOWN), nullptr);
    ASSERT_EQ(asker.received.size(), 2u);
    EXPECT_EQ(asker.received[0].id, FXWindow::ID_ENABLE);
    EXPECT_EQ(asker.received[1].id, FXWindow::ID_SETVALUE);
    EXPECT_EQ(asker.received[1].data, reinterpret_cast<void*>(1));

    auto owned = std::make_unique<FXWindow>(root, 0, 0, 0, 5, 5);
    // The delete command makes the window destroy itself, so the smart pointer must give it up
    // first or it would be freed twice.
    FXWindow* doomed = owned.release();
    doomed->create();
    doomed->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_DELETE), nullptr);
    // The deleted window also took itself off the root's list, so the earlier child is last again.
    EXPECT_EQ(root->getLast(), window);
}

TEST_F(Windows, SaveAndLoadKeepTheFieldsAndLinks) {
    FXWindow* parent = Child(root, 0, 0, 100, 100, false);
    FXWindow* child = Child(parent, 3, 4, 50, 60, false);
    child->setSelector(77);
    // Saving the child follows its links, so its parent, the root, the visual and the cursor end
    // up in the same stream.
    std::vector<uint8_t> saved = Saved(app.get(), child);
    ASSERT_FALSE(saved.empty());

    FXMemoryStream in(app.get());
    in.open(STREAM_LOAD, saved.data(), saved.size());
    FXObject* loaded = nullptr;
    in.loadObject(loaded);
    ASSERT_EQ(in.status(), STREAM_OK);
    auto* window = dynamic_cast<FXWindow*>(loaded);
    ASSERT_NE(window, nullptr);
    // The application is not loaded as a copy: the link resolves to the one the stream was opened
    // with.
    EXPECT_EQ(window->getApp(), app.get());
    EXPECT_EQ(window->getWidth(), 50);
    EXPECT_EQ(window->getX(), 3);
    EXPECT_EQ(window->getSelector(), 77u);
    EXPECT_EQ(window->getKey(), 1);
    ASSERT_NE(window->getParent(), nullptr);
    EXPECT_EQ(window->getParent()->getFirst(), window);
    EXPECT_EQ(window->getVisual(), window->getParent()->getVisual());
    // The loaded tree is its own: cut it loose before deleting it.
    FXWindow* loaded_parent = window->getParent();
    // These pointers are gathered while the window still exists, because it is the first to be
    // deleted. Children go before their parents, and the shared visual and cursor go last.
    FXObject* loaded_root = loaded_parent->getParent();
    FXObject* loaded_visual = window->getVisual();
    // Windows start with the application's cursor, which the stream loaded once.
    FXObject* loaded_cursor = window->getDefaultCursor();
    EXPECT_EQ(window->getDragCursor(), window->getDefaultCursor());
    in.close();
    delete window;
    delete loaded_parent;
    delete loaded_root;
    delete loaded_visual;
    delete loaded_cursor;
}

// A damaged stream whose window is its own parent: refused, and the window
// keeps no parent (a recalc would climb the loop for ever).
TEST_F(Windows, ALoadedParentChainThatLoopsIsRefused) {
    // "FXWindow" and its NUL are 9 bytes: the stream reads exactly 9.
    std::vector<uint8_t> stream;
    // Words are stored with the low byte first: 9 becomes 09 00 00 00.
    const auto put = [&](uint32_t word) {
        for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(word >> (8 * i)));
    };
    put(9);
    put(0);
    for (char c : std::string("FXWindow")) stream.push_back(static_cast<uint8_t>(c));
    stream.push_back(0);
    put(0);                // application
    put(0);                // visual
    put(20);               // width
    put(10);               // height
    put(0x80000000u);      // parent: object 0, the window itself
    // Ten words: six remaining tree links, two cursors, the accelerators and the target.
    for (int i = 0; i < 10; ++i) put(0);  // the other links, cursors, accelerators, target
    for (int i = 0; i < 6; ++i) put(0);   // selector, x, y, back colour, options, key
    FXMemoryStream in;
    in.open(STREAM_LOAD, stream.data(), stream.size());
    FXObject* loaded = nullptr;
    in.loadObject(loaded);
    EXPECT_EQ(in.status(), STREAM_BAD_DATA);
    auto* window = dynamic_cast<FXWindow*>(loaded);
    ASSERT_NE(window, nullptr);
    // The loader reports the error but still hands the window over, with the looping link cut.
    EXPECT_EQ(window->getParent(), nullptr);
    window->recalc();
    // The load failed: closing frees the window it made.
    in.close();
}

// A composite saved through one of its children: the child is met again as
// a back reference while it is still loading, and the loaded tree is whole.
TEST_F(Windows, AChildSavedAloneBringsItsParentsWholeList) {
    auto* parent = Child<FXComposite>(root, 0, 0, 100, 100, false);
    Child(parent, 0, 0, 10, 10, false);
    FXWindow* middle = Child(parent, 10, 0, 10, 10, false);
    Child(parent, 20, 0, 10, 10, false);
    std::vector<uint8_t> saved = Saved(app.get(), middle);
    ASSERT_FALSE(saved.empty());

    FXMemoryStream in(app.get());
    in.open(STREAM_LOAD, saved.data(), saved.size());
    FXWindow* window = nullptr;
    in.loadObject(window);
    EXPECT_EQ(in.status(), STREAM_OK);
    ASSERT_NE(window, nullptr);
    FXWindow* loaded_parent = window->getParent();
    ASSERT_NE(loaded_parent, nullptr);
    EXPECT_EQ(loaded_parent->numChildren(), 3);
    // The back reference must not disturb the order: the saved window is again between its two
    // siblings.
    EXPECT_EQ(loaded_parent->childAtIndex(1), window);
    FXObject* loaded_root = loaded_parent->getParent();
    FXObject* loaded_visual = window->getVisual();
    FXObject* loaded_cursor = window->getDefaultCursor();
    in.close();
    // The composite deletes its three children.
    delete loaded_parent;
    delete loaded_root;
    delete loaded_visual;
    delete loaded_cursor;
}

// Window records written by hand, as a damaged stream brings them: no
// application or visual, 20 x 10, the seven tree links as the case writes
// them, then none for the cursors, accelerators and target and zeros.
class WindowRecords {
public:
    void Word(uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    // Writes a record up to its tree links: name length including the NUL, a zero word, the name,
    // then no application, no visual, width 20 and height 10. The caller must add exactly seven
    // links and then call End.
    void Begin(const std::string& name) {
        Word(static_cast<uint32_t>(name.size() + 1));
        Word(0);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        for (uint32_t word : {0u, 0u, 20u, 10u}) Word(word);
    }
    void End() {
        // Four empty links (two cursors, accelerators, target) and six zero numbers (selector, x,
        // y, back colour, options, key).
        for (int i = 0; i < 10; ++i) Word(0);
    }
    // A window whose seven links are none but the given one.
    void Window(int link, uint32_t word) {
        Begin("FXWindow");
        for (int i = 0; i < 7; ++i) Word(i == link ? word : 0);
        End();
    }
    std::vector<uint8_t> bytes;
};

// A link with the top bit set refers back to an object already met, numbered from 0 in the order
// the records begin. A link of 0 means none.
constexpr uint32_t kFirstObject = 0x80000000u;
constexpr uint32_t kSecondObject = 0x80000001u;
constexpr int kParentLink = 0;

// A composite whose list names a window that does not name it back, and
// one whose focus child names it as parent without being on its list: the
// load fails, and closing the stream frees each window once.
TEST_F(Windows, LoadedChildrenThatDoNotPointBackAreRefused) {
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed child without a parent" : "parent without the child on its list");
        WindowRecords stream;
        stream.Begin("FXComposite");
        stream.Word(0);  // parent
        // The owner (a link nobody deletes by) keeps the second window reachable.
        if (listed) {
            // A whole record stands in place of the owner link, which makes this window object 1.
            // The five links after it begin with the first and last child and end with the focus.
            stream.Window(kParentLink, 0);
            for (uint32_t link : {kSecondObject, kSecondObject, 0u, 0u, 0u}) stream.Word(link);
        } else {
            stream.Window(kParentLink, kFirstObject);
            for (uint32_t link : {0u, 0u, 0u, 0u, kSecondObject}) stream.Word(link);
        }
        stream.End();
        FXMemoryStream in;
        in.open(STREAM_LOAD, stream.bytes.data(), stream.bytes.size());
        FXComposite* composite = nullptr;
        in.loadObject(composite);
        EXPECT_EQ(in.status(), STREAM_BAD_DATA);
        ASSERT_NE(composite, nullptr);
        FXWindow* other = composite->getOwner();
        ASSERT_NE(other, nullptr);
        // Every link that failed the check is dropped, while the owner link stays because no
        // window is deleted through it.
        EXPECT_EQ(composite->getFirst(), nullptr);
        EXPECT_EQ(composite->getLast(), nullptr);
        EXPECT_EQ(composite->getFocus(), nullptr);
        EXPECT_EQ(other->getParent(), nullptr);
        // The composite must not delete the window again, nor leave it a
        // link to freed memory.
        EXPECT_FALSE(in.close());
    }
}

// A damaged stream that made composites with children and a parent chain
// (cut at several places): every window it made is freed at the close,
// each once.
TEST_F(Windows, AFailedLoadFreesTheWindowsItMade) {
    auto* parent = Child<CountedComposite>(root, 0, 0, 100, 100, false);
    Child<CountedComposite>(parent, 0, 0, 10, 10, false);
    FXWindow* middle = Child<CountedComposite>(parent, 10, 0, 10, 10, false);
    Child<CountedComposite>(middle, 0, 0, 5, 5, false);
    Child<CountedComposite>(parent, 20, 0, 10, 10, false);
    // Adds a link to the parent outside the tree links, so freeing must also cope with a window
    // that is reachable in two ways.
    middle->setTarget(parent);
    std::vector<uint8_t> saved = Saved(app.get(), middle);
    ASSERT_FALSE(saved.empty());
    const int windows = CountedComposite::live;
    // The last cut drops just one word, so nearly the whole tree exists when the load fails. The
    // earlier cuts stop with records half read.
    for (size_t cut : {saved.size() / 4, saved.size() / 2, saved.size() - 4}) {
        SCOPED_TRACE(cut);
        FXMemoryStream in(app.get());
        in.open(STREAM_LOAD, saved.data(), cut);
        FXObject* loaded = nullptr;
        in.loadObject(loaded);
        EXPECT_NE(in.status(), STREAM_OK);
        // Shows that the cut came after at least one window was made. Without this the final count
        // would match even if nothing had been loaded.
        EXPECT_GT(CountedComposite::live, windows);
        EXPECT_FALSE(in.close());
        EXPECT_EQ(CountedComposite::live, windows) << "every window the load made is freed";
    }
}

}  // namespace

namespace {

using namespace toolkittest;

TEST_F(Windows, TheVisualTakesTheScreensDepthAtCreate) {
    EXPECT_TRUE(visual->id());
    EXPECT_EQ(visual->getDepth(), 32u);
    // This visual has not been created, so its colour limit can still change; a request for 1 is
    // raised to the minimum of 2.
    FXVisual fresh(app.get(), 0);
    fresh.setMaxColors(1);
    EXPECT_EQ(fresh.getMaxColors(), 2u);
    EXPECT_DEATH(visual->setMaxColors(16), "FXVisual::setMaxColors: visual already initialized.");
}

}  // namespace

}  // namespace window_test
