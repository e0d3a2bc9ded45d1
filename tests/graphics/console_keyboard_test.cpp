#include "graphics/console_keyboard.h"

#include <gtest/gtest.h>
#include <linux/kd.h>
#include <linux/vt.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "graphics/event.h"
#include "layout_file.h"
#include "memory_screen.h"

namespace console_keyboard_test {

namespace {

using Op = GrTestConsole::Op;

// The screen in memory with its console keyboard, which reads the test
// console's scripted keycodes and the layouts of the built keyboard.kbd
// (the first one is "us").
class ConsoleKeyboard : public testing::Test {
protected:
    void SetUp() override { GrSetLayerHooks(GrLayerHooks{}); }

    // The next key event, or one with type 0 when none comes in time.
    GrEvent NextKey(double seconds = 5) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        GrEvent event{};
        while (std::chrono::steady_clock::now() < deadline) {
            GrTimeout timeout{0, 100};
            if (GrWaitEvent(&event, &timeout) && (event.type == kGrKeyPress || event.type == kGrKeyRelease))
                return event;
        }
        return GrEvent{};
    }
    // The screen over a test console whose keys a program in between
    // passes on too; `raw` is that console.
    static std::unique_ptr<MemoryScreen> RelayedScreen(GrTestConsole** raw) {
        auto console = std::make_unique<GrTestConsole>();
        console->relayed = true;
        *raw = console.get();
        return std::make_unique<MemoryScreen>(GrMemoryFramebuffer::Preset(16, 16, 32), std::move(console));
    }
    // Positive keycodes are presses, negative ones releases.
    static void Type(GrTestConsole* console, const std::vector<int>& keys) {
        for (int k : keys) k > 0 ? console->PressKey(k) : console->ReleaseKey(-k);
    }
    // The console is released (SIGUSR2 as the kernel sends it), `away` runs
    // while another console is shown, and the console comes back.
    template <typename Away>
    static void SwitchAwayAndBack(Away away) {
        GrEvent event{};
        GrTimeout poll{0, 0};
        raise(SIGUSR2);
        EXPECT_FALSE(GrWaitEvent(&event, &poll));
        ASSERT_FALSE(GrScreen.console_active);
        away();
        raise(SIGUSR2);
        EXPECT_FALSE(GrWaitEvent(&event, &poll));
        ASSERT_TRUE(GrScreen.console_active);
    }
    // Waits until the console has recorded `count` requests of that kind.
    static bool WaitForCount(GrTestConsole* console, int32_t op, int count) {
        for (int i = 0; i < 500 && console->Count(op) < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return console->Count(op) >= count;
    }
};

TEST_F(ConsoleKeyboard, OpenTakesTheConsoleAndCloseGivesItBack) {
    {
        MemoryScreen screen(16, 16, 32);
        ASSERT_TRUE(screen.Open());
        ASSERT_NE(GrCurrentKeyboard(), nullptr);
        EXPECT_EQ(GrKeyboardLayoutCount(GrCurrentKeyboard()), 8);
        EXPECT_EQ(screen.console->keyboard_mode, K_MEDIUMRAW);
        EXPECT_EQ(screen.console->display_mode, KD_GRAPHICS);
        EXPECT_EQ(screen.console->vt_mode_kind, VT_PROCESS);
        EXPECT_EQ(screen.console->Count(Op::kAttributes), 1);
        GrCloseScreen();
        EXPECT_EQ(GrCurrentKeyboard(), nullptr);
        EXPECT_EQ(screen.console->keyboard_mode, K_XLATE);
        EXPECT_EQ(screen.console->display_mode, KD_TEXT);
        EXPECT_EQ(screen.console->vt_mode_kind, VT_AUTO);
        EXPECT_EQ(screen.console->Count(Op::kAttributes), 2);
    }
    // Without a terminal the screen opens without keys.
    auto console = std::make_unique<GrTestConsole>();
    console->allow_open = false;
    GrTestConsole* raw = console.get();
    MemoryScreen screen(GrMemoryFramebuffer::Preset(16, 16, 32), std::move(console));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(screen.Open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VARODODE: Filed to open a tty\n");
    raw->PressKey(kKeyA);
    EXPECT_EQ(NextKey(0.3).type, 0);
    EXPECT_EQ(raw->keyboard_mode, K_XLATE);
}

TEST_F(ConsoleKeyboard, KeysArriveThroughTheEventWait) {
    MemoryScreen screen(16, 16, 32);
    ASSERT_TRUE(screen.Open());
    screen.console->PressKey(kKeyShift);
    screen.console->PressKey(kKeyA);
    screen.console->ReleaseKey(kKeyA);
    screen.console->ReleaseKey(kKeyShift);
    const struct {
        int32_t type, keysym, text;
    } expected[] = {{kGrKeyPress, 0xFFE1, 0}, {kGrKeyPress, 'a', 'A'}, {kGrKeyRelease, 'a', 'A'},
                    {kGrKeyRelease, 0xFFE1, 0}};
    for (const auto& e : expected) {
        GrEvent event = NextKey();
        EXPECT_EQ(event.type, e.type);
        EXPECT_EQ(event.keysym, e.keysym);
        EXPECT_EQ(event.text_count ? event.text[0] : 0, e.text);
        EXPECT_EQ(event.window, nullptr);
    }
}

// Through sudo on a pseudo-terminal: sudo reads the console too and passes
// on what it takes. Every key arrives, in order, whichever way it came,
// and keys still come from the console once the program in between ends.
TEST_F(ConsoleKeyboard, KeysPassedOnByAProgramInBetweenArriveToo) {
    GrTestConsole* raw = nullptr;
    const auto screen = RelayedScreen(&raw);
    ASSERT_TRUE(screen->Open());
    // The program in between may take the bytes a poll announced: a read
    // then must not wait while the other source holds keys.
    for (int fd : {raw->InputDescriptor(), raw->RelayedInputDescriptor()})
        EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK) << fd;
    const int keys[] = {kKeyShift, kKeyA, -kKeyA, -kKeyShift, kKeyE, -kKeyE};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const int k = keys[i];
        raw->SendKey(k > 0 ? k : -k, k > 0, i % 2 == 1);
        const GrEvent event = NextKey();
        EXPECT_EQ(event.type, k > 0 ? kGrKeyPress : kGrKeyRelease) << i;
        EXPECT_EQ(event.keysym, k == kKeyShift || k == -kKeyShift ? 0xFFE1 : (k == kKeyA || k == -kKeyA ? 'a' : 'e'))
            << i;
    }
    // A long keycode split over the two streams is no key of either.
    raw->SendBytes({0, 0x81}, true);
    raw->PressKey(kKeyA);
    raw->SendBytes({0x80}, true);
    raw->ReleaseKey(kKeyA);
    EXPECT_EQ(NextKey().keysym, 'a');
    EXPECT_EQ(NextKey().type, kGrKeyRelease);
    raw->EndRelay();
    raw->PressKey(kKeyA);
    EXPECT_EQ(NextKey().type, kGrKeyPress);
    GrEvent event{};
    GrTimeout poll{0, 0};
    EXPECT_FALSE(GrWaitEvent(&event, &poll) && event.type == kGrKeyboardGone);
}

std::vector<std::u16string> g_layouts_shown;
void RecordLayout(GrEvent* event) {
    if (event->type == kGrLayoutChanged)
        g_layouts_shown.emplace_back(event->data);
}

// Typing on the built layouts through the console: positive keycodes are
// presses, negative ones releases.
TEST_F(ConsoleKeyboard, TypingOnTheBuiltLayouts) {
    MemoryScreen screen(16, 16, 32);
    ASSERT_TRUE(screen.Open());
    g_layouts_shown.clear();
    GrSetEventHandler(RecordLayout);
    struct Step {
        const char* name;
        std::vector<int> keys;
        std::u16string text;
        const char16_t* layout;  // the layout in use afterwards
    };
    const Step steps[] = {
        {"us letters", {kKeyY, -kKeyY, kKeyShift, kKeyA, -kKeyA, -kKeyShift}, u"yA", u"us"},
        {"Shift+Ctrl", {kKeyShift, kKeyCtrl, -kKeyCtrl, -kKeyShift}, u"", u"uk"},
        {"Ctrl+Shift", {kKeyRightCtrl, kKeyRightShift, -kKeyRightShift, -kKeyRightCtrl}, u"", u"de"},
        {"de Y key", {kKeyY, -kKeyY}, u"z", u"de"},
        {"de AltGr+Q", {kKeyRightAlt, kKeyQ, -kKeyQ, -kKeyRightAlt}, u"@", u"de"},
        {"dead acute, e", {kKeyAcute, -kKeyAcute, kKeyE, -kKeyE}, u"\u00e9", u"de"},
        {"dead acute, space", {kKeyAcute, -kKeyAcute, kKeySpace, -kKeySpace}, u"\u00b4", u"de"},
        {"dead acute, x", {kKeyAcute, -kKeyAcute, kKeyX, -kKeyX}, u"\u00b4x", u"de"},
        {"caps lock", {kKeyCaps, -kKeyCaps, kKeyY, -kKeyY, kKeyCaps, -kKeyCaps}, u"Z", u"de"},
        {"a key inside the chord", {kKeyShift, kKeyA, -kKeyA, kKeyCtrl, -kKeyCtrl, -kKeyShift}, u"A", u"de"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (int k : s.keys) k > 0 ? screen.console->PressKey(k) : screen.console->ReleaseKey(-k);
        std::u16string text;
        for (size_t i = 0; i < s.keys.size(); ++i) {
            GrEvent event = NextKey();
            ASSERT_NE(event.type, 0);
            if (event.type == kGrKeyPress)
                for (int t = 0; t < event.text_count; ++t)
                    if (event.text[t]) text += static_cast<char16_t>(event.text[t]);
        }
        EXPECT_EQ(text, s.text);
        EXPECT_EQ(std::u16string(GrCurrentKeyboard()->CurrentLayout()->GetName()), s.layout);
    }
    EXPECT_EQ(g_layouts_shown, (std::vector<std::u16string>{u"uk", u"de"}));
    GrSetEventHandler(nullptr);
}

TEST_F(ConsoleKeyboard, LongKeycodesAreDroppedWhole) {
    MemoryScreen screen(16, 16, 32);
    ASSERT_TRUE(screen.Open());
    // 183 comes as 0, 0x81, 0xB7: the 0x81 must not read as Escape released,
    // nor 0x80 as a key of its own.
    for (int keycode : {183, 255, 128, 300}) {
        screen.console->PressKey(keycode);
        screen.console->ReleaseKey(keycode);
    }
    screen.console->PressKey(kKeyA);
    GrEvent event = NextKey();
    EXPECT_EQ(event.type, kGrKeyPress);
    EXPECT_EQ(event.keysym, 'a');
    // A long form cut short: the byte without bit 7 counts again.
    screen.console->SendBytes({0x00, 0x81, kKeyQ});
    event = NextKey();
    EXPECT_EQ(event.type, kGrKeyPress);
    EXPECT_EQ(event.keysym, 'q');
    EXPECT_EQ(NextKey(0.3).type, 0);
}

// The keyboard's own mode changes are undone on every way out: the child
// opens the screen (and so the keyboard), then leaves.
TEST(ConsoleKeyboardExit, ModesRestoredOnEveryWayOut) {
    const struct {
        const char* name;
        void (*leave)();
    } ways[] = {
        {"close", [] { GrCloseScreen(); }},
        {"exit", [] { std::exit(3); }},
        {"terminate signal", [] { raise(SIGTERM); }},
        {"abort", [] { abort(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            auto console = std::make_unique<GrTestConsole>();
            console->set_journal(fds[1]);
            GrSetPlatform(GrMemoryFramebuffer::Preset(8, 8, 16), std::move(console));
            GrSetLayerHooks(GrLayerHooks{});
            int32_t w, h, d;
            if (!GrOpenScreen(&w, &h, &d)) _exit(90);
            way.leave();
            _exit(0);
        }
        close(fds[1]);
        std::vector<GrTestConsole::Record> records;
        GrTestConsole::Record r;
        while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) records.push_back(r);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        std::vector<int32_t> keyboard_modes, display_modes, vt_modes;
        int attributes = 0;
        for (const auto& rec : records) {
            if (rec.op == Op::kKeyboardMode) keyboard_modes.push_back(rec.value);
            if (rec.op == Op::kDisplayMode) display_modes.push_back(rec.value);
            if (rec.op == Op::kVtMode) vt_modes.push_back(rec.value);
            if (rec.op == Op::kAttributes) ++attributes;
        }
        EXPECT_EQ(keyboard_modes, (std::vector<int32_t>{K_MEDIUMRAW, K_XLATE}));
        EXPECT_EQ(display_modes, (std::vector<int32_t>{KD_GRAPHICS, KD_TEXT}));
        EXPECT_EQ(vt_modes, (std::vector<int32_t>{VT_PROCESS, VT_AUTO}));
        EXPECT_EQ(attributes, 2);  // raw, then the saved ones
    }
}

// The program in between passed the press on late: its release, read
// first, waits for it, and the button that acts on the release still gets
// the key.
TEST_F(ConsoleKeyboard, AReleaseAheadOfItsPressWaitsForIt) {
    GrTestConsole* raw = nullptr;
    const auto screen = RelayedScreen(&raw);
    ASSERT_TRUE(screen->Open());
    raw->ReleaseKey(kKeyA);
    EXPECT_EQ(NextKey(0.3).type, 0);
    raw->SendKey(kKeyA, true, true);
    GrEvent event = NextKey();
    EXPECT_EQ(event.type, kGrKeyPress);
    EXPECT_EQ(event.keysym, 'a');
    event = NextKey();
    EXPECT_EQ(event.type, kGrKeyRelease);
    EXPECT_EQ(event.keysym, 'a');
}

// The order kept by the time each scancode came (milliseconds): presses go
// at once, a release of a key that is down too, one ahead of its press
// waits for it, and one whose press never comes goes on after the wait
// (the keyboard then drops it as a release of a key it never saw).
TEST(KeyOrder, AReleaseWaitsForItsPressForAWhile) {
    constexpr int64_t kWait = GrKeyOrder::kWaitMs;
    struct Case {
        std::vector<std::pair<uint8_t, int64_t>> taken;
        int64_t expire_at;
        std::vector<uint8_t> queued;
        int wait_after;
    };
    const Case cases[] = {
        {{{0x1E, 10}, {0x9E, 20}}, 30, {0x1E, 0x9E}, -1},
        {{{0x9E, 10}, {0x1E, 20}}, 30, {0x1E, 0x9E}, -1},
        {{{0x9E, 10}, {0x1C, 20}, {0x9C, 30}, {0x1E, 40}}, 50, {0x1C, 0x9C, 0x1E, 0x9E}, -1},
        {{{0x9E, 10}}, 10 + kWait - 1, {}, 1},
        {{{0x9E, 10}}, 10 + kWait, {0x9E}, -1},
        {{{0x9E, 10}, {0x1E, 20 + kWait}}, 10 + kWait, {0x9E, 0x1E}, -1},
        {{{0x1E, 10}, {0x1E, 20}, {0x9E, 30}, {0x9E, 40}}, 50, {0x1E, 0x1E, 0x9E}, 40 + kWait - 50},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        GrClearScancodes();
        GrKeyOrder order;
        std::vector<uint8_t> queued;
        auto drain = [&] {
            for (uint8_t b; GrPopScancode(&b);) queued.push_back(b);
        };
        for (const auto& [scancode, at] : c.taken) {
            if (at > c.expire_at) {
                order.Expire(c.expire_at);
                drain();
            }
            order.Take(scancode, at);
        }
        if (c.taken.back().second <= c.expire_at) order.Expire(c.expire_at);
        drain();
        EXPECT_EQ(queued, c.queued) << "case " << i;
        EXPECT_EQ(order.WaitMs(c.expire_at), c.wait_after) << "case " << i;
    }
    GrClearScancodes();
}

TEST(ScancodeDecoder, ShortAndLongForms) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> scancodes;
    };
    const Case cases[] = {
        {{0x1E, 0x9E}, {0x1E, 0x9E}},
        {{0x00, 0x81, 0xB7, 0x80, 0x81, 0xB7, 0x01}, {0x01}},
        {{0x80, 0x81}, {}},
        {{0x00, 0x1E, 0x9E}, {0x1E, 0x9E}},
    };
    for (const Case& c : cases) {
        GrScancodeDecoder decoder;
        std::vector<uint8_t> out;
        for (uint8_t b : c.bytes) {
            uint8_t s;
            if (decoder.Feed(b, &s)) out.push_back(s);
        }
        EXPECT_EQ(out, c.scancodes);
    }
}

TEST_F(ConsoleKeyboard, LockLightsFollowTheLockKeys) {
    auto console = std::make_unique<GrTestConsole>();
    console->leds = kGrLedCaps;
    MemoryScreen screen(GrMemoryFramebuffer::Preset(16, 16, 32), std::move(console));
    ASSERT_TRUE(screen.Open());
    EXPECT_EQ(GrKeyboardModifierState(), kGrCapsLockMask);
    screen.console->PressKey(kKeyA);
    EXPECT_EQ(NextKey().text[0], 'A');

    const struct {
        int key;
        uint8_t lights;
    } steps[] = {{kKeyCaps, 0}, {kKeyNumLock, kGrLedNum}, {kKeyScroll, kGrLedNum | kGrLedScroll}};
    for (const auto& s : steps) {
        screen.console->PressKey(s.key);
        screen.console->ReleaseKey(s.key);
        NextKey();
        NextKey();
        EXPECT_EQ(screen.console->leds, s.lights);
    }

    // Caps Lock is held when the console goes, its release goes with it,
    // and the lights change while we are away: the state comes back from
    // the console's lights, and the next Caps Lock press toggles again.
    screen.console->PressKey(kKeyCaps);
    NextKey();
    EXPECT_EQ(screen.console->leds, kGrLedNum | kGrLedScroll | kGrLedCaps);
    SwitchAwayAndBack([&] { screen.console->leds = kGrLedNum; });
    EXPECT_EQ(GrKeyboardModifierState(), kGrNumLockMask);
    auto records = screen.console->Records();
    ASSERT_EQ(records.back().op, Op::kLeds);
    EXPECT_EQ(records.back().value, kGrLedNum);
    screen.console->PressKey(kKeyCaps);
    EXPECT_EQ(NextKey().autorepeat, 0);
    EXPECT_EQ(GrKeyboardModifierState(), kGrNumLockMask | kGrCapsLockMask);
    EXPECT_EQ(screen.console->leds, kGrLedNum | kGrLedCaps);
}

// Switched away (by Ctrl+Alt+Fn here, or by another program) and back: the
// releases of the keys held then went to the other console, and of the way
// back (Ctrl+Alt+F1 there) only the releases reach us. Afterwards keys read
// as if nothing were held, and no switch is asked for again.
TEST_F(ConsoleKeyboard, NoKeyStateSurvivesAConsoleSwitch) {
    const std::vector<int> way_back = {-kKeyF1, -kKeyAlt, -kKeyCtrl};
    struct Case {
        const char* name;
        const char16_t* layout;   // in use before the switch
        std::vector<int> before;  // positive: press, negative: release
        int console;              // asked for by the keys; 0: none
        std::vector<int> after;   // what arrives after the return
    };
    const Case cases[] = {
        {"Ctrl+Alt+F2", u"us", {kKeyCtrl, kKeyAlt, kKeyF2}, 2, way_back},
        {"Ctrl+Alt+Shift+F2", u"us", {kKeyCtrl, kKeyAlt, kKeyShift, kKeyF2}, 12, way_back},
        {"F2 held with autorepeat", u"us", {kKeyCtrl, kKeyAlt, kKeyF2, kKeyF2, kKeyF2}, 2, way_back},
        {"dead key pending", u"de", {kKeyAcute, -kKeyAcute}, 0, {}},
        {"Shift+Ctrl chord", u"us", {kKeyShift, kKeyCtrl}, 0, {-kKeyCtrl, -kKeyShift}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryScreen screen(16, 16, 32);
        ASSERT_TRUE(screen.Open());
        while (std::u16string(GrCurrentKeyboard()->CurrentLayout()->GetName()) != c.layout) {
            Type(screen.console, {kKeyShift, kKeyCtrl, -kKeyCtrl, -kKeyShift});
            for (int i = 0; i < 4; ++i) ASSERT_NE(NextKey().type, 0);
        }
        g_layouts_shown.clear();
        GrSetEventHandler(RecordLayout);
        int activates = screen.console->Count(Op::kActivate);

        Type(screen.console, c.before);
        for (size_t i = 0; i < c.before.size(); ++i) ASSERT_NE(NextKey().type, 0);
        SwitchAwayAndBack([] {
            // Nothing is held while we are away.
            EXPECT_EQ(GrKeyboardModifierState() & (kGrShiftMask | kGrControlMask | kGrAltMask), 0);
        });
        Type(screen.console, c.after);
        Type(screen.console, {kKeyA, -kKeyA, kKeyEsc, -kKeyEsc, kKeyCtrl});

        const struct {
            int32_t type, keysym, text;
        } expected[] = {{kGrKeyPress, 'a', 'a'}, {kGrKeyRelease, 'a', 'a'}, {kGrKeyPress, 0xFF1B, 27},
                        {kGrKeyRelease, 0xFF1B, 27}, {kGrKeyPress, 0xFFE3, 0}};
        for (const auto& e : expected) {
            GrEvent event = NextKey();
            EXPECT_EQ(event.type, e.type);
            EXPECT_EQ(event.keysym, e.keysym);
            EXPECT_EQ(event.text_count, e.text ? 1 : 0);
            EXPECT_EQ(event.text[0], e.text);
            EXPECT_EQ(event.state, 0);
            EXPECT_EQ(event.autorepeat, 0);
        }
        std::vector<int> asked;
        auto records = screen.console->Records();
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].op == Op::kActivate) asked.push_back(records[i].value);
        asked.erase(asked.begin(), asked.begin() + activates);
        EXPECT_EQ(asked, c.console ? std::vector<int>{c.console} : std::vector<int>{});
        EXPECT_EQ(std::u16string(GrCurrentKeyboard()->CurrentLayout()->GetName()), c.layout);
        EXPECT_TRUE(g_layouts_shown.empty());
        GrSetEventHandler(nullptr);
    }
}

