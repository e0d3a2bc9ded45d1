// The file list over a real folder: the type column's texts, the order by
// name or the browser's own, and the visible kinds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "views/file_browser.h"
#include "views/file_list.h"
#include "views/icon_item.h"
#include "views_fixture.h"

namespace file_list_test {

using wipertest::TempDir;

// Counts the listings of its folders (and of the folders opened from it).
class CountingDir : public posix_dir {
public:
    // The count is shared, so a folder opened from this one adds to the same number and keeps it
    // alive.
    CountingDir(const std::string& path, std::shared_ptr<int> count) : posix_dir(path), count_(std::move(count)) {}
    i_dir::iterator* iterate() override {
        ++*count_;
        return posix_dir::iterate();
    }
    // The openers are wrapped because the browser may list a folder object it opened itself, and
    // such listings must count too.
    i_dir* open_dir(const char16_t* name) override { return wrap(posix_dir::open_dir(name)); }
    i_dir* open_dir(i_dir::iterator* entry) override { return wrap(posix_dir::open_dir(entry)); }
    i_dir* open_path_dir(const char16_t** path) override { return wrap(posix_dir::open_path_dir(path)); }
    using posix_dir::open_dir;

private:
    // Takes ownership of the folder passed in. A null, a folder of another class or one that
    // failed to open comes back unchanged; otherwise a counting folder on the same path replaces
    // it.
    i_dir* wrap(i_dir* made) {
        auto* plain = dynamic_cast<posix_dir*>(made);
        if (!plain || plain->failed()) return made;
        // The path has to be read before the plain folder is deleted.
        auto* counting = new CountingDir(plain->native_path(), count_);
        delete made;
        return counting;
    }
    std::shared_ptr<int> count_;
};

class FileListTest : public viewstest::ShellFixture {
protected:
    // The list was built on the browser, so it goes first, and both go before the base fixture is
    // torn down. Either may be null if a test stopped before or during Build.
    void TearDown() override {
        delete list;
        list = nullptr;
        if (browser) browser->Release();
        ShellFixture::TearDown();
    }
    // The browser has its folder open before the list is made on it, and the rows are settled on
    // return, so a test can read them at once. Call it once per test, as the raw pointers would be
    // overwritten.
    void Build(const std::string& path, uint32_t options) {
        folder = std::make_unique<CountingDir>(path, listings);
        browser = FXQFileBrowser::create(folder.get(), app.get(), nullptr, 0);
        browser->openFolder(folder.get(), false);
        list = new FXQFileList(shell, browser, options);
        list->setViewStyle(ICONSTYLE_DETAILS);
        list->position(0, 0, 640, 480);
        Show();
        list->refresh(BROWSER_REBUILD);
        Settle();
    }
    // name -> type text, in view order.
    std::vector<std::pair<std::string, std::string>> Rows() {
        std::vector<std::pair<std::string, std::string>> rows;
        for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
            // The cast is not checked, so this relies on the list's elements being icon items.
            auto* item = dynamic_cast<FXQIconItem*>(it.element());
            std::string name, type;
            item->getColumnText(0).toUTF8String(name);
            item->getColumnText(FXQFileList::kTypeColumn).toUTF8String(type);
            rows.emplace_back(name, type);
        }
        return rows;
    }
    // Expected texts are taken from the message catalogue, so the tests do not depend on its
    // wording.
    static std::string Text(int number) {
        std::string text;
        FXWString(Processor::message_text(number)).toUTF8String(text);
        return text;
    }
    static std::string Text(int number, const char16_t* argument) {
        std::string text;
        Processor::format_message_text(number, argument).toUTF8String(text);
        return text;
    }
    std::shared_ptr<int> listings = std::make_shared<int>(0);
    // Owned by the fixture and destroyed after TearDown, so it outlasts the browser's release
    // there.
    std::unique_ptr<posix_dir> folder;
    FXQFileBrowser* browser = nullptr;
    FXQFileList* list = nullptr;
};

// The name column sorts by text, case-blind, folders among the files.
TEST_F(FileListTest, TypeColumnAndOrderByName) {
    TempDir tmp;
    for (const char* name : {"zeta.TXT", "README", "alpha.txt"}) std::ofstream(tmp.file(name)) << "x";
    ASSERT_EQ(::mkdir(tmp.file("middle").c_str(), 0755), 0);
    Build(tmp.path(), 0);
    using Table = std::vector<std::pair<std::string, std::string>>;
    // One text serves for alpha.txt and zeta.TXT, so the type column must show the extension in
    // capitals.
    const std::string txt = Text(553, u"TXT");
    // README between middle and zeta proves the case-blind order; a plain character comparison
    // would put it first.
    EXPECT_EQ(Rows(), (Table{{"alpha.txt", txt}, {"middle", Text(537)}, {"README", Text(564)}, {"zeta.TXT", txt}}));
    // The column is found by its identifier, as its position in the header is a separate number.
    const int32_t index = list->getHeader()->findColumn(FXQFileList::kTypeColumn);
    ASSERT_GE(index, 0);
    const FXQColumn* type = list->getHeader()->getColumn(index);
    EXPECT_EQ(type->key, FXWString(u"TYPE"));
    EXPECT_EQ(type->caption, FXWString(Processor::message_text(529)));
    // Masked, so other flags on the column do not matter but all of kTypeFlags must be set.
    EXPECT_EQ(type->flags & FXQFileList::kTypeFlags, FXQFileList::kTypeFlags);
}

// Unsorted: the browser's order (folders first, then the file layer's).
TEST_F(FileListTest, UnsortedKeepsTheBrowsersOrder) {
    TempDir tmp;
    for (const char* name : {"b", "a", "c"}) std::ofstream(tmp.file(name)) << "x";
    ASSERT_EQ(::mkdir(tmp.file("dir").c_str(), 0755), 0);
    Build(tmp.path(), ICONLIST_NO_SORT);
    // The expected order is read from the browser instead of being written out, as the order in
    // which a file system lists its entries is not fixed.
    std::vector<std::string> expected;
    for (auto child = browser->nextChild(true); child; child = browser->nextChild(false)) {
        std::string name;
        child->getName().toUTF8String(name);
        expected.push_back(name);
    }
    std::vector<std::string> shown;
    for (const auto& row : Rows()) shown.push_back(row.first);
    // Four entries were created; without this check two empty lists would compare equal.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown, expected);
}

TEST_F(FileListTest, VisibleKindsHideFilesAtTheNextRefresh) {
    TempDir tmp;
    std::ofstream(tmp.file("file.txt")) << "x";
    ASSERT_EQ(::mkdir(tmp.file("dir").c_str(), 0755), 0);
    Build(tmp.path(), 0);
    ASSERT_EQ(Rows().size(), 2u);
    // The baseline must be above zero, or a counter that never moved would let the equality below
    // pass.
    const int listed = *listings;
    ASSERT_GT(listed, 0);
    browser->setVisibleKinds(0x100);  // folders only
    Settle();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "dir");
    EXPECT_EQ(*listings, listed) << "hiding kinds lists the folder again";

    // Showing files again needs their entries: the folder is listed anew.
    browser->setVisibleKinds(FXQFileBrowser::kDefaultVisibleKinds);
    // The new kinds reach the rows once pending work has run, so each change is settled before the
    // rows are read.
    Settle();
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_GT(*listings, listed);
}

}  // namespace file_list_test
