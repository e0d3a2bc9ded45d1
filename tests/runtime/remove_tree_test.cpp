/*
 * Tests remove_tree against a directory tree held in memory and once against the real file system.
 * The fake directory and its iterator share one fake_tree: the iterator counts itself as an open
 * listing, and removals consult that count and fail while the parent is being listed. A walk
 * therefore has to close a listing before it removes what it found there. Links can be reported in
 * several ways, and a tree outside the start directory shows whether one was followed.
 */
#include "runtime/dir.h"
#include "runtime/posix_dir.h"
#include "runtime/windows_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stub_dir.h"
#include "temp_dir.h"

namespace remove_tree_test {

namespace {

// A tree of names in memory. Like the volume drivers it refuses to remove
// entries of a directory that is being listed.
struct fake_tree {
    enum kind { file, dir, link };
    struct node {
        kind k;
        std::u16string target;  // links only
        bool locked = false;    // its removal fails
    };
    // Nodes are stored flat under their full path, such as /t/d1/b; the hierarchy exists only in
    // the names.
    std::map<std::u16string, node> nodes;
    // Number of live iterators per directory. Lookups with [] add zero entries, so a key here does
    // not mean the directory was ever listed.
    std::map<std::u16string, int> listings;

    // How an implementation might report a link to a directory.
    bool link_has_mode = true;
    // With this and link_has_mode both false, a link gives mode -1 and no target, and looks like a
    // plain directory.
    bool link_has_target = false;

    void add(std::u16string path, kind k, std::u16string target = {})
    {
        nodes[std::move(path)] = node{k, std::move(target)};
    }
    bool has(const std::u16string& path) const { return nodes.count(path) != 0; }
    // Gives the names directly below path. For /t the prefix is /t/, so /t/d1 yields d1, while
    // /t/d1/b is skipped because another slash follows the prefix.
    std::vector<std::u16string> children(const std::u16string& path) const
    {
        std::vector<std::u16string> out;
        std::u16string prefix = path + u"/";
        for (const auto& [name, n] : nodes)
            if (name.compare(0, prefix.size(), prefix) == 0 &&
                name.find(u'/', prefix.size()) == std::u16string::npos)
                out.push_back(name.substr(prefix.size()));
        return out;
    }
};

class fake_dir;

// Walks a copy of the names taken at construction, so changes to the tree do not shift the index.
// The end is reported as the error fe_end, and an empty directory starts out in that state.
class fake_iterator : public i_dir::iterator {
public:
    fake_iterator(fake_tree& tree, std::u16string dir) : tree_(tree), dir_(std::move(dir))
    {
        names_ = tree_.children(dir_);
        ++tree_.listings[dir_];
        if (names_.empty())
            set_error(fe_end);
    }
    // Destroying the iterator closes the listing; until then remove refuses the entries of this
    // directory.
    ~fake_iterator() override { --tree_.listings[dir_]; }

    void next() override
    {
        // The failed() test comes first, so the index stops moving once the end is reached.
        if (!failed() && ++index_ >= names_.size())
            set_error(fe_end);
    }
    i_dir::identifier* identifier() override { return nullptr; }
    // The pointer leads into names_ and is valid as long as the iterator lives.
    const char16_t* name() override { return failed() ? nullptr : names_[index_].c_str(); }
    std::uint64_t size() override { return 0; }
    file_type type() override
    {
        if (failed())
            return ft_regular;
        const fake_tree::node& n = current();
        // A link to a directory shows up as a directory, as it would to stat.
        return n.k == fake_tree::file ? ft_regular : ft_directory;
    }
    std::int32_t mode() override
    {
        if (failed())
            return -1;
        switch (current().k) {
        case fake_tree::file: return S_IFREG | 0644;
        case fake_tree::dir: return S_IFDIR | 0755;
        case fake_tree::link: return tree_.link_has_mode ? S_IFLNK | 0777 : -1;
        }
        return -1;
    }
    // Defined after fake_dir, because it creates one.
    target link_target() override;

    std::u16string path() const { return dir_ + u"/" + names_[index_]; }

private:
    // at() throws for a path that is gone. That does not happen through fake_dir, since remove
    // refuses entries of a listed directory.
    const fake_tree::node& current() { return tree_.nodes.at(path()); }

    fake_tree& tree_;
    std::u16string dir_;
    std::vector<std::u16string> names_;
    std::size_t index_ = 0;
};

class fake_dir : public filetest::stub_dir {
public:
    fake_dir(fake_tree& tree, std::u16string path) : tree_(tree), path_(std::move(path)) {}
    using filetest::stub_dir::open_dir;