TEST_F(ConsoleKeyboard, CtrlAltFunctionKeysSwitchConsoles) {
    MemoryScreen screen(16, 16, 32);
    ASSERT_TRUE(screen.Open());
    struct Case {
        std::vector<int> held;
        int key;
        int console;  // 0: no switch
    };
    const Case cases[] = {
        {{kKeyCtrl, kKeyAlt}, kKeyF2, 2},
        {{kKeyCtrl, kKeyAlt, kKeyShift}, kKeyF2, 12},
        {{kKeyRightCtrl, kKeyRightAlt}, kKeyF1, 1},
        {{kKeyCtrl, kKeyAlt}, kKeyF1 + 9, 10},
        {{kKeyCtrl}, kKeyF2, 0},
        {{kKeyAlt}, kKeyF2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        int activates = screen.console->Count(Op::kActivate);
        int beeps = screen.console->Count(Op::kBeep);
        for (int k : c.held) screen.console->PressKey(k);
        screen.console->PressKey(c.key);
        screen.console->ReleaseKey(c.key);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) screen.console->ReleaseKey(*it);
        for (size_t i = 0; i < 2 * c.held.size() + 2; ++i) ASSERT_NE(NextKey().type, 0);
        auto records = screen.console->Records();
        std::vector<int> switched;
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].op == Op::kActivate) switched.push_back(records[i].value);
        switched.erase(switched.begin(), switched.begin() + activates);
        if (c.console == 0) {
            EXPECT_TRUE(switched.empty());
        } else {
            // On the press only.
            EXPECT_EQ(switched, (std::vector<int>{c.console}));
            EXPECT_EQ(screen.console->Count(Op::kBeep) - beeps, 1);
        }
    }
}

