/*
 * Builds small trees from indented text and checks how a browser walks, marks and looks up their
 * items, first alone and then with other browsers registered below it. Helpers turn iterators and
 * found items into strings of paths, so an expectation covers the order as well as the set. The
 * second fixture leaves registration to the tests, because entries are numbered in the order they
 * are registered and the expected strings contain those numbers. A change raised with invalidate
 * needs DeliverChores before its effect can be checked.
 */
#include <gtest/gtest.h>

#include "views/browser_iterator.h"
#include "views_fixture.h"

namespace browser_tree_test {

using namespace viewstest;

// Two spaces of indentation make one level, so leaf1 gets the path /top/mid/leaf1. The words after
// a name are attributes: broken makes listing that container fail, and unseen stays out of reach
// until setBroken lifts it.
constexpr char kTree[] =
    "top container\n"
    "  mid container\n"
    "    leaf1\n"
    "    leaf2\n"
    "  sideleaf\n"
    "  bad container broken\n"
    "    unseen\n"
    "last\n";

class BrowserTreeTest : public ViewsFixture {
protected:
    BrowserTreeTest() { browser = MakeBrowser(kTree); }
    // The paths an iterator of the browser lists for the item.
    static std::string Children(FXQBrowser* owner, const FXQBrowserItem* item) {
        std::unique_ptr<FXQBrowserIterator> it = owner->createIterator(item, 1);
        // A null iterator gives (none) and an empty one an empty string; the tests rely on the
        // difference.
        if (!it) return "(none)";
        std::vector<FXWString> paths;
        for (; it->isValid(); it->next()) paths.push_back(it->current()->getPath());
        return Joined(paths);
    }
    TreeBrowserRef browser;
};

// A visitor with the member-function form.
class Visitor : public FXObject {
public:
    // Records the item before deciding, so the item that stops a walk is still in seen. The answer
    // is also false when data is not the visitor itself, which makes a lost data pointer fail the
    // expectations.
    bool visit(FXQBrowserItem* item, void* data) {
        seen.push_back(item->getPath());
        return !(stop_at && item->getPath() == FXWString(stop_at, -1, US_INV)) && data == this;
    }
    std::vector<FXWString> seen;
    const char* stop_at = nullptr;
};

TEST_F(BrowserTreeTest, ForEachItemWalksInOrderAndStopsWhenTold) {
    // The cast turns a pointer to a Visitor member into the browser's general visitor type, so the
    // target passed along with it must really be a Visitor.
    auto visit = static_cast<FXQBrowser::ItemVisitor>(&Visitor::visit);
    Visitor flat;
    EXPECT_TRUE(browser->forEachItem(&flat, visit, &flat, nullptr, false));
    EXPECT_EQ(Joined(flat.seen), "/top /last");
    Visitor deep;
    EXPECT_TRUE(browser->forEachItem(&deep, visit, &deep, nullptr, true));
    // The broken folder is met but cannot be entered.
    EXPECT_EQ(Joined(deep.seen), "/top /top/mid /top/mid/leaf1 /top/mid/leaf2 /top/sideleaf /top/bad /last");
    Visitor stopped;
    stopped.stop_at = "/top/mid/leaf1";
    EXPECT_FALSE(browser->forEachItem(&stopped, visit, &stopped, nullptr, true));
    EXPECT_EQ(Joined(stopped.seen), "/top /top/mid /top/mid/leaf1");
    // From a start item.
    Visitor below;
    EXPECT_TRUE(browser->forEachItem(&below, visit, &below, Item(browser.get(), u"/top/mid").get(), true));
    EXPECT_EQ(Joined(below.seen), "/top/mid/leaf1 /top/mid/leaf2");
}

TEST_F(BrowserTreeTest, AnItemThatCannotBeListedStaysInvalidUntilARebuild) {
    auto bad = Item(browser.get(), u"/top/bad");
    ASSERT_TRUE(browser->isValid(bad.get()));
    // The failed listing has a side effect: the item, valid until now, is marked invalid.
    EXPECT_FALSE(browser->createIterator(bad.get(), 1));
    EXPECT_FALSE(browser->isValid(bad.get()));
    // Listing works again, yet the mark holds: the browser does not even ask.
    ASSERT_TRUE(browser->setBroken(bad->getPath(), false));
    // Taken before the second attempt: if the count stays equal, the refusal came from the mark
    // and not from another failed listing.
    const int made = browser->iteratorsMade();
    EXPECT_FALSE(browser->createIterator(bad.get(), 1));
    EXPECT_EQ(browser->iteratorsMade(), made);
    // Both values are spelled as uint32_t because the braced list needs one element type. The
    // rebuild comes last, with a delivery of its own.
    for (uint32_t flags : {uint32_t{BROWSER_CURRENT_CHANGED | BROWSER_LIST_CHANGED}, uint32_t{BROWSER_REBUILD}}) {
        browser->invalidate(flags);
        DeliverChores();
    }
    EXPECT_TRUE(browser->isValid(bad.get()));
    EXPECT_EQ(Children(browser.get(), bad.get()), "/top/bad/unseen");
    // No root, no iterator.
    TreeBrowserRef empty(new TreeBrowser(app.get()));
    EXPECT_EQ(Children(empty.get(), nullptr), "");
}

TEST_F(BrowserTreeTest, MarkChildrenMarksEveryChildOrEveryDescendant) {
    auto top = Item(browser.get(), u"/top");
    browser->markChildren(LIST_CHECKED, top.get(), true, false, false);
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)), "/top/mid /top/sideleaf /top/bad");
    // The three children already marked keep their places and are not listed twice; the recursive
    // call appends the two leaves. The order is therefore that of marking, not of the tree, and
    // unseen is absent because bad cannot be listed.
    browser->markChildren(LIST_CHECKED, top.get(), true, false, true);
    EXPECT_EQ(Joined(ListPaths(browser.get(), LIST_CHECKED)),
              "/top/mid /top/sideleaf /top/bad /top/mid/leaf1 /top/mid/leaf2");
    browser->markChildren(LIST_CHECKED, top.get(), false, false, true);
    EXPECT_TRUE(browser->isListEmpty(LIST_CHECKED));
}

