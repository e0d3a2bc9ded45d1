// The file browser over real folders of the test's own: the entries a
// listing yields (judged by find), filters and visible kinds, the texts by
// kind, the order, the history through the settings file, and the check of
// a file about to be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appframe/message_box.h"
#include "appframe/text_view.h"
#include "widgets/horizontal_frame.h"
#include "graphics/screen.h"
#include "quorvel_fixture.h"
#include "runtime/posix_dir.h"
#include "loop_device.h"
#include "temp_dir.h"
#include "toolkit/registry.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "views_fixture.h"

namespace file_browser_test {

namespace {

using wipertest::run_captured;
using wipertest::shell_quote;
using wipertest::TempDir;

std::string U8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Replaces a file that exists already. The stream is a temporary, closed at the end of the
// statement, so the content is on disk when the call returns.
void touch(const std::string& path, const std::string& content = "x") { std::ofstream(path) << content; }

// A file that cannot be opened gives an empty string, so a comparison with known content fails in
// that case too.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A browser released when the test ends.
struct BrowserRef {
    FXQFileBrowser* browser = nullptr;
    // Takes over the reference that create returns and does not add one. A folder on the stack has
    // to be declared before the BrowserRef, so that the browser is released while its folder still
    // exists.
    explicit BrowserRef(FXQFileBrowser* made) : browser(made) {}
    ~BrowserRef() {
        if (browser) browser->Release();
    }
    FXQFileBrowser* operator->() const { return browser; }
    FXQFileBrowser* get() const { return browser; }
};

// A listening Unix socket bound in the folder, closed at the end.
struct BoundSocket {
    explicit BoundSocket(const std::string& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path has to be shorter than the field, so that a zero from the initialised structure
        // ends it. A longer one leaves bound false, which the test asserts on. Binding is what
        // puts the entry into the folder, and closing the descriptor does not take it away again.
        if (path.size() < sizeof address.sun_path) {
            path.copy(address.sun_path, path.size());
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~BoundSocket() { ::close(fd); }
    int fd = -1;
    bool bound = false;
};

class FileBrowserTest : public viewstest::ViewsFixture {
protected:
    void SetUp() override {
        OpenScreen(800, 600, 32);
        app->create();
    }
    void TearDown() override { app->destroy(); }

    BrowserRef Browse(const std::string& path) {
        // The fixture keeps the folder because the browser works on it for the rest of the test.
        // The BrowserRef is a local of the test body and goes first. A second call would destroy
        // the folder of a browser from the first.
        folder_ = std::make_unique<posix_dir>(path);
        BrowserRef browser(FXQFileBrowser::create(folder_.get(), app.get(), nullptr, 0));
        // Without a computer root nothing is opened by itself.
        EXPECT_EQ(browser->getOpenedItem(), nullptr);
        browser->openFolder(folder_.get(), false);
        return browser;
    }

    // Every entry nextChild yields: name -> kind with links followed.
    static std::map<std::string, int32_t> Entries(FXQFileBrowser* browser) {
        std::map<std::string, int32_t> entries;
        for (auto item = browser->nextChild(true); item; item = browser->nextChild(false)) {
            const std::u16string& name = item->getOwnName();
            entries[U8(FXWString(name.c_str()))] = item->getFileKind();
        }
        return entries;
    }

    // Runs the action on the message box that the call opens; what the
    // box showed, "" when none opened.
    std::string WithBox(const std::function<void()>& call, uint32_t press) {
        box_action_.app = app.get();
        box_action_.press = press;
        box_action_.text.clear();
        FXChore* chore = app->FXApp::addChore(&box_action_, 0);
        call();
        // Still queued when no box ran the loop.
        if (box_action_.text.empty()) app->FXApp::removeChore(chore);
        return box_action_.text;
    }

    class BoxAction : public FXObject {
    public:
        long onDefault(FXObject*, FXSelector, void*) override {
            auto* box = dynamic_cast<FXQMessageBox*>(app->getModalWindow());
            if (!box) return 1;
            // The text is read before a button is pressed, because the press ends the box. The
            // path down to the text view follows the box's layout, so a change to that layout has
            // to be made here too. The button is found by its selector, the base identifier plus
            // the one asked for, and when none matches nothing is pressed.
            FXWindow* top = box->getFirst()->getFirst();
            text = U8(dynamic_cast<FXQTextView*>(top->getLast())->getText());
            for (FXWindow* button = box->getButtonRow()->getFirst(); button; button = button->getNext())
                if (button->getSelector() == FXQMessageBox::ID_BUTTON_BASE + press)
                    box->dispatchMessage(button, fxsel(SEL_COMMAND, button->getSelector()), nullptr);
            return 1;
        }
        FXApp* app = nullptr;
        uint32_t press = MBOX_OK;
        std::string text;
    };

    std::unique_ptr<posix_dir> folder_;
    BoxAction box_action_;
};

TEST_F(FileBrowserTest, EntriesAreWhatFindListsButTheDanglingLink) {
    TempDir tmp;
    touch(tmp.file("file.txt"));
    touch(tmp.file(".hidden"));
    ASSERT_EQ(::mkdir(tmp.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0644), 0);
    BoundSocket socket(tmp.file("socket"));
    ASSERT_TRUE(socket.bound);
    // Device nodes can be made by root only. For other users they are missing from the folder, and
    // so from both sides of the comparison.
    if (getuid() == 0) {
        ASSERT_EQ(::mknod(tmp.file("chardev").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        ASSERT_EQ(::mknod(tmp.file("blockdev").c_str(), S_IFBLK | 0600, makedev(7, 250)), 0);
    }
    ASSERT_EQ(::symlink("folder", tmp.file("to_folder").c_str()), 0);
    ASSERT_EQ(::symlink("gone", tmp.file("dangling").c_str()), 0);

    std::string listing;
    // %Y prints the type with links followed, so a link to a folder shows as "d" and a dangling
    // one as "N".
    ASSERT_EQ(run_captured("find " + shell_quote(tmp.path()) + " -mindepth 1 -maxdepth 1 -printf '%Y %f\\n'", &listing),
              0);
    const std::map<char, int32_t> kinds = {{'f', 0}, {'c', 1}, {'b', 2}, {'p', 3}, {'s', 4}, {'d', 7}};
    std::map<std::string, int32_t> expected;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line[0] == 'N') continue;  // the dangling link
        // The kind letter is at position 0 and the name starts at 2: "d to_folder" gives to_folder
        // the kind 7. A letter not in the table makes at() throw, so an unforeseen kind cannot
        // slip through as 0.
        expected[line.substr(2)] = kinds.at(line[0]);
    }
    EXPECT_EQ(expected.count("to_folder"), 1u);
    BrowserRef browser = Browse(tmp.path());
    EXPECT_EQ(Entries(browser.get()), expected);

    // The same through viewgallery's listing, with the flags.
    std::string printed;
    ASSERT_EQ(run_captured(std::string(VIEWGALLERY_PATH) + " --entries --root " + shell_quote(tmp.path()), &printed),
              0)
        << printed;
    std::map<std::string, int32_t> listed;
    std::map<std::string, std::string> flags;
    std::istringstream rows(printed);
    // Splits each line at its tabs and keeps empty fields. The last field has no tab after it and
    // ends the loop. The fields used here are the kind at 0, the name at 1 and the flags at 4.
    for (std::string row; std::getline(rows, row);) {
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            const size_t tab = row.find('\t', at);
            fields.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        ASSERT_EQ(fields.size(), 5u) << row;
        listed[fields[1]] = std::stoi(fields[0]);
        flags[fields[1]] = fields[4];
    }
    EXPECT_EQ(listed, expected);
    // The plain file has only "s". The name with a leading dot adds "h" to it, and the link adds
    // "l".
    EXPECT_EQ(flags[".hidden"], "hs");
    EXPECT_EQ(flags["to_folder"], "ls");
    EXPECT_EQ(flags["file.txt"], "s");

    // An item for the dangling link, as a name: empty texts, no existence.
    FXQFileBrowserItem dangling(folder_.get(), u"dangling", false);
    // The listing leaves this link out, so the item is made from the folder and the name. The two
    // kinds differ: the stored one is that of the link itself, while the followed one falls back
    // to a regular file because there is nothing at the other end.
    EXPECT_EQ(dangling.getFileKind(), ft_regular);
    EXPECT_EQ(dangling.getStoredKind(), ft_symlink);
    EXPECT_FALSE(dangling.exists());
    EXPECT_EQ(dangling.getName(), FXWString());
    EXPECT_EQ(browser->getText(&dangling), FXWString());
}

TEST_F(FileBrowserTest, FilterLinesAndTheirPatterns) {
    // Patterns come out in capitals, a repeated one is kept, an empty one after the last semicolon
    // is dropped, and a missing closing parenthesis does no harm. The default extension keeps the
    // case it was written in. In the fourth row "readme" has none, so it comes from "*.tar.gz",
    // after the last dot: "gz".
    const struct {
        const char16_t* line;
        std::vector<std::string> patterns;
        const char* extension;
    } table[] = {
        {u"Texts (*.txt;*.TXT;)", {"*.TXT", "*.TXT"}, "txt"},
        {u"Everything", {}, ""},
        {u"Settings (*.ini", {"*.INI"}, "ini"},
        {u"Mixed (readme;*.tar.gz;*.c)", {"README", "*.TAR.GZ", "*.C"}, "gz"},
        {u"Empty ()", {}, ""},
    };
    for (const auto& row : table) {
        const FXQFileBrowser::filter record = FXQFileBrowser::parseFilter(FXWString(row.line));
        std::vector<std::string> patterns;
        for (const FXWString& pattern : record.patterns) patterns.push_back(U8(pattern));
        EXPECT_EQ(patterns, row.patterns) << U8(FXWString(row.line));
        EXPECT_EQ(U8(record.defaultExtension), row.extension) << U8(FXWString(row.line));
        EXPECT_EQ(record.caption, FXWString(row.line));
    }
    const FXQFileBrowser::filter ini = FXQFileBrowser::parseFilter(FXWString(u"Settings (*.ini)"));
    // The patterns are stored in capitals, yet names in any case match. The whole name has to
    // match, so a further ".bak" fails. A filter without patterns lets no file through, rather
    // than every file.
    for (const char16_t* name : {u"algoritm.ini", u"ALGORITM.INI", u"Mixed.Ini"})
        EXPECT_TRUE(FXQFileBrowser::filterPasses(ini, FXWString(name)));
    EXPECT_FALSE(FXQFileBrowser::filterPasses(ini, FXWString(u"algoritm.ini.bak")));
    EXPECT_FALSE(FXQFileBrowser::filterPasses(FXQFileBrowser::parseFilter(FXWString(u"Everything")),
                                              FXWString(u"a.txt")));
}

TEST_F(FileBrowserTest, FiltersHideFilesOnlyAndKindsAsAMask) {
    TempDir tmp;
    touch(tmp.file("algoritm.ini"));
    touch(tmp.file("UPPER.INI"));
    touch(tmp.file("notes.txt"));
    ASSERT_EQ(::mkdir(tmp.file("folder.txt.d").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(tmp.file("pipe").c_str(), 0644), 0);
    BrowserRef browser = Browse(tmp.path());
    viewstest::Recorder recorder;
    Observe(browser.get(), &recorder);

    // Walks all children with an iterator and asks isShown about each one, so the filter and the
    // kinds are judged entry by entry. The iterator may be null, and the set is then empty.
    auto shown = [&] {
        std::set<std::string> names;
        std::unique_ptr<FXQBrowserIterator> it = browser->createIterator(browser->getOpenedItem(), 1);
        for (; it && it->isValid(); it->next())
            if (browser->isShown(it.get())) names.insert(U8(it->current()->getName()));
        return names;
    };
    const std::set<std::string> all = {"algoritm.ini", "UPPER.INI", "notes.txt", "folder.txt.d", "pipe"};
    EXPECT_EQ(shown(), all);
    // The empty line between the two makes no filter, and the whole text gives one message, not
    // one per line. The first filter applies at once: notes.txt goes, UPPER.INI stays, and the
    // folder and the pipe stay because filters judge files only.
    browser->addFilters(FXWString(u"Settings (*.ini)\n\nNothing\n"));
    EXPECT_EQ(browser->getFilters().size(), 2u);
    EXPECT_EQ(recorder.ofType(SEL_CHANGED).size(), 1u);
    EXPECT_EQ(shown(), (std::set<std::string>{"algoritm.ini", "UPPER.INI", "folder.txt.d", "pipe"}));
    browser->setCurrentFilter(1);
    EXPECT_EQ(shown(), (std::set<std::string>{"folder.txt.d", "pipe"})) << "a line without ( hides every file";
    // With two filters the valid indexes are 0 and 1. An index beyond them is ignored, and the
    // current one stays.
    browser->setCurrentFilter(5);
    EXPECT_EQ(browser->getCurrentFilterIndex(), 1);
    browser->clearFilters();
    EXPECT_EQ(shown(), all);

    const struct {
        uint32_t mask;
        std::set<std::string> names;
    } kinds[] = {
        {0x100, {"folder.txt.d", "pipe"}},
        {0x80, {"algoritm.ini", "UPPER.INI", "notes.txt", "pipe"}},
        {0, {"pipe"}},
    };
    for (const auto& row : kinds) {
        browser->setVisibleKinds(row.mask);
        EXPECT_EQ(shown(), row.names) << row.mask;
        std::set<std::string> listed;
        // The same mask is checked a second time through nextChild, so the two ways of listing a
        // folder cannot drift apart.
        for (auto item = browser->nextChild(true); item; item = browser->nextChild(false))
            listed.insert(U8(item->getName()));
        EXPECT_EQ(listed, row.names) << row.mask;
    }
    const struct {
        int32_t kind;
        uint32_t bit;
    } bits[] = {{0, 0x80}, {7, 0x100}, {8, 0x04}, {9, 0x04}, {10, 0x01}, {11, 0x02}, {18, 0x02},
                {12, 0x10}, {13, 0x08}, {14, 0x20}, {15, 0x40}, {16, 0x40}};
    // Each kind is tried with its own bit alone and with every other bit set. For files that is
    // 0x80 and then 0x1ff without it, 0x17f. Kinds that share a bit, such as 8 and 9, can only be
    // shown or hidden together.
    for (const auto& row : bits) {
        browser->setVisibleKinds(row.bit);
        EXPECT_TRUE(browser->kindVisible(row.kind)) << row.kind;
        browser->setVisibleKinds(0x1ff & ~row.bit);
        EXPECT_FALSE(browser->kindVisible(row.kind)) << row.kind;
    }
    browser->setVisibleKinds(0);
    for (int32_t kind : {1, 2, 3, 4, 5, 6, 17, 19, 20, 21}) EXPECT_TRUE(browser->kindVisible(kind)) << kind;
}

TEST_F(FileBrowserTest, TypeTextsAndTheOrderOfKinds) {
    TempDir tmp;
    for (const char* name : {"a.txt", "archive.tar.gz", "README", ".profile", "trailing.", "b.Exe"})
        touch(tmp.file(name));
    ASSERT_EQ(::mkdir(tmp.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(tmp.file("pipe").c_str(), 0644), 0);
    BrowserRef browser = Browse(tmp.path());
    // The extension counts from the last dot, so archive.tar.gz is a "GZ file". A dot at the start
    // or at the end of the name makes no extension, and the text is then plain "File". The slots
    // are the small ones that IconSlotsByKind expects for the kinds 0, 7 and 3.
    const struct {
        const char16_t* name;
        const char* type;
        int32_t slot;
    } table[] = {
        {u"a.txt", "TXT file", 4},   {u"archive.tar.gz", "GZ file", 4}, {u"README", "File", 4},
        {u".profile", "File", 4},    {u"trailing.", "File", 4},        {u"b.Exe", "EXE file", 4},
        {u"sub", "Folder", 6},       {u"pipe", "Named pipe", 11},
    };
    for (const auto& row : table) {
        auto item = browser->getChildItem(browser->getOpenedItem(), row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(U8(browser->getTypeText(item.get())), row.type) << U8(FXWString(row.name));
        EXPECT_EQ(browser->getText(item.get()), FXWString(row.name));
        EXPECT_EQ(browser->getIcon(item.get(), 0), browser->getSharedIcon(row.slot)) << U8(FXWString(row.name));
        EXPECT_NE(browser->getIcon(item.get(), 0), nullptr);
    }
    // Pictures shared between slots give one icon.
    EXPECT_EQ(browser->getSharedIcon(9), browser->getSharedIcon(4));
    EXPECT_EQ(browser->getSharedIcon(24), browser->getSharedIcon(16));
    EXPECT_NE(browser->getSharedIcon(6), browser->getSharedIcon(7));

    // Folders before files; within a group the file layer's order, and
    // only ever -1, 0 or 1.
    auto item = [&](const char16_t* name) { return browser->getChildItem(browser->getOpenedItem(), name); };
    // The items are copies held by the test, so they stay valid through all the comparisons below.
    auto sub = item(u"sub"), a = item(u"a.txt"), z = item(u"trailing."), pipe = item(u"pipe");
    const FXWString none;
    EXPECT_EQ(browser->compareItems(sub.get(), none, a.get(), none), -1);
    // Each pair is compared both ways round, because a sort needs the two answers to be opposite.
    // The pipe is in the second group, after the folders.
    EXPECT_EQ(browser->compareItems(a.get(), none, sub.get(), none), 1);
    EXPECT_EQ(browser->compareItems(a.get(), none, z.get(), none), -1) << "strcmp gives a large negative";
    EXPECT_EQ(browser->compareItems(z.get(), none, a.get(), none), 1);
    EXPECT_EQ(browser->compareItems(a.get(), none, a->copy().get(), none), 0);
    EXPECT_EQ(browser->compareItems(pipe.get(), none, sub.get(), none), 1);

    // The computer root and a folder item of the opened folder.
    FXQFileBrowserItem self(folder_.get());
    EXPECT_EQ(browser->getTypeText(&self), FXWString(u"Folder"));
}

TEST_F(FileBrowserTest, CheckTargetAsOneTable) {
    TempDir tmp;
    touch(tmp.file("existing.txt"), "keep me");
    ASSERT_EQ(::mkdir(tmp.file("folder").c_str(), 0755), 0);
    BrowserRef browser = Browse(tmp.path());
    // The names in the folder, taken before and after each check. A check may try to create the
    // target, and this shows that no trial file is left behind.
    auto listing = [&] {
        std::string out;
        run_captured("ls -A " + shell_quote(tmp.path()), &out);
        return out;
    };
    const std::string before = listing();

    // No current item.
    EXPECT_FALSE(browser->checkTarget(nullptr, 0));

    const struct {
        const char* what;
        const char16_t* name;
        uint32_t flags;
        uint32_t press;
        bool answer;
        const char* box;  // the start of the text shown, "" for none
    } table[] = {
        {"an existing folder", u"folder", 0, MBOX_OK, false, ""},
        {"an existing file, no question", u"existing.txt", 0, MBOX_OK, true, ""},
        {"an existing file, replace agreed", u"existing.txt", FXQFileBrowser::TARGET_CONFIRM_REPLACE, MBOX_YES, true,
         "The file already exists"},
        {"an existing file, replace refused", u"existing.txt", FXQFileBrowser::TARGET_CONFIRM_REPLACE, MBOX_NO,
         false, "The file already exists"},
        {"a missing file", u"new.txt", 0, MBOX_OK, true, ""},
        {"a missing file, not tried", u"new.txt", FXQFileBrowser::TARGET_MAY_BE_MISSING, MBOX_OK, true, ""},
        {"a missing file in a missing folder", u"nowhere/new.txt", 0, MBOX_OK, false, "The file "},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // A bare name is taken within the opened folder. It need not exist, as the rows with
        // new.txt show, and even a missing parent folder is accepted here and turned down only by
        // the check.
        ASSERT_NE(browser->setCurrentPath(FXWString(row.name), false), nullptr);
        // Starts from the opposite of what is expected, so a call that never sets the answer
        // cannot pass.
        bool answer = !row.answer;
        const std::string shown = WithBox([&] { answer = browser->checkTarget(nullptr, row.flags); }, row.press);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(shown.substr(0, std::string(row.box).size()), row.box);
        // An empty expected text is the beginning of every string, so the line above would let any
        // box through. Comparing the emptiness is what catches a box that should not have opened.
        EXPECT_EQ(shown.empty(), std::string(row.box).empty()) << shown;
        EXPECT_EQ(listing(), before) << "nothing made or removed";
    }
    // Names alone would not show a file that was truncated, so the content is checked as well.
    EXPECT_EQ(read_file(tmp.file("existing.txt")), "keep me");

    // An empty name.
    ASSERT_NE(browser->setCurrentPath(FXWString(u"folder/"), false), nullptr);
    bool answer = true;
    std::string shown = WithBox([&] { answer = browser->checkTarget(nullptr, 0); }, MBOX_OK);
    EXPECT_FALSE(answer);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with these words.
    EXPECT_EQ(shown.rfind("The file ", 0), 0u) << shown;
}

// A folder whose look-up never finds anything: the check must still leave
// an existing file alone.
class BlindDir : public posix_dir {
public:
    using posix_dir::posix_dir;
    using posix_dir::find;
    using posix_dir::open_dir;
    // A copy opened through "." or cloned for writing has to be blind as well. A plain posix_dir
    // from either place would find the file again, and the test would pass without checking
    // anything. The using-declarations keep the base class's other overloads visible, which the
    // overrides here would otherwise hide.
    i_dir* open_dir(const char16_t* name) override {
        if (std::u16string(name) == u".") return new BlindDir(native_path());
        return posix_dir::open_dir(name);
    }
    rio_dir* clone_writable() override { return new BlindDir(native_path()); }
    i_dir::iterator* find(const char16_t*) override {
        // The error is the one a missing file gives, so the caller takes the file for absent and
        // not for unreadable.
        set_error(fe_not_found);
        return nullptr;
    }
};

TEST_F(FileBrowserTest, CheckTargetNeverTouchesAFileItDidNotMake) {
    TempDir tmp;
    touch(tmp.file("there.txt"), "original content");
    std::string ignored;
    // The copy is made before the check, so the comparison below covers every byte of the file,
    // whatever the check did to it.
    ASSERT_EQ(run_captured("cp " + shell_quote(tmp.file("there.txt")) + " " + shell_quote(tmp.file("copy")), &ignored),
              0);
    BlindDir blind(tmp.path());
    BrowserRef browser(FXQFileBrowser::create(&blind, app.get(), nullptr, 0));
    browser->openFolder(&blind, false);
    // The item is built by hand from the folder and the name, so no look-up is needed to make it
    // current.
    FXQFileBrowserItem item(&blind, u"there.txt", false);
    browser->setCurrentItem(&item, false);
    bool answer = false;
    const std::string shown = WithBox([&] { answer = browser->checkTarget(nullptr, 0); }, MBOX_OK);
    // The look-up says that the file is missing, so the check goes the way of a new file and still
    // has to answer yes without emptying or removing what is there.
    EXPECT_TRUE(answer) << shown;
    EXPECT_EQ(run_captured("cmp " + shell_quote(tmp.file("there.txt")) + " " + shell_quote(tmp.file("copy")), &ignored),
              0);
    // With the question, the user decides.
    const std::string asked = WithBox([&] { answer = browser->checkTarget(nullptr, 2); }, MBOX_NO);
    // The box opens although find reports nothing, so the check must learn from something else
    // than the look-up that the file exists.
    EXPECT_FALSE(answer);
    EXPECT_EQ(asked.rfind("The file already exists", 0), 0u) << asked;
    EXPECT_EQ(read_file(tmp.file("there.txt")), "original content");
}

// A real folder that says it lies on a drive of a given type, and may have
// no write side.
class DriveDir : public posix_dir {
public:
    DriveDir(const std::string& path, file_type drive, bool writable)
        : posix_dir(path), drive_(drive), writable_(writable) {}
    using posix_dir::open_dir;
    i_dir* open_dir(const char16_t* name) override {
        // The copy keeps the drive type and the write side. A plain folder in its place would lose
        // both, and the rows of the table would all behave alike.
        if (std::u16string(name) == u".") return new DriveDir(native_path(), drive_, writable_);
        return posix_dir::open_dir(name);
    }
    rio_dir* clone_writable() override {
        // A folder without a write side answers with null and an error, and a caller has to handle
        // that before it tries to write.
        if (!writable_) {
            set_error(fe_not_supported);
            return nullptr;
        }
        return new DriveDir(native_path(), drive_, writable_);
    }
    file_type type() override { return drive_; }

private:
    file_type drive_;
    bool writable_;
};

TEST_F(FileBrowserTest, CheckTargetOnDrivesAndFoldersWithoutAWriteSide) {
    TempDir tmp;
    auto listing = [&] {
        std::string out;
        run_captured("ls -A " + shell_quote(tmp.path()), &out);
        return out;
    };
    const std::string before = listing();
    const struct {
        const char* what;
        file_type drive;
        bool writable;
        bool answer;
        const char* box;
    } table[] = {
        {"a floppy", ft_floppy, true, true, ""},
        {"a removable disk", ft_removable, true, true, ""},
        {"a CD", ft_cdrom, true, true, ""},
        {"a hard-disk volume", ft_volume, true, true, ""},
        {"a folder without a write side", ft_volume, false, false, "Files cannot be saved in "},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // Declared before the browser, so that in each round the browser is released first and the
        // folder after it.
        DriveDir folder(tmp.path(), row.drive, row.writable);
        BrowserRef browser(FXQFileBrowser::create(&folder, app.get(), nullptr, 0));
        browser->openFolder(&folder, false);
        ASSERT_NE(browser->setCurrentPath(FXWString(u"new.bin"), false), nullptr);
        bool answer = !row.answer;
        // Only the folder without a write side gives a box and a refusal. The four drive types
        // with one pass silently, so the type alone is no reason to ask or refuse.
        const std::string shown = WithBox([&] { answer = browser->checkTarget(nullptr, 0); }, MBOX_OK);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(shown.rfind(row.box, 0), 0u) << shown;
        EXPECT_EQ(shown.empty(), std::string(row.box).empty()) << shown;
        EXPECT_EQ(listing(), before) << "nothing made or left";
    }
}

TEST_F(FileBrowserTest, CheckTargetOnAReadOnlyMount) {
    if (getuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempDir tmp;
    const std::string point = tmp.file("ro");
    ASSERT_EQ(::mkdir(point.c_str(), 0755), 0);
    if (::mount("wipertest", point.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    {
        // The inner block releases the browser before the unmounting that follows it, since an
        // open handle on the mount would keep it busy. The mount point lies within the temporary
        // folder and has to be free before that is removed.
        BrowserRef browser = Browse(point);
        ASSERT_NE(browser->setCurrentPath(FXWString(u"new.txt"), false), nullptr);
        bool answer = true;
        const std::string shown = WithBox([&] { answer = browser->checkTarget(nullptr, 0); }, MBOX_OK);
        EXPECT_FALSE(answer);
        EXPECT_NE(shown.find("write-protected"), std::string::npos) << shown;
        // The text has to name the full path of the file, not just its name.
        EXPECT_NE(shown.find(point + "/new.txt"), std::string::npos) << shown;
    }
    ::umount(point.c_str());
}

// viewgallery --entries over the mount manager's computer root: the entry
// lines, split into their five fields.
std::vector<std::vector<std::string>> ComputerEntries(const std::string& args, std::string* printed,
                                                     const std::string& environment = "") {
    // The environment is put directly in front of the program's path, so it has to end with a
    // space. The arguments go to the shell as they are, and the callers quote the paths in them.
    // All output is kept in printed for the failure messages, also the lines that are not returned
    // as rows.
    run_captured(environment + std::string(VIEWGALLERY_PATH) + " --entries --computer " + args, printed);
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(*printed);
    for (std::string row; std::getline(lines, row);) {
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            const size_t tab = row.find('\t', at);
            fields.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        // The test mounter's requests share the output.
        if (fields.size() == 5) rows.push_back(fields);
    }
    return rows;
}

TEST(FileBrowserDrives, ARemovableFatStickAsMtoolsListsIt) {
    if (!wipertest::LoopDevice::unavailable_reason().empty())
        GTEST_SKIP() << wipertest::LoopDevice::unavailable_reason();
    if (!wipertest::have_program("mkfs.fat") || !wipertest::have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mtools is missing";
    TempDir tmp;
    // 16 << 20 is 16777216 bytes, 16 MiB. The image lies in the temporary folder, which is
    // declared first and so outlives the loop device.
    wipertest::LoopDevice loop(tmp.file("stick.img"), 16 << 20);
    ASSERT_TRUE(loop.ok());
    const std::string q = shell_quote(loop.device());
    std::string out;
    ASSERT_EQ(run_captured("mkfs.fat -n STICK " + q + " >/dev/null", &out), 0) << out;
    touch(tmp.file("a.txt"));
    // The folder and files are written with mtools, straight to the device and without a mount.
    // The listing below is thus compared with contents that the tested code had no part in making.
    ASSERT_EQ(run_captured("mmd -i " + q + " ::DIR ::.HIDE && mcopy -i " + q + " " + shell_quote(tmp.file("a.txt")) +
                               " ::README.TXT && mcopy -i " + q + " " + shell_quote(tmp.file("a.txt")) + " ::NOEXT",
                           &out),
              0)
        << out;
    std::string printed;
    const auto drives = ComputerEntries("--removable " + q, &printed);
    ASSERT_EQ(drives.size(), 1u) << printed;
    EXPECT_EQ(drives[0], (std::vector<std::string>{"9", "A:", "Removable disk (A:)", "Removable disk", "vs"}));

    // The shell gets 'A:\' in single quotes, where a backslash stands for itself.
    const auto entries = ComputerEntries("--removable " + q + " --open 'A:\\'", &printed);
    std::string listing;
    ASSERT_EQ(run_captured("mdir -b -i " + q + " ::", &listing), 0);
    std::set<std::string> expected, listed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // mdir prints "::/README.TXT" for a file and "::/DIR/" for a folder. Cutting after the
        // first slash leaves "README.TXT" and "DIR/", and the next line takes off the slash at the
        // end. A line without a slash is kept whole, because npos plus one is zero.
        std::string name = line.substr(line.find('/') + 1);
        if (!name.empty() && name.back() == '/') name.pop_back();
        expected.insert(name);
    }
    std::map<std::string, std::string> types;
    for (const auto& row : entries) {
        ASSERT_EQ(row.size(), 5u) << printed;
        listed.insert(row[1]);
        types[row[1]] = row[0] + " " + row[3];
    }
    EXPECT_EQ(listed, expected) << printed;
    EXPECT_EQ(types["DIR"], "7 Folder");
    EXPECT_EQ(types["README.TXT"], "0 TXT file");
    EXPECT_EQ(types["NOEXT"], "0 File");
}

// A disk image named in WIPER_DISKS with a labelled FAT partition: the
// disk-access layer's volume gets C: and shows as its label.
TEST(FileBrowserDrives, ALabelledDiskVolumeShowsItsLabelAndLetter) {
    if (!wipertest::have_program("sfdisk") || !wipertest::have_program("mkfs.fat"))
        GTEST_SKIP() << "sfdisk or mkfs.fat is missing";
    TempDir tmp;
    const std::string q = shell_quote(tmp.file("disk.img"));
    std::string out;
    // The partition starts at sector 2048, which is 1 MiB into the image. The size given to
    // mkfs.fat is in blocks of 1024 bytes: 40 MiB are 40960 blocks, less 1024 for the first MiB
    // gives 39936, so the file system fills the partition exactly.
    ASSERT_EQ(run_captured("truncate -s 40M " + q + " && printf 'label: dos\\n2048,,c\\n' | sfdisk -q " + q +
                               " && mkfs.fat -n 'OFFICE PC' --offset=2048 " + q + " 39936 >/dev/null",
                           &out),
              0)
        << out;
    std::string printed;
    const auto drives = ComputerEntries("--disks", &printed, "WIPER_DISKS=" + q + " ");
    ASSERT_EQ(drives.size(), 1u) << printed;
    // The label takes the place of the kind in the shown name, while the type text stays "Local
    // disk".
    EXPECT_EQ(drives[0], (std::vector<std::string>{"10", "C:", "OFFICE PC (C:)", "Local disk", "vs"})) << printed;
}

TEST(FileBrowserDrives, ACdFromAnIsoImage) {
    if (getuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "needs root and /dev/fuse";
    if (!wipertest::have_program("fuseiso") || !wipertest::have_program("genisoimage"))
        GTEST_SKIP() << "fuseiso or genisoimage is missing";
    TempDir tmp;
    std::string out;
    ASSERT_EQ(run_captured("mkdir -p " + shell_quote(tmp.file("disc/SUB")) + " " + shell_quote(tmp.file("mnt")) + " " +
                               shell_quote(tmp.file("cdroms")),
                           &out),
              0);
    touch(tmp.file("disc/SUB/F.TXT"));
    ASSERT_EQ(run_captured("genisoimage -quiet -J -R -V DISC -o " + shell_quote(tmp.file("disc.iso")) + " " +
                               shell_quote(tmp.file("disc")),
                           &out),
              0)
        << out;
    // The link in the folder of CD drives stands for a drive, and the image it leads to is the
    // disc in it.
    ASSERT_EQ(::symlink(tmp.file("disc.iso").c_str(), tmp.file("cdroms/cd0").c_str()), 0);
    const std::string args = "--fuse-mounts --cdrom-dir " + shell_quote(tmp.file("cdroms")) + " --mount-base " +
                             shell_quote(tmp.file("mnt"));
    std::string printed;
    const auto drives = ComputerEntries(args, &printed);
    ASSERT_EQ(drives.size(), 1u) << printed;
    EXPECT_EQ(drives[0], (std::vector<std::string>{"12", "C:", "CD drive (C:)", "CD drive", "vs"}));
    const auto entries = ComputerEntries(args + " --open 'C:\\SUB\\'", &printed);
    // SUB holds the one file, so a single row also shows that the path was followed into the
    // folder and that the root of the disc was not listed instead.
    ASSERT_EQ(entries.size(), 1u) << printed;
    EXPECT_EQ(entries[0][1], "F.TXT");
}

// A type an application registers comes before the built-in ones that
// match every name: a matching file gets its icon and preview; other files
// and folders keep theirs.
TEST_F(FileBrowserTest, ARegisteredFileTypeComesFirst) {
    TempDir dir;
    touch(dir.file("wipe.ini"));
    touch(dir.file("notes.txt"));
    touch(dir.file("run.exe"));
    ASSERT_EQ(::mkdir(dir.file("sub.ini").c_str(), 0755), 0);
    BrowserRef browser = Browse(dir.path());
    FXQFileBrowser::fileType algorithms;
    // Only the pattern is set. The table expects APPLIES_FILES for the match, so a new type covers
    // files alone unless it is told otherwise.
    algorithms.pattern = FXWString(u"*.ini");
    browser->addFileType(algorithms);
    // The last row is the one to watch: sub.ini matches *.ini by name, but it is a folder, so it
    // keeps the built-in type for folders and drives.
    const struct {
        const char16_t* name;
        const char16_t* pattern;
        uint32_t appliesTo;
    } table[] = {{u"wipe.ini", u"*.ini", FXQFileBrowser::APPLIES_FILES},
                 {u"notes.txt", u"*", FXQFileBrowser::APPLIES_FILES},
                 {u"run.exe", u"*", FXQFileBrowser::APPLIES_FILES},
                 {u"sub.ini", u"*", FXQFileBrowser::APPLIES_FOLDERS | FXQFileBrowser::APPLIES_DRIVES}};
    for (const auto& row : table) {
        SCOPED_TRACE(U8(FXWString(row.name)));
        FXQFileBrowserItem item(folder_.get(), row.name, false);
        std::unique_ptr<FXQFileBrowser::fileType> type = browser->findFileType(&item);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(U8(type->pattern), U8(FXWString(row.pattern)));
        EXPECT_EQ(type->appliesTo, row.appliesTo);
    }
}

TEST_F(FileBrowserTest, IconSlotsByKind) {
    // Several kinds share a slot: 8 and 9 have 14, 12 and 13 have 20, 15 and 16 have 24. The kinds
    // -1, 6, 17 and 22 get slot 0. From kind 7 to 16 the big picture has the slot after the small
    // one, and elsewhere the same slot serves both.
    const struct {
        int32_t kind;
        int32_t small;
        int32_t big;
    } table[] = {{-1, 0, 0},  {0, 4, 4},   {1, 9, 9},   {2, 10, 10}, {3, 11, 11}, {4, 12, 12}, {5, 13, 13},
                 {6, 0, 0},   {7, 6, 7},   {8, 14, 15}, {9, 14, 15}, {10, 16, 17}, {11, 18, 19}, {12, 20, 21},
                 {13, 20, 21}, {14, 22, 23}, {15, 24, 25}, {16, 24, 25}, {17, 0, 0}, {18, 1, 1},  {19, 2, 2},
                 {20, 3, 3},  {21, 8, 8},  {22, 0, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(FXQFileBrowser::iconSlotForKind(row.kind), row.small) << row.kind;
        const bool has_big = row.kind >= 7 && row.kind <= 16;
        EXPECT_EQ(has_big ? row.small + 1 : row.small, row.big) << row.kind;
    }
}

TEST(FileBrowserHistory, TwentyKeptAndAnyNameComesBack) {
    TempDir dir;
    // This test has no fixture, so it saves the clock and the event wait itself and puts them back
    // at the end.
    FXClock previous_clock = fxsetclock(nullptr);
    FXEventWait previous_wait = fxseteventwait(nullptr);
    // The bytes are the UTF-8 form of a Cyrillic folder name. In the other path U+F8FF is U+F880
    // plus 0x7F, which stands for the byte 0x80 + 0x7F = 0xFF.
    const std::string cyrillic = "/tmp/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82/file.ini";
    // An undecodable byte travels as U+F880 plus its offset above 0x80.
    const std::u16string undecodable = u"/tmp/bad\xF8FF" u"name";
    {
        appframetest::SettingsApp app(dir.file("test.ini"));
        appframetest::StartOnScreen(app, 320, 200);
        {
            BrowserRef browser(FXQFileBrowser::create(nullptr, &app, nullptr, 0));
            browser->setHistorySection(FXWString(u"AlgorithmFiles"));
            // The newest entry is at the front. After /p/0 to /p/24, adding /p/3 again moves it to
            // the front instead of repeating it, so the size stays 25.
            for (int i = 0; i < 25; ++i) browser->addToHistory(FXWString::fromUTF8("/p/" + std::to_string(i)));
            browser->addToHistory(FXWString::fromUTF8("/p/3"));
            EXPECT_EQ(browser->getHistory().size(), 25u);
            EXPECT_EQ(U8(browser->getHistory().front()), "/p/3");
            browser->saveHistory();
            FXRegistry* registry = app.getRegistry();
            // The limit of 20 applies when saving, not in memory: the keys run from 0 to 19.
            EXPECT_TRUE(registry->existingEntry(FXWString(u"AlgorithmFiles"), FXWString(u"19")));
            EXPECT_FALSE(registry->existingEntry(FXWString(u"AlgorithmFiles"), FXWString(u"20")));

            BrowserRef other(FXQFileBrowser::create(nullptr, &app, nullptr, 0));
            other->setHistorySection(FXWString(u"AlgorithmFiles"));
            other->loadHistory();
            ASSERT_EQ(other->getHistory().size(), 20u);
            EXPECT_EQ(U8(other->getHistory().front()), "/p/3");
            // /p/3 takes the first of the 20 places, and the other 19 go to /p/24 down to /p/6.
            // The entries /p/5 and older are not saved.
            EXPECT_EQ(U8(other->getHistory().back()), "/p/6");

            // Keys 0, 1 and 3: reading stops at the gap.
            registry->deleteSection(FXWString(u"Gaps"));
            // The keys are written directly, since saving a history numbers them without a gap.
            registry->writeStringEntry(FXWString(u"Gaps"), FXWString(u"0"), u"/a");
            registry->writeStringEntry(FXWString(u"Gaps"), FXWString(u"1"), u"/b");
            registry->writeStringEntry(FXWString(u"Gaps"), FXWString(u"3"), u"/d");
            BrowserRef gaps(FXQFileBrowser::create(nullptr, &app, nullptr, 0));
            gaps->setHistorySection(FXWString(u"Gaps"));
            gaps->loadHistory();
            EXPECT_EQ(gaps->getHistory().size(), 2u);

            browser->setHistorySection(FXWString(u"Names"));
            // Added first and so second in the list, behind the Cyrillic path. The 25 older paths
            // are still in this browser's history and follow them, which is why the check after
            // loading asks for at least two entries.
            browser->addToHistory(FXWString(undecodable.c_str()));
            browser->addToHistory(FXWString::fromUTF8(cyrillic));
            browser->saveHistory();
        }
        // The inner block has released all the browsers by now, so none outlives the application
        // they were made with.
        app.destroy();  // writes the settings file
    }
    {
        // A second application on the same settings file, so what it loads can only have come
        // through that file.
        appframetest::SettingsApp app(dir.file("test.ini"));
        appframetest::StartOnScreen(app, 320, 200);
        {
            BrowserRef browser(FXQFileBrowser::create(nullptr, &app, nullptr, 0));
            browser->setHistorySection(FXWString(u"Names"));
            browser->loadHistory();
            ASSERT_GE(browser->getHistory().size(), 2u);
            EXPECT_EQ(U8(browser->getHistory().front()), cyrillic);
            const FXWString& second = *std::next(browser->getHistory().begin());
            EXPECT_EQ(std::u16string(second.getBuffer(), static_cast<size_t>(second.length())), undecodable);
        }
        app.destroy();
    }
    fxsetclock(previous_clock);
    fxseteventwait(previous_wait);
}

}  // namespace

}  // namespace file_browser_test
