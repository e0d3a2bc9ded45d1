// The colour well and the picker under the scripted pointer and keyboard:
// drags between wells, the primary selection, pastes, and a stand-in
// source that hands out whatever bytes a test gives it.
#include "widgets/color_well.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "control_fixture.h"
#include "toolkit/event.h"
#include "widget_fixture.h"
#include "widgets/picker.h"

namespace color_well_test {

using widgettest::Fg;
using widgettest::RecordingDC;

constexpr uint32_t kId = 5;
constexpr int32_t kKeySpace = 0x20;
constexpr int32_t kKeyReturn = 0xFF0D;
constexpr int32_t kKeyPadEnter = 0x7F8D;

// What the well tells its target: (type, colour). It handles the types
// listed in `handles`.
class Target : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        // Only messages with the id given to the controls count, and only types from SEL_COMMAND
        // to SEL_CHANGED, a range that takes in the clicks and double clicks as well.
        if (fxselid(selector) != kId || type < SEL_COMMAND || type > SEL_CHANGED) return 0;
        notes.emplace_back(type, static_cast<FXColor>(reinterpret_cast<uintptr_t>(data)));
        // The note is made before this choice, so handled and unhandled messages are both seen.
        // Returning 1 matters for SEL_DOUBLECLICKED, where it keeps the well from opening its
        // dialog.
        for (uint32_t handled : handles)
            if (handled == type) return 1;
        return 0;
    }
    std::vector<std::pair<uint32_t, FXColor>> Take() {
        std::vector<std::pair<uint32_t, FXColor>> taken;
        taken.swap(notes);
        return taken;
    }
    std::vector<std::pair<uint32_t, FXColor>> notes;
    std::vector<uint32_t> handles;
};

using Notes = std::vector<std::pair<uint32_t, FXColor>>;

// A well whose colour dialog only counts its runs.
class CountingWell : public FXColorWell {
public:
    using FXColorWell::FXColorWell;
    int dialogs = 0;

protected:
    // Replacing this step avoids a modal loop, which would hold up the test until somebody closed
    // the dialog.
    long openColorDialog() override {
        ++dialogs;
        return 1;
    }
};

// The target of a plain window that answers the requests made of it with
// fixed data of one type; the window itself forwards them here.
class Source : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (type != SEL_SELECTION_REQUEST && type != SEL_DND_REQUEST) return 0;
        const auto* event = static_cast<const FXEvent*>(data);
        // A request for a type other than the offered one is left unanswered, so the asking widget
        // gets no data.
        if (!event || event->target != offered) return 0;
        const FXDNDOrigin origin = type == SEL_DND_REQUEST ? FROM_DRAGNDROP : FROM_SELECTION;
        // The bytes are read at the time of the request, so a test may change them after the
        // selection has been taken. window must be set first, which SourceWindow() does.
        window->setDNDData(origin, offered, bytes);
        return 1;
    }
    FXWindow* window = nullptr;
    FXDragType offered = 0;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> TextBytes(const char16_t* text) {
    const std::u16string units(text);
    // Two bytes for each unit plus a zero unit at the end: "white" takes 2 * (5 + 1) = 12 bytes.
    std::vector<uint8_t> bytes(2 * (units.size() + 1), 0);
    std::memcpy(bytes.data(), units.data(), 2 * units.size());
    return bytes;
}

class ColorWellTest : public widgettest::ControlFixture {
protected:
    // A 40 by 40 well at (x, 10).
    template <class Well = FXColorWell>
    Well* MakeWell(FXColor colour, int32_t x = 10, uint32_t options = 0) {
        return new Well(shell, colour, &target, kId, options, x, 10, 40, 40);
    }
    void Middle(int32_t x, int32_t y) {
        // The pointer is moved first, so the button press arrives over the widget that should
        // receive the paste.
        Move(x, y);
        Pointer(kGrMiddleDown, x, y);
        Pointer(kGrMiddleUp, x, y);
    }
    // Far enough in time that the next press starts a new click count.
    void Pause() {
        Advance(5000);
        RunPending();
    }
    // A window at (200, 120) that owns what the source hands out.
    FXWindow* SourceWindow() {
        auto* window = new FXWindow(shell, 0, 200, 120, 20, 20);
        // Both links are needed: the window sends its requests to the source, and the source puts
        // its answer back through the window.
        window->setTarget(&source);
        source.window = window;
        return window;
    }

