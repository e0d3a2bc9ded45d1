// Keys from the scripted console keyboard, through the graphics layer's
// reader thread, the event wait and the router, moving the focus in a
// shell and reaching its default window.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <functional>
#include <thread>

#include "composite_fixture.h"

namespace shell_keys_test {

namespace {

using namespace toolkittest;

class ScriptedKeys : public CompositeFixture {
protected:
    void SetUp() override {
        CompositeFixture::SetUp();
        shell = Shell(0, 0, 200, 100);
        a = Field(shell, quiet, 1);
        auto* inner = new FXComposite(shell);
        inner->show();
        b = Field(inner, quiet, 2);
        c = Field(shell, quiet, 3);
        button = Field(shell, button_log, 4, FLAG_OWNRETURN);
        default_button = Field(shell, default_log, 5, FLAG_OWNRETURN);
        default_button->setDefault(1);
        Show(shell);
        shell->setFocus();
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);  // as a top window takes it
    }

    Focusable* Field(FXWindow* parent, Recorder& target, uint32_t id, uint32_t flags = 0) {
        auto* field = new Focusable(parent, flags);
        field->setTarget(&target);
        field->setSelector(id);
        field->show();
        return field;
    }
    // Positive codes are presses, negative ones releases.
    void Type(std::initializer_list<int> keys) {
        for (int key : keys) key > 0 ? Console()->PressKey(key) : Console()->ReleaseKey(-key);
    }
    // Fetch steps until the test holds, for at most 5 s.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            RunPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    FXWindow* Focused() const { return shell->getFocusWindow(); }

    Recorder quiet{app.get(), 0};
    Recorder button_log{app.get(), 1};
    Recorder default_log{app.get(), 1};
    FXShell* shell = nullptr;
    Focusable* a = nullptr;
    Focusable* b = nullptr;
    Focusable* c = nullptr;
    Focusable* button = nullptr;
    Focusable* default_button = nullptr;
};

TEST_F(ScriptedKeys, NavigationKeysMoveTheFocus) {
    ASSERT_EQ(Focused(), a);
    // Buttons that took Tab would keep the focus.
    button->setTarget(&quiet);
    default_button->setTarget(&quiet);
    const std::vector<std::pair<std::vector<int>, Focusable*>> steps = {
        {{KEY_TAB, -KEY_TAB}, b},                                             // into the inner composite
        {{KEY_LEFTSHIFT, KEY_TAB, -KEY_TAB, -KEY_LEFTSHIFT}, a},              // Shift+Tab back
        {{KEY_PAGEDOWN, -KEY_PAGEDOWN}, b},                                   // Page Down forwards
        {{KEY_KP6, -KEY_KP6}, c},                                             // keypad Right
        {{KEY_KP8, -KEY_KP8}, b},                                             // keypad Up
        {{KEY_KP2, -KEY_KP2}, c},                                             // keypad Down
        {{KEY_KP4, -KEY_KP4}, b},                                             // keypad Left
        {{KEY_TAB, -KEY_TAB, KEY_TAB, -KEY_TAB, KEY_TAB, -KEY_TAB, KEY_TAB, -KEY_TAB}, a},  // past the last: wraps
        {{KEY_LEFTSHIFT, KEY_TAB, -KEY_TAB, -KEY_LEFTSHIFT}, default_button}, // and back
    };
    for (const auto& [keys, expected] : steps) {
        for (int key : keys) key > 0 ? Console()->PressKey(key) : Console()->ReleaseKey(-key);
        EXPECT_TRUE(PumpUntil([&] { return Focused() == expected; })) << "expected window " << expected->getSelector();
    }
}

TEST_F(ScriptedKeys, ReturnReachesTheDefaultButtonUnlessAButtonHasTheFocus) {
    Recorder field_log(app.get(), 1);
    a->setTarget(&field_log);
    Type({KEY_ENTER, -KEY_ENTER});
    ASSERT_TRUE(PumpUntil([&] { return field_log.count(SEL_KEYRELEASE) == 1; }));
    EXPECT_EQ(default_log.count(SEL_KEYPRESS), 1u);

    button->setFocus();
    default_log.received.clear();
    Type({KEY_ENTER, -KEY_ENTER});
    ASSERT_TRUE(PumpUntil([&] { return button_log.count(SEL_KEYRELEASE) == 1; }));
    EXPECT_EQ(button_log.count(SEL_KEYPRESS), 1u);
    EXPECT_EQ(default_log.count(SEL_KEYPRESS), 0u);

    // Keypad Enter taken by the field never reaches the default button.
    a->setFocus();
    Type({KEY_KPENTER, -KEY_KPENTER});
    ASSERT_TRUE(PumpUntil([&] { return field_log.count(SEL_KEYRELEASE) == 2; }));
    EXPECT_EQ(default_log.count(SEL_KEYPRESS), 0u);
    a->setTarget(&quiet);
}

}  // namespace

}  // namespace shell_keys_test
