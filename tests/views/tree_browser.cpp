/*
 * Keeps a tree of named nodes read from indented text and serves it to a browser as items, texts,
 * icons and iterators. The nodes stay private under one mutex: the public calls that read or
 * change the tree take it, while parseLine and the helpers ending in Locked leave locking to their
 * caller. What goes out is built fresh from a node's data, so an item holds no pointer into the
 * tree and may outlive its node. Each later question about an item starts again from its path,
 * which findNodeLocked walks down from the root.
 */
#include "tree_browser.h"

#include <fstream>
#include <map>
#include <sstream>

#include "appframe/quorvel_app.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"

namespace viewstest {

namespace {

// The position in this table is the size number getIcon takes, so 0 gives 16 pixels and 2 gives
// 48.
constexpr int kIconSizes[3] = {16, 32, 48};
// Containers a warm yellow, leaves a blue; a dark rim around both.
constexpr uint32_t kIconFill[2] = {0xFFD08040, 0xFF40C0F0};
constexpr uint32_t kIconRim = 0xFF303030;

FXWString wide(const std::string& text) { return FXWString(icu::UnicodeString::fromUTF8(text)); }

// True only for a path strictly below the other. The slash check keeps siblings apart: "/disk" is
// a prefix of "/disks/hd0", but the character after it is "s", not "/". A root of "/" already ends
// in the slash, so the prefix test is enough there.
bool below(const FXWString& path, const FXWString& other) {
    if (other.length() <= path.length() || !other.startsWith(path)) return false;
    return path.endsWith(u"/") || other.charAt(path.length()) == u'/';
}

}  // namespace

// The vector owns the children and keeps the order of the text; the map only points at them, so
// both must change together. The broken flag sits outside data because items do not carry it: it
// only makes makeIterator refuse.
struct TreeBrowser::Node {
    TreeItem::Data data;
    bool broken = false;
    std::vector<std::unique_ptr<Node>> children;
    // The children by name: a folder of 100,000 loads and is searched
    // without comparing every name.
    std::map<FXWString, Node*> byName;
    void clearChildren() {
        children.clear();
        byName.clear();
    }
};

// A group item is itself a TreeItem whose own group is 0, so the recursion ends after one level.
// With group=1 it is named "Group 1" and has the path "#group/1". Copies of an item share the one
// group item.
TreeItem::TreeItem(const Data& data) : data_(data) {
    if (data_.group != 0) {
        Data group;
        group.name = FXWString(u"Group ") + FXWString::fromUInt(data_.group);
        group.path = FXWString(u"#group/") + FXWString::fromUInt(data_.group);
        group_ = std::make_shared<const TreeItem>(group);
    }
}

// The answer is one-sided: asked about its own parent, an item says RELATION_NONE, because only
// paths below this one count as contained.
uint32_t TreeItem::relation(const FXQBrowserItem* other) const {
    auto* tree = dynamic_cast<const TreeItem*>(other);
    if (!tree) return RELATION_NONE;
    if (tree->data_.path == data_.path) return RELATION_SAME;
    return below(data_.path, tree->data_.path) ? RELATION_CONTAINS : RELATION_NONE;
}

// ---- the iterator over one node's children, taken as a snapshot

class TreeIterator : public FXQBrowserIterator {
public:
    TreeIterator(const FXQBrowserItem* parent, const FXQBrowser::registry* entries,
                 std::vector<std::unique_ptr<TreeItem>> children)
        : FXQBrowserIterator(parent, entries), children_(std::move(children)) {}

