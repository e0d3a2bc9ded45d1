// The network interface table: address texts and lists, reading the
// kernel's counter file, and the probe that decides whether networking can
// start.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesys/address_lists.h"
#include "filesys/samba_browser.h"
#include "standin_helper.h"

namespace interface_table_test {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NormalizeAddress, InetAtonRulesWrittenInDottedForm) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0.0.0.0", ""},          {"300.1.1.1", ""},       {"", ""},
        {"010.0.0.1", "8.0.0.1"}, {"10.1", "10.0.0.1"},    {"0x0a.0.0.1", "10.0.0.1"},
        {"192.168.1.5", "192.168.1.5"}, {"10.0.0.001", "10.0.0.1"}, {"bad", ""},
        {"0", ""},                {"167772161", "10.0.0.1"}, {"1.2.3.4.5", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        filesys::normalize_address(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(AddressLists, NormalisedListDropsEmptyAndRepeatedAddresses) {
    std::vector<std::string> list{"10.0.0.1", "10.0.0.001", "bad", "10.0.0.2"};
    filesys::normalize_address_list(list);
    EXPECT_THAT(list, ElementsAre("10.0.0.1", "10.0.0.2"));
    std::vector<std::string> emptied{"", "0.0.0.0"};
    filesys::normalize_address_list(emptied);
    EXPECT_THAT(emptied, IsEmpty());
}

TEST(AddressLists, AddWordsAppendsEachNewWordOnce) {
    std::vector<std::string> list{"10.0.0.1"};
    filesys::add_words(list, " 10.0.0.2\t10.0.0.1\r\n10.0.0.3\v\f10.0.0.2 ");
    EXPECT_THAT(list, ElementsAre("10.0.0.1", "10.0.0.2", "10.0.0.3"));
    filesys::add_words(list, "");
    EXPECT_EQ(list.size(), 3u);
}

// Opens the table for the tests.
class TableProbe : public filesys::SambaBrowser {
public:
    using SambaBrowser::SambaBrowser;
    // Returns a copy made while net_lock is held, so the tests can examine and index it afterwards
    // without the lock.
    filesys::InterfaceMap table() {
        Processor::MutexLock net(net_lock.get());
        return interfaces;
    }
};

const char net_dev_heading[] =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\n";

TEST(InterfaceTable, ProbeReadsEthernetInterfacesAndTheirCounters) {
    nettest::StandinHelper helper;
    // Of the six rows only eth0, enp3s0 and eth1 are expected in the table; lo, wlan0 and ppp0
    // must be left out. The enp3s0 row has no blank after its colon, starts with the largest
    // 64-bit value and gives three of the sixteen counters, so the other thirteen must read as
    // zero.
    helper.write_net_dev(std::string(net_dev_heading) +
                         "    lo: 100 2 0 0 0 0 0 0 100 2 0 0 0 0 0 0\n"
                         "  eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                         "enp3s0:18446744073709551615 5 6\n"
                         "  eth1: 7 8 x 9\n"
                         " wlan0: 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
                         "  ppp0: 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n");
    TableProbe browser(helper.paths());
    EXPECT_TRUE(browser.network_available());
    EXPECT_EQ(browser.networking_state(), filesys::SambaBrowser::state_interfaces_found);
    auto table = browser.table();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_THAT(table["eth0"].counters, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    EXPECT_THAT(table["enp3s0"].counters,
                ElementsAre(18446744073709551615ull, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // Reading stops at the first text that is not a number.
    EXPECT_THAT(table["eth1"].counters, ElementsAre(7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(table["eth0"].dhcp);
    EXPECT_TRUE(table["eth0"].ip.empty());
}

// A file without a usable row, a file without any text and a file that was not written must all
// end in the same failed state.
TEST(InterfaceTable, NoEthernetInterfaceMeansNoNetwork) {
    struct Case {
        const char* name;
        std::string net_dev;
        bool write;
    } cases[] = {
        {"only loopback", std::string(net_dev_heading) + "    lo: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n", true},
        {"empty file", "", true},
        {"missing file", "", false},
    };
    for (const Case& c : cases) {
        // The helper and the browser are made anew for each case, so a failed state cannot carry
        // over from the case before.
        nettest::StandinHelper helper;
        if (c.write) helper.write_net_dev(c.net_dev);
        TableProbe browser(helper.paths());
        EXPECT_FALSE(browser.network_available()) << c.name;
        EXPECT_EQ(browser.networking_state(), filesys::SambaBrowser::state_failed) << c.name;
        // Nothing leaves the failed state: starting does nothing, runs nothing.
        browser.start_networking();
        EXPECT_EQ(browser.networking_state(), filesys::SambaBrowser::state_failed) << c.name;
        EXPECT_TRUE(helper.calls().empty()) << c.name;
    }
}

// The value keeps any later equals sign, so a=b=c gives key a and value b=c. A line without the
// sign adds nothing, a repeated key takes the last value, and an empty key or an empty value is
// still stored.
TEST(DhcpReportLines, SplitAtTheFirstEqualsSign) {
    filesys::DhcpReport report;
    for (const char* line : {"a=b=c", "no equals sign", "ip=10.0.0.1", "ip=10.0.0.2", "empty=", "=x"})
        filesys::SambaBrowser::parse_dhcp_line(line, report);
    EXPECT_EQ(report, (filesys::DhcpReport{{"a", "b=c"}, {"ip", "10.0.0.2"}, {"empty", ""}, {"", "x"}}));
}

}  // namespace

}  // namespace interface_table_test
