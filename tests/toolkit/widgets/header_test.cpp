/*
 * Drives a column header through its item list, mouse handling, drawing and size calculations. A
 * recording target collects the messages the header sends, and the tests read the item index back
 * from the data of those messages. Mouse tests show the shell first and then press, move and
 * release at shell coordinates, which match header coordinates because the header sits at (0, 0).
 * Drawing tests use a font of fixed metrics, so the expected pixel positions can be worked out by
 * hand.
 */
#include "widgets/header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "graphics/mouse.h"
#include "toolkit/font.h"
#include "widgets/status_line.h"
#include "widgets/tooltip.h"

namespace header_test {

using toolkittest::Received;
using toolkittest::Recorder;
using widgettest::RecordingDC;

constexpr uint32_t kId = 9;

// Characters 6 pixels wide, lines 12 high.
class SixFont : public FXFont {
public:
    explicit SixFont(FXApp* app) : FXFont(app, FXWString(u"six")) {}
    int32_t getTextWidth(const char16_t*, int32_t n) const override { return n * 6; }
    int32_t getFontHeight() const override { return 12; }
    int32_t getFontAscent() const override { return 10; }
};

// Hides the item with the given index.
class HidingHeader : public FXHeader {
public:
    using FXHeader::FXHeader;
    bool isItemShown(int32_t index) const override { return index != hidden; }
    // The default of -1 matches no index, so nothing is hidden until a test sets it.
    int32_t hidden = -1;
};

class HeaderTest : public widgettest::ControlFixture {
protected:
    // Items Name 100, Size 100 and Type 60 across the top of the shell.
    template <class H = FXHeader>
    H* Header(uint32_t options = 0, int32_t padleft = 0) {
        // The fixed size hints keep the header 300 by 20 when the shell lays out its children. The
        // items fill 260 of that, from 0 to 100, 200 and 260.
        auto* header = new H(shell, &target, kId, options | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 300, 20,
                             padleft, 0, 0, 0);
        // Appending without the notify argument sends nothing, so target.received holds only what
        // a test itself causes.
        header->appendItem(FXWString(u"Name"), nullptr, 100);
        header->appendItem(FXWString(u"Size"), nullptr, 100);
        header->appendItem(FXWString(u"Type"), nullptr, 60);
        return header;
    }
    // The order of arrival is kept, so the last element is the latest message of that type.
    std::vector<Received> Of(uint32_t type) const {
        std::vector<Received> found;
        for (const Received& got : target.received)
            if (got.type == type) found.push_back(got);
        return found;
    }
    // The pointer is the index itself in disguise and must not be dereferenced.
    static intptr_t Index(const Received& got) { return reinterpret_cast<intptr_t>(got.data); }