    // Returns true even for an empty snapshot; the base class then gets its turn at once, as
    // makeCurrentItem falls back on it when no child is left.
    bool first() override {
        index_ = 0;
        started_ = true;
        if (!isPositionValid()) FXQBrowserIterator::next();
        return true;
    }
    void next() override {
        // The index stops at the number of children, so further calls move the base class alone.
        if (isPositionValid()) ++index_;
        FXQBrowserIterator::next();
    }
    // Before first() no position is valid, whatever the snapshot holds.
    bool isPositionValid() override { return started_ && index_ < children_.size(); }
    std::unique_ptr<FXQBrowserItem> makeCurrentItem() override {
        if (isPositionValid()) return children_[index_]->copy();
        return FXQBrowserIterator::makeCurrentItem();
    }

private:
    std::vector<std::unique_ptr<TreeItem>> children_;
    size_t index_ = 0;
    bool started_ = false;
};

// ---- the browser

TreeBrowser::TreeBrowser(FXQuorvelApp* app, const char16_t* root_path) : FXQBrowser(app) {
    root_ = std::make_unique<Node>();
    root_->data.path = FXWString(root_path);
    // Nothing follows the slash in "/", so that root uses its whole path as its name.
    root_->data.name = root_->data.path == u"/" ? root_->data.path : root_->data.path.after(u'/', -1);
    root_->data.container = true;
    // No lock is needed here: the object is still being built and no other thread can know it.
    rootItem = makeItemLocked(*root_);
    openedItem = rootItem->copy();
    makeIcons();
}

TreeBrowser::~TreeBrowser() {
    // Runs before the members are destroyed, so the callback still finds the tree and the icons in
    // place.
    if (onDestroyed) onDestroyed();
}

void TreeBrowser::makeIcons() {
    for (int kind = 0; kind < 2; ++kind) {
        for (int size = 0; size < 3; ++size) {
            const int side = kIconSizes[size];
            std::vector<uint8_t>& pixels = pixels_[kind][size];
            // Each buffer gets its final size before its icon is made, since resizing it later
            // could move the pixels away from under the icon. For 16 pixels a side this is 16 * 16
            // * 4 = 1024 bytes.
            pixels.resize(static_cast<size_t>(side) * side * 4);
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const bool rim = x == 0 || y == 0 || x == side - 1 || y == side - 1;
                    const uint32_t colour = rim ? kIconRim : kIconFill[kind];
                    uint8_t* pixel = &pixels[(static_cast<size_t>(y) * side + x) * 4];
                    // The lowest byte goes first, so the rim 0xFF303030 is stored as 30 30 30 FF,
                    // with the alpha byte last.
                    for (int byte = 0; byte < 4; ++byte) pixel[byte] = static_cast<uint8_t>(colour >> (8 * byte));
                }
            }
            icons_[kind][size] =
                std::make_unique<FXIcon>(owner, pixels.data(), 0, IMAGE_ALPHA | IMAGE_KEEP | IMAGE_OPAQUE, side, side);
        }
    }
}

// Adds one node under parent, with the tree's lock held by the caller. Every check comes before
// the first change to the tree or the lists, so a refused line leaves both as they were.
bool TreeBrowser::parseLine(const std::string& line, int line_number, Node* parent, Node** made,
                            std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.empty()) return fail("no name");
    if (name.find('/') != std::string::npos) return fail("a name holds no \"/\"");
    auto node = std::make_unique<Node>();
    node->data.name = wide(name);
    node->data.path = parent->data.path == u"/" ? FXWString(u"/") + node->data.name
                                                 : parent->data.path + FXWString(u"/") + node->data.name;
    // Paths identify items, so two children of one name could not be told apart.
    if (parent->byName.count(node->data.name)) return fail("\"" + name + "\" is there twice");
    // List words are only collected here; the lists are filled once the whole line has proved good
    // and the item has its final data.
    std::vector<uint32_t> lists;
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            const std::string key = word.substr(0, equals);
            const std::string value = word.substr(equals + 1);
            char* end = nullptr;
            const unsigned long number = std::strtoul(value.c_str(), &end, 10);
            // An empty value needs its own test, because strtoul would stop at its end and give 0.
            // In "12x" the end pointer stops at the "x", which refuses the word.
            if (value.empty() || *end != '\0' || number > UINT32_MAX) return fail("\"" + word + "\" is no number");
            if (key == "kind")
                node->data.kind = static_cast<uint32_t>(number);
            else if (key == "group")
                node->data.group = static_cast<uint32_t>(number);
            else if (key == "word")
                node->data.word = static_cast<uint32_t>(number);
            else
                return fail("unknown word \"" + word + "\"");
        } else if (word == "container") {
            node->data.container = true;
        } else if (word == "broken") {
            node->broken = true;
        } else if (word == "selected") {
            lists.push_back(LIST_SELECTED);
        } else if (word == "checked") {
            lists.push_back(LIST_CHECKED);
        } else if (word == "disabled") {
            lists.push_back(LIST_DISABLED);
        } else if (word == "hidden") {
            lists.push_back(LIST_HIDDEN);
        } else {
            return fail("unknown word \"" + word + "\"");
        }
    }
    std::unique_ptr<TreeItem> item = makeItemLocked(*node);
    for (uint32_t list : lists) getList(list).add(item.get(), false);
    *made = node.get();
    // The raw pointers must be taken before the move below, which leaves node empty. The node
    // itself stays at its address, so they remain good while the vector grows.
    parent->byName[node->data.name] = node.get();
    parent->children.push_back(std::move(node));
    return true;
}

