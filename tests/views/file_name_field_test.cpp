// The file-name field over real folders: typed names become the browser's
// items through lookups on workers, completions are collected from the
// folder, and a lookup held at a gate shows the fallback and that a
// destroyed field hears nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/event.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "views/file_browser.h"
#include "views/file_name_field.h"
#include "views_fixture.h"
#include "widgets/text_field.h"

namespace file_name_field_test {

using wipertest::TempDir;

// Holds lookups of names containing "held" until opened.
struct FindGate {
    // Guards the flag and both counters below. A test sets held without it only before a field
    // exists that could start a lookup.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    // Both counters only grow. waiting counts arrivals at the gate, so it stays at 1 after that
    // lookup has gone through, and it is raised for an open gate too.
    int waiting = 0;
    int finished = 0;
};

// Folders opened by name or path from this one are wrapped as well, so a lookup inside a subfolder
// passes the same gate.
class GatedDir : public posix_dir {
public:
    // The gate is shared, not borrowed: a wrapped folder that outlives the fixture still has a
    // mutex to lock.
    GatedDir(const std::string& path, std::shared_ptr<FindGate> gate) : posix_dir(path), gate_(std::move(gate)) {}
    i_dir::iterator* find(const char16_t* name) override {
        // Other names leave the counters alone, which lets tests wait for exact values such as
        // waiting == 1.
        const bool gated = std::u16string(name).find(u"held") != std::u16string::npos;
        if (gated) {
            std::unique_lock<std::mutex> hold(gate_->mutex);
            ++gate_->waiting;
            gate_->changed.notify_all();
            // The condition is tested before sleeping, so an open gate lets the lookup straight
            // through. While it sleeps the mutex is free, and the test can take it to clear held.
            gate_->changed.wait(hold, [&] { return !gate_->held; });
        }
        // The first lock ended with its block, so the real lookup runs without the mutex.
        i_dir::iterator* found = posix_dir::find(name);
        if (gated) {
            // Counted before the result is returned: a test woken by finished knows that the
            // lookup is over, not that the caller has used the result or dropped its references.
            std::lock_guard<std::mutex> hold(gate_->mutex);
            ++gate_->finished;
            gate_->changed.notify_all();
        }
        return found;
    }
    using posix_dir::find;
    i_dir* open_dir(const char16_t* name) override { return wrap(posix_dir::open_dir(name)); }
    i_dir* open_path_dir(const char16_t** path) override { return wrap(posix_dir::open_path_dir(path)); }

private:
    // Takes over the folder passed in and returns either that object or a gated one in its place.
    // Null, a folder of another class and one that failed to open come back unchanged, so the
    // caller still sees the failure.
    i_dir* wrap(i_dir* made) {
        auto* plain = dynamic_cast<posix_dir*>(made);
        if (!plain || plain->failed()) return made;
        // The path has to be read before the plain folder is deleted.
        auto* gated = new GatedDir(plain->native_path(), gate_);
        delete made;
        return gated;
    }
    std::shared_ptr<FindGate> gate_;
};

std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Two clocks are at work here. The field's delays run on the fixed clock, which moves only when a
// test calls Advance, while the workers run in real time and are awaited with RunUntil. A test
// therefore calls Make, then Type, then Advance by the delay, then RunUntil.
class FileNameFieldTest : public viewstest::ShellFixture {
protected:
    void TearDown() override {
        {
            // The gate opens first, for a test that stopped early with a lookup held: that worker
            // would keep its reference to the browser, and the wait below would run its full
            // twenty seconds.
            std::lock_guard<std::mutex> hold(gate->mutex);
            gate->held = false;
            gate->changed.notify_all();
        }
        delete field;
        field = nullptr;
        // Workers still running hold the browser: its last release must not
        // outlive the application it reports to.
        if (browser) {
            // The one reference left is the fixture's own, given back by the Release that follows.
            EXPECT_TRUE(RunUntil([&] { return browser->RefCount() == 1; }));
            browser->Release();
        }
        browser = nullptr;
        ShellFixture::TearDown();
    }
    void Make(uint32_t options, const char* filters = nullptr) {
        folder = std::make_unique<GatedDir>(tmp.path(), gate);
        browser = FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0);
        browser->openFolder(folder.get(), false);
        // Filters go in before the field is created. With null the browser gets none, and typed
        // names are looked up with no extension added by the test's setup.
        if (filters) browser->addFilters(FXWString::fromUTF8(filters));
        field = new FXQFileNameField(shell, browser, options, 0, 0, 300, 24);
        Show();
        shell->setFocus();
        // The focus message is sent by hand before the inner text field takes the focus, so each
        // test starts with a field ready for typing.
        shell->dispatchMessage(shell, fxsel(SEL_FOCUSIN, 0), nullptr);
        field->getTextField()->setFocus();
        Settle();
    }
    // One keystroke's worth: the text changes and the field hears it.
    void Type(const std::string& text) {
        FXWString typed = FXWString::fromUTF8(text);
        field->getTextField()->setText(typed);
        // The message carries a pointer into the buffer of typed, which therefore has to live
        // until the dispatch returns.
        field->dispatchMessage(field->getTextField(), fxsel(SEL_CHANGED, FXComboBox::ID_TEXT),
                               const_cast<char16_t*>(typed.getTerminatedBuffer()));
    }
    // Moves the fixed clock and steps the loop a few times, so that due timers run along with what
    // they set off. It does not wait for workers.
    void Advance(int64_t milliseconds) {
        appframetest::FixedClock::now += milliseconds;
        for (int i = 0; i < 4; ++i) app->stepEvent();
    }
    // Steps the loop, letting the GUI lock go between rounds so that the
    // workers' GUI-context calls get in.
    bool RunUntil(const std::function<bool()>& done) {
        // Measured in real time, because the fixed clock stands still here. The limit only matters
        // when a test fails.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            app->stepEvent();
            DeliverChores();
            // The condition is tested with the GUI lock held, so it may read the field and the
            // browser. At least one round of events and chores runs even if it was true from the
            // start.
            if (done()) return true;
            GrUnlock(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Taken back before the next round, so the caller holds the lock again on return,
            // after a timeout too.
            GrLock();
        }
        return false;
    }
    bool Idle() {
        // A field that is no longer pending may still have messages queued for it, so the three
        // kinds that lookups and completion use must be gone as well.
        return !field->isPending() && app->queuedChores(field, FXQFileNameField::ID_FIND_DONE) == 0 &&
               app->queuedChores(field, FXQFileNameField::ID_COMPLETION_STEP) == 0 &&
               app->queuedChores(field, FXQFileNameField::ID_COMPLETE) == 0;
    }
    std::string CurrentName() {
        const FXQFileBrowserItem* current = browser->getCurrentFileItem();
        // No current item gives an empty string, so a comparison fails instead of reading through
        // null.
        return current ? Utf8(current->getName()) : std::string();
    }
    std::vector<std::string> ListItems() {
        std::vector<std::string> items;
        for (int32_t i = 0; i < field->getNumItems(); ++i) items.push_back(Utf8(field->getItemText(i)));
        return items;
    }