// The console's keys come from the slave side of a pseudo-terminal.
class PtyConsole : public GrTestConsole {
public:
    explicit PtyConsole(int slave) : slave_(slave) {}
    int InputDescriptor() const override { return slave_; }

private:
    int slave_;
};

int ThreadsOfTheProcess() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Closing the master hangs the terminal up: its reads give end of file for
// good while poll keeps calling it readable. The reader ends instead of
// spinning, and the event wait tells once that the keyboard is gone.
TEST_F(ConsoleKeyboard, AHungUpTerminalEndsTheReaderAndIsToldOnce) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    {
        MemoryScreen screen(GrMemoryFramebuffer::Preset(16, 16, 32), std::make_unique<PtyConsole>(slave));
        ASSERT_TRUE(screen.Open());
        const int threads = ThreadsOfTheProcess();
        const uint8_t a_pressed = kKeyA;
        ASSERT_EQ(write(master, &a_pressed, 1), 1);
        EXPECT_EQ(NextKey().keysym, 'a');

        close(master);
        GrEvent event{};
        bool told = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!told && std::chrono::steady_clock::now() < deadline) {
            GrTimeout timeout{0, 100};
            told = GrWaitEvent(&event, &timeout) && event.type == kGrKeyboardGone;
        }
        EXPECT_TRUE(told);
        while (ThreadsOfTheProcess() >= threads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ThreadsOfTheProcess(), threads - 1) << "the reader still runs";
        GrTimeout poll{0, 0};
        EXPECT_FALSE(GrWaitEvent(&event, &poll)) << event.type;  // told once
        GrCloseScreen();
    }
    close(slave);
}

TEST_F(ConsoleKeyboard, FullRingBeepsAndDropsTheRest) {
    MemoryScreen screen(16, 16, 32);
    ASSERT_TRUE(screen.Open());
    // Nobody reads while 130 presses come in.
    const int letters[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25};  // q to p
    const char* names = "qwertyuiop";
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 130; ++i) bytes.push_back(static_cast<uint8_t>(letters[i % 10]));
    screen.console->SendBytes(bytes);
    ASSERT_TRUE(WaitForCount(screen.console, Op::kBeep, 3));
    for (int i = 0; i < 127; ++i) {
        GrEvent event = NextKey();
        ASSERT_EQ(event.keysym, names[i % 10]) << i;
    }
    EXPECT_EQ(NextKey(0.3).type, 0);
    EXPECT_EQ(screen.console->Count(Op::kBeep), 3);
}

}  // namespace

}  // namespace console_keyboard_test
