// Shares mounted through the stand-in helper, whose "mount" bind-mounts a
// fixture folder of the test's own (root only): reading a share, the
// restricted mount, credentials and cancels, two threads on one share,
// renames, and the unmounting when the manager ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unicode/unistr.h>

#include "filesys/mount/network_directory.h"
#include "network_fixture.h"
#include "runtime/password_hook.h"
#include "temp_dir.h"

namespace share_mount_test {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Dir = std::unique_ptr<i_dir>;

// A null pointer gives an empty string, so that a null name can be compared like any other.
std::string utf8_text(const char16_t* text) {
    std::string out;
    if (text != nullptr) icu::UnicodeString(text).toUTF8String(out);
    return out;
}

// A folder that cannot be read gives one entry such as "error 15", so a test can check names and
// errors with the same matcher. The iterator's failed() also marks the end of the listing. The
// names are sorted because a folder has no fixed order.
std::vector<std::string> names_in(i_dir& dir) {
    std::vector<std::string> names;
    std::unique_ptr<i_dir::iterator> it(dir.iterate());
    if (!it) return {"error " + std::to_string(dir.error())};
    for (; !it->failed(); it->next()) names.push_back(utf8_text(it->name()));
    std::sort(names.begin(), names.end());
    return names;
}

// The answers of the credential prompt in turn; an empty user declines.
std::vector<std::pair<std::u16string, std::u16string>> mount_answers;
// Declined prompts count as well, because the number goes up before the answer is looked at.
int mount_prompts = 0;

// Returning false declines. An empty list declines too, so a prompt the test did not expect ends
// the attempt instead of repeating it.
bool answer_mount_prompt(i_dir* location, const char16_t*) {
    ++mount_prompts;
    if (mount_answers.empty() || mount_answers.front().first.empty()) return false;
    // This copies the pair, so erasing the entry on the next line does not take the strings away.
    // The request holds plain pointers into the copies, which live until query has returned.
    auto [user, password] = mount_answers.front();
    mount_answers.erase(mount_answers.begin());
    file_text_query request;
    request.code = file_query_code("SPWD");
    request.first = user.c_str();
    request.second = password.c_str();
    location->query(&request);
    return true;
}

class ShareMount : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp leaves out the test body, but TearDown still runs; hooked_ tells it
        // whether there is a hook to put back.
        if (!wipertest::is_root()) GTEST_SKIP() << "mounting shares needs root";
        if (!wipertest::have_program("findmnt") || !wipertest::have_program("mount"))
            GTEST_SKIP() << "needs findmnt and mount";
        fixture_ = fixture_dir_.path();
        mkdir((fixture_ + "/sub").c_str(), 0755);
        std::ofstream(fixture_ + "/sub/a.txt") << "hello\n";
        std::ofstream(fixture_ + "/x") << "x\n";
        net.helper().set_bind_fixture(fixture_);
        // Typed paths: the host is found by broadcast.
        net.helper().set_output("resolve", "192.168.1.5 FILESRV OFFICE M\n");
        // The answers and the count are globals, because the hook is a plain function, and would
        // otherwise carry over from the test before.
        mount_answers.clear();
        mount_prompts = 0;
        saved_hook_ = set_password_hook(answer_mount_prompt, true);
        hooked_ = true;
    }
    void TearDown() override {
        if (hooked_) set_password_hook(saved_hook_, true);
        // The manager has to unmount its shares before the mounts are looked at, and before the
        // fixture folders are removed.
        net.end_manager();
        // Whatever a failed test left mounted goes, before the folders do.
        for (const std::string& target : nettest::mounts_below(net.mount_base())) umount2(target.c_str(), MNT_DETACH);
        EXPECT_THAT(nettest::mounts_below(net.mount_base()), IsEmpty());
    }

    i_dir& root() { return *net.manager().GetComputerDir(); }
    // The Dir takes ownership of what open_dir returns.
    Dir open(const char16_t* path) { return Dir(root().open_dir(path)); }

    nettest::NetworkFixture net;
    wipertest::TempDir fixture_dir_;
    std::string fixture_;
    password_hook saved_hook_ = nullptr;
    bool hooked_ = false;
};