    // Declared first and so destroyed last, after the folder object that points into it.
    TempDir tmp;
    std::shared_ptr<FindGate> gate = std::make_shared<FindGate>();
    // Lives until the fixture is destroyed, which is after TearDown has released the browser made
    // from it.
    std::unique_ptr<GatedDir> folder;
    FXQFileBrowser* browser = nullptr;
    FXQFileNameField* field = nullptr;
};

TEST_F(FileNameFieldTest, FolderWithSeparatorOpensByName) {
    ASSERT_EQ(::mkdir(tmp.file("sub").c_str(), 0755), 0);
    std::ofstream(tmp.file("sub/inner.txt")) << "x";
    Make(0);
    Type("sub/");
    // Typing only starts the delay; the lookup waits until the clock has moved by kFindDelay.
    EXPECT_TRUE(field->isPending());
    Advance(FXQFileNameField::kFindDelay);
    ASSERT_TRUE(RunUntil([&] { return !field->isPending(); }));
    const auto* opened = dynamic_cast<const FXQFileBrowserItem*>(browser->getOpenedItem());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Utf8(opened->getName()), "sub");
    // A search from the back limited to position 0 can match only at the start, so this asks
    // whether the path begins with the folder's, whatever follows it.
    EXPECT_EQ(Utf8(opened->getPath()).rfind(tmp.file("sub"), 0), 0u);
    const FXQFileBrowserItem* current = browser->getCurrentFileItem();
    ASSERT_NE(current, nullptr);
    // The typed folder is both the opened item and the current one.
    EXPECT_TRUE(current->equals(opened));
    EXPECT_TRUE(current->getFlags() & FXQFileBrowserItem::FLAG_OPENED_BY_NAME);
    EXPECT_TRUE(browser->typedItemEquals(current));
    // The field keeps what was typed.
    EXPECT_EQ(Utf8(field->getText()), "sub/");
}

