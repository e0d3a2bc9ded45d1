// File browser items and their iterator over real folders of the test's
// own: extensions, loading once, equality across folder objects, copies
// that outlive their source, relations, dangling links, and listings that
// never prompt.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "runtime/password_hook.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "views/file_browser_item.h"
#include "views/prompt_guard.h"

namespace file_item_test {

namespace {

using wipertest::TempDir;

// A real folder that counts the look-ups made on it and on every folder
// object opened from it as ".", and asks the credentials hook when it is
// listed, as a share would.
struct Counts {
    // Goes up before the look-up runs, so a find that yields nothing counts too.
    int finds = 0;
    int prompts = 0;
};

// Both find overloads add to one tally, so a look-up by name and one by identifier weigh the same.
// Folders opened under a name other than "." are plain ones and leave the counts alone.
class CountingDir : public posix_dir {
public:
    // The counts are borrowed and shared with each folder opened as ".", so they must outlive them
    // all; the tests declare Counts before the folder for that reason.
    CountingDir(const std::string& path, Counts* counts) : posix_dir(path), counts_(counts) {}
    using posix_dir::open_dir;
    i_dir* open_dir(const char16_t* name) override {
        if (std::u16string(name) == u".") return new CountingDir(native_path(), counts_);
        return posix_dir::open_dir(name);
    }
    i_dir::iterator* find(const char16_t* name) override {
        ++counts_->finds;
        return posix_dir::find(name);
    }
    i_dir::iterator* find(const i_dir::identifier* id) override {
        ++counts_->finds;
        return posix_dir::find(id);
    }
    i_dir::iterator* iterate() override {
        // The hook's answer is ignored, so the listing goes on even when it returns false. With no
        // hook set, nothing is counted as a prompt.
        if (password_hook hook = get_password_hook()) {
            ++counts_->prompts;
            hook(this, u"user");
        }
        return posix_dir::iterate();
    }

private:
    Counts* counts_;
};

// The temporary stream closes at the end of the statement, so the one-byte file is on disk when
// the call returns.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// Gives null when the folder has no such entry. The iterator is freed on return, so the item has
// to manage without it afterwards.
std::unique_ptr<FXQFileBrowserItem> entry_item(i_dir* folder, const char16_t* name) {
    std::unique_ptr<i_dir::iterator> it(folder->find(name));
    if (!it) return nullptr;
    return std::make_unique<FXQFileBrowserItem>(folder, it.get());
}

// The extension keeps its dot. A name with no dot gives a lone ".", a name whose only dot comes
// first gives nothing, and in "..x" the last dot is the second one, which gives ".x".
TEST(FileItem, ExtensionsFromTheLastDot) {
    TempDir tmp;
    posix_dir folder(tmp.path());
    const struct {
        const char16_t* name;
        const char16_t* extension;
    } table[] = {
        {u"a.txt", u".txt"},         {u"archive.tar.gz", u".gz"}, {u"README", u"."},
        {u".profile", u""},          {u"trailing.", u"."},        {u"..x", u".x"},
    };
    for (const auto& row : table) {
        // The temporary folder is empty, so the extension has to come from the name's text.
        FXQFileBrowserItem item(&folder, row.name, true);
        // The message shows just the first three characters, "arc" for archive.tar.gz; the
        // shortest row, "..x", has exactly three.
        EXPECT_EQ(item.getExtension(), FXWString(row.extension)) << std::string(row.name, row.name + 3);
    }
}

TEST(FileItem, AMissingNameLoadsOnceUntilRefresh) {
    TempDir tmp;
    Counts counts;
    CountingDir folder(tmp.path(), &counts);
    FXQFileBrowserItem item(&folder, u"later.txt", false);
    // The count of one below covers this call and exists() together: the single look-up that fails
    // and sets FLAG_LOAD_FAILED.
    EXPECT_EQ(item.getStoredKind(), FXQFileBrowserItem::KIND_UNREAD);
    EXPECT_FALSE(item.exists());
    EXPECT_EQ(counts.finds, 1);
    EXPECT_TRUE(item.getFlags() & FXQFileBrowserItem::FLAG_LOAD_FAILED);
    EXPECT_FALSE(item.exists());
    EXPECT_EQ(item.getFileKind(), FXQFileBrowserItem::KIND_UNREAD);
    EXPECT_EQ(item.getIdentifier(), nullptr);
    EXPECT_EQ(counts.finds, 1) << "a failed load is not repeated";

    touch(tmp.file("later.txt"));
    // The file is there now, but the item still answers from its remembered failure.
    EXPECT_FALSE(item.exists());
    item.refresh();
    // The second look-up belongs to refresh() itself; the queries that follow, getPath included,
    // are answered from what it loaded.
    EXPECT_EQ(counts.finds, 2);
    EXPECT_TRUE(item.exists());
    EXPECT_TRUE(item.isRegularFile());
    // Widens the path one byte at a time, which is right for an ASCII temporary path only.
    EXPECT_EQ(item.getPath(), FXWString(std::u16string(tmp.path().begin(), tmp.path().end()).c_str()) + u"/later.txt");
    EXPECT_EQ(counts.finds, 2);
}

TEST(FileItem, EqualityAcrossFolderObjectsAndCase) {
    TempDir tmp;
    touch(tmp.file("f.txt"));
    // Two objects over one path, so equality cannot rest on the folder pointers being the same.
    posix_dir one(tmp.path()), two(tmp.path());
    auto listed = entry_item(&one, u"f.txt");
    ASSERT_NE(listed, nullptr);
    // Built from a name, while the other item came from an iterator; equals must agree in both
    // directions.
    FXQFileBrowserItem named(&two, u"f.txt", false);
    EXPECT_TRUE(listed->equals(&named));
    EXPECT_TRUE(named.equals(listed.get()));
    // Without identifiers the names decide, ignoring case.
    FXQFileBrowserItem upper(&one, u"ABC", true), lower(&two, u"abc", true);
    EXPECT_TRUE(upper.equals(&lower));
    FXQFileBrowserItem other(&one, u"abd", true);
    EXPECT_FALSE(upper.equals(&other));
    // Same name, another folder.
    ASSERT_EQ(::mkdir(tmp.file("sub").c_str(), 0755), 0);
    posix_dir sub(tmp.file("sub"));
    FXQFileBrowserItem elsewhere(&sub, u"abc", true);
    EXPECT_FALSE(lower.equals(&elsewhere));
}

TEST(FileItem, ACopyOutlivesItsOriginal) {
    TempDir tmp;
    touch(tmp.file("kept.bin"));
    // Held by pointer so that the folder object can be destroyed before the copies are used.
    auto folder = std::make_unique<posix_dir>(tmp.path());
    auto original = entry_item(folder.get(), u"kept.bin");
    ASSERT_NE(original, nullptr);
    auto folder_item = std::make_unique<FXQFileBrowserItem>(folder.get());
    std::unique_ptr<FXQBrowserItem> copy = original->copy();
    std::unique_ptr<FXQBrowserItem> folder_copy = folder_item->copy();
    const FXWString path = original->getPath();
    original.reset();
    folder_item.reset();
    folder.reset();
    auto* file = dynamic_cast<FXQFileBrowserItem*>(copy.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getPath(), path);
    // Makes the copy look the file up again after the original folder object is gone, so it needs
    // a folder that it keeps alive itself.
    file->refresh();
    EXPECT_TRUE(file->exists());
    EXPECT_TRUE(copy->equals(copy->copy().get()));
    auto* dir = dynamic_cast<FXQFileBrowserItem*>(folder_copy.get());
    EXPECT_EQ(dir->getFileKind(), ft_directory);
    // Both sides are copies here, so containment must survive copying as well.
    EXPECT_EQ(dir->relation(file), FXQBrowserItem::RELATION_CONTAINS);
}

// The relation is directed and read from a to b: the folder contains its entry, but the entry to
// its folder is RELATION_NONE. Containment reaches further than one level, as sub/deeper shows,
// and a subfolder listed in its parent is the same as that subfolder opened on its own.
TEST(FileItem, RelationsOfAFolderItsEntryAndStrangers) {
    TempDir tmp;
    touch(tmp.file("entry"));
    ASSERT_EQ(::mkdir(tmp.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(tmp.file("sub/deeper").c_str(), 0755), 0);
    TempDir elsewhere;
    posix_dir folder(tmp.path()), sub(tmp.file("sub")), deeper(tmp.file("sub/deeper")), stranger(elsewhere.path());
    // Two separate items over one folder object, so RELATION_SAME cannot come from comparing item
    // addresses.
    FXQFileBrowserItem folder_item(&folder), again(&folder), sub_item(&sub), deeper_item(&deeper),
        stranger_item(&stranger);
    auto entry = entry_item(&folder, u"entry");
    auto sub_entry = entry_item(&folder, u"sub");
    auto entry_again = entry->copy();
    using R = FXQBrowserItem;
    const struct {
        const char* what;
        const FXQBrowserItem* a;
        const FXQBrowserItem* b;
        uint32_t relation;
    } table[] = {
        {"folder, itself", &folder_item, &again, R::RELATION_SAME},
        {"folder, its entry", &folder_item, entry.get(), R::RELATION_CONTAINS},
        {"folder, a folder below", &folder_item, &deeper_item, R::RELATION_CONTAINS},
        {"folder, its subfolder listed", &folder_item, sub_entry.get(), R::RELATION_CONTAINS},
        {"subfolder listed, opened", sub_entry.get(), &sub_item, R::RELATION_SAME},
        {"folder, a stranger", &folder_item, &stranger_item, R::RELATION_NONE},
        {"entry, its folder", entry.get(), &folder_item, R::RELATION_NONE},
        {"entry, itself", entry.get(), entry_again.get(), R::RELATION_SAME},
        {"entry, a subfolder", entry.get(), sub_entry.get(), R::RELATION_NONE},
    };
    for (const auto& row : table) EXPECT_EQ(row.a->relation(row.b), row.relation) << row.what;
}

TEST(FileItem, ADanglingLinkHasNoTextsAndIsAskedOnce) {
    TempDir tmp;
    ASSERT_EQ(::symlink("gone.txt", tmp.file("dangling.txt").c_str()), 0);
    ASSERT_EQ(::mkdir(tmp.file("dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("dir", tmp.file("to_dir").c_str()), 0);
    Counts counts;
    CountingDir folder(tmp.path(), &counts);
    auto link = entry_item(&folder, u"dangling.txt");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getStoredKind(), ft_symlink);
    // entry_item has already used a look-up, so the baseline is taken after it; the whole block of
    // queries below may add just one.
    const int before = counts.finds;
    EXPECT_EQ(link->getName(), FXWString());
    EXPECT_EQ(link->getPath(), FXWString());
    EXPECT_EQ(link->getExtension(), FXWString());
    // The kind reads as a regular file although isRegularFile() is false, so the kind alone does
    // not tell that a target exists.
    EXPECT_EQ(link->getFileKind(), ft_regular);
    EXPECT_FALSE(link->exists());
    EXPECT_FALSE(link->isRegularFile());
    EXPECT_FALSE(link->isDirectory());
    EXPECT_EQ(link->getTargetFileObject(), nullptr);
    EXPECT_EQ(counts.finds, before + 1) << "the target is looked for once";

    auto good = entry_item(&folder, u"to_dir");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->getFileKind(), ft_directory);
    // getName gives the target's name, not "to_dir".
    EXPECT_EQ(good->getName(), FXWString(u"dir"));
    EXPECT_TRUE(good->targetIsContainer());
    EXPECT_FALSE(good->isContainer()) << "the stored kind is the link's";
    EXPECT_TRUE(good->exists());
}

TEST(FileItem, TheIteratorListsEveryEntryWithoutPrompting) {
    TempDir tmp;
    touch(tmp.file("a"));
    touch(tmp.file(".hidden"));
    ASSERT_EQ(::mkdir(tmp.file("d").c_str(), 0755), 0);
    Counts counts;
    CountingDir folder(tmp.path(), &counts);
    // Static, so that the lambda below can reach it without a capture; it is set to zero
    // separately because a repeated run in the same process would keep the old value.
    static int calls = 0;
    calls = 0;
    const password_hook counting = [](i_dir*, const char16_t*) {
        ++calls;
        return false;
    };
    const password_hook saved = set_password_hook(counting, true);
    FXQFileBrowserItem start(&folder);
    // An arbitrary mark on the starting item; the loop expects the iterator to hand it on to the
    // items it yields.
    start.registration = 7;
    // The quiet pass must come first: calls is not reset between passes, so it reads 0 after the
    // quiet one and 1 after the other.
    for (uint32_t flags : {FXQFileBrowserIterator::FLAG_QUIET, 0u}) {
        FXQFileBrowserIterator it(&start, nullptr, flags);
        ASSERT_TRUE(it.first());
        std::set<std::string> names;
        for (; it.isValid(); it.next()) {
            auto* item = dynamic_cast<FXQFileBrowserItem*>(it.current());
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->registration, 7u);
            const std::u16string& name = item->getOwnName();
            // Folds kind and flag into the name, so ".hidden" becomes ".hiddenh" and "d" becomes
            // "d/". The set makes the listing order irrelevant.
            names.insert(std::string(name.begin(), name.end()) + (item->isContainer() ? "/" : "") +
                         (item->getFlags() & FXQFileBrowserItem::FLAG_HIDDEN ? "h" : ""));
        }
        EXPECT_EQ(names, (std::set<std::string>{"a", ".hiddenh", "d/"}));
        EXPECT_EQ(calls, flags ? 0 : 1) << flags;
        // Checked while the iterator still exists, so the hook must be restored before its
        // destruction.
        EXPECT_EQ(get_password_hook(), counting) << "the hook is back";
    }
    // One prompt over both passes: the quiet listing found no hook to ask.
    EXPECT_EQ(counts.prompts, 1);
    {
        // The guard clears the password and question hooks for its scope; the check after the
        // block shows the password hook restored.
        FXQPromptGuard quiet;
        EXPECT_EQ(get_password_hook(), nullptr);
        EXPECT_EQ(Processor::get_question_hook(), nullptr);
    }
    EXPECT_EQ(get_password_hook(), counting);
    // Puts back the hook that was set before this test, since it is shared by the whole process.
    set_password_hook(saved, true);
}

}  // namespace

}  // namespace file_item_test
