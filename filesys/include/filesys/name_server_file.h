#pragma once
// The system's name-server file, rewritten from the DHCP reports.
#include <string>
#include <vector>

namespace filesys {

// Replaces the file with one "nameserver" line per name server and, when
// there are search domains, one "search" line. Only IPv4 addresses and host
// names are written; other words are dropped. The new contents go to a
// temporary file beside the file (beside its final target when it is a
// symbolic link) that is renamed into place, so a reader never sees half a
// file. False when it could not be written; the old file then stays.
bool write_name_server_file(const std::string& path, const std::vector<std::string>& name_servers,
                            const std::vector<std::string>& search_domains);

}  // namespace filesys