    Target target;
    Source source;
};

TEST_F(ColorWellTest, CompositesOverWhiteAndOverBlack) {
    const struct {
        FXColor colour, white, black;
    } cases[] = {
        {0x800000FF, 0xFF7F7FFF, 0xFF000080},  // red at alpha 0x80: (255,127,127) and (128,0,0)
        {0xFF123456, 0xFF123456, 0xFF123456},  // opaque: the colour itself
        {0x00123456, 0xFFFFFFFF, 0xFF000000},  // transparent: white and black
        {0x01FFFFFF, 0xFFFFFFFF, 0xFF010101},
    };
    for (const auto& c : cases) {
        // Each channel is mixed by alpha / 255. For the last case, 255 * 1 / 255 leaves 1 over
        // black, giving 0x010101, while white over white stays 255.
        EXPECT_EQ(FXColorWell::compositeOverWhite(c.colour), c.white) << std::hex << c.colour;
        EXPECT_EQ(FXColorWell::compositeOverBlack(c.colour), c.black) << std::hex << c.colour;
    }
}

TEST_F(ColorWellTest, TheTrianglesShowBothComposites) {
    FXColorWell* well = MakeWell(0xFF2060A0);
    well->setBackColor(0x00C0C0C0);
    ShowShell();
    const auto triangles = [&]() {
        RecordingDC dc(app.get());
        well->draw(dc, FXRect(0, 0, 40, 40));
        std::vector<std::string> calls;
        // Keeps each polygon with the call just before it, which sets its colour, so a triangle
        // drawn in the wrong colour shows up in the comparison.
        for (size_t i = 0; i + 1 < dc.calls.size(); ++i)
            if (dc.calls[i + 1].starts_with("poly")) calls.push_back(dc.calls[i] + " / " + dc.calls[i + 1]);
        return calls;
    };
    // Paddings 2: the swatch from (7, 7) to (33, 33).
    EXPECT_EQ(triangles(), (std::vector<std::string>{Fg(0x2060A0) + " / poly 7 7 7 33 33 7",
                                                     Fg(0x2060A0) + " / poly 7 33 33 33 33 7"}));
    well->setRGBA(0x00000000);
    EXPECT_EQ(triangles(), (std::vector<std::string>{Fg(0xFFFFFF) + " / poly 7 7 7 33 33 7",
                                                     Fg(0x000000) + " / poly 7 33 33 33 33 7"}));
    // On the screen: white in the upper left, black in the lower right.
    RunPending();
    // The triangles meet along x + y = 40. In the well's own coordinates (9, 12) adds up to 21,
    // the upper left one, and (30, 28) to 58, the lower right one.
    EXPECT_EQ(Pixel(10 + 9, 10 + 12), 0xFFFFFFu);
    EXPECT_EQ(Pixel(10 + 30, 10 + 28), 0x000000u);
    EXPECT_EQ(well->getDefaultWidth(), 2 + 2 + 19);
}