TEST_F(FileNameFieldTest, FileNamesTakeTheFiltersExtension) {
    std::ofstream(tmp.file("notes.txt")) << "x";
    // Both notes and notes.txt exist, so the item found tells which name was looked up.
    std::ofstream(tmp.file("notes")) << "x";
    ASSERT_EQ(::mkdir(tmp.file("sub").c_str(), 0755), 0);
    std::ofstream(tmp.file("sub/deep.txt")) << "x";
    Make(0, "Texts (*.txt)\nAll files (*)");
    struct Case {
        const char* typed;
        const char* current;
        bool exists;
    };
    // With the first filter current, a name without an extension gets .txt: draft becomes
    // draft.txt and is made an item although no such file exists. a.b keeps its own extension, and
    // in sub/deep only the last part is extended.
    const Case cases[] = {
        {"notes", "notes.txt", true},
        {"draft", "draft.txt", false},
        {"notes.txt", "notes.txt", true},
        {"a.b", "a.b", false},
        {"sub/deep", "deep.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        Advance(FXQFileNameField::kFindDelay);
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        EXPECT_EQ(CurrentName(), c.current);
        ASSERT_NE(browser->getCurrentFileItem(), nullptr);
        EXPECT_EQ(browser->getCurrentFileItem()->exists(), c.exists);
        // Holds for missing files too: the item made from the text counts as the typed one whether
        // or not it exists.
        EXPECT_TRUE(browser->typedItemEquals(browser->getCurrentItem()));
    }
    // Without a default extension the name stands as typed.
    browser->setCurrentFilter(1);
    Type("notes");
    Advance(FXQFileNameField::kFindDelay);
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(CurrentName(), "notes");
}

TEST_F(FileNameFieldTest, CompletionListsUpToFourteen) {
    // many0 to many14 are fifteen matches, one more than the list takes, so typing "many" shows no
    // list at all.
    for (int i = 0; i < 15; ++i) std::ofstream(tmp.file("many" + std::to_string(i))) << "x";
    // Created out of order and in mixed case, to show that matching ignores case while sorting
    // does not: Abc3 matches "ab" and comes before abc1.
    for (const char* name : {"abc2", "Abc3", "abc1", "solo.txt"}) std::ofstream(tmp.file(name)) << "x";
    ASSERT_EQ(::mkdir(tmp.file("abd").c_str(), 0755), 0);
    Make(FILENAMEFIELD_COMPLETION);
    browser->addToHistory(FXWString(u"/zz/old.txt"));
    browser->addToHistory(FXWString(u"/yy/new.txt"));
    // Created with the history in the list: it was empty then.
    EXPECT_EQ(field->getListMode(), FXQFileNameField::LIST_HISTORY);

    struct Case {
        const char* typed;
        std::vector<std::string> list;  // empty: no list shown
    };
    // "ab" finds three files and the folder abd, which is listed with a separator at its end.
    // SOLO.TXT already is its only match apart from case, so nothing is offered, while "solo"
    // still lists that one file. "/zz" is answered from the history.
    const Case cases[] = {
        {"many", {}},
        {"ab", {"Abc3", "abc1", "abc2", "abd/"}},
        {"abc", {"Abc3", "abc1", "abc2"}},
        {"SOLO.TXT", {}},
        {"solo", {"solo.txt"}},
        {"/zz", {"/zz/old.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        const int32_t end = FXWString::fromUTF8(c.typed).length();
        // Put at the end as real typing would leave it, which gives the cursor check below a known
        // position.
        field->getTextField()->setCursorPos(end);
        Advance(FXQFileNameField::kFindDelay);
        // Idle does not ask whether names are still being collected, so that is asked separately.
        ASSERT_TRUE(RunUntil([&] { return Idle() && !field->isCompleting(); }));
        // Filling the list leaves the cursor where the typing left it.
        EXPECT_EQ(field->getTextField()->getCursorPos(), end);
        if (c.list.empty()) {
            EXPECT_FALSE(field->isPaneShown());
        } else {
            EXPECT_TRUE(field->isPaneShown());
            EXPECT_EQ(ListItems(), c.list);
            EXPECT_EQ(field->getNumVisible(), static_cast<int32_t>(c.list.size()));
            EXPECT_EQ(field->getListMode(), FXQFileNameField::LIST_COMPLETIONS);
        }
        EXPECT_EQ(Utf8(field->getText()), c.typed);
    }

    // Return brings the history back; leaving the field closes the list.
    field->dispatchMessage(field, fxsel(SEL_COMMAND, 0), nullptr);
    EXPECT_EQ(field->getListMode(), FXQFileNameField::LIST_HISTORY);
    // The newest entry comes first, the reverse of the order in which the two were added.
    EXPECT_EQ(ListItems(), (std::vector<std::string>{"/yy/new.txt", "/zz/old.txt"}));
    EXPECT_EQ(Utf8(field->getText()), "/zz");
    field->dispatchMessage(field, fxsel(SEL_FOCUSOUT, 0), nullptr);
    EXPECT_FALSE(field->isPaneShown());
}

TEST_F(FileNameFieldTest, ImmediateRefreshFinishesThePendingLookup) {
    std::ofstream(tmp.file("report.txt")) << "x";
    Make(0);
    Type("report.txt");
    EXPECT_TRUE(field->isPending());
    // The clock has not moved and the loop is not stepped afterwards, so the result must be in
    // place when this call returns.
    field->refresh(BROWSER_IMMEDIATE);
    EXPECT_FALSE(field->isPending());
    EXPECT_EQ(CurrentName(), "report.txt");
    EXPECT_TRUE(browser->getCurrentFileItem()->exists());
    EXPECT_TRUE(browser->typedItemEquals(browser->getCurrentItem()));
    // The timer that was due goes with it: nothing else is selected later.
    Advance(FXQFileNameField::kFallbackDelay);
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(CurrentName(), "report.txt");
}

TEST_F(FileNameFieldTest, FastTypingEndsOnTheLastText) {
    Make(0);
    for (int i = 0; i < 100; ++i) {
        Type("f" + std::to_string(i));
        Advance(9);
        // Delivering between keystrokes gives answers to earlier texts the chance to arrive while
        // a newer text stands in the field.
        DeliverChores();
    }
    Advance(FXQFileNameField::kFindDelay);
    ASSERT_TRUE(RunUntil([&] { return Idle() && !field->isPending(); }));
    // Passes the fallback delay as well: a timer left over from an earlier text would now replace
    // f99.
    Advance(FXQFileNameField::kFallbackDelay);
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(CurrentName(), "f99");
    EXPECT_TRUE(browser->typedItemEquals(browser->getCurrentItem()));
}

// A lookup that does not answer: after a second the typed text itself is
// the typed item; then the field goes while the worker still waits.
TEST_F(FileNameFieldTest, HeldLookupFallsBackAndDeliversNothingAfterDestruction) {
    // Closed before the field exists, so the lookup cannot slip through.
    gate->held = true;
    Make(0);
    Type("held.dat");
    Advance(FXQFileNameField::kFindDelay);
    {
        std::unique_lock<std::mutex> hold(gate->mutex);
        // Proves that a worker is inside find before the clock moves on; otherwise the fallback
        // might be tested with no lookup under way.
        ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(20), [&] { return gate->waiting == 1; }));
    }
    EXPECT_TRUE(field->isFinding());
    Advance(FXQFileNameField::kFallbackDelay);
    // The fallback ends the pending state although the worker is still at the gate.
    EXPECT_FALSE(field->isPending());
    EXPECT_EQ(CurrentName(), "held.dat");
    EXPECT_FALSE(browser->getCurrentFileItem()->exists());
    EXPECT_TRUE(browser->typedItemEquals(browser->getCurrentItem()));

    delete field;
    // Cleared so that TearDown does not delete the field a second time.
    field = nullptr;
    {
        std::lock_guard<std::mutex> hold(gate->mutex);
        gate->held = false;
        gate->changed.notify_all();
    }
    {
        std::unique_lock<std::mutex> hold(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(20), [&] { return gate->finished == 1; }));
    }
    // The worker lets its reference to the browser go last.
    ASSERT_TRUE(RunUntil([&] { return browser->RefCount() == 1; }));
    // Counts the whole queue, without naming a receiver, so a message left for the deleted field
    // would show here.
    EXPECT_EQ(app->queuedChores(), 0u);
}