TEST_F(ShareMount, AShareIsMountedOnceRestrictedAndReadThroughTheLinuxDirectory) {
    Dir sub = open(u"\\\\FILESRV\\public\\sub\\");
    ASSERT_TRUE(sub);
    EXPECT_THAT(names_in(*sub), ElementsAre("a.txt"));
    EXPECT_EQ(sub->type(), ft_network_drive);
    ASSERT_EQ(net.runs_of("mount"), 1u);
    auto mount = net.helper().calls_of("mount")[0];
    // The target folder is the last argument, after address, host and share. No user stands among
    // them, as this share asks for none.
    const std::string target = mount.args.back();
    EXPECT_THAT(mount.args, ElementsAre(net.helper().paths().helper, "mount", "192.168.1.5", "FILESRV", "public",
                                        ::testing::StartsWith(net.mount_base() + "/net_")));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The options are read from the mount itself, since the helper's success says nothing about
    // them. They turn off set-id bits, device files and running programs, none of which a foreign
    // server should supply.
    const std::string options = nettest::mount_options(target);
    for (const char* option : {"nosuid", "nodev", "noexec"}) EXPECT_THAT(options, HasSubstr(option));

    // Mounted already: no helper, no new directory.
    Dir again = open(u"\\\\filesrv\\PUBLIC\\");
    EXPECT_THAT(names_in(*again), ElementsAre("sub", "x"));
    std::uint64_t total = 0, free = 0, available = 0;
    again->get_space(total, free, available);
    EXPECT_EQ(again->error(), fe_none);
    EXPECT_GT(total, 0u);
    EXPECT_EQ(net.runs_of("mount"), 1u);
    EXPECT_EQ(net.mount_base_entries().size(), 1u);
    std::unique_ptr<si_file> file(root().open_file(u"\\\\FILESRV\\public\\sub\\a.txt"));
    ASSERT_TRUE(file);
    char text[16] = {};
    std::size_t done = 0;
    file->read(text, sizeof text, done);
    // read fills in how many bytes it delivered, and the string is built from that length.
    EXPECT_EQ(std::string(text, done), "hello\n");
}

// Host and share are compared without case, so the first rename stays on one share although the
// two paths are spelled differently.
TEST_F(ShareMount, RenamesStayWithinOneShare) {
    auto* dir = dynamic_cast<rio_dir*>(&root());
    dir->rename(u"\\\\FILESRV\\public\\x", u"\\\\filesrv\\PUBLIC\\y");
    EXPECT_EQ(dir->error(), fe_none);
    EXPECT_EQ(access((fixture_ + "/y").c_str(), F_OK), 0);
    dir->rename(u"\\\\FILESRV\\public\\y", u"\\\\FILESRV\\other\\y");
    EXPECT_EQ(dir->error(), fe_rename);
    dir->rename(u"\\\\FILESRV\\public\\y", u"C:\\y");
    EXPECT_EQ(dir->error(), fe_rename);
    // Neither refused rename may have moved the file.
    EXPECT_EQ(access((fixture_ + "/y").c_str(), F_OK), 0);
}

TEST_F(ShareMount, AWrongPasswordAndACancelLeaveNoDirectory) {
    net.helper().set_login("mount", "bob", "right");
    // The first prompt gives a wrong password and the second declines, which ends the attempt with
    // 15.
    mount_answers = {{u"bob", u"wrong"}, {u"", u""}};
    Dir share = open(u"\\\\FILESRV\\public\\");
    EXPECT_THAT(names_in(*share), ElementsAre("error 15"));
    EXPECT_EQ(mount_prompts, 2);
    EXPECT_THAT(net.mount_base_entries(), IsEmpty());
    EXPECT_THAT(nettest::mounts_below(net.mount_base()), IsEmpty());
    // The right one mounts it.
    mount_answers = {{u"bob", u"right"}};
    // The same Dir object is used again: its earlier failure is not kept, and reading it starts a
    // new attempt.
    EXPECT_THAT(names_in(*share), ElementsAre("sub", "x"));
    auto mounts = net.helper().calls_of("mount");
    // The first attempt makes run 0 without credentials and run 1 with "wrong". The second makes
    // run 2 without, run 3 with the stored "wrong", and run 4 with "right" after the third prompt.
    ASSERT_EQ(mounts.size(), 5u);
    // A new attempt starts without credentials, then tries the stored ones
    // at once before it asks.
    EXPECT_EQ(mounts[2].args.size(), 6u);
    EXPECT_EQ(mounts[3].input, "wrong\n");
    EXPECT_EQ(mounts[4].input, "right\n");
    EXPECT_EQ(mount_prompts, 3);
}

