// The network entry of the computer tree in process, against the stand-in
// helper: the root with "net", workgroups, hosts and shares as directories,
// their paths, labels and comparisons, and the credential prompt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include "filesys/mount/network_directory.h"
#include "network_fixture.h"
#include "runtime/password_hook.h"

namespace network_tree_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Dir = std::unique_ptr<i_dir>;

// A null pointer gives an empty string, so an absent name can be printed and compared like an
// empty one.
std::string utf8_of(const char16_t* text) {
    std::string out;
    if (text != nullptr) icu::UnicodeString(text).toUTF8String(out);
    return out;
}

// "TYPE NAME" of every entry.
std::vector<std::string> listing(i_dir& dir) {
    // A directory that gives no iterator is reported as one "error N" entry from the directory
    // itself. Otherwise entries are read until the iterator fails, and fe_end is the normal way to
    // stop; another error is appended after the entries already read, so a listing cut short never
    // equals a complete one.
    std::vector<std::string> entries;
    std::unique_ptr<i_dir::iterator> it(dir.iterate());
    if (!it) return {"error " + std::to_string(dir.error())};
    for (; !it->failed(); it->next()) entries.push_back(std::to_string(it->type()) + " " + utf8_of(it->name()));
    if (it->error() != fe_end) entries.push_back("error " + std::to_string(it->error()));
    return entries;
}

// Null and directories of other classes both fail the cast and give -1, so a test can compare
// kinds without first checking that the directory opened.
file_type kind_of(i_dir* dir) {
    auto* net = dynamic_cast<LinuxMountManager::Directory*>(dir);
    return net != nullptr ? net->Kind() : static_cast<file_type>(-1);
}

// A drive that is never opened.
class IdleDrive : public MountManager::DriveHandler {
public:
    rio_dir* OpenPath(const std::u16string&) override { return nullptr; }
    file_type GetKind() override { return ft_volume; }
};

// What the credential prompt was asked, and its answers in turn (an empty
// user declines).
struct PromptRecord {
    std::vector<std::string> asked;
    std::vector<std::pair<std::u16string, std::u16string>> answers;
};
// The hook's signature has no room for a context pointer, so the record is shared at namespace
// level and SetUp clears it before each test.
PromptRecord prompts;

// The question is noted before an answer is looked for, so declined prompts are counted too. True
// means that the location accepted the credentials, not that the server did: that shows only when
// the listing is tried again.
bool record_prompt(i_dir* location, const char16_t* user) {
    prompts.asked.push_back(std::to_string(kind_of(location)) + " " + utf8_of(location->path()) + " " +
                            utf8_of(user));
    if (prompts.answers.empty()) return false;
    // This copies the pair, since the erase below destroys the queued one while the request still
    // points into both strings.
    auto [name, password] = prompts.answers.front();
    prompts.answers.erase(prompts.answers.begin());
    if (name.empty()) return false;
    file_text_query request;
    request.code = file_query_code("SPWD");
    request.first = name.c_str();
    request.second = password.c_str();
    location->query(&request);
    return location->error() == fe_none;
}

class NetworkTree : public ::testing::Test {
protected:
    void SetUp() override {
        prompts = {};
        // The hook is global to the process, so the previous one is kept and put back in TearDown.
        saved_hook_ = set_password_hook(record_prompt, true);
    }
    void TearDown() override { set_password_hook(saved_hook_, true); }

    i_dir& root() { return *net.manager().GetComputerDir(); }
    // Opens each name from the one before, starting at the root.
    Dir open(const std::vector<const char16_t*>& names) {
        Dir dir(root().open_dir(u"."));
        for (const char16_t* name : names) {
            if (!dir) return nullptr;
            // The child is opened before reset deletes its parent, so a directory has to stay
            // usable after the one it was opened from is gone.
            dir.reset(dir->open_dir(name));
        }
        return dir;
    }
    // Lists net, OFFICE and FILESRV, so that the browser knows them.
    void browse_office() {
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_THAT(listing(*open({u"net"})), ElementsAre("19 OFFICE"));
        ASSERT_THAT(listing(*open({u"net", u"OFFICE"})), ElementsAre("20 FILESRV", "20 PC ONE"));
        ASSERT_THAT(listing(*open({u"net", u"OFFICE", u"FILESRV"})), ElementsAre("21 public"));
    }

    nettest::NetworkFixture net;
    password_hook saved_hook_ = nullptr;
};

