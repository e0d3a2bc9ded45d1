/*
 * Drives an MDI client by commands and checks where its children end up, which one is active and
 * which are closed. A test first calls Client() for a client of a chosen size, then Children() to
 * fill it; both Children() and Command() use the pointer that Client() sets. Commands are
 * dispatched directly, and their result is part of what is tested. Several expectations build on
 * the state left by earlier steps in the same test, so the order of the steps matters.
 */
#include "widgets/mdi_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control_fixture.h"
#include "widgets/mdi_child.h"
#include "widgets/menu_command.h"
#include "widgets/menu_pane.h"

namespace mdi_client_test {

using toolkittest::Recorder;

class MDIClientTest : public widgettest::ControlFixture {
protected:
    // The client may be larger than the screen: nothing here is drawn.
    void Client(int32_t w, int32_t h) { client = new FXMDIClient(shell, 0, 0, 0, w, h); }
    // Each child is 7 pixels right of and 5 below the one before, so the starting rectangles all
    // differ: the third is at 24,20. None of the children is made active here.
    std::vector<FXMDIChild*> Children(int32_t n) {
        std::vector<FXMDIChild*> made;
        for (int32_t i = 0; i < n; ++i) {
            // One character is added to u'1', so the titles are right only up to "Disk 9"; the
            // tenth child would get ':' and needs its title set by the test.
            const std::u16string title = u"Disk " + std::u16string(1, static_cast<char16_t>(u'1' + i));
            made.push_back(new FXMDIChild(client, FXWString(title.c_str()), nullptr, nullptr, 0, 10 + 7 * i,
                                          10 + 5 * i, 130, 90));
        }
        return made;
    }
    // Returns the handler's answer: in these tests 1 when the command was carried out, 0 when it
    // was refused or nobody took it.
    long Command(uint32_t id, void* data = nullptr) {
        return client->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), data);
    }
    static FXRect Rect(const FXWindow* window) {
        return FXRect(window->getX(), window->getY(), window->getWidth(), window->getHeight());
    }

    FXMDIClient* client = nullptr;
};

