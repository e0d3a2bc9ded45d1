// The share browser against the stand-in helper: workgroups, hosts and
// shares as the helper reports them, look-ups by name and their negative
// entries, and the rounds of a share listing with credentials.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "network_fixture.h"

namespace share_browser_test {

using filesys::SambaBrowser;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A new fixture object is made for each test, so helper output, call counts and the browser's
// state never pass from one test to the next.
class ShareBrowser : public ::testing::Test {
protected:
    SambaBrowser& browser() { return net.manager(); }
    // Without a workgroup to start from; this only looks among known hosts, so a check through it
    // starts no helper run.
    SambaBrowser::HostInfo* host(const char16_t* name) { return browser().find_host(name, nullptr); }

    nettest::NetworkFixture net;
};

TEST_F(ShareBrowser, WorkgroupsComeFromTheMasterBrowsersWithTheirFirstSpelling) {
    // A record is address, name, workgroup and a flag, where M marks a master browser. The second
    // line spells the workgroup differently and must still join the first. The last line is
    // refused for the blank after its M.
    net.helper().set_output("masters",
                            "192.168.1.5 FILESRV OFFICE M\n"
                            "192.168.1.6 BACKUP office M\n"
                            // Only IPv4 addresses go back to the helper.
                            "fe80::1 ROGUE OFFICE M\n"
                            "-o ROGUE2 OFFICE M\n"
                            "192.168.1.7 ROGUE3 OFFICE M \n");
    ASSERT_EQ(browser().load_workgroups(), 0);
    EXPECT_EQ(browser().networking_state(), SambaBrowser::state_workgroups_loaded);
    SambaBrowser::WorkgroupInfo* office = browser().find_workgroup(u"Office");
    ASSERT_NE(office, nullptr);
    // Look-up ignores case, while the stored name keeps the spelling that came first, not the one
    // asked for.
    EXPECT_EQ(office->name, u"OFFICE");
    EXPECT_EQ(office->name8, "OFFICE");
    // FILESRV and BACKUP; a refused record must not leave a host behind in the workgroup either.
    ASSERT_EQ(office->hosts.size(), 2u);
    SambaBrowser::HostInfo* backup = host(u"backup");
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->workgroup, office);
    EXPECT_EQ(backup->address, "192.168.1.6");
    // Loading the workgroups only records the masters. Their host lists are fetched later by
    // load_hosts, which goes by this state.
    EXPECT_EQ(backup->master_state, SambaBrowser::HostInfo::master_unasked);
    for (const char16_t* rogue : {u"ROGUE", u"ROGUE2", u"ROGUE3"}) EXPECT_EQ(host(rogue), nullptr);
    // Loaded once per network state.
    ASSERT_EQ(browser().load_workgroups(), 0);
    EXPECT_EQ(net.runs_of("masters"), 1u);
}

TEST_F(ShareBrowser, MastersPrintingNothingIsAskedEightTimesAndTheStateStillMovesOn) {
    net.helper().set_output("masters", "");
    EXPECT_EQ(browser().load_workgroups(), 0);
    // All eight runs belong to the first call. They succeeded and printed nothing, which is a
    // valid answer, so the state advances and the second call below starts no run.
    EXPECT_EQ(net.runs_of("masters"), 8u);
    EXPECT_EQ(browser().networking_state(), SambaBrowser::state_workgroups_loaded);
    EXPECT_EQ(browser().load_workgroups(), 0);
    EXPECT_EQ(net.runs_of("masters"), 8u);
    // Until a DHCP report, which asks again.
    ASSERT_TRUE(net.report({"request=bound", "interface=eth0", "ip=10.0.0.5"}));
    EXPECT_EQ(browser().load_workgroups(), 0);
    // The eight runs from before the report and eight new ones.
    EXPECT_EQ(net.runs_of("masters"), 16u);
}