// Two test browsers hang into a main one: "/subA" as one child under
// "/mnt", and "/subB" whose children take its place.
class SubBrowserTest : public ViewsFixture {
protected:
    // The second argument becomes the front of a sub-browser's paths, as in /subA/y/z. Nothing is
    // registered yet, as parents, order and flags differ between the tests.
    SubBrowserTest() {
        main = MakeBrowser("mnt container\n  own1\ndisks container\n");
        sub_a = MakeBrowser("x\ny container\n  z\n", u"/subA");
        sub_b = MakeBrowser("p\nq\n", u"/subB");
        mnt = Item(main.get(), u"/mnt");
    }
    static std::string Children(FXQBrowser* owner, const FXQBrowserItem* item) {
        std::unique_ptr<FXQBrowserIterator> it = owner->createIterator(item, 1);
        if (!it) return "(none)";
        std::string text;
        for (; it->isValid(); it->next()) {
            std::string path;
            it->current()->getPath().toUTF8String(path);
            text += (text.empty() ? "" : " ") + path + "#" + std::to_string(it->current()->registration);
        }
        return text;
    }
    static std::string Found(const std::unique_ptr<FXQBrowserItem>& item) {
        if (!item) return "(none)";
        std::string path;
        item->getPath().toUTF8String(path);
        return path + "#" + std::to_string(item->registration);
    }
    TreeBrowserRef main;
    TreeBrowserRef sub_a;
    TreeBrowserRef sub_b;
    std::unique_ptr<TreeItem> mnt;
};

TEST_F(SubBrowserTest, ChildrenComeOwnFirstThenEntriesInNumberOrder) {
    EXPECT_EQ(main->registerSubBrowser(mnt.get(), sub_a->getRootItem(), sub_a.get(), 0), 1u);
    EXPECT_EQ(main->registerSubBrowser(mnt.get(), sub_b->getRootItem(), sub_b.get(), FXQBrowser::kSpliceChildren),
              2u);
    // The number after # is the item's registration. With flags 0 the mount item /subA is listed
    // and carries its entry's number 1; with kSpliceChildren p and q are listed instead of /subB
    // and carry 0.
    EXPECT_EQ(Children(main.get(), mnt.get()), "/mnt/own1#0 /subA#1 /subB/p#0 /subB/q#0");
    // A splicing entry before an ordinary one, under another parent.
    auto disks = Item(main.get(), u"/disks");
    main->registerSubBrowser(disks.get(), sub_b->getRootItem(), sub_b.get(), FXQBrowser::kSpliceChildren);
    // This is the fourth registration, so the mount item shows 4. The lower number comes first
    // whatever its flags: the spliced entry 3 before the ordinary entry 4.
    main->registerSubBrowser(disks.get(), sub_a->getRootItem(), sub_a.get(), 0);
    EXPECT_EQ(Children(main.get(), disks.get()), "/subB/p#0 /subB/q#0 /subA#4");
    // The mount item lists through its own browser, and that browser answers
    // for the items below it.
    auto mount = main->findRegistration(sub_a->getRootItem())->mount->copy();
    EXPECT_EQ(Children(main.get(), mount.get()), "/subA/x#0 /subA/y#0");
    auto z = Item(sub_a.get(), u"/subA/y/z");
    EXPECT_EQ(main->getStatusText(z.get()), FXWString(u"/subA/y/z"));
    EXPECT_EQ(main->findRegistration(z.get())->browser, sub_a.get());
    // A recursive walk crosses into the sub-browsers.
    std::vector<FXWString> seen;
    main->forEachItem(
        [&](FXQBrowserItem* item) {
            seen.push_back(item->getPath());
            return true;
        },
        mnt.get(), true);
    EXPECT_EQ(Joined(seen), "/mnt/own1 /subA /subA/x /subA/y /subA/y/z /subB/p /subB/q");
}

