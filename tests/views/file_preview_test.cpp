// The file browser's previews over real folders: the window chosen by file
// type, the default preview's texts, and the volume's space counted on a
// worker (compared with df on a tmpfs of the test's own), with workers
// held at a gate so that only the last folder's space may show.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"
#include "runtime/size_format.h"
#include "temp_dir.h"
#include "views/file_browser.h"
#include "views/file_preview.h"
#include "views_fixture.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"

namespace file_preview_test {

using wipertest::TempDir;

// Holds space queries of the named folders until opened; reports made-up
// sizes for the folders it knows and no space for "nospace".
struct Gate {
    // Guards the maps and the counter. Tests fill the maps without it only before Browse, when no
    // worker can be asking yet.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, bool> held;            // folder name -> waits
    std::map<std::string, uint64_t> sizes;       // folder name -> total
    // Runs on through a whole test and is never reset, so tests wait for totals: 1, then 3, then
    // 4.
    int finished = 0;

    void open(const std::string& name) {
        std::lock_guard<std::mutex> hold(mutex);
        held[name] = false;
        // Wakes every waiting query, but each checks its own folder again, so the others go back
        // to sleep.
        changed.notify_all();
    }
    void openAll() {
        std::lock_guard<std::mutex> hold(mutex);
        for (auto& entry : held) entry.second = false;
        changed.notify_all();
    }
    bool waitFinished(int count) {
        // Waits for at least the count, so a further query that finishes early does no harm. False
        // means that twenty seconds went by.
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::seconds(20), [&] { return finished >= count; });
    }
};

// All three ways of opening a subfolder used here are wrapped, so the folder a worker asks for its
// space is a gated one too.
class GatedFolder : public posix_dir {
public:
    GatedFolder(const std::string& path, std::shared_ptr<Gate> gate) : posix_dir(path), gate_(std::move(gate)) {}
    i_dir* open_dir(const char16_t* name) override { return wrap(posix_dir::open_dir(name)); }
    i_dir* open_dir(i_dir::iterator* entry) override { return wrap(posix_dir::open_dir(entry)); }
    i_dir* open_dir(const i_dir::identifier* id) override { return wrap(posix_dir::open_dir(id)); }
    void get_space(uint64_t& total, uint64_t& free, uint64_t& available) override {
        // The last part of the path: a folder ending in /d1 is looked up as "d1". Without a slash,
        // rfind gives npos, adding 1 wraps to 0, and the whole path is the name.
        const std::string name = native_path().substr(native_path().rfind('/') + 1);
        std::unique_lock<std::mutex> hold(gate_->mutex);
        // A name not in the map is inserted as false and passes at once. Because this lookup can
        // write, it needs the lock, which the wait holds whenever it tests the condition.
        gate_->changed.wait(hold, [&] { return !gate_->held[name]; });
        if (name == "nospace") {
            total = free = available = 0;
            set_error(fe_not_supported);
        } else if (gate_->sizes.count(name)) {
            total = gate_->sizes[name];
            // Half of the total, so a size of 4096 reports 2048 available.
            free = available = total / 2;
            clear_error();
        } else {
            // The real query runs without the lock, so a slow volume does not hold up other
            // folders. It is taken again for the counter below.
            hold.unlock();
            posix_dir::get_space(total, free, available);
            hold.lock();
        }
        // Raised before the worker has passed its result on, so a test that needs the result must
        // also wait for the queued message.
        ++gate_->finished;
        gate_->changed.notify_all();
    }

private:
    // Owns what it is given: the plain folder is replaced by a gated one on the same path and
    // deleted, while null, a failed folder or one of another class is handed back as it is.
    i_dir* wrap(i_dir* made) {
        auto* plain = dynamic_cast<posix_dir*>(made);
        if (!plain || plain->failed()) return made;
        auto* gated = new GatedFolder(plain->native_path(), gate_);
        delete made;
        return gated;
    }
    std::shared_ptr<Gate> gate_;
};

struct BrowserRef {
    // Takes over the reference that create returned and adds none of its own; the destructor gives
    // it back.
    explicit BrowserRef(FXQFileBrowser* made) : browser(made) {}
    ~BrowserRef() {
        if (browser) browser->Release();
    }
    FXQFileBrowser* operator->() const { return browser; }
    FXQFileBrowser* get() const { return browser; }
    FXQFileBrowser* browser;
};

// Builds the expected line with the available size first and the total second. The unit is chosen
// for each size by itself, so the two may differ.
std::string SpaceText(uint64_t available, uint64_t total) {
    auto size = [](uint64_t bytes) {
        const double value = static_cast<double>(bytes);
        return Processor::format_size(value, Processor::size_unit_index(value, 0), -1);
    };
    std::string text;
    Processor::format_message_text(568, size(available), size(total)).toUTF8String(text);
    return text;
}