// The flag "-" gives LAB a host but no master browser, so load_hosts first has to find one with
// "master".
TEST_F(ShareBrowser, AWorkgroupWithoutMasterAsksForOneOncePerListing) {
    net.helper().set_output("masters", "192.168.1.9 PLAIN LAB -\n");
    net.helper().set_output("master", "");
    ASSERT_EQ(browser().load_workgroups(), 0);
    SambaBrowser::WorkgroupInfo* lab = browser().find_workgroup(u"LAB");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(browser().load_hosts(lab), 0);
    EXPECT_EQ(browser().load_hosts(lab), 0);
    // One run for each of the two calls: finding no master is not remembered, and without one
    // there is nobody to send "hosts" to.
    EXPECT_EQ(net.runs_of("master"), 2u);
    EXPECT_EQ(net.runs_of("hosts"), 0u);
    auto master = net.helper().calls_of("master");
    EXPECT_THAT(master[0].args, ElementsAre(net.helper().paths().helper, "master", "LAB"));

    // Now the third call finds a master and reads its host list within the same call.
    net.helper().set_output("master", "192.168.1.10 LABMASTER LAB M\n");
    net.helper().set_output("hosts", "NEWPC LAB Lab computer\n");
    EXPECT_EQ(browser().load_hosts(lab), 0);
    EXPECT_EQ(net.runs_of("master"), 3u);
    auto hosts = net.helper().calls_of("hosts");
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_THAT(hosts[0].args, ElementsAre(net.helper().paths().helper, "hosts", "192.168.1.10", "LABMASTER"));
    ASSERT_NE(host(u"NEWPC"), nullptr);
    // A host's master is the one whose list named it, here the master found just before.
    EXPECT_EQ(host(u"NEWPC")->master, host(u"LABMASTER"));
    EXPECT_EQ(host(u"NEWPC")->address, "") << "host records carry no address";
    // Its master's list is read once.
    EXPECT_EQ(browser().load_hosts(lab), 0);
    // Still three "master" runs and one "hosts" run: with a known master that was already asked,
    // the call needs no helper.
    EXPECT_EQ(net.runs_of("master") + net.runs_of("hosts"), 4u);
    // A null workgroup is answered with error 7, not with a crash.
    EXPECT_EQ(browser().load_hosts(nullptr), 7);
}

TEST_F(ShareBrowser, HostCommentsFollowTheLastNonEmptyOneAndShareCommentsAlwaysReplace) {
    // The helper receives the four characters \x20, an escaped blank, so that a name with a blank
    // stays one field of the record. The browser decodes it to "PC ONE".
    net.helper().set_output("hosts", "PC\\x20ONE OFFICE First\n");
    ASSERT_EQ(browser().load_workgroups(), 0);
    SambaBrowser::WorkgroupInfo* office = browser().find_workgroup(u"OFFICE");
    ASSERT_EQ(browser().load_hosts(office), 0);
    SambaBrowser::HostInfo* pc = host(u"pc one");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->name, u"PC ONE");
    EXPECT_EQ(pc->comment, u"First");
    EXPECT_EQ(pc->master, host(u"FILESRV"));

    // Two more master browsers, each found after a DHCP report.
    const char* later[] = {"192.168.1.6 BACKUP OFFICE M\n", "192.168.1.7 CACHE OFFICE M\n"};
    const char* comments[] = {"PC\\x20ONE OFFICE Second\n", "PC\\x20ONE OFFICE \n"};
    // A master is asked for its list only once, so each new comment needs a new master, and
    // load_workgroups looks for one only after a report. Round 0 brings BACKUP with "Second";
    // round 1 brings CACHE with an empty comment, which must not wipe out "Second".
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(net.report({"request=bound", "interface=eth0", "ip=10.0.0.5"}));
        net.helper().set_output("masters", later[i]);
        net.helper().set_output("hosts", comments[i]);
        ASSERT_EQ(browser().load_workgroups(), 0);
        ASSERT_EQ(browser().load_hosts(office), 0);
    }
    // One run each for FILESRV, BACKUP and CACHE; the masters already asked are not asked again
    // after a report.
    EXPECT_EQ(net.runs_of("hosts"), 3u);
    EXPECT_EQ(pc->comment, u"Second");
    EXPECT_EQ(pc->master, host(u"FILESRV")) << "the first master stays";

    // A failed listing keeps what it printed; the next one replaces the
    // comment even with an empty one.
    net.helper().set_output("shares", "public Old\n");
    // The helper prints a share and then exits with 5, which load_shares answers with 15 when no
    // credentials can be had.
    net.helper().set_exit("shares", 5);
    SambaBrowser::HostInfo* filesrv = host(u"FILESRV");
    EXPECT_EQ(browser().load_shares(filesrv), 15) << "no prompt here";
    ASSERT_NE(browser().find_share(filesrv, u"PUBLIC"), nullptr);
    EXPECT_EQ(browser().find_share(filesrv, u"PUBLIC")->comment, u"Old");
    // The flag stays false after a failure although a share was recorded, and so the next call
    // asks the helper again.
    EXPECT_FALSE(filesrv->shares_loaded.load());
    net.helper().set_output("shares", "Public \n");
    net.helper().set_exit("shares", 0);
    EXPECT_EQ(browser().load_shares(filesrv), 0);
    EXPECT_EQ(browser().find_share(filesrv, u"public")->comment, u"");
    // The later listing replaces the spelling too, while the share stays one entry because names
    // are compared without case.
    EXPECT_EQ(browser().find_share(filesrv, u"public")->name, u"Public");
}

