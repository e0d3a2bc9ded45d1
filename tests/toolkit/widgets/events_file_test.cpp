/*
 * Feeds scripts of input events, waits, shots, dumps and commands to the parser and checks the
 * list of Event records that comes back, one for each line that holds an event. Parsing is all or
 * nothing: a bad line makes it fail with a message that names the line, and the caller's list
 * stays as it was. The file reader goes through the same grammar and has an error of its own for a
 * file it cannot open.
 */
#include "widgets/events_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace events_file_test {

using eventsfile::Button;
using eventsfile::Event;
using eventsfile::Kind;

TEST(EventsFile, ReadsEveryKindOfLine) {
    const char* text =
        "# a comment line\n"
        "\n"
        "key-press Tab\n"
        "key-release a shift+ctrl   # trailing comment\n"
        "key-press 0xff52 0x8\n"
        "key-press F12\n"
        "move 10 -3\n"
        "button-press right 5 6 alt\n"
        "\tbutton-release middle 7 8\r\n"
        "advance 1500\n";
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(eventsfile::ParseEvents(text, &events, &error)) << error;
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].kind, Kind::kKeyPress);
    EXPECT_EQ(events[0].keysym, 0xFF09);
    EXPECT_EQ(events[0].state, 0);
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[1].kind, Kind::kKeyRelease);
    EXPECT_EQ(events[1].keysym, 'a');
    // Names joined by a plus sign combine into one mask: shift+ctrl is 0x5. A state may also be
    // given as a number, as the 0x8 below, which is what alt gives.
    EXPECT_EQ(events[1].state, 0x5);
    EXPECT_EQ(events[2].keysym, 0xFF52);
    EXPECT_EQ(events[2].state, 0x8);
    EXPECT_EQ(events[3].keysym, 0xFFC9);
    EXPECT_EQ(events[4].kind, Kind::kMove);
    EXPECT_EQ(events[4].x, 10);
    EXPECT_EQ(events[4].y, -3);
    EXPECT_EQ(events[5].kind, Kind::kButtonPress);
    EXPECT_EQ(events[5].button, Button::kRight);
    EXPECT_EQ(events[5].state, 0x8);
    // This line is indented by a tab and ends in a carriage return and line feed; neither may
    // disturb the words or the numbers.
    EXPECT_EQ(events[6].kind, Kind::kButtonRelease);
    EXPECT_EQ(events[6].button, Button::kMiddle);
    EXPECT_EQ(events[6].x, 7);
    EXPECT_EQ(events[7].kind, Kind::kAdvance);
    EXPECT_EQ(events[7].milliseconds, 1500);
}

// Keys by the keyboard layer's numbers, which differ from X11's for Delete
// and the keypad.
TEST(EventsFile, KeyNamesGiveTheKeyboardLayersSymbols) {
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(eventsfile::ParseEvents("key-press Delete\nkey-press KP_Enter\nkey-press KP_Down\n", &events, &error))
        << error;
    ASSERT_EQ(events.size(), 3u);
    // X11 has 0xFFFF for Delete, 0xFF8D for KP_Enter and 0xFF99 for KP_Down. The two keypad
    // symbols here lie 0x8000 lower.
    EXPECT_EQ(events[0].keysym, 0xFF1C);
    EXPECT_EQ(events[1].keysym, 0x7F8D);
    EXPECT_EQ(events[2].keysym, 0x7F99);
}