TEST_F(SubBrowserTest, FindersAnswerThroughTheRegistryAndFallBackToTheRoot) {
    main->registerSubBrowser(mnt.get(), sub_a->getRootItem(), sub_a.get(), 0);
    main->registerSubBrowser(mnt.get(), sub_b->getRootItem(), sub_b.get(), FXQBrowser::kSpliceChildren);
    auto mount_a = main->findRegistration(sub_a->getRootItem())->mount->copy();
    auto y = Item(sub_a.get(), u"/subA/y");
    struct Case {
        const char* name;
        bool by_path;
        const FXQBrowserItem* item;
        const char16_t* key;
        // Expected path and registration number. An item the finders reach through an entry
        // carries that entry's number even deep below the mount, as in /subA/y/z#1; main's own
        // items have 0.
        const char* found;
    } cases[] = {
        {"own item by path", true, nullptr, u"/mnt/own1", "/mnt/own1#0"},
        {"sub-browser item by path", true, nullptr, u"/subA/y/z", "/subA/y/z#1"},
        {"second sub-browser by path", true, nullptr, u"/subB/q", "/subB/q#2"},
        {"relative to a mount item", true, mount_a.get(), u"y/z", "/subA/y/z#1"},
        {"nowhere", true, nullptr, u"/nowhere", "(none)"},
        {"name under a mount item", false, mount_a.get(), u"x", "/subA/x#1"},
        {"name not below the item: again from the root", false, y.get(), u"mnt", "/mnt#0"},
        {"name from no item", false, nullptr, u"disks", "/disks#0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FXQBrowserItem> found = c.by_path ? main->findItem(c.item, c.key)
                                                          : main->findItemByName(c.item, c.key);
        EXPECT_EQ(Found(found), c.found);
    }
    // findChildItem follows the chain to the browser that holds the item.
    EXPECT_EQ(Found(main->findChildItem(y.get(), u"z")), "/subA/y/z#0");
    EXPECT_EQ(Found(main->findChildItem(mnt.get(), u"own1")), "/mnt/own1#0");
    // x is a child of /subA, not of /mnt: findChildItem looks one level down and does not search
    // the mounted tree.
    EXPECT_EQ(Found(main->findChildItem(mnt.get(), u"x")), "(none)");
}

TEST_F(SubBrowserTest, QueriesAboutSubBrowserItemsAreDelegated) {
    main->registerSubBrowser(mnt.get(), sub_a->getRootItem(), sub_a.get(), 0);
    auto x = Item(sub_a.get(), u"/subA/x");
    auto own = Item(main.get(), u"/mnt/own1");
    // The registration number leads to the entry; an unknown one to none.
    auto numbered = x->copy();
    // Set on a copy, so x itself stays without a number for the checks below. With 9 the item is
    // still sub_a's x, yet nothing is found: a number, once present, outranks where the item
    // belongs.
    numbered->registration = 1;
    EXPECT_EQ(main->findRegistration(numbered.get())->browser, sub_a.get());
    numbered->registration = 9;
    EXPECT_EQ(main->findRegistration(numbered.get()), nullptr);
    EXPECT_EQ(main->findRegistration(own.get()), nullptr);
    // The base answers defer to the sub-browser; the main one's own items
    // get the main one's answers.
    FXQBrowser& base = *main;
    // The qualified call bypasses the test browser's overrides and runs the base class code. For x
    // that code gets its answer from sub_a; for own1 it has just an empty text.
    EXPECT_EQ(base.FXQBrowser::getText(x.get()), FXWString(u"x"));
    EXPECT_EQ(base.FXQBrowser::getText(own.get()), FXWString());
    EXPECT_EQ(base.FXQBrowser::getIcon(x.get(), 0), sub_a->getIcon(x.get(), 0));
    EXPECT_EQ(base.FXQBrowser::getDescription(own.get()), FXWString(u"/mnt/own1"));
    // The same item stands on both sides, so the texts alone decide. Alpha equals alpha, which
    // shows that case is ignored.
    EXPECT_EQ(main->compareItems(own.get(), FXWString(u"Alpha"), own.get(), FXWString(u"alpha")), 0);
    EXPECT_EQ(main->compareItems(own.get(), FXWString(u"beta"), own.get(), FXWString(u"Alpha")), 1);
}

}  // namespace browser_tree_test