TEST_F(ShareBrowser, ANameNotFoundIsAskedForOnceUntilTheNextDhcpReport) {
    net.helper().set_output("status", "");
    // The first call runs "resolve" and then "status" without success and records the name as not
    // found. The second, in another case, meets that entry and runs nothing.
    EXPECT_EQ(browser().lookup_host(u"GHOST", nullptr), nullptr);
    EXPECT_EQ(browser().lookup_host(u"ghost", nullptr), nullptr);
    EXPECT_EQ(net.runs_of("status"), 1u);
    EXPECT_EQ(net.runs_of("resolve"), 1u);
    auto resolve = net.helper().calls_of("resolve");
    EXPECT_THAT(resolve[0].args, ElementsAre(net.helper().paths().helper, "resolve", "GHOST"));
    // The report drops the negative entry and also names a WINS server, which adds a step to the
    // next look-up.
    ASSERT_TRUE(net.report({"request=bound", "interface=eth0", "ip=10.0.0.5", "wins=10.0.0.9"}));
    net.helper().set_output("status", "10.0.0.77 GHOST HAUNTED -\n");
    SambaBrowser::HostInfo* ghost = browser().lookup_host(u"Ghost", nullptr);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->address, "10.0.0.77");
    EXPECT_EQ(ghost->workgroup, browser().find_workgroup(u"HAUNTED"));
    // The WINS server was asked first, then the broadcast, then the host.
    resolve = net.helper().calls_of("resolve");
    // One run from the first look-up and two from this one: with the WINS server's address before
    // the name, then with the name alone. Both find nothing, and "status" gives the answer.
    ASSERT_EQ(resolve.size(), 3u);
    EXPECT_THAT(resolve[1].args, ElementsAre(net.helper().paths().helper, "resolve", "10.0.0.9", "Ghost"));
    EXPECT_EQ(net.runs_of("status"), 2u);
    // Once found, the host is answered from what is known, so the count of "status" runs stays at
    // two.
    EXPECT_EQ(browser().lookup_host(u"GHOST", nullptr), ghost);
    EXPECT_EQ(net.runs_of("status"), 2u);
}

TEST_F(ShareBrowser, FindHostAnswersThroughTheIndexWithoutAskingTheNetwork) {
    net.helper().set_output("masters", "192.168.1.5 FILESRV OFFICE M\n192.168.1.9 PLAIN LAB -\n");
    ASSERT_EQ(browser().load_workgroups(), 0);
    // The count of all runs is taken after loading; any later helper run, whatever its command,
    // would change it.
    const std::size_t runs = net.helper().calls().size();
    SambaBrowser::WorkgroupInfo* lab = browser().find_workgroup(u"LAB");
    // FILESRV is in OFFICE but is looked for from LAB: the workgroup passed in does not limit the
    // search.
    SambaBrowser::HostInfo* filesrv = browser().find_host(u"filesrv", lab);
    ASSERT_NE(filesrv, nullptr);
    EXPECT_EQ(filesrv->workgroup, browser().find_workgroup(u"OFFICE"));
    EXPECT_EQ(browser().find_host(u"NOBODY", lab), nullptr);
    // Even lookup_host, which may ask the network, returns a known host without a helper run.
    EXPECT_EQ(browser().lookup_host(u"FILESRV", lab), filesrv);
    EXPECT_EQ(net.helper().calls().size(), runs);
}

