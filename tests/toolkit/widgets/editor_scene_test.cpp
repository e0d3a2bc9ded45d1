// The gallery's editor scenes: the text's dialogs opened by keys, with the
// events after the key reaching the dialog, and the dialogs on the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "gallery_run.h"

namespace editor_scene_test {

using widgettest::Placed;
using widgettest::PlacedWindows;

class EditorSceneTest : public ::testing::Test {
protected:
    // The scene run with the events: the log's lines; the dump in `dump`.
    std::vector<std::string> Log(const std::string& scene, const std::string& events, std::string* dump = nullptr,
                                 const std::string& options = "--bpp 32") {
        std::string ignored;
        return widgettest::SceneLog(dir_.path(), TKGALLERY_PATH, scene, events, options, dump ? dump : &ignored);
    }
    // The lines of the log that start with `prefix`.
    static std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }
    static std::string Click(const Placed& window) {
        const std::string at = std::to_string(window.x + window.w / 2) + " " + std::to_string(window.y + window.h / 2);
        return "move " + at + "\nbutton-press left " + at + "\nbutton-release left " + at + "\n";
    }
    // A search through the search dialog: Ctrl+F, the text, Return.
    static std::string Search(const std::string& text) {
        std::string events = "key-press f ctrl\nkey-release f ctrl\n";
        for (char c : text) {
            const std::string key(1, c);
            events += "key-press " + key + "\nkey-release " + key + "\n";
        }
        return events + "key-press Return\nkey-release Return\n";
    }
    std::string Settings() const {
        std::ifstream file(dir_.path() + "/.fxrc/tkgallery");
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    wipertest::TempDir dir_;
};

TEST_F(EditorSceneTest, ReplaceAllThroughTheKeysAndTheDialog) {
    const std::string open = "key-press r ctrl\nkey-release r ctrl\n";
    // The events end inside the dialog: it is in the dump.
    std::string dump;
    Log("editor", open, &dump);
    const Placed every = widgettest::FirstShown(dump, "FXButton", "FXReplaceDialog", 73);
    ASSERT_GT(every.w, 0);

    const std::string typed = "key-press t\nkey-press h\nkey-press e\n"
                              "key-press w alt\nkey-release w alt\n"  // to the replacement
                              "key-press a\n";
    const std::vector<std::string> log = Log("editor", open + typed + Click(every), &dump);
    EXPECT_EQ(Lines(log, "text 43 "),
              (std::vector<std::string>{"text 43 0 0 3 1", "text 43 0 29 3 1", "text 43 0 40 3 1"}));
    EXPECT_EQ(log.back(), "text 38 0 41");  // after the last
    EXPECT_EQ(dump.find("FXReplaceDialog"), std::string::npos) << dump;  // closed
}

TEST_F(EditorSceneTest, GoingToLineThree) {
    const std::vector<std::string> log =
        Log("editor", "key-press g ctrl\nkey-release g ctrl\nkey-press 3\nkey-release 3\nkey-press Return\n");
    EXPECT_EQ(log, std::vector<std::string>{"text 38 0 44"});
}

TEST_F(EditorSceneTest, SearchHistoryLastsFromRunToRun) {
    // None of them is in the text: each search beeps.
    const std::vector<std::string> log =
        Log("editor", Search("first") + Search("second") + Search("first") + Search("first"));
    EXPECT_EQ(Lines(log, "beep").size(), 4u);
    const std::string settings = Settings();
    for (const char* entry : {"SA=first\n", "SB=second\n", "SC=first\n"})
        EXPECT_NE(settings.find(entry), std::string::npos) << entry << " in\n" << settings;
    EXPECT_EQ(settings.find("SD="), std::string::npos) << settings;  // the same text twice pushed nothing

    // The next run: Up twice brings back the search before the last, and
    // searching for it again makes it the newest.
    Log("editor", "key-press f ctrl\nkey-release f ctrl\nkey-press Up\nkey-release Up\nkey-press Up\nkey-release Up\n"
                  "key-press Return\nkey-release Return\n");
    const std::string after = Settings();
    for (const char* entry : {"SA=second\n", "SB=first\n", "SC=second\n", "SD=first\n"})
        EXPECT_NE(after.find(entry), std::string::npos) << entry << " in\n" << after;
}

// The dialogs the input, search and replace scenes open stand on the
// screen over the editor, whose picture differs there.
TEST_F(EditorSceneTest, DialogScenesShowTheirDialogs) {
    for (const char* bpp : {"16", "32"}) {
        std::string dump;
        Log("editor", "", &dump, std::string("--bpp ") + bpp);
        const widgettest::PngPixels editor = widgettest::ReadPngPixels(dir_.path() + "/editor.png");
        ASSERT_FALSE(editor.pixels.empty());
        for (const auto& [scene, dialog] : {std::pair{"input", "FXInputDialog"}, std::pair{"search", "FXSearchDialog"},
                                            std::pair{"replace", "FXReplaceDialog"}}) {
            SCOPED_TRACE(std::string(scene) + " " + bpp);
            Log(scene, "", &dump, std::string("--bpp ") + bpp);
            const Placed shown = widgettest::FirstShown(dump, dialog);
            ASSERT_GT(shown.w, 100);
            const widgettest::PngPixels picture = widgettest::ReadPngPixels(dir_.path() + "/" + scene + ".png");
            ASSERT_EQ(picture.pixels.size(), editor.pixels.size());
            int differ = 0;
            for (int32_t y = shown.y; y < shown.y + shown.h; ++y)
                for (int32_t x = shown.x; x < shown.x + shown.w; ++x) differ += picture.at(x, y) != editor.at(x, y);
            EXPECT_GT(differ, shown.w * shown.h / 2);
        }
        // The search dialog keeps Replace All hidden; the replace dialog
        // shows it.
        Log("search", "", &dump, std::string("--bpp ") + bpp);
        EXPECT_EQ(widgettest::FirstShown(dump, "", "FXSearchDialog", 73).w, 0) << dump;
        Log("replace", "", &dump, std::string("--bpp ") + bpp);
        EXPECT_GT(widgettest::FirstShown(dump, "", "FXReplaceDialog", 73).w, 0) << dump;
    }
}

}  // namespace editor_scene_test