TEST_F(ColorWellTest, AClickTakesTheSelectionAndAnotherOwnerRemovesIt) {
    FXColorWell* well = MakeWell(0xFF0000FF);
    FXColorWell* other = MakeWell(0xFF00FF00, 80);
    ShowShell();
    const auto outlined = [&]() {
        // Draws into a recorder rather than reading the screen, so the answer follows the well's
        // state at this moment without waiting for a repaint.
        RecordingDC dc(app.get());
        well->draw(dc, FXRect(0, 0, 40, 40));
        for (const std::string& call : dc.calls)
            if (call == "rect 3 3 33 33") return true;
        return false;
    };
    EXPECT_FALSE(outlined());
    Click(30, 30);
    EXPECT_TRUE(well->hasSelection());
    EXPECT_TRUE(outlined());
    EXPECT_EQ(target.Take(), (Notes{{SEL_CLICKED, 0xFF0000FF}, {SEL_COMMAND, 0xFF0000FF}}));
    // Without the wait, the next click could be counted together with this one.
    Pause();
    Click(100, 30);
    EXPECT_TRUE(other->hasSelection());
    // Taking the selection for one well removes it from the other, and the outline goes with it.
    EXPECT_FALSE(well->hasSelection());
    EXPECT_FALSE(outlined());
}

TEST_F(ColorWellTest, MiddleButtonPastesTheSelection) {
    FXColorWell* from = MakeWell(0x80FF8000);
    FXColorWell* into = MakeWell(0xFF000000, 80);
    ShowShell();
    Click(30, 30);
    // Drops the notes of the selecting click, so that only the paste is left to compare.
    target.Take();
    Middle(100, 30);
    EXPECT_EQ(into->getRGBA(), 0x80FF8000u);
    // A paste reports a change and then a command. Both come from the receiving well; the source
    // stays silent and keeps its colour.
    EXPECT_EQ(target.Take(), (Notes{{SEL_CHANGED, 0x80FF8000}, {SEL_COMMAND, 0x80FF8000}}));
    EXPECT_EQ(from->getRGBA(), 0x80FF8000u);
}

TEST_F(ColorWellTest, PastedTextIsReadAsAColourName) {
    FXColorWell* well = MakeWell(0xFF0000FF);
    FXWindow* window = SourceWindow();
    ShowShell();
    source.offered = FXWindow::stringType;
    const FXDragType types[] = {FXWindow::stringType};
    ASSERT_TRUE(window->acquireSelection(types, 1));
    source.bytes = TextBytes(u"white");
    Middle(30, 30);
    EXPECT_EQ(well->getRGBA(), 0xFFFFFFFFu);
    target.Take();
    // A text that names no colour gives 0, which the well takes and reports.
    source.bytes = TextBytes(u"no such colour");
    Middle(30, 30);
    EXPECT_EQ(well->getRGBA(), 0u);
    EXPECT_EQ(target.Take(), (Notes{{SEL_CHANGED, 0}, {SEL_COMMAND, 0}}));
}

TEST_F(ColorWellTest, ShortColourDataIsNotTaken) {
    FXColorWell* well = MakeWell(0xFF0000FF);
    FXWindow* window = SourceWindow();
    ShowShell();
    source.offered = FXWindow::colorType;
    ASSERT_NE(source.offered, 0u);
    // Four bytes are half of what a colour needs, so the data has the right type but the wrong
    // size.
    source.bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    // From the selection: nothing delivered, nothing changes.
    const FXDragType types[] = {FXWindow::colorType};
    ASSERT_TRUE(window->acquireSelection(types, 1));
    Middle(30, 30);
    EXPECT_EQ(well->getRGBA(), 0xFF0000FFu);
    // From a drag over the well: not accepted.
    ASSERT_TRUE(window->beginDrag(types, 1));
    window->handleDrag(30, 30);
    // The first call only enters the well. The second is a motion inside it, and that is where the
    // well asks for the data and answers.
    window->handleDrag(31, 31);
    EXPECT_EQ(window->didAccept(), static_cast<uint32_t>(DRAG_REJECT));
    // Even with a drop asked for, the refused data must leave the well as it was.
    window->endDrag(true);
    EXPECT_EQ(well->getRGBA(), 0xFF0000FFu);
    EXPECT_TRUE(target.Take().empty());
    // Eight bytes are a colour.
    source.bytes = fxcolortodragdata(0x11223344);
    ASSERT_TRUE(window->beginDrag(types, 1));
    window->handleDrag(30, 30);
    window->handleDrag(31, 31);
    // The same two steps with data of the right size are accepted, so the refusal above was due to
    // the length and not to the way the drag was driven.
    EXPECT_EQ(window->didAccept(), static_cast<uint32_t>(DRAG_COPY));
    window->endDrag(true);
    EXPECT_EQ(well->getRGBA(), 0x11223344u);
    EXPECT_EQ(target.Take(), (Notes{{SEL_CHANGED, 0x11223344}, {SEL_COMMAND, 0x11223344}}));
}