// The held lookup keeps the browser's last reference while the field and
// the whole application go: its release afterwards deletes the browser on
// the worker without a word to the application.
TEST_F(FileNameFieldTest, AHeldLookupLetsTheBrowserGoAfterTheApplication) {
    gate->held = true;
    Make(0);
    Type("held.dat");
    Advance(FXQFileNameField::kFindDelay);
    {
        std::unique_lock<std::mutex> hold(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(20), [&] { return gate->waiting == 1; }));
    }
    // Taken while the browser still lives, and compared as a difference, so browsers left from
    // elsewhere do not disturb the result.
    const size_t live = FXQBrowser::liveBrowsers();
    // The fixture's reference goes first, then the field, the window and the application, which
    // leaves the worker with the last one. The cleared pointers make TearDown skip the browser and
    // the field.
    browser->Release();
    browser = nullptr;
    delete field;
    field = nullptr;
    delete shell;
    shell = nullptr;
    app.reset();
    {
        std::unique_lock<std::mutex> hold(gate->mutex);
        gate->held = false;
        gate->changed.notify_all();
        // The same lock is kept from opening the gate to this wait, which releases it; only then
        // can the worker go on.
        ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(20), [&] { return gate->finished == 1; }));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // There is no event loop left to step, so this polls. The count falls only some time after
    // finished was raised, once the worker drops its reference.
    while (FXQBrowser::liveBrowsers() != live - 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(FXQBrowser::liveBrowsers(), live - 1);
}

}  // namespace file_name_field_test