TEST(EventsFile, BadLinesNameTheLineAndAddNothing) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1 2\n", "line 1: unknown event \"jump\""},
        {"move 1 2\nkey-press NoSuchKey\n", "line 2: unknown key symbol \"NoSuchKey\""},
        {"key-press\n", "line 1: expected key-press SYMBOL [STATE]"},
        {"key-press a shift+\n", "line 1: bad state \"shift+\""},
        {"key-press a meta\n", "line 1: bad state \"meta\""},
        {"key-press 0x10000\n", "line 1: unknown key symbol \"0x10000\""},
        {"move 1\n", "line 1: expected move X Y [STATE]"},
        {"move 1 40000\n", "line 1: bad point"},
        {"move 1x 2\n", "line 1: bad point"},
        {"button-press up 1 2\n", "line 1: unknown button \"up\""},
        {"advance -1\n", "line 1: bad time \"-1\""},
        {"advance 10 20\n", "line 1: expected advance MILLISECONDS"},
        {"key-press ab\n", "line 1: unknown key symbol \"ab\""},
        {"wait\n", "line 1: expected wait shown, wait hidden, wait idle, wait page or wait enabled"},
        {"wait enabled 5\n", "line 1: expected wait enabled X Y [SECONDS]"},
        {"wait enabled 5 y\n", "line 1: bad point"},
        {"wait page\n", "line 1: expected wait page N [SECONDS]"},
        {"wait page x\n", "line 1: bad page \"x\""},
        {"wait page 3 1 2\n", "line 1: expected wait page N [SECONDS]"},
        {"wait shown\n", "line 1: expected wait shown CLASS [SECONDS]"},
        {"wait hidden FXDialogBox 1 2\n", "line 1: expected wait hidden CLASS [SECONDS]"},
        {"wait idle 3601\n", "line 1: bad time \"3601\""},
        {"wait idle 1 2\n", "line 1: expected wait idle [SECONDS]"},
        {"shot\n", "line 1: expected shot FILE"},
        {"dump a b\n", "line 1: expected dump FILE"},
    };
    for (const auto& c : cases) {
        // The list starts with one event, so the size check catches both a parser that clears the
        // list on failure and one that leaves good lines behind.
        std::vector<Event> events(1);
        std::string error;
        EXPECT_FALSE(eventsfile::ParseEvents(c.text, &events, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(events.size(), 1u) << c.text;
    }
}

TEST(EventsFile, WaitsShotsAndDumps) {
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(eventsfile::ParseEvents("wait shown FXDialogBox\n  wait hidden FXQDaLockDialog 3  # closed\n"
                                        "wait idle\nwait idle 0\nshot a.png\ndump windows.txt\nwait page 14 30\n"
                                        "wait enabled 700 560 20\n",
                                        &events, &error))
        << error;
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].kind, Kind::kWaitShown);
    EXPECT_EQ(events[0].word, "FXDialogBox");
    // Scripts give waits in seconds and events hold milliseconds: 3 becomes 3000, and a wait
    // without a time gets 10000.
    EXPECT_EQ(events[0].milliseconds, 10000);
    EXPECT_EQ(events[1].kind, Kind::kWaitHidden);
    EXPECT_EQ(events[1].milliseconds, 3000);
    // The text kept for a wait is the line without its indentation, its comment and the blanks
    // before the comment.
    EXPECT_EQ(events[1].text, "wait hidden FXQDaLockDialog 3");
    EXPECT_EQ(events[2].kind, Kind::kWaitIdle);
    // An explicit 0 stays 0 and is not taken for a missing time.
    EXPECT_EQ(events[3].milliseconds, 0);
    EXPECT_EQ(events[4].kind, Kind::kShot);
    EXPECT_EQ(events[4].word, "a.png");
    EXPECT_EQ(events[5].kind, Kind::kDump);
    EXPECT_EQ(events[5].word, "windows.txt");
    EXPECT_EQ(events[6].kind, Kind::kWaitPage);
    // The page comes first and the time second, so 14 30 is page 14 with 30 seconds.
    EXPECT_EQ(events[6].page, 14);
    EXPECT_EQ(events[6].milliseconds, 30000);
    EXPECT_EQ(events[7].kind, Kind::kWaitEnabled);
    EXPECT_EQ(events[7].x, 700);
    EXPECT_EQ(events[7].y, 560);
    EXPECT_EQ(events[7].milliseconds, 20000);
}

TEST(EventsFile, CommandLines) {
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(eventsfile::ParseEvents("command 81\ncommand 0\n", &events, &error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::kCommand);
    EXPECT_EQ(events[0].command, 81);
    // Command 0 is a valid number, while 65536, one more than 16 bits can hold, is among the
    // refused lines below.
    EXPECT_EQ(events[1].command, 0);
    for (const char* bad : {"command\n", "command x\n", "command 65536\n", "command 1 2\n"}) {
        std::vector<Event> none;
        EXPECT_FALSE(eventsfile::ParseEvents(bad, &none, &error)) << bad;
        EXPECT_TRUE(none.empty());
    }
}

TEST(EventsFile, FileWithoutFinalLineFeedAndMissingFile) {
    wipertest::TempDir dir;
    const std::string path = dir.path() + "/events";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. The last line is left without a line feed on purpose, and its key
    // must still come through.
    std::ofstream(path) << "advance 5\nkey-press x";
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(eventsfile::ReadEventsFile(path, &events, &error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].keysym, 'x');
    // The list still holds the two events read above, so here the result and the message are what
    // is checked.
    EXPECT_FALSE(eventsfile::ReadEventsFile(dir.path() + "/none", &events, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace events_file_test
