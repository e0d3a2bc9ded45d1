/*
 * Starts an application against a private HOME and FXDIR and checks what init takes from the
 * command line, the settings file and the theme, and what setters and destroy write back. The
 * fixture replaces the base one's application with a TestApp that counts registry writes and can
 * put in a theme of its own. Settings and theme choice have to be in place before Init, which
 * reads them while it opens a memory screen. The environment and the trace level belong to the
 * whole process, so the fixture saves them and puts them back. Tests outside the fixture check the
 * option parser alone, or calls that end the process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "temp_dir.h"
#include "toolkit/app_options.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/registry.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"
#include "toolkit/visual.h"
#include "toolkit/window.h"

namespace app_start_test {

namespace {

using toolkittest::AppFixture;

FXWString W(const std::string& text) { return FXWString::fromUTF8(text); }

// A file that cannot be opened reads as empty text, so a settings file that was never written
// fails the searches made in it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Counts its write-backs.
class CountingRegistry : public FXRegistry {
public:
    CountingRegistry(const FXWString& application, const FXWString& vendor, int& writes)
        : FXRegistry(application, vendor), writes_(writes) {}
    bool writeUser() override {
        ++writes_;
        return FXRegistry::writeUser();
    }

private:
    // Refers to the TestApp's counter, which has to outlive this registry: destroy drops the
    // registry, and the test reads the count afterwards.
    int& writes_;
};

// A theme with colours of its own, or one that declines the base colour.
class ColorTheme : public FXTheme {
public:
    ColorTheme(bool has_base, std::vector<int32_t>& asked) : has_base_(has_base), asked_(asked) {}
    bool getDefaultColor(FXColor& color, int32_t index) override {
        // Noted before the answer is decided, so a declined question is in the list too.
        asked_.push_back(index);
        if (index == 0 && !has_base_) return false;
        // The stored colour tells which question it answered, as its low byte is the index plus
        // one: index 4 gives 0xFF000005.
        if (index != 3) color = 0xFF000000u | static_cast<FXColor>(index + 1);  // 3 answers without storing
        return true;
    }

private:
    bool has_base_;
    std::vector<int32_t>& asked_;
};

class TestApp : public FXApp {
public:
    TestApp(const FXWString& name, const FXWString& vendor) : FXApp(name, vendor) {}
    int writes = 0;
    int theme_kind = 0;  // 0 the application's own, 1 with a base colour, 2 without
    std::vector<int32_t> asked;
    FXRegistry* createRegistry() override { return new CountingRegistry(getAppName(), getVendorName(), writes); }
    // The base class makes its own theme for the screen first, and a ColorTheme then takes its
    // place if theme_kind is not 0. Setting theme_kind after Init would come too late.
    void createTheme(int32_t width, int32_t height, int32_t depth) override {
        FXApp::createTheme(width, height, depth);
        if (theme_kind) setTheme(std::make_unique<ColorTheme>(theme_kind == 1, asked));
    }
};

// HOME and FXDIR inside the test's folder (FXDIR with a Desktop file); the application named "App" of
// vendor "Maker".
class AppStartTest : public AppFixture {
protected:
    AppStartTest() {
        for (const char* name : {"HOME", "FXDIR"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may disturb what getenv returned. The
            // flag tells an unset variable from an empty one, so the destructor can unset it
            // instead of leaving it empty.
            saved_.push_back({name, value ? value : "", value != nullptr});
        }
        ::mkdir(dir_.file("home").c_str(), 0755);
        ::mkdir(dir_.file("system").c_str(), 0755);
        ::setenv("HOME", dir_.file("home").c_str(), 1);
        ::setenv("FXDIR", dir_.file("system").c_str(), 1);
        // Found under FXDIR, so the system's own places stay unread.
        std::ofstream(dir_.file("system/Desktop")) << "# toolkit-wide settings\n";
        // Destroyed before the new one is built: the assignment alone would construct the TestApp
        // while the first application was still alive.
        app.reset();
        app = std::make_unique<TestApp>(W("App"), W("Maker"));
        previous_level_ = fxtracelevel.load();
    }
    ~AppStartTest() override {
        fxtracelevel.store(previous_level_);
        for (const Saved& s : saved_) {
            if (s.set)
                ::setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                ::unsetenv(s.name.c_str());
        }
    }
    // The cast is unchecked and holds as long as app is the TestApp that the constructor put
    // there.
    TestApp& App() { return static_cast<TestApp&>(*app); }

    // The user's settings file, as the registry finds it.
    void UserSettings(const std::string& text) {
        ::mkdir(dir_.file("home/.fxrc").c_str(), 0755);
        ::mkdir(dir_.file("home/.fxrc/Maker").c_str(), 0755);
        // The path below .fxrc is vendor, then application. It has to be written before Init,
        // which loads it.
        std::ofstream(dir_.file("home/.fxrc/Maker/App")) << text;
    }

    // init on a memory screen of that depth with the arguments after "prog".
    std::vector<std::string> Init(std::vector<std::string> arguments, int bpp = 32) {
        // This has to precede init, which opens the screen on it. The console is not handed to the
        // fixture's own pointer, so Beeps would answer 0 here.
        GrSetPlatform(GrMemoryFramebuffer::Preset(640, 480, bpp), std::make_unique<GrTestConsole>());
        arguments.insert(arguments.begin(), "prog");
        // The argv pointers lead into these strings, so they are kept in a member that outlives
        // the call.
        args_ = arguments;
        std::vector<char*> argv;
        for (std::string& a : args_) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(args_.size());
        // init lowers argc and closes the gaps in argv: "prog -tracelevel 3 file" goes in as 4
        // words and comes back as 2.
        app->init(argc, argv.data());
        std::vector<std::string> kept;
        for (int i = 0; i < argc; ++i) kept.push_back(argv[i]);
        // The closing null has to move down together with the words that stay.
        EXPECT_EQ(argv[argc], nullptr);
        return kept;
    }

    struct Saved {
        std::string name, value;
        bool set;
    };
    wipertest::TempDir dir_;
    std::vector<Saved> saved_;
    std::vector<std::string> args_;
    uint32_t previous_level_ = 0;
};

TEST_F(AppStartTest, ToolkitOptionsLeaveTheCommandLine) {
    EXPECT_EQ(Init({"-tracelevel", "3", "file"}), (std::vector<std::string>{"prog", "file"}));
    EXPECT_EQ(fxtracelevel.load(), 3u);
    EXPECT_TRUE(app->isScreenOpen());
    EXPECT_NE(app->getRegistry(), nullptr);
}

TEST_F(AppStartTest, OtherArgumentsStayInOrder) {
    // -maxcolors leaves together with its value, while the unknown -x is kept in its place between
    // a and b.
    EXPECT_EQ(Init({"a", "-maxcolors", "16", "-x", "b"}), (std::vector<std::string>{"prog", "a", "-x", "b"}));
    EXPECT_EQ(app->getMaxColors(), 16u);
}

TEST_F(AppStartTest, MaxColorsFromTheCommandLineOverridesTheSetting) {
    UserSettings("[SETTINGS]\nmaxcolors = 50\n");
    Init({"-maxcolors", "16"});
    EXPECT_EQ(app->getMaxColors(), 16u);
}

TEST_F(AppStartTest, MaxColorsSettingWithoutTheOption) {
    UserSettings("[SETTINGS]\nmaxcolors = 50\n");
    Init({});
    EXPECT_EQ(app->getMaxColors(), 50u);
}

TEST_F(AppStartTest, BadOptionsEndTheProcess) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-maxcolors", "1"}, "FXApp::init: expected number of colors > 2\\."},
        {{"-maxcolors", "many"}, "expected number of colors > 2\\."},
        {{"-maxcolors"}, "missing argument for -maxcolors\\."},
        {{"-tracelevel"}, "missing argument for -tracelevel\\."},
        {{"-tracelevel", "high"}, "expected trace level number\\."},
    };
    // The statement runs in a child process, so its exit leaves this test running for the next
    // case. The messages are patterns, hence the escaped full stops.
    for (const auto& c : cases) EXPECT_EXIT(Init(c.arguments), testing::ExitedWithCode(1), c.message);
}

// A program judges the options before it makes anything: the same reading,
// with the command line left as it was.
TEST(AppOptions, CheckedWithoutTakingThem) {
    std::vector<std::string> words = {"prog", "-maxcolors", "16", "x", "-tracelevel", "2"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A copy of the pointers, to show later that reading the options neither moved nor removed a
    // word.
    const std::vector<char*> before = argv;
    const FXAppOptions taken = CheckAppOptions(6, argv.data());
    EXPECT_EQ(argv, before);
    EXPECT_EQ(taken.problem, FXAppOptionProblem::kNone);
    EXPECT_TRUE(taken.have_max_colors && taken.have_trace_level);
    EXPECT_EQ(taken.max_colors, 16u);
    EXPECT_EQ(taken.trace_level, 2);

    // The count bounds the reading, not the closing null. With 4 the words end at x; with 5 they
    // end at -tracelevel, whose value is in the array but out of reach.
    const FXAppOptions partial = CheckAppOptions(4, argv.data());  // "-maxcolors 16 x"
    EXPECT_EQ(partial.problem, FXAppOptionProblem::kNone);
    const FXAppOptions missing = CheckAppOptions(5, argv.data());  // ends with "-tracelevel"
    EXPECT_EQ(missing.problem, FXAppOptionProblem::kMissingValue);
    EXPECT_EQ(missing.option, "-tracelevel");
    // argv still points into this string, so the new text is seen without rebuilding it. A text
    // too long for the string's present buffer would move it and leave argv dangling.
    words[2] = "1";
    const FXAppOptions few = CheckAppOptions(6, argv.data());
    EXPECT_EQ(few.problem, FXAppOptionProblem::kBadMaxColors);
    EXPECT_EQ(few.option + " " + few.value, "-maxcolors 1");
    // A sign, letters after the digits, an empty text and a number beyond 32 bits, whose largest
    // is 4294967295, are refused and not cut short or wrapped.
    for (const char* bad : {"-1", "16x", "", "99999999999"}) {
        words[2] = bad;
        EXPECT_EQ(CheckAppOptions(6, argv.data()).problem, FXAppOptionProblem::kBadMaxColors) << bad;
    }
    EXPECT_EQ(argv, before);
}

// The trace level is digits alone within a signed word: "5x" is no level,
// and "-1" would become four thousand million in the toolkit's word.
TEST(AppOptions, TraceLevelIsDigitsWithinItsRange) {
    // The largest signed 32-bit value, 2147483647, is still taken and the next number is not.
    // Leading zeros do no harm, so 007 is 7, but the x in 0x10 is no digit.
    const struct {
        const char* value;
        bool taken;
        int level;
    } cases[] = {
        {"0", true, 0},           {"5", true, 5},      {"007", true, 7}, {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"5x", false, 0},    {"-1", false, 0}, {"+5", false, 0},
        {"", false, 0},           {" 5", false, 0},    {"0x10", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The quotes make the empty text and the leading blank visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        std::vector<std::string> words = {"prog", "-tracelevel", c.value, "file"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const FXAppOptions options = CheckAppOptions(4, argv.data());
        if (c.taken) {
            EXPECT_EQ(options.problem, FXAppOptionProblem::kNone);
            EXPECT_TRUE(options.have_trace_level);
            EXPECT_EQ(options.trace_level, c.level);
        } else {
            EXPECT_EQ(options.problem, FXAppOptionProblem::kBadTraceLevel);
            EXPECT_EQ(options.option + " " + options.value, std::string("-tracelevel ") + c.value);
            EXPECT_FALSE(options.have_trace_level);
        }
    }
}

TEST_F(AppStartTest, WithoutSettingsEveryDefaultStays) {
    Init({});
    FXApp& a = *app;
    // Pairs up by position with the array of defaults below, so a getter and its default have to
    // be added at the same place; the index printed on failure tells which one differs.
    const uint32_t numbers[] = {a.getTypingSpeed(), a.getClickSpeed(),   a.getScrollSpeed(),   a.getScrollDelay(),
                                a.getBlinkSpeed(),  a.getAnimSpeed(),    a.getMenuPause(),     a.getTooltipPause(),
                                a.getTooltipTime(), static_cast<uint32_t>(a.getDragDelta()),
                                static_cast<uint32_t>(a.getWheelLines()), a.getMaxColors()};
    const uint32_t defaults[] = {800, 400, 80, 600, 500, 1, 400, 800, 3000, 6, 1, 125};
    for (size_t i = 0; i < std::size(defaults); ++i) EXPECT_EQ(numbers[i], defaults[i]) << i;
    const FXColor colors[] = {a.getBorderColor(),  a.getBaseColor(),    a.getHiliteColor(),   a.getShadowColor(),
                              a.getBackColor(),    a.getForeColor(),    a.getSelforeColor(),  a.getSelbackColor(),
                              a.getTipforeColor(), a.getTipbackColor(), a.getGrayTextColor()};
    // From the top byte down a colour holds alpha, blue, green and red, so 0xFF800000 is a dark
    // blue and 0xFFC0FFFF a pale yellow.
    const FXColor color_defaults[] = {0xFF000000, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF7E7E7E, 0xFFFFFFFF, 0xFF000000,
                                      0xFFFFFFFF, 0xFF800000, 0xFF000000, 0xFFC0FFFF, 0xFFC0C0C0};
    for (size_t i = 0; i < std::size(color_defaults); ++i) EXPECT_EQ(colors[i], color_defaults[i]) << i;
    ASSERT_NE(a.getNormalFont(), nullptr);
    EXPECT_EQ(a.getNormalFont()->getName(), W("helvetica"));
    EXPECT_EQ(a.getNormalFont()->getSize(), 110u);
    EXPECT_EQ(a.getNormalFont()->getWeight(), 400u);
    EXPECT_EQ(a.getNormalFont()->getSlant(), 1u);
    EXPECT_EQ(a.getBoldFont()->getWeight(), 700u);
    EXPECT_EQ(a.getRootWindow()->getVisual()->getMaxColors(), 125u);
    // Falling back to defaults must not count as a change to the settings.
    EXPECT_FALSE(a.getRegistry()->isModified());
}

TEST_F(AppStartTest, SettingsReplaceTheDefaults) {
    UserSettings("[SETTINGS]\nbasecolor = red\ntypingspeed = 0x100\ndragdelta = -2\nselbackcolor = #102030\n"
                 "normalfont = \"helvetica,120\"\ngraytextcolor = blue\nclickspeed = soon\n");
    Init({});
    EXPECT_EQ(app->getBaseColor(), 0xFF0000FFu);
    EXPECT_EQ(app->getHiliteColor(), 0xFFFFFFFFu);  // the default base's, not red's
    // The 0x prefix is understood, so 0x100 gives 256.
    EXPECT_EQ(app->getTypingSpeed(), 256u);
    EXPECT_EQ(app->getDragDelta(), -2);
    // #102030 is written red, green, blue, but red sits in the lowest byte, so the digits come out
    // as 302010.
    EXPECT_EQ(app->getSelbackColor(), 0xFF302010u);
    EXPECT_EQ(app->getNormalFont()->getSize(), 110u);  // the description does not parse
    EXPECT_EQ(app->getGrayTextColor(), 0xFFC0C0C0u);  // never read
    EXPECT_EQ(app->getClickSpeed(), 400u);            // does not parse
}

TEST_F(AppStartTest, NormalFontFromTheSettings) {
    // The name stands in brackets, followed by the size, the weight and further numbers, the last
    // of which comes back as the hints.
    UserSettings("[SETTINGS]\nnormalfont = \"[courier] 140 700 0 0 0 1\"\nmaxcolors = 50\n");
    Init({});
    FXFont* font = app->getNormalFont();
    EXPECT_EQ(font->getName(), W("courier"));
    EXPECT_EQ(font->getSize(), 140u);
    EXPECT_EQ(font->getWeight(), 700u);
    EXPECT_EQ(font->getHints(), 1u);
    EXPECT_EQ(app->getRootWindow()->getVisual()->getMaxColors(), 50u);
    // create gives the fonts their handles and destroy takes them back. The font object itself
    // stays after destroy, as its handle is read once more below.
    app->create();
    EXPECT_NE(font->handle(), nullptr);
    EXPECT_NE(app->getBoldFont()->handle(), nullptr);
    app->destroy();
    EXPECT_EQ(font->handle(), nullptr);
}

TEST_F(AppStartTest, SettersWriteTheirKeys) {
    Init({});
    app->setBaseColor(0xFF0000FF);
    app->setTooltipTime(1234);
    app->setDragDelta(-3);
    FXRegistry& registry = *app->getRegistry();
    EXPECT_TRUE(registry.isModified());
    // A colour that has a name is stored under it, so 0xFF0000FF is written as red and not as
    // digits.
    EXPECT_EQ(FXWString(registry.readStringEntry(W("SETTINGS"), W("basecolor"), u"")), W("red"));
    EXPECT_EQ(registry.readUnsignedEntry(W("SETTINGS"), W("tiptime"), 0), 1234u);
    EXPECT_EQ(registry.readIntEntry(W("SETTINGS"), W("dragdelta"), 0), -3);
    EXPECT_EQ(app->getTooltipTime(), 1234u);
}

TEST_F(AppStartTest, DestroyWritesTheRegistryOnce) {
    UserSettings("[SETTINGS]\nkept = yes\n");
    Init({});
    app->setWheelLines(3);
    app->destroy();
    // The first call has already dropped the registry, so this one has nothing to write and the
    // count stays at 1.
    app->destroy();
    EXPECT_EQ(App().writes, 1);
    EXPECT_EQ(app->getRegistry(), nullptr);
    const std::string written = ReadFile(dir_.file("home/.fxrc/Maker/App"));
    // Keys are written in upper case with no blanks round the equals sign. The entry that no
    // getter or setter here touches has to survive the rewrite.
    EXPECT_NE(written.find("KEPT=yes\n"), std::string::npos) << written;
    EXPECT_NE(written.find("WHEELLINES=3\n"), std::string::npos) << written;
}

TEST_F(AppStartTest, ShallowScreensPaintThroughDraw) {
    // 8 bits per pixel still select the plain Draw hook, while the next test shows 16 bits
    // selecting DrawFace.
    Init({}, 8);
    ASSERT_NE(app->getTheme(), nullptr);
    EXPECT_FALSE(app->paintsFace());
    EXPECT_EQ(FXWindow::getPaintHook(), FXWindow::PAINT_DRAW);
    int32_t size = 0;
    EXPECT_TRUE(app->getTheme()->getScrollbarSize(size));
    EXPECT_EQ(size, 15);
}

TEST_F(AppStartTest, DeeperScreensPaintThroughDrawFace) {
    Init({}, 16);
    EXPECT_TRUE(app->paintsFace());
    EXPECT_EQ(FXWindow::getPaintHook(), FXWindow::PAINT_DRAWFACE);
    // The hook is a static of FXWindow and does not go away with the application, so the test sets
    // it back itself.
    FXWindow::setPaintHook(FXWindow::PAINT_DRAW);
}

TEST_F(AppStartTest, ThemeDecliningTheBaseColourLeavesEveryColour) {
    App().theme_kind = 2;
    Init({});
    // The base colour, index 0, is asked for first, and a refusal ends the questions, so the
    // colours keep their defaults.
    EXPECT_EQ(App().asked, std::vector<int32_t>{0});
    EXPECT_EQ(app->getBaseColor(), 0xFFC0C0C0u);
    EXPECT_EQ(app->getBorderColor(), 0xFF000000u);
    EXPECT_EQ(app->getSelbackColor(), 0xFF800000u);
}

TEST_F(AppStartTest, ThemeColoursAreAskedInOrder) {
    App().theme_kind = 1;
    Init({});
    // The list is exact: 5 comes before 4, and 4 is asked twice, so reordering or merging the
    // questions would fail here.
    EXPECT_EQ(App().asked, (std::vector<int32_t>{0, 1, 2, 3, 5, 4, 4, 6, 7}));
    EXPECT_EQ(app->getBaseColor(), 0xFF000001u);
    EXPECT_EQ(app->getBorderColor(), 0xFF000002u);
    EXPECT_EQ(app->getShadowColor(), 0xFF7E7E7Eu);  // answered without storing
    // The colour is the index plus one, so this 5 came from index 4, and the 8 below from index 7.
    EXPECT_EQ(app->getForeColor(), 0xFF000005u);
    EXPECT_EQ(app->getSelbackColor(), 0xFF000008u);
}

TEST_F(AppStartTest, DragTypes) {
    Init({});
    // 0 stands for no type: an empty name gets it, and so does a new name once the table is full.
    EXPECT_EQ(app->registerDragType(FXWString()), 0u);
    EXPECT_EQ(app->registerDragType(W("*** STRING ***")), 1u);
    EXPECT_EQ(app->registerDragType(W("text/plain")), 2u);
    EXPECT_EQ(app->registerDragType(W("text/plain")), 2u);
    EXPECT_EQ(app->getDragTypeName(2), W("text/plain"));
    // 1 and 2 are taken, so these names get 3 to 127, each number equal to i, and use up the
    // table.
    for (uint32_t i = 3; i < 128; ++i) EXPECT_EQ(app->registerDragType(W("type" + std::to_string(i))), i);
    EXPECT_EQ(app->registerDragType(W("one too many")), 0u);  // the 129th name
    EXPECT_EQ(app->getDragTypeName(500), FXWString());
}

TEST(AppStartDeathTest, DragTypesNeedTheScreen) {
    FXApp app;
    EXPECT_DEATH(app.registerDragType(W("x")), "FXApp::registerDragType: Should open display first.");
    EXPECT_DEATH(app.getDragTypeName(1), "FXApp::getDragTypeName: Should open display first.");
}

// A death test's child runs the fixture again in a process of its own and
// ends inside the statement, its destructors unrun: what it made in the
// temporary folder must still be gone when the run ends.
TEST(AppStartDeathTest, ChildrenLeaveNothingInTheTemporaryFolder) {
    wipertest::TempDir scratch;
    // Runs this same program again through its process number, with an empty folder as TMPDIR. In
    // the threadsafe style a death test's child starts the program afresh and builds the fixture
    // again. The filter leaves this test out, or it would start itself without end.
    const std::string command = "TMPDIR=" + wipertest::shell_quote(scratch.path()) +
                                " GTEST_DEATH_TEST_STYLE=threadsafe /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter='AppStartTest.BadOptionsEndTheProcess:AppStartDeathTest.Drag*'";
    std::string output;
    ASSERT_EQ(wipertest::run_captured(command, &output), 0) << output;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

TEST_F(AppStartTest, QuitCommandStopsTheLoopAndSettingsStream) {
    EXPECT_EQ(app->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXApp::ID_QUIT), nullptr), 1);
    EXPECT_EQ(app->haltMachine(), 0u);
    EXPECT_FALSE(app->screenQuery());

    app->setClickSpeed(250);
    app->setTipbackColor(0xFF123456);
    FXMemoryStream out;
    out.open(STREAM_SAVE);
    app->save(out);
    // 18 words of 4 bytes make 72. A value added to save has to be added to load at the same
    // position, and to the count here.
    EXPECT_EQ(out.getPosition(), 18 * 4u);
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // The buffer passes to the test, which lets load read it through a second stream and frees it
    // at the end.
    out.takeBuffer(bytes, size);
    // Both values are spoiled first, so the checks below can pass only on what load brings back.
    app->setClickSpeed(1);
    app->setTipbackColor(0);
    FXMemoryStream in;
    in.open(STREAM_LOAD, bytes, 18 * 4);
    app->load(in);
    EXPECT_EQ(app->getClickSpeed(), 250u);
    EXPECT_EQ(app->getTipbackColor(), 0xFF123456u);
    std::free(bytes);
}

// A window with a section keeps its placement in the application's registry.
TEST_F(AppStartTest, WindowPlacementGoesThroughTheRegistry) {
    Init({});
    FXVisual visual(app.get(), 0);
    FXWindow window(app.get(), &visual);
    window.position(7, 8, 40, 30);
    EXPECT_EQ(window.loadFromRegistry(), 0);  // no section
    const FXWString section(u"Place");
    window.setRegistrySection(&section);
    window.saveToRegistry();
    FXRegistry& registry = *app->getRegistry();
    EXPECT_EQ(registry.readIntEntry(section, FXWString(u"X"), -1), 7);
    EXPECT_EQ(registry.readIntEntry(section, FXWString(u"Y"), -1), 8);
    EXPECT_EQ(registry.readIntEntry(section, FXWString(u"Shown"), -1), window.shown() ? 1 : 0);

    // Just X and Width are changed in the registry, so loading gives the new 3 and 90, while Y and
    // the height stay at the saved 8 and 30.
    ASSERT_TRUE(registry.writeIntEntry(section, FXWString(u"X"), 3));
    ASSERT_TRUE(registry.writeIntEntry(section, FXWString(u"Width"), 90));
    EXPECT_EQ(window.loadFromRegistry(), 1);
    EXPECT_EQ(window.getX(), 3);
    EXPECT_EQ(window.getY(), 8);
    EXPECT_EQ(window.getWidth(), 90);
    EXPECT_EQ(window.getHeight(), 30);
}

}  // namespace

}  // namespace app_start_test