TEST_F(NetworkTree, TheRootListsTheLettersAndThenTheNetwork) {
    EXPECT_THAT(listing(root()), ElementsAre("18 net"));
    // Drive numbers count from A as 0, so 2 is listed as C: and 4 as E:.
    net.manager().Bind(2, new IdleDrive, true);
    net.manager().Bind(4, new IdleDrive, true);
    EXPECT_THAT(listing(root()), ElementsAre("10 C:", "10 E:", "18 net"));
    std::unique_ptr<i_dir::iterator> entry(root().find(u"net"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type(), ft_network);
    net.manager().ReleaseDrives();

    // Without a usable network there is no "net".
    net.end_manager();
    LinuxMountManager offline(filesys::NetworkPaths::offline());
    EXPECT_THAT(listing(*offline.GetComputerDir()), IsEmpty());
    std::unique_ptr<i_dir::iterator> none(offline.GetComputerDir()->find(u"net"));
    EXPECT_FALSE(none);
    EXPECT_EQ(offline.GetComputerDir()->error(), fe_invalid);
}

TEST_F(NetworkTree, WorkgroupsHostsAndSharesAreBrowsedAsDirectories) {
    browse_office();
    // OFFICE is listed once and then passed through again on the way to FILESRV; the single call
    // shows that opening a workgroup does not fetch its hosts again.
    auto hosts = net.helper().calls_of("hosts");
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_THAT(hosts[0].args, ElementsAre(net.helper().paths().helper, "hosts", "192.168.1.5", "FILESRV"));

    Dir share = open({u"\\\\FILESRV\\public\\"});
    ASSERT_TRUE(share);
    // Kind() and type() answer differently for the same share, so each is checked on its own.
    EXPECT_EQ(kind_of(share.get()), ft_share);
    EXPECT_EQ(share->type(), ft_network_drive);
    char16_t label[64];
    share->get_label(label, 64);
    EXPECT_EQ(utf8_of(label), "Public files");
    Dir host = open({u"net", u"OFFICE", u"FILESRV"});
    host->get_label(label, 64);
    EXPECT_EQ(utf8_of(label), "File server");
    // A longer label is cut and still terminated.
    std::memset(label, 0xff, sizeof label);
    // The buffer was filled with 0xff, so the terminator must come from get_label. A size of 5
    // leaves room for the four characters of "File" and the zero.
    host->get_label(label, 5);
    EXPECT_EQ(utf8_of(label), "File");
    // Neither the network nor a workgroup has a label or space.
    Dir network = open({u"net"});
    network->get_label(label, 64);
    EXPECT_EQ(network->error(), fe_not_supported);
    // Starting from 1 shows that the failing call itself sets all three to zero.
    std::uint64_t total = 1, free = 1, available = 1;
    network->get_space(total, free, available);
    EXPECT_EQ(network->error(), fe_invalid);
    EXPECT_EQ(total + free + available, 0u);
    // "PC ONE" goes back to the helper as one argument.
    net.helper().set_output("resolve", "192.168.1.7 PC\\x20ONE OFFICE -\n");
    EXPECT_THAT(listing(*open({u"net", u"OFFICE", u"PC ONE"})), ElementsAre("21 public"));
    auto shares = net.helper().calls_of("shares");
    // The first call is the listing of FILESRV in browse_office, the second is the one for PC ONE.
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_THAT(shares[1].args, ElementsAre(net.helper().paths().helper, "shares", "192.168.1.7", "PC ONE"));
}

TEST_F(NetworkTree, AFailingHelperLeavesItsErrorOnTheDirectoryInsteadOfAnEmptyListing) {
    net.helper().set_output("masters", "");
    net.helper().set_exit("masters", 127);
    // The same directory name lists properly further down once the helper succeeds, so a failure
    // must not be remembered as the network's contents.
    EXPECT_THAT(listing(*open({u"net"})), ElementsAre("error 11"));
    net.helper().set_exit("masters", 0);
    net.helper().set_output("masters", "192.168.1.5 FILESRV OFFICE M\n");
    net.helper().set_exit("hosts", 1);
    net.helper().set_output("hosts", "");
    // Listing the network needs only the masters, so the failing hosts command shows up one level
    // lower.
    EXPECT_THAT(listing(*open({u"net"})), ElementsAre("19 OFFICE"));
    EXPECT_THAT(listing(*open({u"net", u"OFFICE"})), ElementsAre("error 11"));
    net.helper().set_exit("shares", 1);
    EXPECT_THAT(listing(*open({u"net", u"OFFICE", u"FILESRV"})), ElementsAre("error 11"));
}

TEST_F(NetworkTree, NamesPathsAndEntriesOfNetworkDirectories) {
    // Only the exact name opens the network.
    Dir upper(root().open_dir(u"NET"));
    // Whether "NET" opens as something else or not at all is left open, and the same holds for
    // find below.
    EXPECT_NE(kind_of(upper.get()), ft_network);
    std::unique_ptr<i_dir::iterator> found(root().find(u"NET"));
    EXPECT_TRUE(!found || found->type() != ft_network);
    // A name in the wrong case must not start a network scan either.
    EXPECT_EQ(net.runs_of("masters"), 0u);

    browse_office();
    Dir office = open({u"net", u"office"});
    Dir host(office->open_dir(u"filesrv"));
    ASSERT_TRUE(host);
    EXPECT_EQ(kind_of(host.get()), ft_host);
    // The path keeps the spelling it was opened with, although the lookup ignored case.
    EXPECT_EQ(utf8_of(host->path()), "\\\\filesrv\\");
    Dir back(host->open_dir(u".."));
    ASSERT_TRUE(back);
    EXPECT_EQ(kind_of(back.get()), ft_workgroup);
    // One was reached through ".." and the other opened as "office"; they are separate objects but
    // the same workgroup.
    EXPECT_EQ(back->compare_dir(office.get()), 0);
    EXPECT_THAT(listing(*back), ElementsAre("20 FILESRV", "20 PC ONE"));
    Dir up(back->open_dir(u".."));
    EXPECT_EQ(kind_of(up.get()), ft_network);

    // Each row holds a released pointer, which the loop below takes back into a Dir so that it is
    // deleted after its check.
    struct Found {
        i_dir* dir;
        const char16_t* name;
        std::string entry;
    } finds[] = {
        {open({u"net"}).release(), u"office", "19 OFFICE"},
        {open({u"net", u"OFFICE"}).release(), u"filesrv", "20 FILESRV"},
        {open({u"net", u"OFFICE"}).release(), u"nobody", "error 7"},
        {open({u"net", u"OFFICE", u"FILESRV"}).release(), u"PUBLIC", "21 public"},
        // A share the host did not list keeps the name asked for.
        {open({u"net", u"OFFICE", u"FILESRV"}).release(), u"Hidden$", "21 Hidden$"},
        {open({u"net"}).release(), u"LAB", "error 7"},
    };
    for (Found& f : finds) {
        Dir owner(f.dir);
        std::unique_ptr<i_dir::iterator> it(owner->find(f.name));
        // A found entry shows the listed spelling, so "office" gives "19 OFFICE"; a missing one
        // gives a null iterator and leaves the error on the directory.
        EXPECT_EQ(it ? std::to_string(it->type()) + " " + utf8_of(it->name()) : "error " + std::to_string(owner->error()),
                  f.entry);
        if (it) {
            it->next();
            EXPECT_EQ(it->error(), fe_not_supported) << "a single entry has no successor";
        }
    }
    // The directory is a temporary that is gone after this statement, so the iterator must not
    // depend on it.
    std::unique_ptr<i_dir::iterator> self(open({u"\\\\filesrv\\PUBLIC\\"})->self());
    ASSERT_TRUE(self);
    EXPECT_EQ(utf8_of(self->name()), "public");
    EXPECT_EQ(self->type(), ft_share);
    // Case is ignored, and a name sorts before a longer one that begins with it.
    windows_dir::identifier a(u"office"), b(u"OFFICE"), c(u"OFFICES");
    EXPECT_EQ(office->compare_identifiers(&a, &b), 0);
    EXPECT_LT(office->compare_identifiers(&b, &c), 0);
    // A workgroup the browser does not know opens, but cannot be listed.
    Dir lab = open({u"net", u"LAB"});
    ASSERT_TRUE(lab);
    EXPECT_THAT(listing(*lab), ElementsAre("error 7"));
}

TEST_F(NetworkTree, CompareDirFollowsTheKindsOfBothDirectories) {
    browse_office();
    // The number is the directory's kind and labels the failure messages; the names are the steps
    // given to open().
    const std::vector<std::pair<const char*, std::vector<const char16_t*>>> dirs = {
        {"7", {u"C:\\WORK\\"}},
        {"11", {u"\\\\FILESRV\\public\\sub\\"}},
        {"17", {}},
        {"18", {u"net"}},
        {"19", {u"net", u"OFFICE"}},
        {"20", {u"\\\\FILESRV\\"}},
        {"21", {u"\\\\FILESRV\\public\\"}},
    };
    // The row's directory is asked about the column's: 0 means the same, 1 that the row contains
    // the column, 2 anything else. So 18 with 19 is 1, as the network holds OFFICE, while 19 with
    // 18 is 2. The host's path names no workgroup, so the 1 for 19 with 20 relies on browse_office
    // having run.
    const int expected[7][7] = {
        {0, 2, 2, 2, 2, 2, 2},  // 7
        {2, 0, 2, 2, 2, 2, 2},  // 11
        {1, 1, 0, 1, 1, 1, 1},  // 17
        {2, 1, 2, 0, 1, 1, 1},  // 18
        {2, 1, 2, 2, 0, 1, 1},  // 19
        {2, 1, 2, 2, 2, 0, 1},  // 20
        {2, 1, 2, 2, 2, 2, 0},  // 21
    };
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        for (std::size_t j = 0; j < dirs.size(); ++j) {
            // Both sides are opened anew for each pair, so the zeros on the diagonal compare two
            // objects and not one with itself.
            Dir mine = open(dirs[i].second);
            Dir theirs = open(dirs[j].second);
            ASSERT_TRUE(mine && theirs);
            EXPECT_EQ(mine->compare_dir(theirs.get()), expected[i][j]) << dirs[i].first << " with " << dirs[j].first;
        }
    }
    // Hosts the browser does not know compare by their paths.
    Dir ghost = open({u"\\\\GHOST\\"});
    Dir ghost_share = open({u"\\\\ghost\\data\\"});
    EXPECT_EQ(ghost->compare_dir(ghost_share.get()), 1);
    Dir other_office = open({u"\\\\PC ONE\\"});
    EXPECT_EQ(other_office->compare_dir(open({u"\\\\FILESRV\\public\\"}).get()), 2);
    EXPECT_EQ(root().compare_dir(nullptr), 2);
}

