// The network helper's output as the share browser reads it, one line at a
// time: browse, host and share records, DHCP report lines and lines of the
// kernel's interface counters. The first byte of each line picks its
// reader. Afterwards every workgroup, host and share kept is looked up
// again by name. Nothing is run, mounted or written: the paths are offline.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filesys/samba_browser.h"

namespace {

class FuzzBrowser : public filesys::SambaBrowser {
public:
    FuzzBrowser() : SambaBrowser(filesys::NetworkPaths::offline()) {}
    using SambaBrowser::parse_interface_line;
    using SambaBrowser::workgroups;
    using SambaBrowser::interfaces;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBrowser browser;
    filesys::DhcpReport report;
    filesys::SambaBrowser::HostInfo* host = nullptr;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        const char kind = line.front();
        line.remove_prefix(1);
        switch (kind) {
        case 'H': browser.parse_host_record(line, host); break;
        case 'S': browser.parse_share_record(line, host); break;
        case 'D': filesys::SambaBrowser::parse_dhcp_line(line, report); break;
        case 'I': browser.parse_interface_line(line); break;
        case 'N': host = nullptr; break;
        default: browser.parse_browse_record(line, &host); break;
        }
    }
    std::size_t found = 0;
    for (auto& [key, workgroup] : browser.workgroups) {
        found += browser.find_workgroup(workgroup.name) == &workgroup;
        for (auto& [host_key, record] : workgroup.hosts) {
            found += browser.find_host(record.name, &workgroup) == &record;
            for (auto& [share_key, share] : record.shares)
                found += browser.find_share(&record, share.name) == &share;
        }
    }
    return found == 0xFFFFFFFFu;
}
