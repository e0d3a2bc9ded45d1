#pragma once
// A concrete browser for the views' tests: its tree is read from a small
// text file (the format is in the README, "Test browser"), one item a line,
// two spaces of indent per level:
//
//   disks container
//     hd0 container kind=2 word=7
//       part1 checked
//       part2 disabled group=1
//     broken_disk container broken
//
// Items are named by their paths ("/disks/hd0/part1"), texts are made from
// the names and paths, and every item has small square icons in the three
// sizes (containers and leaves in two colours).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "views/browser.h"
#include "views/browser_iterator.h"

class FXIcon;

namespace viewstest {

class TreeItem : public FXQBrowserItem {
public:
    struct Data {
        FXWString name;
        FXWString path;
        uint32_t kind = 0;
        uint32_t group = 0;
        uint32_t word = 0;
        bool container = false;
    };

    explicit TreeItem(const Data& data);

    FXWString getName() const override { return data_.name; }
    FXWString getPath() const override { return data_.path; }
    uint32_t getKind() const override { return data_.kind; }
    // Same path: the same item; a path below this one: contained.
    uint32_t relation(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override { return new TreeItem(*this); }
    bool isContainer() const override { return data_.container; }
    // "Group N" for items with group=N, none for group 0.
    const FXQBrowserItem* getGroupItem() const override { return group_.get(); }

    uint32_t group() const { return data_.group; }

private:
    Data data_;
    std::shared_ptr<const TreeItem> group_;
};

class TreeBrowser : public FXQBrowser {
public:
    // The tree hangs below root_path ("/" for a main browser; "/sub" or the
    // like for a sub-browser, so that two trees never share a path).
    explicit TreeBrowser(FXQuorvelApp* app, const char16_t* root_path = u"/");
    ~TreeBrowser() override;

    // Reads the tree; the words checked, selected, disabled and hidden
    // fill the lists silently. False with a message naming the line on bad
    // input, the browser then left empty.
    bool load(const std::string& text, std::string* error = nullptr);
    bool loadFile(const std::string& path, std::string* error = nullptr);

    // Changes for the tests (under the tree's lock, so workers may iterate
    // meanwhile): remove an item and everything below it; add one line
    // (the format's words) under a parent; make listing fail or work.
    bool removeNode(const FXWString& path);
    bool addNode(const FXWString& parent_path, const std::string& line, std::string* error = nullptr);
    bool setBroken(const FXWString& path, bool broken);

    // A new item for the path, or none.
    std::unique_ptr<TreeItem> itemAt(const FXWString& path) const;
    // Children paths of the path as the tree holds them (no registry).
    std::vector<FXWString> childPaths(const FXWString& path) const;

    FXIcon* getIcon(const FXQBrowserItem* item, uint32_t size) override;
    FXIcon* getBigIcon(const FXQBrowserItem* item, uint32_t size) override;
    FXWString getText(const FXQBrowserItem* item) override;
    FXWString getStatusText(const FXQBrowserItem* item) override;
    FXWString getTipText(const FXQBrowserItem* item) override;
    std::unique_ptr<FXQBrowserIterator> makeIterator(const FXQBrowserItem* item, const registry* entries,
                                                     uint32_t flags) override;
    std::unique_ptr<FXQBrowserItem> getParentItem(const FXQBrowserItem* item) override;
    std::unique_ptr<FXQBrowserItem> openPathFolder(const FXQBrowserItem* item, const char16_t** path) override;
    std::unique_ptr<FXQBrowserItem> openChildFolder(const FXQBrowserItem* item, const char16_t* name) override;
    std::unique_ptr<FXQBrowserItem> getChildItem(const FXQBrowserItem* item, const char16_t* name) override;
    void onItemRemoved(const FXQBrowserItem* item) override;
    bool isBusy() override { return busy; }

    // The tree taken to be rebuilt elsewhere: nothing may read it.
    bool busy = false;
    // Called by the destructor, on the thread that runs it.
    std::function<void()> onDestroyed;
    // What onItemRemoved saw.
    std::vector<FXWString> removed;
    // How many iterators makeIterator made (from any thread).
    int iteratorsMade() const;

private:
    struct Node;
    Node* findNodeLocked(const FXWString& path) const;
    bool parseLine(const std::string& line, int line_number, Node* parent, Node** made, std::string* error);
    std::unique_ptr<TreeItem> makeItemLocked(const Node& node) const;
    void makeIcons();

    mutable std::mutex tree_mutex_;
    std::unique_ptr<Node> root_;
    std::atomic<int> iterators_made_{0};
    // Pixels stay ours while the icons use them: [container][size].
    std::vector<uint8_t> pixels_[2][3];
    std::unique_ptr<FXIcon> icons_[2][3];
};

// Releases a browser's reference at the end of a scope.
struct BrowserRelease {
    void operator()(FXQBrowser* browser) const { browser->Release(); }
};
using TreeBrowserRef = std::unique_ptr<TreeBrowser, BrowserRelease>;

}  // namespace viewstest