TEST_F(MDIClientTest, TilingGivesRowsColumnsAndGrids) {
    struct Case {
        int32_t count;
        uint32_t command;
        std::vector<FXRect> rects;
    };
    // In a client of 360 by 300, three children make one column or one row, while four make the
    // same 2 by 2 grid for both commands. Seven give cells of 360 / 2 = 180 by 300 / 4 = 75,
    // filled row by row; the last child keeps its cell's width although its row has room.
    const Case cases[] = {
        {3, FXWindow::ID_MDI_TILEHORIZONTAL, {{0, 0, 360, 100}, {0, 100, 360, 100}, {0, 200, 360, 100}}},
        {3, FXWindow::ID_MDI_TILEVERTICAL, {{0, 0, 120, 300}, {120, 0, 120, 300}, {240, 0, 120, 300}}},
        {4, FXWindow::ID_MDI_TILEHORIZONTAL, {{0, 0, 180, 150}, {180, 0, 180, 150}, {0, 150, 180, 150},
                                              {180, 150, 180, 150}}},
        // c = 2, r = 4.
        {7, FXWindow::ID_MDI_TILEHORIZONTAL, {{0, 0, 180, 75}, {180, 0, 180, 75}, {0, 75, 180, 75},
                                              {180, 75, 180, 75}, {0, 150, 180, 75}, {180, 150, 180, 75},
                                              {0, 225, 180, 75}}},
        {4, FXWindow::ID_MDI_TILEVERTICAL, {{0, 0, 180, 150}, {180, 0, 180, 150}, {0, 150, 180, 150},
                                            {180, 150, 180, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Client(360, 300);
        std::vector<FXMDIChild*> children = Children(c.count);
        // Starts with a maximised child, to show that tiling takes it out of that state before
        // placing it.
        children[0]->maximize();
        EXPECT_EQ(Command(c.command), 1);
        for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(Rect(children[i]), c.rects[i]) << i;
        EXPECT_FALSE(children[0]->isMaximized());
        delete client;
    }
}

// Minimised children stay where they are and are not counted; with every
// child minimised, tiling changes nothing.
TEST_F(MDIClientTest, TilingLeavesMinimisedChildrenAlone) {
    Client(360, 300);
    std::vector<FXMDIChild*> children = Children(3);
    children[1]->minimize();
    const FXRect icon = Rect(children[1]);
    Command(FXWindow::ID_MDI_TILEHORIZONTAL);
    // Only two children count, so each gets 300 / 2 = 150 of the height, and the minimised one
    // between them leaves no gap.
    EXPECT_EQ(Rect(children[0]), FXRect(0, 0, 360, 150));
    EXPECT_EQ(Rect(children[2]), FXRect(0, 150, 360, 150));
    EXPECT_EQ(Rect(children[1]), icon);
    children[0]->minimize();
    children[2]->minimize();
    std::vector<FXRect> before;
    for (FXMDIChild* child : children) before.push_back(Rect(child));
    // The command still answers 1 when there is nothing to tile.
    EXPECT_EQ(Command(FXWindow::ID_MDI_TILEVERTICAL), 1);
    EXPECT_EQ(Command(FXWindow::ID_MDI_TILEHORIZONTAL), 1);
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(Rect(children[i]), before[i]);
}

TEST_F(MDIClientTest, CascadingPutsTheActiveChildOnTop) {
    Client(300, 300);
    std::vector<FXMDIChild*> children = Children(3);
    client->setActiveChild(children[0]);
    ShowShell();
    EXPECT_EQ(Command(FXWindow::ID_MDI_CASCADE), 1);
    RunPending();
    // The inactive children are placed first, in list order, and the active one last. Each step is
    // 24 pixels both ways: 5, 29, 53.
    EXPECT_EQ(Rect(children[1]), FXRect(5, 5, 200, 200));
    EXPECT_EQ(Rect(children[2]), FXRect(29, 29, 200, 200));
    EXPECT_EQ(Rect(children[0]), FXRect(53, 53, 200, 200));
    // Where all three overlap, the active one is seen.
    EXPECT_EQ(app->findWindowAt(150, 150), children[0]);
}

// The window menu's entries: "&1 title" to "&9 title" and "1&0 title",
// hidden beyond the number of children, the active child's checked.
TEST_F(MDIClientTest, WindowMenuEntriesFollowTheChildren) {
    Client(300, 200);
    std::vector<FXMDIChild*> children = Children(10);
    // Children() makes a proper title only for the first nine.
    children[9]->setTitle(FXWString(u"Disk 10"));
    // A popup belongs to the root window: the test deletes it.
    std::unique_ptr<FXMenuPane> owned(new FXMenuPane(shell));
    FXMenuPane* menu = owned.get();
    std::vector<FXMenuCommand*> entries;
    // The ids are consecutive, so an id less ID_MDI_WINDOW_1 is the index of the child it stands
    // for. The text "x" is replaced at the first update.
    for (uint32_t id = FXMDIClient::ID_MDI_WINDOW_1; id <= FXMDIClient::ID_MDI_WINDOW_10; ++id)
        entries.push_back(new FXMenuCommand(menu, FXWString(u"x"), nullptr, client, id));
    ShowShell();
    menu->create();
    client->setActiveChild(children[1]);
    auto update = [&] {
        // The entry is passed as the sender, which is how the client reaches it to set its text,
        // check mark and visibility.
        for (FXMenuCommand* entry : entries) client->dispatchMessage(entry, fxsel(SEL_UPDATE, entry->getSelector()), nullptr);
    };
    update();
    // The label without its '&', which marks the hot key.
    EXPECT_EQ(entries[0]->getText(), FXWString(u"1 Disk 1"));
    EXPECT_EQ(entries[0]->getHotKeyOffset(), 0);
    EXPECT_EQ(entries[8]->getText(), FXWString(u"9 Disk 9"));
    EXPECT_EQ(entries[9]->getText(), FXWString(u"10 Disk 10"));
    // The offset counts in the text without the '&': "1&0 Disk 10" marks the '0', at index 1.
    EXPECT_EQ(entries[9]->getHotKeyOffset(), 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(entries[i]->shown()) << i;
        EXPECT_EQ(entries[i]->isChecked(), i == 1) << i;
    }
    // Leaves the first three children, the active one among them, so only the number of entries
    // shown has to change.
    for (int i = 9; i >= 3; --i) delete children[i];
    update();
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]->shown(), i < 3) << i;
    // Choosing an entry makes its child active; one beyond the count, none.
    Command(FXMDIClient::ID_MDI_WINDOW_1 + 2);
    EXPECT_EQ(client->getActiveChild(), children[2]);
    // Index 5 with three children left finds none, and the active child is cleared rather than
    // kept.
    Command(FXMDIClient::ID_MDI_WINDOW_1 + 5);
    EXPECT_EQ(client->getActiveChild(), nullptr);
    EXPECT_FALSE(children[2]->isActive());
}

// Closing the active document asks it once and deletes every window of
// it; a refusal deletes nothing. Closing all asks each document once.
TEST_F(MDIClientTest, ClosingDocumentsAsksEachOnce) {
    Client(300, 200);
    // The second value is the recorder's answer to a message, 1 to accept and 0 to refuse.
    // Children with the same target count as windows of one document.
    Recorder disk{nullptr, 1}, other{nullptr, 1};
    std::vector<FXMDIChild*> children = Children(3);
    children[0]->setTarget(&disk);
    children[1]->setTarget(&other);
    children[2]->setTarget(&disk);
    client->setActiveChild(children[0]);
    Recorder refuses{nullptr, 0};
    children[0]->setTarget(&refuses);
    children[2]->setTarget(&refuses);
    EXPECT_EQ(Command(FXWindow::ID_CLOSE_DOCUMENT), 0);
    EXPECT_EQ(refuses.count(SEL_CLOSEDOCUMENT), 1u);
    EXPECT_EQ(Command(FXWindow::ID_CLOSE_ALL_DOCUMENTS), 0);
    // One more than before, although two children share this target. The refusal also ends the
    // closing of all, so the other document is not asked.
    EXPECT_EQ(refuses.count(SEL_CLOSEDOCUMENT), 2u);
    EXPECT_EQ(other.count(SEL_CLOSEDOCUMENT), 0u);
    EXPECT_EQ(client->getMDIChildFirst(), children[0]);
    children[0]->setTarget(&disk);
    children[2]->setTarget(&disk);
    EXPECT_EQ(Command(FXWindow::ID_CLOSE_DOCUMENT), 1);
    EXPECT_EQ(disk.count(SEL_CLOSEDOCUMENT), 1u);
    // The question is put once for the document, but each of its two windows sends its own
    // SEL_DELETE.
    EXPECT_EQ(disk.count(SEL_DELETE), 2u);
    EXPECT_EQ(client->getMDIChildFirst(), children[1]);
    EXPECT_EQ(client->getMDIChildLast(), children[1]);
    // Close all, with two windows of one document again.
    FXMDIChild* more = new FXMDIChild(client, FXWString(u"More"), nullptr, nullptr, 0, 0, 0, 120, 80);
    more->setTarget(&other);
    EXPECT_EQ(Command(FXWindow::ID_CLOSE_ALL_DOCUMENTS), 1);
    // This target had not been asked before, so a count of 1 covers both of its windows.
    EXPECT_EQ(other.count(SEL_CLOSEDOCUMENT), 1u);
    EXPECT_EQ(client->getMDIChildFirst(), nullptr);
}

TEST_F(MDIClientTest, ActivatingAnotherChildCarriesMaximisationOver) {
    Client(300, 200);
    std::vector<FXMDIChild*> children = Children(2);
    client->setActiveChild(children[0]);
    ASSERT_TRUE(children[0]->maximize());
    EXPECT_TRUE(client->setActiveChild(children[1]));
    EXPECT_FALSE(children[0]->isMaximized());
    // The child given up returns to the rectangle it was created with, while the new one fills the
    // client.
    EXPECT_EQ(Rect(children[0]), FXRect(10, 10, 130, 90));
    EXPECT_TRUE(children[1]->getOptions() & MDI_MAXIMIZED);
    EXPECT_EQ(Rect(children[1]), FXRect(0, 0, 300, 200));
    // False means that nothing changed, as the child was already active.
    EXPECT_FALSE(client->setActiveChild(children[1]));
    // Next and previous walk the list; at its ends nothing changes.
    Command(FXWindow::ID_MDI_NEXT);
    // The second child is the last in the list, so the next-window command does not wrap round to
    // the first.
    EXPECT_EQ(client->getActiveChild(), children[1]);
    Command(FXWindow::ID_MDI_PREV);
    EXPECT_EQ(client->getActiveChild(), children[0]);
    EXPECT_TRUE(children[0]->getOptions() & MDI_MAXIMIZED);
}

// Commands the client does not handle go to the active child: the window
// menu's maximise reaches it.
TEST_F(MDIClientTest, UnhandledCommandsGoToTheActiveChild) {
    Client(300, 200);
    std::vector<FXMDIChild*> children = Children(2);
    // With no active child there is nothing to pass the command on to, so it answers 0.
    EXPECT_EQ(Command(FXWindow::ID_MDI_MAXIMIZE), 0);
    client->setActiveChild(children[1]);
    EXPECT_EQ(Command(FXWindow::ID_MDI_MAXIMIZE), 1);
    EXPECT_TRUE(children[1]->isMaximized());
    EXPECT_FALSE(children[0]->isMaximized());
}

}  // namespace mdi_client_test