TEST_F(ShareBrowser, AnEmptyShareListingStillCountsAsRead) {
    net.helper().set_output("shares", "");
    ASSERT_EQ(browser().load_workgroups(), 0);
    SambaBrowser::HostInfo* filesrv = host(u"FILESRV");
    EXPECT_EQ(browser().load_shares(filesrv), 0);
    // The flag, not the number of shares, tells a host that was read and has none from one never
    // read. Going by the empty list would run the helper on every call.
    EXPECT_TRUE(filesrv->shares_loaded.load());
    EXPECT_THAT(filesrv->shares, IsEmpty());
    EXPECT_EQ(browser().load_shares(filesrv), 0);
    EXPECT_EQ(net.runs_of("shares"), 1u);
    EXPECT_EQ(browser().load_shares(nullptr), 7);
}

TEST_F(ShareBrowser, CredentialsStoredBeforeTheFirstListingAreTriedAfterARoundWithout) {
    net.helper().set_login("shares", "bob", "pa ss");
    ASSERT_EQ(browser().load_workgroups(), 0);
    SambaBrowser::HostInfo* filesrv = host(u"FILESRV");
    // Set before any listing, so there is no earlier refusal that could have led the browser to
    // them.
    browser().set_credentials(filesrv, u"bob", u"pa ss");
    EXPECT_EQ(filesrv->user8, "bob");
    EXPECT_EQ(browser().load_shares(filesrv), 0);
    auto shares = net.helper().calls_of("shares");
    // The first round goes without user and password and is refused; the second brings the stored
    // ones and succeeds within the same load_shares call.
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_THAT(shares[0].args, ElementsAre(net.helper().paths().helper, "shares", "192.168.1.5", "FILESRV"));
    EXPECT_EQ(shares[0].input, "");
    EXPECT_THAT(shares[1].args,
                ElementsAre(net.helper().paths().helper, "shares", "192.168.1.5", "FILESRV", "bob"));
    // Only the user is an argument. The password goes through standard input with a newline, as
    // other users can often read the arguments of a process; its blank arrives unchanged.
    EXPECT_EQ(shares[1].input, "pa ss\n");
}

// PC ONE is known only from a host list, which carries no address, so load_shares has to resolve
// the name first.
TEST_F(ShareBrowser, AHostWithoutAddressThatNobodyResolvesIsNotReachable) {
    net.helper().set_output("hosts", "FILESRV OFFICE File server\nPC\\x20ONE OFFICE \n");
    ASSERT_EQ(browser().load_workgroups(), 0);
    ASSERT_EQ(browser().load_hosts(browser().find_workgroup(u"OFFICE")), 0);
    SambaBrowser::HostInfo* pc = host(u"PC ONE");
    ASSERT_NE(pc, nullptr);
    // No address was found, so the answer is 11, and as the last check shows, "shares" is never
    // started.
    EXPECT_EQ(browser().load_shares(pc), 11);
    // Broadcast, then its master browser; the name as one argument.
    auto resolve = net.helper().calls_of("resolve");
    ASSERT_EQ(resolve.size(), 2u);
    EXPECT_THAT(resolve[0].args, ElementsAre(net.helper().paths().helper, "resolve", "PC ONE"));
    EXPECT_THAT(resolve[1].args, ElementsAre(net.helper().paths().helper, "resolve", "192.168.1.5", "PC ONE"));
    EXPECT_EQ(net.runs_of("shares"), 0u);
}