TEST_F(NetworkTree, ADeniedListingAsksThroughTheHookAndThePasswordStaysOnStandardInput) {
    net.helper().set_login("shares", "bob", "s3cr3t pw");
    ASSERT_THAT(listing(*open({u"net"})), ElementsAre("19 OFFICE"));
    // Declined: 15, and the next listing asks again.
    EXPECT_THAT(listing(*open({u"net", u"OFFICE", u"FILESRV"})), ElementsAre("error 15"));
    // The entry ends in a space because no user had been tried yet.
    EXPECT_THAT(prompts.asked, ElementsAre("20 \\\\FILESRV\\ "));
    prompts.answers = {{u"alice", u"wrong"}, {u"bob", u"s3cr3t pw"}};
    EXPECT_THAT(listing(*open({u"net", u"OFFICE", u"FILESRV"})), ElementsAre("21 public"));
    // The record still holds the declined prompt. The new listing first asks without a user, and
    // after the wrong password it asks again with "alice" as the name last tried.
    EXPECT_THAT(prompts.asked, ElementsAre("20 \\\\FILESRV\\ ", "20 \\\\FILESRV\\ ", "20 \\\\FILESRV\\ alice"));

    auto shares = net.helper().calls_of("shares");
    // Two calls ran without credentials, one for the declined listing and one at the start of the
    // next; alice and bob account for the other two.
    ASSERT_EQ(shares.size(), 4u);
    EXPECT_EQ(shares[2].args.back(), "alice");
    EXPECT_EQ(shares[2].input, "wrong\n");
    EXPECT_EQ(shares[3].args.back(), "bob");
    EXPECT_EQ(shares[3].input, "s3cr3t pw\n");
    // Every helper call is searched, not only those for shares. The descriptor check shows that
    // the helper inherits nothing beyond its three standard streams.
    for (const nettest::HelperCall& call : net.helper().calls()) {
        for (const std::string& text : call.args) EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
        for (const std::string& text : call.env) EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
        EXPECT_EQ(call.cmdline.find("s3cr3t"), std::string::npos);
        EXPECT_THAT(call.fds, ElementsAre(0, 1, 2));
    }
    // Credentials reach only hosts, shares and directories in shares.
    file_text_query request;
    request.code = file_query_code("SPWD");
    request.first = u"x";
    request.second = u"y";
    Dir office = open({u"net", u"OFFICE"});
    office->query(&request);
    EXPECT_EQ(office->error(), fe_not_supported);
}

}  // namespace network_tree_test