    iterator* iterate() override
    {
        // The path is looked up only now, so a fake_dir for a missing directory can be constructed
        // and fails here.
        if (!tree_.has(path_)) {
            set_error(fe_not_found);
            return nullptr;
        }
        clear_error();
        return new fake_iterator(tree_, path_);
    }
    i_dir* open_dir(iterator* entry) override
    {
        // Only an iterator of this fake that stands on an entry can be opened; others give
        // fe_invalid.
        auto* own = dynamic_cast<fake_iterator*>(entry);
        if (!own || own->failed()) {
            set_error(fe_invalid);
            return nullptr;
        }
        // Naive: a link is followed wherever it leads.
        std::u16string path = own->path();
        const fake_tree::node& n = tree_.nodes.at(path);
        clear_error();
        return new fake_dir(tree_, n.k == fake_tree::link ? n.target : path);
    }
    // Returns 0 for the same path, 1 if the other directory lies below this one, and 2 otherwise.
    // From /t, /t/d gives 1 and /out gives 2; /tx also gives 2, because the prefix ends in a
    // slash.
    int compare_dir(i_dir* other) override
    {
        auto* own = dynamic_cast<fake_dir*>(other);
        if (!own)
            return 2;
        if (own->path_ == path_)
            return 0;
        std::u16string prefix = path_ + u"/";
        return own->path_.compare(0, prefix.size(), prefix) == 0 ? 1 : 2;
    }
    void remove_file(const char16_t* name) override { remove(path_ + u"/" + name, false); }
    void remove_dir(const char16_t* name) override
    {
        // The name "." stands for this directory itself, whose listing must be closed and whose
        // parent must not be listed either.
        remove(std::u16string(name) == u"." ? path_ : path_ + u"/" + name, true);
    }

private:
    // Refuses a missing or locked node, an entry whose parent is being listed, a call of the wrong
    // kind, and a directory that has children or is itself listed. A link counts as no directory
    // here, so it goes through remove_file and not remove_dir.
    void remove(const std::u16string& path, bool directory)
    {
        auto found = tree_.nodes.find(path);
        std::u16string parent = path.substr(0, path.rfind(u'/'));
        if (found == tree_.nodes.end() || found->second.locked || tree_.listings[parent] > 0 ||
            (found->second.k == fake_tree::dir) != directory ||
            (directory && (!tree_.children(path).empty() || tree_.listings[path] > 0))) {
            set_error(fe_remove);
            return;
        }
        tree_.nodes.erase(found);
        clear_error();
    }