// Replaces the whole tree and empties every list first, since their entries belong to the old
// tree. The lock is held throughout, so other threads see either the old tree or the finished
// result.
bool TreeBrowser::load(const std::string& text, std::string* error) {
    std::lock_guard<std::mutex> hold(tree_mutex_);
    root_->clearChildren();
    for (uint32_t n = 0; n < LIST_COUNT; ++n) getList(n).clear(false);
    // A stack of possible parents: levels[d] takes the lines at depth d. After "disks" and, below
    // it, "hd0", it holds the root, disks and hd0.
    std::vector<Node*> levels{root_.get()};
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    bool ok = true;
    while (ok && std::getline(lines, line)) {
        ++line_number;
        // Text with Windows line ends leaves a carriage return after getline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t indent = line.find_first_not_of(' ');
        // Blank lines and comments are skipped before the indent checks, so they may stand at any
        // indent; they still count in the line numbers of messages.
        if (indent == std::string::npos || line[indent] == '#') continue;
        if (line.find('\t') != std::string::npos) {
            if (error) *error = "line " + std::to_string(line_number) + ": indent with spaces, not tabs";
            ok = false;
            break;
        }
        // A line may go at most one level deeper than the one before. With only the root and disks
        // on the stack, an indent of 4 needs 4 / 2 + 1 = 3 levels and is refused, while 2 fits.
        if (indent % 2 != 0 || indent / 2 + 1 > levels.size()) {
            if (error) *error = "line " + std::to_string(line_number) + ": indent of " + std::to_string(indent) +
                                " spaces does not fit the lines above";
            ok = false;
            break;
        }
        // Coming back up drops the deeper nodes: after a line at indent 4, one at indent 2 cuts
        // the stack to two entries, and the last of them is its parent.
        levels.resize(indent / 2 + 1);
        Node* made = nullptr;
        ok = parseLine(line.substr(indent), line_number, levels.back(), &made, error);
        if (ok) levels.push_back(made);
    }
    if (!ok) {
        // The lines before the bad one have already added nodes and list entries, so both are
        // cleared again.
        root_->clearChildren();
        for (uint32_t n = 0; n < LIST_COUNT; ++n) getList(n).clear(false);
    }
    return ok;
}

bool TreeBrowser::loadFile(const std::string& path, std::string* error) {
    std::ifstream file(path);
    // A file that cannot be opened leaves the present tree alone, whereas bad text empties it.
    if (!file) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return load(text.str(), error);
}

// Returns the node for a full path, or null when a name on the way is missing or the path lies
// outside this root.
TreeBrowser::Node* TreeBrowser::findNodeLocked(const FXWString& path) const {
    if (path == root_->data.path) return root_.get();
    if (!below(root_->data.path, path)) return nullptr;
    Node* node = root_.get();
    // Cuts off the root and its slash: with the root "/sub", "/sub/a/b" becomes "a/b", and the
    // loop looks up "a", then "b". The empty section after the last name ends the walk.
    const FXWString rest = root_->data.path == u"/" ? FXWString(path, 1) : FXWString(path, root_->data.path.length() + 1);
    for (int32_t index = 0;; ++index) {
        const FXWString name = rest.section(index, u'/');
        if (name.isEmpty()) return index == 0 ? nullptr : node;
        auto found = node->byName.find(name);
        if (found == node->byName.end()) return nullptr;
        node = found->second;
    }
}

std::unique_ptr<TreeItem> TreeBrowser::makeItemLocked(const Node& node) const {
    auto item = std::make_unique<TreeItem>(node.data);
    // The word belongs to the base class, and the TreeItem constructor does not set it from the
    // data.
    item->itemWord = node.data.word;
    return item;
}

std::unique_ptr<TreeItem> TreeBrowser::itemAt(const FXWString& path) const {
    std::lock_guard<std::mutex> hold(tree_mutex_);
    const Node* node = findNodeLocked(path);
    return node ? makeItemLocked(*node) : nullptr;
}

// The result is empty both for an unknown path and for a node without children.
std::vector<FXWString> TreeBrowser::childPaths(const FXWString& path) const {
    std::lock_guard<std::mutex> hold(tree_mutex_);
    std::vector<FXWString> paths;
    if (const Node* node = findNodeLocked(path))
        for (const auto& child : node->children) paths.push_back(child->data.path);
    return paths;
}

bool TreeBrowser::removeNode(const FXWString& path) {
    std::lock_guard<std::mutex> hold(tree_mutex_);
    const int32_t cut = path.findLast(u'/');
    if (cut < 0 || path == root_->data.path) return false;
    // The parent's path ends before the last slash. For "/disks" that slash is at 0, which would
    // leave an empty string, so "/" is used instead.
    Node* parent = findNodeLocked(cut == 0 ? FXWString(u"/") : FXWString(path, 0, cut));
    if (!parent) return false;
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
        if ((*it)->data.path == path) {
            // The map entry goes first: erasing from the vector frees the node, and with it the
            // name used here as the key.
            parent->byName.erase((*it)->data.name);
            parent->children.erase(it);
            return true;
        }
    }
    return false;
}

