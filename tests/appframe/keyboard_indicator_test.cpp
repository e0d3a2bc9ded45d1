/*
 * Checks the small window that shows the current keyboard layout: its text, tip and colours, its
 * reaction to layout switches and its place on the screen. The text is set from the current
 * keyboard when the indicator is built, then changes with layout messages dispatched to the root
 * window. A test therefore installs its keyboard before it builds the indicator. The last test
 * instead lets the app open the keyboard and create the indicator itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "appframe/keyboard_indicator.h"
#include "graphics/keyboard.h"
#include "quorvel_fixture.h"
#include "runtime/memory_file.h"
#include "runtime/message_catalogue.h"
#include "runtime/resources.h"

namespace keyboard_indicator_test {

std::string U8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The keyboard in use for one test, with the layouts of the built keyboard
// file; `layouts` 1 keeps only the first.
class TestKeyboard {
public:
    // Reads the keyboard file into memory first, so that the two count bytes, low byte first, can
    // be changed before parsing. If the file cannot be loaded, the failure is recorded and no
    // keyboard is made current.
    explicit TestKeyboard(int layouts) {
        size_t size = 0;
        std::unique_ptr<uint8_t, decltype(&std::free)> data(static_cast<uint8_t*>(load_resource("keyboard.kbd", &size)),
                                                             &std::free);
        EXPECT_TRUE(data) << "keyboard.kbd is missing from the working directory";
        if (!data) return;
        if (layouts == 1) data.get()[0] = 1, data.get()[1] = 0;  // the layout count
        memory_file file(std::vector<std::uint8_t>(data.get(), data.get() + size));
        EXPECT_TRUE(keyboard_.LoadLayouts(&file));
        GrSetCurrentKeyboard(&keyboard_);
    }
    // The current keyboard is held by address, so it is withdrawn before the member is destroyed.
    ~TestKeyboard() { GrSetCurrentKeyboard(nullptr); }
    GrSmartKeyboard& get() { return keyboard_; }

private:
    GrSmartKeyboard keyboard_;
};

class KeyboardIndicatorTest : public appframetest::QuorvelFixture {
protected:
    // Looks only at the root window's direct children and gives null when the app made no
    // indicator.
    FXQKeyboardIndicator* FindIndicator() {
        for (FXWindow* w = app->FXApp::getRootWindow()->getFirst(); w; w = w->getNext())
            if (auto* indicator = dynamic_cast<FXQKeyboardIndicator*>(w)) return indicator;
        return nullptr;
    }
};

TEST_F(KeyboardIndicatorTest, TextFollowsTheKeyboardAndItsLayoutSwitches) {
    const std::string tip = U8(FXWString(Processor::message_text(868)));
    // Without this check, the tip comparisons below could pass on two empty strings.
    EXPECT_FALSE(tip.empty());
    {
        FXQKeyboardIndicator indicator(app->FXApp::getRootWindow(), 0);
        EXPECT_EQ(U8(indicator.getText()), "EN");  // no keyboard
        EXPECT_EQ(U8(indicator.getTipText()), tip);
        EXPECT_EQ(indicator.getTextColor(), 0xFFFFFFFFu);
        EXPECT_EQ(indicator.getBackColor(), 0xFFC00000u);
    }
    // Must exist before the next indicator, which takes its first text, "us", from the keyboard
    // while being built.
    TestKeyboard keyboard(2);
    FXQKeyboardIndicator indicator(app->FXApp::getRootWindow(), 0);
    EXPECT_EQ(U8(indicator.getText()), "us");
    struct Switch {
        const char16_t* name;
        const char* text;
    };
    // The null name in the middle shows that a layout without a name empties the text and that the
    // next switch fills it again.
    for (const Switch& s : {Switch{u"uk", "uk"}, Switch{nullptr, ""}, Switch{u"de", "de"}}) {
        EXPECT_EQ(app->FXApp::getRootWindow()->dispatchMessage(nullptr, fxsel(SEL_KEYBOARDLAYOUT, 0),
                                                               const_cast<char16_t*>(s.name)),
                  1);
        EXPECT_EQ(U8(indicator.getText()), s.text);
        EXPECT_EQ(U8(indicator.getTipText()), tip);
    }
}

// Opening the screen opens the console's keyboard with every layout of the
// keyboard file: create then places the indicator flush in the root
// window's lower right corner (one layout gives none: the gallery's test).
TEST_F(KeyboardIndicatorTest, CreatePlacesItInTheLowerRightCorner) {
    OpenScreen(320, 200, 16);
    ASSERT_NE(GrCurrentKeyboard(), nullptr);
    // A single layout would give no indicator, and the search below would fail for the wrong
    // reason.
    ASSERT_GT(GrKeyboardLayoutCount(GrCurrentKeyboard()), 1);
    app->create();
    FXQKeyboardIndicator* indicator = FindIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->shown());
    EXPECT_EQ(indicator->getX() + indicator->getWidth(), 320);
    EXPECT_EQ(indicator->getY() + indicator->getHeight(), 200);
    EXPECT_EQ(U8(indicator->getText()), "us");
    EXPECT_EQ(FXQuorvelApp::current(), app.get());
    // The current app is cleared by destroy, not by the destructor: the object is still alive at
    // the next check.
    app->destroy();
    EXPECT_EQ(FXQuorvelApp::current(), nullptr);
}

}  // namespace keyboard_indicator_test