    fake_tree& tree_;
    std::u16string path_;
};

i_dir::iterator::target fake_iterator::link_target()
{
    if (failed() || current().k != fake_tree::link || !tree_.link_has_target)
        return {};
    // Splits the target at its last slash into directory and name: /out becomes an empty path and
    // out.
    const std::u16string& to = current().target;
    std::size_t cut = to.rfind(u'/');
    return {new fake_dir(tree_, to.substr(0, cut)), new windows_dir::identifier(to.substr(cut + 1).c_str())};
}

// Adds the four nodes that no test expects to lose. They lie beside /t, so a walk gets to them
// only by following a link.
void add_outside(fake_tree& tree)
{
    tree.add(u"/out", fake_tree::dir);
    tree.add(u"/out/precious", fake_tree::file);
    tree.add(u"/out/sub", fake_tree::dir);
    tree.add(u"/out/sub/more", fake_tree::file);
}

TEST(RemoveTree, RemovesEverythingBelowAndTheDirectoryItself)
{
    fake_tree tree;
    tree.add(u"/t", fake_tree::dir);
    tree.add(u"/t/a", fake_tree::file);
    tree.add(u"/t/d1", fake_tree::dir);
    tree.add(u"/t/d1/b", fake_tree::file);
    tree.add(u"/t/d1/d2", fake_tree::dir);
    tree.add(u"/t/d1/d2/c", fake_tree::file);
    tree.add(u"/t/empty", fake_tree::dir);
    add_outside(tree);

    fake_dir start(tree, u"/t");
    remove_tree(&start);
    EXPECT_FALSE(tree.has(u"/t"));
    EXPECT_EQ(tree.nodes.size(), 4u) << "only the outside tree is left";
    // A count above zero would mean that an iterator was never destroyed.
    for (auto& [dir, open] : tree.listings)
        EXPECT_EQ(open, 0) << "every listing was closed";
}

TEST(RemoveTree, NeverFollowsALinkOutOfTheTree)
{
    // In the third case nothing marks the link as a link, so it must be recognised by where it
    // leads. It is then left alone, which keeps /t/d and /t from being empty, and they stay as
    // well.
    struct Case {
        const char* what;
        bool has_mode;
        bool has_target;
        bool link_removed;  // else it is left, and so is its directory
    };
    const Case cases[] = {
        {"link known by its mode", true, false, true},
        {"link known by its target", false, true, true},
        {"link only seen as a directory outside the tree", false, false, false},
    };
    for (const Case& c : cases) {
        fake_tree tree;
        tree.link_has_mode = c.has_mode;
        tree.link_has_target = c.has_target;
        tree.add(u"/t", fake_tree::dir);
        tree.add(u"/t/file", fake_tree::file);
        tree.add(u"/t/d", fake_tree::dir);
        // open_dir follows this link to /out, so a walk that descended into it would delete
        // /out/precious.
        tree.add(u"/t/d/lnk", fake_tree::link, u"/out");
        add_outside(tree);

        fake_dir start(tree, u"/t");
        remove_tree(&start);
        EXPECT_TRUE(tree.has(u"/out/precious")) << c.what;
        EXPECT_TRUE(tree.has(u"/out/sub/more")) << c.what;
        EXPECT_FALSE(tree.has(u"/t/file")) << c.what;
        EXPECT_EQ(tree.has(u"/t/d/lnk"), !c.link_removed) << c.what;
        EXPECT_EQ(tree.has(u"/t"), !c.link_removed) << c.what;
    }
}

TEST(RemoveTree, FailedRemovalsLeaveTheirParentsAndTheWalkEnds)
{
    fake_tree tree;
    tree.add(u"/t", fake_tree::dir);
    tree.add(u"/t/d", fake_tree::dir);
    tree.add(u"/t/d/stuck", fake_tree::file);
    // The locked file keeps /t/d from becoming empty, and /t/d in turn keeps /t. Siblings such as
    // /t/d/gone and /t/other still have to go.
    tree.nodes[u"/t/d/stuck"].locked = true;
    tree.add(u"/t/d/gone", fake_tree::file);
    tree.add(u"/t/other", fake_tree::dir);
    tree.add(u"/t/other/gone", fake_tree::file);

    fake_dir start(tree, u"/t");
    remove_tree(&start);
    EXPECT_TRUE(tree.has(u"/t/d/stuck"));
    EXPECT_TRUE(tree.has(u"/t/d"));
    EXPECT_TRUE(tree.has(u"/t"));
    EXPECT_FALSE(tree.has(u"/t/d/gone"));
    EXPECT_FALSE(tree.has(u"/t/other"));
}

TEST(RemoveTree, MissingStartDirectoryIsNoCrash)
{
    fake_tree tree;
    fake_dir start(tree, u"/nothing");
    // iterate returns null with fe_not_found here, so the walk has no listing to work on.
    remove_tree(&start);
    EXPECT_TRUE(tree.nodes.empty());
}

// On the real file system: links to directories and files outside the tree
// are removed as links, and what they point at stays.
TEST(RemoveTree, RealDirectoryWithLinksLeadingOut)
{
    namespace fs = std::filesystem;
    wipertest::TempDir temp;
    fs::path root(temp.path());
    fs::create_directories(root / "outside" / "sub");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the walk starts.
    std::ofstream(root / "outside" / "precious") << "keep";
    std::ofstream(root / "outside" / "sub" / "more") << "keep";
    fs::create_directories(root / "tree" / "d" / "deeper");
    std::ofstream(root / "tree" / "a") << "x";
    std::ofstream(root / "tree" / "d" / "deeper" / "b") << "x";
    fs::create_directory_symlink(root / "outside", root / "tree" / "d" / "to_dir");
    // A relative link is resolved from the directory that holds it: from tree/d, two levels up is
    // the root, so this leads to the same outside directory as the absolute one.
    fs::create_directory_symlink("../../outside", root / "tree" / "d" / "relative");
    fs::create_symlink(root / "outside" / "precious", root / "tree" / "to_file");

    posix_dir tree((root / "tree").string());
    remove_tree(&tree);
    // symlink_status does not follow links, so the check is about the name itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
    EXPECT_TRUE(fs::exists(root / "outside" / "precious"));
    EXPECT_TRUE(fs::exists(root / "outside" / "sub" / "more"));
}

}  // namespace

}  // namespace remove_tree_test