TEST_F(ColorWellTest, ColoursTravelAsFourSixteenBitChannels) {
    const std::vector<uint8_t> bytes = fxcolortodragdata(0x80FF0001);
    ASSERT_EQ(bytes.size(), 8u);
    // Red 0x01, green 0x00, blue 0xFF, alpha 0x80, each times 257.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x80}));
    for (FXColor colour : {0x80FF0001u, 0u, 0xFFFFFFFFu, 0x7F3A92C4u}) {
        // Starts from a value that is none of the tested colours, so a conversion that reported
        // success without writing would be noticed.
        FXColor back = 0x55555555;
        ASSERT_TRUE(fxcolorfromdragdata(fxcolortodragdata(colour), back));
        EXPECT_EQ(back, colour);
    }
    FXColor untouched = 0x12345678;
    // One byte too few is refused, and the output keeps its old value, so a caller can go on using
    // it after a failure.
    EXPECT_FALSE(fxcolorfromdragdata(std::vector<uint8_t>(7, 0xFF), untouched));
    EXPECT_EQ(untouched, 0x12345678u);
}

TEST_F(ColorWellTest, DraggingAColourOntoAnotherWell) {
    FXColorWell* from = MakeWell(0x80FF0001);
    FXColorWell* into = MakeWell(0xFF000000, 80);
    ShowShell();
    Press(30, 30);
    // Moving 10 pixels with the button down turns the press into a drag; the pointer is still
    // inside the source well, which ends at x = 50.
    Move(40, 30);
    Move(100, 30);  // over the other well: enter
    Move(101, 31);  // the first motion inside: preview
    EXPECT_EQ(into->getRGBA(), 0x80FF0001u);
    // No more motion messages while the pointer stays over that well.
    EXPECT_EQ(app->exchange().drag_rect, FXRect(80, 10, 40, 40));
    // The source holds the grab for the whole drag, so motion over the other well still goes
    // through it.
    EXPECT_EQ(app->getMouseGrabWindow(), from);
    EXPECT_EQ(from->getDragCursor(), app->getDefaultCursor(6));
    Release(101, 31);
    // The colour was already taken over as a preview, so the drop confirms it and adds the command
    // without a second change.
    EXPECT_EQ(into->getRGBA(), 0x80FF0001u);
    // The preview, the drop's one command, then the source's click, which
    // commands nothing after a drag.
    EXPECT_EQ(target.Take(),
              (Notes{{SEL_CHANGED, 0x80FF0001}, {SEL_COMMAND, 0x80FF0001}, {SEL_CLICKED, 0x80FF0001}}));
    EXPECT_EQ(from->getDragCursor(), app->getDefaultCursor(1));
    EXPECT_EQ(app->getMouseGrabWindow(), nullptr);
}

TEST_F(ColorWellTest, DragOverAWellAndAwayRestoresItsColour) {
    FXColorWell* from = MakeWell(0xFF0000FF);
    FXColorWell* into = MakeWell(0xFF00FF00, 80);
    ShowShell();
    Press(30, 30);
    Move(40, 30);
    Move(100, 30);
    Move(101, 31);
    EXPECT_EQ(into->getRGBA(), 0xFF0000FFu);
    // This point lies outside both wells, so the target well gets a leave and undoes its preview.
    Move(200, 150);  // away: the old colour comes back
    EXPECT_EQ(into->getRGBA(), 0xFF00FF00u);
    EXPECT_EQ(from->getDragCursor(), app->getDefaultCursor(12));
    Release(200, 150);
    // The undo is reported as a second change. No command follows, because nothing was dropped on
    // a well, and the last note is the source's own click.
    EXPECT_EQ(target.Take(), (Notes{{SEL_CHANGED, 0xFF0000FF},
                                    {SEL_CHANGED, 0xFF00FF00},
                                    {SEL_CLICKED, 0xFF0000FF}}));
}

