// The credentials dialog and prompt, the help popup and the about box on
// the screen, through appgallery's password, prompt, help and about scenes:
// what a user types, what reaches the share, where the popup stands and
// what a click does, and the pictures at 16 and 32 bits per pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appgallery_fixture.h"

namespace prompt_scene_test {

using widgettest::Placed;

class PromptSceneTest : public appgallerytest::AppGalleryTest {
protected:
    std::string Scene(const std::string& scene, const std::string& sets, const std::string& events = "",
                      int bpp = 32, const std::string& extra = "") {
        std::string arguments =
            "--bpp " + std::to_string(bpp) + " --size 640x480 --scene " + scene + " --out " + scene + ".png";
        if (!events.empty()) {
            std::ofstream(Path("scene.events")) << events;
            arguments += " --events scene.events";
        }
        return Run(arguments + " " + sets + " " + extra);
    }
    static bool Has(const std::string& output, const std::string& line) {
        return output.find(line + "\n") != std::string::npos;
    }
    // The value after "NAME " on its line; empty when there is none.
    static std::string Value(const std::string& output, const std::string& name) {
        const std::string key = name + " ";
        size_t at = output.rfind("\n" + key);
        if (at == std::string::npos) {
            if (output.compare(0, key.size(), key) != 0) return "";
            at = 0;
        } else {
            ++at;
        }
        at += key.size();
        return output.substr(at, output.find('\n', at) - at);
    }
    // The first shown window of that class in a --dump, on the screen.
    static const Placed* Find(const std::vector<Placed>& windows, const std::string& name, size_t from = 0) {
        for (size_t i = from; i < windows.size(); ++i)
            if (windows[i].name == name) return &windows[i];
        return nullptr;
    }
};

// Typing a text, one key at a time.
std::string Type(const std::string& text) {
    std::string events;
    for (char c : text) events += std::string("key-press ") + c + "\nkey-release " + c + "\n";
    return events;
}
std::string Key(const std::string& name) { return "key-press " + name + "\nkey-release " + name + "\n"; }

TEST_F(PromptSceneTest, TheDialogReadsWhatIsTypedWhereTheCursorStarts) {
    struct Case {
        const char* sets;
        std::string events;
        const char* result;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        // A preset name puts the cursor in the password field.
        {"--set userfield=1 --set user=bob", Type("s3") + Key("Return"), "1", "bob", "s3"},
        // Without one it starts in the user-name field.
        {"--set userfield=1", Type("al") + Key("Tab") + Type("pw") + Key("Return"), "1", "al", "pw"},
        {"--set userfield=1 --set user=bob", Type("s3") + Key("Escape"), "0", "bob", "s3"},
        {"", Type("x") + Key("Return"), "1", "", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sets);
        const std::string output = Scene("password", c.sets, c.events);
        EXPECT_EQ(Value(output, "result"), c.result) << output;
        EXPECT_EQ(Value(output, "user"), c.user);
        EXPECT_EQ(Value(output, "password"), c.password);
    }
    // Three fields: OK closes once the last two agree.
    const std::string three =
        Scene("password", "--set fields=3", Type("a") + Key("Tab") + Type("bc") + Key("Tab") + Type("bc") + Key("Return"));
    EXPECT_EQ(Value(three, "result"), "1") << three;
    EXPECT_EQ(Value(three, "password"), "a");
    EXPECT_EQ(Value(three, "new"), "bc");
    // When they differ the error box comes first; closing it leaves the
    // dialog, which still needs an answer.
    const std::string differ = Scene("password", "--set fields=3",
                                     Type("a") + Key("Tab") + Type("b") + Key("Tab") + Type("c") + Key("Return") +
                                         Key("Escape") + Key("Escape"));
    EXPECT_EQ(Value(differ, "result"), "0") << differ;
    EXPECT_EQ(Value(differ, "new"), "b");
}

TEST_F(PromptSceneTest, TheHookAsksFromAWorkerAndHandsTheCredentialsToTheShare) {
    ASSERT_EQ(::mkdir(Path("file server").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("file server/documents").c_str(), 0755), 0);
    const std::string share = "--set 'dir=file server/documents'";
    const std::string typed = Scene("prompt", share + " --set user=bob", Type("s3cret") + Key("Return"));
    EXPECT_EQ(Value(typed, "prompt"),
              "Enter a user name and password to connect to the share documents on the server File Server.")
        << typed;
    EXPECT_TRUE(Has(typed, "credentials bob s3cret"));
    EXPECT_TRUE(Has(typed, "confirmed 1"));
    // The password is handed over, never stored.
    EXPECT_EQ(appgallerytest::ReadText(Path("app.ini")).find("s3cret"), std::string::npos);

    for (const std::string& refusal : {Key("Escape"), Key("Tab") + Key("Tab") + Key("Return")}) {
        const std::string refused = Scene("prompt", share + " --set user=bob", Type("pw") + refusal);
        EXPECT_TRUE(Has(refused, "shown 1")) << refused;
        EXPECT_EQ(refused.find("credentials"), std::string::npos) << refused;
        EXPECT_TRUE(Has(refused, "confirmed 0"));
    }
    // A folder that is not there has no entry: no dialog.
    const std::string missing = Scene("prompt", "--set dir=nowhere/documents", Type("pw") + Key("Return"));
    EXPECT_TRUE(Has(missing, "shown 0")) << missing;
    EXPECT_TRUE(Has(missing, "confirmed 0"));
    EXPECT_EQ(missing.find("credentials"), std::string::npos);
}

TEST_F(PromptSceneTest, HelpPopupStandsAgainstThePointAndAClickClosesIt) {
    std::string long_text;
    for (int i = 0; i < 30; ++i) long_text += "wipe ";
    struct Case {
        std::string text;
        std::string events;
        bool closed;
        bool pressed;
    };
    // The popup's place: X Y W H.
    auto popup_of = [](const std::string& output) {
        std::vector<int> values;
        int x, y, w, h;
        if (std::sscanf(Value(output, "popup").c_str(), "%d %d %d %d", &x, &y, &w, &h) == 4) values = {x, y, w, h};
        return values;
    };
    // A click inside closes it when released; one outside at once, and the
    // press reaches the button beneath.
    const Case cases[] = {
        {long_text, "", false, false},
        {long_text, "button-press left 300 270\nbutton-release left 300 270\n", true, false},
        {"Short.", "button-press left 150 150\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        const std::string output = Scene("help", "--set x=300 --set y=300 --set 'text=" + c.text + "'", c.events);
        EXPECT_EQ(Value(output, "button"), "80 80 480 320") << output;
        const std::vector<int> popup = popup_of(output);
        ASSERT_EQ(popup.size(), 4u) << output;
        EXPECT_EQ(popup[0], 300 - 10);
        EXPECT_EQ(popup[1] + popup[3], 300 - 10);
        if (c.text == long_text) {
            EXPECT_LE(popup[2], 302);
            EXPECT_GT(popup[2], 260);
        } else {
            EXPECT_LT(popup[2], 80);
        }
        EXPECT_TRUE(Has(output, c.closed ? "open 0" : "open 1"));
        EXPECT_TRUE(Has(output, "closed"));
        EXPECT_EQ(Has(output, "pressed"), c.pressed) << output;
    }
}

// A window of a --dump and the shown windows inside it.
struct Tree {
    Placed window;
    std::vector<Placed> inside;
};
Tree FindTree(const std::string& dump, const std::string& name) {
    const std::vector<Placed> windows = windowdump::ReadWindowDump(dump);
    Tree tree;
    bool found = false;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (found && windows[i].depth <= tree.window.depth) break;
        // Hidden windows and what they hold are not on the screen.
        if (!windowdump::OnScreen(windows, i)) continue;
        if (found) {
            tree.inside.push_back(windows[i]);
        } else if (windows[i].name == name) {
            tree.window = windows[i];
            found = true;
        }
    }
    return tree;
}

uint32_t MostCommon(const widgettest::PngPixels& picture, const Placed& area) {
    std::map<uint32_t, int> counts;
    for (int32_t y = area.y; y < area.y + area.h; ++y)
        for (int32_t x = area.x; x < area.x + area.w; ++x) ++counts[picture.at(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

TEST_F(PromptSceneTest, PicturesAtEveryDepth) {
    struct Case {
        const char* scene;
        const char* sets;
        const char* window;
        int fields;  // text fields inside
        size_t colours;  // at least this many colours inside
    };
    const Case cases[] = {
        {"password", "--set userfield=1 --set user=bob", "FXQPasswordDialog", 2, 16},
        {"password", "--set fields=3", "FXQPasswordDialog", 3, 16},
        // Plain text on the tooltip colour inside a line.
        {"help", "--set x=300 --set y=300 --set 'text=Overwrites every sector of the disk, then reads it back.'",
         "FXQHelpPopup", 0, 3},
        {"about", "--set flags=0xB --set major=2 --set minor=1 --set number=1234", "FXQMessageBox", 0, 16},
    };
    for (const Case& c : cases) {
        std::map<int, widgettest::PngPixels> pictures;
        for (int bpp : {16, 32}) {
            SCOPED_TRACE(std::string(c.scene) + " " + c.sets + " at " + std::to_string(bpp));
            // No events: the picture is taken with the window on the screen.
            const std::string output = Scene(c.scene, c.sets, "", bpp, "--dump");
            const Tree tree = FindTree(output, c.window);
            const Placed& window = tree.window;
            ASSERT_GT(window.w, 0) << output;
            const widgettest::PngPixels picture = ReadPng(Path(std::string(c.scene) + ".png"));
            ASSERT_EQ(picture.width, 640);
            // The buttons and fields stand inside the window.
            int fields = 0;
            int buttons = 0;
            for (const Placed& part : tree.inside) {
                if (part.name != "FXButton" && part.name != "FXTextField") continue;
                SCOPED_TRACE(part.name + " " + part.text);
                EXPECT_GE(part.x, window.x);
                EXPECT_GE(part.y, window.y);
                EXPECT_LE(part.x + part.w, window.x + window.w);
                EXPECT_LE(part.y + part.h, window.y + window.h);
                fields += part.name == "FXTextField";
                buttons += part.name == "FXButton";
            }
            EXPECT_EQ(fields, c.fields);
            EXPECT_EQ(buttons, c.fields ? 2 : c.window == std::string("FXQMessageBox") ? 1 : 0);
            // Drawn: many colours, and a face of its own over what lies beneath.
            std::set<uint32_t> colours;
            for (int32_t y = window.y; y < window.y + window.h; ++y)
                for (int32_t x = window.x; x < window.x + window.w; ++x) colours.insert(picture.at(x, y));
            EXPECT_GE(colours.size(), c.colours);
            Placed beneath = window;
            beneath.y = window.y + window.h + 12;
            beneath.h = 8;
            EXPECT_NE(MostCommon(picture, window), MostCommon(picture, beneath));
            pictures[bpp] = picture;
        }
        // The two depths show the same, but for the colours 16 bits keep.
        const auto& low = pictures[16];
        const auto& high = pictures[32];
        int far_off = 0;
        for (size_t i = 0; i < high.pixels.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((low.pixels[i] >> shift) & 0xFF);
                const int b = static_cast<int>((high.pixels[i] >> shift) & 0xFF);
                if (std::abs(a - b) > 12) {
                    ++far_off;
                    break;
                }
            }
        }
        EXPECT_LT(far_off, 64) << c.scene << " " << c.sets;
    }
}

}  // namespace prompt_scene_test
