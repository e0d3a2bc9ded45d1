#pragma once
// What a dedrv run printed: its exit status and its report, whose lines are
// read by their leading key.
#include <sstream>
#include <string>
#include <vector>

namespace dedrvtest {

// The rest of every line of `out` that starts with `key` and a blank.
inline std::vector<std::string> report_lines(const std::string& out, const std::string& key) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) found.push_back(line.substr(key.size() + 1));
    return found;
}

// The first such line, or "<no KEY>".
inline std::string report_field(const std::string& out, const std::string& key) {
    const std::vector<std::string> found = report_lines(out, key);
    return found.empty() ? "<no " + key + ">" : found.front();
}

struct DedrvReport {
    int status = -1;
    std::string out;
    std::vector<std::string> lines(const std::string& key) const { return report_lines(out, key); }
    std::string field(const std::string& key) const { return report_field(out, key); }
    bool has(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

}  // namespace dedrvtest