TEST_F(ColorWellTest, DropOfTheColourAlreadyThereCommandsNothing) {
    FXColorWell* into = MakeWell(0xFF00FF00, 80);
    FXWindow* window = SourceWindow();
    ShowShell();
    source.offered = FXWindow::colorType;
    source.bytes = fxcolortodragdata(0xFF00FF00);
    const FXDragType types[] = {FXWindow::colorType};
    ASSERT_TRUE(window->beginDrag(types, 1));
    window->handleDrag(100, 30);
    // The drop is sent straight to the well so that its return value can be read: 0, since the
    // offered colour equals the one it has.
    EXPECT_EQ(into->dispatchMessage(window, fxsel(SEL_DND_DROP, 0), nullptr), 0);
    // Ends the drag without dropping, otherwise the well would get a second drop.
    window->endDrag(false);
    EXPECT_TRUE(target.Take().empty());
}

TEST_F(ColorWellTest, SpaceClicksAndReturnDoubleClicks) {
    CountingWell* well = MakeWell<CountingWell>(0xFF0000FF);
    ShowShell();
    well->setFocus();
    Type(kKeySpace);
    // Space gives the same messages as a mouse click, and takes the selection too.
    EXPECT_EQ(target.Take(), (Notes{{SEL_CLICKED, 0xFF0000FF}, {SEL_COMMAND, 0xFF0000FF}}));
    EXPECT_TRUE(well->hasSelection());
    Type(kKeyReturn);
    Type(kKeyPadEnter);
    // The target handles neither double click, so each goes on to the dialog, which is counted
    // twice below.
    EXPECT_EQ(target.Take(), (Notes{{SEL_DOUBLECLICKED, 0xFF0000FF}, {SEL_DOUBLECLICKED, 0xFF0000FF}}));
    EXPECT_EQ(well->dialogs, 2);
}

TEST_F(ColorWellTest, TheDialogStaysClosedForATargetThatTakesTheDoubleClickOrWithTheOption) {
    CountingWell* plain = MakeWell<CountingWell>(0xFF0000FF);
    CountingWell* nodialog = MakeWell<CountingWell>(0xFF0000FF, 80, COLORWELL_NODIALOG);
    ShowShell();
    Click(30, 30);
    // Two clicks with no pause between them make a double click, and the target leaves it
    // unhandled, so the dialog runs once.
    Click(30, 30);
    EXPECT_EQ(plain->dialogs, 1);
    Pause();
    Click(100, 30);
    // The second well gets the same double click, but COLORWELL_NODIALOG keeps the dialog shut
    // although the target has not handled it.
    Click(100, 30);
    EXPECT_EQ(nodialog->dialogs, 0);
    Pause();
    target.handles = {SEL_DOUBLECLICKED};
    Click(30, 30);
    Click(30, 30);
    // The count stays at 1 from the first double click: the target now answers 1, and the well
    // goes no further.
    EXPECT_EQ(plain->dialogs, 1);
}

