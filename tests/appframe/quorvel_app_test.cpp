#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "appframe/app_functions.h"
#include "quorvel_fixture.h"
#include "runtime/hooks.h"
#include "runtime/password_hook.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/shell.h"
#include "widgets/dialog_box.h"

namespace quorvel_app_test {

class QuorvelAppTest : public appframetest::QuorvelFixture {};

std::string U8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

const FXBuiltinPicture& SomePicture() {
    const FXBuiltinPicture* picture = fxbuiltinpicture("arrow_face_down.png");
    EXPECT_NE(picture, nullptr);
    return *picture;
}

TEST_F(QuorvelAppTest, CachesGiveOneObjectPerAddressOrName) {
    const FXBuiltinPicture& picture = SomePicture();
    // One address, whatever the options.
    FXImage* image = app->createPNGImage(picture.data, picture.size, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(app->createPNGImage(picture.data, picture.size, 8), image);
    FXIcon* icon = app->createPNGIcon(picture.data, picture.size, 0, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(app->createPNGIcon(picture.data, picture.size, 8, 0), icon);
    EXPECT_NE(static_cast<FXImage*>(icon), image);

    // A missing name gives none and is asked again: once the file lies in
    // the working directory it gives an image, then always that one.
    const std::string name = "appframe_cache_" + std::to_string(::getpid()) + ".png";
    EXPECT_EQ(app->createPNGImage(name.c_str(), 0), nullptr);
    EXPECT_EQ(app->createPNGIcon(name.c_str(), 0, 0), nullptr);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(picture.data),
                                               static_cast<std::streamsize>(picture.size));
    FXImage* named = app->createPNGImage(name.c_str(), 0);
    FXIcon* named_icon = app->createPNGIcon(name.c_str(), 0, 0);
    ::unlink(name.c_str());
    ASSERT_NE(named, nullptr);
    ASSERT_NE(named_icon, nullptr);
    EXPECT_EQ(app->createPNGImage(name.c_str(), 0), named);
    EXPECT_EQ(app->createPNGIcon(name.c_str(), 0, 0), named_icon);
    EXPECT_GT(named->getWidth(), 1);

    // Handed to deleteImage it stays usable; the destructor frees them all.
    app->deleteImage(icon);
    EXPECT_EQ(icon->getWidth(), image->getWidth());
    EXPECT_EQ(app->createPNGIcon(picture.data, picture.size, 0, 0), icon);
}

TEST_F(QuorvelAppTest, SharedFunctions) {
    struct HexCase {
        const char16_t* text;
        std::vector<uint8_t> bytes;
    };
    for (const HexCase& c : {HexCase{u"ABC", {0xAB, 0x0C}}, HexCase{u"", {}}, HexCase{u"G1", {0x00}},
                             HexCase{u"0f1", {0x0F, 0x01}}, HexCase{u"7G", {0x07}}}) {
        SCOPED_TRACE(U8(FXWString(c.text)));
        std::vector<uint8_t> out(c.bytes.size() + 1, 0xEE);
        hexToBytes(FXWString(c.text), out.data());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.bytes);
        EXPECT_EQ(out.back(), 0xEE);  // nothing written past the end
    }
    FXWString hex(u"stale");
    const uint8_t bytes[] = {0x00, 0xFF};
    bytesToHex(hex, bytes, 2);
    EXPECT_EQ(U8(hex), "00FF");
    FXWString text(u"stale");
    formatTwoNumbers(text, FXWString(u"{1} of {0}"), 3, 7);
    EXPECT_EQ(U8(text), "7 of 3");
}

TEST_F(QuorvelAppTest, RootWindowFollowsTheModalWindowsOwners) {
    FXWindow* root = app->FXApp::getRootWindow();
    EXPECT_EQ(app->getRootWindow(), root);

    auto* owner = new FXShell(app.get(), 0, 0, 0, 100, 100);
    auto* dialog = new FXShell(owner, 0, 0, 0, 50, 50);
    owner->show();
    dialog->show();
    app->beginModal(dialog);
    EXPECT_EQ(app->getRootWindow(), dialog);
    dialog->hide();
    EXPECT_EQ(app->getRootWindow(), owner);
    owner->hide();
    EXPECT_EQ(app->getRootWindow(), root);
    // The main window, when shown, before the root.
    app->endModal(dialog);
    app->setMainWindow(owner);
    owner->show();
    EXPECT_EQ(app->getRootWindow(), owner);
    owner->hide();
    EXPECT_EQ(app->getRootWindow(), root);
    app->setMainWindow(root);
    delete dialog;
    delete owner;
}

// The same with dialog boxes on the desktop: a dialog shown modally owns
// what it opens; once hidden, its shown owner does.
TEST_F(QuorvelAppTest, RootWindowWithDialogsOnTheDesktop) {
    OpenScreen();
    app->create();
    auto* owner = new FXDialogBox(app.get(), FXWString(u"Owner"), DECOR_TITLE | DECOR_BORDER, 0, 0, 200, 150);
    auto* dialog = new FXDialogBox(owner, FXWString(u"Dialog"), DECOR_TITLE | DECOR_BORDER, 0, 0, 100, 80);
    owner->create();
    dialog->create();
    owner->showPlaced(PLACEMENT_SCREEN);
    EXPECT_EQ(app->getRootWindow(), app->FXApp::getRootWindow());  // no modal window
    dialog->showPlaced(PLACEMENT_OWNER);
    app->beginModal(dialog);
    EXPECT_EQ(app->getRootWindow(), dialog);
    dialog->hide();
    EXPECT_EQ(app->getRootWindow(), owner);
    app->endModal(dialog);
    delete dialog;
    delete owner;
    app->destroy();
}

bool outer_password(i_dir*, const char16_t*) { return true; }
uint32_t outer_medium(void*, uint32_t) { return 99; }
uint32_t medium_answer(void*, uint32_t answer) { return answer + 1; }

TEST_F(QuorvelAppTest, HooksAreInstalledAndRestoredExactly) {
    const password_hook before_password = set_password_hook(&outer_password, true);
    const Processor::QuestionHook before_medium = Processor::set_question_hook(&outer_medium, true);
    ASSERT_EQ(FXQuorvelApp::current(), nullptr);

    app->installHooks();
    EXPECT_EQ(FXQuorvelApp::current(), app.get());
    const password_hook forward_password = get_password_hook();
    const Processor::QuestionHook forward_medium = Processor::get_question_hook();
    EXPECT_NE(forward_password, &outer_password);
    EXPECT_NE(forward_medium, &outer_medium);
    // No dialog yet: the credentials prompt answers false; the medium
    // question the default, or what the medium function makes of it.
    EXPECT_FALSE(forward_password(nullptr, u"user"));
    EXPECT_EQ(forward_medium(nullptr, 11), 11u);
    FXQuorvelApp::setMediaHookFunction(&medium_answer);
    EXPECT_EQ(forward_medium(nullptr, 11), 12u);
    FXQuorvelApp::setMediaHookFunction(nullptr);
    // Twice is once: a second install keeps what the first saved.
    app->installHooks();
    app->removeHooks();
    EXPECT_EQ(get_password_hook(), &outer_password);
    EXPECT_EQ(Processor::get_question_hook(), &outer_medium);
    EXPECT_EQ(FXQuorvelApp::current(), nullptr);
    app->removeHooks();
    EXPECT_EQ(get_password_hook(), &outer_password);

    // With no current application the forwarders answer false and the
    // default answer.
    EXPECT_FALSE(forward_password(nullptr, u"user"));
    EXPECT_EQ(forward_medium(nullptr, 11), 11u);

    set_password_hook(before_password, true);
    Processor::set_question_hook(before_medium, true);
}

}  // namespace quorvel_app_test