class FilePreviewTest : public viewstest::ShellFixture {
protected:
    void TearDown() override {
        // Opened first so that no worker stays blocked. The windows then go before the browser
        // they use, and the folder object stays until the fixture is destroyed.
        gate->openAll();
        delete holder;
        holder = nullptr;
        browser.reset();
        ShellFixture::TearDown();
    }
    void Browse(const std::string& path) {
        folder = std::make_unique<GatedFolder>(path, gate);
        browser = std::make_unique<BrowserRef>(FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0));
        (*browser)->openFolder(folder.get(), false);
        holder = new FXHorizontalFrame(shell, 0, 0, 0, 300, 400);
        panel = new FXQFilePreviewPanel(holder, browser->get(), 0, 0, 0, 300, 400);
        Show();
    }
    // Makes the name current and lets the panel's delay pass.
    void Select(const char16_t* name) {
        // A failed check here leaves only this helper, not the test that called it.
        ASSERT_NE((*browser)->setCurrentPath(FXWString(name), false), nullptr);
        panel->refresh(BROWSER_CURRENT_CHANGED);
        // The refresh starts the delay, so the clock may move only after it; one step of the loop
        // then runs the timer.
        appframetest::FixedClock::now += FXQFilePreviewPanel::kShowDelay;
        app->stepEvent();
    }
    // Null while the preview is that of a plain file, which the tests use to tell the two kinds
    // apart.
    FXQFileDirPreview* DirPreview() { return dynamic_cast<FXQFileDirPreview*>(panel->getPreview()); }
    // Delivers chores until the space line shows (real time, bounded).
    bool WaitForSpace() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            DeliverChores();
            // A line still showing from an earlier folder would satisfy this at once, so a test
            // that expects a new one must start with the label hidden.
            if (DirPreview() && DirPreview()->spaceLabel->shown()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::string Text(FXLabel* label) {
        std::string text;
        label->getText().toUTF8String(text);
        return text;
    }
    // Needs a preview to be showing. It serves folders too, whose preview has the same name label.
    std::string NameText() { return Text(static_cast<FXQFileDefaultPreview*>(panel->getPreview())->nameLabel); }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<GatedFolder> folder;
    std::unique_ptr<BrowserRef> browser;
    FXWindow* holder = nullptr;
    FXQFilePreviewPanel* panel = nullptr;
};

TEST_F(FilePreviewTest, WindowFollowsTheFileType) {
    TempDir tmp;
    std::ofstream(tmp.file("a.txt")) << "a";
    std::ofstream(tmp.file("b.txt")) << "b";
    ASSERT_EQ(::mkdir(tmp.file("sub").c_str(), 0755), 0);
    gate->sizes["sub"] = 4096;
    Browse(tmp.path());
    EXPECT_EQ(panel->getDefaultWidth(), 300);
    EXPECT_EQ(panel->getDefaultHeight(), 400);

    Select(u"a.txt");
    // Kept to check later that a second file of the same type reuses this window.
    FXQPreview* first = panel->getPreview();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DirPreview(), nullptr);
    auto* file = dynamic_cast<FXQFileDefaultPreview*>(first);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(NameText(), "a.txt");
    ASSERT_NE(file->typeLabel, nullptr);
    EXPECT_EQ(file->typeLabel->getText(), (*browser)->getTypeText((*browser)->getCurrentItem()));
    EXPECT_NE(file->nameLabel->getIcon(), nullptr);

    // Nothing shows before the delay has passed.
    ASSERT_NE((*browser)->setCurrentPath(FXWString(u"b.txt"), false), nullptr);
    panel->refresh(BROWSER_CURRENT_CHANGED);
    // Stops one unit short of the delay, so the old name must still stand; the single unit added
    // afterwards brings the new one.
    appframetest::FixedClock::now += FXQFilePreviewPanel::kShowDelay - 1;
    app->stepEvent();
    EXPECT_EQ(NameText(), "a.txt");
    appframetest::FixedClock::now += 1;
    app->stepEvent();
    EXPECT_EQ(panel->getPreview(), first) << "same type, same window";
    EXPECT_EQ(NameText(), "b.txt");

    Select(u"sub");
    ASSERT_NE(DirPreview(), nullptr);
    EXPECT_EQ(NameText(), "sub");
    ASSERT_TRUE(WaitForSpace());
    EXPECT_EQ(Text(DirPreview()->spaceLabel), SpaceText(2048, 4096));
}

