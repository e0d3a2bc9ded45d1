#pragma once
// Runs the rsz driver and reads the "key: value" lines it prints.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace rsztest {

struct RszResult {
    int status = -1;
    std::string output;  // both streams
    std::map<std::string, std::string> words;

    // A word as a number (0 when it is missing).
    std::uint64_t number(const std::string& key) const {
        const auto it = words.find(key);
        return it == words.end() ? 0 : std::strtoull(it->second.c_str(), nullptr, 0);
    }
    bool has(const std::string& key) const { return words.count(key) != 0; }
};

// rsz with the arguments (already quoted for the shell).
inline RszResult RunRsz(const std::string& arguments) {
    RszResult r;
    r.status = wipertest::run_captured(std::string(RSZ_PATH) + " " + arguments, &r.output);
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos && line.find(' ') > colon) r.words[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return r;
}

}  // namespace rsztest