    Recorder target{nullptr, 0};  // declines the presses offered to it
};

TEST_F(HeaderTest, IndexErrorsEndTheProgram) {
    FXHeader* header = Header();
    // The dying statement runs in a child process, so the header here still has its three items
    // afterwards. Its valid indices are 0 to 2, while an insertion also takes 3.
    EXPECT_DEATH(header->retrieveItem(3), "FXHeader::retrieveItem: index out of range\\.");
    EXPECT_DEATH(header->insertItem(4, FXWString(u"x")), "FXHeader::insertItem: index out of range\\.");
    EXPECT_DEATH(header->insertItem(0, nullptr), "FXHeader::insertItem: item is NULL\\.");
    EXPECT_DEATH(header->exchangeItems(0, 3), "FXHeader::exchangeItems: index out of range\\.");
    EXPECT_DEATH(header->exchangeItems(-1, 0), "FXHeader::exchangeItems: index out of range\\.");
    EXPECT_DEATH(header->getItemOffset(3), "FXHeader::getItemOffset: index out of range\\.");
    EXPECT_DEATH(header->setItemSize(-1, 5), "FXHeader::setItemSize: index out of range\\.");
    EXPECT_DEATH(header->setFont(nullptr), "FXHeader::setFont: NULL font specified\\.");
    // Inserting at the count appends.
    EXPECT_EQ(header->insertItem(3, FXWString(u"Last")), 3);
    EXPECT_EQ(header->getItemText(3), FXWString(u"Last"));
    EXPECT_EQ(header->getArrowDir(3), HEADER_ARROW_NONE);
}

TEST_F(HeaderTest, ItemOperationsTellTheTarget) {
    FXHeader* header = Header();
    // A negative size is stored as 0.
    header->insertItem(1, FXWString(u"Used"), nullptr, -5, nullptr, true);
    EXPECT_EQ(header->getItemSize(1), 0);
    header->replaceItem(1, FXWString(u"Free"), nullptr, 70, nullptr, true);
    EXPECT_EQ(header->getItemText(1), FXWString(u"Free"));
    EXPECT_EQ(header->getItemSize(1), 0);  // the old item's size
    // This change is made without notification and is therefore absent from the list below.
    header->setItemSize(1, 40);
    // A ready-made item is treated like a text: it takes over the size 40 of the item it replaces,
    // not its own 90.
    header->replaceItem(1, new FXHeaderItem(FXWString(u"Kept"), nullptr, 90), true);
    EXPECT_EQ(header->getItemSize(1), 40);
    // Name, Kept, Size, Type becomes Size, Kept, Name, Type, with one change reported for each of
    // the two places.
    header->exchangeItems(0, 2, true);
    EXPECT_EQ(header->getItemText(0), FXWString(u"Size"));
    header->removeItem(1, true);
    // Three items are left here, and clearing reports them one by one as 0, 1 and 2.
    header->clearItems(true);
    EXPECT_EQ(header->getNumItems(), 0);
    std::vector<std::pair<uint32_t, intptr_t>> told;
    for (const Received& got : target.received) {
        EXPECT_EQ(got.id, kId);
        told.emplace_back(got.type, Index(got));
    }
    EXPECT_EQ(told, (std::vector<std::pair<uint32_t, intptr_t>>{
                        {SEL_INSERTED, 1}, {SEL_REPLACED, 1}, {SEL_REPLACED, 1}, {SEL_CHANGED, 0},
                        {SEL_CHANGED, 2}, {SEL_DELETED, 1}, {SEL_DELETED, 0}, {SEL_DELETED, 1}, {SEL_DELETED, 2}}));
}

TEST_F(HeaderTest, LeftPaddingMovesTheItems) {
    // A padding of -100 puts Name at -100 to -1, Size at 0 to 99 and Type at 100 to 159. Hit
    // testing follows this shift, while item offsets count from the first item and the default
    // width is the plain sum of the sizes.
    FXHeader* header = Header(0, -100);
    EXPECT_EQ(header->getItemAt(-101), -1);
    EXPECT_EQ(header->getItemAt(-100), 0);
    EXPECT_EQ(header->getItemAt(-50), 0);
    EXPECT_EQ(header->getItemAt(0), 1);
    EXPECT_EQ(header->getItemAt(160), -1);
    EXPECT_EQ(header->getItemOffset(0), 0);
    EXPECT_EQ(header->getItemOffset(1), 100);
    EXPECT_EQ(header->getItemOffset(2), 200);
    EXPECT_EQ(header->getDefaultWidth(), 260);
}

TEST_F(HeaderTest, HiddenItemsTakeNoRoomAcross) {
    auto* header = Header<HidingHeader>();
    header->hidden = 1;
    // Without Size, Type moves up to 100 to 159, so x 150 falls on it.
    EXPECT_EQ(header->getItemAt(150), 2);
    EXPECT_EQ(header->getItemOffset(2), 100);
    EXPECT_EQ(header->getDefaultWidth(), 160);
}

TEST_F(HeaderTest, PressesNearAnEndResizeAndInsideAButtonPress) {
    FXHeader* header = Header(HEADER_BUTTON);
    ShowShell();
    struct Case {
        int32_t x;
        int32_t active;
        bool resizing;
    };
    // Name ends at 100. Presses 5 pixels to either side of that edge take hold of Name for
    // resizing, while 10 pixels away the item is pressed as a button. At x 5 the nearby edge is
    // the header's own start, where no item ends, so the press does nothing. A negative active
    // leaves the active item unchecked.
    for (const Case& c : {Case{95, 0, true}, Case{105, 0, true}, Case{110, 1, false}, Case{10, 0, false},
                          Case{5, -1, false}}) {
        Press(c.x, 10);
        EXPECT_EQ(header->getActiveItem(), c.active < 0 ? header->getActiveItem() : c.active) << c.x;
        // This flag bit is set while an item is being resized, and such a press must not count as
        // a button press.
        EXPECT_EQ((header->getFlags() & 0x40000) != 0, c.resizing) << c.x;
        EXPECT_EQ(header->isItemPressed(), !c.resizing && c.active >= 0) << c.x;
        // Releasing at the same x leaves the sizes as they were, so the next case meets the same
        // edges.
        Release(c.x, 10);
    }
    // The press inside an item and its release click it.
    ASSERT_EQ(Of(SEL_COMMAND).size(), 2u);
    EXPECT_EQ(Index(Of(SEL_COMMAND)[0]), 1);
    EXPECT_EQ(Index(Of(SEL_COMMAND)[1]), 0);
}

TEST_F(HeaderTest, DraggingOffAPressedItemRaisesItAndSendsNothing) {
    FXHeader* header = Header(HEADER_BUTTON);
    ShowShell();
    // Size covers 100 to 199. While the button is down the item is sunken only under the pointer:
    // x 250 lies over Type and y 30 below the header, and coming back presses it again.
    Press(150, 10);
    EXPECT_TRUE(header->isItemPressed());
    Move(250, 10);
    EXPECT_FALSE(header->isItemPressed());
    Move(150, 30);  // below the header
    EXPECT_FALSE(header->isItemPressed());
    Move(150, 10);
    EXPECT_TRUE(header->isItemPressed());
    Move(250, 10);
    // The release happens away from the pressed item, so no click results.
    Release(250, 10);
    EXPECT_TRUE(Of(SEL_COMMAND).empty());
    EXPECT_FALSE(header->isItemPressed());
}

TEST_F(HeaderTest, TrackingChangesAtEveryStepOtherwiseOnceAtTheRelease) {
    for (const bool tracking : {true, false}) {
        // Both rounds share the target, so the messages of the first must not be counted in the
        // second.
        target.received.clear();
        FXHeader* header = Header(tracking ? HEADER_TRACKING : 0);
        ShowShell();
        // The distance of 2 from the edge at 100 is kept during the drag: the pointer at 120 makes
        // the item 122 wide, and at 130 it makes it 132.
        Press(98, 10);  // 2 before the end
        Move(120, 10);
        Move(130, 10);
        Move(130, 12);  // no change of size
        EXPECT_EQ(Of(SEL_CHANGED).size(), tracking ? 2u : 0u) << tracking;
        EXPECT_EQ(header->getItemSize(0), tracking ? 132 : 100) << tracking;
        // With tracking the size is already 132 and the release reports nothing more. Without it
        // the new size is set and reported here, once.
        Release(130, 12);
        EXPECT_EQ(header->getItemSize(0), 132) << tracking;
        const std::vector<Received> changed = Of(SEL_CHANGED);
        ASSERT_EQ(changed.size(), tracking ? 2u : 1u) << tracking;
        EXPECT_EQ(Index(changed.back()), 0);
        // The next round puts its header at the same place, so this one has to go first.
        delete header;
    }
}

TEST_F(HeaderTest, VerticalHiddenItemIsDrawnAndCountedButNeverHit) {
    auto* header = new HidingHeader(shell, &target, kId, HEADER_VERTICAL | HEADER_BUTTON, 0, 0, 80, 150, 0, 0, 0, 0);
    header->hidden = 1;
    for (const char16_t* text : {u"One", u"Two", u"Three"}) header->appendItem(FXWString(text), nullptr, 40);
    // Unlike in a horizontal header, the hidden item keeps its 40 pixels: the items start at 0, 40
    // and 80. A hit at 60 finds nothing, yet the offset of the third item still counts the second.
    EXPECT_EQ(header->getDefaultHeight(), 120);
    EXPECT_EQ(header->getItemAt(20), 0);
    EXPECT_EQ(header->getItemAt(60), -1);
    EXPECT_EQ(header->getItemAt(100), 2);
    EXPECT_EQ(header->getItemOffset(2), 80);
    header->position(0, 0, 80, 150);
    RecordingDC dc(app.get());
    header->draw(dc, FXRect(0, 0, 80, 150));
    size_t texts = 0;
    // The comparison adds 1 for a match, so this counts the texts drawn, the hidden item's
    // included.
    for (const std::string& call : dc.calls) texts += call.starts_with("text");
    EXPECT_EQ(texts, 3u);
    ShowShell();
    Press(40, 60);
    EXPECT_FALSE(header->isItemPressed());
    EXPECT_FALSE(header->getFlags() & 0x40000);
    Release(40, 60);
    EXPECT_TRUE(Of(SEL_COMMAND).empty());
}

// An item drawn alone into (0, 0, w, 20) of a header without a frame or
// paddings: its text starts at x 2, with 4 pixels less room than w.
TEST_F(HeaderTest, LongTextIsShortenedWithDots) {
    SixFont font(app.get());
    auto* header = new FXHeader(shell, nullptr, 0, 0, 0, 0, 300, 20, 0, 0, 0, 0);
    header->setFont(&font);
    // The item is never added to the header, which is passed to draw() for what it supplies, such
    // as the font.
    FXHeaderItem item(FXWString(u"abcdefghij"), nullptr, 100);
    auto texts = [&](int32_t w) {
        RecordingDC dc(app.get());
        item.draw(header, dc, 0, 0, w, 20);
        std::vector<std::string> found;
        for (const std::string& call : dc.calls)
            if (call.starts_with("text")) found.push_back(call);
        return found;
    };
    EXPECT_EQ(texts(64), (std::vector<std::string>{"text 2 14 abcdefghij"}));
    // 48 of room: five characters and the dots fit exactly.
    EXPECT_EQ(texts(52), (std::vector<std::string>{"text 2 14 abcde", "text 32 14 ..."}));
    // One pixel less, and five characters with the dots would need 48 of 47, so a character goes
    // and the dots move to 2 + 24 = 26.
    EXPECT_EQ(texts(51), (std::vector<std::string>{"text 2 14 abcd", "text 26 14 ..."}));
    // Room for one character but not for the dots: that character alone.
    EXPECT_EQ(texts(14), (std::vector<std::string>{"text 2 14 a"}));
    // A room of 5 is less than one character, so nothing is drawn.
    EXPECT_TRUE(texts(9).empty());
}

TEST_F(HeaderTest, SortArrowsAfterTheText) {
    SixFont font(app.get());
    auto* header = new FXHeader(shell, nullptr, 0, 0, 0, 0, 300, 20, 0, 0, 0, 0);
    header->setFont(&font);
    FXHeaderItem item(FXWString(u"ab"), nullptr, 100);
    item.setArrowDir(HEADER_ARROW_UP);
    RecordingDC dc(app.get());
    item.draw(header, dc, 0, 0, 100, 20);
    // s = 9 from x 2 + 12 + 8 = 22, between rows 5 and 14.
    EXPECT_EQ(std::vector<std::string>(dc.calls.end() - 5, dc.calls.end()),
              (std::vector<std::string>{widgettest::Fg(header->getHiliteColor()), "line 26 5 30 14", "line 22 14 31 14",
                                        widgettest::Fg(header->getShadowColor()), "line 26 5 22 14"}));
}

TEST_F(HeaderTest, DefaultSizes) {
    SixFont font(app.get());
    FXHeader* header = Header();
    header->setFont(&font);
    EXPECT_EQ(header->getDefaultWidth(), 260);
    // Without frame and padding, the height is one line of the font.
    EXPECT_EQ(header->getDefaultHeight(), 12);
    auto* vertical = new FXHeader(shell, nullptr, 0, HEADER_VERTICAL | FRAME_RAISED, 0, 0, 0, 0, 0, 0, 0, 0);
    vertical->setFont(&font);
    vertical->appendItem(FXWString(u"abc"), nullptr, 30);
    vertical->appendItem(FXWString(), nullptr, 25);
    // Across, the widest text counts: 18 for three characters and 6 more around it. Along the
    // header the sizes 30 and 25 are simply added, and the raised frame does not enter the sum.
    EXPECT_EQ(vertical->getDefaultWidth(), 18 + 2 + 4);
    EXPECT_EQ(vertical->getDefaultHeight(), 55);
}

// The tooltip shows the text of the item under the pointer once the
// pointer rested; the status line the header's help.
TEST_F(HeaderTest, TipAndHelp) {
    FXHeader* header = Header();
    header->setHelpText(FXWString(u"Click a column to sort by it"));
    auto* line = new FXStatusline(shell);
    // The fixed hints keep the shell's layout from moving the status line over the header, where
    // it could take the pointer.
    line->setLayoutHints(LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    line->position(0, 170, 300, 30);
    FXTooltip tooltip(app.get());
    ShowShell();
    tooltip.create();
    GrPushMouseEvent(kGrMotion, 0, 150, 10);
    Move(150, 10);
    // The status line is filled by the first refresh, while the tooltip needs the pointer to rest
    // for the menu pause and then another refresh.
    app->refresh();
    RunPending();
    EXPECT_EQ(line->getText(), FXWString(u"Click a column to sort by it"));
    EXPECT_FALSE(tooltip.isPopped());
    Wait(app->getMenuPause());
    app->refresh();
    RunPending();
    EXPECT_EQ(tooltip.getText(), FXWString(u"Size"));
    EXPECT_TRUE(tooltip.isPopped());
}

}  // namespace header_test