bool TreeBrowser::addNode(const FXWString& parent_path, const std::string& line, std::string* error) {
    std::lock_guard<std::mutex> hold(tree_mutex_);
    Node* parent = findNodeLocked(parent_path);
    if (!parent) {
        if (error) *error = "no such parent";
        return false;
    }
    Node* made = nullptr;
    return parseLine(line, 1, parent, &made, error);
}

bool TreeBrowser::setBroken(const FXWString& path, bool broken) {
    std::lock_guard<std::mutex> hold(tree_mutex_);
    Node* node = findNodeLocked(path);
    if (!node) return false;
    node->broken = broken;
    return true;
}

int TreeBrowser::iteratorsMade() const { return iterators_made_.load(); }

FXIcon* TreeBrowser::getIcon(const FXQBrowserItem* item, uint32_t size) {
    // Guards the table lookup below, which has three sizes. The browser keeps ownership of the
    // icon it returns.
    if (!item || size > 2) return nullptr;
    return icons_[item->isContainer() ? 0 : 1][size].get();
}

FXIcon* TreeBrowser::getBigIcon(const FXQBrowserItem* item, uint32_t size) { return getIcon(item, size); }

FXWString TreeBrowser::getText(const FXQBrowserItem* item) { return item ? item->getName() : FXWString(); }

FXWString TreeBrowser::getStatusText(const FXQBrowserItem* item) { return item ? item->getPath() : FXWString(); }

FXWString TreeBrowser::getTipText(const FXQBrowserItem* item) {
    return item ? FXWString(u"Item ") + item->getPath() : FXWString();
}

// Null means the listing failed: no item, no such node, or a broken one. A node without children
// still gets an iterator.
std::unique_ptr<FXQBrowserIterator> TreeBrowser::makeIterator(const FXQBrowserItem* item, const registry* entries,
                                                              uint32_t) {
    if (!item) return nullptr;
    std::vector<std::unique_ptr<TreeItem>> children;
    {
        // The lock covers only the copying of the children. The iterator then works on its own
        // items, so a node removed meanwhile neither disturbs it nor disappears from it.
        std::lock_guard<std::mutex> hold(tree_mutex_);
        const Node* node = findNodeLocked(item->getPath());
        if (!node || node->broken) return nullptr;
        for (const auto& child : node->children) children.push_back(makeItemLocked(*child));
    }
    // Counts only successful listings, and atomically, because the lock is no longer held.
    iterators_made_.fetch_add(1);
    return std::make_unique<TreeIterator>(item, entries, std::move(children));
}

std::unique_ptr<FXQBrowserItem> TreeBrowser::getParentItem(const FXQBrowserItem* item) {
    if (!item) return nullptr;
    const FXWString path = item->getPath();
    const int32_t cut = path.findLast(u'/');
    // The root has no parent here, even when its path, such as "/sub", has text before the last
    // slash.
    if (cut < 0 || path == root_->data.path) return nullptr;
    return itemAt(cut == 0 ? FXWString(u"/") : FXWString(path, 0, cut));
}

std::unique_ptr<FXQBrowserItem> TreeBrowser::openPathFolder(const FXQBrowserItem* item, const char16_t** path) {
    if (!path || !*path) return nullptr;
    FXWString wanted(*path);
    // A relative path starts at the item.
    if (!wanted.startsWith(u"/") && item)
        wanted = item->getPath() == u"/" ? FXWString(u"/") + wanted : item->getPath() + FXWString(u"/") + wanted;
    std::unique_ptr<TreeItem> found = itemAt(wanted);
    // The whole path is resolved in one step, so success moves the caller's pointer to the
    // terminating zero. On failure it stays where it was.
    if (found) *path += std::char_traits<char16_t>::length(*path);
    return found;
}

std::unique_ptr<FXQBrowserItem> TreeBrowser::openChildFolder(const FXQBrowserItem* item, const char16_t* name) {
    return getChildItem(item, name);
}

std::unique_ptr<FXQBrowserItem> TreeBrowser::getChildItem(const FXQBrowserItem* item, const char16_t* name) {
    if (!item || !name) return nullptr;
    const FXWString parent = item->getPath();
    // Under "/" the name follows directly, since another slash would give "//name", which the
    // lookup does not find.
    return itemAt(parent == u"/" ? FXWString(u"/") + FXWString(name) : parent + FXWString(u"/") + FXWString(name));
}

// Keeps the path rather than the item, so the record does not depend on how long the item lives.
void TreeBrowser::onItemRemoved(const FXQBrowserItem* item) { removed.push_back(item->getPath()); }

}  // namespace viewstest