TEST_F(ShareMount, TwoThreadsMountingOneShareMakeOneMount) {
    auto& browser = net.manager();
    ASSERT_EQ(browser.load_workgroups(), 0);
    auto* host = browser.find_host(u"FILESRV", nullptr);
    ASSERT_NE(host, nullptr);
    std::u16string first, second;
    int first_error = -1, second_error = -1;
    // Each thread writes a string and an error of its own, which are read only after both joins.
    // What they share is the browser and the host, and the different spellings must still count as
    // one share.
    std::thread a([&] { first_error = browser.mount_share(host, u"public", first); });
    std::thread b([&] { second_error = browser.mount_share(host, u"PUBLIC", second); });
    a.join();
    b.join();
    EXPECT_EQ(first_error, 0);
    EXPECT_EQ(second_error, 0);
    EXPECT_EQ(first, second);
    // The thread that comes second has to wait for the first mount and take over its path;
    // otherwise there would be two runs and two folders.
    EXPECT_EQ(net.runs_of("mount"), 1u);
    EXPECT_EQ(net.mount_base_entries().size(), 1u);
    EXPECT_EQ(nettest::mounts_below(net.mount_base()).size(), 1u);
    // A share never listed is recorded under the name it was mounted by.
    auto* share = browser.find_share(host, u"public");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->comment, u"");
}

TEST_F(ShareMount, TheEndUnmountsEveryShareAndABusyOneKeepsItsDirectory) {
    Dir one = open(u"\\\\FILESRV\\public\\sub\\");
    Dir two = open(u"\\\\FILESRV\\second\\sub\\");
    ASSERT_THAT(names_in(*one), ElementsAre("a.txt"));
    ASSERT_THAT(names_in(*two), ElementsAre("a.txt"));
    auto mounts = net.helper().calls_of("mount");
    ASSERT_EQ(mounts.size(), 2u);
    const std::string busy_target = mounts[1].args.back();
    // An open file keeps the second mount busy, so a plain umount of it fails.
    const int busy = ::open((busy_target + "/sub/a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    // Both directory objects go first, which leaves the open file as the one thing holding a
    // mount.
    one.reset();
    two.reset();
    net.end_manager();
    // The entries are bare names, so the base path and the slash after it are cut off the target.
    EXPECT_THAT(net.mount_base_entries(), ElementsAre(busy_target.substr(net.mount_base().size() + 1)));
    EXPECT_THAT(nettest::mounts_below(net.mount_base()), ElementsAre(busy_target));
    ::close(busy);
    // With the file closed the mount can go. The test clears it away itself, as the manager that
    // made it has ended.
    EXPECT_EQ(umount(busy_target.c_str()), 0);
    rmdir(busy_target.c_str());
}

TEST_F(ShareMount, AMountThatCannotBeRestrictedIsUndone) {
    // The helper claims success without mounting: the remount fails.
    net.helper().set_bind_fixture("");
    std::remove(net.helper().dir().file("conf/bind").c_str());
    Dir share = open(u"\\\\FILESRV\\public\\");
    // The new target folder has to be removed again when the remount fails, or each attempt would
    // leave one behind.
    EXPECT_THAT(names_in(*share), ElementsAre("error 11"));
    EXPECT_THAT(net.mount_base_entries(), IsEmpty());
    // A helper failing after it mounted leaves nothing mounted either.
    net.helper().set_bind_fixture(fixture_);
    // Here the order is turned round: the bind mount exists by the time the helper exits with 1.
    // The exit code alone therefore does not tell whether something has to be unmounted.
    net.helper().set_exit("mount", 1);
    EXPECT_THAT(names_in(*share), ElementsAre("error 11"));
    EXPECT_THAT(net.mount_base_entries(), IsEmpty());
    EXPECT_THAT(nettest::mounts_below(net.mount_base()), IsEmpty());
}

}  // namespace share_mount_test