// A tmpfs of the test's own, so that df and the preview read one volume
// nothing else writes to.
TEST_F(FilePreviewTest, SpaceEqualsDfAndMissingFileShowsItsFolder) {
    if (getuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempDir tmp;
    const std::string point = tmp.file("vol");
    ASSERT_EQ(::mkdir(point.c_str(), 0755), 0);
    if (::mount("wipertest", point.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no tmpfs here";
    // Takes up part of the volume so that total and available differ, and a line with the two
    // exchanged would fail.
    std::ofstream(point + "/fill.bin") << std::string(300000, 'x');
    ASSERT_EQ(::mkdir((point + "/sub").c_str(), 0755), 0);
    std::string df;
    // -B1 makes df count in bytes, and tail drops its heading line, leaving the total and the
    // available size in the order they are read below.
    ASSERT_EQ(wipertest::run_captured("df -B1 --output=size,avail " + point + " | tail -1", &df), 0);
    uint64_t total = 0, available = 0;
    std::istringstream(df) >> total >> available;
    ASSERT_GT(total, available);
    {
        Browse(point);
        Select(u"sub");
        ASSERT_TRUE(WaitForSpace());
        EXPECT_EQ(Text(DirPreview()->spaceLabel), SpaceText(available, total));

        // A typed name that does not exist: its folder's name and space.
        ASSERT_NE((*browser)->setCurrentPath(FXWString(u"missing.txt"), false), nullptr);
        ASSERT_FALSE((*browser)->getCurrentFileItem()->exists());
        panel->refresh(BROWSER_CURRENT_CHANGED);
        // The label still shows the text for sub, which would end the wait below before the new
        // result arrived.
        DirPreview()->spaceLabel->hide();
        appframetest::FixedClock::now += FXQFilePreviewPanel::kShowDelay;
        app->stepEvent();
        // An item for the browsed folder itself, whose text is what the preview should name in
        // place of the missing file.
        FXQFileBrowserItem vol(folder.get());
        std::string expected;
        (*browser)->getText(&vol).toUTF8String(expected);
        EXPECT_EQ(NameText(), expected);
        ASSERT_TRUE(WaitForSpace());
        EXPECT_EQ(Text(DirPreview()->spaceLabel), SpaceText(available, total));
        // The same order as in TearDown, but done here, and with the folder object too, so that
        // the test has let go of the volume before it is unmounted. TearDown then finds only null
        // pointers.
        gate->openAll();
        delete holder;
        holder = nullptr;
        browser.reset();
        folder.reset();
    }
    ::umount(point.c_str());
}

TEST_F(FilePreviewTest, OnlyTheLastFoldersSpaceShows) {
    TempDir tmp;
    for (const char* name : {"d1", "d2", "d3", "nospace"}) ASSERT_EQ(::mkdir(tmp.file(name).c_str(), 0755), 0);
    // Sizes of quite different magnitude give texts that cannot be mistaken for one another.
    gate->sizes = {{"d1", 1000}, {"d2", 2000000}, {"d3", 3000000000}};
    gate->held = {{"d1", true}, {"d2", true}};
    Browse(tmp.path());

    // d1 finishes while d2 is current: its queued result goes with its task.
    Select(u"d1");
    gate->open("d1");
    ASSERT_TRUE(gate->waitFinished(1));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits without delivering anything: d1's result has to be queued but not yet received when d2
    // is selected.
    while (app->queuedChores(DirPreview(), FXQFileDirPreview::ID_SPACE_DONE) == 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Select(u"d2");
    // Zero also because d2 is still held and cannot have queued a result of its own.
    EXPECT_EQ(app->queuedChores(DirPreview(), FXQFileDirPreview::ID_SPACE_DONE), 0u);
    Select(u"d3");
    ASSERT_TRUE(WaitForSpace());
    EXPECT_EQ(Text(DirPreview()->spaceLabel), SpaceText(1500000000, 3000000000));
    gate->open("d2");
    // The third to finish is d2, after d1 and d3, and by now its folder is no longer current.
    ASSERT_TRUE(gate->waitFinished(3));
    // A result that must not come cannot be waited for, so a short pause gives a late one time to
    // be queued before the chores are delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DeliverChores();
    EXPECT_EQ(Text(DirPreview()->spaceLabel), SpaceText(1500000000, 3000000000));

    // A folder that cannot tell its space hides the line.
    Select(u"nospace");
    ASSERT_TRUE(gate->waitFinished(4));
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for the message and not with WaitForSpace, which reports only a line that shows, while
    // here none should.
    while (app->queuedChores(DirPreview(), FXQFileDirPreview::ID_SPACE_DONE) == 0 &&
           std::chrono::steady_clock::now() < later)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DeliverChores();
    EXPECT_FALSE(DirPreview()->spaceLabel->shown());
}

// Destroying the preview while its worker is held delivers nothing later.
TEST_F(FilePreviewTest, DestroyedPreviewGetsNothing) {
    TempDir tmp;
    ASSERT_EQ(::mkdir(tmp.file("d1").c_str(), 0755), 0);
    gate->held = {{"d1", true}};
    Browse(tmp.path());
    Select(u"d1");
    // Makes sure that a folder preview was there to be destroyed; otherwise the empty queue at the
    // end would prove nothing.
    ASSERT_NE(DirPreview(), nullptr);
    // Takes the panel and its preview along while the worker is still at the gate, which opens
    // only afterwards.
    delete holder;
    holder = nullptr;
    gate->open("d1");
    ASSERT_TRUE(gate->waitFinished(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(app->queuedChores(), 0u);
}

}  // namespace file_preview_test