// A helper that is missing, killed, or fails without printing a record is
// no empty network: the listing answers 11 and leaves nothing behind that
// would keep the next listing from asking again.
TEST_F(ShareBrowser, AMissingOrFailingHelperIsAnErrorAndNotAnEmptyNetwork) {
    // The three ways a run can fail: the program cannot be started, it ends with a non-zero code,
    // or a signal ends it.
    enum class Fault { missing, exits_1, killed };
    for (Fault fault : {Fault::missing, Fault::exits_1, Fault::killed}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Each fault gets a browser of its own, since state left by one round could hide the
        // result of the next.
        nettest::NetworkFixture fresh;
        SambaBrowser& browser = fresh.manager();
        fresh.helper().set_output("masters", "");
        if (fault == Fault::missing) {
            filesys::NetworkPaths paths = fresh.helper().paths();
            paths.helper = fresh.helper().dir().file("no-such-helper");
            browser.set_network_paths(paths);
        } else if (fault == Fault::exits_1) {
            fresh.helper().set_exit("masters", 1);
        } else {
            fresh.helper().set_killed("masters");
        }
        EXPECT_EQ(browser.load_workgroups(), 11);
        // Staying in state_started is what makes the second load_workgroups try again. A run that
        // succeeds and prints nothing moves the state on instead, so the two must not be confused.
        EXPECT_EQ(browser.networking_state(), SambaBrowser::state_started);
        EXPECT_THAT(browser.find_workgroup(u"OFFICE"), nullptr);
        EXPECT_EQ(browser.lookup_host(u"FILESRV", nullptr), nullptr);
        EXPECT_EQ(browser.load_workgroups(), 11);
    }
}

TEST_F(ShareBrowser, AListingThatFailedIsAskedForAgainOnceTheHelperWorks) {
    net.helper().set_output("masters", "");
    net.helper().set_exit("masters", 1);
    EXPECT_EQ(browser().load_workgroups(), 11);
    // Failing runs are repeated as often as empty ones: eight times within one call.
    EXPECT_EQ(net.runs_of("masters"), 8u);
    net.helper().set_output("masters", "192.168.1.5 FILESRV OFFICE M\n");
    net.helper().set_exit("masters", 0);
    ASSERT_EQ(browser().load_workgroups(), 0);
    SambaBrowser::WorkgroupInfo* office = browser().find_workgroup(u"OFFICE");
    ASSERT_NE(office, nullptr);

    // The master's host list: a failed run leaves it to be asked again.
    net.helper().set_exit("hosts", 1);
    net.helper().set_output("hosts", "");
    EXPECT_EQ(browser().load_hosts(office), 11);
    // Had the master been marked as asked before its run succeeded, the next load_hosts would skip
    // it and PC ONE would never appear.
    EXPECT_EQ(host(u"FILESRV")->master_state, SambaBrowser::HostInfo::master_unasked);
    net.helper().set_exit("hosts", 0);
    net.helper().set_output("hosts", "PC\\x20ONE OFFICE \n");
    EXPECT_EQ(browser().load_hosts(office), 0);
    EXPECT_NE(host(u"PC ONE"), nullptr);
    EXPECT_EQ(host(u"FILESRV")->master_state, SambaBrowser::HostInfo::master_asked);

    // A workgroup without a master whose "master" run fails.
    net.helper().set_output("resolve", "192.168.1.9 PLAIN LAB -\n");
    // The look-up adds PLAIN, and with it LAB, as a workgroup that has a host but no master
    // browser.
    ASSERT_NE(browser().lookup_host(u"PLAIN", nullptr), nullptr);
    net.helper().set_exit("master", 1);
    EXPECT_EQ(browser().load_hosts(browser().find_workgroup(u"LAB")), 11);
    net.helper().set_exit("master", 0);
    // The same call now returns 0, so the failed "master" run left nothing behind that blocks a
    // new one.
    EXPECT_EQ(browser().load_hosts(browser().find_workgroup(u"LAB")), 0);

    // A look-up no helper run answered is not remembered as not found.
    net.helper().set_output("resolve", "");
    net.helper().set_exit("resolve", 1);
    net.helper().set_exit("status", 1);
    EXPECT_EQ(browser().lookup_host(u"LATE", nullptr), nullptr);
    // Only "status" is repaired while "resolve" goes on failing: one run that answers is enough to
    // find the host. A negative entry from the call before, like the one GHOST gets above, would
    // have stopped this look-up before it ran anything.
    net.helper().set_exit("status", 0);
    net.helper().set_output("status", "10.0.0.7 LATE OFFICE -\n");
    EXPECT_NE(browser().lookup_host(u"LATE", nullptr), nullptr);
}

}  // namespace share_browser_test