TEST_F(ColorWellTest, OpaqueOnlyTakesTheTransparencyAwayFromEveryArrival) {
    FXColorWell* well = MakeWell(0x40112233, 10, COLORWELL_OPAQUEONLY);
    EXPECT_EQ(well->getRGBA(), 0x40112233u);  // the constructor's colour stays as given
    FXWindow* window = SourceWindow();
    ShowShell();
    // ID_SETVALUE carries the colour in the pointer itself, while ID_SETINTVALUE below reads it
    // through a pointer. Both ways must force the alpha, here from 0x10 to 0xFF.
    well->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETVALUE), reinterpret_cast<void*>(0x10445566));
    EXPECT_EQ(well->getRGBA(), 0xFF445566u);
    FXColor colour = 0x20778899;
    well->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &colour);
    EXPECT_EQ(well->getRGBA(), 0xFF778899u);
    // A paste.
    source.offered = FXWindow::colorType;
    source.bytes = fxcolortodragdata(0x30ABCDEF);
    const FXDragType types[] = {FXWindow::colorType};
    ASSERT_TRUE(window->acquireSelection(types, 1));
    // The middle button asks the source for its colour; the alpha of 0x30 is lost on the way in.
    Middle(30, 30);
    EXPECT_EQ(well->getRGBA(), 0xFFABCDEFu);
    // A drop.
    source.bytes = fxcolortodragdata(0x00102030);
    ASSERT_TRUE(window->beginDrag(types, 1));
    window->handleDrag(30, 30);
    window->handleDrag(31, 31);
    // A fully transparent colour, alpha 0x00, also becomes opaque when dropped.
    window->endDrag(true);
    EXPECT_EQ(well->getRGBA(), 0xFF102030u);
    FXColor read = 0;
    well->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &read);
    EXPECT_EQ(read, 0xFF102030u);
    // Switching it on makes the colour opaque at once.
    well->setOpaqueOnly(false);
    // The option has to be off here, or the alpha of 0x40 would not be stored and the switch below
    // would have nothing to change.
    well->setRGBA(0x40000000);
    well->setOpaqueOnly(true);
    EXPECT_EQ(well->getRGBA(), 0xFF000000u);
}

// The picker at (10, 100), 40 by 20.
TEST_F(ColorWellTest, ThePickerReportsPointsWhileArmed) {
    struct Picks : FXObject {
        long onDefault(FXObject*, FXSelector selector, void* data) override {
            const uint32_t type = fxseltype(selector);
            if (type != SEL_CHANGED && type != SEL_COMMAND) return 0;
            // The picker passes a pointer to a point, unlike the well, which packs its colour into
            // the data. The point is copied into text at once, so nothing refers to it after the
            // call.
            const auto* point = static_cast<const FXPoint*>(data);
            notes.push_back(std::to_string(type) + " " + std::to_string(point->x) + "," +
                            std::to_string(point->y));
            return 1;
        }
        std::vector<std::string> notes;
    } picks;
    auto* picker = new FXPicker(shell, FXWString(u"Pick"), nullptr, &picks, kId, FRAME_RAISED, 10, 100, 40, 20);
    ShowShell();
    Move(20, 110);
    EXPECT_TRUE(picks.notes.empty());  // not armed: motion says nothing
    // A press on the picker arms it and takes the grab, so motion outside its 40 by 20 pixels
    // still reaches it.
    Press(20, 110);
    EXPECT_TRUE(picker->isArmed());
    EXPECT_EQ(app->getMouseGrabWindow(), picker);
    EXPECT_EQ(picker->getDragCursor(), app->getDefaultCursor(16));
    // Releasing over the picker does not end the picking: it stays armed with the button up, and
    // nothing is reported yet.
    Release(20, 110);
    Move(150, 60);
    Move(250, 180);
    Press(250, 180);  // moves there first
    Release(250, 180);
    EXPECT_FALSE(picker->isArmed());
    EXPECT_EQ(app->getMouseGrabWindow(), nullptr);
    // Points are given as they were moved to, not relative to the picker at (10, 100). The two
    // motions and the press each report a change, so (250, 180) appears twice before the release
    // sends the one command.
    EXPECT_EQ(picks.notes, (std::vector<std::string>{"38 150,60", "38 250,180", "38 250,180", "33 250,180"}));
    Move(100, 100);
    // Once disarmed, the picker ignores motion again, and the count stays at 4.
    EXPECT_EQ(picks.notes.size(), 4u);
}

}  // namespace color_well_test
